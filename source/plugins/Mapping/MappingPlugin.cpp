/*
 * Runs the Mapping plugin: it owns the page with its toolbar stack and keeps the vehicle, pause,
 * A/B and recording state that the page parts share. start creates the parts and registers the
 * plugin as listener; fieldOpened then resets the state for the new field. Guidance records update
 * the position and heading first and then the information items computed from them, while events
 * and commands change the flags and are passed on to the parts. Marker changes are drawn by
 * clearing and rebuilding the markers on both map views. Swath data comes from the guidance
 * library and is read under its lock.
 */
#include "plugins/Mapping/MappingPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/QuantityWriters.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/freeform/FPLFreeForm.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "plugins/Mapping/FeatureButtons.h"
#include "plugins/Mapping/FeatureSelectForms.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "plugins/Mapping/PauseSkip.h"
#include "utilities/UnitsConverter.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QStackedWidget>
#include <QWidget>

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
const QChar kDegree(176);
// Nearer the pause point than this the vehicle stands on it.
const double kPauseReachedMetres = 0.005;
// The averaged point feature is finished (operation event).
const int kEventPointFeatureFinished = 32;
// Operator commands (bus type 0).
const int kCommandAutoguideOn = 3;
const int kCommandAutoguideOff = 5;
const int kPatternPivot = 2;
const int kPatternFreeForm = 4;
const int kSwathKindHeadland = 3;
// Swath numbers beyond this limit on either side are shown as "n/a": 9998 still has a caption,
// 9999 has none.
const int kSwathNumberLimit = 9998;

// The names are indexed by the item enum, and the constructor appends the items in this order.
// Moving an entry here without the enum would put values under the wrong name. The macro just
// marks the texts; Tr translates them later.
const char* const kItemNames[CMappingPlugin::eItemCount] = {
    QT_TRANSLATE_NOOP("CMappingPlugin", "Dist to Pause"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Heading to Pause"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Dist to Feature"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Heading to Feature"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Nearest Point Name"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Swath Length"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Swath Points"),
    QT_TRANSLATE_NOOP("CMappingPlugin", "Swath Number"),
};

// The context must be the one given in the name table above, or the translations are not found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CMappingPlugin", text);
}

// One source shared by all instances of the plugin. As a local static it is created at first use,
// so it can be set before a plugin exists.
CMappingPlugin::NearestPointSource& NearestSource()
{
    static CMappingPlugin::NearestPointSource source;
    return source;
}


bool IsNullPoint(const ENUPoint& point)
{
    // Written as a negated "less than" so that NaN also counts as unset, along with values at or
    // above the null value. The height is not looked at.
    return !(std::fabs(point.east) < kFPLNullDouble) || !(std::fabs(point.north) < kFPLNullDouble);
}

// A relative direction in degrees, the left side shown "< ", the right " >".
QString RelativeDirection(double degrees, const QString& straightAhead)
{
    // The sign becomes an arrow and the number is shown without it: -12.5 reads "< 12.5°" and 12.5
    // reads "12.5° >". Exactly zero takes the caller's text.
    if (degrees < 0.0)
        return QString::asprintf("< %.1f", -degrees) + kDegree;
    if (degrees > 0.0)
        return QString::asprintf("%.1f", degrees) + kDegree + QStringLiteral(" >");
    return straightAhead;
}

} // namespace

CMappingPlugin::CMappingPlugin() : CPlugin("Mapping", 1, QPixmap())
{
    // -1 marks a page and kind without a button, the same answer ButtonId gives for arguments out
    // of range.
    for (auto& page : m_ButtonId)
        for (int& id : page)
            id = -1;
    if (g_pPreferences)
        m_Pattern = static_cast<int>(g_pPreferences->m_pattern.Get());
    m_pPage = new QWidget();
    m_pPage->setObjectName(QStringLiteral("MappingPage"));
    m_pPage->resize(239, 201);
    m_pFeatureGroup = new QButtonGroup(m_pPage);
    m_pFeatureGroup->setObjectName(QStringLiteral("MappingFeatureGroup"));
    m_pToolbar = new QStackedWidget(m_pPage);
    m_pToolbar->setObjectName(QStringLiteral("MappingToolbar"));
    m_pToolbar->setGeometry(3, 149, 231, 52);
    m_pToolbar->setFrameShape(QFrame::NoFrame);
    for (const char* name : kItemNames)
        m_infoItems.Append(new CInfoItem(Tr(name)));
}

