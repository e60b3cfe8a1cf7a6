/*
 * Builds the pages of guidance keys in the mapping plugin's stacked widget and turns presses into
 * changes of the plugin's state and messages on the dispatcher. Pattern, points A and B and the
 * defining, recording and B-allowed flags live in the plugin; this class keeps the buttons and one
 * cached FreeForm answer. Swaths picks a pattern and raises its page, Set A opens a definition,
 * and Set B or Done closes it or Cancel drops it. Refresh derives captions and enabled keys from
 * the flags. Keys are mostly looked up on the visible page, so whether a handler raises a page
 * before or after a lookup decides which key it gets.
 */
#include "plugins/Mapping/GuidanceToolbar.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/freeform/FPLFreeForm.h"
#include "libs/fpl/swaths/FPLSpline.h"
#include "libs/fpl/swaths/FPLVehicle.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStackedWidget>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>

namespace {

const double kPi = 3.14159265358979323846;
const int kButtonY = 2;
const int kPageWidth = 231;
// Four even columns across the page, for captions (of a translation) too
// long to share the page by the room each needs.
const int kButtonWidth = 57;
const int kButtonHeight = 48;
// The columns step by the width of 57 plus a gap of 1, and the last ends at 174 + 57 = 231, the
// page width. Change these together with kPageWidth and kButtonWidth.
const int kColumns[4] = {0, 58, 116, 174};
// A key's frame, and the room its caption keeps clear of it on each side.
const int kKeyFrame = 2;
const int kCaptionClearance = 2;
// Between two keys of a page at least.
const int kKeyGap = 1;
// The guidance page gives the pause key the room "Resume" takes, clear of
// its edges, beside "Swaths" and "Skip".
struct SPlace
{
    int x;
    int width;
};
// The keys end at 92, 156 and 230, which leaves 4 pixels between neighbours and keeps the last
// within the page width of 231.
const SPlace kGuidancePlaces[3] = {{2, 90}, {96, 60}, {160, 70}};

// Patterns (Field.Pattern).
enum {
    // The values matter, not just the names: they index the page table in onSwathsClick and the
    // caption table in RefreshSwathsCaption, and the first three are sent unchanged as operation
    // events. They are also compared with the number stored in the pattern preference.
    eAB = 0,
    eCurve = 1,
    ePivot = 2,
    eHeadland = 3,
    eFreeForm = 4,
    eLineFeature = 5,
};

// Operator commands the logging button sends (bus type 0).
const int kLoggingOn = 1;
const int kLoggingOff = 2;
// The pivot's B point, before the edge-distance question.
const int kPivotBPoint = eCmdRecordOff2;
const int kNoticeNotAPivot = eNoticeNotAPivot;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGuidanceToolbar", text);
}

// A caption with its "|" as a line break.
QString Caption(const char* text)
{
    // The bar is replaced after translation, so a translated text sets its own line break by
    // carrying a bar, and one without it stays on a single line.
    return Tr(text).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

// Every caption the key of the kind shows on the page, its first the one it
// is made with: the Set B key of the A-B and infill pages offers A+, the
// pause key resumes, the FreeForm Swaths key cancels a definition.
QStringList CaptionsOf(int page, int kind, const char* caption)
{
    // The list serves measuring only. Later setText calls do not resize a key, so a caption that
    // Refresh or RefreshSwathsCaption can put on it has to be listed here or it may not fit.
    QStringList captions{Caption(caption)};
    if (kind == CGuidanceToolbar::eSetB &&
        (page == CGuidanceToolbar::ePageABLine || page == CGuidanceToolbar::ePageInfill))
        captions << Tr("Use A+");
    if (kind == CGuidanceToolbar::ePause)
        captions << QCoreApplication::translate("CPauseSkip", "Resume");
    if (kind == CGuidanceToolbar::eSwaths && page == CGuidanceToolbar::ePageFreeFormGuide)
        captions << Tr("Cancel") + QLatin1Char('\n') + Tr("FF");
    return captions;
}

// The width a key needs for the captions it shows: the ink of its widest
// line, and on each side the frame and the room clear of it.
int KeyWidthFor(const QFont& font, const QStringList& captions)
{
    // The bounding rectangle measures the drawn glyphs. A widest line of 40 pixels gives a key of
    // 40 + 2 * (2 + 2) = 48.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& caption : captions)
        for (const QString& line : caption.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.boundingRect(line).width());
    return widest + 2 * (kKeyFrame + kCaptionClearance);
}

// The places of a page's four keys: each as wide as its captions need and
// the page's room left over shared among them, a gap between neighbours;
// the even columns where the captions need more than the page.
std::array<SPlace, 4> PlacesFor(const std::array<int, 4>& needed)
{
    // Needs of 40, 50, 60 and 50 leave 231 - 3 - 200 = 28 spare, so each key gains 7: widths 47,
    // 57, 67 and 57 at x 0, 48, 106 and 174, ending exactly at 231. With 30 spare the remainder of
    // 2 goes as one pixel each to the first two keys, so no pixel is lost.
    const int spare = kPageWidth - 3 * kKeyGap - std::accumulate(needed.begin(), needed.end(), 0);
    std::array<SPlace, 4> places{};
    if (spare < 0) {
        for (int c = 0; c < 4; ++c)
            places[static_cast<size_t>(c)] = SPlace{kColumns[c], kButtonWidth};
        return places;
    }
    int x = 0;
    for (int c = 0; c < 4; ++c) {
        const int width = needed[static_cast<size_t>(c)] + spare / 4 + (c < spare % 4 ? 1 : 0);
        places[static_cast<size_t>(c)] = SPlace{x, width};
        x += width + kKeyGap;
    }
    return places;
}

// The value that stands for "point not set" in the plugin's A and B; IsNullPoint recognises it.
ENUPoint NullPoint()
{
    return ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
}

// A null point, or one SetENU refuses, comes back as a default-constructed position, so SendPoint
// can publish A while B is still unset.
CPosition PositionOf(const ENUPoint& point)
{
    CPosition position;
    // The pattern thread takes the point's latitude and longitude.
    if (!CGuidanceToolbar::IsNullPoint(point) && position.SetENU(point.east, point.north, point.up))
        position.UpdateLLA();
    return position;
}

// Guards Runner(). Both are function-local statics, so they are constructed on first use and may
// be reached during the start-up of other code.
std::mutex& RunnerLock()
{
    static std::mutex lock;
    return lock;
}

CGuidanceToolbar::SwathFormRunner& Runner()
{
    static CGuidanceToolbar::SwathFormRunner runner;
    return runner;
}

// Until the swath management form is installed, a press of Swaths starts a
// new pattern of the kind the preference names.
CGuidanceToolbar::SSwathChoice NewPatternChoice()
{
    CGuidanceToolbar::SSwathChoice choice;
    choice.m_bAccepted = true;
    return choice;
}

double RowSpacing()
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    return implement ? implement->getRowSpacing() : 0.0;
}

} // namespace

