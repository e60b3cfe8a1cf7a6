#include "plugins/GDControl/ValveModule.h"

#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "platform/CanDevice.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>

std::int64_t CValveModule::DefaultClock()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

CValveModule::CValveModule(CanRemoteDevice* device, Clock clock)
    : m_device(device), m_clock(clock ? clock : &CValveModule::DefaultClock)
{
    m_lastMessageMs = m_clock();
    for (auto& command : m_lastCommand)
        command.store(0.0);
}

CValveModule::~CValveModule() = default;

QString CValveModule::getInterfaceName()
{
    return "N/A";
}

QString CValveModule::getModelName()
{
    return QCoreApplication::translate("CValveModule", "N/A");
}

QStringList CValveModule::getInterfaceNames()
{
    return QStringList() << QCoreApplication::translate("CValveModule", "N/A");
}

bool CValveModule::PrepareSetup(int type, std::vector<SSetupStep>& steps)
{
    (void)type;
    steps.clear();
    return false;
}

CValveModule::SSetupStep CValveModule::Step(std::uint8_t parameter, std::uint8_t value)
{
    SSetupStep step;
    step.command = {kSetupTag, parameter, 0, value};
    step.acks.push_back({kSetupTag, parameter, 0, 0});
    return step;
}

void CValveModule::BeginSetup(int type)
{
    m_setupSteps.clear();
    m_setupIndex = 0;
    m_setupWaits = 0;
    m_setupSent = false;
    if (!PrepareSetup(type, m_setupSteps)) {
        LOG_ASSERT(false);
        m_setupState = eSetupFailed;
        return;
    }
    if (m_setupSteps.empty()) {
        m_setupState = eSetupDone;
        return;
    }
    m_setupState = m_device ? eSetupRunning : eSetupFailed;
}

CValveModule::ESetupState CValveModule::PollSetup()
{
    if (m_setupState != eSetupRunning)
        return m_setupState;
    const SSetupStep& step = m_setupSteps[m_setupIndex];
    if (!m_setupSent) {
        CanMessage command(4);
        command.SetPgn(kSetupPgn);
        command.SetPriority(kPriority);
        command.SetDestination(m_device->GetAddress());
        command.SetData(step.command.data());
        m_device->Send(command);
        m_setupSent = true;
        m_setupWaits = 0;
        return m_setupState;
    }
    bool acknowledged = false;
    while (!acknowledged) {
        std::unique_ptr<CanMessage> message(m_device->TakeMessage());
        if (!message)
            break;
        m_lastMessageMs = m_clock();
        if (message->GetPgn() != kSetupPgn || message->GetLength() < 4)
            continue; // taken and dropped while the set-up runs
        const std::uint8_t* d = message->GetData();
        for (const auto& ack : step.acks) {
            if (d[0] == ack[0] && d[1] == ack[1] && d[2] == ack[2] && d[3] == ack[3])
                acknowledged = true;
        }
    }
    if (acknowledged) {
        ++m_setupIndex;
        m_setupSent = false;
        if (m_setupIndex >= m_setupSteps.size()) {
            m_setupState = eSetupDone;
            return m_setupState;
        }
        return PollSetup(); // the next command goes at once
    }
    if (++m_setupWaits >= kSetupWaits)
        m_setupState = eSetupFailed;
    return m_setupState;
}

bool CValveModule::setInterfaceType(int type)
{
    BeginSetup(type);
    ESetupState state = PollSetup();
    while (state == eSetupRunning) {
        CanManager::Sleep(kSetupWaitMs);
        state = PollSetup();
    }
    return state == eSetupDone;
}

bool CValveModule::setValveInverted(bool inverted)
{
    (void)inverted;
    return false;
}

