// The product-control plugin's answers to its manager's reports: the row
// alarms built from the rows' last states, the communication notices, the
// master switch driving coverage logging, the fault log of the master's
// alarms and the prescription rates of the open field.
#include "plugins/PDControl/KeltoPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/GUIListeners.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoPlugin", text);
}

// The master's alarm numbers of the row alarms.
constexpr int kAlarmBlocked = 212;
constexpr int kAlarmHigh = 213;
constexpr int kAlarmLow = 214;

struct SRowAlarmKind
{
    int alarm;      // the master's alarm number (box id = base + alarm)
    int sensorKind; // 1 population, 2 blockage
    int flag;       // index into the row's flags
    const char* text;
};

// The row flags: active, failed or blocked, above high, below low.
constexpr SRowAlarmKind kRowAlarmKinds[CKeltoPlugin::eRowAlarmKinds] = {
    {kAlarmHigh, 1, 2, QT_TRANSLATE_NOOP("CKeltoPlugin", "Sensor on row %NUM% reports population high limit exceeded.")},
    {kAlarmLow, 1, 3, QT_TRANSLATE_NOOP("CKeltoPlugin", "Sensor on row %NUM% reports population low limit exceeded.")},
    {kAlarmBlocked, 2, 1, QT_TRANSLATE_NOOP("CKeltoPlugin", "Sensor on row %NUM% reports blockage")},
    {kAlarmBlocked, 1, 1, QT_TRANSLATE_NOOP("CKeltoPlugin", "Sensor on row %NUM% reports failure")},
};

} // namespace

int CKeltoPlugin::RowAlarmBoxId(int kind)
{
    if (kind < 0 || kind >= eRowAlarmKinds)
        return -1;
    return CKelto::kAlarmBoxIdBase + kRowAlarmKinds[kind].alarm;
}

void CKeltoPlugin::LoadRowSensorKinds()
{
    CKeltoConfig config;
    m_rowCount = qBound(0, config.GetTotalRowCount(), static_cast<int>(kRowRecords));
    for (int row = 0; row < kRowRecords; ++row)
        m_rowSensorKinds[row] = row < m_rowCount ? config.GetRowSensorKind(row) : -1;
}

bool CKeltoPlugin::HasRowInState(int kind) const
{
    if (kind < 0 || kind >= eRowAlarmKinds)
        return false;
    const SRowAlarmKind& alarm = kRowAlarmKinds[kind];
    for (int row = 0; row < m_rowCount; ++row)
        if (m_rowSensorKinds[row] == alarm.sensorKind && m_rowRecords[row].m_flags[alarm.flag])
            return true;
    return false;
}

QString CKeltoPlugin::GetRowAlarmText(int kind) const
{
    if (kind < 0 || kind >= eRowAlarmKinds)
        return QString();
    const SRowAlarmKind& alarm = kRowAlarmKinds[kind];
    QString list;
    for (int row = 0; row < m_rowCount; ++row) {
        if (m_rowSensorKinds[row] != alarm.sensorKind || !m_rowRecords[row].m_flags[alarm.flag])
            continue;
        if (!list.isEmpty())
            list += ", ";
        list += QString::number(row + 1);
    }
    if (list.isEmpty())
        return QString();
    return Tr(alarm.text).replace("%NUM%", list);
}

void CKeltoPlugin::PostWarningBox(const QString& heading, const QString& text, int id)
{
    SMessageBoxRequest request(2, heading, text, QString(), QString(), QString(), 0, -1);
    if (id >= 0)
        request.SetID(id);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

void CKeltoPlugin::ShowRowAlarm(int kind)
{
    const QString text = GetRowAlarmText(kind);
    if (text.isEmpty())
        return;
    const int box = RowAlarmBoxId(kind);
    // Box and log line are plain text: the rows' numbers are all they hold
    // of the master's report.
    PostWarningBox(text, QString(), box);
    m_rowBoxesOpen |= 1u << kind;
    AddFaultLogEntry(box - CKelto::kAlarmBoxIdBase, text);
}

void CKeltoPlugin::CloseClearedRowAlarms()
{
    bool empty[eRowAlarmKinds];
    for (int kind = 0; kind < eRowAlarmKinds; ++kind)
        empty[kind] = !HasRowInState(kind);
    for (int kind = 0; kind < eRowAlarmKinds; ++kind) {
        // Blockage and failure share one box: it stays while either list
        // still names a row.
        const bool clear = kind >= eRowBlocked ? empty[eRowBlocked] && empty[eRowFailed] : empty[kind];
        if (!clear || !(m_rowBoxesOpen & (1u << kind)))
            continue;
        // Only a box that is up is closed (a row report comes every few
        // hundred milliseconds per row).
        const int box = RowAlarmBoxId(kind);
        for (int other = 0; other < eRowAlarmKinds; ++other)
            if (RowAlarmBoxId(other) == box)
                m_rowBoxesOpen &= ~(1u << other);
        g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(box), 0));
    }
}

