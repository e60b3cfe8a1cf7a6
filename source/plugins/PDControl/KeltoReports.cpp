// The dispatch of the master's process data by command and element, and the
// values that drive the connection sequence: the system model, the module
// count, the module identities (with the working-set checks and the
// firmware check) and capabilities.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Turns each value the master reports into stored module and model data, and moves the connection
// sequence on when the expected answer arrives. HandleProcessData picks a handler by element,
// which then branches on the DDI. m_commsState ties the handlers together: the model report asks
// for identities, the master's identity leads to the module count, and the count to the capability
// reports, after which writing begins. A report arriving in another state does not advance the
// sequence. With an auto-config node held, module values are also written into its tree, which is
// posted as an event once the last module has answered.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

} // namespace

// Refusals go to HandleNack before the upload check, so they are still handled while firmware is
// uploading. Commands other than an acknowledge or a value are dropped.
void CKelto::HandleProcessData(const SProcessDataMessage& message)
{
    if (message.m_command == SProcessDataMessage::eAcknowledge) {
        HandleNack(message);
        return;
    }
    if (message.m_command != SProcessDataMessage::eValue)
        return;
    // During the master's firmware upload only its system values count.
    if (m_firmwareUploading && message.m_element != SProcessDataMessage::eSystemElement)
        return;
    switch (message.m_element) {
    case SProcessDataMessage::eSystemElement: HandleSystemData(message); break;
    case SProcessDataMessage::eMaterialElement: HandleMaterialData(message); break;
    case SProcessDataMessage::eChannelElement: HandleChannelData(message); break;
    case SProcessDataMessage::eModuleElement: HandleModuleData(message); break;
    // Only the upper bound is tested here; a row number of 0 still reaches HandleRowData.
    case SProcessDataMessage::eRowElement:
        // Rows are numbered 1 .. kRowCount everywhere; anything above is
        // refused here rather than aliased onto a row that exists.
        if (message.m_subElement > kRowCount) {
            CProgramLog::Log(eLogWarning, "WSMT reported row %d: more than %d rows, ignored", message.m_subElement,
                             kRowCount);
            return;
        }
        HandleRowData(message);
        break;
    case SProcessDataMessage::eHopperElement: HandleHopperData(message); break;
    case SProcessDataMessage::eRpmElement: HandleRPMData(message); break;
    case SProcessDataMessage::ePressureElement: HandlePressureData(message); break;
    case SProcessDataMessage::eLiquidPressureElement: HandleLiquidPressureData(message); break;
    default: HandleOtherData(message); break;
    }
}

void CKelto::HandleSystemData(const SProcessDataMessage& message)
{
    const std::uint32_t v = message.m_value;
    const int sub = message.m_subElement;
    const int ddi = message.m_ddi;
    if (sub == 1 && ddi == 0xF000) {
        HandleAlarm(v);
        return;
    }
    // The low byte is the model and the upper half the hardware type: 0x00020005 gives model 5 and
    // hardware 2. Both are copied to locals so that the config writes and log lines below run
    // without the mutex.
    if (sub == 216 && ddi == 0xF206) {
        int model = 0;
        int hardware = 0;
        {
            CKeltoLocker guard(m_mutex);
            m_systemModel = model = static_cast<int>(v & 0xFF);
            m_hardwareType = hardware = static_cast<int>((v >> 16) & 0xFFFF);
            // Each model report restarts the count with which IdentifyMaster limits its own
            // requests.
            m_modelRetries = 0;
        }
        if (m_pAutoConfigNode)
            static_cast<ConfigItem*>(m_pAutoConfigNode.load())->setInt("current_WSMT_model", model);
        {
            CKeltoConfig config;
            if (config.GetPluginNode())
                config.GetPluginNode()->setInt("current_WSMT_model", model);
        }
        const QString hardwareText = hardware == eTypePlanterDrill           ? QString("Planter Drill")
                                     : hardware == eTypeMaterialApplication ? QString("Material Application")
                                                                            : QString("Unknown %1").arg(hardware);
        CProgramLog::Log(eLogVerbose, "WSMT Model Type: %s", GetSystemModelName(model).toLatin1().constData());
        CProgramLog::Log(eLogVerbose, "WSMT Hardware  : %s", hardwareText.toLatin1().constData());
        CheckSupported(message);
        // The master's position is not assumed, so every module position is asked for its
        // identity. The type 0 answer is what takes HandleModuleData out of this state; the next
        // timed action is put 2000 ahead of the clock to leave room for the answers.
        if (m_commsState == eStateIdentify) {
            CKeltoLocker guard(m_mutex);
            for (int module = 1; module <= kModuleCount; ++module)
                RequestDDI(SProcessDataMessage::eModuleElement, module, 0xE403);
            m_nextActionTime = m_clock() + 2000;
        }
        return;
    }
    // A count arriving outside eStateModuleCount is dropped. The count is set and the tally zeroed
    // before the state changes, because the 0xE40F reports are tallied only in eStateModuleReports
    // and compared with this count.
    if (sub == 214 && ddi == 0xF204) {
        if (m_commsState == eStateModuleCount) {
            CKeltoLocker guard(m_mutex);
            SetReportedModuleCount(static_cast<int>(v & 0xFF));
            m_modulesReported = 0;
            m_commsState = eStateModuleReports;
        }
        return;
    }
    if (HandleSystemValue(message))
        return;
    HandleOtherData(message);
}

