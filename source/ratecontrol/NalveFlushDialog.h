#ifndef RATECONTROL_NALVEFLUSHDIALOG_H
#define RATECONTROL_NALVEFLUSHDIALOG_H

// "Swiftarm Flush": while open (and the controller connected) every 20 ms
// the boom is commanded the flow-calibration speed and test rate with every
// section on; the form steps the driver itself. "OK" stores the tank volume
// left; closing it in any way switches the sections off.

#include "core/GUI/BaseDialog.h"

#include <QTimer>

class CVRNalve;
class QLabel;
class QPushButton;

class CNalveFlushDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 20;

    explicit CNalveFlushDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CNalveFlushDialog() override;

    // Asks the operator before a flush starts: true to go on.
    static bool ConfirmStart(QWidget* parent);

public slots:
    void setVRController(CVRNalve* pNalve);
    void onDoneClick();
    void onTimerTick();
    void languageChange();

private:
    void init();
    void destroy();

    CVRNalve* m_nalve = nullptr;
    QTimer m_timer;
    QLabel* textLabel2;
    QLabel* status;
    QLabel* textLabel2_3;
    QLabel* errorCode;
    QLabel* labelTankVolume;
    QLabel* textTankVolume;
    QLabel* labelCurrentFlow;
    QLabel* textCurrentFlow;
    QPushButton* doneButton;
};

#endif