bool CGuidanceToolbar::IsNullPoint(const ENUPoint& point)
{
    // The comparisons are negated so that NaN counts as null too: NaN < limit is false, hence its
    // negation is true. Height is not looked at.
    return !(std::fabs(point.east) < kFPLNullDouble) || !(std::fabs(point.north) < kFPLNullDouble);
}

void CGuidanceToolbar::SetSwathFormRunner(SwathFormRunner runner)
{
    // An empty runner may be set; onSwathsClick then falls back to NewPatternChoice.
    std::lock_guard<std::mutex> guard(RunnerLock());
    Runner() = std::move(runner);
}

CGuidanceToolbar::CGuidanceToolbar(CMappingPlugin* plugin) : m_pPlugin(plugin)
{
    // The plugin must already have its stacked widget here. Without one BuildPages adds no buttons
    // and Button() returns null from then on.
    BuildPages();
}

CGuidanceToolbar::~CGuidanceToolbar() = default;

// Creates one key, registers it with the plugin under its page and kind, and keeps it in
// m_Buttons. The page is its Qt parent and so deletes it. A null slot leaves the click
// unconnected.
QPushButton* CGuidanceToolbar::AddButton(QWidget* page, int pageIndex, int kind, const char* caption, int x,
                                         int width, const char* slot)
{
    auto* button = new QPushButton(Caption(caption), page);
    button->setObjectName(QStringLiteral("ToolbarButton%1_%2").arg(pageIndex).arg(kind));
    button->setGeometry(x, kButtonY, width, kButtonHeight);
    button->setFont(kFontHelvetica16);
    button->setFocusPolicy(Qt::NoFocus);
    if (slot)
        connect(button, SIGNAL(clicked()), this, slot);
    // The size before the append is the index the new button is about to get. Registering after
    // emplace_back would make every lookup land one key too far.
    m_pPlugin->SetButtonId(pageIndex, kind, static_cast<int>(m_Buttons.size()));
    m_Buttons.emplace_back(button);
    return button;
}

