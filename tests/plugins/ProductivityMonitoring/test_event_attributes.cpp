// The event attributes form on a field object: the rows and what they show,
// OK writing every row back (unchanged rows as they were), Cancel writing
// nothing, the temperature in the chosen unit, and the operator row, which
// is the code keypad while the productivity plugin runs in code mode.

#include "core/DisplayStyle.h"
#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberKeyboard.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/ProductivityMonitoring/RecordKeepingEventAttributes.h"
#include "utilities/Configuration.h"

#include "../../core/GUI/InputTestSupport.h"
#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace GuiHarness;

namespace {

const char* kLdl = "<modeloVerdal><l><n>Opcoes</n></l>"
                   "<l><n>Motivos de Parada</n><i><c>12</c><n>Rain</n></i></l>"
                   "<l><n>Operadores</n><i><c>7</c><n>Ana</n></i><i><c>8</c><n>Bo</n></i></l></modeloVerdal>";

class EventAttributesTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = root.path("/mnt/cardext/Tillnav/Data Dictionary");
        std::filesystem::create_directories(folder);
        CEventRecord& r = field.GetEventRecord();
        r.m_Operator = QStringLiteral("Old <b>op</b>");
        r.m_OpEPA = QStringLiteral("EPA-1");
        r.m_Vehicle = QStringLiteral("Tractor 2");
        r.m_WindSpeed = QStringLiteral("12 km/h");
        r.m_Temper = 21.5;
        r.m_Humidity = 64.25;
        r.m_Custom4 = QStringLiteral("last");
        plugin = new CProductivityMonitoringPlugin;
        plugins.addPlugin(plugin);
    }
    void ReadDictionary(bool withCodes)
    {
        if (withCodes)
            TempRoot::WriteFile(folder + "/LDL.XML", kLdl);
        dictionary.ReadFolder(QStringLiteral("*.txt"), QString::fromStdString(folder));
    }
    // The plugin active in code mode (the setting absent means on).
    void CodeMode()
    {
        plugin->setConfiguration(&node);
        plugin->setActive(true);
    }
    std::unique_ptr<CRecordKeepingEventAttributes> Form()
    {
        return std::make_unique<CRecordKeepingEventAttributes>(nullptr, nullptr, &field, &plugins, &dictionary);
    }
    CClickableTextBox* OperatorBox(CRecordKeepingEventAttributes& form)
    {
        return form.findChild<CClickableTextBox*>(QStringLiteral("Edit Operator name"));
    }
    // Touches the operator box; pick runs on the code keypad, which is then closed.
    void UseKeypad(CRecordKeepingEventAttributes& form, const std::function<void(CodeNumberKeyboard*)>& pick)
    {
        bool seen = false;
        WhenModal([&](QWidget* w) {
            seen = true;
            pick(qobject_cast<CodeNumberKeyboard*>(w));
        }, "CodeNumberKeyboard");
        Click(OperatorBox(form));
        ProcessUntil([&] { return seen && !QApplication::activeModalWidget(); }, 5000);
        EXPECT_TRUE(seen);
    }

    LoggedTempRoot root;
    std::string folder;
    CDataDictionary dictionary;
    CField field;
    CPluginManager plugins;
    CProductivityMonitoringPlugin* plugin = nullptr;
    ConfigItem node{"ProductivityMonitoring"};
};

} // namespace

