// Entry of the tests that need the whole application: a fresh file-system
// root, the system object and the display's application object, built in the
// order the program builds them. Each test runs in its own process.
#include "core/PelvanApp.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TempRoot root;
    CProgramLog::SetLogLevel(14);
    CSystem::create();
    int result = 0;
    {
        CPelvanApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        CSystem::stop();
        CProgramLog::Close();
        CSystem::destroy();
    }
    return result;
}
