/*
 * Runs a GPS receiver for either the vehicle or the implement and turns its fixes into run-screen
 * items. The kind, fixed at construction, decides which fix, cross-track value, icon and receiver
 * purpose are used. Starting asks the plugin services for a receiver on the configured port, then
 * hooks up the status panel and the listeners; after that, guidance messages refresh the visible
 * items, and GPS events and setting changes are passed on to the receiver. Editing the receiver's
 * settings only marks a change, which the next start hands over with its request.
 */
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "plugins/PluginManager/AbstractController.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/QuantityWriters.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "core/Guidance/GPSData.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLTypes.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace {

// The one type that makes an implement plugin; every other type gives the vehicle kind.
const int kImplementGuidanceType = 4;
const int kVehicleKind = 1;
// The kind values do more than pick a branch: they are compared with a fix's data source and a
// report's purpose, and they go out as the purpose in receiver requests, so they must agree with
// the numbers used there.
const int kImplementKind = 4;
// The receiver's port when the settings name none.
const int kDefaultPort = 0;
// The receiver settings' correction type while none is stored.
const int kDefaultCorrectionType = eCorrectionOmniSTARHPXPVBS;
// Compared with the selected correction type; the network id is shown and sent to the receiver
// only when they match.
const int kRTKCorrection = 8;
// The highest id shown as a number, and also the channel limit given to the receiver settings
// form.
const int kHighestNetworkId = 250;
// Setting changes: the lightbar's settings.
const int kLightbarSettingsChanged = 1;
const int kPortSettingsChanged = 5;
const double kDegreesPerRadian = 57.29577951308232;
const char* const kDegreeSign = "\xc2\xb0";

// The order must match the item enumerators, because the constructor appends the items in this
// order and the updates address them by enumerator. The macro only marks the texts for
// translation; the lookup itself happens in Tr.
const char* const kItemCaptions[ManualGuidancePlugin::eItemCount] = {
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Altitude"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "CMR Percent"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Correction Age"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Correction Type"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "East"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "GPS Status"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "HDOP"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Heading"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "H Error"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Latitude"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Longitude"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Network ID"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "North"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Satellites"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Speed"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Up"),
    QT_TRANSLATE_NOOP("ManualGuidancePlugin", "Offline Dist"),
};

// The context must be the one used in the caption table, or the lookup finds no translation and
// returns the source text.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ManualGuidancePlugin", text);
}

QString NotAvailable()
{
    return Tr("n/a");
}

// A local coordinate; "n/a" at the plane's edge and beyond.
void SetCoordinate(CInfoItemList& items, int item, bool valid, double metres)
{
    // A NaN fails this comparison too and so ends as "n/a".
    if (valid && std::fabs(metres) < ManualGuidancePlugin::kPlaneLimit)
        items.SetItemQuantity(item, metres, &QuantityWriters::Length);
    else
        items.SetItemValue(item, NotAvailable());
}

// Written as a negated comparison so that NaN counts as null, along with infinity and everything
// from the null value's magnitude upwards.
bool IsNull(double value)
{
    return !(std::fabs(value) < kFPLNullDouble);
}

// The receiver's port and type as the settings hold them.
struct CGPSConfigReader
{
    // Copies both numbers, so later edits to the node do not alter the snapshot. An entry that is
    // absent reads as the same default here and in SameReceiver, and so does not count as a
    // change.
    explicit CGPSConfigReader(ConfigItem* node)
        : m_port(node->getInt("port", kDefaultPort)), m_type(node->getInt("selected_receiver_type", 0))
    {
    }
    bool SameReceiver(ConfigItem* node) const
    {
        return node->getInt("port", kDefaultPort) == m_port && node->getInt("selected_receiver_type", 0) == m_type;
    }
    int m_port;
    int m_type;
};

} // namespace

// The base gets an empty picture because the icon's name depends on m_Kind, which is not set until
// the base has been constructed.
ManualGuidancePlugin::ManualGuidancePlugin(int type)
    : CPlugin(type == kImplementGuidanceType ? "Implement Guidance" : "Manual Guidance", type, QPixmap()),
      m_Kind(type == kImplementGuidanceType ? kImplementKind : kVehicleKind)
{
    for (const char* caption : kItemCaptions)
        m_infoItems.Append(new CInfoItem(Tr(caption)));
    // Its picture from the start, as every plugin's: the plugin selection
    // shows it beside the name before the plugin has ever run.
    m_icon = Pictures::Load(IconName());
}

