/*
 * Builds the form, fills its three tabs from the field, and turns the driver's choice into
 * preferences, the field's active swath and the values Run() hands back. The constructor creates
 * and connects the widgets before init() fills them. m_Swaths is a copy of the field's list; list
 * rows, m_SelectedSwath and m_RadiusSwath are indexes into it. SelectPattern() sets the form up
 * for a kind of pattern, ShowEntry() does so for a stored swath, and UpdateButtons() then derives
 * the edit and Load keys. btnOK_clicked() writes the outcome back, for New as well as for Load.
 */
#include "plugins/Mapping/SwathSetup.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Forms/BoundarySetupDialog.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/freeform/FPLUTurn.h"
#include "plugins/Mapping/AccessPathSetupDialog.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 57.2957795131;
constexpr int kMostHeadlands = 47;

QPushButton* Toggle(QWidget* parent, const QString& name, const QRect& geometry)
{
    QPushButton* button = FormWidgets::Button(parent, QString(), name, geometry);
    button->setCheckable(true);
    return button;
}

QPushButton* PictureToggle(QWidget* parent, const QString& name, const char* picture, const QRect& geometry)
{
    QPushButton* button = Toggle(parent, name, geometry);
    button->setIcon(Pictures::Icon(picture));
    // The icon leaves a border of four pixels on each side: a key of 104 by 104 gets a picture of
    // 96 by 96.
    button->setIconSize(geometry.size() - QSize(8, 8));
    return button;
}

QListWidget* List(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(8, 8, 344, 242);
    list->setFont(kFontHelvetica16);
    // Taking the focus would make the first entry current.
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

// setChecked() does not emit clicked(), the signal the slots are connected to, so the form can
// light or clear a key without running the key's action.
void SetOn(QPushButton* button, bool on)
{
    button->setChecked(on);
}

// The count after a line feature type's or a FreeForm path's name.
QString CountTail(int count)
{
    return QStringLiteral(" (%1)").arg(count);
}

} // namespace

// The choice is filled in after a cancel too, and may then hold a row the driver only looked at.
// The caller has to test m_bAccepted before it uses the rest.
CGuidanceToolbar::SSwathChoice CSwathSetup::Run(CField* field)
{
    CGuidanceToolbar::SSwathChoice choice;
    CSwathSetup form(field);
    choice.m_bAccepted = form.exec() == QDialog::Accepted;
    choice.m_SelectedSwath = form.GetSelectedSwath();
    choice.m_bLoadRequested = form.IsLoadRequested();
    choice.m_LineFeatureId = form.GetSelectedLineFeatureId();
    return choice;
}

