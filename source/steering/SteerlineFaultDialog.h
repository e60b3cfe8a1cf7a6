#ifndef STEERING_STEERLINEFAULTDIALOG_H
#define STEERING_STEERLINEFAULTDIALOG_H

// One steering controller's faults from the fault log: the faults active now
// (newest first, or the controller's critical fault number when the log holds
// none) and its history. Accepted only when the operator confirms "Close &&
// Clear Faults" with active faults listed; the opener then clears that
// controller's faults. The history can be cleared in administration mode
// with a ready data card.

#include "core/GUI/BaseDialog.h"

#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class CSteerlineFaultDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineFaultDialog(QWidget* parent = nullptr, const char* name = nullptr);

    // What the root window runs when a steering manager asks for a
    // controller's faults to be shown: the form for that serial-number text;
    // the dialog result.
    static int Run(int controller, const QString& serialText);

public slots:
    virtual void ReinitializeScreenItems();
    virtual void RefreshFaultList();
    virtual void SetControllerSerialNumberString(QString text);
    virtual void onOKButton();
    virtual void onCloseButton();
    virtual void onClearHistory();
    virtual void languageChange();

private slots:
    virtual void onRefreshButton();

private:
    static QString ShownLine(QString line);
    static void AppendNewestFirst(const QStringList& lines, QListWidget* box);
    static void AppendUnreadable(const QString& text, QListWidget* box);

    QString m_SerialText;
    QStringList m_History;
    QStringList m_Active;

    QLabel* LabelActive = nullptr;
    QListWidget* listBoxActiveFaults = nullptr;
    QLabel* textLabel2 = nullptr;
    QListWidget* listBoxFaultHistory = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonRefresh = nullptr;
    QPushButton* buttonClearHistory = nullptr;
    QPushButton* buttonCloseClear = nullptr;
};

#endif
