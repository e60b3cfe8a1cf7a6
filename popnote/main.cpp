// popnote: shows one message box for a shell script and tells, in its exit
// code, which button ended it (left 2, centre 1, right 0; 254 when it timed
// out or was rejected, 255 after the usage text).
//
// The command line is walked before the toolkit starts, so the usage text
// needs no display. "-qws" is skipped: there is no window server to start,
// and the platform plugin (QT_QPA_PLATFORM) decides where the box goes.

#include "CommandLine.h"
#include "MessageDialog.h"
#include "PopnoteRun.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    const SPopnoteCommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.showDialog) {
        PrintUsage(stdout);
        return kExitUsage;
    }
    const QString messageText = MessageText(commandLine);

    // The toolkit sees the whole, unchanged argument vector.
    QApplication app(argc, argv);
    PreparePopnoteApplication(app);
    CMessageDialog dialog(nullptr, nullptr, true);
    ApplyCommandLine(dialog, commandLine, messageText);
    return RunMessageDialog(dialog, commandLine.timeoutSeconds);
}
