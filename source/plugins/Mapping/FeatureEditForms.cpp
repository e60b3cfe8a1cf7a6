/*
 * Lets the user change one entry of a feature dictionary, through a form for points, lines or
 * areas and a colour picker. SetFeature() clones the entry and the derived Load() fills the
 * widgets from the clone; the picker changes the clone's colour. OK runs the derived Store() and
 * hands the clone to ReplaceEntry(), while Cancel drops the edits. The derived constructors finish
 * with languageChange(), which supplies the captions. An area's Load() is the one step that can
 * write to the dictionary before OK.
 */
#include "plugins/Mapping/FeatureEditForms.h"

#include "core/Field/FeatureDictionary.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Colour i sits at column i % 4 and row i / 4, so colour 6 lands at x 310, y 130. The 4 by 4
// places cover at most 16 colours; more would index past these arrays.
constexpr int kGridX[] = {150, 230, 310, 390};
constexpr int kGridY[] = {50, 130, 210, 290};

// The key in the colour, its caption in black or white, whichever stands
// out from it.
void PaintButton(QPushButton* button, const QColor& colour)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid black; }")
                              .arg(colour.name(), FormWidgets::TextColourOn(colour).name()));
}

// The state is set before the caller connects to toggled(), so no handler of the form runs here;
// the caption is left empty for languageChange().
QPushButton* Toggle(QWidget* parent, const char* name, const QRect& geometry, bool on)
{
    QPushButton* button = FormWidgets::Button(parent, QString(), name, geometry);
    button->setCheckable(true);
    button->setChecked(on);
    return button;
}

} // namespace

// ---- colour form

FormFeatureColor::FormFeatureColor(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "FormFeatureColor", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    for (int i = 0; i < kColours; ++i) {
        const QRect place(kGridX[i % 4], kGridY[i / 4], 70, 70);
        m_pButtons[i] = FormWidgets::Button(this, QString(), QString::asprintf("pushButtonColor%02d", i), place);
        PaintButton(m_pButtons[i], PaletteColour(i));
        connect(m_pButtons[i], &QPushButton::clicked, this, [this, i] { ColourChosen(i); });
    }
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    connect(m_pCancel, &QPushButton::clicked, this, &FormFeatureColor::pushButtonCancel_clicked);
    languageChange();
}

// An index outside the table falls back to the first colour, so a stray value in an entry still
// gives a colour to paint with.
QColor FormFeatureColor::PaletteColour(int index)
{
    if (index < 0 || index >= kFeatureColorCount)
        index = 0;
    const SFeatureColor& c = g_FeatureColors[index];
    return QColor(c.m_red, c.m_green, c.m_blue);
}

QPushButton* FormFeatureColor::ColourButton(int index) const
{
    return index >= 0 && index < kColours ? m_pButtons[index] : nullptr;
}

void FormFeatureColor::languageChange()
{
    SetTitle(tr("Select Feature Color"));
    for (QPushButton* button : m_pButtons)
        button->setText(QString());
    m_pCancel->setText(tr("Cancel"));
}

// The index is stored first, because accept() ends the exec() the caller is waiting in, and the
// caller then reads the choice.
void FormFeatureColor::ColourChosen(int index)
{
    m_index = index;
    accept();
}

void FormFeatureColor::pushButtonCancel_clicked()
{
    reject();
}

// ---- the shared part of the edit forms

CFeatureEditForm::CFeatureEditForm(QWidget* parent, const char* name, int entryType)
    : CBaseDialog(parent, name, true), m_entryType(entryType)
{
    // The base constructor makes no widgets. A derived constructor has to call MakeName() and
    // MakeCommonButtons() before SetFeature() is used, since the name field and the colour button
    // are used without a null check.
    setFixedSize(640, 480);
    move(0, 0);
}

// Runs after a derived destructor has deleted its own fields and before Qt deletes the child
// widget the name field is attached to.
CFeatureEditForm::~CFeatureEditForm()
{
    delete m_pName;
}

