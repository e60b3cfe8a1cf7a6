#ifndef PLUGINS_PDCONTROL_KELTOCHANNELPRODUCTLEVELDIALOG_H
#define PLUGINS_PDCONTROL_KELTOCHANNELPRODUCTLEVELDIALOG_H

// How much product one channel's container holds. While a field is open the
// operator updates the level (refill, reset, top-up or a typed value) and may
// zero the accumulated amount; OK sends what was changed to the master.
// While no field is open the container's capacity, reset level and partial
// refill are edited instead and stored in the channel's settings.
//
// Built without parent; SetChannel decides whether it is shown (1) or
// dropped unseen (2). GUI thread only.

#include "core/GUI/BaseDialog.h"
#include "utilities/Unit.h"

#include <QString>
#include <QTimer>

class CKelto;
class CMasterSwitchDialog;
class CNumberEdit;
class ConfigItem;
class QLabel;
class QPushButton;

class KeltoChannelProductLevelDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit KeltoChannelProductLevelDialog(QWidget* parent = nullptr, const char* name = nullptr,
                                            bool modal = true, Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~KeltoChannelProductLevelDialog() override;

    // 1: ready to be shown; 2: not to be shown (the operator gave up on the
    // master switch, or there is no channel node or no manager while a field
    // is open).
    virtual int SetChannel(int channel, ConfigItem* channelNode);

    // The manager used (tests hand their own; null: none).
    void SetKelto(CKelto* kelto) { m_pKelto = kelto; }
    CMasterSwitchDialog* MasterSwitchBox() const { return m_pMasterSwitchDialog; }

public slots:
    virtual void onOkClick();
    virtual void onRefillClick();
    virtual void onResetClick();
    virtual void onTopupClick();
    virtual void onZeroAccumulatorClick();
    virtual void onValueChanged();
    virtual void onTimeoutCheckMasterSwitch();
    virtual void languageChange();

protected:
    virtual void UpdateRanges();
    virtual void ValidateValues();

private:
    void init();
    static bool IsFieldOpen();

    CKelto* m_pKelto = nullptr;
    int m_channel = -1;
    ConfigItem* m_channelNode = nullptr;
    int m_materialType = -1;
    CUnit m_displayUnit = kUnitRevolutionsPerMinute;
    CUnit m_masterUnit = kUnitRevolutionsPerMinute;
    QString m_unitsText;
    CMasterSwitchDialog* m_pMasterSwitchDialog = nullptr;
    QTimer m_masterSwitchTimer;
    // The level as shown at opening (display unit) and whether the
    // accumulated amount was zeroed by the button.
    double m_openedLevel = 0.0;
    bool m_zeroPressed = false;

    QLabel* descriptionLabel = nullptr;
    QLabel* accumulatedLevelTextLabel = nullptr;
    QLabel* accumulatedLevelValueLabel = nullptr;
    QLabel* accumulatedLevelUnitsLabel = nullptr;
    QPushButton* zeroAccumulatorButton = nullptr;
    QLabel* currentLevelLabel = nullptr;
    CNumberEdit* currentLevelEdit = nullptr;
    QPushButton* refillButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* topupButton = nullptr;
    QLabel* capacityLabel = nullptr;
    CNumberEdit* capacityEdit = nullptr;
    QLabel* resetLevelLabel = nullptr;
    CNumberEdit* resetLevelEdit = nullptr;
    QLabel* topupLabel = nullptr;
    CNumberEdit* topupEdit = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