void CValveModule::setValveOutput(double percent, int valveID, bool enable)
{
    if (valveID < 0 || valveID >= VID_MAX) {
        PELVAN_ASSERT(valveID < VID_MAX);
        return;
    }
    if (!std::isfinite(percent)) {
        // A command that is not a number moves nothing: the valve is stopped.
        CProgramLog::Log(eLogWarning, "VM output for valve %d is not a number: 0 sent", valveID);
        percent = 0.0;
    }
    m_lastCommand[valveID].store(percent);
    if (!m_device)
        return;
    int direction = 0;
    double magnitude = 0.0;
    const bool inverted = m_valveInverted.load();
    if (percent > 0.0) {
        direction = inverted ? 1 : 2;
        magnitude = std::floor(percent * 250.0 / 100.0 + 0.5);
    } else if (percent < 0.0) {
        direction = inverted ? 2 : 1;
        magnitude = std::floor(-percent * 250.0 / 100.0 + 0.5);
    } else {
        direction = enable ? 1 : 0;
    }
    if (magnitude > 250.0)
        magnitude = 250.0;
    const int m = static_cast<int>(magnitude);
    m_outputDirection.store(direction);
    m_outputMagnitude.store(m);
    CanMessage command(3);
    command.SetPgn(kValvePgn + valveID);
    command.SetPriority(kPriority);
    command.SetDestination(m_device->GetAddress());
    const std::uint8_t data[3] = {static_cast<std::uint8_t>(m), 0xFF, static_cast<std::uint8_t>(0xF0 + direction)};
    command.SetData(data);
    m_device->Send(command);
}

double CValveModule::getLastCommand(int valveID, bool clear)
{
    if (valveID < 0 || valveID >= VID_MAX) {
        PELVAN_ASSERT(valveID < VID_MAX);
        return 0.0;
    }
    return clear ? m_lastCommand[valveID].exchange(0.0) : m_lastCommand[valveID].load();
}

bool CValveModule::isConnected()
{
    return m_device && m_connected.load();
}

void CValveModule::sendTypeQuery()
{
    if (!m_device)
        return;
    CanMessage query(1);
    query.SetPgn(kTypeQueryPgn);
    query.SetPriority(kPriority);
    query.SetDestination(255);
    const std::uint8_t data[1] = {kTypeQueryCode};
    query.SetData(data);
    m_device->Send(query);
}

void CValveModule::requestSoftwareId()
{
    if (m_device)
        m_device->RequestPgn(kSoftwareIdPgn);
}

int CValveModule::TypeOfReply(std::uint8_t code)
{
    switch (code) {
    case 53:
        return 1;
    case 24:
        return 2;
    case 29:
        return 3;
    default:
        return 0;
    }
}

void CValveModule::Decode(const CanMessage& message)
{
    const int pgn = message.GetPgn();
    const std::uint8_t* d = message.GetData();
    const int length = message.GetLength();
    if (pgn >= 65057 && pgn <= 65060) {
        if (length < 2)
            return;
        const int a = d[0];
        const int b = d[1];
        if (a != 0 && b == 0) {
            m_feedbackValue.store(a - 125.0);
            m_feedbackDirection.store(1);
        } else if (a == 0 && b != 0) {
            m_feedbackValue.store(b - 125.0);
            m_feedbackDirection.store(2);
        } else {
            m_feedbackValue.store(0.0);
            m_feedbackDirection.store(0);
        }
    } else if (pgn == kTypeQueryPgn) {
        if (length >= 2)
            m_reportedType.store(TypeOfReply(d[1]));
    }
}

void CValveModule::service()
{
    if (!m_device) {
        CProgramLog::Log(eLogVerbose, "VM no Can device");
        return;
    }
    const std::int64_t now = m_clock();
    while (CanMessage* raw = m_device->TakeMessage()) {
        std::unique_ptr<CanMessage> message(raw);
        m_lastMessageMs = now;
        m_connected.store(true);
        m_timeoutLogged = false;
        Decode(*message);
    }
    if (m_lastMessageMs + kCommsTimeoutMs < now) {
        // Logged once for each silence, not at every cycle of it.
        if (!m_timeoutLogged)
            CProgramLog::Log(eLogVerbose, "VM comms timeout.");
        m_timeoutLogged = true;
        m_device->SetOnline(false);
        m_connected.store(false);
    }
}