TEST_F(EventAttributesTest, ShowsTheRecordAndOkWritesItBackUnchanged)
{
    ReadDictionary(false);
    auto form = Form();
    ShowFrameless(form.get());
    EXPECT_EQ(form->objectName(), "CRecordKeepingEventAttributes");
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(form->GetTitleLabel()->text(), "Event Record Keeping");
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* cancel = form->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    EXPECT_EQ(ok->geometry(), QRect(500, 420, 128, 48));
    EXPECT_EQ(cancel->geometry(), QRect(12, 420, 128, 48));
    auto* view = form->findChild<QScrollArea*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->widget()->size(), QSize(616, 350 + 30 * 22));
    EXPECT_FALSE(form->IsOperatorCode());
    for (int row = 0; row < CRecordKeepingEventAttributes::kRowCount; ++row)
        ASSERT_NE(form->RowEdit(row), nullptr) << row;
    EXPECT_EQ(form->GetOperatorName(), "Old <b>op</b>");
    EXPECT_EQ(form->RowEdit(1)->GetString(), "EPA-1");
    EXPECT_EQ(form->RowEdit(7)->GetString(), "12 km/h");
    EXPECT_EQ(form->RowEdit(21)->GetString(), "last");
    // The last row sits at the bottom of the scrolled frame.
    EXPECT_EQ(form->RowEdit(21)->geometry().topLeft(), QPoint(250, 20 + 45 * 21));

    SEventInfo before;
    field.GetEventAttributes(before);
    Click(ok);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const CEventRecord& after = field.GetEventRecord();
    EXPECT_EQ(after.m_Operator, before.m_operator);
    EXPECT_EQ(after.m_OpEPA, before.m_OpEPA);
    EXPECT_EQ(after.m_Vehicle, before.m_Vehicle);
    EXPECT_EQ(after.m_WindSpeed, before.m_WindSpeed);
    EXPECT_EQ(after.m_Custom4, before.m_Custom4);
    EXPECT_DOUBLE_EQ(after.m_Temper, 21.5);
    EXPECT_DOUBLE_EQ(after.m_Humidity, 64.25);
}