ManualGuidancePlugin::~ManualGuidancePlugin()
{
    // The panel holds a callback into this object and was given the addresses of its icon members,
    // so it is deleted here, before those members go. If no panel was ever made, deleting null
    // does nothing.
    delete m_pStatusPanel.data();
}

QString ManualGuidancePlugin::name(int page)
{
    return page == 0 ? m_name : Tr("GPS Receiver");
}

// The receiver page's picture is loaded in start, together with the status panel, and not in the
// constructor.
QPixmap& ManualGuidancePlugin::icon(int page)
{
    return page == 0 ? m_icon : m_gpsIcon;
}

// The default applies both without a settings node and when the node stores no type. The status
// panel calls this through its callback, so it gets the current setting and not the one at the
// time it was made.
int ManualGuidancePlugin::selectedCorrectionType() const
{
    return m_pGPSNode ? m_pGPSNode->getInt("selected_correction_type", kDefaultCorrectionType)
                      : kDefaultCorrectionType;
}

void ManualGuidancePlugin::setConfiguration(ConfigItem* node)
{
    CPlugin::setConfiguration(node);
    // A null node also clears the receiver settings pointer; the readers here test it before use.
    m_pGPSNode = node ? node->getItem("gps", true) : nullptr;
}

// Escapes angle brackets but keeps line breaks. Splitting has to come first, or the breaks would
// be escaped as well: "a<b<br>c" splits into "a<b" and "c" and is joined again as "a&lt;b<br>c".
// Only the exact lower-case "<br>" survives as a break.
QString ManualGuidancePlugin::SafeRichText(const QString& text)
{
    static const QString kBreak = QStringLiteral("<br>");
    QStringList lines = text.split(kBreak);
    for (QString& line : lines)
        line.replace('<', QLatin1String("&lt;")).replace('>', QLatin1String("&gt;"));
    return lines.join(kBreak);
}

QString ManualGuidancePlugin::IconName() const
{
    return m_Kind == kVehicleKind ? QStringLiteral("manual_guidance_icon.png")
                                  : QStringLiteral("implement_monitoring_icon.png");
}

QString ManualGuidancePlugin::statusRow()
{
    // Receiver text is escaped before it enters the table row; the placeholder is put in as it
    // stands because its own break must work as markup.
    const QString text = m_pReceiver ? SafeRichText(PluginServices::ReceiverStatusText(m_pReceiver))
                                     : Tr("GPS<br>Connecting...");
    // The plugin's icon, by its file name in the image folder.
    return "<tr><td><img src=\"" + IconName() + "\"></td><td valign=\"middle\">" + text + "</td></tr>";
}

void ManualGuidancePlugin::fieldOpened()
{
    // This is only logged; opening the field carries on.
    if (g_pPreferences && g_pPreferences->m_connectedToSteerline.Get())
        CProgramLog::Log(eLogError, "Consistency check failed: %s",
                         "!(::CurrentValue((g_pPreferences->m_connectedToSteerline)))");
    if (g_pPreferences) {
        // Mode 0 points the arrow towards the line, any other mode the opposite way.
        // OnSettingChange refreshes the flag while the field stays open.
        m_bArrowTowardsLine = g_pPreferences->m_correctionMode.Get() == 0;
        if (CMapView2D* view = m_pRunScreen ? m_pRunScreen->GetTopDownView() : nullptr)
            view->SetVehicleIcon(g_pPreferences->m_vechicleIcon.Get(), g_pPreferences->m_vechicleColour.Get());
    }
}

// Page 1 opens the receiver settings for both kinds. Page 0 opens the vehicle form, and only for
// the vehicle kind; the implement kind returns without a form.
void ManualGuidancePlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    if (page == 1) {
        runReceiverSettings();
        return;
    }
    if (page != 0 || m_Kind != kVehicleKind)
        return;
    {
        CEditVehicleDialog form;
        form.SetControllerType(m_Kind);
        form.exec();
    }
    // The map shows the icon and colour the form may have changed.
    if (g_pPreferences)
        if (CMapView2D* view = m_pRunScreen ? m_pRunScreen->GetTopDownView() : nullptr)
            view->SetVehicleIcon(g_pPreferences->m_vechicleIcon.Get(), g_pPreferences->m_vechicleColour.Get());
}

