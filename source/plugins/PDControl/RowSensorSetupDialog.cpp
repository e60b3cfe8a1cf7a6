/*
 * Assigns a sensor kind to each planter row, by touch on paged grids or by repeating a short
 * pattern across them, and stores the result as one letter per row. The constructor builds the
 * widgets with default values; setConfig then counts the sensors, rebuilds the pages and loads the
 * stored letters. The pages hold the working state: pattern edits reach them through Apply, and OK
 * reads them back, asks about mismatches and writes the configuration. The row and sensor counts
 * decide which kinds a row may take, and a disabled row opens the seed spacing field for editing.
 */
#include "plugins/PDControl/RowSensorSetupDialog.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/RowSensorConfigPanel.h"
#include "plugins/PDControl/SetupFormParts.h"

#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/TabPanels.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Uses the dialog's class name as translation context, so these free helpers and the dialog share
// one set of entries.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CRowSensorSetupDialog", text);
}

QString TrGeneral(const char* text)
{
    return QCoreApplication::translate("@default", text);
}

// A function-local static is constructed on first use, so the hook can be set before a dialog
// exists, whatever the order of static initialisation.
std::function<void()>& ImplementSetupHook()
{
    static std::function<void()> hook;
    return hook;
}

using Panel = CRowSensorConfigPanel;

QLabel* Caption(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 26)
{
    QLabel* label = setupform::Label(parent, name, x, y, w, h);
    label->setText(text);
    return label;
}

} // namespace

// One hook serves all dialogs, and an empty function brings back the built-in boom form. Set it
// before constructing a dialog, because init decides then whether the setup button is enabled.
void CRowSensorSetupDialog::SetImplementSetupHook(std::function<void()> hook)
{
    ImplementSetupHook() = std::move(hook);
}