CMappingPlugin::~CMappingPlugin()
{
    // The parts go before the page, because they work on buttons that sit on it.
    for (CMappingPagePart* part : m_Parts)
        delete part;
    m_Parts.clear();
    delete m_pPage.data();
}

void CMappingPlugin::SetNearestPointSource(NearestPointSource source)
{
    NearestSource() = std::move(source);
}

void CMappingPlugin::CheckPauseChange()
{
    // Compares the field's pause with the one last seen, so the redraw and the hook run on a
    // change and not at every record. The new state is stored before the hook is called.
    const bool paused = m_pField && m_pField->HasPausePosition();
    if (paused == m_bPaused)
        return;
    m_bPaused = paused;
    RedrawMarkers();
    PluginHooks::PauseChanged();
    // The items just shown get their values from the last position now, not
    // at the next fix.
    UpdatePauseItems();
}

void CMappingPlugin::AddPagePart(CMappingPagePart* part)
{
    if (part)
        m_Parts.push_back(part);
}

void CMappingPlugin::RefreshToolbar()
{
    // Parts are refreshed in the order they were added, which start relies on for putting the
    // toolbar first.
    for (CMappingPagePart* part : m_Parts)
        part->Refresh();
}

int CMappingPlugin::ButtonId(int page, int kind) const
{
    if (page < 0 || page >= kToolbarPages || kind < 0 || kind >= kButtonKinds)
        return -1;
    return m_ButtonId[page][kind];
}

void CMappingPlugin::SetButtonId(int page, int kind, int id)
{
    if (page >= 0 && page < kToolbarPages && kind >= 0 && kind < kButtonKinds)
        m_ButtonId[page][kind] = id;
}

int CMappingPlugin::FeatureKind(int button) const
{
    // 255 is the answer for a button number out of range.
    return button >= 0 && button < kFeatureButtons ? m_FeatureKind[button] : 255;
}

void CMappingPlugin::SetFeatureKind(int button, int kind)
{
    if (button >= 0 && button < kFeatureButtons)
        m_FeatureKind[button] = kind;
}

bool CMappingPlugin::IsRecordingFeature() const
{
    return m_bLineRecording.load() || m_bAreaRecording.load() || m_bPointRecording.load();
}

void CMappingPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    if (!GuiServices::ExternalCardReady()) {
        GuiServices::WarnCardNotReady(Tr("A Feature cannot be selected."));
        return;
    }
    SelectActiveFeature form(this);
    // Runs modally, so the refresh below sees what was chosen; it also runs when the form was
    // cancelled.
    form.exec();
    // The feature chosen for the buttons may have changed.
    RefreshToolbar();
}

void CMappingPlugin::start()
{
    // The parts are created at the first start and kept over later ones, so a restart does not
    // double them.
    if (m_Parts.empty()) {
        // The toolbar first: the pause and skip part and the feature buttons
        // work on its buttons, and refresh after it.
        auto* toolbar = new CGuidanceToolbar(this);
        AddPagePart(toolbar);
        AddPagePart(new CPauseSkip(this, toolbar));
        AddPagePart(new CFeatureButtons(this, toolbar));
    }
    if (m_icon.isNull())
        m_icon = Pictures::Load("mapping_icon.png");
    // The plugin manager's stop empties the subscriber's lists: register
    // again at every start.
    if (m_pGUISubscriber) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddViewControlListener(this);
        m_pGUISubscriber->AddStateChangeListener(this);
        m_pGUISubscriber->AddOperationEventListener(this);
    }
    // A page that already has a parent is not added again, which keeps a restart from making a
    // second tab.
    if (m_pRunScreen && m_pPage && !m_pPage->parentWidget())
        m_pRunScreen->AddSideTab(&m_icon, m_pPage);
    if (m_pGUISubscriber)
        m_pGUISubscriber->AddCoreUIListener(this);
    RefreshToolbar();
}