CSwathSetup::CSwathSetup(CField* field, QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSwathSetup", true), m_pField(field)
{
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName("guidanceSourceSelect");
    m_pTabs->setGeometry(8, 40, 368, 300);
    m_pTabs->setFont(kFontHelvetica16);
    auto* tab0 = new QWidget;
    tab0->setObjectName("tab");
    auto* tab1 = new QWidget;
    tab1->setObjectName("tab_2");
    auto* tab2 = new QWidget;
    tab2->setObjectName("TabPage");
    // The order of the addTab() calls gives the tabs the indexes 0, 1 and 2 that eTabSwaths,
    // eTabLineFeatures and eTabFreeForm stand for. languageChange() and GuideToTypeChanged() rely
    // on it, so a new tab must not go in between without changing the enum. The tab widget takes
    // ownership of the pages.
    m_pTabs->addTab(tab0, QString());
    m_pTabs->addTab(tab1, QString());
    m_pTabs->addTab(tab2, QString());
    m_pSwathsList = List(tab0, "SwathsListBox");
    m_pLineFeaturesList = List(tab1, "LineFeaturesListBox");
    m_pFreeFormList = List(tab2, "freeformListBox");

    m_pStraight = PictureToggle(this, "btnStraight", "sml_Ptn_AB.png", QRect(400, 40, 104, 104));
    m_pCurve = PictureToggle(this, "btnCurve", "sml_Ptn_Curve.png", QRect(520, 40, 104, 104));
    m_pHeadland = PictureToggle(this, "btnHeadland", "sml_Ptn_Headland.png", QRect(400, 160, 104, 104));
    m_pPivot = PictureToggle(this, "btnPivot", "sml_Ptn_Pivot.png", QRect(520, 160, 104, 104));
    m_pDetailLabel = FormWidgets::Label(this, QString(), "textLabel_PatternDetail", QRect(392, 288, 120, 31));
    m_pDetailLabel->setFont(kFontHelvetica12Bold);
    m_pDetailLabel->setAlignment(Qt::AlignCenter);
    // Never shown to the driver: init() hides it after attaching the three value fields to it.
    m_pPlaceholder = new QLabel(this);
    m_pPlaceholder->setObjectName("lineEdit_PatternDetail");
    m_pPlaceholder->setGeometry(520, 288, 104, 40);
    // This key covers the same area as the detail label and the placeholder, so
    // GuideToTypeChanged() hides it on the other tabs.
    m_pRecordFreeForm = Toggle(this, "btnRecordFreeform", QRect(396, 280, 232, 51));
    m_pShift = FormWidgets::Button(this, QString(), "btnShift", QRect(8, 352, 112, 48));
    m_pRename = FormWidgets::Button(this, QString(), "btnRename", QRect(128, 352, 112, 48));
    m_pDelete = FormWidgets::Button(this, QString(), "btnDelete", QRect(248, 352, 112, 48));
    m_pAccessPaths = FormWidgets::Button(this, QString(), "accessPathsButton", QRect(390, 352, 112, 48));
    // Shares its place with two other keys: it spans x 400 to 624 at y 352, while Access Paths
    // spans 390 to 502 and Boundary 520 to 630 in the same row. GuideToTypeChanged() hides those
    // two when it shows this one.
    m_pAutoDetect = Toggle(this, "btnToggleAutoDetect", QRect(400, 352, 224, 48));
    m_pBoundary = FormWidgets::Button(this, QString(), "btnBoundary", QRect(520, 352, 110, 48));
    // The bottom row is tall enough for the two lines of "New" and its
    // pattern, each key in line with the others.
    m_pCancel = FormWidgets::Button(this, QString(), "btnCancel", QRect(10, 412, 100, 56));
    m_pFreeForm = FormWidgets::Button(this, QString(), "btnFreeForm", QRect(128, 412, 112, 56));
    m_pImport = FormWidgets::Button(this, QString(), "btnImport", QRect(248, 412, 112, 56));
    m_pNewSwath = FormWidgets::Button(this, QString(), "btnNewSwath", QRect(390, 412, 112, 56));
    m_pOk = FormWidgets::Button(this, QString(), "btnOK", QRect(520, 412, 110, 56));
    m_pShift->setEnabled(false);
    m_pDelete->setEnabled(false);
    // Needs every widget created above, but not the value fields, which init() creates later.
    // init() then replaces the captions given here to the FreeForm and New keys.
    languageChange();

    connect(m_pNewSwath, &QPushButton::clicked, this, &CSwathSetup::btnNewSwath_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &CSwathSetup::btnOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &CSwathSetup::btnCancel_clicked);
    connect(m_pStraight, &QPushButton::clicked, this, &CSwathSetup::btnStraight_clicked);
    connect(m_pCurve, &QPushButton::clicked, this, &CSwathSetup::btnCurve_clicked);
    connect(m_pPivot, &QPushButton::clicked, this, &CSwathSetup::btnPivot_clicked);
    connect(m_pHeadland, &QPushButton::clicked, this, &CSwathSetup::btnHeadland_clicked);
    connect(m_pFreeForm, &QPushButton::clicked, this, &CSwathSetup::btnTotalRecall_clicked);
    connect(m_pRename, &QPushButton::clicked, this, &CSwathSetup::btnRename_clicked);
    connect(m_pShift, &QPushButton::clicked, this, &CSwathSetup::btnShift_clicked);
    connect(m_pDelete, &QPushButton::clicked, this, &CSwathSetup::btnDelete_clicked);
    connect(m_pImport, &QPushButton::clicked, this, &CSwathSetup::btnImport_clicked);
    // The handlers of the lists and tabs look at m_bQuiet because they also run when the form
    // itself moves the row or the tab. Without it, filling the list would overwrite
    // m_SelectedSwath with whatever row is current at that moment.
    connect(m_pSwathsList, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_bQuiet)
            SwathsListBox_highlighted();
    });
    // A click makes its row current before it selects it.
    connect(m_pSwathsList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_bQuiet)
            UpdateButtons();
    });
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_bQuiet)
            guideToTabChanged(index);
    });
    connect(m_pAccessPaths, &QPushButton::clicked, this, &CSwathSetup::onAccessPathSetupClick);
    connect(m_pRecordFreeForm, &QPushButton::clicked, this, &CSwathSetup::onRecordFreeformClick);
    connect(m_pAutoDetect, &QPushButton::clicked, this, &CSwathSetup::btnToggleAutoDetect_clicked);
    connect(m_pBoundary, &QPushButton::clicked, this, &CSwathSetup::btnBoundary_clicked);
    // Comes after the connections, so the signals that init() causes do reach the handlers unless
    // m_bQuiet is set.
    init();
}

