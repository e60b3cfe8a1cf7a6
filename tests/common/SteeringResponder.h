/*
 * Stands in for a steering controller, so that a test can script replies and later ask what a form
 * sent. ProcessMessages drains the queue and hands boxes to OnBox and everything else to
 * OnCommand; both log first and then decide whether to reply. The test's own thread sets the
 * script and queries the logs meanwhile, so one mutex guards both and the queries return copies.
 * That mutex is not recursive: code holding it must not call Calibration, Commands or
 * PlatformMessage. A script change counts from the next message handled, so it belongs before the
 * action that makes the form ask.
 */
#ifndef TESTS_COMMON_STEERINGRESPONDER_H
#define TESTS_COMMON_STEERINGRESPONDER_H

// A steering manager's place on the bus, for the forms that talk to one:
// a subscriber on the real dispatcher that logs every steering command
// (type 8) and file request (type 9) with its time, id, value and message,
// answers the information requests addressed to its purpose (or to 0)
// with scripted records (hardware (7, 3), platform (7, 4), calibration
// (6, 19); a calibration write is kept and answered with the record
// written), sends status (7, 0) / (7, 1) with the system state, warning
// and NoAuto code a test asks for, and answers notification boxes (14) with
// the scripted button (15). Two responders (purposes 1 and 4) show which
// controller a form addresses.
//
//   CSteeringResponder vehicle(1);
//   vehicle.SetPlatform(platform); vehicle.Start(QThread::NormalPriority);
//   ... vehicle.Count(8, 53) ... vehicle.Last<SSX_CommandMessage<...>>(8, 53)

#include "TestTime.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Bus/SteerlineMessages.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CSteeringResponder : public CSubscriberThread
{
public:
    // One logged message, kept whether or not it was addressed here or answered. The value is -1
    // for a message that is not read as a single int.
    struct SCommand
    {
        // Milliseconds since the responder was constructed, not since its thread was started.
        qint64 atMs = 0;
        int type = 0;
        int id = 0;
        int value = 0;
        bool addressed = false; // to this responder's purpose or to 0
        SThreadedMessagePtr message;
    };

    explicit CSteeringResponder(int purpose) : CSubscriberThread(1, 1000), m_purpose(purpose)
    {
        m_clock.start();
        // The default calibration and platform records count as complete even if the test scripts
        // none. SetCalibration and SetPlatform replace the whole record, this flag included, so a
        // test's own record must carry it.
        m_calibration.m_bComplete = 1;
        m_platform.m_bComplete = true;
        Subscribe(kSteeringCommandMessage);
        Subscribe(kIOPortMessage);
        Subscribe(kMessageBoxMessage);
    }
    ~CSteeringResponder() override
    {
        // The thread has to end here, not in the base destructor: its handlers use the mutex, logs
        // and script of this class, which are destroyed as soon as this body is done.
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return QStringLiteral("SteeringResponder"); }
    int Purpose() const { return m_purpose; }

    // ---- the script ----------------------------------------------------------
    void SetHardware(const SSX_HardwareConfigurationInfo& r) { Locked([&] { m_hardware = r; }); }
    void SetPlatform(const SSX_PlatformConfigurationInfo& r) { Locked([&] { m_platform = r; }); }
    void SetCalibration(const SSX_CalibrationConfigurationInfo& r) { Locked([&] { m_calibration = r; }); }
    SSX_CalibrationConfigurationInfo Calibration() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_calibration;
    }
    // The button (0-based) pressed in boxes of this request id; boxes of
    // other ids stay unanswered.
    void AnswerBox(int requestId, int button) { Locked([&] { m_boxAnswers[requestId] = button; }); }
    // Requests left unanswered (logged all the same).
    void Ignore(int commandId, bool ignore = true) { Locked([&] { m_ignored[commandId] = ignore; }); }

    // A heartbeat's status from this controller.
    void SendStatus(int systemState, int warning = 0, int noAuto = 0, bool changed = true)
    {
        SSX_StatusInfo s;
        s.m_StatusWord0 = 2;
        s.m_StatusWord1 = systemState;
        s.m_WarningNumber = warning;
        s.m_NoAutoReason = noAuto;
        // The flag changes only the message's subtype; the status record inside is the same either
        // way. The purpose tells the receiver which controller is speaking.
        Publish(std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage,
                                                        changed ? int(eSX_StatusInfoChanged) : int(eSX_StatusInfo),
                                                        m_purpose, s));
    }
    void SendPlatform() { Publish(PlatformMessage()); }
    void SendCalibration(const SSX_CalibrationConfigurationInfo& r)
    {
        Publish(std::make_shared<SSX_CalibrationConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_CalibrationConfigurationInfo, m_purpose, r));
    }

    // ---- what it saw ---------------------------------------------------------
    std::vector<SCommand> Commands() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_commands;
    }
    std::vector<SCommand> Commands(int type, int id = -1) const
    {
        std::vector<SCommand> out;
        // Filters a copy taken under the lock, so new commands can be logged meanwhile without
        // disturbing the loop. A negative id matches every id of the type.
        for (const SCommand& c : Commands())
            if (c.type == type && (id < 0 || c.id == id))
                out.push_back(c);
        return out;
    }
    // The default value of -1000 means "any value"; -1 could not serve, because OnCommand logs it
    // for messages without a single int. Count(8, 53) takes all commands with id 53, Count(8, 53,
    // 4) only those carrying 4.
    std::size_t Count(int type, int id = -1, int value = -1000) const
    {
        std::size_t n = 0;
        for (const SCommand& c : Commands(type, id))
            if (value == -1000 || c.value == value)
                ++n;
        return n;
    }
    // The (type, id) pairs of the commands, in order.
    std::vector<std::pair<int, int>> Sequence(int type) const
    {
        std::vector<std::pair<int, int>> out;
        // Each pair holds the id first and the logged value second; the type is the same for all
        // of them and is left out.
        for (const SCommand& c : Commands(type))
            out.emplace_back(c.id, c.value);
        return out;
    }
    // The newest matching message, or null when there is none. The cast is unchecked, so T must be
    // the class that is really sent under this type and id.
    template <class T> std::shared_ptr<T> Last(int type, int id) const
    {
        const std::vector<SCommand> all = Commands(type, id);
        return all.empty() ? nullptr : std::static_pointer_cast<T>(all.back().message);
    }
    std::vector<std::shared_ptr<SMessageBoxRequest>> Boxes() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_boxes;
    }
    void Clear()
    {
        // Forgets only what was seen: the scripted records, box answers and ignored ids stay in
        // force.
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.clear();
        m_boxes.clear();
    }
    // The condition runs on the calling thread without the lock, so it may use Count, Last and the
    // other queries. It is tested before the deadline, so even a limit of 0 gives it one try. With
    // a time scale of 3 the default limit becomes 15000 ms.
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs));
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            if (message->m_Type == kMessageBoxMessage)
                OnBox(message);
            else
                OnCommand(message);
        }
    }

