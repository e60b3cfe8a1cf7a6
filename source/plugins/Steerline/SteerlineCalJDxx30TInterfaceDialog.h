#ifndef PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H

// The form that starts, follows and stops the controller's own calibration
// of its steering interface: Begin sends code 1 and polls the status four
// times a second, showing the controller's status text; Cancel, a status
// other than 1 (running) and closing the form send code 0. The first
// status after each Begin or stop is dropped, as it may predate it.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class QLabel;
class QPushButton;
class QTimer;

class cSteerlineCalJDxx30TInterfaceDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~cSteerlineCalJDxx30TInterfaceDialog() override;

    static constexpr int kPollMs = 250;

    bool IsRunning() const { return m_bRunning; }
    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void sendCalCommand(int code);

public slots:
    virtual void onButtonBeginCancel();
    virtual void onButtonOK();
    virtual void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();

    QPushButton* pushButtonOK;
    QPushButton* pushButtonBeginCancel;
    QLabel* textLabelInstructions;
    bool m_bSkipNextStatus = false;
    QTimer* m_pTimer = nullptr;
    bool m_bRunning = false;
};

#endif