// This body runs before the base class destroys the remaining child widgets, so the value fields
// go while the placeholder they were attached to still exists.
CSwathSetup::~CSwathSetup()
{
    delete m_pHeading;
    delete m_pPivotRadius;
    delete m_pHeadlands;
}

void CSwathSetup::languageChange()
{
    SetTitle(tr("Swath Management"));
    m_pTabs->setTabText(0, tr("Swaths"));
    m_pTabs->setTabText(1, tr("Line Features"));
    m_pTabs->setTabText(2, tr("FreeForm"));
    m_pRecordFreeForm->setText(tr("Record FreeForm when logging"));
    FormWidgets::FitKeyCaption(m_pRecordFreeForm);
    m_pShift->setText(tr("Shift"));
    m_pRename->setText(tr("Rename"));
    m_pDelete->setText(tr("Delete"));
    m_pAccessPaths->setText(tr("Access Paths"));
    m_pAutoDetect->setText(tr("Auto-Detect U-Turn"));
    m_pBoundary->setText(tr("Boundary"));
    m_pCancel->setText(tr("Cancel"));
    m_pFreeForm->setText(tr("Adapt"));
    m_pImport->setText(tr("Import"));
    m_pNewSwath->setText(tr("New"));
    m_pOk->setText(tr("Load"));
}

// Gives 0 when there is no current implement.
double CSwathSetup::RowSpacing() const
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    return implement ? implement->getRowSpacing() : 0.0;
}

void CSwathSetup::init()
{
    setFixedSize(640, 480);
    move(0, 0);
    m_pCancel->setFocus();

    // All three value fields are attached to the one placeholder, so only one should be visible at
    // a time. SelectPattern() hides them all before the one that fits is shown.
    m_pHeading = new CLineEditX(this, "APlusHeadingField", tr("Enter A+ Heading, in degrees"));
    m_pHeading->Attach(m_pPlaceholder, eDegrees, 0, 2);
    m_pHeading->SetRange(0.0, 360.0);
    m_pHeading->SetDouble(g_pPreferences ? g_pPreferences->m_aHeading.Get() : 0.0, 2);
    m_pHeading->setAlignment(Qt::AlignCenter);

    const CImplement* implement = COperationsManager::CurrentImplement();
    // The smallest radius is twice the implement's width, but at least kSmallestPivotRadius, which
    // is about 18.29 m. A width of 12 m gives 24 m; a width of 6 m would give 12 m, so 18.29 m
    // stands. Without an implement the constant stands too.
    const double smallest = std::max(kSmallestPivotRadius, implement ? 2.0 * implement->getWidth() : 0.0);
    m_pPivotRadius = new CLineEditX(this, "PivotEdgeRadiusField", tr("Enter Radius of Pivot Field Edge"));
    m_pPivotRadius->Attach(m_pPlaceholder, eDistance, 0, 2);
    m_pPivotRadius->SetRange(smallest, kLargestPivotRadius);
    m_pPivotRadius->SetDouble(smallest, 3);
    m_pPivotRadius->SetCustomUnit(tr("Rows"), RowSpacing());
    m_pPivotRadius->setAlignment(Qt::AlignCenter);
    connect(m_pPivotRadius, &CLineEditX::ValueChanged, this, &CSwathSetup::PivotEdgeRadiusChanged);

    m_pHeadlands = new CLineEditX(this, "HeadlandCountField", tr("Enter the number of Headland Swaths"));
    m_pHeadlands->Attach(m_pPlaceholder, eIntegerOnly, 0, 0);
    m_pHeadlands->SetRange(1, kMostHeadlands);
    m_pHeadlands->SetInt(g_pPreferences ? g_pPreferences->m_headlands.Get() : 1);
    m_pHeadlands->setAlignment(Qt::AlignCenter);
    connect(m_pHeadlands, &CLineEditX::ValueChanged, this, &CSwathSetup::NumberOfHeadlandsChanged);

    m_pDetailLabel->hide();
    m_pPlaceholder->hide();
    m_pLineFeaturesList->clear();
    m_pFreeFormList->clear();

    // The line feature set is shared with the maps and the track thread:
    // its order is theirs. The form takes the feature types under the
    // feature lock and sorts its own copy.
    bool originSet = false;
    CLineFeatureSet* set = m_pField ? m_pField->GetLineFeatureSet() : nullptr;
    if (set) {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        const int n = set->GetNumFeatures();
        // A negative count has to become 0 first, as the cast to an unsigned type would turn it
        // into a huge reservation.
        m_LineFeatureTypes.reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i)
            if (const CFeature* feature = set->GetFeature(i))
                m_LineFeatureTypes.push_back(feature->GetId());
    }
    if (!m_LineFeatureTypes.empty()) {
        CPosition origin;
        // The Line Features tab needs both features and a field origin, so the origin is asked for
        // only when there are features. m_pField cannot be null here, since the ids came from its
        // feature set.
        originSet = m_pField->GetFieldOrigin(origin);
        // Sorting brings equal ids together, which FillLineFeatures() needs to count them in one
        // pass: 5, 3, 5 becomes 3, 5, 5.
        std::stable_sort(m_LineFeatureTypes.begin(), m_LineFeatureTypes.end());
    }
    m_pTabs->setTabEnabled(eTabLineFeatures, originSet);

    // Has to run while the Swaths tab is still the shown one, as it is from the start, because
    // RefreshSwathList() reads the active swath only on that tab. Choosing the opening tab first
    // would leave m_ActiveSwath at -1 for the other two.
    RefreshSwathList();
    const int pattern = g_pPreferences ? g_pPreferences->m_pattern.Get() : 0;
    // Passing true clears m_SelectedSwath, which is why the active swath is asked for again
    // straight after.
    SelectPattern(pattern, true);
    m_SelectedSwath = m_pField ? m_pField->GetActiveSwathIndex() : -1;
    if (m_SelectedSwath >= 0 && m_SelectedSwath < m_pSwathsList->count()) {
        // The row is set quietly and the handler called by hand, so that it runs exactly once,
        // even if the row was already current and the list would send no signal.
        SetCurrentRowQuietly(m_pSwathsList, m_SelectedSwath);
        SwathsListBox_highlighted();
    }

    m_pFreeForm->setText(tr("FreeForm"));
    m_pFreeForm->hide();
    m_pRecordFreeForm->setEnabled(true);
    // Without preferences, recording shows as off and, below, U-turn detection as on.
    SetOn(m_pRecordFreeForm, g_pPreferences && g_pPreferences->m_recordFreeForm.Get());
    m_pAutoDetect->setEnabled(true);
    SetOn(m_pAutoDetect, !g_pPreferences || g_pPreferences->m_autoDetectUTurn.Get());

    // A disabled tab cannot be shown: a field without line features (or
    // without an origin) opens on the Swaths tab.
    int tab = eTabSwaths;
    if (pattern == eLineFeatures && m_pTabs->isTabEnabled(eTabLineFeatures))
        tab = eTabLineFeatures;
    else if (pattern == eFreeForm)
        tab = eTabFreeForm;
    SetTabQuietly(tab);
    // The tab was set quietly, so its setup has to be called here.
    GuideToTypeChanged(tab);
    // Load is the default meaning of an accepted close; only btnNewSwath_clicked() takes it back.
    m_bLoad = true;
}