void CMappingPlugin::fieldOpened()
{
    m_bFieldOpen = true;
    m_bAutoguide = false;
    m_bBAllowed = false;
    m_bDefining = false;
    m_bRecording = false;
    m_bGpsGood = false;
    m_bAlongLine = false;
    m_HeadlandShift = 0.0;
    m_bLineRecording = false;
    m_bAreaRecording = false;
    m_bPointRecording = false;
    CPosition origin;
    if (g_pPreferences) {
        // A field without a stored origin starts with pattern 0; the preference is reset before it
        // is read back, so both agree.
        if (!m_pField || !m_pField->GetFieldOrigin(origin))
            g_pPreferences->m_pattern.Set(0);
        m_Pattern = static_cast<int>(g_pPreferences->m_pattern.Get());
        if (CMapView2D* view = m_pRunScreen ? m_pRunScreen->GetTopDownView() : nullptr)
            view->SetNorthUp(g_pPreferences->m_isNorthUp.Get());
    }
    if (m_pToolbar && m_pToolbar->count() > 0)
        m_pToolbar->setCurrentIndex(0);
    // The points of the field before must be unset before the redraw below, or its A and B markers
    // would appear on the new field.
    m_PointA = ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    m_PointB = m_PointA;
    // Together with the check after the pause update, this bars setting A just for a field that is
    // paused and has an active swath. An unpaused field allows it even with swath index 2 active.
    m_bSetAAllowed = !m_pField || m_pField->GetActiveSwathIndex() < 0;
    // Taking the pause state here means that CheckPauseChange does not report the same pause again
    // at the first record.
    m_bPaused = m_pField && m_pField->HasPausePosition();
    RedrawMarkers();
    PluginHooks::PauseChanged();
    UpdatePauseItems();
    if (!m_bPaused)
        m_bSetAAllowed = true;
    for (CMappingPagePart* part : m_Parts)
        part->FieldOpened();
    // FreeForm: the pattern thread sets up its passes.
    if (m_Pattern.load() == kPatternFreeForm && m_pGUISubscriber)
        m_pGUISubscriber->Publish(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpPatternFreeform));
    RefreshToolbar();
    UpdateItems();
}

void CMappingPlugin::fieldClosing()
{
    // The parts are told first, while the recording and field flags still show what was going on.
    for (CMappingPagePart* part : m_Parts)
        part->FieldClosing();
    m_bFieldOpen = false;
    m_bLineRecording = false;
    m_bAreaRecording = false;
    m_bPointRecording = false;
    m_bAutoguide = false;
}

void CMappingPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!navData)
        return;
    if (const SGPSData* fix = navData->m_pVehicleGPSData.get()) {
        // A fix without a position keeps the last known one, so the items go on measuring from
        // there. The heading is taken over in either case.
        if (!fix->m_Position.IsNull()) {
            m_VehicleLLA = fix->m_Position.GetLLA();
            m_VehicleENU = fix->m_Position.GetENU();
        }
        m_Heading = fix->m_Heading;
        // Level 3 and above count as good, level 2 does not. The toolbar is refreshed when this
        // answer changes, not at every fix.
        const bool good = fix->m_QualityLevel > 2;
        if (good != m_bGpsGood.load()) {
            m_bGpsGood = good;
            RefreshToolbar();
        }
    }
    if (const FPL_GuidanceInfo* nav = navData->m_pNavParam.get()) {
        m_CrossTrack = nav->LookAheadXTE;
        m_LineHeading = nav->PathHeading;
    }
    // Comes after the position and heading are stored, since a pause change computes its items
    // from them at once.
    CheckPauseChange();
    UpdateItems();
}