// Makes the grey box a CLineEditX is attached to. It is read-only and takes no focus, so typing
// cannot go into the box itself; the form owns it as its Qt parent.
QWidget* CFeatureEditForm::Placeholder(const char* name, const QRect& geometry)
{
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    line->setGeometry(geometry);
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Base, QColor(222, 222, 222));
    line->setPalette(palette);
    return line;
}

void CFeatureEditForm::MakeName(const QString& prompt, const QRect& placeholder)
{
    m_pName = new CLineEditX(this, "nameField", prompt);
    m_pName->Attach(Placeholder("lineEditName", placeholder), eText, 0, 2);
    m_pName->SetAllowEmpty(true);
}

// Has to come before the derived languageChange(), which writes the captions through these
// pointers.
void CFeatureEditForm::MakeCommonButtons(const QRect& color)
{
    m_pColor = FormWidgets::Button(this, QString(), "pushButtonColor", color);
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    connect(m_pColor, &QPushButton::clicked, this, &CFeatureEditForm::pushButtonColor_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &CFeatureEditForm::pushButtonOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &CFeatureEditForm::pushButtonCancel_clicked);
}

// Returns false, with the form as it was, for a null dictionary, an index without an entry or an
// entry of another type. The type test is what makes the static_casts in Load() and Store() valid.
// The dictionary is kept by pointer and has to outlive the form's use of it, as OK writes through
// it.
bool CFeatureEditForm::SetFeature(CFeatureDictionary* dictionary, int index)
{
    if (!dictionary)
        return false;
    const FeatureEntriesPtr entries = dictionary->GetEntries();
    const SFeatureDictionaryEntry* entry = entries->at(index);
    if (!entry || entry->m_type != m_entryType)
        return false;
    // Set before Load(), because the area form's Load() may write back through m_pDictionary,
    // m_index and m_pEntry.
    m_pDictionary = dictionary;
    m_index = index;
    m_pEntry.reset(entry->Clone());
    m_pName->SetString(m_pEntry->m_name);
    Load(*m_pEntry);
    PaintColour();
    return true;
}

void CFeatureEditForm::PaintColour()
{
    PaintButton(m_pColor, FormFeatureColor::PaletteColour(m_pEntry ? m_pEntry->m_color : 0));
}

void CFeatureEditForm::pushButtonColor_clicked()
{
    FormFeatureColor form;
    if (form.exec() != QDialog::Accepted || !m_pEntry)
        return;
    // Kept in the form's copy: it reaches the dictionary with OK.
    m_pEntry->m_color = form.GetColorIndex();
    PaintColour();
}

// Without an entry taken by SetFeature(), the press does nothing and the form stays open.
// Otherwise the name and the derived fields go into the clone first, since ReplaceEntry() is given
// the whole entry, colour included.
void CFeatureEditForm::pushButtonOK_clicked()
{
    if (!m_pEntry || !m_pDictionary)
        return;
    m_pEntry->m_name = m_pName->GetString();
    Store(*m_pEntry);
    m_pDictionary->ReplaceEntry(m_index, *m_pEntry);
    accept();
}

void CFeatureEditForm::pushButtonCancel_clicked()
{
    reject();
}

// ---- point