TEST_F(EventAttributesTest, OkStoresEditedRowsAndCancelStoresNothing)
{
    ReadDictionary(false);
    {
        auto form = Form();
        form->RowEdit(4)->SetString(QStringLiteral("Sprayer cab"));
        form->RowEdit(14)->SetDouble(80.0, 2);
        form->SetOperatorName(QString());
        Click(form->findChild<QPushButton*>(QStringLiteral("cancelButton")));
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    EXPECT_EQ(field.GetEventRecord().m_Vehicle, "Tractor 2");
    EXPECT_DOUBLE_EQ(field.GetEventRecord().m_Humidity, 64.25);
    EXPECT_EQ(field.GetEventRecord().m_Operator, "Old <b>op</b>");

    auto form = Form();
    form->RowEdit(4)->SetString(QStringLiteral("Sprayer cab"));
    form->RowEdit(13)->SetDouble(-3.25, 2);
    form->RowEdit(14)->SetDouble(80.0, 2);
    form->SetOperatorName(QString()); // an empty text is stored as such
    Click(form->findChild<QPushButton*>(QStringLiteral("okButton")));
    const CEventRecord& r = field.GetEventRecord();
    EXPECT_EQ(r.m_Vehicle, "Sprayer cab");
    EXPECT_DOUBLE_EQ(r.m_Temper, -3.25);
    EXPECT_DOUBLE_EQ(r.m_Humidity, 80.0);
    EXPECT_EQ(r.m_Operator, "");
    EXPECT_EQ(r.m_OpEPA, "EPA-1");
}

TEST_F(EventAttributesTest, TemperatureIsShownInTheChosenUnitAndStoredInCelsius)
{
    ReadDictionary(false);
    CInputTestPreferences preferences;
    preferences.Converter().SetTemperatureUnits(eFahrenheit);
    field.GetEventRecord().m_Temper = 100.0;
    auto form = Form();
    EXPECT_TRUE(form->RowEdit(13)->text().startsWith("212.00")) << form->RowEdit(13)->text().toStdString();
    EXPECT_TRUE(form->RowEdit(14)->text().startsWith("64.25")) << form->RowEdit(14)->text().toStdString();
    Click(form->findChild<QPushButton*>(QStringLiteral("okButton")));
    EXPECT_DOUBLE_EQ(field.GetEventRecord().m_Temper, 100.0);
}

// A temperature or humidity nobody entered shows blank and stays not
// entered through OK; a value put in, 0 included, is stored.
TEST_F(EventAttributesTest, ConditionsNobodyEnteredStayNotEntered)
{
    ReadDictionary(false);
    field.GetEventRecord().m_Temper = 1e308;
    field.GetEventRecord().m_Humidity = 1e308;
    {
        auto form = Form();
        EXPECT_TRUE(form->RowEdit(13)->text().isEmpty()) << form->RowEdit(13)->text().toStdString();
        EXPECT_TRUE(form->RowEdit(14)->text().isEmpty()) << form->RowEdit(14)->text().toStdString();
        Click(form->findChild<QPushButton*>(QStringLiteral("okButton")));
    }
    EXPECT_EQ(1e308, field.GetEventRecord().m_Temper);
    EXPECT_EQ(1e308, field.GetEventRecord().m_Humidity);

    auto form = Form();
    form->RowEdit(14)->SetDouble(0.0, 2);
    Click(form->findChild<QPushButton*>(QStringLiteral("okButton")));
    EXPECT_EQ(1e308, field.GetEventRecord().m_Temper);
    EXPECT_EQ(0.0, field.GetEventRecord().m_Humidity);
}

// A temperature or humidity the driver clears on its keypad (Clear, then
// OK) is no reading any more: the row is blank and OK stores it as not
// entered, not as 0; a reading typed in after is stored.
TEST_F(EventAttributesTest, AReadingClearedOnTheKeypadIsStoredAsNotEntered)
{
    ReadDictionary(false);
    CInputTestPreferences preferences;
    preferences.Converter().SetTemperatureUnits(eFahrenheit);
    struct SCase
    {
        int row;
        double SEventInfo::*member;
    };
    const SCase cases[] = {{13, &SEventInfo::m_Temper}, {14, &SEventInfo::m_Humidity}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.row);
        field.GetEventRecord().m_Temper = 20.0;
        field.GetEventRecord().m_Humidity = 55.0;
        auto form = Form();
        ShowFrameless(form.get());
        ASSERT_FALSE(form->RowEdit(c.row)->text().isEmpty());
        bool keypad = false;
        WhenModal([&](QWidget* w) {
            auto* pad = qobject_cast<NumberKeyboard*>(w);
            ASSERT_NE(pad, nullptr);
            keypad = true;
            Click(pad->findChild<QPushButton*>(QStringLiteral("buttonClear")));
            Click(pad->GetOkKey());
        }, "NumberKeyboard");
        Click(form->RowEdit(c.row));
        ProcessUntil([&] { return keypad && !QApplication::activeModalWidget(); }, ScaledTimeoutMs(5000));
        ASSERT_TRUE(keypad);
        EXPECT_TRUE(form->RowEdit(c.row)->text().isEmpty()) << form->RowEdit(c.row)->text().toStdString();
        Click(form->findChild<QPushButton*>(QStringLiteral("okButton")));
        SEventInfo stored;
        field.GetEventAttributes(stored);
        EXPECT_EQ(stored.*c.member, 1e308);
        // The other reading stays as it was.
        EXPECT_NE(stored.m_Temper == 1e308, stored.m_Humidity == 1e308);
    }
}

TEST_F(EventAttributesTest, OperatorRowIsTheCodeBoxOnlyWhileThePluginRunsInCodeMode)
{
    ReadDictionary(true);
    struct SCase
    {
        bool active;
        int cct; // -1 absent, else the setting
        bool codeBox;
    };
    const SCase cases[] = {{false, -1, false}, {false, 1, false}, {true, 0, false}, {true, -1, true}, {true, 1, true}};
    for (const SCase& c : cases) {
        ConfigItem settings("ProductivityMonitoring");
        if (c.cct >= 0)
            settings.setBool("Enable Verdal CCT", c.cct == 1);
        plugin->setConfiguration(&settings);
        plugin->setActive(c.active);
        auto form = Form();
        EXPECT_EQ(form->IsOperatorCode(), c.codeBox) << c.active << " " << c.cct;
        EXPECT_EQ(OperatorBox(*form) != nullptr, c.codeBox);
        EXPECT_EQ(form->RowEdit(0) != nullptr, !c.codeBox);
        EXPECT_EQ(form->GetOperatorName(), "Old <b>op</b>");
        if (c.codeBox) { // a name is shown as typed, never as markup
            EXPECT_EQ(OperatorBox(*form)->textFormat(), Qt::PlainText);
        }
        plugin->setConfiguration(nullptr);
    }
}