CRowSensorSetupDialog::CRowSensorSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CRowSensorSetupDialog", true)
{
    using setupform::Button;
    setFixedSize(640, 480);
    const int top = kTitleHeight + 6;
    Caption(this, "textLabelController", Tr("Controller"), 10, top, 300)->setFont(kFontHelvetica16);
    Caption(this, "textLabel3", Tr("Sensors"), 10, top + 30, 130);
    m_pNumSensors = Caption(this, "textLabelNumSensors", QString(), 145, top + 30, 80);
    Caption(this, "textLabelSeedSpace", Tr("Row Spacing"), 10, top + 62, 130);
    // init finds this field by its object name and attaches the unit-aware editor to it, so the
    // name must match there.
    auto* placeholder = new QLineEdit(this);
    placeholder->setObjectName("seedSpacing");
    placeholder->setGeometry(145, top + 60, 150, 30);

    Caption(this, "textLabel1_4", Tr("Implement"), 330, top, 300)->setFont(kFontHelvetica16);
    // The implement's captions as narrow as they read, for a key whose
    // caption keeps clear of its edges.
    Caption(this, "textLabel1_3", Tr("Row Width"), 330, top + 30, 100);
    m_pRowWidth = Caption(this, "rowWidth", QString(), 435, top + 30, 60);
    Caption(this, "textLabel1_3_2_3", Tr("Row Count"), 330, top + 62, 100);
    m_pRowCount = Caption(this, "rowCount", QString(), 435, top + 62, 60);
    m_pImplementSetup = Button(this, "implementSetup", 497, top + 40, 133, 50);

    Caption(this, "textLabel1", Tr("Pattern"), 10, top + 100, 200);
    m_pPattern = new Panel(this);
    m_pPattern->setObjectName("sensorPattern");
    // Wide enough for kPatternMax columns of kCellWidth, which keeps the longest pattern on a
    // single line of cells.
    m_pPattern->setGeometry(10, top + 126, 2 * Panel::kMargin + kPatternMax * Panel::kCellWidth,
                            2 * Panel::kMargin + Panel::kCellHeight + Panel::kNumberHeight);
    m_pDecrement = Button(this, "patternSizeDecrement", 285, top + 130, 44, 44);
    m_pIncrement = Button(this, "patternSizeIncrement", 335, top + 130, 44, 44);
    m_pClear = Button(this, "clearButton", 420, top + 130, 100, 44);
    m_pApply = Button(this, "applyButton", 530, top + 130, 100, 44);

    Caption(this, "textLabel1_2", Tr("Rows"), 10, top + 204, 200);
    m_pBoomSensors = new CToggleTabPanel(this, "boomSensors");
    m_pBoomSensors->setGeometry(10, top + 228, 620, 150);

    auto* legend = new QFrame(this);
    legend->setObjectName("legendFrame");
    legend->setFrameStyle(QFrame::Box | QFrame::Plain);
    legend->setGeometry(10, 422, 490, 52);
    struct SLegend
    {
        const char* icon;
        const char* iconName;
        const char* textName;
        const char* text;
    };
    const SLegend legends[] = {
        {"population_seed_sensor.png", "populationLegend", "populationLegend_2", "Population"},
        {"blockage_seed_sensor.png", "blockageLegend", "blockageLegend_2", "Blockage"},
        {"disabled_seed_sensor.png", "disabledLegend", "disabledLegend_2", "Disabled"},
        {"no_seed_sensor.png", "noSensorLegend", "noSensorLegend_2", "No Sensor"},
    };
    int x = 6;
    for (const SLegend& entry : legends) {
        QLabel* icon = setupform::Label(legend, entry.iconName, x, 4, 30, 44);
        icon->setPixmap(Pictures::Load(entry.icon));
        // The 32-pixel pictures fit the 30-pixel column scaled, not cut.
        icon->setScaledContents(true);
        QLabel* text = Caption(legend, entry.textName, Tr(entry.text), x + 32, 14, 86);
        // Compares pointers, not text: entry refers into the table itself, so this matches just
        // the fourth entry. Moving "No Sensor" within the table means changing the index, since
        // setConfig shows and hides this pair.
        if (entry.icon == legends[3].icon) {
            m_pNoSensorLegend = icon;
            m_pNoSensorLegendText = text;
        }
        // Four steps of 120 from 6 place the last caption at 398 to 484, inside the 490-pixel
        // frame.
        x += 120;
    }
    m_pOk = Button(this, "okButton", 510, 420, 120, 50);

    connect(m_pOk, &QPushButton::clicked, this, &CRowSensorSetupDialog::onOkClick);
    connect(m_pClear, &QPushButton::clicked, this, &CRowSensorSetupDialog::onClearClick);
    connect(m_pApply, &QPushButton::clicked, this, &CRowSensorSetupDialog::onApplyClick);
    connect(m_pIncrement, &QPushButton::clicked, this, &CRowSensorSetupDialog::onPatternSizeIncrement);
    connect(m_pDecrement, &QPushButton::clicked, this, &CRowSensorSetupDialog::onPatternSizeDecrement);
    connect(m_pImplementSetup, &QPushButton::clicked, this, &CRowSensorSetupDialog::onImplementSetupClick);
    connect(m_pPattern, &Panel::valueChanged, this, &CRowSensorSetupDialog::onPatternEdit);
    // Both calls use the widgets created above, so they have to come last.
    languageChange();
    init();
}

CRowSensorSetupDialog::~CRowSensorSetupDialog() = default;

void CRowSensorSetupDialog::languageChange()
{
    setWindowTitle(Tr("Row Sensor Setup"));
    m_pImplementSetup->setText(Tr("Implement Setup"));
    m_pClear->setText(Tr("Clear"));
    m_pApply->setText(Tr("Apply"));
    m_pOk->setText(Tr("OK"));
}

