#ifndef PLUGINS_PDCONTROL_KELTOCHANNELSETUPDIALOG_H
#define PLUGINS_PDCONTROL_KELTOCHANNELSETUPDIALOG_H

// The channels of the working-set master: which material each carries, its
// control mode and precharge/delay (or, for the one channel the master only
// monitors, its population adjustment and filter), whether channels of one
// material are combined, and the doors to each channel's configuration and
// product level forms.
//
// Given its nodes, it checks every channel's material against the master's
// model and the monitor-only rules, warns once per kind of conflict and
// clears the offending assignments; while the model is unknown it changes
// nothing. It edits the channels in memory; the setup hub saves them.

#include "core/GUI/BaseDialog.h"

class CKelto;
class CNumberEdit;
class ConfigItem;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class KeltoChannelSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // validateMaterial's answers.
    enum ECode {
        eValid = 0,
        eAnhydrousChannel = 1,
        eOnlyAnhydrous = 2,
        eNoAnhydrous = 3,
        eNoSeeding = 4,
        eOnlyLiquid = 5,
        eOnlyGranular = 6,
        eOnlyGranularOrLiquid = 7,
        eInvalid = 8,
        eMonitorNeedsSeed = 10,
        eSeedTakenByMonitor = 11,
    };
    static constexpr int kCodeCount = 12;
    static constexpr int kMaterialEntries = 17; // "None" and 16 materials
    // The one granular type the multifunction model (11) applies.
    static constexpr int kMultifunctionGranularType = 3;

    explicit KeltoChannelSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoChannelSetupDialog() override;

    virtual void updateChannelList();
    virtual void updateMaterialList();
    virtual void updateControls(bool enable);
    virtual void showChannel(int channel);
    virtual int validateMaterial(int channel, int materialType);

    // The manager whose model counts (tests hand their own; null: none).
    void setKelto(CKelto* kelto) { m_pKelto = kelto; }
    int selectedChannel() const;
    // The model the checks use: the manager's, else the stored one.
    int systemModel();

public slots:
    virtual void setConfig(ConfigItem* channels, ConfigItem* materials);
    virtual void onChannelSelect(QListWidgetItem* item);
    virtual void onMaterialSelect(int index);
    virtual void onOkClick();
    virtual void onConfigurationClick();
    virtual void onControlModeSelect(int mode);
    virtual void onValueChanged();
    virtual void onProductLevelClick();
    virtual void onVirtualChannelsButtonStateChange(int state);
    virtual void languageChange();

private:
    void init();
    ConfigItem* channelNode(int channel) const;
    int channelCount() const;
    static QString Message(int code);

    CKelto* m_pKelto = nullptr;
    ConfigItem* m_channels = nullptr;
    ConfigItem* m_materialsNode = nullptr;
    int m_materialIndex[kMaterialEntries];
    int m_channelMaterialType = 6;

    QListWidget* channelList = nullptr;
    QLabel* materialLabel = nullptr;
    QComboBox* materialSelect = nullptr;
    QLabel* controlModeLabel = nullptr;
    QComboBox* controlModeSelect = nullptr;
    QLabel* timingAdjustmentLabel = nullptr;
    CNumberEdit* timingAdjustmentEdit = nullptr;
    QLabel* popAdjustLabel = nullptr;
    CNumberEdit* popAdjustEdit = nullptr;
    QLabel* popFilterLabel = nullptr;
    CNumberEdit* popFilterEdit = nullptr;
    QPushButton* configureChannel = nullptr;
    QPushButton* productLevelButton = nullptr;
    QPushButton* useVirtualChannelsButton = nullptr;
    QLabel* channelCombinedLabel = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