void CGuidanceToolbar::BuildPages()
{
    QStackedWidget* stack = m_pPlugin->Toolbar();
    if (!stack)
        return;
    // The page number doubles as the index in the stack for RaisePage and VisiblePage, so the
    // pages go in by ascending number and the stack has to be empty before.
    QWidget* pages[CMappingPlugin::kToolbarPages];
    for (int i = 0; i < CMappingPlugin::kToolbarPages; ++i) {
        pages[i] = new QWidget(stack);
        pages[i]->setObjectName(QStringLiteral("ToolbarPage%1").arg(i));
        pages[i]->resize(kPageWidth, 52);
        stack->addWidget(pages[i]);
    }
    // The pause, skip and next-path buttons are connected by their own part.
    AddButton(pages[ePageGuidance], ePageGuidance, eSwaths, "Swaths|...", kGuidancePlaces[0].x,
              kGuidancePlaces[0].width, SLOT(onSwathsClick()));
    AddButton(pages[ePageGuidance], ePageGuidance, eSkip, "Skip", kGuidancePlaces[1].x, kGuidancePlaces[1].width,
              nullptr)
        ->setEnabled(false);
    AddButton(pages[ePageGuidance], ePageGuidance, ePause, "Pause", kGuidancePlaces[2].x, kGuidancePlaces[2].width,
              nullptr);

    struct SButton
    {
        int kind;
        const char* caption;
        const char* slot;
    };
    // Row p describes page p + 1, its keys from left to right; page 0 is built above. The kind,
    // not the position, identifies a key later, so a kind may appear only once in a row. On the
    // FreeForm definition page the eRecord kind is the Free Form toggle.
    const SButton definition[7][4] = {
        // 1 A-B line
        {{eCancel, "Cancel", SLOT(onCancelClick())},
         {eSetA, "Set A", SLOT(onSetAClick())},
         {eSetB, "Set B", SLOT(onSetBClick())},
         {eDone, "Done", SLOT(onCompleteClick())}},
        // 2 curve
        {{eCancel, "Cancel", SLOT(onCancelClick())},
         {eSetA, "Set A", SLOT(onSetAClick())},
         {eRecord, "Record", SLOT(onAutoRecordClick())},
         {eSetB, "Set B", SLOT(onSetBClick())}},
        // 3 headland boundary
        {{eCancel, "Cancel", SLOT(onCancelClick())},
         {eRecord, "Record", SLOT(onAutoRecordClick())},
         {eInfill, "Infill", SLOT(onInfillClick())},
         {eDone, "Close|HL", SLOT(onCompleteClick())}},
        // 4 headland infill line
        {{eCancel, "Back to|HL", SLOT(onCancelClick())},
         {eSetA, "Set A", SLOT(onSetAClick())},
         {eSetB, "Set B", SLOT(onSetBClick())},
         {eRecord, "Record", SLOT(onAutoRecordClick())}},
        // 5 pivot
        {{eCancel, "Cancel", SLOT(onCancelClick())},
         {eSetA, "Set A", SLOT(onSetAClick())},
         {eRecord, "Record", SLOT(onAutoRecordClick())},
         {eSetB, "Set B", SLOT(onSetBClick())}},
        // 6 FreeForm guidance
        {{eSwaths, "Swaths|...", SLOT(onSwathsClick())},
         {eInfill, "Define|FF", SLOT(onFreeFormToDefineClick())},
         {eSkip, "Next|Path", nullptr},
         {ePause, "Pause", nullptr}},
        // 7 FreeForm definition ("Back" is no toggle, "Free|Form" is)
        {{eCancel, "Back", SLOT(onFreeFormToGuideClick())},
         {eRecord, "Free|Form", SLOT(onFreeFormDefineClick())},
         {eSetA, "Set A", SLOT(onSetAClick())},
         {eSetB, "Set B", SLOT(onFreeFormSetBClick())}},
    };
    for (int p = 0; p < 7; ++p) {
        const int page = p + 1;
        std::array<int, 4> needed{};
        for (int c = 0; c < 4; ++c)
            needed[static_cast<size_t>(c)] =
                KeyWidthFor(kFontHelvetica16, CaptionsOf(page, definition[p][c].kind, definition[p][c].caption));
        const std::array<SPlace, 4> places = PlacesFor(needed);
        for (int c = 0; c < 4; ++c) {
            const SButton& b = definition[p][c];
            const SPlace& place = places[static_cast<size_t>(c)];
            QPushButton* button = AddButton(pages[page], page, b.kind, b.caption, place.x, place.width, b.slot);
            // Record keys hold an on or off state. Except for the FreeForm toggle they start
            // disabled, and Refresh enables them once position and pattern permit.
            if (b.kind == eRecord) {
                button->setCheckable(true);
                button->setEnabled(page == ePageFreeFormDefine);
            }
        }
    }
    Enable(Button(eInfill, ePageHeadland), false);
    stack->setCurrentIndex(ePageGuidance);
}

// Finds a key by kind, on the given page or on the one visible at the moment of the call. The same
// lookup before and after RaisePage can therefore yield different buttons, and null where the page
// has no such key.
QPushButton* CGuidanceToolbar::Button(int kind, int page) const
{
    if (page == kVisiblePage)
        page = VisiblePage();
    const int id = m_pPlugin->ButtonId(page, kind);
    if (id < 0 || id >= static_cast<int>(m_Buttons.size()))
        return nullptr;
    return m_Buttons[static_cast<size_t>(id)].data();
}

int CGuidanceToolbar::VisiblePage() const
{
    const QStackedWidget* stack = m_pPlugin->Toolbar();
    return stack ? stack->currentIndex() : ePageGuidance;
}

void CGuidanceToolbar::RaisePage(int page)
{
    if (QStackedWidget* stack = m_pPlugin->Toolbar())
        stack->setCurrentIndex(page);
}

void CGuidanceToolbar::SetOn(QPushButton* button, bool on)
{
    // setChecked emits toggled but not clicked, and the keys are connected to clicked. Changing a
    // key from code therefore never runs its handler; a caller that wants the effect calls the
    // handler itself.
    if (button && button->isCheckable())
        button->setChecked(on);
}

