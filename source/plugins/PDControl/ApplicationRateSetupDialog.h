#ifndef PLUGINS_PDCONTROL_APPLICATIONRATESETUPDIALOG_H
#define PLUGINS_PDCONTROL_APPLICATIONRATESETUPDIALOG_H

// The rate settings of one material: its rate limits and step, up to eight
// preset rates with one default, and what its type adds (seeds per
// revolution or per kilogram, RPM or flow limits, density, spreader
// constant). Preset changes reach the material at once; the other settings
// only on OK, and then only those the operator changed, so a value shown in
// other units is not rounded back into the record on every visit.

#include "core/GUI/BaseDialog.h"

#include <array>
#include <climits>
#include <utility>

class CNumberEdit;
class ConfigItem;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CApplicationRateSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxPresets = 8;
    // Seeds per pound in a seed per kilogram figure.
    static constexpr double kKilogramsPerPound = 0.453592;

    explicit CApplicationRateSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CApplicationRateSetupDialog() override;

    void setMaterial(ConfigItem* material);
    void updateLimits();
    void setDefaultPreset(int index, bool store);
    int defaultPreset() const { return m_defaultPreset; }

    // The rate unit kind of a material type (12, 24 or 25) and the rate the
    // first Add offers.
    static int RateKind(int materialType);
    static double FirstOfferedRate(int materialType);

public slots:
    void onOkClick();
    void onAddClick();
    void onSetDefaultClick();
    void onRemoveClick();
    void onPresetRateSelect(QListWidgetItem* item);
    void onNumberChange();
    void reloadPresetsList();
    void languageChange();

private:
    void init();
    ConfigItem* Presets();
    bool UsesRpmLimits() const { return m_materialType != 1 && m_materialType != 4; }

    ConfigItem* m_material = nullptr;
    int m_materialType = 6;
    int m_defaultPreset = INT_MAX;
    bool m_metric = true;
    // What loading showed, so that OK writes only what moved.
    double m_loaded[8] = {};
    // Caption and field of each row, in reading order; the type's rows are
    // stacked from the first row's y.
    std::array<std::pair<QWidget*, QWidget*>, 8> m_rows{};
    int m_rowsTop = 0;
    int m_rowStep = 0;

    QLabel* materialNameLabel = nullptr;
    QLabel* minRateLabel = nullptr;
    CNumberEdit* minRateEdit = nullptr;
    QLabel* maxRateLabel = nullptr;
    CNumberEdit* maxRateEdit = nullptr;
    QLabel* incDecLabel = nullptr;
    CNumberEdit* incDecEdit = nullptr;
    QLabel* densityLabel = nullptr;
    CNumberEdit* densityEdit = nullptr;
    QLabel* seedsPerRevOrRPMLabel = nullptr;
    CNumberEdit* seedsPerRevOrRPMEdit = nullptr;
    QLabel* minRPMOrFlowLimitLabel = nullptr;
    CNumberEdit* minRPMOrFlowLimitEdit = nullptr;
    QLabel* maxRPMOrFlowLimitLabel = nullptr;
    CNumberEdit* maxRPMOrFlowLimitEdit = nullptr;
    QLabel* spreaderConstantLabel = nullptr;
    CNumberEdit* spreaderConstantEdit = nullptr;
    QLabel* presetRatesLabel = nullptr;
    QListWidget* presetRatesList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* setDefaultButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