void CKeltoPlugin::OnRowFlags(const CRowFlagsEvent& flags)
{
    if (flags.m_row < 0 || flags.m_row >= kRowRecords)
        return;
    m_rowRecords[flags.m_row] = flags;
    CloseClearedRowAlarms();
}

void CKeltoPlugin::OnAlarmEvent(const CNotificationEvent& alarm)
{
    if (!alarm.m_text.isEmpty()) {
        AddFaultLogEntry(alarm.m_id, alarm.m_text);
        return;
    }
    switch (alarm.m_id) {
    case kAlarmHigh: ShowRowAlarm(eRowHigh); break;
    case kAlarmLow: ShowRowAlarm(eRowLow); break;
    case kAlarmBlocked:
        ShowRowAlarm(eRowBlocked);
        ShowRowAlarm(eRowFailed);
        break;
    default: break;
    }
}

void CKeltoPlugin::OnNotification(int requestId)
{
    // The row alarm boxes are this plugin's: answering one that is up
    // clears its alarm at the master. The manager answers for its own boxes.
    if (!m_pKelto)
        return;
    for (int kind = 0; kind < eRowAlarmKinds; ++kind) {
        if (RowAlarmBoxId(kind) != requestId || !(m_rowBoxesOpen & (1u << kind)))
            continue;
        for (int other = 0; other < eRowAlarmKinds; ++other)
            if (RowAlarmBoxId(other) == requestId)
                m_rowBoxesOpen &= ~(1u << other);
        m_pKelto->ClearAlarm(requestId - CKelto::kAlarmBoxIdBase);
        return;
    }
}

void CKeltoPlugin::OnCommsState(int state)
{
    if (!m_pKelto)
        return;
    QString text;
    const int channels = qMin(m_pKelto->GetChannelCount(), static_cast<int>(kChannels));
    switch (state) {
    case CCommsStateEvent::eNoCan:
        text = Tr("WSMT comms lost - check harness & power.");
        m_commsNoticePending = true;
        for (int i = 0; i < channels; ++i)
            m_pKelto->SetChannelOn(i, false);
        break;
    case CCommsStateEvent::eMasterSilent:
        text = Tr("WSMT not responding - a powercycle may be required.");
        m_commsNoticePending = true;
        break;
    case CCommsStateEvent::eConnected: {
        text = Tr("WSMT comms re-established.");
        CKeltoConfig config;
        for (int i = 0; i < channels; ++i)
            if (ConfigItem* node = config.GetChannelNode(i))
                m_pKelto->SetChannelOn(i, node->getInt("channel_on", 0) != 0);
        break;
    }
    default:
        return;
    }
    if (m_commsNoticePending && !m_pKelto->IsMasterResetPending())
        PostWarningBox(text, QString(), kCommsBoxId);
}

void CKeltoPlugin::OnMasterSwitchReport(const CMasterSwitchEvent& report)
{
    if (!m_pKelto)
        return;
    CSystemPlugin* system = CSystemPlugin::Instance();
    if (report.m_connected && m_pKelto->IsTractorEcuPresent()) {
        if (system)
            system->SetLogging(report.m_on, 1u << CSystemPlugin::eRateControllerConnected);
        return;
    }
    if (m_tecuNoticeShown)
        return;
    m_tecuNoticeShown = true;
    QString heading;
    QString text;
    if (!m_pKelto->IsTractorEcuPresent()) {
        heading = Tr("There is no Tractor ECU attached.");
        text = Tr("The Tractor ECU is a mandatory component of the system!");
    } else if (m_switchesConfigured && !m_masterSwitchEnabled && CKeltoConfig().GetSwitchStatus(0) == 0) {
        heading = Tr("An Implement Switch must be used to control logging in Monitor Only mode.");
    }
    if (heading.isEmpty())
        return;
    text += Tr("The Multi-Application Control operation will be controlled solely by the Cropdeck Display.");
    PostWarningBox(heading, text, -1);
}

namespace {

bool Imperial()
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    return units && units->GetDistanceUnits() != eMeters && units->GetDistanceUnits() != eLengthMetres;
}

// The writers of the items (CInfoItem::QuantityWriter), in the display units.
// A population of seeds per hectare: thousands per hectare or per acre, one
// decimal, at most four significant digits, as the run screen's row
// overview shows populations.
void WritePopulation(CTextBuilder& out, double perHectare, int, const void*)
{
    const CUnit& unit = Imperial() ? kUnitThousandSeedsPerAcre : kUnitThousandSeedsPerHectare;
    CUnitSuffixFormat(&kFormat1Dp4Sig, unit).Write(out, kUnitThousandSeedsPerHectare.Convert(unit, perHectare));
}

void WriteSpeed(CTextBuilder& out, double kph, int, const void*)
{
    if (const CUnitsConverter* units = PreferenceAccess::UnitsConverter())
        units->WriteSpeed(out, kph, CUnitsConverter::kSpeedDecimals);
    else
        out.AppendFixed(kph, CUnitsConverter::kSpeedDecimals);
}

