#ifndef CORE_RECEIVER_NMEASENTENCEPARSER_H
#define CORE_RECEIVER_NMEASENTENCEPARSER_H

// Cuts NMEA 0183 text into sentences and takes GGA, VTG, ZDA, GST and the
// date of RMC into one GPS fix. It runs on the NMEA processing thread alone (no lock): the
// thread hands it the bytes the port delivered and publishes what it reports.
//
// The cutter never allocates and copies nothing but a sentence that a block
// boundary cuts: a sentence is parsed where it lies, its fields read in
// place (numbers without the C library, whatever the locale), and one that
// grows past 255 characters is dropped, so a line that never ends costs
// nothing. A sentence that carries '*' and two hex digits is checked against
// its XOR checksum and dropped when they differ (a garbled line on the
// tractor must not move the position). Talkers "$GP" and "$GN" are taken
// alike for the five sentences. A number outside the range its field can
// hold (a course past 360 degrees, a negative dilution, a 60-digit speed)
// drops its sentence, logged as a damaged one is.
//
// One epoch, one fix: a receiver sends its sentences of an epoch one after
// the other, and only the timed ones (GGA, RMC, ZDA, GST) say which epoch
// they belong to. A VTG belongs to the epoch of the timed sentence before
// it. A receiver that sends the VTG before its GGA has it in the fix at
// once; one that sends it after the GGA (learned from two epochs in a row)
// has the GGA held until its VTG comes, a sentence of the next epoch comes
// or kVTGWaitMs pass (ReleaseOverdue), so that the fix always carries the
// course and speed of its own epoch. A receiver whose VTG keeps missing the
// wait is no longer waited for.
//
// A GGA without a position (the receiver lost its fix) is published as an
// invalid fix at the last position with that position's time: nothing
// downstream sees a position with a time it was not measured at.

#include "core/Receiver/GPSDateTime.h"
#include "core/Bus/GPSFix.h"
#include "core/Receiver/NMEAText.h"
#include "core/PortClock.h"

#include <QTime>

class INMEAParserListener
{
public:
    // After every GGA sentence, valid or not, with the fix as it stands
    // (once the VTG of its epoch came, for a receiver that sends it later).
    virtual void OnGGAFix(const SGPSData& fix) = 0;
    // After every ZDA sentence that set the GPS date and time, with the time
    // zone (POSIX sign: positive west of Greenwich) of the last longitude.
    virtual void OnZDA(int automaticTimeZoneHours) = 0;

protected:
    ~INMEAParserListener() = default;
};

class CNMEASentenceParser
{
public:
    // Longest sentence taken, '$' to the checksum digits, without CR LF.
    static const int kMaxSentence = 255;
    // How long a GGA waits for the VTG of its epoch (port clock).
    static const int kVTGWaitMs = 100;
    // Timed-out waits in a row after which the receiver's VTG is no longer
    // waited for.
    static const int kVTGWaitsMissed = 3;

    CNMEASentenceParser();

    void SetListener(INMEAParserListener* listener) { m_pListener = listener; }
    void SetPurpose(int purpose) { m_purpose = purpose; }
    int GetPurpose() const { return m_purpose; }
    // Metres subtracted from every GGA altitude.
    void SetAltitudeOffset(double metres) { m_altitudeOffset = metres; }
    double GetAltitudeOffset() const { return m_altitudeOffset; }

    // Cuts the bytes into sentences and parses each complete one.
    void Feed(const char* data, int count);
    // Parses one sentence (from '$', without CR LF). Returns the kind taken:
    // 'G' GGA, 'V' VTG, 'Z' ZDA, 'S' GST, 'R' RMC, 0 none.
    char ParseSentence(const char* text, int length);
    // Publishes a GGA held for its VTG once kVTGWaitMs passed; the owner
    // calls it at every task.
    void ReleaseOverdue();
    // Whether a GGA waits for the VTG of its epoch.
    bool HoldingFix() const { return m_held; }

    SGPSData& Fix() { return m_fix; }
    const SGPSData& Fix() const { return m_fix; }
    int AutomaticTimeZoneHours() const { return m_autoTimeZone; }
    double DayOffset() const { return m_dayOffset; }
    // Sentences dropped for a wrong checksum since construction.
    int ChecksumFailures() const { return m_checksumFailures; }
    // Sentences dropped for length since construction.
    int OverlongSentences() const { return m_overlong; }
    // Sentences dropped for a number outside its field's range.
    int OutOfRangeSentences() const { return m_outOfRange; }
    // Back to the state of a new parser (the fix keeps its data source).
    void Reset();

