/*
 * Loads one material's alarm settings into number fields, hides the fields its type has no use
 * for, and writes the applicable ones back on OK. The constructor builds the widgets, then sets
 * texts, units, ranges and starting values; setMaterial must follow before OK has anything to
 * store. The material type read there is kept and steers both the loading and the saving. The
 * dialog edits the caller's configuration item directly, and does so in the OK handler alone.
 */
#include "plugins/PDControl/AlarmsSetupDialog.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/SetupFormParts.h"

#include "core/GUI/NumberEdit.h"
#include "utilities/Configuration.h"
#include "utilities/Unit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CAlarmsSetupDialog", text);
}

// The sensor kind handed to CountRowSensors when blockage sensors are counted.
constexpr int kBlockage = 2;

} // namespace

CAlarmsSetupDialog::CAlarmsSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CAlarmsSetupDialog", true)
{
    using namespace setupform;
    setFixedSize(640, 480);
    SRows rows{20, 260, 290, 170, 36, 46, kTitleHeight + 16};
    // The members go in by reference because they are still null here; the row helper fills them
    // in, and the connections and init below rely on that.
    auto row = [this, &rows](QLabel*& label, const char* labelName, CNumberEdit*& field, const char* fieldName,
                             const QString& title) { rows.Add(this, label, labelName, field, fieldName, title); };
    row(highPopAlarmLabel, "highPopAlarmLabel", highPopAlarmEdit, "highPopAlarmEdit",
        Tr("High population alarm (percentage of target rate)"));
    row(lowPopAlarmLabel, "lowPopAlarmLabel", lowPopAlarmEdit, "lowPopAlarmEdit",
        Tr("Low population alarm (percentage of target rate)"));
    row(highAlarmDelayLabel, "highAlarmDelayLabel", highAlarmDelayEdit, "highAlarmDelayEdit",
        Tr("High alarm delay (in seconds)"));
    row(lowAlarmDelayLabel, "lowAlarmDelayLabel", lowAlarmDelayEdit, "lowAlarmDelayEdit",
        Tr("Low alarm delay (in seconds)"));
    // The row fail rate reads as one line: seeds / seconds, each unit
    // (centred in its label) as near its field as "Seeds /" is to the seeds.
    const int fx = rows.fieldX, y = rows.y, rh = rows.height;
    rowFailRateLabel = Label(this, "rowFailRateLabel", rows.labelX, y, rows.labelWidth, rh);
    rowFailRateSeedsEdit = Number(this, "rowFailRateSeedsEdit", fx, y, 70, rh, Tr("Row fail rate - number of seeds"));
    rowFailRateSeedsLabel = Label(this, "rowFailRateSeedsLabel", fx + 72, y, 70, rh);
    rowFailRateSecsEdit =
        Number(this, "rowFailRateSecsEdit", fx + 144, y, 70, rh, Tr("Row fail rate - number of seconds"));
    rowFailRateSecsLabel = Label(this, "rowFailRateSecsLabel", fx + 216, y, 24, rh);
    // This row is placed by hand, so the row position has to be advanced by hand too; otherwise
    // the product level row would land on top of it.
    rows.y += rows.step;
    row(productLevelAlarmLabel, "productLevelAlarmLabel", productLevelAlarmEdit, "productLevelAlarmEdit",
        Tr("Product level alarm"));
    okButton = Button(this, "okButton", 510, 420, 120, 50);
    connect(okButton, &QPushButton::clicked, this, &CAlarmsSetupDialog::onOkClick);
    connect(highPopAlarmEdit, &CNumberEdit::valueChanged, this, &CAlarmsSetupDialog::onFieldValueChange);
    // Both calls dereference the labels and fields, so they have to come after the last widget is
    // created.
    languageChange();
    init();
}

CAlarmsSetupDialog::~CAlarmsSetupDialog() = default;

void CAlarmsSetupDialog::languageChange()
{
    setWindowTitle(Tr("Alarms Setup"));
    highPopAlarmLabel->setText(Tr("High Population Alarm"));
    lowPopAlarmLabel->setText(Tr("Low Population Alarm"));
    highAlarmDelayLabel->setText(Tr("High Alarm Delay"));
    lowAlarmDelayLabel->setText(Tr("Low Alarm Delay"));
    rowFailRateLabel->setText(Tr("Min Row Fail Rate"));
    rowFailRateSeedsLabel->setText(Tr("<p align=\"center\">Seeds /</p>"));
    rowFailRateSecsLabel->setText(Tr("<p align=\"center\">s</p>"));
    productLevelAlarmLabel->setText(Tr("Product Level Alarm"));
    okButton->setText(Tr("OK"));
}

// Prepares the fields for a dialog without a material. The product level starts in kilograms;
// setMaterial changes that unit for types 0 and 1 and leaves it for the others.
void CAlarmsSetupDialog::init()
{
    m_material = nullptr;
    SetTitle("Alarms Setup");
    highPopAlarmEdit->SetUnits(kUnitPercent);
    lowPopAlarmEdit->SetUnits(kUnitPercent);
    highAlarmDelayEdit->SetUnits(kUnitSeconds);
    lowAlarmDelayEdit->SetUnits(kUnitSeconds);
    rowFailRateSeedsEdit->SetUnits(kUnitNone);
    rowFailRateSecsEdit->SetUnits(kUnitNone);
    productLevelAlarmEdit->SetUnits(kUnitKilograms);
    highPopAlarmEdit->SetRange(0.0, 100.0);
    lowPopAlarmEdit->SetRange(0.0, 100.0);
    highAlarmDelayEdit->SetRange(0.0, 25.0);
    lowAlarmDelayEdit->SetRange(0.0, 25.0);
    rowFailRateSeedsEdit->SetIntRange(0, 99);
    rowFailRateSecsEdit->SetIntRange(0, 10);
    productLevelAlarmEdit->SetRange(0.0, 999999.99);
    // Each field shows a value with its unit from the start: the values a
    // material without alarm settings gets.
    highPopAlarmEdit->SetValue(20.0);
    lowPopAlarmEdit->SetValue(20.0);
    highAlarmDelayEdit->SetValue(5.0);
    lowAlarmDelayEdit->SetValue(5.0);
    rowFailRateSeedsEdit->SetInt(2);
    rowFailRateSecsEdit->SetInt(1);
    productLevelAlarmEdit->SetValue(0.0);
}

