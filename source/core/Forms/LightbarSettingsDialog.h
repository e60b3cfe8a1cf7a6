#ifndef CORE_FORMS_LIGHTBARSETTINGSDIALOG_H
#define CORE_FORMS_LIGHTBARSETTINGSDIALOG_H

// The six lightbar settings: look-ahead time, LED spacing, LED brightness,
// display mode, text message and mount. Without a steering system only the
// look-ahead time, the LED spacing and the display mode are offered. OK
// stores all six (the hidden ones as they stand) and announces the change on
// the bus (type 17, value 1), changed or not; Cancel keeps them.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLightbarSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr double kLongestLookAhead = 5.0;
    static constexpr double kNarrowestSpacing = 0.00254;
    static constexpr double kWidestSpacing = 0.6;
    // The settings-changed value the lightbar's listeners read again on.
    static constexpr int kLightbarSettingsChanged = 1;

    explicit CLightbarSettingsDialog(QWidget* parent = nullptr, const char* name = "CLightbarSettingsDialog");
    ~CLightbarSettingsDialog() override;

    CLineEditX* GetLookAheadField() const { return m_pLookAhead; }
    CLineEditX* GetSpacingField() const { return m_pSpacing; }
    CLineEditX* GetBrightnessField() const { return m_pBrightness; }

public slots:
    virtual void onOkay();
    virtual void onCancel();
    virtual void languageChange();

protected:
    virtual void SetUp();
    virtual void CleanUp() {}

private:
    bool m_steering = true;
    QLabel* m_pLookAheadLabel;
    QLineEdit* m_pLookAheadPlace;
    QLabel* m_pSpacingLabel;
    QLineEdit* m_pSpacingPlace;
    QLabel* m_pBrightnessLabel;
    QLineEdit* m_pBrightnessPlace;
    QLabel* m_pCorrectionLabel;
    QComboBox* m_pCorrection;
    QLabel* m_pTextLabel;
    QComboBox* m_pText;
    QLabel* m_pMountLabel;
    QComboBox* m_pMount;
    QPushButton* m_pCancel;
    QPushButton* m_pOk;
    CLineEditX* m_pLookAhead = nullptr;
    CLineEditX* m_pSpacing = nullptr;
    CLineEditX* m_pBrightness = nullptr;
};

#endif