// Gives the form a usable state before a configuration arrives; setConfig later replaces the
// six-position pattern and the sensor count.
void CRowSensorSetupDialog::init()
{
    SetTitle("Row Sensor Setup");
    m_pIncrement->setIcon(Pictures::Icon("inc_icon.png"));
    m_pDecrement->setIcon(Pictures::Icon("dec_icon.png"));
    m_pPattern->SetRows(6, 1);
    // Pattern positions stay below kPatternMax, so each of them can step on from blockage to
    // disabled.
    m_pPattern->SetCycleLimit(kPatternMax);
    m_seedSpacingEdit = new CLineEditX(this, Tr("Enter Seed Spacing").toUtf8().constData());
    m_seedSpacingEdit->Attach(findChild<QLineEdit*>("seedSpacing"), eDistance, 0, CUnitsConverter::kLengthDecimals);
    m_seedSpacingEdit->SetDouble(0.0, CUnitsConverter::kLengthDecimals);
    // Enabled when a click has something to open: the hook, or the current implement form
    // services.
    m_pImplementSetup->setEnabled(static_cast<bool>(ImplementSetupHook()) || ImplementForms::Current() != nullptr);
    m_patternUnapplied = false;
    m_sensorCount = 0;
    m_patternChanged = false;
}

QChar CRowSensorSetupDialog::LetterOf(int kind)
{
    switch (kind) {
    case Panel::eDisabled: return 'D';
    case Panel::ePopulation: return 'P';
    case Panel::eBlockage: return 'B';
    // Both no-seed kinds share the underscore, so the drawn variant comes back from KindOf as
    // eNoSeed.
    default: return '_';
    }
}

int CRowSensorSetupDialog::KindOf(QChar letter)
{
    if (letter == '_')
        return Panel::eNoSeed;
    if (letter == 'D')
        return Panel::eDisabled;
    if (letter == 'B')
        return Panel::eBlockage;
    // A letter other than the three above, 'P' included, reads as a population sensor, so
    // unexpected stored text still gives a valid kind.
    return Panel::ePopulation;
}

double CRowSensorSetupDialog::RowSpacing() const
{
    // An implement without rows has no spacing of its own.
    return m_rows > 0 ? m_implementWidth / m_rows : m_implementWidth;
}

CRowSensorConfigPanel* CRowSensorSetupDialog::BoomPage(int index) const
{
    // Null when the index has no page. Loops bounded by PageCount can use the result directly,
    // because loadImplementSettings adds nothing but panels.
    return qobject_cast<Panel*>(m_pBoomSensors->Stack()->widget(index));
}

// Takes the 0-based position across the implement and finds the page whose range covers it, or
// null beyond the last page.
CRowSensorConfigPanel* CRowSensorSetupDialog::getPanelForRow(int position) const
{
    for (int i = 0; i < m_pBoomSensors->PageCount(); ++i) {
        Panel* page = BoomPage(i);
        if (page && page->ContainsRow(position))
            return page;
    }
    return nullptr;
}

void CRowSensorSetupDialog::SetPosition(int position, int state)
{
    if (Panel* page = getPanelForRow(position))
        page->SetRowState(position, state);
}

int CRowSensorSetupDialog::Position(int position) const
{
    const Panel* page = getPanelForRow(position);
    // A position without a page reads as no seed and so becomes an underscore in the stored
    // letters.
    return page ? page->GetRowState(position) : Panel::eNoSeed;
}

