#ifndef TESTS_FIELDFILES_DBASETESTSUPPORT_H
#define TESTS_FIELDFILES_DBASETESTSUPPORT_H

// Shared pieces of the table tests: a mounted host data card inside a fresh
// root with the program log open in it, byte helpers, and the
// independent dBase readers run with an argument vector.

#include "platform/Card.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

class CardTest : public ::testing::Test
{
public:
    static std::uint32_t U32(const std::string& b, std::size_t at)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
    }
    static unsigned U16(const std::string& b, std::size_t at)
    {
        return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
    }

protected:
    void SetUp() override
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        m_card = Platform::Card::MountPoint();
    }
    void TearDown() override
    {
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
    }

    // A real path on the card.
    std::string Card(const std::string& name) const { return m_card + "/" + name; }
    QString QCard(const std::string& name) const { return QString::fromStdString(Card(name)); }
    std::string Log() const { return m_root.logText(); }
    static std::string Read(const std::string& path) { return TempRoot::ReadFile(path); }
    static void Write(const std::string& path, const std::string& bytes) { TempRoot::WriteFile(path, bytes); }


    LoggedTempRoot m_root{8, 1 << 22, 1024};
    std::string m_card;
};

// Runs an installed program with arguments (no shell); empty when absent.
inline bool RunTool(const QString& program, const QStringList& arguments, QString& output)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(exe, arguments);
    if (!process.waitForFinished(60000))
        return false;
    output = QString::fromLatin1(process.readAll());
    return process.exitStatus() == QProcess::NormalExit;
}

#endif
