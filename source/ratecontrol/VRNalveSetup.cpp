/*
 * Edits the boom, rate and tank settings through a table of entry fields. One field number ties it
 * all together: it picks the row in kFields, the preference key in StoredValue and Store, and the
 * widget in m_fields, so these must keep the same order. The constructor builds the empty form and
 * init then attaches the fields and loads them; without preferences the fields stay null, which
 * the button handlers test for. Entries wait in the fields until OK writes them and has the
 * controller reload, though a new capacity limits the two dependent volumes at once.
 */
#include "ratecontrol/VRNalveSetup.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveFlushDialog.h"
#include "ratecontrol/VRNalve.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// With this valve type the rate and tank groups are greyed out, leaving only the boom settings to
// edit.
constexpr int kSectionOnlyValveType = 10;
// Rates are kept in thousandths of the field's unit: 46.75 in the field is 46750 in the
// preferences.
constexpr double kThousandths = 1000.0;

// Each group in two columns of captions with their values beside them: the
// captions of a column start at one x, and each value keeps clear of the
// longest caption of its column.
constexpr int kLeftCaptionX = 24;
constexpr int kLeftCaptionWidth = 172;
// The left captions end at 24 + 172 = 196, 8 px before this, and the left values end at 204 + 114
// = 318, 12 px before the right captions.
constexpr int kLeftValueX = 204;
constexpr int kRightCaptionX = 330;
constexpr int kRightCaptionWidth = 140;
// The right captions end at 330 + 140 = 470, 4 px before this, and the values end at 474 + 114 =
// 588, inside the 617 px group.
constexpr int kRightValueX = 474;
constexpr int kValueWidth = 114;
constexpr int kRowHeight = 33;

constexpr QRect ValueAt(int x, int y)
{
    return QRect(x, y, kValueWidth, kRowHeight);
}

constexpr QRect LeftCaptionAt(int y)
{
    return QRect(kLeftCaptionX, y, kLeftCaptionWidth, kRowHeight);
}

constexpr QRect RightCaptionAt(int y)
{
    return QRect(kRightCaptionX, y, kRightCaptionWidth, kRowHeight);
}

// One entry field of the form: where it sits, how it is typed and limited.
struct SFieldSpec {
    // Rows follow the order of EField, since the form picks a row by field number; a new field
    // needs its row at the matching place.
    const char* title;
    const char* placeholder;
    int group; // 0 boom, 1 rate, 2 tank
    // Relative to the group box and not to the form, so rows in different groups may share the
    // same y.
    QRect geometry;
    int kind;
    int decimals;
    double upper; // < 0: the stored tank capacity
};

// The two rate fields are as wide as the tank fields, room for the largest
// rate with its unit ("5000.00 L/ha").
const SFieldSpec kFields[CVRNalveSetup::eFields] = {
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Valve On Latency (Seconds)"), "valveLatency", 0, ValueAt(kRightValueX, 24), eSeconds, 1, 10.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Valve Off Latency (Seconds)"), "valveLatencyOff", 0, ValueAt(kRightValueX, 72), eSeconds, 1, 10.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Rate 1"), "rate1", 1, ValueAt(kLeftValueX, 24), eVolumePerArea, 2, 5000.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Rate 2"), "rate2", 1, ValueAt(kLeftValueX, 64), eVolumePerArea, 2, 5000.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Rate Increment"), "rateIncrement", 1, ValueAt(kRightValueX, 24), eVolumePerArea, 2, 100.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Tank Capacity"), "tankVolume", 2, ValueAt(kLeftValueX, 24), eVolume, 2, 100000.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Current Volume"), "currentVolume", 2, ValueAt(kRightValueX, 24), eVolume, 2, -1.0},
    {QT_TRANSLATE_NOOP("CVRNalveSetup", "Enter Warning Level"), "warningLevel", 2, ValueAt(kLeftValueX, 64), eVolume, 2, -1.0},
};