// Takes the row count and width from the current implement and rebuilds the pages from scratch,
// which leaves the rows at population. m_sensorCount must be set beforehand, and the caller has to
// fill in the row kinds afterwards.
void CRowSensorSetupDialog::loadImplementSettings()
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    m_rows = implement ? std::max(0, implement->getRows()) : 0;
    m_implementWidth = implement ? implement->getWidth() : 0.0;
    if (m_rows > kMaxRows) {
        CProgramLog::Log(eLogWarning, "Implement of %d rows: the first %d carry row sensors", m_rows, kMaxRows);
        m_rows = kMaxRows;
    }
    // The row spacing as its field below shows it.
    m_pRowWidth->setText(m_rows > 0 ? CUnitsTranslation::Units().FormatDistance(m_implementWidth / m_rows,
                                                                               CUnitsConverter::kLengthDecimals)
                                    : QString());
    m_pNumSensors->setText(QString::number(m_sensorCount));
    m_pRowCount->setText(QString::number(m_rows));
    // An entered spacing may run from the plain row spacing up to the full implement width.
    m_seedSpacingEdit->SetRange(RowSpacing(), m_implementWidth);
    m_seedSpacingEdit->SetDouble(RowSpacing(), CUnitsConverter::kLengthDecimals);

    // The tab panel lets go of its pages without deleting them.
    std::vector<QWidget*> old;
    // Collected before the removal, since the pages can no longer be reached by index after it.
    for (int i = 0; i < m_pBoomSensors->PageCount(); ++i)
        old.push_back(m_pBoomSensors->Stack()->widget(i));
    m_pBoomSensors->RemoveAllPages();
    for (QWidget* page : old)
        delete page;
    // Covers sensors beyond the last row too, so that they get a cell of their own.
    const int n = std::max(m_sensorCount, m_rows);
    // Rounds up: if a page held 36 positions, 40 of them would give 39 / 36 + 1 = 2 pages, and 36
    // would give just one.
    const int pages = n > 0 ? (n - 1) / kSensorsPerPage + 1 : 0;
    for (int i = 0; i < pages; ++i) {
        auto* page = new Panel(m_pBoomSensors);
        page->setObjectName(QStringLiteral("rowPage%1").arg(i));
        // The last page takes the remainder, 4 in that example; a remainder of 0 means that it is
        // full.
        const int count = i + 1 == pages && n % kSensorsPerPage != 0 ? n % kSensorsPerPage : kSensorsPerPage;
        // Row numbers are 1-based and run on across the pages, which is what ContainsRow and
        // SetRowState rely on to find a position.
        page->SetRows(count, kSensorsPerPage * i + 1);
        m_pBoomSensors->AddPage(page);
        connect(page, &Panel::valueChanged, this, &CRowSensorSetupDialog::onSensorTypeChanged);
    }
    if (pages > 0)
        m_pBoomSensors->SetCurrentPage(0);
}

