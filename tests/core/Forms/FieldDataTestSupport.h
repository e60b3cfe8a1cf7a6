#ifndef TESTS_CORE_FORMS_FIELDDATATESTSUPPORT_H
#define TESTS_CORE_FORMS_FIELDDATATESTSUPPORT_H

// The ground of the field data form tests: a temporary root with the
// program log, the card mounted on the host with the shell commands noted
// from a clean start, a field object, a current implement and fake services
// that count what the forms ask of the layers above them.

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/GUI/GuiServices.h"
#include "core/Operations/Implement.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/kestro_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

class FieldDataFixture : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        KestroHost::Reset();
        Platform::SystemInfo::Host::Reset();
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        Platform::Shell::Host::ClearCommands();
        InitDbfFieldDefinitions();
        CField::SetFieldChooser(nullptr);
        implement.setApplicationWidth(6.0);
        QDir().mkpath(CField::DataRoot());
        InstallServices();
    }
    void TearDown() override
    {
        GuiTest::TearDown();
        GuiServices::Uninstall();
        CField::SetFieldChooser(nullptr);
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        Platform::SystemInfo::Host::Reset();
        KestroHost::Reset();
    }

    void InstallServices()
    {
        SGuiServices s;
        s.appState = [this] { return state; };
        s.field = [this] { return &field; };
        s.isAdminMode = [this] { return adminMode; };
        s.requestAdminMode = [this](const QString& prompt) {
            prompts << prompt;
            adminMode = adminMode || passwordGiven;
            return passwordGiven;
        };
        s.requestAdminPassword = [this](const QString& prompt) {
            forcedPrompts << prompt;
            return passwordGiven;
        };
        s.prepareDataCard = [this] {
            ++prepareCalls;
            QDir().mkpath(CField::DataRoot());
        };
        s.currentImplement = [this]() -> const CImplement* { return &implement; };
        s.workingSetRefusesField = [this](QString* text) {
            if (workingSetRefuses && text)
                *text = workingSetText;
            return workingSetRefuses;
        };
        s.editEventAttributes = [this] { ++eventAttributeRuns; };
        s.closeCardFiles = [this] {
            ++closeCardFilesCalls;
            if (onCloseCardFiles)
                onCloseCardFiles();
        };
        s.reopenCardFiles = [this] {
            ++reopenCardFilesCalls;
            if (onReopenCardFiles)
                onReopenCardFiles();
        };
        s.reloadImplements = [this] { ++implementReloads; };
        s.reloadVarieties = [this] { ++varietyReloads; };
        s.reloadDataDictionary = [this] { ++dictionaryReloads; };
        s.reloadFeatureDictionaries = [this] { ++featureReloads; };
        GuiServices::Install(s);
    }

    // A real path below the root.
    std::string Real(const std::string& fixedPath) const { return root.path(fixedPath); }
    std::string Data(const std::string& rest) const { return Real("/mnt/cardext/Tillnav/Data/" + rest); }
    static void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }
    static void Write(const std::string& path, const std::string& text = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TempRoot::WriteFile(path, text);
    }
    static bool Exists(const std::string& path)
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    }

    LoggedTempRoot root {9};
    CField field;
    CImplement implement;
    int state = eNoField;
    bool adminMode = false;
    bool passwordGiven = true;
    QStringList prompts;
    QStringList forcedPrompts;
    int prepareCalls = 0;
    bool workingSetRefuses = false;
    QString workingSetText;
    int eventAttributeRuns = 0;
    int closeCardFilesCalls = 0;
    int reopenCardFilesCalls = 0;
    // What the program's card-file hooks do, when a test has files open.
    std::function<void()> onCloseCardFiles;
    std::function<void()> onReopenCardFiles;
    int implementReloads = 0;
    int varietyReloads = 0;
    int dictionaryReloads = 0;
    int featureReloads = 0;
};

#endif
