/*
 * Points the program's root at a new temporary folder for one test and puts the earlier root back
 * afterwards. The logged variant builds on this: its base has switched the root before the log is
 * opened inside it.
 */
#include "TempRoot.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempRoot::TempRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelvan-test-XXXXXX").string();
    // Fills in the six X characters within the string's own buffer and creates the folder.
    char* made = ::mkdtemp(pattern.data());
    m_dir = made ? made : pattern;
    m_previous = Platform::Root();
    Platform::SetRoot(m_dir);
}

TempRoot::~TempRoot()
{
    Platform::SetRoot(m_previous);
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string TempRoot::path(const std::string& fixedPath) const
{
    // Plain joining, because the filesystem "/" operator would drop the root before an absolute
    // path such as "/var/log".
    return m_dir + fixedPath;
}

std::string TempRoot::ReadFile(const std::string& realPath)
{
    std::ifstream in(realPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TempRoot::WriteFile(const std::string& realPath, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(realPath).parent_path());
    std::ofstream out(realPath, std::ios::binary | std::ios::trunc);
    out << content;
}

LoggedTempRoot::LoggedTempRoot(int level, int maximumSize, unsigned int bufferCapacity)
{
    std::filesystem::create_directories(path("/var/log"));
    CProgramLog::SetLogLevel(level);
    CProgramLog::Init(logPath().c_str(), maximumSize, bufferCapacity);
}

LoggedTempRoot::~LoggedTempRoot()
{
    // Runs before the base destructor removes the folder.
    CProgramLog::Close();
}

std::string LoggedTempRoot::logPath() const
{
    return path("/var/log/ProgramLog.txt");
}

std::string LoggedTempRoot::logText() const
{
    return ReadFile(logPath());
}

std::string SharedDataDir()
{
    std::error_code ec;
    if (std::filesystem::is_directory(PELVAN_SHARED_DATA_DIR, ec))
        return PELVAN_SHARED_DATA_DIR;
    return std::string();
}
