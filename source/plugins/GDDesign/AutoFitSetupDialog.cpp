/*
 * Builds the survey setup form at fixed coordinates, shows the operator preferences in it and
 * writes them back when OK is pressed. The constructor creates the widgets, has languageChange
 * supply the texts and two of the lists, makes the connections and calls init last, because a list
 * index can only be selected once the list has entries. The preferences are reached through one
 * global pointer that may be null; the form then shows built-in defaults and OK stores nothing.
 */
#include "plugins/GDDesign/AutoFitSetupDialog.h"

#include "core/GUI/NumberEdit.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Hands back the pointer it was given, with its own type, so that a widget can be created, placed
// and assigned to its member in one statement.
template <class T> T* Placed(T* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(kFontHelvetica16);
    return widget;
}

// In metres, the unit set on the offset fields, and applied to both signs.
constexpr double kOffsetLimit = 10000.0;

} // namespace

AutoFitSetupDialog::AutoFitSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "RelativeHeightSetup", false)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    heightModeLabel = Placed(new QLabel(this), "heightModeLabel", QRect(8, top + 12, 220, 40));
    heightMode = Placed(new QComboBox(this), "heightMode", QRect(230, top, 304, 64));
    const int left = top + 76;
    // Rows lie 50 pixels apart, and the fields beside them repeat that pitch by hand: row 3 starts
    // at left + 150, which is where relativeZ is placed. A change of the pitch has to be made in
    // both.
    auto row = [&](const char* n, int r) { return Placed(new QLabel(this), n, QRect(8, left + r * 50, 160, 44)); };
    relativeHeightsLabel = row("relativeHeightsLabel", 0);
    relativeHeightsEnabled = Placed(new QPushButton(this), "relativeHeightsEnabled", QRect(170, left, 130, 44));
    relativeXLabel = row("relativeXLabel", 1);
    relativeX = Placed(new CNumberEdit(this), "relativeX", QRect(170, left + 50, 130, 44));
    relativeYLabel = row("relativeYLabel", 2);
    relativeY = Placed(new CNumberEdit(this), "relativeY", QRect(170, left + 100, 130, 44));
    relativeZLabel = row("relativeZLabel", 3);
    relativeZ = Placed(new CNumberEdit(this), "relativeZ", QRect(170, left + 150, 130, 44));
    forceRebenchLabel = row("forceRebenchLabel", 4);
    forceRebench = Placed(new QComboBox(this), "forceRebench", QRect(170, left + 200, 130, 44));
    densityLabel = Placed(new QLabel(this), "densityLabel", QRect(320, left, 310, 30));
    surveyPointDensity = Placed(new QComboBox(this), "surveyPointDensity", QRect(320, left + 32, 200, 44));
    colourRangeLabel = Placed(new QLabel(this), "colourRangeLabel", QRect(320, left + 100, 310, 30));
    colourRange = Placed(new CNumberEdit(this), "colourRange", QRect(320, left + 132, 130, 44));
    okButton = Placed(new QPushButton(this), "okButton", QRect(502, 422, 128, 50));
    // Without this the button would hold no on/off state, and neither toggled nor isChecked could
    // carry the choice.
    relativeHeightsEnabled->setCheckable(true);

    // Has to come before init, which selects entries in the density and re-bench lists that are
    // filled here.
    languageChange();
    connect(okButton, &QPushButton::clicked, this, &AutoFitSetupDialog::onOkClick);
    for (CNumberEdit* field : {relativeX, relativeY, relativeZ})
        connect(relativeHeightsEnabled, &QPushButton::toggled, field, &CNumberEdit::setEnabled);
    init();
}

