/*
 * Edits the valve type and the servo and PWM figures, loading them from the preferences and
 * writing them back on OK. The rows of kFields, the values gathered in init and the entries of
 * m_fields share one index, so their order must match. The constructor lays out the form and fills
 * the combo before init selects the type and attaches the fields. OK stores first and then has the
 * driver, if one is found, reload its settings.
 */
#include "ratecontrol/VRNalveValveCalibration.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// A name's position is its combo index, which IndexOfValveType and StoredValveType translate from
// and to the stored type. Moving a name therefore means changing that mapping with it.
const char* const kValveTypeNames[CVRNalveValveCalibration::kValveTypes] = {
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Inline Servo"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Bypass Servo"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Pump PWM"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Pump Servo"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Pump PWM Ground"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "HARDI % Bypass"),
    QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "None"),
};

struct SValveField {
    // Title, caption and group titles are kept apart from the numbers below so that one loop can
    // build each row; the title goes to the entry field, and the label text is translated when its
    // caption is made.
    const char* title;
    const char* placeholder;
    const char* label;
    const char* labelName;
    bool pwm; // in the PWM group, else the servo group
    QRect labelGeometry; // on its field's row, the caption's text level with the value's
    QRect geometry;
    int kind;
    // Upper end of the entry's range; the lower end is 0 for every field.
    double upper;
    int decimals;
};

const SValveField kFields[CVRNalveValveCalibration::eFields] = {
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter Valve Response 1"), "valveResponse1",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Response 1"), "valveResponse1Label", false,
     QRect(16, 40, 136, 40), QRect(168, 40, 110, 40), ePercent, 100.0, 0},
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter Valve Response 2"), "valveResponse2",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Response 2"), "valveResponse2Label", false,
     QRect(16, 88, 136, 40), QRect(168, 88, 110, 40), ePercent, 50.0, 0},
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter Response Threshold"), "responseThreshold",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Threshold"), "responseThresholdLabel", false,
     QRect(16, 136, 136, 40), QRect(168, 136, 110, 40), eDecimal, 200.0, 0},
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter Zero Flow Offset"), "zeroFlowOffset",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Zero Flow Offset"), "zeroFlowOffsetLabel", true,
     QRect(8, 40, 168, 40), QRect(184, 40, 110, 40), ePercent, 100.0, 0},
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter PWM Frequency"), "pwmFrequency",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Frequency"), "pwmFrequencyLabel", true,
     QRect(8, 88, 160, 40), QRect(184, 88, 110, 40), eFrequency, 10000.0, 0},
    {QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Enter PWM Gain"), "pwmGain",
     QT_TRANSLATE_NOOP("CVRNalveValveCalibration", "Gain"), "pwmGainLabel", true,
     QRect(8, 136, 160, 40), QRect(184, 136, 110, 40), eDecimal, 10000.0, 1},
};

// Rounded to the nearest whole number (every value here is 0 or more).
int Rounded(double value)
{
    // The cast cuts off the fraction, so adding a half first rounds to the nearest: 49.6 becomes
    // 50.1 and then 50, 49.4 becomes 49.9 and then 49.
    return static_cast<int>(value + 0.5);
}

} // namespace

CVRNalveValveCalibration::CVRNalveValveCalibration(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CVRNalveValveCalibration", true)
{
    resize(640, 480);
    FormWidgets::Label(this, tr("Valve Type"), "valveTypeLabel", QRect(8, 72, 96, 40));
    valveType = FormWidgets::Placed<QComboBox>(this, "valveType", QRect(134, 72, 179, 40));
    QGroupBox* servo = FormWidgets::Group(this, tr("Servo"), "groupBox1", QRect(8, 128, 288, 208));
    QGroupBox* pwm = FormWidgets::Group(this, tr("PWM"), "groupBox2", QRect(320, 128, 304, 208));
    for (int i = 0; i < eFields; ++i) {
        const SValveField& f = kFields[i];
        QGroupBox* group = f.pwm ? pwm : servo;
        FormWidgets::Label(group, tr(f.label), f.labelName, f.labelGeometry);
        // Only the place is made here; init attaches the entry field to it, and does so only when
        // there are preferences to load.
        m_placeholders[i] = FormWidgets::Placed<QWidget>(group, f.placeholder, f.geometry);
    }
    QPushButton* cancel = FormWidgets::Button(this, tr("Cancel"), "cancelButton", QRect(12, 420, 128, 48));
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(496, 416, 128, 48));
    // Comes before init, which needs the valve types in the combo to select one.
    languageChange();
    connect(ok, &QPushButton::clicked, this, &CVRNalveValveCalibration::onOkClick);
    connect(cancel, &QPushButton::clicked, this, &CVRNalveValveCalibration::onCancelClick);
    init();
}

