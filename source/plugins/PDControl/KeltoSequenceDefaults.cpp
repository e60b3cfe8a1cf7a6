// The least of the configuration phases, the subscriptions and the
// calibration-parameter requests: enough for the connection sequence to run
// through its states. The working-set configuration (KeltoWorkingSet*,
// KeltoSubscriptions*, KeltoCalibration*) defines these members in full and
// this file goes when it does.

#include "plugins/PDControl/Kelto.h"

#include "utilities/ProgramLog.h"

void CKelto::BeginConfiguration()
{
    CKeltoLocker guard(m_mutex);
    RequestDDI(SProcessDataMessage::eSystemElement, 214, 0xF204);
}

void CKelto::RequestModuleCapabilities()
{
    static const int kDdis[] = {0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B, 0xE40C, 0xE40D, 0xE40E, 0xE40F};
    CKeltoLocker guard(m_mutex);
    const int modules = m_moduleCount > kModuleCount ? kModuleCount : m_moduleCount;
    for (int module = 1; module <= modules; ++module)
        for (int ddi : kDdis)
            RequestDDI(SProcessDataMessage::eModuleElement, module, ddi);
}

void CKelto::ConfigWriteModules() {}
void CKelto::ConfigWriteChannels() {}
void CKelto::ConfigWriteSystem() {}

void CKelto::ConfigEnd()
{
    SendConfigCommand();
}

void CKelto::RequestConfigurationReadback() {}

void CKelto::StartSubscriptions()
{
    if (m_subscriptionState == eSubscriptionsActive)
        return;
    CProgramLog::Log(eLogDebug, "Subscription state changed from %d to %d", m_subscriptionState,
                     static_cast<int>(eSubscriptionsActive));
    m_subscriptionState = eSubscriptionsActive;
}

void CKelto::StopSubscriptions()
{
    if (m_subscriptionState != eSubscriptionsActive)
        return;
    CProgramLog::Log(eLogDebug, "Subscription state changed from %d to %d", m_subscriptionState,
                     static_cast<int>(eSubscriptionsStopped));
    m_subscriptionState = eSubscriptionsStopped;
}

void CKelto::RequestInitialValues() {}
void CKelto::PollDiagnostics() {}
void CKelto::OnModuleCapabilityReport(int, int, std::uint32_t) {}
void CKelto::HandleOtherData(const SProcessDataMessage&) {}

void CKelto::RequestLiquidPressureCalibration(int sensor)
{
    CKeltoLocker guard(m_mutex);
    RequestDDI(SProcessDataMessage::eLiquidPressureElement, sensor + 1, 0xE229);
}
