/*
 * Lays out the working screen around the map and turns each navigation record into map movement,
 * tight-turn warnings, a lightbar offset and a check that the vehicle is near its field. SetField
 * prepares the state which OnGuidanceData then advances record by record; without a field, records
 * are ignored. Plugins hang their buttons, panels and tabs into fixed places, and
 * RemovePluginItems clears them all. Message requests are shown in the map's overlay where
 * possible, and a timer picks up clicks on it. The map may be missing at any time, so each method
 * fetches it again and tests it.
 */
#include "core/GUI/RunScreen.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/TabPanels.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "utilities/SoundManager.h"

#include <QApplication>
#include <QFrame>

#include <cmath>
#include <cstddef>

namespace {
const QColor kRunButtonFrameColour(102, 153, 153);
const QColor kStatusFrameColour(102, 102, 102);
const QColor kClearedMapColour(153, 204, 0);
const QColor kOverlayOrange(255, 128, 0);
const QColor kOverlayRed(255, 0, 0);
const char* const kNoMessage = "No Message";
const int kRunButtonSize = 64;
const int kMessageLogLength = 55;
// The lightbar shows cross-track errors below this (m); beyond it there is
// no guidance line to show.
const double kLightbarRange = 1000.0;
// Operation event: the vehicle is too far from the field to work in it.
const int kTooFarOperationEvent = 16;
// Warning ids at or below the automatic ones go to a box, and so do the
// steering controller's warnings 1 to 4, 23 and 24.
constexpr int kSteeringWarning = SMessageBoxRequest::kSteeringWarningIdBase;
const int kWarningsForBoxes[] = {kSteeringWarning + 1, kSteeringWarning + 2, kSteeringWarning + 3,
                                 kSteeringWarning + 4, kSteeringWarning + 23, kSteeringWarning + 24};
// Information boxes below the steering controller's operator messages go to a box.
const int kLastInformationForBox = SMessageBoxRequest::kSteeringMessageIdBase - 1;
const int kLastAlarmSoundBelow = SMessageBoxRequest::kSteeringMessageIdBase;
const int kFirstAlarmSoundAbove = 57406;

// One set for all run screens. Any function in it may be empty, so each use tests it first and has
// its own fallback.
SRunScreenServices g_services;

QFrame* MakeFrame(QWidget* parent, const char* name, const QRect& geometry, const QColor& background)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, background);
    // A plain box frame draws its line in the WindowText colour, so this is the black border.
    palette.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(palette);
    // Without this a child widget does not fill itself with its Window colour and the background
    // set above would not appear.
    frame->setAutoFillBackground(true);
    return frame;
}

void PublishNotification(const SMessageBoxRequest& request)
{
    g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
}

// Puts the widget into the first empty slot, re-parented into the frame at
// its top left corner and shown; false when it is placed already or every
// slot is taken (logged).
template <std::size_t N>
bool PlaceInSlot(QPointer<QWidget> (&places)[N], QWidget* widget, QWidget* frame, const char* what)
{
    int free = -1;
    for (std::size_t i = 0; i < N; ++i) {
        // Also guards the callers: a widget added twice is not laid out or registered as a
        // listener a second time.
        if (places[i] == widget)
            return false;
        // Only the first gap is remembered and the loop goes on, since the widget may sit in a
        // later slot behind one that was emptied. A slot is free again once its widget is deleted,
        // because QPointer then turns null.
        if (free < 0 && !places[i])
            free = static_cast<int>(i);
    }
    if (free < 0) {
        CProgramLog::Log(eLogWarning, "Run screen: no room for another %s", what);
        return false;
    }
    places[free] = widget;
    widget->setParent(frame);
    widget->move(0, 0);
    widget->show();
    return true;
}

// True only for a record that has a fix of positive, valid quality with a position. Callers may
// dereference m_pVehicleGPSData after it.
bool HasValidFix(const SNavDataMessage& navData)
{
    const SGPSData* fix = navData.m_pVehicleGPSData.get();
    return fix && fix->m_NMEAQuality != kNMEAQualityInvalid && fix->m_NMEAQuality > 0 && !fix->m_Position.IsNull();
}
} // namespace

