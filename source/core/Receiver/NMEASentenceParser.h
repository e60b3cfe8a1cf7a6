#ifndef CORE_RECEIVER_NMEASENTENCEPARSER_H
#define CORE_RECEIVER_NMEASENTENCEPARSER_H

// Cuts NMEA 0183 text into sentences and takes GGA, VTG, ZDA, GST, RMC (its
// date, and its speed and course where no VTG says them) and the dilutions
// of GSA into one GPS fix. It runs on the NMEA
// processing thread alone (no lock): the thread hands it the bytes the port
// delivered and publishes what it reports.
//
// The cutter never allocates and copies nothing but a sentence that a block
// boundary cuts: a sentence is parsed where it lies, its fields read in
// place (numbers without the C library, whatever the locale), and one that
// grows past 255 characters is dropped, so a line that never ends costs
// nothing. A sentence's name decides first: one not taken is skipped to
// the next '$' unread. A sentence taken that carries '*' and two hex digits
// is checked against its XOR checksum and dropped when they differ (a
// garbled line on the tractor must not move the position). Talkers "$GP"
// and "$GN" are taken alike for GGA, VTG, ZDA, GST and RMC; GSA from any
// satellite system's talker: a receiver of several systems sends one for
// each, all with the dilutions of its one solution (or none, for a system
// without one), and the first of an epoch that gives them is the one read. A number outside the range its field can hold (a course
// past 360 degrees, a negative dilution, a 60-digit speed) drops its
// sentence, logged as a damaged one is. Each field is read once, in order,
// and only when the sentence uses it; the time of day is read once for all
// that is taken from it; dates stay plain numbers (yyyymmdd) until a fix
// carries one.
//
// One epoch, one fix: a receiver sends its sentences of an epoch one after
// the other, and only the timed ones (GGA, RMC, ZDA, GST) say which epoch
// they belong to. A VTG or GSA belongs to the epoch of the timed sentence
// before it. A receiver that sends the VTG before its GGA has it in the fix
// at once; one that sends it after the GGA (learned from two epochs in a
// row) has the GGA held until its VTG comes, a sentence of the next epoch
// comes or kVTGWaitMs pass (ReleaseOverdue), so that the fix always carries
// the course and speed of its own epoch. A receiver whose VTG keeps missing
// the wait is no longer waited for. A receiver that sends no VTG gives its
// speed over ground (knots, taken as km/h) and course in RMC: a valid
// RMC's motion goes with the next fix unless the VTG of its epoch came
// (the VTG's wins), and no GGA waits for an RMC (the fix of a receiver
// that sends its RMC after the GGA carries the epoch before's).
//
// The PDOP and VDOP of a fix are those of the last GSA when it came at most
// kDOPHoldMs of receiver time before the fix's epoch (a receiver sends GSA
// after its GGA, and often only every few seconds; the dilutions change
// slowly), or in the same or the last epoch of a receiver that gives no
// times (a GSA before the first time counts from the first fix), or since
// the GGA before the fix's whatever the times say (the fix carries the
// last epoch's GSA of a receiver that sends it after its GGA, also where a
// log replayed in a loop starts again); otherwise the fix has none (999.9),
// so a receiver that stopped sending GSA leaves no old values in the record.
//
// A GGA without a position (the receiver lost its fix) is published as an
// invalid fix at the last position with that position's time: nothing
// downstream sees a position with a time it was not measured at.
//
// The time a hold starts and the drop log's pace are on the port clock: the
// time of the bytes when the caller gives it, otherwise read once a block,
// and only when a GGA waits past it or a sentence was dropped. The same
// bytes give the same counts and drop lines however they are cut into
// blocks.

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
    // The zeros behind a sentence parsed on its own, as the cutter leaves
    // them behind one it collects across blocks.
    static const int kReadablePast = NMEA::CSentenceFramer<kMaxSentence>::kReadablePast;
    // How long a GGA waits for the VTG of its epoch (port clock).
    static const int kVTGWaitMs = 100;
    // Timed-out waits in a row after which the receiver's VTG is no longer
    // waited for.
    static const int kVTGWaitsMissed = 3;
    // How long (receiver time, from the epoch it came in) a GSA's dilutions
    // go with the fixes that follow: twice the slowest GSA interval a
    // steering controller is set up with (5 s), so one missed GSA leaves no
    // gap.
    static const int kDOPHoldMs = 10000;
    // A dilution the receiver did not give, as the fix record holds it.
    static constexpr float kNoDOP = 999.9f;

    CNMEASentenceParser();

    void SetListener(INMEAParserListener* listener) { m_pListener = listener; }
    void SetPurpose(int purpose) { m_purpose = purpose; }
    int GetPurpose() const { return m_purpose; }
    // Metres subtracted from every GGA altitude.
    void SetAltitudeOffset(double metres) { m_altitudeOffset = metres; }
    double GetAltitudeOffset() const { return m_altitudeOffset; }

    // Cuts the bytes into sentences and parses each complete one; the port
    // clock is read after them when a wait began or a sentence was dropped.
    void Feed(const char* data, int count);
    // The same for bytes the port delivered at nowMs on the port clock.
    void Feed(const char* data, int count, qint64 nowMs);
    // Parses one sentence (from '$', without CR LF). Returns the kind taken:
    // 'G' GGA, 'V' VTG, 'Z' ZDA, 'S' GST, 'R' RMC, 'A' GSA, 0 none.
    char ParseSentence(const char* text, int length);
    // Publishes a GGA held for its VTG once kVTGWaitMs passed; the owner
    // calls it at every task (with the port clock's time when it has it).
    void ReleaseOverdue();
    void ReleaseOverdue(qint64 nowMs);
    // Whether a GGA waits for the VTG of its epoch.
    bool HoldingFix() const { return m_held; }

    SGPSData& Fix() { return m_fix; }
    const SGPSData& Fix() const { return m_fix; }
    int AutomaticTimeZoneHours() const { return m_autoTimeZone; }
    double DayOffset() const { return m_dayOffset; }
    // Sentences of the kinds taken dropped for a wrong checksum since
    // construction.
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
    static constexpr long long kNoEpoch = -1;

    // A stretch of the sentence being parsed, where it lies (not terminated).
    struct SText {
        const char* p;
        int n;
    };

    // A time field (hhmmss.sss) read once, with what each sentence takes
    // from it.
    struct STimeField {
        bool given = false;       // it holds a number
        double raw = 0.0;         // that number (the midnight rule): read for the fix only
        long long key = kNoEpoch; // its epoch: hhmmss.sss as a number, times 1000
        bool fixed = false;       // in the form hhmmss[.dd...]: the fix's time of day below
        double seconds = 0.0;     // hh * 3600 + mm * 60 + ss + hundredths / 100
        int msOfDay = -1;         // as a time of day, -1 when it is none (ParseUTCTime's rule)
    };

    // The kind of the sentence from its name (the text from '$', at least
    // seven characters), as ParseSentence returns it; 0 for one not taken.
    static char KindOf(const char* text);
    // Cuts the bytes into sentences and parses each complete one.
    void Cut(const char* data, int count);
    // The sentence from its '$', printable, 13 to 255 characters, with the
    // bytes from it on that may be read (see the framer).
    char TakeSentence(const char* text, int length, int readable);
    // Sums the sentence (one pass); false, counted and logged, for a
    // damaged or wrong checksum.
    bool ChecksumHolds(const char* text, int length);
    // Each false for a sentence without the fields it needs (nothing of it
    // taken); true when it had them, even if a number in it was refused.
    bool ParseGGA();
    bool ParseVTG();
    bool ParseZDA();
    bool ParseGST();
    bool ParseRMC();
    bool ParseGSA();
    // The time field (bytes up to limit may be read); its number and the
    // fix's time of day only when fixTime is set.
    static STimeField ReadTime(SText field, const char* limit, bool fixTime);
    // The epoch of a timed sentence; ms its time of day in milliseconds
    // (kNoEpoch for none; an untimed GGA's count). A sentence of another
    // epoch first publishes a held GGA.
    void EnterEpoch(long long key, long long ms);
    // The listener's call for the fix as it stands.
    void PublishFix();
    // Whether a GSA of the epoch at dopMs still goes with a fix of the
    // epoch at fixMs (times of day, or the counts of untimed GGAs).
    static bool DOPsCurrent(long long dopMs, long long fixMs);
    // The receiver's date (RMC, ZDA) with the time of day it came at.
    void NoteDate(int year, int month, int day, int msOfDay);
    // A number read from its field within [low, high]; false (the sentence
    // is refused, logged) for one outside. A field without one (not given)
    // is no value and true.
    bool InRange(double value, bool given, double low, double high, const char* what);
    // The fields of the sentence being parsed, one after the other where
    // they lie, from field 1 on: past the text before the checksum, the
    // checksum digits (a field of their own), then empty ones.
    class CFields
    {
    public:
        CFields(const char* text, int length, int bodyEnd, int readable);
        SText Text();
        // The next field as ReadNumber reads it; clean when it holds
        // nothing else: a sign, digits and at most one point.
        // empty: the field holds nothing at all.
        double Number(bool* given, bool* clean = nullptr, bool* empty = nullptr);
        void Skip(int count);
        // No field read or skipped was missing (the sentence had them all,
        // the checksum digits counted as one).
        bool Complete() const { return !m_short; }
        // Every field read or skipped was one of the text before the
        // checksum.
        bool WithinText() const { return !m_short && !m_checksumRead; }
        // How many fields follow those read: exact up to most, more than
        // most when there are more.
        int Left(int most) const;

    private:
        // A field Number does not read at once: spaces, more digits, other
        // characters, or the checksum digits.
        double OtherNumber(bool* given, bool* clean, bool* empty);
        SText AfterBody();
        // count fields skipped past the text before the checksum.
        void Beyond(int count);
        const char* m_p;             // the next field's first character
        const char* m_end;           // the end of the text before the checksum
        const char* m_limit;         // the end of what may be read
        const char* m_checksum;      // its digits; null when it has none or they were taken
        bool m_short = false;        // a field was read that the sentence does not have
        bool m_checksumRead = false; // the checksum digits were read as a field
    };
    CFields Fields() const { return CFields(m_sentence.p, m_sentence.n, m_bodyEnd, m_readable); }
    // The end of what may be read of the sentence being parsed.
    const char* Limit() const { return m_sentence.p + m_readable; }
    static bool Empty(SText field) { return field.n == 0; }
    static bool FirstIs(SText field, char c) { return field.n > 0 && field.p[0] == c; }
    static bool ParseUTCTime(const char* text, int length, QTime& time);
    // Counts a dropped sentence and writes the drop line when one is due.
    void NoteDropped(const char* what, int* counter);
    // After a block (or a sentence parsed on its own): the time of a hold
    // that began in it.
    void EndBlock();
    // The port clock's time of the bytes being parsed, read once a block.
    qint64 Now();

    INMEAParserListener* m_pListener = nullptr;
    int m_purpose = ePurpose_InvalidPort;
    SGPSData m_fix;
    double m_altitudeOffset = 0.0;
    double m_dayOffset = 0.0;
    bool m_eveningSeen = false;
    int m_autoTimeZone = 0;

    // The sentence being collected.
    NMEA::CSentenceFramer<kMaxSentence> m_framer;

    // The sentence being parsed, where its text before the checksum ends
    // and how far it may be read: valid during the parse only.
    SText m_sentence = {"", 0};
    int m_bodyEnd = 0;
    int m_readable = 0;

    int m_checksumFailures = 0;
    int m_overlong = 0;
    int m_outOfRange = 0;

    // The sentence whose name the cutter had looked at, and its kind.
    const char* m_namedText = nullptr;
    char m_namedKind = 0;

    // The port clock's time of the block being fed, once known.
    qint64 m_now = 0;
    bool m_nowKnown = false;

    // The epochs: the last timed sentence's, the last GGA's and the last
    // VTG's; the order the receiver sends VTG and GGA in; the GGA held.
    long long m_epoch = kNoEpoch;
    long long m_ggaEpoch = kNoEpoch;
    long long m_vtgEpoch = kNoEpoch;
    // Their times of day (the last timed sentence's, the last GGA's, the
    // last GSA's epoch's) for the age of the dilutions.
    long long m_epochMs = kNoEpoch;
    long long m_ggaMs = kNoEpoch;
    long long m_dopMs = kNoEpoch;
    // GGAs taken so far, and their count when the last GSA came.
    long long m_ggaCount = 0;
    long long m_dopGGA = 0;
    bool m_dopsHeld = false;  // the fix holds the dilutions of a GSA
    bool m_epochDOPs = false; // a GSA of this epoch gave a solution's dilutions
    long long m_untimedEpoch = kNoEpoch; // counts down: each untimed GGA an epoch of its own
    int m_vtgAfterGGA = 0;  // epochs in a row whose VTG came after their GGA
    int m_missedWaits = 0;  // waits in a row that ended without the VTG
    bool m_held = false;
    qint64 m_heldSinceMs = 0; // port clock
    bool m_holdUntimed = false; // the hold began in a block whose time is not read yet
    // The receiver's last date (yyyymmdd, 0 for none) and the time of day
    // it was given at.
    int m_date = 0;
    double m_dateSeconds = 0.0;
    // The time of day of the fix's time (m_fix.m_Time without the day
    // offset).
    double m_fixTimeOfDay = 0.0;
    // Dropped sentences are logged at most once a minute (port clock), with
    // a count.
    qint64 m_lastDropLogMs = 0;
    bool m_dropLogged = false;
    int m_droppedSinceLog = 0;
    const char* m_dropReason = "";
};

#endif