void ManualGuidancePlugin::runReceiverSettings()
{
    if (!m_pGPSNode)
        return;
    // Taken before the form runs because the form is given this same node; afterwards the old
    // values could no longer be compared.
    const CGPSConfigReader before(m_pGPSNode);
    SReceiverSettingsFormRequest request;
    request.m_pGPSNode = m_pGPSNode;
    request.m_Purpose = m_Kind;
    request.m_CaptionKind = 1;
    request.m_bPortSelection = true;
    request.m_MaxRadioChannels = kHighestNetworkId;
    request.m_bNmeaOutputButton = false;
    ReceiverFormServices::RunReceiverSettings(request);
    // A new port or receiver type needs a new receiver component.
    if (!before.SameReceiver(m_pGPSNode))
        m_bReceiverChanged = true;
}

void ManualGuidancePlugin::runDiagnostics(int page)
{
    if (page != 1)
        return;
    SGPSStatusFormRequest request;
    request.m_CaptionPrefix = m_name;
    // Null until a start has obtained a receiver, and again after a stop.
    request.m_pController = m_pReceiver;
    request.m_PositionSource = m_Kind;
    ReceiverFormServices::RunGPSStatus(request);
}

void ManualGuidancePlugin::start()
{
    // Cleared first so that a failed start leaves no pointer to an earlier component; the status
    // row then shows its connecting text.
    m_pReceiver = nullptr;
    SReceiverRequest request;
    request.m_pGPSNode = m_pGPSNode;
    request.m_Purpose = m_Kind;
    request.m_DefaultPort = kDefaultPort;
    request.m_bReceiverChanged = m_bReceiverChanged;
    const SReceiverResult result = PluginServices::MakeReceiver(request);
    // With the port taken, nothing further is set up: no controller, no status panel and no
    // listeners.
    if (!result.m_bPortAvailable) {
        portInUse(result.m_Port);
        return;
    }
    m_pReceiver = result.m_pComponent;
    // A receiver type without a component is logged by the controller manager.
    PluginServices::AddController(m_pReceiver);
    // The panel is made once and kept over later starts. Its icons are loaded before it gets their
    // addresses.
    if (m_pRunScreen && !m_pStatusPanel) {
        m_gpsIcon = Pictures::Load("gps_button.png");
        m_gpsStaleIcon = Pictures::Load("gps_button_stale.png");
        m_icon = Pictures::Load(IconName());
        m_pStatusPanel = new CGPSStatusPanel(&m_gpsIcon, &m_gpsStaleIcon, m_Kind,
                                             [this] { return selectedCorrectionType(); });
    }
    // The screen takes the panel into its status area at every start (a
    // stop takes it out again) and has it hear the fixes.
    if (m_pRunScreen && m_pStatusPanel)
        m_pRunScreen->AddStatusPanel(m_pStatusPanel.data());
    // The plugin manager's stop empties the subscriber's lists: register
    // again at every start.
    if (m_pGUISubscriber) {
        m_pGUISubscriber->AddGPSEventListener(this);
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddSettingChangeListener(this);
    }
    // Cleared only after a request whose port was available. The early return above leaves the
    // flag set, so the next start still reports the changed receiver.
    m_bReceiverChanged = false;
}

void ManualGuidancePlugin::stop()
{
    // The controller manager deletes its controllers when the system stops;
    // the next start makes a new component on the port.
    m_pReceiver = nullptr;
}


// The fix items and the offline distance are refreshed independently: a message without a usable
// fix can still update the distance, and one without a guidance record can still update the fix
// items.
void ManualGuidancePlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!navData)
        return;
    const SGPSData* fix = m_Kind == kVehicleKind ? navData->m_pVehicleGPSData.get()
                                                 : navData->m_pImplementGPSData.get();
    // The fix must also name this kind as its own source; one from another source is ignored even
    // when it sits in the expected slot.
    if (fix && fix->m_DataSource == m_Kind)
        UpdateFixItems(*fix);
    if (navData->m_pNavParam && m_infoItems.IsItemVisible(eOfflineDist))
        UpdateOfflineItem(*navData);
}