void CGuidanceToolbar::Enable(QPushButton* button, bool on)
{
    if (button)
        button->setEnabled(on);
}

void CGuidanceToolbar::SendCommand(int command)
{
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kCoreUIMessage, command));
}

void CGuidanceToolbar::SendOperationEvent(int event)
{
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, event));
}

// Both points travel with either command, read from the plugin, so a caller must store its point
// there before it sends.
void CGuidanceToolbar::SendPoint(int command)
{
    g_Dispatcher.Publish(MakeThreadedMessage<SIO2PosMessage>(command, PositionOf(m_pPlugin->GetPointA()),
                                                             PositionOf(m_pPlugin->GetPointB())));
}

void CGuidanceToolbar::CloseOperatorPrompt()
{
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(eBoxOperatorPrompt), 0));
}

// Shifts the vehicle position sideways by the implement's antenna offset. The heading is in
// radians clockwise from north: at heading 0 an offset of 2.0 adds sin(90 degrees) * 2 = 2 to east
// and nothing to north, so positive means right. With no implement or an unknown heading the point
// is returned unshifted.
ENUPoint CGuidanceToolbar::VehiclePoint() const
{
    ENUPoint point = m_pPlugin->GetVehicleENU();
    const CImplement* implement = COperationsManager::CurrentImplement();
    const double offset = implement ? implement->getAntennaLeftRightOffset() : 0.0;
    const double heading = m_pPlugin->GetHeading();
    if (offset != 0.0 && std::fabs(heading) < kFPLNullDouble && !IsNullPoint(point)) {
        point.east += std::sin(heading + kPi / 2.0) * offset;
        point.north += std::cos(heading + kPi / 2.0) * offset;
    }
    return point;
}

bool CGuidanceToolbar::FreeFormPathStored() const
{
    // Refreshes come with guidance records: never wait for a long
    // generation step, take the last answer while the lock is busy.
    if (FPL_TryLock()) {
        m_bFreeFormPathStored = _fpl_RecordedSwathCount > 0;
        FPL_Unlock();
    }
    return m_bFreeFormPathStored;
}

bool CGuidanceToolbar::NextPathAllowed() const
{
    const CField* field = m_pPlugin->Field();
    // The next path needs a recorded swath, no pause position in the field and autoguide off. A
    // missing field does not block it.
    return FreeFormPathStored() && !(field && field->HasPausePosition()) && !m_pPlugin->m_bAutoguide.load();
}

// Works out the keys' state from the plugin's flags alone; it sets no plugin flag and publishes
// nothing, so it may run as often as needed. The flags are read with load() since they are atomics
// that can change between refreshes.
void CGuidanceToolbar::Refresh()
{
    CMappingPlugin& p = *m_pPlugin;
    const bool good = p.m_bGpsGood.load();
    const bool defining = p.m_bDefining.load();
    const int pattern = p.m_Pattern.load();
    const int visible = VisiblePage();

    if (QPushButton* setA = Button(eSetA)) {
        const bool allowed = good && p.m_bSetAAllowed.load();
        if (allowed) {
            setA->setChecked(false);
            setA->setCheckable(false);
        }
        setA->setEnabled(allowed);
    }

    // The headland's B key sits on the infill page, so it is addressed there whatever page is up.
    // For an A-B line the key reads "Use A+" until m_bBAllowed is set and "Set B" from then on.
    // Curve, pivot and FreeForm have no A+, so their key stays disabled until B is allowed.
    if (QPushButton* setB = Button(eSetB, pattern == eHeadland ? ePageInfill : kVisiblePage)) {
        // A+ is the A-B line's offer, on its own page's B key only (not on
        // the curve's or the pivot's when one of their pages is up).
        const bool itsPage = pattern == eHeadland || VisiblePage() == ePageABLine;
        const bool aPlus = good && (pattern == eAB || pattern == eHeadland) && itsPage && !p.m_bBAllowed.load();
        setB->setText(aPlus ? Tr("Use A+") : Tr("Set B"));
        const bool needsB = pattern == eCurve || pattern == ePivot || pattern == eFreeForm;
        setB->setEnabled(good && defining && (!needsB || p.m_bBAllowed.load()));
    }

    // A headland or FreeForm recording may start straight away, while a curve or pivot needs its A
    // point first.
    Enable(Button(eRecord), good && (pattern == eHeadland || pattern == eFreeForm ||
                                     ((pattern == eCurve || pattern == ePivot) && defining)));

    // An A-B line is still being defined after Set B, because onSetBClick leaves m_bDefining set
    // for it; that is what lets Done light up here. Cancel and Set A go off at the same time, so
    // on the A-B page Done is the way on.
    const bool canComplete = good &&
                             ((p.m_bRecording.load() && pattern == eHeadland) || (defining && pattern == eAB)) &&
                             !IsNullPoint(p.GetPointB());
    if (canComplete) {
        Enable(Button(eDone), true);
        if (visible == ePageABLine) {
            Enable(Button(eCancel), false);
            Enable(Button(eSetA), false);
        }
    } else {
        Enable(Button(eDone), pattern == eFreeForm);
    }

    if (pattern != eFreeForm)
        Enable(Button(eSkip), !defining && p.m_bAlongLine.load());
    else
        Enable(Button(eSkip), NextPathAllowed());

    RefreshSwathsCaption();

    if (visible == ePageHeadland)
        Enable(Button(eInfill), p.m_bRecording.load());
}