// Loads the form in a fixed order: sensor count, pages, allowed kinds, stored letters, spacing and
// finally the pattern. Each step uses results of those before it, and it can run again after the
// implement has changed.
void CRowSensorSetupDialog::setConfig(ConfigItem* node)
{
    m_configNode = node;
    m_patternChanged = false;
    m_sensorCount = 0;
    bool rowDisabled = false;
    CKeltoConfig config;
    if (ConfigItem* modules = config.GetModulesNode(false)) {
        // Adds up the rows that the modules report; a negative count adds nothing.
        for (int i = 0; i < modules->getChildCount(); ++i)
            m_sensorCount += std::max(0, modules->getChild(i)->getInt("row_count", 0));
    }
    if (m_sensorCount > kMaxSensors) {
        CProgramLog::Log(eLogWarning, "Modules report %d row sensors: %d are set up", m_sensorCount, kMaxSensors);
        m_sensorCount = kMaxSensors;
    }
    loadImplementSettings();
    const int pages = m_pBoomSensors->PageCount();
    for (int j = 0; j < pages; ++j)
        BoomPage(j)->SetCycleLimit(kSensorsPerPage);
    // A row can go without a sensor just when there are fewer sensors than rows; the legend entry
    // follows the same rule.
    const bool noSensorAllowed = m_sensorCount < m_rows;
    m_pPattern->SetNoSeedAllowed(noSensorAllowed);
    for (int j = 0; j < pages; ++j)
        BoomPage(j)->SetNoSeedAllowed(noSensorAllowed);
    m_pNoSensorLegend->setVisible(noSensorAllowed);
    m_pNoSensorLegendText->setVisible(noSensorAllowed);
    if (!noSensorAllowed) {
        // The limit is relative to the page. With 36 positions per page, 40 rows and 48 sensors,
        // the second page gets 4: its positions 0 to 3 cycle freely, while 4 to 11 stay at
        // blockage. A page wholly beyond the rows gets zero or less, which locks all its cells.
        for (int j = 0; j < pages; ++j)
            BoomPage(j)->SetCycleLimit(m_rows - kSensorsPerPage * j);
        // Sensors beyond the last row start as blockage, the kind at which the limit above holds
        // them.
        for (int p = m_rows; p < m_sensorCount; ++p)
            SetPosition(p, Panel::eBlockage);
    }

    ConfigItem* sensors = config.GetSensorsNode(true);
    const QString stored = sensors ? QString::fromStdString(sensors->getString(
                                         "row_sensors.boom_pattern", std::string(m_rows, 'P').c_str()))
                                   : QString(m_rows, 'P');
    QString rows;
    rows.reserve(m_rows);
    int taken = 0;
    // Fits the stored letters to the present implement: missing ones become 'P', those past the
    // row count are ignored, and once the sensors run out the remaining rows get an underscore.
    // Four rows with three sensors turn "PPPP" into "PPP_".
    for (int k = 0; k < m_rows; ++k) {
        QChar c = k < stored.size() ? stored.at(k) : QChar('P');
        if (c != '_') {
            if (taken >= m_sensorCount)
                c = '_';
            else
                ++taken;
        }
        rows += c;
    }
    for (int k = 0; k < m_rows; ++k) {
        const int state = KindOf(rows.at(k));
        rowDisabled = rowDisabled || state == Panel::eDisabled;
        SetPosition(k, state);
    }
    // The stored spacing applies only while a row is disabled; otherwise the field keeps the row
    // spacing that loadImplementSettings put there.
    if (rowDisabled && sensors)
        m_seedSpacingEdit->SetDouble(sensors->getDouble("seed_spacing", 0.0), CUnitsConverter::kLengthDecimals);
    m_seedSpacingEdit->setEnabled(rowDisabled);

    const int period = findPatternPeriod(rows, m_rows);
    m_pPattern->SetRows(0, 1);
    m_pPattern->SetRows(period, 1);
    // The first period rows are enough, because the letters after them repeat.
    for (int k = 0; k < period; ++k)
        m_pPattern->SetRowState(k, Position(k));
}

// Finds the shortest length at which the letters repeat and sets the pattern buttons to match.
// "PPBPPB" fails at 1 and 2 and gives 3; "PBPBP" gives 2, as the last repeat may be cut short.
// Returns 0 when no length up to kPatternMax fits, which leaves the pattern empty and Apply
// disabled.
int CRowSensorSetupDialog::findPatternPeriod(const QString& rows, int count)
{
    count = std::min(count, static_cast<int>(rows.size()));
    int result = 0;
    for (int p = 1; p <= kPatternMax && result == 0; ++p) {
        bool fits = true;
        // A length that reaches the row count has nothing left to compare and therefore fits.
        for (int j = 0; j + p < count && fits; ++j)
            fits = rows.at(j) == rows.at(j + p);
        if (fits)
            result = p;
    }
    m_pDecrement->setEnabled(result > 1);
    m_pApply->setEnabled(result > 0);
    return result;
}

void CRowSensorSetupDialog::onPatternSizeIncrement()
{
    const int size = m_pPattern->GetRowCount();
    if (size < kPatternMax) {
        // The added position starts as population, even if it held another kind before the pattern
        // was shortened.
        m_pPattern->SetRows(size + 1, 1);
        m_patternUnapplied = true;
    }
    const bool any = m_pPattern->GetRowCount() >= 1;
    m_pDecrement->setEnabled(any);
    m_pApply->setEnabled(any);
}