int CSwathSetup::ShownTab() const
{
    return m_pTabs->currentIndex();
}

// Restores the former flag instead of clearing it, so a call made inside another quiet stretch
// does not end that stretch early.
void CSwathSetup::SetCurrentRowQuietly(QListWidget* list, int row)
{
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    list->setCurrentRow(row);
    m_bQuiet = quiet;
}

void CSwathSetup::SetTabQuietly(int tab)
{
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    m_pTabs->setCurrentIndex(tab);
    m_bQuiet = quiet;
}

// Copies the entry out, so changes to it do not reach m_Swaths. When the index is out of range, -1
// for "none" included, entry is left untouched.
bool CSwathSetup::EntryAt(int index, SSwathDesc& entry) const
{
    if (index < 0 || index >= static_cast<int>(m_Swaths.size()))
        return false;
    entry = m_Swaths[static_cast<std::size_t>(index)];
    return true;
}

// Lights the pattern's key, names it on New and shows the value field that goes with it. With
// bDeselectSwath the stored swath is dropped, as for a new pattern; without it the chosen row
// stays, as when ShowEntry() calls.
void CSwathSetup::SelectPattern(int pattern, bool bDeselectSwath)
{
    CProgramLog::Log(eLogTrace3, "CSwathSetup::SelectPattern( %d, %s)", pattern, bDeselectSwath ? "true" : "false");
    // Line features have no pattern key of their own, so the form falls back to straight.
    // m_Pattern becomes eLineFeatures only in btnOK_clicked().
    if (pattern == eLineFeatures)
        pattern = eStraight;
    // A number out of range leaves m_Pattern as it was, though no key is lit and New shows the
    // question marks.
    if (pattern >= eStraight && pattern <= eFreeForm)
        m_Pattern = pattern;
    SetOn(m_pStraight, pattern == eStraight);
    SetOn(m_pCurve, pattern == eCurve);
    SetOn(m_pPivot, pattern == ePivot);
    SetOn(m_pHeadland, pattern == eHeadland);
    // Indexed by the pattern number, so the order must follow EGuidancePatterns. These strings are
    // not literals inside tr() here; they can be translated because each also occurs as a tr()
    // literal elsewhere in this class.
    static const char* const kCaptions[] = {"Straight", "Curve", "Pivot", "Headland", "FreeForm"};
    const QString caption = pattern >= eStraight && pattern <= eFreeForm ? tr(kCaptions[pattern]) : QStringLiteral("?!?");
    m_pNewSwath->setText(tr("New") + QLatin1Char('\n') + caption);
    m_pNewSwath->setEnabled(true);

    m_pHeading->hide();
    m_pPivotRadius->hide();
    m_pHeadlands->hide();
    m_pDetailLabel->hide();
    m_pBoundary->hide();
    QString label;
    switch (pattern) {
    case eStraight:
        m_pHeading->show();
        label = tr("A+ Heading");
        break;
    case ePivot:
        // Sets no label and leaves the radius field hidden: a radius is shown only for a stored
        // pivot, by ShowEntry().
        UpdatePivotButtons();
        m_pBoundary->show();
        break;
    case eHeadland:
        m_pHeadlands->show();
        label = tr("# Headlands");
        NumberOfHeadlandsChanged();
        m_pBoundary->show();
        break;
    default:
        break;
    }
    if (!label.isEmpty()) {
        m_pDetailLabel->setText(label);
        m_pDetailLabel->show();
    }
    if (bDeselectSwath) {
        // A list's current row and its selection are separate states, and UpdateButtons() and
        // btnOK_clicked() look at both, so both are cleared along with the index.
        m_SelectedSwath = -1;
        SetCurrentRowQuietly(m_pSwathsList, -1);
        m_pSwathsList->clearSelection();
    }
    UpdateButtons();
}

