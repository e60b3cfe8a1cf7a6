// The screens walks' checks of a form as a driver meets it at work
// (UseChecks.h, and the rows of LayoutFaults) on small forms, each with one
// fault and again without it: a list's or tree's row cut or at the view's
// edge, a measure without its
// unit or a count with decimals, in one text or beside its caption, and an
// unset word, an empty list or every number at zero on a form in use.
#include "GuiHarness.h"
#include "UseChecks.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ScreenChecks;

// Tries three form checks, LayoutFaults, MeasureWithoutUnitFaults and UnsetFaults, on forms built
// for the purpose. A row of kCases holds a builder, a check and a word of the fault expected, or
// null where the form should pass. The test builds the row's form on the stack, shows it, lets the
// events run and then calls the check. The helpers here give each widget the form as its parent,
// so it is freed with the form and a builder keeps nothing.
QLabel* Label(QWidget* form, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, form);
    label->setGeometry(place);
    return label;
}

// A reading in a field of its own, unlike Label, so that the checks are also tried where caption
// and value are different kinds of widget.
QLineEdit* Field(QWidget* form, const QString& text, const QRect& place)
{
    auto* field = new QLineEdit(text, form);
    field->setGeometry(place);
    return field;
}

// An empty rows list is allowed and gives the list without rows that one of the cases needs.
QListWidget* List(QWidget* form, const QStringList& rows, const QRect& place)
{
    auto* list = new QListWidget(form);
    list->setGeometry(place);
    list->addItems(rows);
    return list;
}

// A sensor tree: one group, its sensors under it, expanded.
QTreeWidget* Tree(QWidget* form, const QString& sensor, int width)
{
    // Both sensors sit one level below the group, so the indentation takes part of the width: a
    // name can be cut here although it would fit a plain list as wide.
    auto* tree = new QTreeWidget(form);
    tree->setHeaderHidden(true);
    tree->setGeometry(10, 10, width, 200);
    auto* group = new QTreeWidgetItem(tree, QStringList(QStringLiteral("Sensors")));
    new QTreeWidgetItem(group, QStringList(sensor));
    new QTreeWidgetItem(group, QStringList(QStringLiteral("Fan")));
    // Has to come after the items are added. A collapsed group shows no row for its sensors, and
    // there would be nothing to find cut.
    tree->expandAll();
    return tree;
}

struct SUseCase
{
    const char* name;
    // Called on a form that is still hidden; what it adds becomes visible when the test shows the
    // form.
    std::function<void(QWidget*)> build;
    FormChecks check;
    // A word of the fault the check names, or null when the form has none.
    const char* fault;
};