void CRowSensorSetupDialog::onPatternSizeDecrement()
{
    const int size = m_pPattern->GetRowCount();
    // The pattern keeps at least one position.
    if (size >= 2) {
        m_pPattern->SetRows(size - 1, 1);
        m_patternUnapplied = true;
    }
}

void CRowSensorSetupDialog::onPatternEdit()
{
    // Edits stay in the pattern until Apply; the flag makes OK ask about them.
    m_patternUnapplied = true;
}

// Resets the pattern alone; the row pages keep their kinds until Apply.
void CRowSensorSetupDialog::onClearClick()
{
    // With a sensor for each row, no seed is not an allowed kind, so the pattern falls back to
    // population.
    const int state = m_sensorCount < m_rows ? Panel::eNoSeed : Panel::ePopulation;
    for (int k = 0; k < m_pPattern->GetRowCount(); ++k)
        m_pPattern->SetRowState(k, state);
    m_pPattern->SetRows(1, 1);
}

// Repeats the pattern over the implement rows until the sensors run out. The pattern "P_" over six
// rows with two sensors gives "P_P___": the third 'P' would need a third sensor.
void CRowSensorSetupDialog::onApplyClick()
{
    const int length = m_pPattern->GetRowCount();
    if (length < 1)
        return;
    int k = 0;
    int used = 0;
    for (int j = 0; j < m_rows; ++j) {
        int state = m_pPattern->GetRowState(k);
        // Disabled rows count too, since their sensor is still fitted to the row.
        if (state != Panel::eNoSeed)
            ++used;
        if (used > m_sensorCount)
            state = Panel::eNoSeed;
        SetPosition(j, state);
        k = (k + 1) % length;
    }
    m_patternUnapplied = false;
    // SetRowState does not emit valueChanged, so the spacing field has to be updated by hand.
    onSensorTypeChanged();
}

// Opens the spacing field while an implement row's page shows a disabled row. Once none is left,
// the field goes back to the row spacing and an entered value is dropped.
void CRowSensorSetupDialog::onSensorTypeChanged()
{
    bool disabled = false;
    // Without rows this is -1, so no page is searched.
    const int lastPage = m_rows > 0 ? (m_rows - 1) / kSensorsPerPage : -1;
    for (int j = 0; j <= lastPage && j < m_pBoomSensors->PageCount() && !disabled; ++j) {
        Panel* page = BoomPage(j);
        // GetRowState expects the position across the implement, not the one on the page.
        const int first = page->GetFirstRowNumber() - 1;
        for (int i = 0; i < page->GetRowCount() && !disabled; ++i)
            disabled = page->GetRowState(first + i) == Panel::eDisabled;
    }
    if (!disabled)
        m_seedSpacingEdit->SetDouble(RowSpacing(), CUnitsConverter::kLengthDecimals);
    m_seedSpacingEdit->setEnabled(disabled);
}

// Reads the pages as they stand now, touches included. Sensors beyond the last row are left out,
// unlike in the text onOkClick stores.
QString CRowSensorSetupDialog::RowString() const
{
    QString rows;
    rows.reserve(m_rows);
    for (int j = 0; j < m_rows; ++j)
        rows += LetterOf(Position(j));
    return rows;
}