void CGuidanceToolbar::RefreshSwathsCaption()
{
    CMappingPlugin& p = *m_pPlugin;
    const int pattern = p.m_Pattern.load();
    QString caption;
    // This is the same condition onSwathsClick tests first, so the key reads as a cancel exactly
    // when a press would cancel. Keep the two in step.
    if (p.m_bDefining.load() || p.m_bRecording.load()) {
        static const char* const kNames[] = {"AB", "Curve", "Pivot", "Headland", "FF"};
        if (pattern == eLineFeature)
            caption = Caption("Guide|to Line");
        else
            caption = Tr("Cancel") + QLatin1Char('\n') +
                      (pattern >= 0 && pattern < 5 ? Tr(kNames[pattern]) : QString());
    } else {
        caption = Caption("Swaths|...");
    }
    // FreeForm guidance has a Swaths key of its own. The page is named explicitly so that the
    // caption is right by the time that page is raised.
    QPushButton* swaths = Button(eSwaths, pattern == eFreeForm ? ePageFreeFormGuide : ePageGuidance);
    if (swaths) {
        swaths->setText(caption);
        const CField* field = p.Field();
        const bool disabled = p.m_bAutoguide.load() || !field || field->HasPausePosition() ||
                              p.m_bLineRecording.load() || p.m_bAreaRecording.load();
        swaths->setEnabled(!disabled);
    }
    if (pattern == eFreeForm)
        Enable(Button(eSkip, ePageFreeFormGuide), NextPathAllowed());
}

// With publish set, sends the Record key's present state, so callers set the key before they call.
// Without it, only the toolbar is refreshed.
void CGuidanceToolbar::RefreshRecord(bool publish)
{
    CMappingPlugin& p = *m_pPlugin;
    QPushButton* record = Button(eRecord);
    // Set A of an A-B line (a page without Record) publishes Record off.
    if (!record && !publish)
        return;
    if (publish) {
        const bool on = IsOn(record);
        SendCommand(on ? eCmdRecordOn : eCmdRecordOff);
        const int pattern = p.m_Pattern.load();
        // The start command goes out once per recording: switching Record off and on again sends
        // Record commands but no second start, since m_bRecording stays set until the recording is
        // completed or cancelled.
        if ((pattern == eHeadland || pattern == eFreeForm) && !p.m_bRecording.load() && on) {
            p.m_bRecording = true;
            SendCommand(eCmdStartRecording);
        }
    }
    p.RefreshToolbar();
}

// Drops points A and B and the definition flags, and closes the operator prompt. It neither
// changes the page nor, apart from the FreeForm toggle, the Record keys; onCancelClick does that
// afterwards.
void CGuidanceToolbar::CancelDefinition(bool publish)
{
    CMappingPlugin& p = *m_pPlugin;
    p.SetPointA(NullPoint());
    p.SetPointB(NullPoint());
    p.RedrawMarkers();
    QPushButton* freeForm = Button(eRecord, ePageFreeFormDefine);
    if (VisiblePage() == ePageFreeFormGuide && IsOn(freeForm)) {
        const QSignalBlocker blocker(freeForm);
        freeForm->setChecked(false);
    }
    p.m_bDefining = false;
    // The infill line is drawn inside a headland recording, so dropping it must not end that
    // recording.
    if (VisiblePage() != ePageInfill)
        p.m_bRecording = false;
    p.m_bBAllowed = false;
    if (publish)
        SendCommand(eCmdCancelDefinition);
    CloseOperatorPrompt();
}