// Each item is checked for visibility first, so hidden ones cost no formatting. They keep their
// last text until a fix arrives after they are shown.
void ManualGuidancePlugin::UpdateFixItems(const SGPSData& fix)
{
    const CUnitsTranslation units;
    const bool valid = !fix.m_Position.IsNull();
    // A null position is not converted; the null coordinates stand in, and the valid flag turns
    // them into "n/a".
    const ENUPoint enu = valid ? fix.m_Position.GetENU() : ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    if (m_infoItems.IsItemVisible(eAltitude)) {
        if (valid)
            m_infoItems.SetItemQuantity(eAltitude, fix.m_Position.GetLLA().altitude, &QuantityWriters::Length);
        else
            m_infoItems.SetItemValue(eAltitude, NotAvailable());
    }
    // 255 means that no percentage is known; other values are shown without decimals.
    if (m_infoItems.IsItemVisible(eCMRPercent))
        m_infoItems.SetItemValue(eCMRPercent, fix.m_Percentage == 255 ? NotAvailable() : units.FormatValue(fix.m_Percentage, ePercent, 0));
    if (m_infoItems.IsItemVisible(eCorrectionAge))
        m_infoItems.SetItemValue(eCorrectionAge, IsNull(fix.m_CorrectionAge) ? NotAvailable()
                                                            : units.FormatValue(fix.m_CorrectionAge, eSeconds, 1));
    if (m_infoItems.IsItemVisible(eCorrectionType)) {
        // Preset so that "n/a" remains if the lookup leaves the text alone. The GPS status below
        // works the same way.
        QString text = NotAvailable();
        m_StatusAssociation.GetCorrectionSourceText(fix.m_GPSQuality, text);
        m_infoItems.SetItemValue(eCorrectionType, text);
    }
    if (m_infoItems.IsItemVisible(eEast))
        SetCoordinate(m_infoItems, eEast, valid, enu.east);
    if (m_infoItems.IsItemVisible(eGPSStatus)) {
        QString text = NotAvailable();
        m_StatusAssociation.GetSolutionText(fix.m_GPSQuality, text);
        m_infoItems.SetItemValue(eGPSStatus, text);
    }
    if (m_infoItems.IsItemVisible(eHDOP))
        m_infoItems.SetItemValue(eHDOP, QString::asprintf("%.1f", static_cast<double>(fix.m_HDOP)));
    // The heading arrives in radians: 1.5708 is shown as 90.00 degrees.
    if (m_infoItems.IsItemVisible(eHeading))
        m_infoItems.SetItemValue(eHeading, IsNull(fix.m_Heading) ? NotAvailable()
                                                : units.FormatValue(fix.m_Heading * kDegreesPerRadian, eDegrees, 2));
    if (m_infoItems.IsItemVisible(eHError))
        m_infoItems.SetItemQuantity(eHError, fix.m_HorizontalError, &QuantityWriters::Length);
    // One conversion yields both texts, so both items are set even if only one is visible.
    if (m_infoItems.IsItemVisible(eLatitude) || m_infoItems.IsItemVisible(eLongitude)) {
        QString latitude = NotAvailable();
        QString longitude = NotAvailable();
        if (valid) {
            // "DMS: 33°51'36.00"S, 151°12' 0.00"E, 40.000m": the first part and
            // the one before the height, without the blank after the degrees.
            QString dms = QString::fromUtf8(fix.m_Position.ToDMSString().c_str());
            dms.remove(QStringLiteral("DMS: "));
            dms.replace(QString::fromUtf8(kDegreeSign), QStringLiteral("*"));
            // Drops the blank that pads a one-digit minute, so "151* 2'" becomes "151*2'". A blank
            // before the seconds, as in "12' 0.00", stays.
            dms.replace(QStringLiteral("* "), QStringLiteral("*"));
            const QStringList parts = dms.split(QStringLiteral(", "));
            // The example above splits into latitude, longitude and height, so the second part
            // from the end is the longitude. With fewer than three parts both items keep "n/a".
            if (parts.size() >= 3) {
                latitude = parts.first();
                longitude = parts.at(parts.size() - 2);
                latitude.replace('*', QString::fromUtf8(kDegreeSign));
                longitude.replace('*', QString::fromUtf8(kDegreeSign));
            }
        }
        m_infoItems.SetItemValue(eLatitude, latitude);
        m_infoItems.SetItemValue(eLongitude, longitude);
    }
    if (m_infoItems.IsItemVisible(eNorth))
        SetCoordinate(m_infoItems, eNorth, valid, enu.north);
    if (m_infoItems.IsItemVisible(eSatellites))
        m_infoItems.SetItemValue(eSatellites, CUnitsTranslation::FormatInt(fix.m_NumSatellites));
    if (m_infoItems.IsItemVisible(eSpeed)) {
        if (IsNull(fix.m_Speed))
            m_infoItems.SetItemValue(eSpeed, NotAvailable());
        else
            m_infoItems.SetItemQuantity(eSpeed, fix.m_Speed, &QuantityWriters::Speed);
    }
    if (m_infoItems.IsItemVisible(eUp))
        SetCoordinate(m_infoItems, eUp, valid, enu.up);
}