// Callers pass the entry at m_SelectedSwath, and the code below compares that index. fromHighlight
// is true when the row handler calls and false when the tab setup does.
void CSwathSetup::ShowEntry(const SSwathDesc& entry, bool fromHighlight)
{
    // patternCode has its own numbering, in which a headland is 7 while eHeadland is 3, so the
    // cases translate from one to the other. Other kinds, FreeForm among them, leave the fields as
    // they are.
    switch (entry.patternCode) {
    case eLine_ABStraight: {
        // The active swath shows the heading from the preferences, any other its stored one,
        // converted from radians: 1.5708 shows as 90.00.
        const double heading = m_SelectedSwath == m_ActiveSwath && g_pPreferences
                                   ? g_pPreferences->m_aHeading.Get()
                                   : entry.heading * kDegreesPerRadian;
        m_pHeading->SetDouble(heading, 2);
        SelectPattern(eStraight, false);
        break;
    }
    case eLine_ABCurve:
        SelectPattern(eCurve, false);
        break;
    case eLine_Pivot:
        // A radius changed on this visit but not yet written is shown again when the driver comes
        // back to its row. m_RadiusSwath starts at -1, which matches no valid entry, so otherwise
        // the stored radius appears.
        m_pPivotRadius->SetDouble(m_SelectedSwath == m_RadiusSwath ? m_PendingRadius : entry.dist1, 2);
        SelectPattern(ePivot, false);
        if (fromHighlight) {
            m_pPivotRadius->show();
            m_pDetailLabel->setText(tr("Outer Edge Radius"));
            m_pDetailLabel->show();
            m_pOk->setEnabled(m_pPivotRadius->GetDouble() > 0.0);
        } else {
            // Leads back into ShowEntry() with fromHighlight true, which shows the radius field
            // and its label. That second pass takes the branch above, so the recursion ends there.
            SwathsListBox_highlighted();
        }
        break;
    case eLine_Headland:
        // The count must be in the field before SelectPattern() runs: that call reaches
        // StoreHeadlandCount(), which copies the field into the selected entry. The other way
        // round, the count of the former entry would overwrite this one's.
        m_pHeadlands->SetInt(entry.headlandCount);
        SelectPattern(eHeadland, false);
        if (fromHighlight)
            m_pOk->setEnabled(m_pHeadlands->GetInt() > 0);
        break;
    default:
        break;
    }
}

void CSwathSetup::SwathsListBox_highlighted()
{
    m_SelectedSwath = m_pSwathsList->currentRow();
    if (m_SelectedSwath < 0)
        return;
    SSwathDesc entry;
    if (EntryAt(m_SelectedSwath, entry))
        ShowEntry(entry, true);
    UpdateButtons();
}

void CSwathSetup::guideToTabChanged(int index)
{
    GuideToTypeChanged(index);
}

