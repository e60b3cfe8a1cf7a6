/*
 * Takes one message box from parsed command line to exit code: the application-wide look is set
 * before the box is built, the box is then filled, and the last call blocks until a button or the
 * timer ends it.
 */
#include "PopnoteRun.h"

#include "DvDecoration.h"
#include "MessageDialog.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QTimer>

#include <chrono>

void PreparePopnoteApplication(QApplication& app)
{
    QFont::insertSubstitution(QStringLiteral("helvetica"), QStringLiteral("Nimbus Sans"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.installEventFilter(new CDvDecoration(&app));
}

void ApplyCommandLine(CMessageDialog& dialog, const SPopnoteCommandLine& commandLine, const QString& messageText)
{
    dialog.SetTitle(commandLine.title);
    dialog.SetText(messageText);
    dialog.SetIcon(commandLine.icon);
    const QStringList& buttons = commandLine.buttons;
    switch (buttons.size()) {
    case 1:
        dialog.SetButtons(false, true, false);
        dialog.SetButtonText(QString(), buttons.at(0), QString());
        break;
    case 2:
        dialog.SetButtons(true, false, true);
        // The label positions are left, centre, right, so entries "Yes" and "No" land left and
        // right, with an empty label for the hidden centre.
        dialog.SetButtonText(buttons.at(0), QString(), buttons.at(1));
        break;
    case 3:
        dialog.SetButtons(true, true, true);
        dialog.SetButtonText(buttons.at(0), buttons.at(1), buttons.at(2));
        break;
    default:
        break; // none, or more than the box has: its own three stay
    }
}

int RunMessageDialog(CMessageDialog& dialog, int timeoutSeconds)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    // Qt's default coarse timer may be off by 5%, a whole second in 20.
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &dialog, &QDialog::reject);
    // Zero also starts the timer, which then fires once exec() processes events; a negative value
    // leaves the box waiting indefinitely.
    if (timeoutSeconds >= 0)
        timeout.start(std::chrono::seconds(timeoutSeconds));
    // accept() sets the dialog's own result to 1 whatever was pressed: the
    // button's code is the one the box stored.
    if (dialog.exec() == QDialog::Accepted)
        return dialog.ResultCode();
    return kExitRejected;
}