void ManualGuidancePlugin::UpdateOfflineItem(const SNavDataMessage& navData)
{
    // The record's first two doubles: the vehicle's and the implement's
    // published cross-track values.
    const FPL_GuidanceInfo& nav = *navData.m_pNavParam;
    const double value = m_Kind == kVehicleKind ? nav.LookAheadXTE : nav.Spare0;
    // The negated test sends NaN to "n/a" as well as values at or beyond the limit.
    if (!(std::fabs(value) < kCrossTrackLimit)) {
        m_infoItems.SetItemValue(eOfflineDist, NotAvailable());
        return;
    }
    const double magnitude = std::fabs(value);
    // So close to the line the value goes out without a direction character; further off, its
    // magnitude goes out with one.
    if (magnitude <= kOnLine) {
        m_infoItems.SetItemQuantity(eOfflineDist, value, &QuantityWriters::ArrowDistance);
    } else {
        const bool towards = m_bArrowTowardsLine.load();
        // With the arrow towards the line, -0.3 gives '<' and 0.3 gives '>'. With the flag off,
        // both are swapped.
        const char arrow = (value < 0.0) == towards ? '<' : '>';
        m_infoItems.SetItemQuantity(eOfflineDist, magnitude, &QuantityWriters::ArrowDistance, arrow);
    }
}

void ManualGuidancePlugin::OnGPSEvent(const SGPSEvent& event)
{
    const auto* message = event.GetConfigurationMessage<SGPSConfigurationInfoMessage>();
    // Stays null for events that carry no configuration record, so each case that reads it checks
    // first.
    const SGPSConfigurationInfo* info = message && message->m_pInfo ? message->m_pInfo.get() : nullptr;
    switch (event.GetType()) {
    case eGPSReceiverReport:
        if (!info)
            return;
        // The radio's network id for the receiver settings form.
        m_RTKNetworkID = info->m_RTKNetworkID;
        // The id above is kept from every report, but the item changes only for a report of this
        // plugin's purpose with RTK correction selected. Ids 1 to 250 are shown; 0 or 251 gives
        // "n/a".
        if (info->m_Purpose == m_Kind && info->m_SelectedCorrectionType == kRTKCorrection) {
            const int id = info->m_RTKNetworkID;
            m_infoItems.SetItemValue(eNetworkID, id >= 1 && id <= kHighestNetworkId ? QString::number(id) : NotAvailable());
        }
        break;
    case eGPSSettingsFormChoice:
    case eGPSRootWindowNetworkId:
        // Only a receiver with its own radio takes it.
        if (info && selectedCorrectionType() == kRTKCorrection)
            PluginServices::ReceiverRequest(m_pReceiver, eReceiverSetNetworkId, info->m_RTKNetworkID);
        break;
    case eGPSRequestReports:
        PluginServices::ReceiverRequest(m_pReceiver, eReceiverPublishConfiguration);
        break;
    default:
        break;
    }
}

// A lightbar change only rereads the arrow's direction. A port change asks the present receiver to
// reconnect at once, unlike a changed receiver in the settings form, which waits for the next
// start.
void ManualGuidancePlugin::OnSettingChange(int id)
{
    if (id == kLightbarSettingsChanged && g_pPreferences)
        m_bArrowTowardsLine = g_pPreferences->m_correctionMode.Get() == 0;
    else if (id == kPortSettingsChanged)
        PluginServices::ReceiverRequest(m_pReceiver, eReceiverReconnectPort);
}
