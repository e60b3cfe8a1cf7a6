/*
 * Presents the list of implements together with the section-control options that go with them. The
 * list works straight on ImplementForms: loadImplements() fills the box, and
 * ImplementListBox_activated() makes a row current and brings the description and overlap limits
 * into line with it. Adding, importing or removing an implement therefore ends in
 * loadImplements(). The options take another path: the constructor reads them from g_pPreferences,
 * the widgets hold them while the form is open, and pushButtonOK_clicked() writes them back before
 * it saves and publishes. The active plugins decide which options show, each time the hidden form
 * is shown.
 */
#include "core/Forms/EditImplement.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/DataDictionary.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace {

// About 79.25 metres, from 260 / 3.2808333. It is the overlap fields' starting range and the last
// bound applied on OK; in between, updateOverlapRanges() sets the range from the current
// implement.
constexpr double kLargestOverlap = 260.0 / 3.2808333;
constexpr int kSignageOverlapSkip = 6;
constexpr int kImplementNamesList = 9;
const char* const kImportFile = "/mnt/cardext/Tillnav/implements.txt";

// Both overlap fields are built here so that they keep the same unit and the same range. The range
// is symmetric about zero, so a negative overlap, which is a gap, can be entered as well.
CNumberEdit* OverlapField(QWidget* page, const char* name, const QRect& place)
{
    auto* field = new CNumberEdit(page, name);
    field->setGeometry(place);
    field->SetUnits(kUnitMetres);
    field->SetAllowNegative(kSignageOverlapSkip);
    field->SetRange(-kLargestOverlap, kLargestOverlap);
    return field;
}

} // namespace