FormPointFeature::FormPointFeature(QWidget* parent, const char* name)
    : CFeatureEditForm(parent, name ? name : "FormPointFeature", SFeatureDictionaryEntry::ePoint)
{
    m_pLabels[0] = FormWidgets::Label(this, QString(), "textLabel1_3_2", QRect(31, 66, 139, 26));
    m_pLabels[1] = FormWidgets::Label(this, QString(), "textLabel1_3_3", QRect(31, 116, 170, 26));
    m_pLabels[2] = FormWidgets::Label(this, QString(), "textLabel1_3_3_3", QRect(31, 166, 170, 26));
    m_pLabels[3] = FormWidgets::Label(this, QString(), "textLabel1_3_3_2", QRect(31, 216, 170, 26));
    m_pLabels[4] = FormWidgets::Label(this, QString(), "textLabelAveragePointFeature", QRect(31, 270, 170, 26));
    m_pAverage = Toggle(this, "pushButtonAveragePosition", QRect(210, 260, 200, 47), false);
    MakeCommonButtons(QRect(490, 110, 121, 101));
    connect(m_pAverage, &QPushButton::toggled, this, &FormPointFeature::pushButtonAveragePosition_toggled);
    MakeName(tr("Enter Point Feature Name"), QRect(209, 58, 400, 36));
    m_pAlarm = new CLineEditX(this, "alarmRadiusField", tr("Enter Point Feature Alarm Radius"));
    m_pAlarm->Attach(Placeholder("lineEditAlarmRadius", QRect(210, 110, 200, 36)), eDistance, 0, 2);
    m_pWarning = new CLineEditX(this, "warningRadiusField", tr("Enter Point Feature Warning Radius"));
    m_pWarning->Attach(Placeholder("lineEditWarningRadius", QRect(210, 160, 200, 36)), eDistance, 0, 2);
    m_pSampling = new CLineEditX(this, "samplingPeriodField", tr("Enter Point Feature Sampling Period"));
    m_pSampling->Attach(Placeholder("lineEditSamplingPeriod", QRect(210, 210, 200, 36)), eIntegerOnly, 0, 2);
    // The sampling period travels through the form unseen.
    m_pLabels[3]->hide();
    m_pSampling->hide();
    languageChange();
}

FormPointFeature::~FormPointFeature()
{
    delete m_pAlarm;
    delete m_pWarning;
    delete m_pSampling;
}

