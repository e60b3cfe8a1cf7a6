#ifndef PLUGINS_GDCONTROL_GDCONTROLPANEL_H
#define PLUGINS_GDCONTROL_GDCONTROLPANEL_H

// The levelling plugins' run-screen side-tab panels. The single-blade panel
// steps the blade offset (both blades when a second one runs), holds the
// bench buttons the plugin connects, and shows one page per levelling
// model: slope steps and the slope keypad for point and slope, the plane
// design button for the plane, the uphill side for contour. The tandem or
// dual panel steps each blade's offset on its own. GUI thread only.

#include <QWidget>

class CGDController;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

class CGDRunPanel : public QWidget
{
public:
    explicit CGDRunPanel(QWidget* parent = nullptr) : QWidget(parent) {}
    // Either may be null; (null, null) when the plugin stops.
    virtual void SetControllers(CGDController* primary, CGDController* secondary) = 0;
    virtual void Disengage() = 0;
    virtual void SetGpsOk(bool ok) = 0;
    virtual void UpdateOffsetLabel() {}
};

class CGDControlPanel : public CGDRunPanel
{
    Q_OBJECT

public:
    static constexpr double kSlopeLimit = 100.0;

    explicit CGDControlPanel(QWidget* parent = nullptr);

    void SetControllers(CGDController* primary, CGDController* secondary) override;
    void Disengage() override;
    void SetGpsOk(bool ok) override { m_gpsOk = ok; }
    void UpdateOffsetLabel() override;

    // The mean offset of the controllers set (0 with none).
    double GetOffset() const;
    void UpdateSlope();
    // The primary's height error, negated unless the uphill side is left.
    double GetLightbarValue() const;
    double GetSlopePercent() const { return m_slopePercent; }
    bool IsGpsOk() const { return m_gpsOk; }
    int CurrentPage() const;

    QPushButton* GetBenchButton() const { return m_pBench; }
    QPushButton* GetDeleteBenchButton() const { return m_pDeleteBench; }
    QPushButton* GetPlaneEditButton() const { return m_pDesign; }

public slots:
    void onOffsetUpClick();
    void onOffsetDownClick();
    void onSlopeUpClick();
    void onSlopeDownClick();
    void displayPointToSlopeDialog();

private:
    void StepSlope(double sign);

    QPushButton* m_pDesign;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pBench;
    QPushButton* m_pDeleteBench;
    QPushButton* m_pUpHillLeft;
    QPushButton* m_pUpHillRight;
    QPushButton* m_pSlopeUp;
    QPushButton* m_pSlopeDown;
    QPushButton* m_pEdit;
    QButtonGroup* m_pUpHillGroup;
    QLabel* m_pOffsetLabel;
    QLabel* m_pSlopeLabel;
    double m_slopeStep = 0.0;
    double m_slopePercent = 0.0;
    QStackedWidget* m_pStack;
    QPushButton* m_pCoarse;
    CGDController* m_pPrimary = nullptr;
    CGDController* m_pSecondary = nullptr;
    int m_gradeonModelType = 0;
    bool m_gpsOk = false;
};

class CGDTandemDualControlPanel : public CGDRunPanel
{
    Q_OBJECT

public:
    explicit CGDTandemDualControlPanel(QWidget* parent = nullptr);

    void SetControllers(CGDController* left, CGDController* right) override;
    void Disengage() override {}
    void SetGpsOk(bool) override {}
    // Both offsets written again (the display units changed).
    void UpdateOffsetLabel() override;

public slots:
    void onLeftOffsetUpClick();
    void onLeftOffsetDownClick();
    void onRightOffsetUpClick();
    void onRightOffsetDownClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Step(CGDController* controller, QAbstractButton* coarse, QLabel* label, bool up);
    static void ShowOffset(CGDController* controller, QLabel* label);

    QPushButton* m_pLeftCoarse;
    QPushButton* m_pRightCoarse;
    QPushButton* m_pLeftUp;
    QPushButton* m_pLeftDown;
    QPushButton* m_pRightUp;
    QPushButton* m_pRightDown;
    QLabel* m_pLeftLabel;
    QLabel* m_pRightLabel;
    CGDController* m_pLeft = nullptr;
    CGDController* m_pRight = nullptr;
};

#endif
