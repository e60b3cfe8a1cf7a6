#ifndef PLUGINS_PDCONTROL_ALARMSSETUPDIALOG_H
#define PLUGINS_PDCONTROL_ALARMSSETUPDIALOG_H

// The alarm settings of one material: population alarms and their delays,
// the minimum row fail rate and the product level alarm. Which apply
// follows the material type and, for granular seed, whether every row of
// the row modules carries a blockage sensor. OK writes those that apply.

#include "core/GUI/BaseDialog.h"

class CNumberEdit;
class ConfigItem;
class QLabel;
class QPushButton;

class CAlarmsSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CAlarmsSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CAlarmsSetupDialog() override;

    void setMaterial(ConfigItem* material);

    // Every row of the current working set's row modules has a blockage
    // sensor (and there is at least one).
    static bool IsBlockageOnly();

public slots:
    void onOkClick();
    void onFieldValueChange() {}
    void languageChange();

private:
    void init();

    ConfigItem* m_material = nullptr;
    int m_materialType = 6;

    QLabel* highPopAlarmLabel = nullptr;
    CNumberEdit* highPopAlarmEdit = nullptr;
    QLabel* lowPopAlarmLabel = nullptr;
    CNumberEdit* lowPopAlarmEdit = nullptr;
    QLabel* highAlarmDelayLabel = nullptr;
    CNumberEdit* highAlarmDelayEdit = nullptr;
    QLabel* lowAlarmDelayLabel = nullptr;
    CNumberEdit* lowAlarmDelayEdit = nullptr;
    QLabel* rowFailRateLabel = nullptr;
    CNumberEdit* rowFailRateSeedsEdit = nullptr;
    QLabel* rowFailRateSeedsLabel = nullptr;
    CNumberEdit* rowFailRateSecsEdit = nullptr;
    QLabel* rowFailRateSecsLabel = nullptr;
    QLabel* productLevelAlarmLabel = nullptr;
    CNumberEdit* productLevelAlarmEdit = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