// Offers to apply a pending pattern first, so that the letters collected afterwards include it,
// then reports sensors and rows that do not match and writes the configuration.
void CRowSensorSetupDialog::onOkClick()
{
    bool close = true;
    if (m_patternUnapplied) {
        const QString text = Tr("There is an unapplied pattern change.") + "||" + Tr("Do you want to apply the pattern?");
        // Button 0 is the first caption, Apply; with the other answer the pages are stored as they
        // are.
        if (CMessageBox::InformationCustom(this, text, TrGeneral("Apply"), TrGeneral("No")) == 0)
            onApplyClick();
    }
    QString rows;
    rows.reserve(m_rows + std::max(0, m_sensorCount - m_rows));
    int skipped = 0;
    // Without rows the loop does not run, and this start value then skips the mismatch message.
    int assigned = m_sensorCount;
    for (int j = 0; j < m_rows; ++j) {
        QChar c = LetterOf(Position(j));
        if (c == '_')
            ++skipped;
        // Counts the rows up to j that want a sensor. With three sensors and "PPPPP" it ends at 5,
        // the stored letters are "PPP__" and the message reports 2 ignored.
        assigned = j + 1 - skipped;
        if (assigned > m_sensorCount)
            c = '_';
        rows += c;
    }
    if (assigned != m_sensorCount) {
        QString text;
        if (assigned > m_sensorCount) {
            text = Tr("Too many sensors were applied - %NUM% on the right edge have been ignored.");
            text.replace("%NUM%", QString::number(assigned - m_sensorCount));
        } else {
            text = Tr("Some Sensors (%NUM%) are not assigned to rows.") + "||"
                   + Tr("Extra sensors will detect blockage only and be positioned to the right of implement row "
                        "sensors.");
            text.replace("%NUM%", QString::number(m_sensorCount - assigned));
            // The unassigned sensors follow the row letters as blockage, so the text can be longer
            // than the row count; setConfig reads back just the row part.
            rows += QString(m_sensorCount - assigned, 'B');
        }
        if (CMessageBox::InformationCustom(this, text, TrGeneral("OK")) != 0)
            close = false;
    }
    CKeltoConfig config;
    if (ConfigItem* sensors = config.GetSensorsNode(false)) {
        const std::string stored = sensors->getString("row_sensors.boom_pattern", "");
        const std::string fresh = rows.toStdString();
        // Compared before the write below, after which both would be equal.
        if (stored != fresh)
            m_patternChanged = true;
        sensors->setString("row_sensors.boom_pattern", fresh);
        // The field is enabled only while a row is disabled; otherwise the stored spacing stays
        // untouched.
        if (m_seedSpacingEdit->isEnabled()) {
            // The tolerance takes care of floating-point rounding when the value still equals the
            // plain row spacing.
            if (std::fabs(m_seedSpacingEdit->GetDouble() - RowSpacing()) < 1e-5) {
                const QString text = Tr("Some Sensors are disabled and the row spacing has not been adjusted.") + " "
                                     + Tr("Are you sure this is correct?");
                // Edit, button 0, keeps the form open for a correction.
                if (CMessageBox::InformationCustom(this, text, TrGeneral("Edit"), TrGeneral("Yes")) == 0)
                    close = false;
            }
            sensors->setDouble("seed_spacing", m_seedSpacingEdit->GetDouble());
        }
    }
    // Decides only whether the form closes; the settings have been written by now.
    if (close)
        accept();
}

void CRowSensorSetupDialog::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    if (m_sensorCount > m_rows) {
        // After the form is up: a box from inside the show would stack under it.
        QTimer::singleShot(0, this, [this] {
            const QString text = Tr("More sensors than rows!") + "||" + Tr("Check number of implement rows.") + " "
                                 + Tr("Extra sensors will be configured as blockage only.");
            CMessageBox::CriticalCustom(this, text, TrGeneral("OK"));
        });
    }
}

// Runs the hook if one is set, otherwise the built-in boom form, and then reloads, because the row
// count and width decide the pages, limits and spacing.
void CRowSensorSetupDialog::onImplementSetupClick()
{
    const std::function<void()>& hook = ImplementSetupHook();
    if (hook) {
        hook();
    } else {
        // The current implement's boom: its rows and width may change.
        ImplementBoomSetup boom(this, "ImplementBoomSetup");
        // If the boom form cannot be set up, nothing has changed and the reload is skipped.
        if (!boom.SetUp())
            return;
        boom.exec();
    }
    // Rebuilds the pages from the stored letters, so row changes not yet confirmed with OK are
    // replaced.
    setConfig(m_configNode);
    // Has to follow setConfig, which clears the flag.
    m_patternChanged = true;
}
