#ifndef PLUGINS_PDCONTROL_KELTOCHANNELCONFIGDIALOG_H
#define PLUGINS_PDCONTROL_KELTOCHANNELCONFIGDIALOG_H

// How one product channel's drive and sensor are built: drive type and
// frequency, input filter, flush and valve locking, sensor constant and gear
// ratio or the flow meter's K-factor, the rows or boom sections the channel
// serves with its width, "Channels as Sections", the latencies, and for
// anhydrous the measure (N or NH3) and the heat exchanger's maximum flow.
//
// The form edits only the channel node it is handed, and only on OK; what
// it shows depends on the channel's material type and position. GUI thread.

#include "core/GUI/BaseDialog.h"
#include "plugins/PDControl/KeltoConfig.h"

class CNumberEdit;
class ConfigItem;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class KeltoChannelConfigDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // The anhydrous K-factor is entered per cubic inch, stored per litre.
    static constexpr double kPulsesPerLitreFactor = 1000.0;
    static constexpr double kPulsesPerCubicInchFactor = 61023.74409473;
    // Mass of N in a mass of NH3.
    static constexpr double kNitrogenPerAmmonia = 0.82245279;
    static constexpr double kDefaultMaxFlowRate = 3357.52452065349; // kg/h of N

    explicit KeltoChannelConfigDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoChannelConfigDialog() override;

    virtual void setChannel(int channel, ConfigItem* node);
    virtual void updateLastRow();
    virtual void updateLastSection();

    // Drive type codes of the entries of the drive type list, in order.
    int driveTypeCode(int entry) const { return entry >= 0 && entry < m_driveTypeCount ? m_driveTypes[entry] : -1; }
    double rowSpacing() const { return m_rowSpacing; }

public slots:
    virtual void onOkClick();
    virtual void onNumberOfRowsEdit();
    virtual void onKFactorEdit();
    virtual void onNH3OrNSelect(int measure);
    virtual void onDriveTypeSelect(int entry);
    virtual void onNumberOfSectionsEdit();
    virtual void onChannelWidthEdit();
    virtual void languageChange();

protected:
    virtual void showRowRange(int rows);
    virtual void setupSections();
    virtual void showSectionRange(int sections);

private:
    void init();
    void setupRows();
    // Hands the channel the rows or sections left after the earlier
    // channels (free of them, before taken); the count it keeps.
    int allocate(CNumberEdit* edit, int free, int before, int own, int& first, int& last, const QString& noneLeft,
                 void (KeltoChannelConfigDialog::*showRange)(int));
    // The stored width, or the fallback where none is stored.
    void showWidth(double fallback);
    void fillDriveTypes();
    void loadImplement();
    int modelChannelCount();
    void showCoverageSwitching(bool show);
    void closeUpRows(bool anhydrous);

    SKeltoImplement m_implement;
    CKeltoConfig m_config{&m_implement};
    ConfigItem* m_channel = nullptr;
    int m_channelIndex = 0;
    int m_materialType = 5;
    int m_driveTypeItem = -1;
    int m_driveTypes[3] = {-1, -1, -1};
    int m_driveTypeCount = 0;
    int m_implementRows = 0;
    double m_rowSpacing = 0.0;
    double m_implementWidth = 0.0;
    bool m_haveImplement = false;
    int m_firstRow = 0;
    int m_lastRow = 0;
    int m_implementSections = 0;
    int m_firstSection = 0;
    int m_lastSection = 0;
    int m_anhydrousMeasure = 0;
    bool m_sectionView = false;

    QLabel* channelMaterialIcon = nullptr;
    QLabel* descriptionLabel = nullptr;
    QPushButton* newToolbarButton = nullptr;
    QPushButton* okButton = nullptr;
    QTabWidget* channelConfigTab = nullptr;
    QWidget* tabValveSettings = nullptr;
    QLabel* driveTypeLabel = nullptr;
    QComboBox* driveTypeSelect = nullptr;
    QLabel* driveFrequencyLabel = nullptr;
    CNumberEdit* driveFrequencyEdit = nullptr;
    QLabel* inputFilterLabel = nullptr;
    CNumberEdit* inputFilterEdit = nullptr;
    QLabel* flushEnableLabel = nullptr;
    QComboBox* flushEnableSelect = nullptr;
    QLabel* valveLockingLabel = nullptr;
    QComboBox* valveLockingSelect = nullptr;
    QWidget* tabConstants = nullptr;
    QLabel* sensorConstantLabel = nullptr;
    CNumberEdit* sensorConstantEdit = nullptr;
    QLabel* gearRatioLabel = nullptr;
    CNumberEdit* gearRatioEdit = nullptr;
    QLabel* kFactorLabel = nullptr;
    CNumberEdit* kFactorEdit = nullptr;
    QWidget* tabRowsSections = nullptr;
    QLabel* numberOfRowsLabel = nullptr;
    CNumberEdit* numberOfRowsEdit = nullptr;
    CNumberEdit* numberOfSectionsEdit = nullptr;
    QLabel* channelRowsLabel = nullptr;
    QLabel* channelRowRange = nullptr;
    QLabel* channelWidthLabel = nullptr;
    CNumberEdit* channelWidthEdit = nullptr;
    QLabel* coverageSwitchingLabel = nullptr;
    QComboBox* coverageSwitchingSelect = nullptr;
    QLabel* offDelayLabel = nullptr;
    CNumberEdit* offDelayEdit = nullptr;
    QLabel* onDelayLabel = nullptr;
    CNumberEdit* onDelayEdit = nullptr;
    QWidget* tabAnhydrous = nullptr;
    QLabel* NH3OrNSelectLabel = nullptr;
    QComboBox* NH3OrNSelector = nullptr;
    QLabel* maxFlowRateLabel = nullptr;
    CNumberEdit* maxFlowRateEdit = nullptr;
    // The rows-or-sections captions, shared by both views.
    QLabel* m_pCountLabel = nullptr;
    QLabel* m_pRangeCaption = nullptr;
    QLabel* m_pRangeLabel = nullptr;
};

#endif