// Sub-elements count from 1 and m_modules from 0, so sub-element 0 becomes -1 and is refused as
// well. The auto-config and setup stores run ahead of the switch, since several of its cases
// return early and would otherwise skip them.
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
    if (m_pAutoConfigNode)
        StoreAutoConfigResult(index, message.m_ddi, message.m_value);
    if (m_moduleSetupOpen.load())
        StoreModuleSetup(index, message.m_ddi, message.m_value);
    const std::uint32_t v = message.m_value;
    CKeltoModule& module = m_modules[index];
    switch (message.m_ddi) {
    // The top byte is the module type and the low 24 bits the serial number: 0x0B0004D2 is type
    // 11, serial 1234. Type 0 marks the master.
    case 0xE403: {
        const int type = static_cast<int>(v >> 24);
        const int serial = static_cast<int>(v & 0xFFFFFF);
        {
            CKeltoLocker guard(m_mutex);
            module.SetType(type);
            module.SetSerialNumber(serial);
            // The first type 0 module claims m_currentModule, where -1 means no master yet. A
            // repeated report from the same position passes quietly; type 0 at another position
            // leaves the first in place and raises the box.
            if (type == 0 && m_currentModule == -1)
                m_currentModule = index;
        }
        if (type == 0 && m_currentModule != index) {
            PublishBox(3, Tr("Second WSMT detected!"), Tr("This is not a supported configuration."));
        }
        // CheckMasterFirmware turns -1 into 0 when it finds the version too old; from then on
        // identity reports no longer ask for versions.
        if (m_fwCheckState == -1) {
            CKeltoLocker guard(m_mutex);
            RequestDDI(SProcessDataMessage::eModuleElement, message.m_subElement, 0xE400);
        }
        CheckSupported(message);
        // Must stay ahead of the 0xE40B request below: StoreAutoConfigResult takes the last
        // module's 0xE40B answer as the end of all results, so capabilities requested after it
        // could miss the tree.
        if (m_autoConfigActive && m_commsState == eStateAutoConfig)
            RequestAutoConfigCapabilities(index);
        if (m_pAutoConfigNode) {
            // Asked after the other capabilities, so that its answer is the
            // module's last.
            CKeltoLocker guard(m_mutex);
            RequestDDI(SProcessDataMessage::eModuleElement, message.m_subElement, 0xE40B);
        }
        // On false the state stays eStateIdentify, so the next identity report from the master
        // tries again.
        if (type == 0 && m_commsState == eStateIdentify && !IdentifyMaster(index, serial))
            return;
        // Setting the action time to the present makes the next timed step due at once instead of
        // after the wait set by the model report.
        if (type == 0 && m_commsState == eStateIdentify) {
            m_nextActionTime = m_clock();
            m_commsState = eStateModuleCount;
        }
        HandleOtherData(message);
        return;
    }
    case 0xE400: {
        // Major and minor are the two upper bytes: 0x03500000 is 3 and 80. Every module's version
        // is stored, but only that of m_currentModule is held against the minimum.
        const int major = static_cast<int>((v >> 24) & 0xFF);
        const int minor = static_cast<int>((v >> 16) & 0xFF);
        {
            CKeltoLocker guard(m_mutex);
            module.SetFirmware(major, minor);
        }
        if (index == m_currentModule)
            CheckMasterFirmware(major, minor);
        PublishRefresh();
        break;
    }
    case 0xE409: {
        // While the module order is read again a status may belong to the
        // module that was at this position before: it is left.
        if (m_moduleStatusPaused.load())
            return;
        CKeltoLocker guard(m_mutex);
        module.SetStatus(static_cast<int>((v >> 8) & 0xFF));
        return;
    }
    // All bits set means no reading and is stored as 0.0; other values are thousandths, so 12600
    // becomes 12.6.
    case 0xF202: {
        CKeltoLocker guard(m_mutex);
        module.SetSupplyVoltage(v == 0xFFFFFFFFu ? 0.0 : static_cast<double>(v) / 1000.0);
        return;
    }
    case 0xE406: case 0xE407: case 0xE408: case 0xE40A: case 0xE40B: case 0xE40C: case 0xE40D: case 0xE40E:
    case 0xE40F: {
        // A byte of 0xFF means no figure and counts as 0. The second row figure below bypasses
        // this helper, so there 0xFF is kept as 255.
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
        // 0xE40F stands for a module having finished its reports. With a module count of 3, the
        // third such report moves the sequence to eStateWrite1.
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

// Returns false only while the model is unknown, which holds the connection sequence back. The
// other findings just show a box, and the sequence goes on.
bool CKelto::IdentifyMaster(int index, int serial)
{
    CProgramLog::Log(eLogInfo, "WSMT Serial num: %d", serial);
    CKeltoConfig config;
    ConfigItem* root = config.GetPluginNode();
    if (root && root->hasItem("modules") && !root->hasItem("WorkingSets.workingSet.WSMT_serial")) {
        CProgramLog::Log(eLogInfo, "Old, non-working set config detected.");
        PublishBox(3, Tr("Old WSMT configuration detected."),
                   Tr("Your Kelto configuration is in an old format. Please reinstall KVD and choose to Reset "
                      "Defaults."));
    }
    // 255 means the model is not known yet. If no model report comes between to reset the count,
    // the first three identity reports ask again and log retries 1 to 3, and the fourth shows the
    // box. Asking for the identity too is what brings control back here.
    if (m_systemModel == 255) {
        if (m_modelRetries < 3) {
            {
                CKeltoLocker guard(m_mutex);
                RequestDDI(SProcessDataMessage::eSystemElement, 216, 0xF206);
                RequestDDI(SProcessDataMessage::eModuleElement, index + 1, 0xE403);
            }
            ++m_modelRetries;
            CProgramLog::Log(eLogWarning, "Model type still not available. Retry %d.", m_modelRetries);
        } else {
            CProgramLog::Log(eLogWarning, "No model type available.");
            PublishBox(3, Tr("Unconfirmed WSMT configuration."),
                       Tr("The system model type could not be detected. Please restart the system to try again."));
        }
        return false;
    }
    // The stored module at the master's reported position.
    ConfigItem* stored = ModuleNodeAt(config.GetModulesNode(false), index);
    bool switched = false;
    const bool found = config.SelectWorkingSet(serial, m_systemModel, switched);
    // Outcome 1 means another type is stored at the master's position, a missing type reading as
    // 255; the loop then looks for the master elsewhere in the list. Outcome 2, an unknown serial
    // and model, replaces 1, so at most one box appears. If no master is stored at all, outcome 1
    // stands.
    if (stored) {
        int outcome = 0;
        ConfigItem* last = stored;
        if (stored->getInt("type", 255) != 0) {
            outcome = 1;
            ConfigItem* modules = config.GetModulesNode(false);
            for (int c = 0; modules && c < modules->getChildCount(); ++c) {
                ConfigItem* child = modules->getChild(c);
                if (child && child->getInt("type", 255) == 0) {
                    last = child;
                    break;
                }
            }
        }
        if (last->getInt("type", 255) == 0 && !found) {
            CProgramLog::Log(eLogInfo, "New serial+model: %d+%d. Expected: %d+%d", serial, m_systemModel,
                             last->getInt("serial", 0), config.GetCurrentWorkingSetModel());
            outcome = 2;
        }
        if (outcome == 1)
            PublishBox(3, Tr("WSMT has moved!"),
                       Tr("The module sequence appears to have changed.") + "\n" +
                           Tr("It is strongly recommended that you perform an AutoConfig."));
        else if (outcome == 2)
            PublishBox(3, Tr("WSMT Serial Number/Model Type change detected!"),
                       Tr("It is strongly recommended that you perform an AutoConfig to correctly update your "
                          "configuration."));
    } else if (!found) {
        PublishBox(3, Tr("New WSMT detected"),
                   Tr("It is strongly recommended that you perform an AutoConfig to correctly update your "
                      "configuration."));
    }
    if (switched)
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, eSettingRestartNeeded));
    return true;
}

