#ifndef CORE_RECEIVER_NMEAPROCESSINGTHREAD_H
#define CORE_RECEIVER_NMEAPROCESSINGTHREAD_H

// Turns a receiver's NMEA 0183 text into GPS fixes: the bytes come from the
// port thread (or from the receiver thread that owns the port), which wakes
// this thread to cut and parse them at once (the 10 ms task keeps the
// time-outs and picks up anything left), and a copy of the fix is published as
// SGPSDataMessage after every GGA sentence (once the VTG of its epoch came,
// for a receiver that sends it after the GGA: the task lets a GGA wait for
// it no longer than the parser's kVTGWaitMs). It keeps the process-wide GPS
// date and time, sets the time zone from the longitude while none has been
// chosen, and raises and clears the no-positions alarm.

#include "core/Receiver/NMEASentenceParser.h"
#include "core/Receiver/PortSubscriberThread.h"

#include "core/PortClock.h"

#include <QMutex>

#include <atomic>
#include <vector>

class CNMEAProcessingThread : public CDataProcessingThread, private INMEAParserListener
{
public:
    // Bytes held for the task at most; a thread that falls this far behind
    // drops what comes on (logged), so a stalled task never eats the memory.
    static const int kMaxPending = 65536;
    // The data time-outs: before the first GGA sentence, and after one.
    static const int kFirstFixTimeoutMs = 30000;
    static const int kFixTimeoutMs = 5000;
    // The invalid-fix log interval starts here and doubles up to a day.
    static const int kInvalidLogIntervalMs = 60000;

    explicit CNMEAProcessingThread(int purpose);
    ~CNMEAProcessingThread() override;

    QString GetName() override { return "CNMEAProcessingThread"; }
    void DoTask() override;
    // Cuts and parses what the port handed over; at once when woken by
    // ReceiveData, and at every task.
    void ProcessReceived() override;
    void ReceiveData(const char* data, int count) override;
    // For a thread that owns the port and forwards the NMEA part of it.
    void ReceiveData(const std::vector<unsigned char>& data);

    void StartProcessing() override;
    void EndProcessing() override;
    QString GetStatusText(bool) override { return "NMEA data processing component"; }
    QString GetDescription() const { return "NMEA data processing component"; }

    // Metres subtracted from every following GGA altitude.
    void SetAltitudeOffset(double metres) { m_altitudeOffset = metres; }
    double GetAltitudeOffset() const { return m_altitudeOffset.load(); }

    // Read once from "VehicleGPS"/"Steerline" at construction.
    void SetPositionsViaSteeringController(bool on) { m_viaSteeringController = on; }
    // The data time-outs (ms) before the first GGA and after one.
    void SetDataTimeouts(int beforeFirstFix, int afterFix);

    // The RTK radio link value the receiver thread last read from its
    // receiver (0 .. 255); kNoRTKLink until one came. Any thread.
    static constexpr int kNoRTKLink = -1;
    void SetRTKLink(int value) { m_rtkLink = value; }
    int GetRTKLink() const { return m_rtkLink.load(); }

    static bool ParseUTCTime(const char* text, QTime& time)
    {
        return CNMEASentenceParser::ParseUTCTime(text, time);
    }
    static double NMEAToDegrees(double value) { return CNMEASentenceParser::NMEAToDegrees(value); }
    static double DegreesToNMEA(double degrees) { return CNMEASentenceParser::DegreesToNMEA(degrees); }

    // The fix as the task last left it; for this thread and for tests that
    // drive the task themselves.
    const SGPSData& CurrentFix() const { return m_parser.Fix(); }
    const CNMEASentenceParser& Parser() const { return m_parser; }
    // Periodic task runs so far (diagnostics; tests wait on it).
    long long GetTaskRuns() const { return m_taskRuns.load(); }

protected:
    // The display alarm's state: 1 active, 0 not, -1 unknown number.
    virtual int DisplayAlarmState(int alarm) const;
    virtual bool TimeSetupOpen() const;
    // Applies a time zone found from the longitude: on the GUI thread, the
    // one thread that sets it (the other threads format local times while
    // it changes), followed there by the time-zone notice on the bus.
    virtual void ApplyTimeZone(int hours);

private:
    void OnGGAFix(const SGPSData& fix) override;
    void OnZDA(int automaticTimeZoneHours) override;
    void CheckDataTimeout();
    void AppendPending(const char* data, int count);

    CNMEASentenceParser m_parser;

    QMutex m_receiveLock;
    std::vector<char> m_receive; // guarded by m_receiveLock
    bool m_overrunLogged = false; // guarded by m_receiveLock
    std::vector<char> m_work;    // this thread only

    // On the port clock, this thread only.
    CClockStopwatch m_invalidLogTimer;
    qint64 m_invalidLogInterval = kInvalidLogIntervalMs;
    CClockStopwatch m_dataTimer;
    // A GGA came since the start or the last time-out: only then is data
    // coming, and only then are the alarms of missing data cleared.
    bool m_dataFlowing = false;
    std::atomic<int> m_dataTimeout{kFirstFixTimeoutMs};
    std::atomic<int> m_initialTimeout{kFirstFixTimeoutMs};
    std::atomic<int> m_fixTimeout{kFixTimeoutMs};
    std::atomic<bool> m_viaSteeringController{true};
    std::atomic<double> m_altitudeOffset{0.0};
    std::atomic<int> m_rtkLink{kNoRTKLink};
    std::atomic<long long> m_taskRuns{0};
};

#endif
