#ifndef CORE_GUI_VEHICLEFORMS_H
#define CORE_GUI_VEHICLEFORMS_H

// The steering controller's vehicle forms that the vehicle setup page opens,
// in their least form: the vehicle settings (with the dividozor, wheel-speed
// and gear-lever sensor buttons the page enables) and the TAP parameter form;
// the profile choice is CEditVehicleDialog. Each is built without parent and
// run modally.

#include "core/GUI/BaseDialog.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/SteeringDialog.h"

#include <QStringList>

class CLineEditX;
class QLabel;
class QPushButton;
class QTimer;

class CVehicleSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    CVehicleSettingsDialog();
    // 1 the vehicle's controller, 4 the implement's (implement captions).
    void SetController(int controller);
    int GetController() const { return m_nController; }

private:
    int m_nController = 1;
};

// Reads and writes one controller parameter at a time by its label. A new
// label is read at once; "set value" writes "label: value text". Only the
// answer of the form's controller for the label asked for is shown; the
// form's own requests, which the bus brings back, are not answers. Labels
// and values that hold a ':' or a line break would name a further parameter
// on the controller's link and are refused.
class SteerlineTAPdialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit SteerlineTAPdialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                                Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~SteerlineTAPdialog() override;

    static constexpr int kTimeoutMs = 1000;
    // Labels entered in any opening, for the keyboard's suggestions.
    static const QStringList& Suggestions() { return s_Suggestions; }
    // False for a text that the controller's link would split.
    static bool IsSafeText(const QString& text);
    bool WasValueWritten() const { return m_bWritten; }
    virtual void OnTAPMessage(SThreadedMessagePtr message);

public slots:
    void LabelChanged();
    void ValueChanged();
    void onGetTAPValue();
    void onSetTAPValue();
    void onbuttonOkay();
    void onButtonCancel();
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void StartRequest(int code, const QString& value);

    QLabel* textLabel1 = nullptr;
    QLabel* textLabel1_2 = nullptr;
    QLabel* rawTap = nullptr;
    QWidget* lineEditTAPLabel = nullptr;
    QWidget* lineEditTAPValue = nullptr;
    QPushButton* buttonGetValue = nullptr;
    QPushButton* buttonSetValue = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    CLineEditX* m_pLabel = nullptr;
    CLineEditX* m_pValue = nullptr;
    QTimer* m_pTimer = nullptr;
    QString m_PendingLabel;
    bool m_bWritten = false;

    static QStringList s_Suggestions;
};

#endif
