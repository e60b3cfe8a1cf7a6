// The data dictionary editor on a card folder: the default file it
// creates, New (first in its section, duplicates by case refused, names the
// reader would change refused), Delete, and the whole file written on OK
// and read back by the application's reader.

#include "core/Field/DataDictionary.h"
#include "core/Forms/DataDictionarySetup.h"
#include "core/GUI/GuiServices.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace GuiHarness;

namespace {

class CScriptedSetup : public CDataDictionarySetup
{
public:
    using CDataDictionarySetup::CDataDictionarySetup;
    QStringList answers;
    QStringList prompts;

protected:
    bool AskText(const QString& prompt, const QString&, QString& answer) override
    {
        prompts << prompt;
        if (answers.isEmpty())
            return false;
        answer = answers.takeFirst().trimmed();
        return true;
    }
};

class DataDictionarySetupTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = root.path("/mnt/cardext/Tillnav/Data Dictionary");
        std::filesystem::create_directories(folder);
        SGuiServices services;
        services.dataDictionary = [this] { return &dictionary; };
        services.reloadDataDictionary = [this] {
            ++reloads;
            dictionary.Clear();
            dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder));
        };
        GuiServices::Install(services);
    }
    void TearDown() override
    {
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    QTreeWidgetItem* Section(CDataDictionarySetup& form, int index) { return form.Tree()->topLevelItem(index); }
    QString Warned(const std::function<void()>& action)
    {
        QString text;
        WhenModal([&](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>())
                text += label->text();
            CloseModals();
        }, "CMessageBox");
        action();
        return text;
    }

    LoggedTempRoot root;
    std::string folder;
    CDataDictionary dictionary;
    int reloads = 0;
};

} // namespace

TEST_F(DataDictionarySetupTest, WithoutAFileTheDefaultIsWrittenAndOkWithoutChangeWritesNothing)
{
    CScriptedSetup form;
    EXPECT_EQ(TempRoot::ReadFile(folder + "/KVD_DataDictionary.txt"),
              "[Client]\r\n[Farm]\r\n[Field]\r\n[Event]\r\n[Operator]\r\n[Material]");
    ASSERT_EQ(form.Tree()->topLevelItemCount(), 25);
    EXPECT_EQ(Section(form, 24)->text(0), "Stoppage Reason");
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("editButton"))->isEnabled());
    form.OkButtonClicked();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(TempRoot::ReadFile(folder + "/KVD_DataDictionary.txt"),
              "[Client]\r\n[Farm]\r\n[Field]\r\n[Event]\r\n[Operator]\r\n[Material]");
}

TEST_F(DataDictionarySetupTest, NewEntriesGoFirstDuplicatesAndUnreadableNamesAreRefusedAndOkWritesAll)
{
    TempRoot::WriteFile(folder + "/KVD_DataDictionary.txt", "[Operator]\r\nAna\r\n");
    dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder));
    CScriptedSetup form;
    form.Tree()->setCurrentItem(Section(form, 4));
    form.answers = QStringList{"  Ben "};
    form.newButtonClicked();
    EXPECT_EQ(form.prompts.value(0), "Enter a new Operator");
    ASSERT_EQ(Section(form, 4)->childCount(), 2);
    EXPECT_EQ(Section(form, 4)->child(0)->text(0), "Ben");
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("editButton"))->isEnabled());
    form.answers = QStringList{"ANA"};
    EXPECT_EQ(Warned([&] { form.newButtonClicked(); }), "ANA already exists for Operator");
    form.answers = QStringList{"a/b"};
    EXPECT_FALSE(Warned([&] { form.newButtonClicked(); }).isEmpty());
    EXPECT_EQ(Section(form, 4)->childCount(), 2);
    form.OkButtonClicked();
    EXPECT_EQ(reloads, 1);
    const std::string text = TempRoot::ReadFile(folder + "/KVD_DataDictionary.txt");
    EXPECT_EQ(text.substr(0, 13), "[Client]\r\n\r\n[");
    EXPECT_NE(text.find("[Operator]\r\nBen\r\nAna\r\n\r\n[Operator EPA#]\r\n\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 21), "[Stoppage Reason]\r\n\r\n");
    EXPECT_EQ(dictionary.GetSection(4), QStringList({"Ben", "Ana"}));
}

TEST_F(DataDictionarySetupTest, DeletingTheFirstEntryLeavesItsSectionSelected)
{
    TempRoot::WriteFile(folder + "/KVD_DataDictionary.txt", "[Farm]\r\nHome\r\n");
    dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder));
    CScriptedSetup form;
    form.Tree()->setCurrentItem(Section(form, 1)->child(0));
    WhenModal([](QWidget* box) { Click(FindButton(box, QStringLiteral("Yes"))); }, "CMessageBox");
    form.deleteButtonClicked();
    EXPECT_EQ(Section(form, 1)->childCount(), 0);
    EXPECT_EQ(form.Tree()->currentItem(), Section(form, 1));
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("deleteButton"))->isEnabled());
}

// The one column spans the view and no more: entries that fit need no
// sideways scrolling, so no scroll bar takes a row of the tree.
TEST_F(DataDictionarySetupTest, EntriesThatFitNeedNoSidewaysScrollBar)
{
    TempRoot::WriteFile(folder + "/KVD_DataDictionary.txt", "[Farm]\r\nNorth block\r\n");
    dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder));
    CScriptedSetup form;
    GuiHarness::ShowFrameless(&form);
    GuiHarness::ProcessEvents(20);
    QTreeWidget* tree = form.Tree();
    EXPECT_TRUE(tree->verticalScrollBar()->isVisible()) << "25 sections fill more than the view";
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(tree->columnWidth(0), tree->viewport()->width()) << "a chosen row's highlight spans the view";
    form.hide();
}