// Has two roles: while a definition or recording is under way it cancels, otherwise it asks for a
// swath choice and sets up the pattern. A declined choice leaves points, pattern and page as they
// were.
void CGuidanceToolbar::onSwathsClick()
{
    CMappingPlugin& p = *m_pPlugin;
    if (p.m_bDefining.load() || p.m_bRecording.load()) {
        CancelDefinition(true);
        RefreshRecord(false);
    } else {
        SwathFormRunner runner;
        {
            // The runner is copied under the lock and called outside it. A form can stay open for
            // long, and calling SetSwathFormRunner from within it would otherwise deadlock on the
            // non-recursive mutex.
            std::lock_guard<std::mutex> guard(RunnerLock());
            runner = Runner();
        }
        const SSwathChoice choice = runner ? runner() : NewPatternChoice();
        if (choice.m_bAccepted) {
            p.SetPointA(NullPoint());
            p.SetPointB(NullPoint());
            // Read only after the runner has returned, so a pattern stored in the preference
            // meanwhile is the one used. Without preferences it is an A-B line.
            const int pattern = g_pPreferences ? static_cast<int>(g_pPreferences->m_pattern.Get()) : eAB;
            p.m_Pattern = pattern;
            // -1 asks for a new pattern and leads to its definition page. With another value a
            // swath exists already, so no pattern event is sent and the guidance page comes up
            // directly.
            if (choice.m_SelectedSwath == -1) {
                SendOperationEvent(eOpPatternChangePending);
                switch (pattern) {
                case eAB:
                case eCurve:
                case ePivot: {
                    static const int kPages[] = {ePageABLine, ePageCurve, ePagePivot};
                    p.m_bSetAAllowed = true;
                    SendOperationEvent(pattern);
                    RaisePage(kPages[pattern]);
                    break;
                }
                case eHeadland:
                    SendOperationEvent(eOpPatternHeadland);
                    RaisePage(ePageHeadland);
                    break;
                case eFreeForm:
                    p.m_bSetAAllowed = true;
                    SendOperationEvent(eOpPatternFreeform);
                    if (choice.m_bLoadRequested)
                        RaisePage(ePageFreeFormGuide);
                    else
                        onFreeFormToDefineClick();
                    break;
                case eLineFeature:
                    g_Dispatcher.Publish(MakeThreadedMessage<SSingleIntMessage>(
                        kOperationEventMessage, eOpPatternLineFeatures, choice.m_LineFeatureId));
                    RaisePage(ePageGuidance);
                    break;
                default:
                    break;
                }
                // Must follow RaisePage, as it looks on the visible page. Refresh may have
                // disabled the A-B page's Cancel when the previous line was ready for Done.
                Enable(Button(eCancel), true);
            } else if (pattern == eFreeForm) {
                p.m_bSetAAllowed = true;
                RaisePage(ePageFreeFormGuide);
            } else {
                RaisePage(ePageGuidance);
            }
            if (QButtonGroup* group = p.FeatureGroup()) {
                for (int i = 0; i < CMappingPlugin::kFeatureButtons; ++i) {
                    const int kind = p.FeatureKind(i);
                    if (QAbstractButton* feature = group->button(i))
                        feature->setEnabled(kind != 255 && !(kind == 1 && pattern == eLineFeature));
                }
            }
        }
        FPL_Config config;
        double interpolation;
        int separation;
        int smooth;
        {
            // The values are copied under the library's lock and logged after it is released, so
            // the lock is not held while writing the log.
            FPL_ScopedLock lock;
            config = _fpl_Config;
            interpolation = _fpl_InterpolationDist;
            separation = _fpl_minPointSeparation;
            smooth = _fpl_smoothCurves;
        }
        CProgramLog::Log(eLogDetail, "config.DataReductionLimit= %.3fm", config.DataReductionLimit);
        CProgramLog::Log(eLogDetail, "config.LogDistMin        = %.3fm", config.LogDistMin);
        CProgramLog::Log(eLogDetail, "minimum point separation = %dm", separation);
        CProgramLog::Log(eLogDetail, "_fpl_InterpolationDist = %.3fm", interpolation);
        CProgramLog::Log(eLogDetail, "_fpl_smoothCurves = %d", smooth);
    }
    p.RedrawMarkers();
    p.RefreshToolbar();
}

// Opens a definition at the vehicle's position. Clearing B makes a second press start over with a
// new A.
void CGuidanceToolbar::onSetAClick()
{
    CMappingPlugin& p = *m_pPlugin;
    p.SetPointA(VehiclePoint());
    p.SetPointB(NullPoint());
    const int pattern = p.m_Pattern.load();
    QPushButton* freeForm = Button(eRecord, ePageFreeFormDefine);
    // A press during a FreeForm recording ends that recording first. This has to come before
    // m_bDefining is set, because onFreeFormDefineClick cancels an open definition and would drop
    // the one being started.
    if (pattern == eFreeForm && IsOn(freeForm)) {
        const QSignalBlocker blocker(freeForm);
        freeForm->setChecked(false);
        onFreeFormDefineClick();
    }
    p.m_bDefining = true;
    p.m_bBAllowed = false;
    // A curve or pivot begins recording with its A point, so the Record key is switched on and
    // then published. An A-B line publishes Record off. Headland and FreeForm recordings are
    // switched by their own keys and left alone.
    if (pattern != eHeadland && pattern != eFreeForm) {
        SetOn(Button(eRecord), pattern != eAB);
        RefreshRecord(true);
    }
    SendPoint(eCmdPointA);
    Enable(Button(eCancel), true);
    p.RedrawMarkers();
    p.RefreshToolbar();
}