void CVRNalveValveCalibration::languageChange()
{
    setWindowTitle(tr("Form1"));
    // Clearing the combo drops the selection, so the index is saved and put back. It is -1 on the
    // first call, when the combo has no items yet.
    const int index = valveType->currentIndex();
    valveType->clear();
    for (const char* name : kValveTypeNames)
        valveType->addItem(tr(name));
    if (index >= 0)
        valveType->setCurrentIndex(index);
}

void CVRNalveValveCalibration::init()
{
    SetTitle(tr("Swiftarm Valve Calibration"));
    // The buttons are found by the names given in the constructor, which must stay the same in
    // both places.
    findChild<QPushButton*>("cancelButton")->setGeometry(10, 420, 128, 48);
    findChild<QPushButton*>("okButton")->setGeometry(500, 420, 128, 48);
    if (!g_pPreferences)
        return;
    CPreferences& p = *g_pPreferences;
    valveType->setCurrentIndex(IndexOfValveType(p.m_nalveValveType.Get()));
    // Listed in the order of kFields, as the loop below pairs them by index. The gain alone is
    // scaled, by kGainFactor, and onOkClick divides by the same factor.
    const double values[eFields] = {
        static_cast<double>(p.m_nalveValveResponse1.Get()), static_cast<double>(p.m_nalveValveResponse2.Get()),
        static_cast<double>(p.m_nalveResponseThreshold.Get()), static_cast<double>(p.m_nalveZeroFlowOffset.Get()),
        static_cast<double>(p.m_nalvePwmFrequency.Get()), p.m_nalvePwmGain.Get() * kGainFactor};
    for (int i = 0; i < eFields; ++i) {
        auto* field = new CLineEditX(this, kFields[i].title);
        field->Attach(m_placeholders[i], kFields[i].kind, 0, kFields[i].decimals);
        field->SetRange(0.0, kFields[i].upper);
        field->SetDouble(values[i], kFields[i].decimals);
        m_fields[i] = field;
    }
}

void CVRNalveValveCalibration::onOkClick()
{
    // The fields are created together in init, so the first one being set means that all are.
    if (g_pPreferences && m_fields[0]) {
        CPreferences& p = *g_pPreferences;
        // The combo gives a position in the list, not the stored type, so it is translated back
        // here.
        p.m_nalveValveType.Set(StoredValveType(valveType->currentIndex()));
        p.m_nalveValveResponse1.Set(Rounded(m_fields[eResponse1]->GetDouble()));
        p.m_nalveValveResponse2.Set(Rounded(m_fields[eResponse2]->GetDouble()));
        p.m_nalveResponseThreshold.Set(Rounded(m_fields[eThreshold]->GetDouble()));
        p.m_nalveZeroFlowOffset.Set(Rounded(m_fields[eZeroFlowOffset]->GetDouble()));
        p.m_nalvePwmFrequency.Set(Rounded(m_fields[eFrequency]->GetDouble()));
        // Not passed through Rounded like the others: the field takes one decimal, and dividing by
        // kGainFactor returns it to the stored scale.
        p.m_nalvePwmGain.Set(m_fields[eGain]->GetDouble() / kGainFactor);
    }
    // After the last Set, so that the reload finds the new figures. It is also reached when
    // nothing was stored, and skipped when no driver is found.
    if (CVRNalve* nalve = NalveForms::FindDriver())
        nalve->ReloadSettings();
    accept();
}

void CVRNalveValveCalibration::onCancelClick()
{
    reject();
}