void CMappingPlugin::UpdateItems()
{
    UpdatePauseItems();
    for (CMappingPagePart* part : m_Parts)
        part->GuidanceTaken();
    UpdateFeatureItems();
    UpdateSwathItems();
}

void CMappingPlugin::OnOperationEvent(const SOperationEvent& event)
{
    // A new swath needs the toolbar, the points and the markers brought up to date; a loaded or
    // changed swath needs the points and markers. Points are taken before the redraw, which draws
    // the stored copies.
    switch (event.m_nEvent) {
    case eOpNewSwath:
        RefreshToolbar();
        TakeLibraryPoints();
        RedrawMarkers();
        break;
    case eOpStoredSwathLoaded:
    case eOpSwathsChanged:
        TakeLibraryPoints();
        RedrawMarkers();
        break;
    case eOpNewBoundarySwath:
        RedrawMarkers();
        break;
    case eOpCurrentSwathChanged:
        // A change of the current swath affects the toolbar here for the FreeForm pattern; for
        // other patterns the event is just passed to the parts.
        if (m_Pattern.load() == kPatternFreeForm)
            RefreshToolbar();
        break;
    case kEventPointFeatureFinished:
        m_bPointRecording = false;
        break;
    default:
        break;
    }
    // Parts hear of the event after the plugin's own state is updated, so they can read the new
    // points and flags.
    for (CMappingPagePart* part : m_Parts)
        part->OperationEvent(event.m_nEvent);
}

void CMappingPlugin::OnStateChange(const SStateChangeEvent& event)
{
    Q_UNUSED(event);
}

void CMappingPlugin::OnViewControlEvent(int id)
{
    // The notice permits B while a definition is running; one that arrives outside a definition
    // leaves B barred.
    if (id == eNoticeBPointAllowed)
        m_bBAllowed = m_bDefining.load();
    RefreshToolbar();
    for (CMappingPagePart* part : m_Parts)
        part->ViewControlEvent(id);
}

void CMappingPlugin::OnCoreUIEvent(int id)
{
    // The flag follows the on and off commands, and other commands leave it alone. All of them
    // reach the parts.
    if (id == kCommandAutoguideOn)
        m_bAutoguide = true;
    else if (id == kCommandAutoguideOff)
        m_bAutoguide = false;
    for (CMappingPagePart* part : m_Parts)
        part->CoreUIEvent(id);
}

void CMappingPlugin::TakeLibraryPoints()
{
    // For a pivot the plugin keeps its own A and B and does not take the library's.
    if (m_Pattern.load() == kPatternPivot)
        return;
    ENUPoint a;
    ENUPoint b;
    {
        // Both points are copied under one lock, so they belong to the same moment. The lock ends
        // with this block, before the members are changed.
        FPL_ScopedLock lock;
        a = FPL_GetPointA();
        b = FPL_GetPointB();
    }
    // An unset library point leaves the one held here in place, so a library with A alone replaces
    // A and keeps B.
    if (!IsNullPoint(a))
        m_PointA = a;
    if (!IsNullPoint(b))
        m_PointB = b;
}

std::vector<CAbstractMap*> CMappingPlugin::Maps() const
{
    // Collects the views that exist; the list is empty without a run screen, and callers then
    // simply draw nothing.
    std::vector<CAbstractMap*> maps;
    if (!m_pRunScreen)
        return maps;
    if (CMapView2D* view = m_pRunScreen->GetTopDownView())
        maps.push_back(view);
    if (CMapView3D* view = m_pRunScreen->GetMapView3D())
        maps.push_back(view);
    return maps;
}