void CGuidanceToolbar::onSetBClick()
{
    CMappingPlugin& p = *m_pPlugin;
    const int pattern = p.m_Pattern.load();
    // The key acts as A+ for as long as B is not allowed, which matches the caption Refresh gives
    // it.
    const bool aPlus = (pattern == eAB || pattern == eHeadland) && !p.m_bBAllowed.load();
    if (!aPlus) {
        p.SetPointB(VehiclePoint());
    } else {
        // B along the A+ heading from A (A already carries the antenna
        // offset, so B is not shifted again).
        const double degrees = g_pPreferences ? static_cast<double>(g_pPreferences->m_aHeading.Get()) : 0.0;
        const ENUPoint a = p.GetPointA();
        const double h = degrees * kPi / 180.0;
        // The heading is clockwise from north: at 90 degrees sin is 1 and cos is 0, so B lies
        // kAPlusDistance due east of A at the same height.
        p.SetPointB(ENUPoint{a.east + std::sin(h) * kAPlusDistance, a.north + std::cos(h) * kAPlusDistance, a.up});
        // For an A-B line A+ completes the definition at once. onCompleteClick keeps both points,
        // so the SendPoint below still has them to send.
        if (pattern == eAB)
            onCompleteClick();
    }
    // exec() blocks until the keypad is closed, so the edge distance is published before the B
    // point command below. If the keypad is dismissed no distance is sent, but B still is.
    if (pattern == ePivot) {
        SendCommand(kPivotBPoint);
        RefreshRecord(false);
        NumberKeyboard keypad;
        keypad.SetTitle(Tr("Enter Distance to Pivot Field Edge"));
        keypad.SetDouble(0.0, 5, 0);
        keypad.SetRange(0.0, kPivotEdgeLimit);
        keypad.SetCustomUnit(Tr("Rows"), RowSpacing());
        if (keypad.exec() == 1) {
            const double metres = keypad.GetDouble();
            if (metres >= 0.0 && metres <= kPivotEdgeLimit)
                g_Dispatcher.Publish(MakeThreadedMessage<SSingleDoubleValueMessage>(
                    kOperationEventMessage, eOpPivotEdgeDistance, metres));
        }
    }
    SendPoint(eCmdPointB);
    QPushButton* record = Button(eRecord);
    if (pattern != eHeadland && IsOn(record)) {
        RefreshRecord(false);
        SetOn(record, false);
    }
    // For a curve or pivot B ends the definition. An A-B line stays open for Done, and a headland
    // goes on past its infill line.
    if (pattern != eAB && pattern != eHeadland) {
        p.m_bDefining = false;
        if (VisiblePage() != ePageInfill)
            RaisePage(ePageGuidance);
    }
    CloseOperatorPrompt();
    SendCommand(eCmdAutoguideOff);
    p.RedrawMarkers();
    p.RefreshToolbar();
}

// Finishes a definition or recording and returns to the guidance page. Unlike CancelDefinition it
// leaves points A and B in place.
void CGuidanceToolbar::onCompleteClick()
{
    CMappingPlugin& p = *m_pPlugin;
    if (VisiblePage() == ePageHeadland)
        SendCommand(eCmdCloseOrComplete);
    p.m_bDefining = false;
    if (p.m_Pattern.load() != eAB)
        SendCommand(eCmdAutoguideOff);
    // Comes before RaisePage, since the Record key is looked up on the page still showing.
    SetOn(Button(eRecord), false);
    RefreshRecord(false);
    p.m_bSetAAllowed = false;
    p.m_bBAllowed = false;
    p.m_bRecording = false;
    RaisePage(ePageGuidance);
    RefreshSwathsCaption();
    p.RedrawMarkers();
    p.RefreshToolbar();
}

void CGuidanceToolbar::onCancelClick()
{
    // On the infill page the key only leads back to the headland page and cancels nothing. The two
    // pages have separate Record keys for one recording, so the state is carried over here, and
    // the other way in onInfillClick.
    if (VisiblePage() == ePageInfill) {
        SetOn(Button(eRecord, ePageHeadland), IsOn(Button(eRecord, ePageInfill)));
        RaisePage(ePageHeadland);
    } else {
        CancelDefinition(true);
        SetOn(Button(eRecord), false);
        RefreshRecord(false);
        RaisePage(ePageGuidance);
    }
    m_pPlugin->RedrawMarkers();
    m_pPlugin->RefreshToolbar();
}

// Qt toggles a checkable button before it emits clicked, so isChecked() is already the new state
// here and in RefreshRecord.
void CGuidanceToolbar::onAutoRecordClick()
{
    if (QPushButton* record = Button(eRecord))
        CProgramLog::Log(eLogDetail, "Button: Map/Record %s", record->isChecked() ? "On" : "Off");
    else
        CProgramLog::Log(eLogDetail, "Button: Map/Record");
    RefreshRecord(true);
}

void CGuidanceToolbar::onInfillClick()
{
    CProgramLog::Log(eLogDetail, "Button: Headland Infill");
    RaisePage(ePageInfill);
    QPushButton* headlandRecord = Button(eRecord, ePageHeadland);
    if (QPushButton* infillRecord = Button(eRecord, ePageInfill)) {
        infillRecord->setChecked(IsOn(headlandRecord));
        infillRecord->setEnabled(headlandRecord && headlandRecord->isEnabled());
    }
    m_pPlugin->m_bSetAAllowed = true;
    m_pPlugin->RefreshToolbar();
}

void CGuidanceToolbar::onFreeFormToDefineClick()
{
    SendCommand(eCmdFreeformPrompt);
    RaisePage(ePageFreeFormDefine);
}

