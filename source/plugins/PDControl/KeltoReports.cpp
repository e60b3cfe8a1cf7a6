// The values the master reports that drive the connection sequence: the
// system model, the module count and the module identities and
// capabilities. Everything else goes on to HandleOtherData.

#include "plugins/PDControl/Kelto.h"

#include "utilities/ProgramLog.h"

void CKelto::HandleProcessData(const SProcessDataMessage& message)
{
    if (message.m_command != SProcessDataMessage::eValue)
        return;
    switch (message.m_element) {
    case SProcessDataMessage::eSystemElement:
        HandleSystemData(message);
        break;
    case SProcessDataMessage::eModuleElement:
        HandleModuleData(message);
        break;
    case SProcessDataMessage::eRowElement:
        // Rows are numbered 1 .. kRowCount everywhere; anything above is
        // refused here rather than aliased onto a row that exists.
        if (message.m_subElement > kRowCount) {
            CProgramLog::Log(eLogWarning, "WSMT reported row %d: more than %d rows, ignored", message.m_subElement,
                             kRowCount);
            return;
        }
        HandleOtherData(message);
        break;
    default:
        HandleOtherData(message);
        break;
    }
}

void CKelto::HandleSystemData(const SProcessDataMessage& message)
{
    const std::uint32_t v = message.m_value;
    if (message.m_subElement == 1 && message.m_ddi == 0xF000) {
        HandleAlarm(v);
        return;
    }
    if (message.m_subElement == 216 && message.m_ddi == 0xF206) {
        {
            CKeltoLocker guard(m_mutex);
            m_systemModel = static_cast<int>(v & 0xFF);
            m_hardwareType = static_cast<int>((v >> 16) & 0xFFFF);
        }
        CheckSupported(message);
        if (m_commsState == eStateIdentify) {
            CKeltoLocker guard(m_mutex);
            for (int module = 1; module <= kModuleCount; ++module)
                RequestDDI(SProcessDataMessage::eModuleElement, module, 0xE403);
        }
        return;
    }
    if (message.m_subElement == 214 && message.m_ddi == 0xF204) {
        if (m_commsState == eStateModuleCount) {
            CKeltoLocker guard(m_mutex);
            SetReportedModuleCount(static_cast<int>(v & 0xFF));
            m_modulesReported = 0;
            m_commsState = eStateModuleReports;
        }
        return;
    }
    HandleOtherData(message);
}

void CKelto::HandleModuleData(const SProcessDataMessage& message)
{
    const int index = message.m_subElement - 1;
    if (index < 0 || index >= kModuleCount) {
        // The manager holds kModuleCount modules: a report beyond them is
        // not stored anywhere.
        CProgramLog::Log(eLogWarning, "WSMT reported module %d: more than %d modules, ignored", message.m_subElement,
                         kModuleCount);
        return;
    }
    const std::uint32_t v = message.m_value;
    CKeltoModule& module = m_modules[index];
    switch (message.m_ddi) {
    case 0xE403: {
        const int type = static_cast<int>(v >> 24);
        const int serial = static_cast<int>(v & 0xFFFFFF);
        {
            CKeltoLocker guard(m_mutex);
            module.SetType(type);
            module.SetSerialNumber(serial);
            if (type == 0 && m_currentModule == -1)
                m_currentModule = index;
        }
        switch (type) {
        case 0: CProgramLog::Log(eLogDebug, "Master module reported. Serial num:%d", serial); break;
        case 1: CProgramLog::Log(eLogDebug, "18 Row module reported. Serial num:%d", serial); break;
        case 5: CProgramLog::Log(eLogDebug, "Boom output module reported. Serial num:%d", serial); break;
        case 6: CProgramLog::Log(eLogDebug, "Boom input module reported. Serial num:%d", serial); break;
        case 7: CProgramLog::Log(eLogDebug, "Switch module reported. Serial num:%d", serial); break;
        case 8: CProgramLog::Log(eLogDebug, "Planter module reported. Serial num:%d", serial); break;
        case 11: CProgramLog::Log(eLogDebug, "Clutch output module reported. Serial num:%d", serial); break;
        default:
            if (type != 0xFF && serial != 0xFFFFFF)
                CProgramLog::Log(eLogDebug, "Unknown module reported (%d). Serial num:%d", type, serial);
            break;
        }
        CheckSupported(message);
        if (type == 0 && m_commsState == eStateIdentify) {
            m_nextActionTime = m_clock();
            m_commsState = eStateModuleCount;
        }
        HandleOtherData(message);
        return;
    }
    case 0xE400: {
        CKeltoLocker guard(m_mutex);
        module.SetFirmware(static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
        break;
    }
    case 0xE409: {
        CKeltoLocker guard(m_mutex);
        module.SetStatus(static_cast<int>((v >> 8) & 0xFF));
        return;
    }
    case 0xF202: {
        CKeltoLocker guard(m_mutex);
        module.SetSupplyVoltage(v == 0xFFFFFFFFu ? 0.0 : static_cast<double>(v) / 1000.0);
        return;
    }
    case 0xE406: case 0xE407: case 0xE408: case 0xE40A: case 0xE40B: case 0xE40C: case 0xE40D: case 0xE40E:
    case 0xE40F: {
        auto byteOf = [v](int b) {
            const int x = static_cast<int>((v >> (8 * b)) & 0xFF);
            return x == 0xFF ? 0 : x;
        };
        {
            CKeltoLocker guard(m_mutex);
            module.SetCapability(message.m_ddi, byteOf(0), byteOf(1), byteOf(3));
            if (message.m_ddi == 0xE406) {
                module.SetRowCount(byteOf(0));
                module.SetSecondRowFigure(static_cast<int>((v >> 16) & 0xFF));
            }
        }
        OnModuleCapabilityReport(index, message.m_ddi, v);
        if (message.m_ddi == 0xE40F && m_commsState == eStateModuleReports) {
            ++m_modulesReported;
            if (m_modulesReported >= m_moduleCount)
                m_commsState = eStateWrite1;
        }
        return;
    }
    default:
        break;
    }
    HandleOtherData(message);
}