// Builds the fixed layout; the child widgets belong to this window and Qt deletes them with it.
// The overlay timer runs for the screen's whole life, as clicks are polled and not signalled.
CRunScreen::CRunScreen(QWidget* parent, CGUISubscriber* subscriber)
    : CMainWindow(parent, "CRunScreen"), m_pGUISubscriber(subscriber)
{
    m_pMapArea = new QWidget(this);
    m_pMapArea->setObjectName("mapArea");
    m_pMapArea->setGeometry(0, 32, 392, 336);
    m_pLightbar = new CLightbarWidget(this, "lightbar");
    m_pSideTabs = new CIconTabPanel(this, 5, true);
    m_pSideTabs->setObjectName("sideTabPanel");
    m_pSideTabs->setGeometry(400, 136, 240, 256);
    m_pBottomTabs = new CIconTabPanel(this, 2, false);
    m_pBottomTabs->setObjectName("bottomTabPanel");
    m_pBottomTabs->setGeometry(0, 376, 392, 96);
    m_pRunButtonFrame = MakeFrame(this, "runButtonFrame", QRect(400, 400, 240, 72), kRunButtonFrameColour);
    m_pStatusFrame = MakeFrame(this, "statusFrame", QRect(400, 32, 240, 96), kStatusFrameColour);
    m_messageOverlayTimer.setInterval(kOverlayTimerMs);
    connect(&m_messageOverlayTimer, &QTimer::timeout, this, &CRunScreen::onMessageOverlayTimer);
    m_messageOverlayTimer.start();
}

CRunScreen::~CRunScreen() = default;

void CRunScreen::SetServices(const SRunScreenServices& services)
{
    g_services = services;
}

// Also called with null to leave a field: the map is cleared and the counters are reset, but
// settings, view mode and the off-field check are left alone.
void CRunScreen::SetField(CField* field)
{
    m_pField = field;
    IRunScreenMap* map = GetMainMap();
    if (field) {
        ReadLightbarSettings();
        const bool singleChain = g_services.singleChainLevelling && g_services.singleChainLevelling();
        if (map) {
            map->SetField(field, !singleChain);
            map->SetTopDownViewMode(m_nMainViewMode);
        }
        ResetOffFieldCheck();
        // An earlier field may have been too far away and left the controls disabled; a new field
        // starts with them enabled.
        m_pSideTabs->setEnabled(true);
        m_pRunButtonFrame->setEnabled(true);
    }
    if (map)
        map->ClearPictures(kClearedMapColour);
    // 0 makes the very next record redraw the map, see OnGuidanceData.
    m_nRedrawCount = 0;
    m_bTightTurn = false;
}

void CRunScreen::ReadLightbarSettings()
{
    if (!g_pPreferences)
        return;
    const double spacing = g_pPreferences->m_innerLEDSpacing.Get();
    // A spacing of 0 (or a garbled one) would make the scale infinite: the
    // bar keeps its last scale.
    if (std::isfinite(spacing) && spacing > 0.0)
        m_ledScale = static_cast<float>(1.0 / spacing);
    else
        CProgramLog::Log(eLogWarning, "Lightbar: Inner LED Spacing %g is not usable, keeping %g LEDs per metre",
                         spacing, static_cast<double>(m_ledScale));
    m_bSameDirection = g_pPreferences->m_correctionMode.Get() == 0;
}

// Arms the check for one more run. CheckOffField disarms itself when it has decided, so the
// distance is judged once per arming and not continuously.
void CRunScreen::ResetOffFieldCheck()
{
    m_bOffFieldCheckPending = true;
    m_bFarFromField = false;
    m_nOffFieldCountdown = kOffFieldFixes;
}