EditImplement::EditImplement(QWidget* parent, const char* name) : CBaseDialog(parent, name ? name : "EditImplement", true)
{
    setFixedSize(640, 480);
    m_okButton = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(496, 416, 131, 48));
    // As high as the list beside it, so the caption stands level with the
    // list's text.
    m_currentLabel = FormWidgets::Label(this, QString(), "currentImeplementLabel", QRect(24, 56, 176, 48));
    m_currentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_implementList = FormWidgets::Placed<QComboBox>(this, "ImplementListBox", QRect(208, 56, 256, 48));
    m_implementList->setEditable(false);
    m_settingsButton = FormWidgets::Button(this, QString(), "pushButtonImplementSettings", QRect(472, 56, 136, 48));
    // Two lines of description between the list and the buttons.
    m_description = FormWidgets::Label(this, QString(), "implementDescription", QRect(210, 104, 420, 45));
    m_description->setTextFormat(Qt::RichText);
    m_newButton = FormWidgets::Button(this, QString(), "newButton", QRect(208, 150, 80, 48));
    m_deleteButton = FormWidgets::Button(this, QString(), "deleteButton", QRect(296, 150, 80, 48));
    m_importButton = FormWidgets::Button(this, QString(), "importButton", QRect(384, 150, 80, 48));
    m_varietyButton = FormWidgets::Button(this, QString(), "pushButtonVarietySetup", QRect(472, 150, 136, 48));
    m_options = FormWidgets::Placed<QStackedWidget>(this, "optionsStack", QRect(0, 200, 450, 170));
    auto* page = new QWidget(m_options);
    page->setObjectName("WStackPage");
    m_options->addWidget(page);
    m_onOverlapLabel = FormWidgets::Label(page, QString(), "onOverlapLabel", QRect(1, 20, 200, 33));
    m_onOverlap = OverlapField(page, "onOverlapEdit", QRect(210, 20, 64, 33));
    m_thresholdLabel = FormWidgets::Label(page, QString(), "switchThresholdLabel", QRect(7, 60, 190, 60));
    m_thresholdLabel->setWordWrap(true);
    auto* minIcon = FormWidgets::Label(page, QString(), "minOverlapIcon", QRect(208, 70, 40, 33));
    minIcon->setPixmap(Pictures::Load("min_overlap_icon.png"));
    m_threshold = FormWidgets::Placed<QSlider>(page, "switchThreshold", QRect(253, 70, 130, 33));
    m_threshold->setOrientation(Qt::Horizontal);
    // The slider holds whole numbers from 1 to 99, and QSlider pulls a stored value outside that
    // range to the nearer end.
    m_threshold->setRange(1, 99);
    auto* skipIcon = FormWidgets::Label(page, QString(), "minSkipIcon", QRect(398, 70, 40, 33));
    skipIcon->setPixmap(Pictures::Load("min_skip_icon.png"));
    m_offOverlapLabel = FormWidgets::Label(page, QString(), "offOverlapLabel", QRect(9, 120, 190, 33));
    m_offOverlap = OverlapField(page, "offOverlapEdit", QRect(210, 120, 64, 33));
    m_remoteLoggingLabel = FormWidgets::Label(this, QString(), "remoteLogSwitchLabel", QRect(32, 384, 168, 48));
    m_remoteLogging = FormWidgets::Placed<QComboBox>(this, "remoteLoggingType", QRect(208, 384, 144, 49));
    for (QWidget* widget : std::initializer_list<QWidget*>{m_okButton, m_implementList, m_settingsButton, m_description,
                                                           m_newButton, m_deleteButton, m_importButton, m_varietyButton,
                                                           m_remoteLoggingLabel, m_remoteLogging})
        widget->setFont(kFontHelvetica16);
    // Has to come before the next line, which takes its text from the window title set in here,
    // and before the preferences are read, because it also fills the remote log box. An index set
    // on the still empty box would be lost.
    languageChange();
    SetTitle(windowTitle());

    connect(m_okButton, &QPushButton::clicked, this, &EditImplement::pushButtonOK_clicked);
    connect(m_newButton, &QPushButton::clicked, this, &EditImplement::pushButtonNewImplement_clicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &EditImplement::pushButtonDeleteImplement_clicked);
    connect(m_settingsButton, &QPushButton::clicked, this, &EditImplement::onImplementSettings);
    connect(m_implementList, QOverload<int>::of(&QComboBox::activated), this,
            &EditImplement::ImplementListBox_activated);
    connect(m_importButton, &QPushButton::clicked, this, &EditImplement::pushButtonImportImplement_clicked);
    connect(m_varietyButton, &QPushButton::clicked, this, &EditImplement::pushButtonVarietySetup_clicked);

    if (g_pPreferences) {
        const CPreferences& prefs = *g_pPreferences;
        // The clamp matches the three entries of the box, so a stored value outside 0 to 2 still
        // selects a row.
        m_remoteLogging->setCurrentIndex(std::clamp(prefs.m_remoteLoggingType.Get(), 0, 2));
        m_onOverlap->SetValue(prefs.m_onOverlap.Get());
        m_offOverlap->SetValue(prefs.m_offOverlap.Get());
        // Adding 0.5 before the cast rounds to the nearest whole number: 49.6 becomes 50.1 and
        // shows as 50, where the cast alone would give 49.
        m_threshold->setValue(static_cast<int>(prefs.m_boomSwitchingThreshold.Get() + 0.5));
    } else {
        m_onOverlap->SetValue(1.0);
        m_offOverlap->SetValue(0.0);
        m_threshold->setValue(99);
    }
    m_onOverlap->SetKeypadTitle(tr("Enter deliberate start of run overlap distance"));
    m_offOverlap->SetKeypadTitle(tr("Enter deliberate end of run overlap distance"));

    // New and Delete are offered only with the data card ready, and Import also needs the import
    // file to exist. This is decided once, when the form is built; showing the form again
    // refreshes the list and the options but not these three buttons.
    const bool cardReady = GuiServices::ExternalCardReady();
    m_newButton->setVisible(cardReady);
    m_deleteButton->setVisible(cardReady);
    m_importButton->setVisible(cardReady && QFile::exists(Platform::Path(kImportFile)));
    // Comes after the overlap values are set, because selecting the current implement also fits
    // the two fields to its width.
    loadImplements();
}

EditImplement::~EditImplement() = default;

void EditImplement::languageChange()
{
    setWindowTitle(tr("Edit Implement"));
    m_okButton->setText(tr("OK"));
    m_currentLabel->setText(tr("Current Implement"));
    m_settingsButton->setText(tr("Settings ..."));
    m_newButton->setText(tr("New"));
    m_deleteButton->setText(tr("Delete"));
    m_importButton->setText(tr("Import"));
    m_varietyButton->setText(tr("Variety Setup"));
    m_onOverlapLabel->setText(tr("Start Overlap"));
    m_thresholdLabel->setText(tr("Allowable Side-to-side Overlap"));
    m_offOverlapLabel->setText(tr("End Overlap"));
    m_remoteLoggingLabel->setText(tr("Remote Log Switch"));
    // Clearing the box drops its selection, so the index is kept across the refill and a language
    // change doesn't alter the choice. On the first call the box is empty and the index is -1,
    // which max() turns into 0, "Disabled".
    const int type = m_remoteLogging->currentIndex();
    m_remoteLogging->clear();
    m_remoteLogging->addItems({tr("Disabled"), tr("Log on high"), tr("Log on low")});
    m_remoteLogging->setCurrentIndex(std::max(type, 0));
}