// A seed spacing: centimetres with one decimal, or inches with two.
void WriteSpacing(CTextBuilder& out, double metres, int, const void*)
{
    kFormatSmallLength.Write(out, metres * 100.0);
}

// A channel's product level as its page shows it, in its display unit
// (detail: the product type).
void WriteLevel(CTextBuilder& out, double level, int productType, const void*)
{
    out.Append(CChannelControlPanel::LevelText(productType, level));
}

} // namespace

void CKeltoPlugin::SetInfoValue(int item, const QString& value)
{
    if (CInfoItem* info = m_infoItems.GetItem(item))
        if (info->IsVisible())
            info->SetValue(value);
}

void CKeltoPlugin::SetInfoQuantity(int item, double value, CInfoItem::QuantityWriter write, int detail)
{
    if (CInfoItem* info = m_infoItems.GetItem(item))
        if (info->IsVisible())
            info->SetQuantity(value, write, detail);
}

void CKeltoPlugin::UpdateInfoItems(QEvent* event, int number)
{
    switch (number) {
    case eKeltoPopulation: {
        // Thousands of seeds per hectare, or per acre.
        // One decimal, at most four significant digits, as the run screen's
        // row overview shows populations.
        const double perHectare = static_cast<const CPopulationEvent*>(event)->m_overall;
        if (perHectare < 0.0)
            SetInfoValue(eInfoPopulation, Tr("n/a"));
        else
            SetInfoQuantity(eInfoPopulation, perHectare, &WritePopulation);
        break;
    }
    case eKeltoGroundSpeed: {
        const double speed = static_cast<const CGroundSpeedEvent*>(event)->m_speed;
        if (speed >= kFPLNullDouble)
            SetInfoValue(eInfoSpeed, Tr("n/a"));
        else
            SetInfoQuantity(eInfoSpeed, speed, &WriteSpeed);
        break;
    }
    case eKeltoSpacing: {
        const double metres = static_cast<const CSpacingEvent*>(event)->m_overall;
        // Centimetres with one decimal, or inches with two.
        if (metres < 0.0)
            SetInfoValue(eInfoSpacing, Tr("n/a"));
        else
            SetInfoQuantity(eInfoSpacing, metres, &WriteSpacing);
        break;
    }
    case eKeltoChannelStatus: {
        const auto* status = static_cast<const CChannelStatusEvent*>(event);
        if (status->m_channel < 0 || status->m_channel >= kChannels || !m_pKelto)
            break;
        const CPDChannel* channel = m_pKelto->GetChannel(status->m_channel);
        const bool product = channel && channel->GetType() != -1;
        // The level as the channel's page shows it, in its display unit.
        if (product)
            SetInfoQuantity(eInfoLevel + status->m_channel, status->m_productContent, &WriteLevel, channel->GetType());
        else
            SetInfoValue(eInfoLevel + status->m_channel, Tr("n/a"));
        break;
    }
    default:
        break;
    }
}

void CKeltoPlugin::OnWorkState(const CWorkStateEvent& state)
{
    // A monitored product without the master switch in charge logs while the
    // implement is down.
    if (!m_pKelto || !m_pKelto->HasMonitorChannel())
        return;
    if (m_pKelto->HasMasterSwitch() && m_masterSwitchEnabled)
        return;
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->SetLogging(state.m_on, 1u << CSystemPlugin::eMonitorOnly);
}

void CKeltoPlugin::OnSettingChange(int value)
{
    // A changed implement: the product-control forms and panels reload, and
    // its sections are checked against the clutch outputs' rows.
    if (value != 7 || m_fieldOpen)
        return;
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, eSettingRestartNeeded));
    CheckRowsToSections();
}

void CKeltoPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!isActive() || !navData || !navData->m_pVehicleGPSData)
        return;
    ApplyPrescriptionRates(*navData->m_pVehicleGPSData);
    ForwardPositionToCalibrationMenu(*navData->m_pVehicleGPSData);
}

void CKeltoPlugin::ApplyPrescriptionRates(const SGPSData& fix)
{
    if (!m_fieldOpen || !m_pKelto || !m_pField)
        return;
    CPrescriptionStore* store = m_pField->GetPrescriptionStore();
    if (!store || store->GetPolygonCount() == 0)
        return;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (!store->HasPrescription(channel))
            continue;
        const CPDChannel* record = m_pKelto->GetChannel(channel);
        if (!record || record->GetType() == -1)
            continue;
        double rate = m_prescriptionRates[channel];
        if (store->GetPrescriptionRate(fix, m_prescriptionRates[channel], rate, channel) && rate >= 0.0) {
            m_prescriptionRates[channel] = rate;
            // The channel's page shows the rate and sends it on.
            if (m_pControlPanel && m_pControlPanel->GetChannelPanel(channel))
                m_pControlPanel->ApplyPrescriptionRate(channel, rate);
            else
                m_pKelto->SetChannelTargetRate(channel, rate);
        }
    }
}
