#ifndef TESTS_TEMPROOT_H
#define TESTS_TEMPROOT_H

// A fresh file-system root for one test: a temporary folder that every fixed
// path resolves into while the object lives; removed afterwards.

#include <string>

class TempRoot
{
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& dir() const { return m_dir; }
    // The real location of a fixed path inside this root.
    std::string path(const std::string& fixedPath) const;

    static std::string ReadFile(const std::string& realPath);
    static void WriteFile(const std::string& realPath, const std::string& content);

private:
    std::string m_dir;
    std::string m_previous;
};

// A temporary root with the program log open at its fixed path
// ("/var/log/ProgramLog.txt" inside the root); the log is closed first when
// the object goes, so no later test writes into a removed folder.
class LoggedTempRoot : public TempRoot
{
public:
    explicit LoggedTempRoot(int level = 8, int maximumSize = 0, unsigned int bufferCapacity = 8192);
    ~LoggedTempRoot();

    // The real path of the log file and its text so far.
    std::string logPath() const;
    std::string logText() const;
};

// The folder of the shared sample files, or empty when it is absent.
std::string SharedDataDir();

#endif
