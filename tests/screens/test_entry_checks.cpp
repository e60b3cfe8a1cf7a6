// The screens walks' checks of EntryChecks.h on small forms: a value field
// whose keypad is titled with an object name, or with nothing, fails and
// one titled in words passes; a disabled text too faint for what lies
// behind it fails, and the display's own disabled colours pass on the
// window, on a key and in a value field.
#include "EntryChecks.h"
#include "GuiHarness.h"
#include "TestTime.h"

#include "core/DisplayStyle.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

TEST(KeypadTitles, ObjectNamesAndEmptyTitlesFail)
{
    const QSet<QString> names{QStringLiteral("pathWidthField"), QStringLiteral("okButton"),
                              QStringLiteral("Enter LED Spacing")};
    struct SCase
    {
        const char* title;
        bool fault;
    };
    const SCase cases[] = {
        {"pathWidthField", true},     // the field's object name
        {" okButton ", true},         // another widget's, with spaces about it
        {"", true},                   // no title
        {"   ", true},                // no words
        {"Enter path width", false},  // words
        {"Enter LED Spacing", false}, // words, though a widget is so named
        {"Password", false},          // one word, no widget's name
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.title);
        const QString fault = TitleFault(QStringLiteral("the field"), QString::fromUtf8(entry.title), names);
        EXPECT_EQ(!fault.isEmpty(), entry.fault) << fault.toStdString();
    }
}

class EntryChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        m_form->setPalette(CDisplayStyle::DisplayPalette());
        m_form->setAutoFillBackground(true);
    }

    CLineEditX* Field(const char* name, int kind, const QRect& place)
    {
        auto* field = new CLineEditX(m_form.get(), name);
        auto* placeholder = new QWidget(m_form.get());
        placeholder->setGeometry(place);
        field->setGeometry(place);
        field->Attach(placeholder, kind, 0, 2);
        if (kind == eText)
            field->SetString(QStringLiteral("North"));
        else
            field->SetDouble(1.5, 2);
        field->show();
        return field;
    }

    void Show()
    {
        GuiHarness::ShowFrameless(m_form.get());
        GuiHarness::ProcessEvents(20);
    }

    std::unique_ptr<QWidget> m_form;
};

// Each field touched as the driver touches it: the keypad (a number) or
// the keyboard (a text) it opens is read.
TEST_F(EntryChecks, AKeypadTitledWithAnObjectNameFails)
{
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(30000));
    struct SCase
    {
        const char* name;
        const char* hint; // the keypad's note, or null
        int kind;
        bool fault;
    };
    const SCase cases[] = {
        {"pathWidthField", nullptr, eDistance, false}, // an identifier is never a title
        {"nameField", nullptr, eText, false},
        {"pathWidthField", "pathWidthField", eDistance, true}, // a note that is the object name
        {"pathWidthField", "Enter path width", eDistance, false}, // the note's words
        {"Enter LED Spacing", nullptr, eDistance, false}, // words as the name: the title
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.name) + " / " + (entry.hint ? entry.hint : "(no note)"));
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        CLineEditX* field = Field(entry.name, entry.kind, QRect(10, 10, 200, 36));
        if (entry.hint)
            field->SetKeypadHint(QString::fromUtf8(entry.hint), Qt::AlignLeft);
        Show();
        const QStringList faults = KeypadTitleFaults(m_form.get(), ScaledTimeoutMs(5000));
        EXPECT_EQ(!faults.isEmpty(), entry.fault) << faults.join('\n').toStdString();
        for (const QString& fault : faults)
            EXPECT_TRUE(fault.contains("object name")) << fault.toStdString();
    }
}