// The stored value of each field, in the field's base unit.
double StoredValue(int field)
{
    // Used without a null test, here and in Store: the caller checks g_pPreferences first.
    CPreferences& p = *g_pPreferences;
    switch (field) {
    case CVRNalveSetup::eValveOn: return p.m_valveLatency.Get();
    case CVRNalveSetup::eValveOff: return p.m_valveLatencyOff.Get();
    case CVRNalveSetup::eRate1: return p.m_nalveRate1.Get() / kThousandths;
    case CVRNalveSetup::eRate2: return p.m_nalveRate2.Get() / kThousandths;
    case CVRNalveSetup::eRateIncrement: return p.m_nalveRateIncrement.Get() / kThousandths;
    case CVRNalveSetup::eCapacity: return p.m_fullTankVolume.Get();
    case CVRNalveSetup::eCurrent: return p.m_currentTankVolume.Get();
    // Stands for eWarning, the one field without a case of its own; Store does the same.
    default: return p.m_warningLevel.Get();
    }
}

// The counterpart of StoredValue, and the two must scale alike or a rate would change each time
// the form is opened and accepted. Rates are rounded to whole thousandths, so a product a hair
// below 46750 is still stored as 46750.
void Store(int field, double value)
{
    CPreferences& p = *g_pPreferences;
    switch (field) {
    case CVRNalveSetup::eValveOn: p.m_valveLatency.Set(value); break;
    case CVRNalveSetup::eValveOff: p.m_valveLatencyOff.Set(value); break;
    case CVRNalveSetup::eRate1: p.m_nalveRate1.Set(std::round(value * kThousandths)); break;
    case CVRNalveSetup::eRate2: p.m_nalveRate2.Set(std::round(value * kThousandths)); break;
    case CVRNalveSetup::eRateIncrement: p.m_nalveRateIncrement.Set(std::round(value * kThousandths)); break;
    case CVRNalveSetup::eCapacity: p.m_fullTankVolume.Set(value); break;
    case CVRNalveSetup::eCurrent: p.m_currentTankVolume.Set(value); break;
    default: p.m_warningLevel.Set(value); break;
    }
}

QLabel* GroupLabel(QWidget* group, const char* text, const char* name, const QRect& geometry)
{
    // A free function has no tr() of its own, so the class is named as the translation context.
    return FormWidgets::Label(group, QCoreApplication::translate("CVRNalveSetup", text), name, geometry);
}

} // namespace