void CMappingPlugin::RedrawMarkers()
{
    const bool paused = m_pField && m_pField->HasPausePosition();
    const ENUPoint pause = paused ? m_pField->GetPausePosition().GetENU() : ENUPoint{};
    for (CAbstractMap* map : Maps()) {
        // All tagged markers are removed and the known ones drawn afresh, so a point that has
        // become unset or a lifted pause leaves no marker behind.
        map->ClearTaggedMarkers();
        if (paused)
            map->AddTaggedMarker(pause.east, pause.north, QStringLiteral("PP"), kMarkerColour);
        if (!IsNullPoint(m_PointA))
            map->AddTaggedMarker(m_PointA.east, m_PointA.north, QStringLiteral("A"), kMarkerColour);
        if (!IsNullPoint(m_PointB))
            map->AddTaggedMarker(m_PointB.east, m_PointB.north, QStringLiteral("B"), kMarkerColour);
    }
}


void CMappingPlugin::UpdatePauseItems()
{
    // Hidden items are not computed. When the field is not paused the code below goes on with
    // zeros, which clears a distance left from the last pause.
    if (!m_infoItems.IsItemVisible(eDistToPause) && !m_infoItems.IsItemVisible(eHeadingToPause))
        return;
    const bool paused = m_pField && m_pField->HasPausePosition();
    // Until the vehicle's position is known (a field opened on its pause
    // before the first fix) there is nothing to measure from.
    if (paused && IsNullPoint(m_VehicleENU))
        return;
    double distance = 0.0;
    double relative = 0.0;
    if (paused) {
        const ENUPoint p = m_pField->GetPausePosition().GetENU();
        const double dE = p.east - m_VehicleENU.east;
        const double dN = p.north - m_VehicleENU.north;
        distance = std::sqrt(dE * dE + dN * dN);
        // Standing on the pause point (under the half centimetre the distance
        // shows) there is no direction to give: straight ahead, not the
        // angle of a rounding error.
        if (distance >= kPauseReachedMetres) {
            // An unset heading counts as north. Headings run clockwise from north in radians,
            // atan2 counterclockwise from east, hence the pi / 2. Heading 0 with the pause 10 m
            // due east gives pi / 2 - 0 = 90 degrees, shown as "90.0° >".
            const double heading = std::fabs(m_Heading) < kFPLNullDouble ? m_Heading : 0.0;
            double r = (kPi / 2.0 - heading) - std::atan2(dN, dE);
            // Brings the angle to the shorter way round. Heading west (3 pi / 2) with the pause
            // due north gives -3 pi / 2; adding 2 pi makes it pi / 2, 90 degrees to the right.
            if (r < -kPi)
                r += 2.0 * kPi;
            else if (r > kPi)
                r -= 2.0 * kPi;
            relative = r / (kPi / 180.0);
        }
    }
    if (m_infoItems.IsItemVisible(eDistToPause))
        m_infoItems.SetItemQuantity(eDistToPause, distance, &QuantityWriters::FieldLength);
    if (m_infoItems.IsItemVisible(eHeadingToPause))
        m_infoItems.SetItemValue(eHeadingToPause, RelativeDirection(relative, QStringLiteral("0") + kDegree));
}