// Turns the sorted ids into one row per type with its count, and keeps m_LineFeatureIds in step so
// that a row leads back to an id. Ids 3, 3, 8 with two different names give two rows, counted (2)
// and (1), and the ids 3 and 8. Neighbouring ids with the same name share a row, which keeps the
// last of them.
void CSwathSetup::FillLineFeatures()
{
    m_pLineFeaturesList->show();
    m_LineFeatureIds.clear();
    std::vector<std::pair<QString, QString>> entries;
    int count = 0;
    QString previousName;
    int previousId = -1;
    for (int id : m_LineFeatureTypes) {
        const QString name = g_pLineDictionary ? g_pLineDictionary->GetName(id) : QString::number(id);
        // The empty name marks the first pass, when there is no group to close yet.
        if (name != previousName && !previousName.isEmpty()) {
            entries.emplace_back(previousName, CountTail(count));
            m_LineFeatureIds.push_back(previousId);
            count = 0;
        }
        ++count;
        previousName = name;
        previousId = id;
    }
    // The loop closes a group only when the next one begins, so the last group is closed here.
    if (count > 0) {
        entries.emplace_back(previousName, CountTail(count));
        m_LineFeatureIds.push_back(previousId);
    }
    FormWidgets::FillList(m_pLineFeaturesList, entries);
}

void CSwathSetup::EnablePatternChoice(bool on)
{
    // The list type is spelled out because the pointers are of different classes, from which the
    // compiler could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pStraight, m_pCurve, m_pPivot, m_pHeadland, m_pDetailLabel,
                                                     m_pAccessPaths, m_pBoundary})
        w->setEnabled(on);
    // The value fields repaint themselves for the state.
    for (CLineEditX* field : {m_pHeading, m_pPivotRadius, m_pHeadlands})
        field->setEnabled(on);
}

// Sets the form up for a tab and finishes with UpdateButtons(), whose verdict on the Load key
// replaces what the branches set before it.
void CSwathSetup::GuideToTypeChanged(int newType)
{
    QPushButton* const patterns[] = {m_pStraight, m_pCurve, m_pPivot, m_pHeadland};
    switch (newType) {
    case eTabSwaths: {
        m_pRecordFreeForm->hide();
        m_pAutoDetect->hide();
        m_pDetailLabel->show();
        m_pHeading->show();
        m_pAccessPaths->show();
        m_pBoundary->show();
        if (!(m_SelectedSwath < m_pSwathsList->count()))
            CProgramLog::Log(eLogWarning, "ASSERT: \"%s\" in %s (%d)", "m_SelectedSwath < (int)SwathsListBox->count()",
                             "Mapping/cSwathSetup", __LINE__);
        m_pOk->setEnabled(m_SelectedSwath >= 0);
        if (m_SelectedSwath >= 0 && m_SelectedSwath < m_pSwathsList->count()) {
            SetCurrentRowQuietly(m_pSwathsList, m_SelectedSwath);
            m_pSwathsList->scrollToItem(m_pSwathsList->item(m_SelectedSwath));
        }
        EnablePatternChoice(true);
        UpdatePivotButtons();
        NumberOfHeadlandsChanged();
        m_pNewSwath->setEnabled(true);
        if (m_SelectedSwath < 0) {
            // Also hides the label and heading field shown above unless the pattern is straight.
            // With a swath chosen, ShowEntry() does this for the straight, curve, pivot and
            // headland kinds.
            SelectPattern(m_Pattern, false);
        } else {
            for (QPushButton* b : patterns)
                SetOn(b, false);
            m_SelectedSwath = m_pSwathsList->currentRow();
            SSwathDesc entry;
            if (EntryAt(m_SelectedSwath, entry))
                ShowEntry(entry, false);
        }
        break;
    }
    case eTabLineFeatures:
        m_pRecordFreeForm->hide();
        m_pAutoDetect->hide();
        m_pDetailLabel->show();
        m_pHeading->show();
        // A field without a feature set shows an empty list.
        if (!m_LineFeatureTypes.empty())
            FillLineFeatures();
        EnablePatternChoice(false);
        m_pNewSwath->setEnabled(false);
        break;
    case eTabFreeForm: {
        m_pAccessPaths->hide();
        m_pBoundary->hide();
        m_pRecordFreeForm->show();
        m_pAutoDetect->show();
        m_pFreeFormList->show();
        std::vector<std::pair<QString, QString>> entries;
        int number = 0;
        for (const SSwathDesc& entry : m_Swaths)
            if (entry.patternCode == eLine_FreeForm)
                entries.emplace_back(entry.name, CountTail(number++));
        FormWidgets::FillList(m_pFreeFormList, entries);
        EnablePatternChoice(false);
        // Drops the swath chosen on the first tab, so a Load from here selects no stored swath and
        // a return to the Swaths tab starts with none chosen.
        SelectPattern(eFreeForm, true);
        break;
    }
    default:
        break;
    }
    UpdateButtons();
}