// Compares two counts from a freshly built configuration: 16 blockage sensors on 16 rows give
// true, 12 on 16 give false. The test against zero keeps a set with no rows and no sensors from
// passing as 0 == 0.
bool CAlarmsSetupDialog::IsBlockageOnly()
{
    CKeltoConfig config;
    const int blockage = config.CountRowSensors(kBlockage);
    return blockage != 0 && blockage == config.GetTotalRowCount();
}

// Type 6 stands for a material that cannot be edited. For every other type the item is read
// without a null check, so it must be a real one. Fields are hidden here but not shown again,
// which means the dialog expects one material in its lifetime.
void CAlarmsSetupDialog::setMaterial(ConfigItem* material)
{
    using setupform::ShowAll;
    m_material = material;
    m_materialType = CKeltoConfig::GetMaterialType(material);
    const int type = m_materialType;
    if (type == 6) {
        SetTitle("Alarms Setup: Invalid Material");
        // The search stays with direct children, as anything inside a number field disappears with
        // it. Neither test matches the OK button, so the dialog can still be closed.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if ((qobject_cast<QLabel*>(child) && child->objectName().endsWith("Label"))
                || qobject_cast<CNumberEdit*>(child))
                child->hide();
        }
        return;
    }
    // Types 0 and 2 have row and population alarms. The fallbacks given to the getters here and
    // below match the values init puts in the fields.
    if (type == 0 || type == 2) {
        rowFailRateSeedsEdit->SetInt(material->getInt("rates.row_fail_rate_seeds", 2));
        rowFailRateSecsEdit->SetInt(material->getInt("rates.row_fail_rate_seconds", 1));
        // Type 0 counts its product level in whole thousands of seeds, so range, unit and decimals
        // are switched before the value is loaded further down.
        if (type == 0) {
            productLevelAlarmEdit->SetRange(0.0, 99999.0);
            productLevelAlarmEdit->SetUnits(kUnitThousandSeeds);
            productLevelAlarmEdit->SetDecimals(0);
        }
    } else {
        // The remaining types keep just the product level row visible.
        ShowAll({rowFailRateLabel, rowFailRateSeedsEdit, rowFailRateSeedsLabel, rowFailRateSecsEdit,
                 rowFailRateSecsLabel, highPopAlarmLabel, highPopAlarmEdit, lowPopAlarmLabel, lowPopAlarmEdit,
                 highAlarmDelayLabel, highAlarmDelayEdit, lowAlarmDelayLabel, lowAlarmDelayEdit},
                false);
        if (type == 1)
            productLevelAlarmEdit->SetUnits(kUnitLitres);
    }
    // Comes after the unit and range changes above, so that the number is taken in the material's
    // own unit.
    productLevelAlarmEdit->SetValue(material->getDouble("rates.product_level_alarm", 0.0));
    if (type == 0 || type == 2) {
        highPopAlarmEdit->SetValue(material->getDouble("rates.high_population_alarm", 20.0));
        lowPopAlarmEdit->SetValue(material->getDouble("rates.low_population_alarm", 20.0));
        highAlarmDelayEdit->SetValue(material->getDouble("rates.high_alarm_delay", 5.0));
        lowAlarmDelayEdit->SetValue(material->getDouble("rates.low_alarm_delay", 5.0));
    }
}

// Type 0 stores all settings. Type 2 stores the row fail rate alone when every row has a blockage
// sensor, and otherwise the product level with the population alarms and delays. Other valid types
// store the product level.
void CAlarmsSetupDialog::onOkClick()
{
    const int type = m_materialType;
    if (m_material && type != 6) {
        // Asked at the moment of saving rather than remembered from setMaterial, so the sensor
        // configuration in force now decides what is written.
        const bool blockageOnly = IsBlockageOnly();
        if (type == 0 || (type == 2 && blockageOnly)) {
            m_material->setInt("rates.row_fail_rate_seeds", rowFailRateSeedsEdit->GetInt());
            m_material->setInt("rates.row_fail_rate_seconds", rowFailRateSecsEdit->GetInt());
        }
        if (type != 2 || !blockageOnly)
            m_material->setDouble("rates.product_level_alarm", productLevelAlarmEdit->GetValue());
        if (type == 0 || (type == 2 && !blockageOnly)) {
            m_material->setDouble("rates.high_population_alarm", highPopAlarmEdit->GetValue());
            m_material->setDouble("rates.low_population_alarm", lowPopAlarmEdit->GetValue());
            m_material->setDouble("rates.high_alarm_delay", highAlarmDelayEdit->GetValue());
            m_material->setDouble("rates.low_alarm_delay", lowAlarmDelayEdit->GetValue());
        }
    }
    // Reached without a material or with type 6 too; the dialog then closes as accepted with
    // nothing written.
    accept();
}