TEST_F(EventAttributesTest, KeypadPickBecomesTheOperatorAndTheOperatorIdAtOnce)
{
    ReadDictionary(true);
    CodeMode();
    node.setString("Operator ID", "7 - Ana");
    auto form = Form();
    ShowFrameless(form.get());
    // Picked, then closed without OK: the entry is still taken.
    UseKeypad(*form, [](CodeNumberKeyboard* k) {
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->GetTitleLabel()->text(), "Enter Operator Name");
        Click(k->findChild<QPushButton*>(QStringLiteral("button8")));
        EXPECT_EQ(k->GetCode(), "8 - Bo");
        k->reject();
    });
    EXPECT_EQ(form->GetOperatorName(), "8 - Bo");
    EXPECT_EQ(node.getString("Operator ID", ""), "8 - Bo");
    // Cancelling the form keeps the record but not the operator ID.
    Click(form->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    EXPECT_EQ(field.GetEventRecord().m_Operator, "Old <b>op</b>");
    EXPECT_EQ(node.getString("Operator ID", ""), "8 - Bo");

    auto second = Form();
    ShowFrameless(second.get());
    // A keypad left on its not-found notice chooses nobody.
    UseKeypad(*second, [](CodeNumberKeyboard* k) {
        Click(k->findChild<QPushButton*>(QStringLiteral("button9")));
        EXPECT_EQ(k->GetCode(), "Code not found");
        k->reject();
    });
    EXPECT_EQ(second->GetOperatorName(), "Old <b>op</b>");
    UseKeypad(*second, [](CodeNumberKeyboard* k) {
        Click(k->findChild<QPushButton*>(QStringLiteral("button7")));
        k->accept();
    });
    Click(second->findChild<QPushButton*>(QStringLiteral("okButton")));
    EXPECT_EQ(field.GetEventRecord().m_Operator, "7 - Ana");
    EXPECT_EQ(node.getString("Operator ID", ""), "7 - Ana");
}