// Meant to run once per dialog: the height mode entries are appended here without clearing the
// list, so a second call would show them twice.
void AutoFitSetupDialog::init()
{
    CPreferences* prefs = g_pPreferences;
    const bool enabled = prefs && prefs->m_enableRelativePositions.Get();
    SetTitle(tr("Survey Setup"));
    struct Field {
        CNumberEdit* edit;
        QString title;
        double value;
    };
    const Field fields[] = {
        {relativeX, tr("Enter relative X"), prefs ? prefs->m_relativeOffsetX.Get() : 0.0},
        {relativeY, tr("Enter relative Y"), prefs ? prefs->m_relativeOffsetY.Get() : 0.0},
        {relativeZ, tr("Enter relative height"), prefs ? prefs->m_relativeHeight.Get() : 30.480061},
    };
    for (const Field& f : fields) {
        f.edit->SetKeypadTitle(f.title);
        f.edit->SetUnits(kUnitMetres);
        f.edit->SetRange(-kOffsetLimit, kOffsetLimit);
        f.edit->SetAllowNegative(2);
        f.edit->SetValue(f.value);
        // Set directly as well as through the toggled connection, since an unchecked button that
        // is set to unchecked emits nothing and the fields would stay enabled.
        f.edit->setEnabled(enabled);
    }
    colourRange->SetKeypadTitle(tr("Enter cut/fill color range"));
    colourRange->SetUnits(kUnitMetres);
    colourRange->SetRange(0.01, 10.0);
    colourRange->SetValue(prefs ? prefs->m_cutFillLegendRange.Get() : 1.0);
    heightMode->addItem(Pictures::Load("gps_survey.png"), tr("GPS Mode"));
    heightMode->addItem(Pictures::Load("laser_survey.png"), tr("LASER Mode"));
    // The preference holds the bare list index, 0 for GPS and 1 for LASER, so the order of the two
    // entries above is part of the stored format.
    heightMode->setCurrentIndex(prefs ? prefs->m_surveyHeightMode.Get() : 0);
    // The condition groups as (no preferences, or re-bench forced), which selects entry 0, Yes;
    // only a stored false selects No.
    forceRebench->setCurrentIndex(!prefs || prefs->m_forceReBench.Get() ? 0 : 1);
    relativeHeightsEnabled->setChecked(enabled);
    surveyPointDensity->setCurrentIndex(prefs ? prefs->m_surveyPointDensity.Get() : 0);
}

// Refilling a list loses its selection, so the index is read first and put back afterwards: Fine,
// index 2, stays Fine under its new text. In the constructor's call the lists are still empty, the
// index is -1, and the first entry is taken.
void AutoFitSetupDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    heightModeLabel->setText(tr("Survey Height Mode"));
    relativeHeightsLabel->setText(tr("Relative Heights"));
    relativeHeightsEnabled->setText(tr("Enabled"));
    relativeXLabel->setText(tr("Relative X"));
    relativeYLabel->setText(tr("Relative Y"));
    relativeZLabel->setText(tr("Height Offset"));
    forceRebenchLabel->setText(tr("Force Re-bench"));
    densityLabel->setText(tr("Survey Point Density"));
    colourRangeLabel->setText(tr("Cut/Fill Color Range"));
    okButton->setText(tr("OK"));
    const int density = surveyPointDensity->currentIndex();
    surveyPointDensity->clear();
    surveyPointDensity->addItems({tr("Coarse"), tr("Medium"), tr("Fine")});
    surveyPointDensity->setCurrentIndex(density < 0 ? 0 : density);
    const int rebench = forceRebench->currentIndex();
    forceRebench->clear();
    forceRebench->addItems({tr("Yes"), tr("No")});
    forceRebench->setCurrentIndex(rebench < 0 ? 0 : rebench);
}

// Stores the three offsets even while relative heights are switched off, so they are there again
// when the operator enables them. The dialog is accepted whether or not there are preferences to
// write to.
void AutoFitSetupDialog::onOkClick()
{
    const double x = relativeX->GetValue(), y = relativeY->GetValue(), z = relativeZ->GetValue();
    if (CPreferences* prefs = g_pPreferences) {
        prefs->m_enableRelativePositions.Set(relativeHeightsEnabled->isChecked());
        prefs->m_relativeOffsetX.Set(x);
        prefs->m_relativeOffsetY.Set(y);
        prefs->m_relativeHeight.Set(z);
        prefs->m_surveyPointDensity.Set(surveyPointDensity->currentIndex());
        // The reverse of the choice in init: entry 0 is Yes and is stored as true.
        prefs->m_forceReBench.Set(forceRebench->currentIndex() == 0);
        prefs->m_cutFillLegendRange.Set(colourRange->GetValue());
        prefs->m_surveyHeightMode.Set(heightMode->currentIndex());
    }
    accept();
}