// Takes a fresh copy of the field's swaths and makes the active one the selected one. Local
// changes in the old copy, such as a headland count, are lost. Without a field the list is empty.
void CSwathSetup::RefreshSwathList()
{
    m_Swaths = m_pField ? m_pField->GetSwathList() : std::vector<SSwathDesc>();
    m_ActiveSwath = ShownTab() == eTabSwaths && m_pField ? m_pField->GetActiveSwathIndex() : -1;
    m_SelectedSwath = m_ActiveSwath;
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    // A name too long for the list (a line shifted once or twice) is cut in
    // its middle; its kind and the current mark stay whole. Rename and
    // Delete show the whole name.
    std::vector<std::pair<QString, QString>> entries;
    entries.reserve(m_Swaths.size());
    for (std::size_t i = 0; i < m_Swaths.size(); ++i) {
        const SSwathDesc& entry = m_Swaths[i];
        QString tail;
        switch (entry.patternCode) {
        case eLine_ABStraight:
            tail = QStringLiteral(" - ") + tr("Straight");
            break;
        case eLine_ABCurve:
            tail = QStringLiteral(" - ") + tr("Curve");
            break;
        case eLine_Pivot:
            tail = QStringLiteral(" - ") + tr("Pivot");
            break;
        case eLine_Headland:
            tail = QStringLiteral(" - ") + tr("Headland");
            break;
        default:
            break;
        }
        if (static_cast<int>(i) == m_SelectedSwath)
            tail += QStringLiteral(" (") + tr("Current") + QLatin1Char(')');
        // Each entry gets a row, even a kind without a tail, because a row number has to be the
        // index in m_Swaths as well.
        entries.emplace_back(entry.name, tail);
    }
    FormWidgets::FillList(m_pSwathsList, entries);
    m_bQuiet = quiet;
}

void CSwathSetup::UpdateButtons()
{
    const int current = m_pSwathsList->currentRow();
    const int tab = ShownTab();
    const bool s = m_pSwathsList->count() > 0 && tab == eTabSwaths;
    // An entry is chosen when it is current and selected, as the edits and
    // Load take it: the row the list makes current when it takes the focus
    // is not chosen.
    const bool v = m_SelectedSwath >= 0 && current >= 0 && current <= m_pSwathsList->count() - 1 &&
                   m_pSwathsList->item(current)->isSelected();
    const bool a = current == m_ActiveSwath;
    m_pShift->setEnabled(s && v);
    m_pRename->setEnabled(s && v);
    // The swath in use cannot be deleted, though it can be shifted and renamed.
    m_pDelete->setEnabled(s && v && !a);
    // The padlock is only a mark: outside administration mode Rename and Delete stay enabled.
    const QIcon padlock = GuiServices::IsAdminMode() ? QIcon() : Pictures::Icon("padlock_05.png");
    m_pDelete->setIcon(padlock);
    m_pRename->setIcon(padlock);
    const bool lineFeatures = !m_LineFeatureTypes.empty();
    m_pOk->setEnabled((tab == eTabSwaths && v) || (tab == eTabLineFeatures && lineFeatures) ||
                      (tab == eTabFreeForm && m_pFreeFormList->count() > 0));
}

// Can only switch Load off; switching it on is left to the other methods.
void CSwathSetup::UpdatePivotButtons()
{
    m_pNewSwath->setEnabled(true);
    if (m_pPivotRadius->GetDouble() < 1.0)
        m_pOk->setEnabled(false);
}

void CSwathSetup::btnOK_clicked()
{
    // The FreeForm tab needs no such line, as showing it already set m_Pattern through
    // SelectPattern().
    if (ShownTab() == eTabLineFeatures)
        m_Pattern = eLineFeatures;
    if (g_pPreferences) {
        g_pPreferences->m_pattern.Set(m_Pattern);
        g_pPreferences->m_headlands.Set(m_pHeadlands->GetInt());
        g_pPreferences->m_aHeading.Set(m_pHeading->GetDouble());
    }
    StoreHeadlandCount();
    // An edited pivot edge radius reaches the field's files only now.
    SSwathDesc edited;
    // With no radius edited, m_RadiusSwath is -1, EntryAt() fails and nothing is written. New
    // comes through here as well, so a pending radius is written then too.
    if (m_pField && EntryAt(m_RadiusSwath, edited)) {
        edited.dist1 = m_PendingRadius;
        m_pField->UpdateSwathRecord(edited.recordNumber, edited.recordNumber, 2, &edited);
    }
    // The choice is read again from the list and counts only if the row is both current and
    // selected. In every other case, and for line features, the field is told -1.
    m_SelectedSwath = -1;
    if (m_Pattern != eLineFeatures && m_pSwathsList->count() > 0) {
        QListWidgetItem* item = m_pSwathsList->currentItem();
        if (item && item->isSelected())
            m_SelectedSwath = m_pSwathsList->currentRow();
    }
    if (m_pField)
        m_pField->SelectSwath(m_SelectedSwath);
    accept();
}