CVRNalveSetup::CVRNalveSetup(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CVRNalveSetup", true)
{
    resize(640, 480);
    cancelButton = FormWidgets::Button(this, QString(), "cancelButton", QRect(12, 420, 128, 48));
    okButton = FormWidgets::Button(this, QString(), "okButton", QRect(496, 416, 128, 48));
    boomGroup = FormWidgets::Group(this, QString(), "boomGroup", QRect(8, 40, 617, 120));
    rateGroup = FormWidgets::Group(this, QString(), "rateGroup", QRect(8, 168, 617, 112));
    tankGroup = FormWidgets::Group(this, QString(), "tankGroup", QRect(8, 288, 617, 112));
    overlapSwitchingEnabled =
        FormWidgets::Placed<QComboBox>(boomGroup, "overlapSwitchingEnabled", QRect(kLeftValueX, 24, 72, 32));
    turnOffWhenStopped = FormWidgets::Placed<QComboBox>(boomGroup, "turnOffWhenStopped", QRect(kLeftValueX, 72, 72, 32));
    manualFlush = FormWidgets::Button(tankGroup, QString(), "manualFlush", QRect(kRightCaptionX, 65, 126, 32));
    refillTank = FormWidgets::Button(tankGroup, QString(), "refillTank", QRect(kRightValueX - 12, 65, 126, 32));
    // Same order as the group numbers in SFieldSpec: 0 boom, 1 rate, 2 tank.
    QGroupBox* groups[] = {boomGroup, rateGroup, tankGroup};
    for (int i = 0; i < eFields; ++i)
        m_placeholders[i] = FormWidgets::Placed<QWidget>(groups[kFields[i].group], kFields[i].placeholder, kFields[i].geometry);
    GroupLabel(boomGroup, "Boom Switching", "textLabel1_3", LeftCaptionAt(24));
    GroupLabel(boomGroup, "Turn Off When Stopped", "turnOffWhenStoppedLabel", LeftCaptionAt(72));
    GroupLabel(boomGroup, "Valve On Latency", "textLabel2", RightCaptionAt(24));
    GroupLabel(boomGroup, "Valve Off Latency", "textLabel2_2", RightCaptionAt(72));
    GroupLabel(rateGroup, "Rate 1 (default)", "textLabel4", LeftCaptionAt(24));
    GroupLabel(rateGroup, "Rate 2", "textLabel4_2", LeftCaptionAt(64));
    GroupLabel(rateGroup, "Rate Increment", "textLabel1_2", RightCaptionAt(24));
    GroupLabel(tankGroup, "Tank Capacity", "textLabel6", LeftCaptionAt(24));
    GroupLabel(tankGroup, "Warning Level", "textLabel6_2", LeftCaptionAt(64));
    GroupLabel(tankGroup, "Current Volume", "textLabel6_3", RightCaptionAt(24));
    // Fills the combos, so it has to run before init selects an item in them.
    languageChange();
    connect(cancelButton, &QPushButton::clicked, this, &CVRNalveSetup::onCancelClick);
    connect(okButton, &QPushButton::clicked, this, &CVRNalveSetup::onOkClick);
    connect(manualFlush, &QPushButton::clicked, this, &CVRNalveSetup::onManualFlushClick);
    connect(refillTank, &QPushButton::clicked, this, &CVRNalveSetup::onRefillTankClick);
    init();
}

void CVRNalveSetup::languageChange()
{
    setWindowTitle(tr("VRNalveSetup"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    boomGroup->setTitle(tr("Boom"));
    rateGroup->setTitle(tr("Rate"));
    tankGroup->setTitle(tr("Tank"));
    overlapSwitchingEnabled->clear();
    overlapSwitchingEnabled->addItems({tr("On"), tr("Off")});
    turnOffWhenStopped->clear();
    turnOffWhenStopped->addItems({tr("Yes"), tr("No")});
    manualFlush->setText(tr("Manual Flush"));
    refillTank->setText(tr("Refill Tank"));
}

void CVRNalveSetup::init()
{
    SetTitle(tr("Swiftarm Setup"));
    cancelButton->setGeometry(10, 420, 128, 48);
    okButton->setGeometry(500, 420, 128, 48);
    // Returning here leaves every entry in m_fields null. The fields are made all together or not
    // at all, so a handler can test one of them to know about the rest.
    if (!g_pPreferences) {
        CProgramLog::Log(eLogWarning, "Swiftarm setup: no preferences");
        return;
    }
    const double capacity = g_pPreferences->m_fullTankVolume.Get();
    // A capacity of zero or below gives the limit 0, which keeps the range from running backwards.
    const double tankLimit = capacity > 0.0 ? capacity : 0.0;
    for (int i = 0; i < eFields; ++i) {
        const SFieldSpec& spec = kFields[i];
        auto* field = new CLineEditX(this, spec.title);
        field->Attach(m_placeholders[i], spec.kind, 0, 2);
        // With a stored capacity of 800, the current volume and the warning level get 0 to 800,
        // while the capacity itself may go up to its own 100000.
        field->SetRange(0.0, spec.upper < 0.0 ? tankLimit : spec.upper);
        field->SetDouble(StoredValue(i), spec.decimals);
        m_fields[i] = field;
        // Connected after the stored value is set, so loading the capacity does not call
        // TankVolumeChanged while the current volume and warning level fields are still to be
        // made.
        if (i == eCapacity)
            connect(field, &CLineEditX::ValueChanged, this, &CVRNalveSetup::TankVolumeChanged);
    }
    const bool rateValve = g_pPreferences->m_nalveValveType.Get() != kSectionOnlyValveType;
    // Disabling a group disables what is in it, for the tank group the flush and refill buttons
    // too. OK still stores the fields of a disabled group.
    rateGroup->setEnabled(rateValve);
    tankGroup->setEnabled(rateValve);
    overlapSwitchingEnabled->setCurrentIndex(g_pPreferences->m_boomSwitchingEnabled.Get() ? 0 : 1);
    turnOffWhenStopped->setCurrentIndex(g_pPreferences->m_turnOffWhenStopped.Get() ? 0 : 1);
}

// The controller is only pointed to and not owned, so it must outlive the form. With none set, OK
// still stores but nothing is reloaded, and the manual flush does nothing.
void CVRNalveSetup::setVRController(CVRNalve* pNalve)
{
    m_nalve = pNalve;
}

void CVRNalveSetup::onCancelClick()
{
    reject();
}

void CVRNalveSetup::onOkClick()
{
    // The first field stands for all of them. With nothing loaded there is nothing to store, so OK
    // ends the form as Cancel would.
    if (!g_pPreferences || !m_fields[0]) {
        reject();
        return;
    }
    g_pPreferences->m_boomSwitchingEnabled.Set(overlapSwitchingEnabled->currentIndex() == 0);
    g_pPreferences->m_turnOffWhenStopped.Set(turnOffWhenStopped->currentIndex() == 0);
    // Stores every field, changed or not.
    for (int i = 0; i < eFields; ++i)
        Store(i, m_fields[i]->GetDouble());
    static const char* const kEdited[] = {"Target Rate1: %.2f (edited)", "Target Rate2: %.2f (edited)",
                                          "Target Rate increment: %.2f (edited)"};
    // Logs only the rates that were edited. The texts are in field order from eRate1, so
    // eRateIncrement, two places on, takes the third.
    for (int i = eRate1; i <= eRateIncrement; ++i) {
        if (m_fields[i]->IsChanged())
            CProgramLog::Log(eLogInfo, kEdited[i - eRate1], m_fields[i]->GetDouble());
    }
    // After the last Set, so that the controller reloads the complete new settings.
    if (m_nalve)
        m_nalve->ReloadSettings();
    accept();
}

void CVRNalveSetup::onRefillTankClick()
{
    if (!g_pPreferences || !m_fields[eCapacity])
        return;
    // Takes the capacity as it stands in the field, even one not yet stored by OK. This write is
    // immediate, and Cancel does not undo it.
    g_pPreferences->m_currentTankVolume.Set(m_fields[eCapacity]->GetDouble());
    // Read back from the preference, so the field shows what was really stored.
    m_fields[eCurrent]->SetDouble(g_pPreferences->m_currentTankVolume.Get(), 2);
}

void CVRNalveSetup::onManualFlushClick()
{
    if (!m_nalve || !g_pPreferences || !m_fields[eCurrent])
        return;
    // The boom sprays through every section: the operator says so first.
    if (!CNalveFlushDialog::ConfirmStart(this))
        return;
    CNalveFlushDialog flush(this);
    flush.setVRController(m_nalve);
    // A refill writes the volume without a reload, so the controller is brought up to date before
    // the flush. Entries still waiting for OK are not in the preferences yet and play no part in
    // it.
    m_nalve->ReloadSettings();
    flush.exec();
    // Shows the stored volume once the flush dialog has closed, in place of anything typed in the
    // field but not yet accepted.
    m_fields[eCurrent]->SetDouble(g_pPreferences->m_currentTankVolume.Get(), 2);
}

// With a capacity of 500, a volume of 800 brings up the box and becomes 500, then the range
// becomes 0 to 500. A volume equal to the capacity passes without a box, and a larger capacity
// just widens the range.
void CVRNalveSetup::LimitToCapacity(CLineEditX* field, double capacity, const QString& text)
{
    if (capacity < field->GetDouble()) {
        CMessageBox::InformationCustom(this, text, tr("OK"));
        field->SetDouble(capacity, 2);
    }
    field->SetRange(0.0, capacity);
}

// Runs when the capacity field reports a change. The volumes are handled one after the other, so a
// capacity below both shows two boxes. Setting them does not lead back here, as only the capacity
// field is connected.
void CVRNalveSetup::TankVolumeChanged()
{
    const double capacity = m_fields[eCapacity]->GetDouble();
    LimitToCapacity(m_fields[eCurrent], capacity,
                    tr("Tank Capacity is less than Current Volume.\n\nThe Current Volume will be altered."));
    LimitToCapacity(m_fields[eWarning], capacity,
                    tr("Tank Capacity is less than Warning Level.\n\nThe Warning Level will be altered."));
}
