// The code keypad on a dictionary read from a card folder with LDL.XML:
// narrowing by typed digits, "Code not found", Backspace and Clear, picking
// by touch, and the warning and result 0 without the file.

#include "core/Field/DataDictionary.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace GuiHarness;

namespace {

const char* kLdl = "<modeloVerdal><l><n>Opcoes</n></l>"
                   "<l><n>Motivos de Parada</n><i><c>12</c><n>Rain</n></i><i><c>13</c><n>Refuel</n></i></l>"
                   "<l><n>Operadores</n><i><c>7</c><n>Ana</n></i></l></modeloVerdal>";

class CodeKeyboardTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = root.path("/mnt/cardext/Tillnav/Data Dictionary");
        std::filesystem::create_directories(folder);
    }
    void WriteLdl() { TempRoot::WriteFile(folder + "/LDL.XML", kLdl); }
    void Read() { dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder)); }
    QStringList Listed(CodeNumberKeyboard& k)
    {
        QStringList items;
        auto* list = k.findChild<QListWidget*>(QStringLiteral("listBoxEntries"));
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    void Press(CodeNumberKeyboard& k, const char* name)
    {
        Click(k.findChild<QPushButton*>(QLatin1String(name)));
    }

    LoggedTempRoot root;
    std::string folder;
    CDataDictionary dictionary;
};

} // namespace

TEST_F(CodeKeyboardTest, TypedDigitsNarrowTheListAndBackspaceWidensIt)
{
    WriteLdl();
    Read();
    CodeNumberKeyboard k(nullptr, "CodeNumberKeyboard", &dictionary);
    k.SetCategory(CDataDictionary::eStoppageReason);
    ShowFrameless(&k);
    auto* code = k.findChild<QLineEdit*>(QStringLiteral("lineEditCode"));
    auto* ok = k.findChild<QPushButton*>(QStringLiteral("buttonOkay"));
    EXPECT_EQ(Listed(k), QStringList({"12 - Rain", "13 - Refuel"}));
    EXPECT_FALSE(ok->isEnabled());
    Press(k, "button1");
    EXPECT_EQ(Listed(k), QStringList({"12 - Rain", "13 - Refuel"}));
    EXPECT_EQ(code->text(), "12 - Rain");
    EXPECT_EQ(code->selectedText(), "1");
    EXPECT_TRUE(ok->isEnabled());
    Press(k, "button3");
    EXPECT_EQ(Listed(k), QStringList({"13 - Refuel"}));
    Press(k, "button9");
    EXPECT_EQ(code->text(), "Code not found");
    EXPECT_FALSE(ok->isEnabled());
    Press(k, "button3"); // ignored until Backspace or Clear
    EXPECT_EQ(code->text(), "Code not found");
    Press(k, "buttonBackSpace");
    EXPECT_EQ(code->text(), "13 - Refuel");
    EXPECT_TRUE(ok->isEnabled());
    Press(k, "buttonBackSpace");
    Press(k, "buttonBackSpace"); // one digit left: acts as Clear
    EXPECT_EQ(code->text(), "");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(Listed(k).size(), 2);
    // The operator row shows in stoppage mode only.
    EXPECT_TRUE(k.findChild<QLineEdit*>(QStringLiteral("textEditOperator"))->isVisible());
    k.SetCategory(CDataDictionary::eOperator);
    EXPECT_FALSE(k.findChild<QLineEdit*>(QStringLiteral("textEditOperator"))->isVisible());
    EXPECT_EQ(k.GetTitleLabel()->text(), "Enter Operator Name");
}

TEST_F(CodeKeyboardTest, WithoutTheCodeFileItWarnsAndClosesWithNoResult)
{
    Read();
    CodeNumberKeyboard k(nullptr, "CodeNumberKeyboard", &dictionary);
    k.SetOperator(QStringLiteral("Ana"));
    QString warning;
    WhenModal([&](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>())
            warning += label->text();
        CloseModals();
    }, "CMessageBox");
    EXPECT_EQ(k.exec(), 0);
    EXPECT_TRUE(warning.contains("No Stoppage reasons defined.")) << warning.toStdString();
    EXPECT_EQ(k.GetOperator(), "Ana");
}

// The keypad the driver reads at a stop: its digits bold and at least the
// forms' body size, every other text at the body size, each digit drawn whole
// on its key, and the entries in the body size too.
TEST_F(CodeKeyboardTest, TheDigitsAreBoldAndTheTextsAtTheBodySize)
{
    WriteLdl();
    Read();
    CodeNumberKeyboard k(nullptr, "CodeNumberKeyboard", &dictionary);
    ShowFrameless(&k);
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        auto* key = k.findChild<QPushButton*>(QStringLiteral("button%1").arg(digit));
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(key->font().bold());
        EXPECT_GE(key->font().pixelSize(), 16);
        EXPECT_GE(key->fontMetrics().capHeight(), 11) << "the capitals a driver reads";
        EXPECT_LE(key->fontMetrics().horizontalAdvance(key->text()), key->width() - 8);
    }
    for (const char* name : {"buttonClear", "buttonBackSpace", "buttonOkay", "textLabelOperator", "listBoxEntries",
                             "lineEditCode", "textEditOperator"}) {
        SCOPED_TRACE(name);
        auto* widget = k.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr);
        EXPECT_GE(widget->font().pixelSize(), 16);
    }
}