TEST_F(EventAttributesTest, KeypadClosedByTheMissingCodeFileKeepsTheOperator)
{
    ReadDictionary(false);
    CodeMode();
    node.setString("Operator ID", "7 - Ana");
    auto form = Form();
    ShowFrameless(form.get());
    bool warned = false;
    WhenModal([&](QWidget* keypad) {
        // The keypad's own check warns after its delay and closes it.
        WhenModal([&](QWidget*) {
            warned = true;
            CloseModals();
        }, "CMessageBox");
        Q_UNUSED(keypad);
    }, "CodeNumberKeyboard");
    Click(OperatorBox(*form));
    EXPECT_TRUE(ProcessUntil([&] { return warned && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(form->GetOperatorName(), "Old <b>op</b>");
    EXPECT_EQ(node.getString("Operator ID", ""), "7 - Ana");
}

// Touching a text row opens the on-screen keyboard titled after the row,
// with the row's dictionary list (none for the wind speeds) and no room for
// a 31st character.
TEST_F(EventAttributesTest, TextRowsOfferTheirListAndHoldThirtyCharacters)
{
    TempRoot::WriteFile(folder + "/KVD_DataDictionary.txt",
                        "[Vehicle]\r\nTractor 2\r\nHarvester\r\n\r\n[Wind Speed]\r\nCalm\r\n\r\n");
    ReadDictionary(false);
    ASSERT_EQ(dictionary.GetSection(8), QStringList({"Tractor 2", "Harvester"}));
    auto form = Form();
    ShowFrameless(form.get());
    struct SCase
    {
        int row;
        const char* title;
        QStringList offered;
    };
    const SCase cases[] = {{4, "Edit Vehicle", {"Tractor 2", "Harvester"}}, {7, "Edit Wind Speed", {}},
                           {8, "Edit Wind Gust Speed", {}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        QStringList offered;
        int longest = -1;
        WhenModal([&](QWidget* w) {
            auto* keyboard = qobject_cast<Keyboard*>(w);
            ASSERT_NE(keyboard, nullptr);
            title = keyboard->GetTitleLabel()->text();
            QComboBox* box = keyboard->GetSuggestionBox();
            for (int i = 0; box->isVisibleTo(keyboard) && i < box->count(); ++i)
                offered << box->itemText(i);
            keyboard->setSuggestions(nullptr); // type on the plain entry line
            Click(keyboard->GetClearKey());
            for (int i = 0; i < 31; ++i)
                Click(keyboard->GetLetterKey(0));
            longest = keyboard->GetText().size();
            keyboard->reject();
        }, "Keyboard");
        Click(form->RowEdit(c.row));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(longest, 30);
    }
}

// The rows lie on the form's teal; the entry fields keep the value
// field's own face, as on every other form, so that the driver sees where
// each value goes (an empty one too).
TEST_F(EventAttributesTest, EntryFieldsKeepTheirOwnFaceOnTheRowsColour)
{
    auto form = Form();
    ShowFrameless(form.get());
    ProcessEvents(20);
    const QColor rows(102, 153, 153);
    const QImage picture = form->grab().toImage();
    int entries = 0;
    for (CLineEditX* entry : form->findChildren<CLineEditX*>()) {
        if (!entry->isVisible() || entry->visibleRegion().isEmpty())
            continue;
        const QRect shown = entry->visibleRegion().boundingRect();
        // A point inside the field's frame, right of any text it holds.
        const QPoint inside = entry->mapTo(form.get(), QPoint(shown.right() - 6, shown.center().y()));
        if (!form->rect().contains(inside) || shown.width() < 20)
            continue;
        ++entries;
        SCOPED_TRACE(entry->objectName().toStdString());
        EXPECT_NE(picture.pixelColor(inside), rows) << "the field is drawn in the rows' colour";
    }
    EXPECT_GE(entries, 5) << "too few fields in view";
}

// In code mode the operator's box has the value fields' frame and face, in the
// display's own colours, and its name stands out from it as the other
// rows' values do from theirs.
TEST_F(EventAttributesTest, TheOperatorBoxShowsTheNameAsTheValueFieldsShowTheirs)
{
    ReadDictionary(true);
    CodeMode();
    const QPalette before = QApplication::palette();
    QApplication::setPalette(CDisplayStyle::DisplayPalette());
    auto form = Form();
    ShowFrameless(form.get());
    ProcessEvents(20);
    CClickableTextBox* box = OperatorBox(*form);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->text().isEmpty());
    CLineEditX* field = form->RowEdit(1); // "Operator EPA#", holding "EPA-1"
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->GetString().isEmpty());
    const QImage boxPicture = box->grab().toImage();
    const QImage fieldPicture = field->grab().toImage();
    QApplication::setPalette(before);
    // The face right of the text, and how far the text's farthest pixel
    // inside the frame lies from it in grey.
    auto face = [](const QImage& picture) { return picture.pixelColor(picture.width() - 8, picture.height() / 2); };
    auto ink = [&face](const QImage& picture) {
        const int ground = qGray(face(picture).rgb());
        int farthest = 0;
        for (int y = 3; y < picture.height() - 3; ++y)
            for (int x = 3; x < picture.width() - 3; ++x)
                farthest = std::max(farthest, std::abs(qGray(picture.pixel(x, y)) - ground));
        return farthest;
    };
    EXPECT_EQ(face(boxPicture), face(fieldPicture)) << "the operator box's face is not the value fields'";
    ASSERT_EQ(boxPicture.size(), fieldPicture.size());
    for (const QPoint edge : {QPoint(1, 1), QPoint(boxPicture.width() - 2, boxPicture.height() - 2)})
        EXPECT_EQ(boxPicture.pixelColor(edge), fieldPicture.pixelColor(edge)) << "the operator box's frame is not the value fields'";
    EXPECT_GE(ink(fieldPicture), 100) << "the value field's own text hardly shows";
    EXPECT_GE(ink(boxPicture), 100) << "the operator's name hardly shows on its box";
}