void CRunScreen::AddRunButton(QWidget* button)
{
    if (!button || !PlaceInSlot(m_runButtons, button, m_pRunButtonFrame, "run button"))
        return;
    // Counted afresh from the slots, since a button may have been deleted since the last call. All
    // buttons are then placed again, as their positions depend on how many there are.
    int count = 0;
    for (const QPointer<QWidget>& b : m_runButtons)
        count += b ? 1 : 0;
    // Left edges that centre 64-pixel buttons in the 240-pixel frame: one at (240 - 64) / 2 = 88;
    // two at 40 and 136, with 40 left over on each side; three at 8, 88 and 168, with 8 on each
    // side.
    static const int kOne[] = {88};
    static const int kTwo[] = {40, 136};
    static const int kThree[] = {8, 88, 168};
    const int* xs = count == 1 ? kOne : count == 2 ? kTwo : kThree;
    int placed = 0;
    for (const QPointer<QWidget>& b : m_runButtons) {
        if (b)
            b->setGeometry(xs[placed++], 4, kRunButtonSize, kRunButtonSize);
    }
}

void CRunScreen::AddStatusPanel(QWidget* panel)
{
    if (!panel || !PlaceInSlot(m_statusPanels, panel, m_pStatusFrame, "status panel"))
        return;
    // A panel says by the interfaces it implements which data it wants; one with neither is simply
    // shown. This comes after the placement, so a refused panel is never registered.
    if (m_pGUISubscriber) {
        if (IGuidanceListener* guidance = dynamic_cast<IGuidanceListener*>(panel))
            m_pGUISubscriber->AddGuidanceListener(guidance);
        if (IGPSEventListener* gps = dynamic_cast<IGPSEventListener*>(panel))
            m_pGUISubscriber->AddGPSEventListener(gps);
    }
    if (m_statusPanels[0])
        m_statusPanels[0]->setGeometry(0, 0, 240, 48);
    if (m_statusPanels[1])
        m_statusPanels[1]->setGeometry(0, 48, 240, 48);
}

void CRunScreen::AddBottomTab(const QPixmap* icon, QWidget* page)
{
    m_pBottomTabs->AddPage(icon, page);
}

void CRunScreen::ShowBottomTab(const QPixmap* icon, QWidget* page)
{
    m_pBottomTabs->ShowPage(icon, page);
}

void CRunScreen::HideBottomTab(QWidget* page)
{
    m_pBottomTabs->HidePage(page);
}

void CRunScreen::AddSideTab(const QPixmap* icon, QWidget* page)
{
    m_pSideTabs->AddPage(icon, page);
}

void CRunScreen::AddMapItem(CMapItem* item, bool first)
{
    if (IRunScreenMap* map = GetMainMap())
        map->AddMapItem(item, first);
}

// Detaches the widgets rather than deleting them: without a parent they no longer die with the
// frame, and their deletion is up to whoever holds them.
void CRunScreen::RemovePluginItems()
{
    for (QPointer<QWidget>& button : m_runButtons) {
        if (button) {
            button->hide();
            button->setParent(nullptr);
        }
        button = nullptr;
    }
    for (QPointer<QWidget>& panel : m_statusPanels) {
        if (panel) {
            panel->hide();
            panel->setParent(nullptr);
        }
        panel = nullptr;
    }
    m_pSideTabs->RemoveAllPages();
    m_pBottomTabs->RemoveAllPages();
    if (IRunScreenMap* map = GetMainMap())
        map->RemovePluginItems();
}

QWidget* CRunScreen::GetRunButton(int index) const
{
    return (index >= 0 && index < kRunButtons) ? m_runButtons[index].data() : nullptr;
}

QWidget* CRunScreen::GetStatusPanel(int index) const
{
    return (index >= 0 && index < kStatusPanels) ? m_statusPanels[index].data() : nullptr;
}

void CRunScreen::SetMainMap(IRunScreenMap* map, QObject* lifetime)
{
    // The map interface is no QObject, so a separate object is given to stand for its lifetime;
    // without a map none is kept.
    m_pMainMap = map;
    m_pMainMapLifetime = map ? lifetime : nullptr;
    if (map) {
        if (IMessageOverlay* overlay = map->MessageOverlay())
            overlay->SetRequestId(kNoMessage);
    }
}