// The number fields' shared keypad, opened as the driver lets go of one.
TEST_F(EntryChecks, ANumberFieldsKeypadTitledWithAnObjectNameFails)
{
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(30000));
    struct SCase
    {
        const char* title; // null: none given
        bool fault;
    };
    const SCase cases[] = {
        {"offset", true}, // the field's object name
        {nullptr, false}, // none: never the last field's
        {"Enter offset from benchmark", false},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.title ? entry.title : "(no title)");
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        // The keypad shared with a field opened before, titled after it.
        auto* before = new CNumberEdit(m_form.get(), "heading");
        before->SetKeypadTitle(QStringLiteral("heading"));
        auto* field = new CNumberEdit(m_form.get(), "offset");
        field->setGeometry(10, 10, 160, 36);
        field->SetValue(0.5);
        if (entry.title)
            field->SetKeypadTitle(QString::fromUtf8(entry.title));
        Show();
        ASSERT_FALSE(OpenedTitleFault(m_form.get(), before, ScaledTimeoutMs(5000)).isEmpty());
        before->hide();
        const QStringList faults = KeypadTitleFaults(m_form.get(), ScaledTimeoutMs(5000));
        EXPECT_EQ(!faults.isEmpty(), entry.fault) << faults.join('\n').toStdString();
    }
}

TEST_F(EntryChecks, AFieldThatOpensNothingFails)
{
    auto* field = Field("Enter Boom Name", eText, QRect(10, 10, 200, 36));
    // The touch never reaches the field.
    struct SEater : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MouseButtonPress; }
    } eater;
    field->installEventFilter(&eater);
    Show();
    const QStringList faults = KeypadTitleFaults(m_form.get(), 200);
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("opens no keypad"));
}

// The display's palette: a disabled label on the window's blue, a disabled
// key on its grey face, a disabled value field; and the same label in a
// grey too dark for the blue.
TEST_F(EntryChecks, AFaintDisabledTextFailsAndTheDisplaysGreysPass)
{
    struct SCase
    {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
        bool fault;
    };
    const SCase cases[] = {
        {"a label greyed by the display",
         [](QWidget* form) { return new QLabel(QStringLiteral("Cross Track Error History"), form); }, false},
        {"a key greyed by the display",
         [](QWidget* form) { return new QPushButton(QStringLiteral("Delete"), form); }, false},
        {"a label in the old dark grey",
         [](QWidget* form) {
             auto* label = new QLabel(QStringLiteral("Cross Track Error History"), form);
             QPalette palette = label->palette();
             palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x33, 0x34, 0x34));
             label->setPalette(palette);
             return label;
         },
         true},
        {"a key in Qt's own light grey",
         [](QWidget* form) {
             auto* key = new QPushButton(QStringLiteral("Delete"), form);
             QPalette palette = key->palette();
             palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xbe, 0xbe, 0xbe));
             key->setPalette(palette);
             return key;
         },
         true},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        m_form->setPalette(CDisplayStyle::DisplayPalette());
        m_form->setAutoFillBackground(true);
        QWidget* widget = entry.make(m_form.get());
        // Drawn as the display draws it.
        auto* style = new CDisplayStyle;
        style->setParent(m_form.get());
        widget->setStyle(style);
        widget->setGeometry(10, 10, 300, 48);
        widget->show();
        Show();
        EXPECT_TRUE(DisabledContrastFaults(m_form.get()).isEmpty()) << "enabled texts are not this check's";
        widget->setEnabled(false);
        GuiHarness::ProcessEvents(5);
        const QStringList faults = DisabledContrastFaults(m_form.get());
        EXPECT_EQ(!faults.isEmpty(), entry.fault) << faults.join('\n').toStdString();
    }
}

// A value field takes its faces from the program's palette, the display's.
TEST_F(EntryChecks, ADisabledValueFieldReadsOnItsFace)
{
    const QPalette held = QApplication::palette();
    QApplication::setPalette(CDisplayStyle::DisplayPalette());
    CLineEditX* field = Field("Enter Boom Name", eText, QRect(10, 10, 200, 36));
    field->setEnabled(false);
    Show();
    const QStringList faults = DisabledContrastFaults(m_form.get());
    QApplication::setPalette(held);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
