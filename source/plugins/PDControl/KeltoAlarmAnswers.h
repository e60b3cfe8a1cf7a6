#ifndef PLUGINS_PDCONTROL_KELTOALARMANSWERS_H
#define PLUGINS_PDCONTROL_KELTOALARMANSWERS_H

// The driver's answers to the product-control manager's alarm boxes: it
// listens to the message-box answers on the bus (type 15) and, for a box
// the manager opened for one of the master's alarms, has the manager clear
// that alarm at the master. Answers to every other box (the manager's own
// notices among them) are left alone. Lives on the GUI thread.

#include "core/GUI/WindowSubscription.h"

#include <QObject>

class CKelto;

class CKeltoAlarmAnswers : public QObject
{
public:
    explicit CKeltoAlarmAnswers(CKelto& manager);
    ~CKeltoAlarmAnswers() override;

protected:
    void customEvent(QEvent* event) override;

private:
    CKelto& m_manager;
    CWindowSubscription m_subscription;
};

#endif