CMapView2D* CRunScreen::GetTopDownView() const
{
    IRunScreenMap* map = GetMainMap();
    return map ? map->TopDownView() : nullptr;
}

CMapView3D* CRunScreen::GetMapView3D() const
{
    IRunScreenMap* map = GetMainMap();
    return map ? map->MapView3D() : nullptr;
}

void CRunScreen::swapMaps()
{
    IRunScreenMap* map = GetMainMap();
    // While the vehicle is too far away the whole-field view is held and swapping is locked.
    if (m_bFarFromField || !map)
        return;
    map->SwapViews();
    m_nRedrawCount = 0;
    // Tested after the swap. When the top-down view comes to the main place it gets its remembered
    // mode back; when it leaves, its mode is remembered first and then set to 2 for the small
    // place.
    if (map->TopDownOnMain()) {
        map->SetTopDownViewMode(m_nMainViewMode);
    } else {
        m_nMainViewMode = map->TopDownViewMode();
        map->SetTopDownViewMode(2);
    }
}

void CRunScreen::zoomMainMap()
{
    IRunScreenMap* map = GetMainMap();
    if (m_bFarFromField || !map)
        return;
    // Steps through the modes and wraps from the last to 0. The top-down mode is remembered
    // afterwards for the next swap or field.
    map->SetMainViewMode((map->MainViewMode() + 1) % kViewModes);
    m_nMainViewMode = map->TopDownViewMode();
}

void CRunScreen::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!navData || !m_pField)
        return;
    UpdateTightTurn(*navData);
    // Every record moves the vehicle but only every fourth redraws. From 0 the count drops to -1
    // and redraws; the next records start again at 3 and give 2, 1, 0 without a redraw, then -1
    // with one.
    if (m_nRedrawCount < 0)
        m_nRedrawCount = 3;
    --m_nRedrawCount;
    if (IRunScreenMap* map = GetMainMap())
        map->MoveVehicle(*navData, m_nRedrawCount < 0);
    // Relies on the field test above, as the field is used there without another one.
    CheckOffField(*navData);
    UpdateLightbar(*navData);
}

void CRunScreen::UpdateTightTurn(const SNavDataMessage& navData)
{
    const bool steering = g_services.steeringActive && g_services.steeringActive();
    IRunScreenMap* map = GetMainMap();
    // While steering is active the warning appears only if the record asks for it; otherwise the
    // turn is treated as absent and a warning already shown is taken back.
    if (navData.m_bTightTurn && (navData.m_bShowTightTurnWhileSteering || !steering)) {
        // The warning is raised on the change only. Later records of the same turn do not publish
        // it again.
        if (m_bTightTurn)
            return;
        SMessageBoxRequest request(2, tr("Tight Turn Ahead"), QString(), QString(), QString(), QString(), 0, -1);
        request.SetID(kTightTurnRequestId);
        PublishNotification(request);
        m_bTightTurn = true;
        if (map)
            map->SetTurnMarker(true, navData.m_TurnPointEast, navData.m_TurnPointNorth);
        return;
    }
    if (m_bTightTurn) {
        g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(kTightTurnRequestId), 0));
        if (map)
            map->SetTurnMarker(false, 0.0, 0.0);
    }
    m_bTightTurn = false;
}