private:
    void Locked(const std::function<void()>& f)
    {
        std::lock_guard<std::mutex> g(m_lock);
        f();
    }
    SThreadedMessagePtr PlatformMessage()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return std::make_shared<SSX_PlatformConfigurationInfoMessage>(kSteeringNoticeMessage,
                                                                      eSX_PlatformConfigurationInfo, m_purpose,
                                                                      m_platform);
    }
    void OnCommand(const SThreadedMessagePtr& message)
    {
        // Type 8 is all single-int messages; of type 9 only the file
        // requests (ids 2 to 5) are.
        const bool file = message->m_Type == kIOPortMessage;
        const bool fileRequest = file && message->m_SubType >= eSX_FileDownloadConfiguration &&
                                 message->m_SubType <= eSX_FileDownloadAdvancedConfiguration;
        // Null for the other type 9 messages, which must not be read through this cast; they are
        // logged with value -1 and never count as addressed.
        const auto* single = file && !fileRequest ? nullptr : static_cast<const SSingleIntMessage*>(message.get());
        SCommand c;
        c.atMs = m_clock.elapsed();
        c.type = message->m_Type;
        c.id = message->m_SubType;
        c.value = single ? single->m_nValue : -1;
        // The single int doubles as the address: a responder of purpose 4 takes 4 and 0, while a
        // command carrying 1 is logged but left to the other controller.
        c.addressed = single && (c.value == 0 || c.value == m_purpose);
        c.message = message;
        bool ignored;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_commands.push_back(c);
            // An id that was never scripted is added here as false, so it gets its answer.
            ignored = m_ignored[c.id];
        }
        if (c.type != kSteeringCommandMessage || !c.addressed || ignored)
            return;
        switch (c.id) {
        case eSX_RequestHardwareConfigurationInfo: {
            std::lock_guard<std::mutex> g(m_lock);
            // Published with the lock held, as the record is read straight from the member.
            Publish(std::make_shared<SSX_HardwareConfigurationInfoMessage>(
                kSteeringNoticeMessage, eSX_HardwareConfigurationInfo, m_purpose, m_hardware));
            return;
        }
        case eSX_RequestPlatformConfigurationInfo:
            Publish(PlatformMessage());
            return;
        case eSX_CalibrationConfigurationWrite: {
            const auto* write = static_cast<const SSX_CommandMessage<SSX_CalibrationConfigurationInfo>*>(single);
            // A write without data changes nothing and is answered with the record already held.
            // The inner block ends the lock before Calibration takes it again below.
            if (write->m_pData) {
                std::lock_guard<std::mutex> g(m_lock);
                m_calibration = *write->m_pData;
                m_calibration.m_bComplete = 1;
            }
            SendCalibration(Calibration());
            return;
        }
        case eSX_RequestCalibrationConfigurationInfo:
        case eSX_ReadCalibrationConfigurationInfo:
            SendCalibration(Calibration());
            return;
        default:
            return;
        }
    }
    void OnBox(const SThreadedMessagePtr& message)
    {
        if (message->m_SubType != SMessageBoxDataMessage::eShow)
            return;
        const auto* box = static_cast<const SMessageBoxDataMessage*>(message.get());
        if (!box->m_pRequest)
            return;
        int button = -1;
        {
            // The box is logged before the answer is looked up, so Boxes also shows those left
            // unanswered. The button is copied out so that the result is published after the lock
            // is released.
            std::lock_guard<std::mutex> g(m_lock);
            m_boxes.push_back(box->m_pRequest);
            auto it = m_boxAnswers.find(box->m_pRequest->m_nRequestId);
            if (it == m_boxAnswers.end())
                return;
            button = it->second;
        }
        Publish(std::make_shared<SMessageBoxResultMessage>(box->m_pRequest->m_nRequestId, button));
    }

    const int m_purpose;
    QElapsedTimer m_clock;
    mutable std::mutex m_lock;
    SSX_HardwareConfigurationInfo m_hardware;
    SSX_PlatformConfigurationInfo m_platform;
    SSX_CalibrationConfigurationInfo m_calibration;
    std::map<int, int> m_boxAnswers;
    std::map<int, bool> m_ignored;
    std::vector<SCommand> m_commands;
    std::vector<std::shared_ptr<SMessageBoxRequest>> m_boxes;
};

#endif