// The box is shown once, as the state leaves -1 with it. The 3.80 in the text is a literal, so it
// has to be changed together with kWSMTFirmwareMinimum.
void CKelto::CheckMasterFirmware(int major, int minor)
{
    const float version = FirmwareVersion(major, minor);
    CProgramLog::Log(eLogInfo, "WSMT fw version: %.2f", static_cast<double>(version));
    if (version < kWSMTFirmwareMinimum && m_fwCheckState == -1) {
        m_fwCheckState = 0;
        QString heading = Tr("WSMT firmware out of date! (v%VER%)");
        heading.replace("%VER%", QString::number(static_cast<double>(version), 'f', 2));
        QString text = Tr("You MUST upgrade your WSMT firmware to at least v%VER% in order to operate.");
        text.replace("%VER%", "3.80");
        PublishBox(3, heading, text);
    }
}

// Called for each identity report during auto-config. With three modules, indexes 0 and 1 ask for
// nine values each; index 2 also asks for the liquid pressure sensors and ends the requesting
// phase. 0xE40B is left out because HandleModuleData asks for it afterwards.
void CKelto::RequestAutoConfigCapabilities(int index)
{
    bool last = false;
    {
        CKeltoLocker guard(m_mutex);
        const int n = AutoConfigModuleCount();
        if (index < 0 || index >= n)
            return;
        CProgramLog::Log(eLogVerbose, "Kelto Auto-Config requesting sensors for module %d.", index + 1);
        for (int ddi : {0xE407, 0xE408, 0xE409, 0xE40A, 0xE40C, 0xE40D, 0xE40E, 0xE40F, 0xE406})
            RequestDDI(SProcessDataMessage::eModuleElement, index + 1, ddi);
        if (index + 1 == n) {
            for (int sensor = 1; sensor <= kLiquidPressureSensorCount; ++sensor)
                RequestDDI(SProcessDataMessage::eLiquidPressureElement, sensor, 0xE705);
            m_commsState = eStateRunning;
            m_autoConfigActive = false;
            ClearChangeThreshold(SProcessDataMessage::eSystemElement, 2, 0xF001);
            last = true;
        }
    }
    if (last)
        CProgramLog::Log(eLogVerbose, "Kelto Auto-Config requests complete.");
}