// Rebuilds the box and selects the current implement again. This also has an effect outside the
// form: if no row matches the current implement, the first row is taken and
// ImplementForms::Select() makes it the current one.
void EditImplement::loadImplements()
{
    m_implementList->clear();
    const CImplement* current = ImplementForms::Current();
    int selected = 0;
    const int count = ImplementForms::Count();
    for (int i = 0; i < count; ++i) {
        const CImplement* implement = ImplementForms::Implement(i);
        // A null implement still gets an empty row, so that a row number in the box stays equal to
        // the index ImplementForms expects.
        m_implementList->addItem(implement ? implement->getName() : QString());
        if (implement && implement == current)
            selected = i;
    }
    if (count > 0) {
        m_implementList->setCurrentIndex(selected);
        // Called by hand because QComboBox emits activated() only for a choice made by the user,
        // not for setCurrentIndex().
        ImplementListBox_activated(selected);
    } else {
        updateDescription();
    }
    checkIfOkAllowed();
}

// Governs the Delete button; OK is not touched. One implement has to remain, so Delete needs at
// least two.
void EditImplement::checkIfOkAllowed()
{
    m_deleteButton->setEnabled(ImplementForms::Count() > 1);
}

void EditImplement::updateDescription()
{
    const CImplement* implement = ImplementForms::Current();
    // The first line of the HTML description is cut off together with its "<br>", which is 4
    // characters long. "Planter<br>12 rows" has the break at 7, loses 11 characters and leaves "12
    // rows". Text without a break is shown whole, and with no current implement the label is
    // emptied.
    QString text = implement ? implement->getHtmlDescription() : QString();
    const int lineEnd = text.indexOf(QLatin1String("<br>"));
    if (lineEnd >= 0)
        text.remove(0, lineEnd + 4);
    m_description->setText(text);
}

// Slot for the user's choice, also called by loadImplements(). The selection has to come first,
// since the calls after it read the current implement. An index outside the list changes nothing.
void EditImplement::ImplementListBox_activated(int index)
{
    if (index < 0 || index >= ImplementForms::Count())
        return;
    ImplementForms::Select(index);
    checkIfOkAllowed();
    updateDescription();
    updateOverlapRanges();
}

double EditImplement::OverlapLimit() const
{
    const CImplement* implement = ImplementForms::Current();
    // Half the application width, but never below kSmallestOverlapLimit. A width of 30 gives 15, a
    // width of 12 gives 6 and so the limit stays at 10, and no current implement also gives 10.
    const double half = implement ? implement->getApplicationWidth() / 2.0 : 0.0;
    return std::max(kSmallestOverlapLimit, half);
}

void EditImplement::updateOverlapRanges()
{
    const double limit = OverlapLimit();
    for (CNumberEdit* field : {m_onOverlap, m_offOverlap}) {
        field->SetRange(-limit, limit);
        // Puts the value already in the field through SetValue() again, now under the new range.
        field->SetValue(field->GetValue());
    }
}

void EditImplement::updateOptionsVisibility()
{
    const SRateSectionReport rate = ImplementForms::RateReport(ImplementForms::kCanBoomPlugin);
    // A rate report counts only while its plugin is active, and it must be both present and
    // reporting section control. Product control gets in with either section control or coverage
    // switching.
    const bool rateSwitching =
        GuiServices::IsPluginActive(ImplementForms::kCanBoomPlugin) && rate.m_present && rate.m_sectionControl;
    bool productSwitching = false;
    if (GuiServices::IsPluginActive(ImplementForms::kProductControlPlugin)) {
        const SProductSectionReport product = ImplementForms::ProductReport();
        productSwitching = product.m_sectionControl || product.m_coverageSwitching;
    }
    m_options->setVisible(rateSwitching || productSwitching);
    // Any one of these three plugins hides the remote log switch. Its index stays in the hidden
    // box, and OK stores it all the same.
    const bool controllerLogs = GuiServices::IsPluginActive(ImplementForms::kCanBoomPlugin) ||
                                GuiServices::IsPluginActive(ImplementForms::kProductControlPlugin) ||
                                GuiServices::IsPluginActive(ImplementForms::kSerialRatePlugin);
    m_remoteLoggingLabel->setVisible(!controllerLogs);
    m_remoteLogging->setVisible(!controllerLogs);
}

void EditImplement::setVisible(bool visible)
{
    // Only the step from hidden to shown reloads; a repeated setVisible(true) on a visible form
    // leaves the list and options alone.
    if (visible && !isVisible()) {
        loadImplements();
        updateOptionsVisibility();
    }
    CBaseDialog::setVisible(visible);
}