void FormPointFeature::languageChange()
{
    SetTitle(tr("Edit Point Feature"));
    const char* const texts[] = {"Name", "Alarm Radius", "Warning Radius", "Sampling Period", "Average Position"};
    for (int i = 0; i < 5; ++i)
        m_pLabels[i]->setText(tr(texts[i]));
    // The caption depends on the button's state as well as on the language, so the handler is
    // called to set it again.
    pushButtonAveragePosition_toggled(m_pAverage->isChecked());
    m_pColor->setText(tr("Color"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

// Changes the caption alone; Store() reads the flag from the button.
void FormPointFeature::pushButtonAveragePosition_toggled(bool on)
{
    m_pAverage->setText(on ? tr("Yes") : tr("No"));
}

void FormPointFeature::Load(const SFeatureDictionaryEntry& entry)
{
    const auto& point = static_cast<const SPointFeatureEntry&>(entry);
    m_pAlarm->SetDouble(point.m_alarmRadius, 2);
    m_pWarning->SetDouble(point.m_warningRadius, 2);
    m_pSampling->SetInt(point.m_samplingPeriod);
    m_pAverage->setChecked(point.m_averagePosition);
    // setChecked() emits toggled() only on a change, so the handler is also called directly.
    pushButtonAveragePosition_toggled(point.m_averagePosition);
}

void FormPointFeature::Store(SFeatureDictionaryEntry& entry)
{
    auto& point = static_cast<SPointFeatureEntry&>(entry);
    point.m_alarmRadius = m_pAlarm->GetDouble();
    point.m_warningRadius = m_pWarning->GetDouble();
    point.m_averagePosition = m_pAverage->isChecked();
    // The warning radius is not stored smaller than the alarm radius: alarm 30 with warning 20
    // stores 30 for both, while alarm 10 with warning 20 stays as entered.
    if (point.m_alarmRadius > point.m_warningRadius)
        point.m_warningRadius = point.m_alarmRadius;
    point.m_samplingPeriod = m_pSampling->GetInt();
}

// ---- line

FormLineFeature::FormLineFeature(QWidget* parent, const char* name)
    : CFeatureEditForm(parent, name ? name : "FormLineFeature", SFeatureDictionaryEntry::eLine)
{
    m_pLabels[0] = FormWidgets::Label(this, QString(), "textLabel1_3_2", QRect(31, 66, 139, 26));
    m_pLabels[1] = FormWidgets::Label(this, QString(), "textLabel1_3", QRect(30, 140, 139, 26));
    MakeCommonButtons(QRect(490, 130, 121, 100));
    MakeName(tr("Enter Line Feature Name"), QRect(189, 58, 420, 36));
    m_pWidth = new CLineEditX(this, "lineWidthField", tr("Enter Line Feature Weight"));
    m_pWidth->Attach(Placeholder("lineEditImplementWidth", QRect(190, 130, 200, 36)), eDistance, 0, 2);
    // The width cannot be edited here, but Load() and Store() pass it through the hidden field, so
    // OK does not reset it.
    m_pWidth->hide();
    m_pLabels[1]->hide();
    languageChange();
}

FormLineFeature::~FormLineFeature()
{
    delete m_pWidth;
}

void FormLineFeature::languageChange()
{
    SetTitle(tr("Edit Line Feature"));
    m_pLabels[0]->setText(tr("Name"));
    m_pLabels[1]->setText(tr("Line Width"));
    m_pColor->setText(tr("Color"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

void FormLineFeature::Load(const SFeatureDictionaryEntry& entry)
{
    m_pWidth->SetDouble(static_cast<const SLineFeatureEntry&>(entry).m_lineWidth, 2);
}

void FormLineFeature::Store(SFeatureDictionaryEntry& entry)
{
    static_cast<SLineFeatureEntry&>(entry).m_lineWidth = m_pWidth->GetDouble();
}

// ---- area

FormAreaFeature::FormAreaFeature(QWidget* parent, const char* name)
    : CFeatureEditForm(parent, name ? name : "FormAreaFeature", SFeatureDictionaryEntry::eArea)
{
    m_pLabels[0] = FormWidgets::Label(this, QString(), "textLabelName", QRect(31, 66, 170, 26));
    m_pLabels[1] = FormWidgets::Label(this, QString(), "textLabelProductiveArea", QRect(31, 126, 170, 26));
    m_pLabels[2] = FormWidgets::Label(this, QString(), "textLabelTriggerWarning", QRect(30, 180, 170, 30));
    m_pLabels[3] = FormWidgets::Label(this, QString(), "textLabelSignalPin", QRect(31, 240, 170, 26));
    m_pLabels[4] = FormWidgets::Label(this, QString(), "textLabelHasSwaths", QRect(31, 296, 170, 26));
    m_pProductive = Toggle(this, "pushButtonProductiveAreaFlag", QRect(210, 120, 200, 36), true);
    m_pTrigger = new QComboBox(this);
    m_pTrigger->setObjectName("comboBoxAreaFeature");
    m_pTrigger->setGeometry(210, 176, 200, 36);
    m_pTrigger->setFont(kFontHelvetica16);
    // Three items have to exist for languageChange() to name; their indexes are the trigger modes
    // 0 to 2 that Store() writes.
    for (int i = 0; i < 3; ++i)
        m_pTrigger->addItem(QString());
    m_pSignalPin = Toggle(this, "pushButtonSignalPin", QRect(210, 234, 200, 36), true);
    m_pHasSwaths = Toggle(this, "pushButtonHasSwathsFlag", QRect(210, 290, 200, 36), true);
    MakeCommonButtons(QRect(490, 120, 121, 101));
    MakeName(tr("Enter Area Feature Name"), QRect(209, 58, 400, 36));
    connect(m_pProductive, &QPushButton::toggled, this, &FormAreaFeature::pushButtonProductiveAreaFlag_toggled);
    connect(m_pHasSwaths, &QPushButton::toggled, this, &FormAreaFeature::pushButtonHasSwathsFlag_toggled);
    connect(m_pSignalPin, &QPushButton::toggled, this, &FormAreaFeature::pushButtonSignalPin_toggled);
    // Has Swaths is hidden but still loaded and stored, so an entry keeps its setting.
    m_pLabels[4]->hide();
    m_pHasSwaths->hide();
    languageChange();
}

void FormAreaFeature::languageChange()
{
    SetTitle(tr("Edit Area Feature"));
    const char* const texts[] = {"Name", "Productive Area", "Trigger Warning", "Remote Output", "Has Swaths"};
    for (int i = 0; i < 5; ++i)
        m_pLabels[i]->setText(tr(texts[i]));
    // The order is bound to the stored mode: index 0 has to stay the entry without a warning,
    // which Load() treats differently from the others.
    const char* const triggers[] = {"No Warning", "Entering Area", "Leaving Area"};
    for (int i = 0; i < 3; ++i)
        m_pTrigger->setItemText(i, tr(triggers[i]));
    m_pProductive->setText(m_pProductive->isChecked() ? tr("Yes") : tr("No"));
    m_pHasSwaths->setText(m_pHasSwaths->isChecked() ? tr("Yes") : tr("No"));
    m_pSignalPin->setText(m_pSignalPin->isChecked() ? tr("Enabled") : tr("Disabled"));
    m_pColor->setText(tr("Color"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

// Copies the state into the member that Store() reads, so the member has to follow the button at
// all times; the other two handlers below work the same way.
void FormAreaFeature::pushButtonProductiveAreaFlag_toggled(bool on)
{
    m_bProductive = on;
    m_pProductive->setText(on ? tr("Yes") : tr("No"));
}

void FormAreaFeature::pushButtonHasSwathsFlag_toggled(bool on)
{
    m_bHasSwaths = on;
    m_pHasSwaths->setText(on ? tr("Yes") : tr("No"));
}

void FormAreaFeature::pushButtonSignalPin_toggled(bool on)
{
    m_bSignalPin = on;
    m_pSignalPin->setText(on ? tr("Enabled") : tr("Disabled"));
}

void FormAreaFeature::Load(const SFeatureDictionaryEntry& entry)
{
    const auto& area = static_cast<const SAreaFeatureEntry&>(entry);
    m_pProductive->setChecked(area.m_productiveArea);
    // If the button is already on and the entry's flag is on too, setChecked() emits nothing, so
    // this direct call is what sets m_bProductive and the caption.
    pushButtonProductiveAreaFlag_toggled(area.m_productiveArea);
    m_pHasSwaths->setChecked(area.m_hasSwaths);
    pushButtonHasSwathsFlag_toggled(area.m_hasSwaths);
    // A stored mode outside 0 to 2 is shown as no warning: 3 and -1 both become 0, and OK then
    // stores the 0 unless another trigger is picked.
    const int mode = area.m_triggerWarning >= 0 && area.m_triggerWarning < 3 ? area.m_triggerWarning : 0;
    m_pTrigger->setCurrentIndex(mode);
    if (mode != 0) {
        m_pSignalPin->setChecked(area.m_remoteOutput);
        pushButtonSignalPin_toggled(area.m_remoteOutput);
        return;
    }
    // Without a warning there is nothing to signal: the flag goes at once.
    m_pSignalPin->setChecked(false);
    pushButtonSignalPin_toggled(false);
    // This write does not wait for OK, so Cancel does not bring the flag back. The clone is
    // cleared as well, which keeps form and dictionary in agreement; the other values of the
    // replacement are as loaded.
    if (area.m_remoteOutput) {
        static_cast<SAreaFeatureEntry&>(*m_pEntry).m_remoteOutput = false;
        SAreaFeatureEntry cleared(area);
        cleared.m_remoteOutput = false;
        m_pDictionary->ReplaceEntry(m_index, cleared);
    }
}

// The output flag follows its own button and is not tied to the trigger chosen here; the test of
// the mode is in Load().
void FormAreaFeature::Store(SFeatureDictionaryEntry& entry)
{
    auto& area = static_cast<SAreaFeatureEntry&>(entry);
    area.m_productiveArea = m_bProductive;
    area.m_hasSwaths = m_bHasSwaths;
    area.m_triggerWarning = m_pTrigger->currentIndex();
    area.m_remoteOutput = m_bSignalPin;
}