// Only children named "module" are counted, because k advances after the name matches: in module,
// other, module, n = 1 gives the third child. A null list or too high an n gives nullptr.
ConfigItem* CKelto::ModuleNodeAt(ConfigItem* modules, int n)
{
    for (int c = 0, k = 0; modules && c < modules->getChildCount(); ++c) {
        ConfigItem* child = modules->getChild(c);
        if (child && child->getName() == "module" && k++ == n)
            return child;
    }
    return nullptr;
}

// The cast gives std::min two arguments of the same type.
int CKelto::AutoConfigModuleCount() const
{
    // A count above the modules the master can hold (255 before it is
    // reported) counts as all of them.
    return m_moduleCount < 0 ? 0 : std::min(m_moduleCount, int(kModuleCount));
}

void CKelto::StoreAutoConfigResult(int index, int ddi, std::uint32_t value)
{
    ConfigItem* results = static_cast<ConfigItem*>(m_pAutoConfigNode.load());
    ConfigItem* modules = CKeltoConfig::FindModulesNode(results, -1, CKeltoConfig::kUnknownModel);
    if (!modules)
        return;
    // Modules not reported yet get a node of their own, in order.
    int count = 0;
    for (int c = 0; c < modules->getChildCount(); ++c)
        count += modules->getChild(c) && modules->getChild(c)->getName() == "module" ? 1 : 0;
    // Keeps node position equal to module index even when answers come out of order: with one node
    // present and index 3, nodes with addresses 2, 3 and 4 are added.
    for (; count <= index; ++count) {
        auto* added = new ConfigItem("module");
        added->setInt("address", count + 1);
        modules->addChild(added);
    }
    ConfigItem* node = ModuleNodeAt(modules, index);
    if (!node)
        return;
    const int number = index + 1;
    if (ddi == 0xE403) {
        const int type = static_cast<int>(value >> 24);
        const int serial = static_cast<int>(value & 0xFFFFFF);
        switch (type) {
        case 0: CProgramLog::Log(eLogDebug, "Master module reported. Serial num:%d", serial); break;
        case 1: CProgramLog::Log(eLogDebug, "18 Row module reported. Serial num:%d", serial); break;
        case 5: CProgramLog::Log(eLogDebug, "Boom output module reported. Serial num:%d", serial); break;
        case 6: CProgramLog::Log(eLogDebug, "Boom input module reported. Serial num:%d", serial); break;
        case 7: CProgramLog::Log(eLogDebug, "Switch module reported. Serial num:%d", serial); break;
        case 8: CProgramLog::Log(eLogDebug, "Planter module reported. Serial num:%d", serial); break;
        case 11: CProgramLog::Log(eLogDebug, "Clutch output module reported. Serial num:%d", serial); break;
        default:
            // Type 0xFF or an all-ones serial is not logged as an unknown module, yet both values
            // are still stored below.
            if (type != 0xFF && serial != 0xFFFFFF)
                CProgramLog::Log(eLogDebug, "Unknown module reported (%d). Serial num:%d", type, serial);
            break;
        }
        node->setInt("type", type);
        node->setInt("serial", serial);
        if (type == 0)
            results->setInt("master_serial", serial);
        return;
    }
    // Lets through 0xE406 to 0xE40F without the status 0xE409; firmware versions and voltages do
    // not enter the results.
    if (ddi < 0xE406 || ddi > 0xE40F || ddi == 0xE409)
        return;
    // Same 0xFF rule as in HandleModuleData, but StoreModuleCapability takes the bytes in the
    // order 1, 3, 0, whereas SetCapability takes 0, 1, 3.
    auto byteOf = [value](int b) {
        const int x = static_cast<int>((value >> (8 * b)) & 0xFF);
        return x == 0xFF ? 0 : x;
    };
    // The module record takes the capability with the other module values.
    StoreModuleCapability(node, number, ddi, byteOf(1), byteOf(3), byteOf(0));
    // A module count of 0 never matches, since numbers start at 1. After the hand-over results,
    // modules and node still point into the tree given away, so nothing may use them once the
    // event is posted.
    if (ddi == 0xE40B && number == AutoConfigModuleCount()) {
        // The last module has answered: the results go to the plugin, and
        // the manager keeps no hold on them.
        ConfigItem* handed = TakeAutoConfigNode();
        CProgramLog::Log(eLogVerbose, "Kelto Auto-Config results complete.");
        PostEvent(new CAutoConfigEvent(handed));
    }
}

// Runs while m_moduleSetupOpen is set and writes straight into the configuration. Unlike the
// auto-config store it adds no nodes: a module without one is skipped. The address report is only
// logged.
void CKelto::StoreModuleSetup(int index, int ddi, std::uint32_t value)
{
    if (ddi != 0xE403 && ddi != 0xE405 && ddi != 0xE406)
        return;
    CKeltoConfig config;
    ConfigItem* node = ModuleNodeAt(config.GetModulesNode(false), index);
    if (!node)
        return;
    switch (ddi) {
    case 0xE405:
        CProgramLog::Log(eLogDebug, "Module %d is at address %d", index + 1, static_cast<int>(value));
        break;
    case 0xE403:
        node->setInt("type", static_cast<int>(value >> 24));
        node->setInt("serial", static_cast<int>(value & 0xFFFFFF));
        break;
    // Only 0xE406 can get here, given the check at the top. Its low byte is the row count, so 0x12
    // stores 18 and 0xFF stores 0.
    default: {
        const int rows = static_cast<int>(value & 0xFF);
        node->setInt("row_count", rows == 0xFF ? 0 : rows);
        break;
    }
    }
}