// Leaves the page without cancelling: points, flags and the Free Form toggle stay as they are.
void CGuidanceToolbar::onFreeFormToGuideClick()
{
    CloseOperatorPrompt();
    RaisePage(ePageFreeFormGuide);
    m_pPlugin->RedrawMarkers();
    m_pPlugin->RefreshToolbar();
}

// Acts on the toggle's present state, whether a click set it or a caller did. Off sends the close
// command as well as Record off.
void CGuidanceToolbar::onFreeFormDefineClick()
{
    QPushButton* freeForm = Button(eRecord, ePageFreeFormDefine);
    if (!freeForm)
        return;
    CMappingPlugin& p = *m_pPlugin;
    const bool on = freeForm->isChecked();
    CProgramLog::Log(eLogDetail, "Button: Define Freeform %s", on ? "On" : "Off");
    if (p.m_bDefining.load()) {
        p.m_bDefining = false;
        p.m_bBAllowed = false;
        SendCommand(eCmdCancelDefinition);
    }
    SendCommand(on ? eCmdRecordOn : eCmdRecordOff);
    // m_bRecording still holds the old state here. Updating it before this test would suppress the
    // start command.
    if (!p.m_bRecording.load() && on)
        SendCommand(eCmdStartRecording);
    p.m_bRecording = on;
    if (!on)
        SendCommand(eCmdCloseOrComplete);
}

// Unlike onSetBClick it stays on the definition page and does not touch the Free Form toggle.
void CGuidanceToolbar::onFreeFormSetBClick()
{
    CMappingPlugin& p = *m_pPlugin;
    p.SetPointB(VehiclePoint());
    SendPoint(eCmdPointB);
    p.m_bDefining = false;
    CloseOperatorPrompt();
    SendCommand(eCmdAutoguideOff);
    p.RedrawMarkers();
    p.RefreshToolbar();
}

void CGuidanceToolbar::FieldOpened()
{
    for (int kind : {eSetA, eRecord, eInfill}) {
        QPushButton* button = Button(kind);
        if (button && button->isCheckable())
            button->setChecked(false);
    }
    if (m_pPlugin->m_Pattern.load() == eFreeForm) {
        RaisePage(ePageFreeFormGuide);
        const CField* field = m_pPlugin->Field();
        Enable(Button(eInfill, ePageFreeFormGuide), !(field && field->HasPausePosition()));
        SendOperationEvent(eOpPatternFreeform);
    }
}

// Settles unfinished work as the operator could by hand: Done where the key is ready, otherwise
// Cancel.
void CGuidanceToolbar::FieldClosing()
{
    // isHidden() is true only for a key hidden explicitly, so a key still counts when the window
    // itself is not on screen.
    const auto usable = [](const QPushButton* button) {
        return button && button->isEnabled() && !button->isChecked() && !button->isHidden();
    };
    int page = VisiblePage();
    if ((page == ePageABLine || page == ePageHeadland) && usable(Button(eDone)))
        onCompleteClick();
    // Read again because onCompleteClick has moved to the guidance page, and then nothing is left
    // to cancel.
    page = VisiblePage();
    if (page >= ePageABLine && page <= ePagePivot && usable(Button(eCancel))) {
        // From the infill page onCancelClick would only step back, so the headland page is raised
        // first to get a real cancel.
        if (page == ePageInfill)
            RaisePage(ePageHeadland);
        onCancelClick();
    }
    if (m_pPlugin->m_Pattern.load() == eFreeForm) {
        QPushButton* freeForm = Button(eRecord, ePageFreeFormDefine);
        if (IsOn(freeForm)) {
            freeForm->setChecked(false);
            onFreeFormDefineClick();
        }
        onCancelClick();
    }
}

void CGuidanceToolbar::CoreUIEvent(int id)
{
    CMappingPlugin& p = *m_pPlugin;
    if ((id == kLoggingOn || id == kLoggingOff) && p.m_Pattern.load() == eFreeForm && g_pPreferences &&
        g_pPreferences->m_recordFreeForm.Get() && VisiblePage() != ePageFreeFormGuide) {
        QPushButton* freeForm = Button(eRecord, ePageFreeFormDefine);
        // Only a difference counts: a logging-on event while the toggle is already on does
        // nothing, so the recording is not started twice. The handler is called explicitly because
        // setChecked does not emit clicked.
        if (freeForm && freeForm->isChecked() != (id == kLoggingOn)) {
            freeForm->setChecked(id == kLoggingOn);
            onFreeFormDefineClick();
        }
    }
    RefreshSwathsCaption();
}

void CGuidanceToolbar::ViewControlEvent(int id)
{
    CMappingPlugin& p = *m_pPlugin;
    // As m_bDefining is known to be set, onSwathsClick takes its cancel branch and opens no swath
    // form.
    if (id == kNoticeNotAPivot && p.m_bDefining.load() && IsOn(Button(eRecord)) && p.m_Pattern.load() == ePivot)
        onSwathsClick();
}