    // hhmmss.sss into a time of day; false for an empty text or one that
    // does not read as a number or as a time.
    static bool ParseUTCTime(const char* text, QTime& time);
    // ddmm.mmmm to decimal degrees, and back.
    static double NMEAToDegrees(double value);
    static double DegreesToNMEA(double degrees);
    // The decimal number at the start of the text (sign, digits, point,
    // digits), whatever the locale; 0 when it holds none. hasDigits tells.
    // As strtod reads it (correctly rounded) up to 15 significant digits.
    static double ReadNumber(const char* text, bool* hasDigits = nullptr);
    // The same within the first length characters (no terminator needed).
    static double ReadNumber(const char* text, int length, bool* hasDigits = nullptr);
    // Single precision, clamped to its range (the conversion of a larger
    // double is undefined).
    static float ToFloat(double value);

private:
    static const int kMaxFields = kMaxSentence + 1;

    // A stretch of the sentence being parsed, where it lies (not terminated).
    struct SText {
        const char* p;
        int n;
    };

    // The sentence from its '$', printable, 13 to 255 characters.
    char TakeSentence(const char* text, int length);
    void ParseGGA();
    void ParseVTG();
    void ParseZDA();
    void ParseGST();
    void ParseRMC();
    // The epoch of a timed sentence (its time field as milliseconds of
    // hhmmss.sss; kNoEpoch for an empty or unreadable one). A sentence of
    // another epoch first publishes a held GGA.
    static long long EpochKey(SText utc);
    void EnterEpoch(long long key);
    // The listener's call for the fix as it stands.
    void PublishFix();
    // The receiver's date (RMC, ZDA) with the time of day it came at.
    void NoteDate(const QDate& date, double secondsOfDay);
    // A field read as a number within [low, high]; false (the sentence is
    // refused, logged) for one outside. An empty field is no value and true.
    bool InRange(SText field, double low, double high, const char* what, double& value, bool& given);
    SText Field(int index) const { return index < m_fieldCount ? m_fields[index] : SText{"", 0}; }
    static bool Empty(SText field) { return field.n == 0; }
    static bool FirstIs(SText field, char c) { return field.n > 0 && field.p[0] == c; }
    static double Number(SText field) { return ReadNumber(field.p, field.n); }
    static bool ReadCleanNumber(SText field, double& value);
    static bool ParseUTCTime(const char* text, int length, QTime& time);
    void NoteDropped(const char* what, int* counter);

    INMEAParserListener* m_pListener = nullptr;
    int m_purpose = ePurpose_InvalidPort;
    SGPSData m_fix;
    double m_altitudeOffset = 0.0;
    double m_dayOffset = 0.0;
    bool m_eveningSeen = false;
    int m_autoTimeZone = 0;

    // The sentence being collected.
    NMEA::CSentenceFramer<kMaxSentence> m_framer;

    // The sentence being parsed and its fields between ',' and '*'; valid
    // during the parse only.
    SText m_sentence = {"", 0};
    SText m_fields[kMaxFields];
    int m_fieldCount = 0;

    int m_checksumFailures = 0;
    int m_overlong = 0;
    int m_outOfRange = 0;

    // The epochs: the last timed sentence's, the last GGA's and the last
    // VTG's; the order the receiver sends VTG and GGA in; the GGA held.
    static constexpr long long kNoEpoch = -1;
    long long m_epoch = kNoEpoch;
    long long m_ggaEpoch = kNoEpoch;
    long long m_vtgEpoch = kNoEpoch;
    long long m_untimedEpoch = kNoEpoch; // counts down: each untimed GGA an epoch of its own
    int m_vtgAfterGGA = 0;  // epochs in a row whose VTG came after their GGA
    int m_missedWaits = 0;  // waits in a row that ended without the VTG
    bool m_held = false;
    CClockStopwatch m_heldSince;
    // The receiver's last date and the time of day it was given at.
    QDate m_date;
    double m_dateSeconds = 0.0;
    // Dropped sentences are logged at most once a minute (port clock), with
    // a count.
    CClockStopwatch m_lastDropLog;
    int m_droppedSinceLog = 0;
};

#endif