void CRunScreen::CheckOffField(const SNavDataMessage& navData)
{
    if (!m_bOffFieldCheckPending || !HasValidFix(navData))
        return;
    // Only valid fixes count down. With a count of n, n of them are passed over and the next one
    // is judged, so the first positions after opening a field do not decide.
    if (m_nOffFieldCountdown-- > 0)
        return;
    m_bOffFieldCheckPending = false;
    m_nOffFieldCountdown = kOffFieldFixes;
    m_pSideTabs->setEnabled(true);
    m_pRunButtonFrame->setEnabled(true);
    CPosition origin;
    const bool known = g_services.fieldOrigin ? g_services.fieldOrigin(m_pField, &origin)
                                              : m_pField->GetFieldOrigin(origin);
    if (!known)
        return;
    const ENUPoint here = navData.m_pVehicleGPSData->m_Position.GetENU();
    const ENUPoint there = origin.GetENU();
    // Straight distance in the plane: 300 m east and 400 m north give 500 m. If the plane
    // coordinates are unusable, the positions themselves are compared below.
    double distance = std::hypot(here.east - there.east, here.north - there.north);
    if (!std::isfinite(distance) || there.east == kFPLNullDouble)
        distance = origin.DistanceTo(navData.m_pVehicleGPSData->m_Position);
    // Written as a negation so that a NaN distance also ends here; an unknown distance must not
    // lock the screen.
    if (!(distance > kTooFarMetres) || distance == kFPLNullDouble)
        return;
    IRunScreenMap* map = GetMainMap();
    // Must come before m_bFarFromField is set, because swapMaps does nothing from then on.
    if (map && !map->TopDownOnMain())
        swapMaps();
    // Set on the map only and not in m_nMainViewMode, so the operator's own mode returns with the
    // next field.
    if (map)
        map->SetTopDownViewMode(kWholeFieldMode);
    m_pSideTabs->setEnabled(false);
    m_pRunButtonFrame->setEnabled(false);
    m_bFarFromField = true;
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kTooFarOperationEvent));
    // The box runs its own event loop: not inside the guidance call, whose
    // caller is still delivering a batch of records.
    QMetaObject::invokeMethod(this, &CRunScreen::ShowTooFarBox, Qt::QueuedConnection);
}

void CRunScreen::ShowTooFarBox()
{
    CMessageBox box(nullptr, tr("Your current position is too far from the field to work in it."),
                    CMessageBox::eCritical, CMessageBox::eOk);
    box.setObjectName("tooFarBox");
    box.exec();
    // Fetched after the box has closed: events ran meanwhile and the map may have been replaced or
    // removed.
    if (IRunScreenMap* map = GetMainMap())
        map->RedrawTopDown();
}

void CRunScreen::UpdateLightbar(const SNavDataMessage& navData)
{
    int levellingOffset = 0;
    // Levelling takes the bar over completely: while it supplies an offset, neither the fix nor
    // the cross-track error is looked at.
    if (g_services.levellingLightbar && g_services.levellingLightbar(&levellingOffset)) {
        m_pLightbar->SetActive(true);
        m_pLightbar->SetPrimaryOffset(levellingOffset);
        return;
    }
    // Without a fix the record holds the last good position: the bar goes
    // dark rather than show guidance from where the vehicle was.
    if (HasValidFix(navData) && std::fabs(navData.m_CrossTrackError) < kLightbarRange) {
        m_pLightbar->SetActive(true);
        const int sign = m_bSameDirection ? 1 : -1;
        // Truncated towards zero: 20 LEDs per metre and an error of 0.12 m give 2.4, so 2, or -2
        // with the correction mode reversed. A NaN error fails the range test above and darkens
        // the bar.
        m_pLightbar->SetPrimaryOffset(sign * static_cast<int>(m_ledScale * navData.m_CrossTrackError));
        // An implement error out of range leaves the second mark where it was; it does not switch
        // the bar off.
        if (std::fabs(navData.m_ImplementCrossTrackError) < kLightbarRange)
            m_pLightbar->SetSecondaryOffset(sign * static_cast<int>(m_ledScale * navData.m_ImplementCrossTrackError));
        return;
    }
    m_pLightbar->SetActive(false);
}