void CMappingPlugin::UpdateFeatureItems()
{
    if (!NearestSource())
        return;
    if (!m_infoItems.IsItemVisible(eDistToFeature) && !m_infoItems.IsItemVisible(eHeadingToFeature) && !m_infoItems.IsItemVisible(eNearestPointName))
        return;
    SNearestPointFeature nearest;
    // When the source has no answer the items keep their last texts. An answer with an unset
    // distance shows "n/a" instead.
    if (!NearestSource()(nearest))
        return;
    const bool known = std::fabs(nearest.m_Distance) < kFPLNullDouble;
    const QString none = Tr("n/a");
    if (m_infoItems.IsItemVisible(eDistToFeature)) {
        if (known)
            m_infoItems.SetItemQuantity(eDistToFeature, nearest.m_Distance, &QuantityWriters::FieldLength);
        else
            m_infoItems.SetItemValue(eDistToFeature, none);
    }
    if (m_infoItems.IsItemVisible(eHeadingToFeature)) {
        QString text = none;
        if (known) {
            const double heading = std::fabs(m_Heading) < kFPLNullDouble ? m_Heading : 0.0;
            // The bearing comes in degrees and the heading in radians, so the bearing is converted
            // before the subtraction. Bearing 90 with heading pi / 4 gives 45 degrees, shown as
            // "45.0° >".
            const double r = FPL_NormalizeAngle(nearest.m_Bearing * kPi / 180.0 - heading) * 180.0 / kPi;
            text = RelativeDirection(r, QStringLiteral("0.0") + kDegree);
        }
        m_infoItems.SetItemValue(eHeadingToFeature, text);
    }
    if (m_infoItems.IsItemVisible(eNearestPointName))
        m_infoItems.SetItemValue(eNearestPointName, known ? nearest.m_Name : none);
}

void CMappingPlugin::UpdateSwathItems()
{
    if (!m_infoItems.IsItemVisible(eSwathLength) && !m_infoItems.IsItemVisible(eSwathPoints) && !m_infoItems.IsItemVisible(eSwathNumber))
        return;
    // The tables belong to the guidance and pattern threads: read them
    // under the library lock, and only when it is free at once, so that a
    // long generation step never stalls the screen (the items then keep
    // their last values until the next record).
    if (!FPL_TryLock())
        return;
    // Everything needed is copied into locals while the lock is held. There must be no return
    // between here and the unlock, or the lock would stay taken.
    const bool defined = _fpl_Field.PatternDefined;
    const FPL_SwathId current = FPL_GetCurrentSwath();
    const bool freeForm = _fpl_Field.Pattern == ePTRN_FREEFORM;
    const int freeFormCount = _fpl_RecordedSwathCount;
    // Without a defined pattern or a swath record the length stays unset, and the point count is
    // that of the points recorded so far.
    double length = kFPLNullDouble;
    int points = _fpl_Field.RecordedPointCount;
    if (defined && current.kind >= 1 && current.kind <= kSwathKindHeadland) {
        // Headland swaths are numbered from 1 but their records from 0, so headland 1 reads record
        // 0. Main swaths are looked up by their number as it is.
        const FPL_Swath* swath = current.kind == kSwathKindHeadland ? FPL_GetHeadlandSwathRecord(static_cast<int16_t>(current.number - 1))
                                                                     : FPL_GetMainSwathRecord(current.number);
        if (swath) {
            length = swath->Length;
            points = swath->PointCount;
        }
    }
    // The record pointer must not be used past this point; what follows works on the copies, so
    // formatting does not hold up the library.
    FPL_Unlock();
    if (m_infoItems.IsItemVisible(eSwathLength))
        m_infoItems.SetItemQuantity(eSwathLength, length, &QuantityWriters::FieldLength);
    if (m_infoItems.IsItemVisible(eSwathPoints))
        m_infoItems.SetItemValue(eSwathPoints, QString::asprintf("%d", points));
    if (m_infoItems.IsItemVisible(eSwathNumber)) {
        QString text = Tr("n/a");
        const int n = current.number;
        // Negative numbers lie to the left: -3 reads "3L", 4 reads "4R", 0 reads "AB0" and
        // headland 2 reads "H2". Kind 0 means no current swath and leaves "n/a".
        if (current.kind != 0 && n >= -kSwathNumberLimit && n <= kSwathNumberLimit) {
            if (n < 0)
                text = QString::asprintf("%dL", -n);
            else if (!freeForm || n < freeFormCount)
                text = current.kind == kSwathKindHeadland ? QString::asprintf("H%d", n)
                                                          : (n < 1 ? QStringLiteral("AB0") : QString::asprintf("%dR", n));
        }
        m_infoItems.SetItemValue(eSwathNumber, text);
    }
}
