// The password tool as an installer runs it: the password on standard input,
// a fresh root, then the display's own check of what was written.
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs the tool on the root with the text on its standard input; its exit code.
int RunTool(const TempRoot& root, const std::string& which, const std::string& input)
{
    const std::string command = "PELVAN_ROOT='" + root.dir() + "' '" SET_PASSWORD_PROGRAM "' " + which + " >/dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe)
        return -1;
    std::fwrite(input.data(), 1, input.size(), pipe);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetPasswordProgram, WritesHashesTheDisplayAccepts)
{
    LoggedTempRoot root;
    ASSERT_EQ(RunTool(root, "admin", "field day\n"), 0);
    ASSERT_EQ(RunTool(root, "master", "dealer only\n"), 0);
    const std::string file = TempRoot::ReadFile(root.path("/opt/Dravolt/Velcora/etc/Password.xml"));
    EXPECT_EQ(file.find("field day"), std::string::npos) << "no password in clear";
    EXPECT_NE(file.find("pbkdf2-sha256$"), std::string::npos) << file;

    CSystem::create();
    ASSERT_NE(g_pPreferences, nullptr);
    EXPECT_TRUE(g_pPreferences->CheckPassword(g_pPreferences->m_admin, "field day"));
    EXPECT_FALSE(g_pPreferences->CheckPassword(g_pPreferences->m_admin, "dealer only"));
    EXPECT_TRUE(g_pPreferences->CheckPassword(g_pPreferences->m_master, "dealer only"));
    CSystem::destroy();

    // A second run replaces the one password and keeps the other.
    ASSERT_EQ(RunTool(root, "admin", "harvest\n"), 0);
    CSystem::create();
    EXPECT_TRUE(g_pPreferences->CheckPassword(g_pPreferences->m_admin, "harvest"));
    EXPECT_TRUE(g_pPreferences->CheckPassword(g_pPreferences->m_master, "dealer only"));
    CSystem::destroy();
}

TEST(SetPasswordProgram, RefusesEmptyPasswordsAndUnknownWords)
{
    LoggedTempRoot root;
    EXPECT_NE(RunTool(root, "admin", "\n"), 0);
    EXPECT_NE(RunTool(root, "admin", ""), 0);
    EXPECT_NE(RunTool(root, "root", "secret\n"), 0);
    EXPECT_TRUE(TempRoot::ReadFile(root.path("/opt/Dravolt/Velcora/etc/Password.xml")).empty());
}

} // namespace