bool EditImplement::AddNamedImplement(const QString& name)
{
    if (name.isEmpty())
        return false;
    CImplement* implement = ImplementForms::Add();
    if (!implement)
        return false;
    // Relies on Add() putting the new implement at the end. The name is set before
    // loadImplements(), because the list takes its texts from the implements at that moment.
    ImplementForms::Select(ImplementForms::Count() - 1);
    implement->setName(name);
    loadImplements();
    return true;
}

void EditImplement::pushButtonNewImplement_clicked()
{
    Keyboard keyboard(nullptr);
    const CDataDictionary* dictionary = GuiServices::DataDictionary();
    // Without a data dictionary the keyboard simply gets no suggestions.
    keyboard.setSuggestions(dictionary ? &dictionary->GetSection(kImplementNamesList) : nullptr);
    keyboard.setWindowTitle(tr("New Implement Name"));
    keyboard.SetTitle(tr("New Implement Name"));
    keyboard.SetText(QString());
    if (keyboard.exec() == QDialog::Accepted)
        AddNamedImplement(keyboard.GetText());
    checkIfOkAllowed();
}

void EditImplement::pushButtonImportImplement_clicked()
{
    if (ImplementForms::ImportFile()) {
        loadImplements();
        return;
    }
    CMessageBox::Critical(this, tr("The import of the implement file failed.") + "\n\n" + tr("Please check your data card."),
                          CMessageBox::eOk);
}

// Refuses to remove the last implement. The reload afterwards settles which one is current,
// falling back to the first row if none matches.
bool EditImplement::RemoveCurrentImplement()
{
    if (ImplementForms::Count() <= 1)
        return false;
    ImplementForms::Remove(ImplementForms::Current());
    loadImplements();
    return true;
}

void EditImplement::pushButtonDeleteImplement_clicked()
{
    // The count is tested here as well as in RemoveCurrentImplement(), so that no question is
    // asked when nothing could be deleted.
    if (ImplementForms::Count() > 1) {
        const QString text = tr("Are you sure you want to delete implement %1 ?").arg(m_implementList->currentText());
        // Only the answer 1 deletes; any other result leaves the list as it is.
        if (CMessageBox::QuestionCustom(this, text, tr("No"), tr("Delete")) == 1)
            RemoveCurrentImplement();
    }
    checkIfOkAllowed();
}

void EditImplement::onImplementSettings()
{
    {
        ImplementBoomSetup form(this);
        // If SetUp() fails the form isn't shown, but the refresh below still runs.
        if (form.SetUp())
            form.exec();
    }
    updateDescription();
    if (GuiServices::IsPluginActive(ImplementForms::kProductControlPlugin))
        ImplementForms::CheckRowsToSections(ImplementForms::Current());
    // The boom setup may have changed the width, and the overlap limit is derived from it.
    updateOverlapRanges();
}

void EditImplement::pushButtonVarietySetup_clicked()
{
    ImplementForms::RunVarietySetup();
}

void EditImplement::pushButtonOK_clicked()
{
    // Each preference is set only if it differs from what is stored. Without preferences this
    // block is skipped, but the save, the notice and the closing still take place.
    if (g_pPreferences) {
        CPreferences& prefs = *g_pPreferences;
        const int logging = std::max(m_remoteLogging->currentIndex(), 0);
        if (prefs.m_remoteLoggingType.Get() != logging)
            prefs.m_remoteLoggingType.Set(logging);
        // The range in the field follows the implement and can exceed the fixed bound: a width of
        // 200 allows 100 there, while no more than about 79.25 is stored.
        const double on = std::clamp(m_onOverlap->GetValue(), -kLargestOverlap, kLargestOverlap);
        const double off = std::clamp(m_offOverlap->GetValue(), -kLargestOverlap, kLargestOverlap);
        const double threshold = static_cast<double>(m_threshold->value());
        if (prefs.m_onOverlap.Get() != on)
            prefs.m_onOverlap.Set(on);
        if (prefs.m_offOverlap.Get() != off)
            prefs.m_offOverlap.Set(off);
        if (prefs.m_boomSwitchingThreshold.Get() != threshold)
            prefs.m_boomSwitchingThreshold.Set(threshold);
    }
    // These steps follow the preferences, so the new values are already stored when the logging is
    // applied, and the notice goes out only after the save.
    ImplementForms::ApplyRemoteLogging();
    ImplementForms::Save();
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kImplementChanged));
    accept();
}