// The table is built before the test has set up Qt. That works because the rows hold just
// functions and plain text; a widget made here would come before the application object and abort
// the program.
const SUseCase kCases[] = {
    // Rows of lists and trees.
    {"a list row wider than the list",
     [](QWidget* form) { List(form, {"Speed", "Liquid Pressure Sensor 1"}, QRect(10, 10, 120, 150)); }, &LayoutFaults,
     "Liquid Pressure Sensor 1"},
    {"list rows that fit", [](QWidget* form) { List(form, {"Speed", "Fan"}, QRect(10, 10, 120, 150)); },
     &LayoutFaults, nullptr},
    {"a tree's sensor cut under its group",
     [](QWidget* form) { Tree(form, QStringLiteral("Ground Speed Sensor 2"), 150); }, &LayoutFaults,
     "Ground Speed Sensor 2"},
    {"a tree's sensor in a tree wide enough",
     [](QWidget* form) { Tree(form, QStringLiteral("Ground Speed Sensor 2"), 400); }, &LayoutFaults, nullptr},
    {"a row that touches the list's edge",
     [](QWidget* form) {
         QListWidget* list = List(form, {"Implement Lift Switch"}, QRect(10, 10, 100, 100));
         // Just as wide as the text, no margin left.
         const int text = list->fontMetrics().horizontalAdvance(QStringLiteral("Implement Lift Switch"));
         // The frame is taken off on both sides, so the rows get one pixel more than the text:
         // with a text of 130 pixels and a frame of 1, the list is 133 wide and leaves 131. The
         // text is not cut, but it has no room to its edge.
         list->resize(text + 2 * list->frameWidth() + 1, 100);
     },
     &LayoutFaults, "Implement Lift Switch"},
    // Measures and counts.
    {"a delay in its caption's text without its unit",
     [](QWidget* form) { Label(form, QStringLiteral("Start Delay 5.0"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, "Delay"},
    {"a delay with its unit",
     [](QWidget* form) { Label(form, QStringLiteral("Start Delay 5.0 s"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, nullptr},
    {"a bias without its unit",
     [](QWidget* form) { Label(form, QStringLiteral("Bias 2.10"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, "Bias"},
    {"a bias in volts", [](QWidget* form) { Label(form, QStringLiteral("Bias 2.10 V"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, nullptr},
    {"two turn rates without their unit",
     [](QWidget* form) { Label(form, QStringLiteral("Turn Rate 1.8/1.6"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, "Turn Rate"},
    {"two turn rates in degrees a second",
     [](QWidget* form) { Label(form, QStringLiteral("Turn Rate 1.8/1.6 deg/s"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, nullptr},
    {"an aggressiveness without its per cent",
     [](QWidget* form) { Label(form, QStringLiteral("Aggr 100"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, "Aggr"},
    {"an aggressiveness in per cent",
     [](QWidget* form) { Label(form, QStringLiteral("Aggr 100 %"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, nullptr},
    {"deadzones beside their caption without their unit",
     [](QWidget* form) {
         Label(form, QStringLiteral("Auto Deadzone"), QRect(10, 10, 150, 24));
         // The value stands in a label of its own, ten pixels past the caption's end at 160 and at
         // the same height, so the check has to pair the two by their places.
         Label(form, QStringLiteral("4.5/3.5"), QRect(170, 10, 80, 24));
     },
     &MeasureWithoutUnitFaults, "Auto Deadzone"},
    {"deadzones beside their caption with their unit",
     [](QWidget* form) {
         Label(form, QStringLiteral("Auto Deadzone"), QRect(10, 10, 150, 24));
         Label(form, QStringLiteral("4.5/3.5"), QRect(170, 10, 80, 24));
         // The unit is a third label on the same row, after the value that ends at 250; a check
         // that looked just into the value's own text would report this form wrongly.
         Label(form, QStringLiteral("%"), QRect(255, 10, 20, 24));
     },
     &MeasureWithoutUnitFaults, nullptr},
    {"a count of cycles with decimals",
     [](QWidget* form) { Label(form, QStringLiteral("Start Cycles 3.0"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, "Cycles"},
    {"a whole count of cycles",
     [](QWidget* form) { Label(form, QStringLiteral("Start Cycles 3"), QRect(10, 10, 250, 24)); },
     &MeasureWithoutUnitFaults, nullptr},
    {"a count in a field beside its caption with decimals",
     [](QWidget* form) {
         Label(form, QStringLiteral("Delay Cycles"), QRect(10, 10, 150, 24));
         Field(form, QStringLiteral("2.0"), QRect(170, 10, 80, 24));
     },
     &MeasureWithoutUnitFaults, "Delay Cycles"},
    {"a count with decimals in a scrolled list of fields",
     [](QWidget* form) {
         auto* area = new QScrollArea(form);
         area->setGeometry(10, 10, 300, 120);
         // Made without a parent, since setWidget below hands it to the scroll area, which then
         // owns it.
         auto* rows = new QWidget;
         rows->resize(280, 200);
         // Placed relative to the inner widget and not to the form, so the check must also pair
         // captions and fields below the form's first level.
         Label(rows, QStringLiteral("Start Cycles"), QRect(5, 5, 150, 24));
         Field(rows, QStringLiteral("3.0"), QRect(170, 5, 80, 24));
         area->setWidget(rows);
     },
     &MeasureWithoutUnitFaults, "Start Cycles"},
    // A form in use that looks unset.
    {"a reading of n/a", [](QWidget* form) { Label(form, QStringLiteral("n/a"), QRect(10, 10, 150, 24)); },
     &UnsetFaults, "n/a"},
    {"a device named None",
     [](QWidget* form) { Label(form, QStringLiteral("Connecting to None..."), QRect(10, 10, 250, 24)); },
     &UnsetFaults, "None"},
    {"a model Unknown",
     [](QWidget* form) { Label(form, QStringLiteral("Model: Unknown"), QRect(10, 10, 250, 24)); }, &UnsetFaults,
     "Unknown"},
    {"a lone dash", [](QWidget* form) { Field(form, QStringLiteral("-"), QRect(10, 10, 80, 24)); }, &UnsetFaults,
     "lone"},
    {"a device named and a reading",
     [](QWidget* form) {
         Label(form, QStringLiteral("Connecting to Receiver..."), QRect(10, 10, 250, 24));
         Field(form, QStringLiteral("1.250"), QRect(10, 40, 80, 24));
     },
     &UnsetFaults, nullptr},
    {"every number at zero",
     [](QWidget* form) {
         // Three fields 30 pixels apart and 24 high, so they do not overlap. The fault is that all
         // of them read zero, as the next case shows with the same form.
         for (int i = 0; i < 3; ++i)
             Field(form, QStringLiteral("0.000"), QRect(10, 10 + 30 * i, 80, 24));
     },
     &UnsetFaults, "numbers reads 0"},
    {"one number of three set",
     [](QWidget* form) {
         // Just the middle field, i == 1, differs from zero, and that one is enough for the form
         // to count as set.
         for (int i = 0; i < 3; ++i)
             Field(form, i == 1 ? QStringLiteral("1.250") : QStringLiteral("0.000"), QRect(10, 10 + 30 * i, 80, 24));
     },
     &UnsetFaults, nullptr},
    {"an empty list", [](QWidget* form) { List(form, {}, QRect(10, 10, 120, 150)); }, &UnsetFaults, "is empty"},
    {"a list with its rows", [](QWidget* form) { List(form, {"12 - Rain"}, QRect(10, 10, 120, 150)); },
     &UnsetFaults, nullptr},
};

TEST(UseChecks, EachFaultFailsAndTheSameFormWithoutItPasses)
{
    // Comes before the first QWidget, which cannot be constructed without an application object.
    GuiHarness::Init();
    for (const SUseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(320, 240);
        // Built before the form is shown: a child added to a visible parent stays hidden until it
        // is shown itself, and the checks would then meet an empty form.
        c.build(&form);
        GuiHarness::ShowFrameless(&form);
        GuiHarness::ProcessEvents(20);
        const QStringList faults = c.check(&form);
        if (!c.fault) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
            continue;
        }
        // Fatal, so the first case whose fault goes unseen ends the test and the rows after it are
        // not tried; the EXPECT checks let the loop go on.
        ASSERT_FALSE(faults.isEmpty()) << "no fault found";
        // The faults are joined first, so it does not matter which of them holds the word. The
        // search minds upper and lower case.
        EXPECT_TRUE(faults.join("; ").contains(QLatin1String(c.fault))) << faults.join("; ").toStdString();
    }
}

} // namespace