// Returns true when the overlay has taken the message. False leaves it to the caller, which is the
// case without a map or overlay, under a modal dialog and for requests to be kept.
bool CRunScreen::DisplayMessageRequest(std::shared_ptr<SMessageBoxRequest> request)
{
    IRunScreenMap* map = GetMainMap();
    IMessageOverlay* overlay = map ? map->MessageOverlay() : nullptr;
    if (!request || !overlay || QApplication::activeModalWidget() || request->m_bKeep)
        return false;
    QColor colour = kOverlayOrange;
    int icon = request->m_IconKind;
    const int id = request->m_nRequestId;
    switch (icon) {
    case 2:
        if (id <= SMessageBoxRequest::kLastAutomaticRequestId)
            return false;
        for (int boxed : kWarningsForBoxes) {
            if (id == boxed)
                return false;
        }
        break;
    case 1:
        if (id <= kLastInformationForBox)
            return false;
        // The display alarm arrives as information but is raised to a red alarm. Changing icon
        // here also affects the sound below and the acknowledgement in onMessageOverlayTimer.
        if (id == kDisplayAlarmId) {
            icon = 3;
            colour = kOverlayRed;
        }
        break;
    case 3:
        colour = kOverlayRed;
        break;
    default:
        break;
    }
    QString heading = request->m_Heading;
    QString text = request->m_Text;
    heading.replace("<br>", "\n");
    text.replace("<br>", "\n");
    overlay->SetColour(colour);
    overlay->SetIcon(icon);
    overlay->SetRequestId(request->m_IdText);
    overlay->SetHeading(heading);
    overlay->SetText(text);
    overlay->SetShown(true);
    QString logged = heading + text;
    logged.replace('\n', '|');
    // The log filter sees the whole text and only the written line is cut to 55 characters, so
    // messages that differ further on still count as different. Line breaks become '|' to keep the
    // entry on one line.
    if (m_messageLog.ShouldLog(request->m_IdText, logged)) {
        logged.truncate(kMessageLogLength);
        CProgramLog::Log(eLogVerbose, "Message Pop: %s", logged.toLocal8Bit().constData());
    }
    if (icon == 3 || id == kDisplayAlarmId) {
        // Alarms with ids from kLastAlarmSoundBelow up to and including 57406 are shown without
        // this sound; 57407 sounds again.
        if (id < kLastAlarmSoundBelow || id > kFirstAlarmSoundAbove)
            CSoundManager::Play(0, false);
    } else if (icon == 2) {
        CSoundManager::Play(1, false);
    }
    return true;
}

bool CRunScreen::RemoveMessageRequest(std::shared_ptr<const SMessageBoxCloseRequest> request)
{
    IRunScreenMap* map = GetMainMap();
    IMessageOverlay* overlay = map ? map->MessageOverlay() : nullptr;
    if (!request || !overlay)
        return false;
    // A close applies to the message now shown, matched by its id text. The value -1 closes
    // whatever is there.
    if (overlay->GetRequestId() != request->m_IdText && request->m_nValue != -1)
        return false;
    // Read before hiding, so the result tells whether a visible message was really removed.
    const bool was = overlay->IsShown();
    overlay->SetShown(false);
    overlay->SetRequestId(kNoMessage);
    return was;
}

void CRunScreen::onMessageOverlayTimer()
{
    IRunScreenMap* map = GetMainMap();
    IMessageOverlay* overlay = map ? map->MessageOverlay() : nullptr;
    // A click counts once the overlay has gone from view; while it is shown again, the click
    // waits.
    if (!overlay || overlay->IsShown() || !overlay->WasClicked())
        return;
    // Cleared before publishing, so the next tick does not report the same click again.
    overlay->SetClicked(false);
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(overlay->GetRequestId(), 0));
    const int id = overlay->GetRequestId().toInt();
    if (overlay->GetIcon() == 3 && (id == kSteeringAlarmId || id == kDisplayAlarmId)) {
        // The heading tells which controller raised the alarm: one beginning with "[Imp]" is
        // acknowledged with selector 4, any other with 1.
        const int selector = overlay->GetHeading().startsWith("[Imp]") ? 4 : 1;
        g_Dispatcher.Publish(
            MakeThreadedMessage<SSingleIntMessage>(kSteeringCommandMessage, kSteeringAcknowledge, selector));
    }
    overlay->SetHeading(QString());
    overlay->SetText(QString());
}