// The row, the selection and the flag must be cleared before btnOK_clicked(), which reads the
// list: that is how the field gets -1 and the opener sees a new pattern instead of a load.
void CSwathSetup::btnNewSwath_clicked()
{
    SetCurrentRowQuietly(m_pSwathsList, -1);
    m_pSwathsList->clearSelection();
    m_SelectedSwath = -1;
    m_bLoad = false;
    btnOK_clicked();
}

// A pending radius goes with the form. The two toggles of the FreeForm tab are not undone, since
// they store their state when clicked.
void CSwathSetup::btnCancel_clicked()
{
    reject();
}

// Drops any stored swath, as do the other pattern keys. A second click would switch a checkable
// key off; SelectPattern() sets all four again, so the chosen one stays lit.
void CSwathSetup::btnStraight_clicked()
{
    SelectPattern(eStraight, true);
}

void CSwathSetup::btnCurve_clicked()
{
    SelectPattern(eCurve, true);
}

void CSwathSetup::btnPivot_clicked()
{
    SelectPattern(ePivot, true);
}

void CSwathSetup::btnHeadland_clicked()
{
    SelectPattern(eHeadland, true);
}

void CSwathSetup::btnTotalRecall_clicked()
{
    SelectPattern(eFreeForm, true);
}

// Remembers the edit only when a stored pivot is chosen: 400 entered with row 2 chosen gives
// m_RadiusSwath 2 and m_PendingRadius 400. There is room for one edit, so a change on another
// pivot takes its place.
void CSwathSetup::PivotEdgeRadiusChanged()
{
    SSwathDesc entry;
    if (EntryAt(m_SelectedSwath, entry) && entry.patternCode == eLine_Pivot) {
        m_RadiusSwath = m_SelectedSwath;
        m_PendingRadius = m_pPivotRadius->GetDouble();
    }
    UpdatePivotButtons();
}

// Runs not only when the driver enters a count: SelectPattern() and GuideToTypeChanged() call it
// to bring New in line with the field.
void CSwathSetup::NumberOfHeadlandsChanged()
{
    const bool any = m_pHeadlands->GetInt() > 0;
    m_pNewSwath->setEnabled(any);
    if (any)
        StoreHeadlandCount();
    else
        m_pOk->setEnabled(false);
}

// Changes only the form's copy, from which ShowEntry() shows the count when the row is picked
// again.
void CSwathSetup::StoreHeadlandCount()
{
    if (m_SelectedSwath >= 0 && m_SelectedSwath < static_cast<int>(m_Swaths.size()))
        m_Swaths[static_cast<std::size_t>(m_SelectedSwath)].headlandCount = m_pHeadlands->GetInt();
}

// The row is looked up in the ids that FillLineFeatures() gathered. The result is -1 when no row
// is current or the tab was never filled.
int CSwathSetup::GetSelectedLineFeatureId() const
{
    const int row = m_pLineFeaturesList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_LineFeatureIds.size()))
        return -1;
    return m_LineFeatureIds[static_cast<std::size_t>(row)];
}

void CSwathSetup::onAccessPathSetupClick()
{
    AccessPathSetupDialog form;
    form.exec();
}

void CSwathSetup::onRecordFreeformClick()
{
    if (g_pPreferences)
        g_pPreferences->m_recordFreeForm.Set(m_pRecordFreeForm->isChecked());
}

void CSwathSetup::btnToggleAutoDetect_clicked()
{
    const bool on = m_pAutoDetect->isChecked();
    if (g_pPreferences)
        g_pPreferences->m_autoDetectUTurn.Set(on);
    // Held to the end of the function, so that the library call below runs under the lock. The
    // preference is stored before it, as it does not need the library.
    FPL_ScopedLock lock;
    if (on)
        FPL_EnableAutoDetectUTurn();
    else
        FPL_DisableAutoDetectUTurn();
}

void CSwathSetup::btnBoundary_clicked()
{
    CBoundarySetupDialog form;
    form.exec();
}
