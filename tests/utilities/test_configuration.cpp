/*
 * Exercises ConfigItem as a tree of named, typed nodes: value conversion, dotted paths, child
 * ownership, XML save and load, reload in place, and use from several threads. The plain tests
 * build trees in memory. The document and save fixtures add a temporary root, where a tree is
 * saved, loaded again and compared with ExpectSameTree. The save tests first put a small good file
 * in place, then make a larger save fail and check that the old bytes are still there. Warnings
 * are counted through a process-wide Qt handler, so a WarningCatcher has to exist before the step
 * it watches.
 */
#include "utilities/Configuration.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <memory>
#include <climits>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects what goes to the Qt warning channel (the consistency checks).
class WarningCatcher
{
public:
    // The list is emptied before the handler goes in, so a new catcher counts from zero although
    // the messages are shared by all instances.
    WarningCatcher()
    {
        s_messages.clear();
        // Qt hands back the handler that was active, and the destructor reinstalls it. Two
        // catchers alive at once would share one list, and would have to be destroyed in reverse
        // order to restore the right handler.
        m_previous = qInstallMessageHandler(&WarningCatcher::Handler);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }

    // Counts messages that contain the text, not occurrences of it: a message holding it twice
    // adds one. The total runs since construction, so tests compare growing numbers.
    int count(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(s_lock);
        int n = 0;
        for (const std::string& message : s_messages)
            n += message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    // Qt calls this on the thread that logs, hence the lock shared with count(). The message type
    // is ignored, so debug output is collected along with warnings.
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_messages.push_back(message.toStdString());
    }
    // Static because Qt takes a plain function pointer with no room for an object; the handler can
    // only reach class-wide data.
    static std::mutex s_lock;
    static std::vector<std::string> s_messages;
    QtMessageHandler m_previous;
};
std::mutex WarningCatcher::s_lock;
std::vector<std::string> WarningCatcher::s_messages;

// Part of the message printed when the check on a node's name fails. It repeats the checked
// expression word for word, so rewording that expression changes the counts in
// EmptyNamesAreReportedAndKept.
const char* const kEmptyNameCheck = "ASSERT: \"itemName.length() > 0\"";

// A node of the given type holding a value given as text, built without the
// value conversions under test where possible.
std::unique_ptr<ConfigItem> Leaf(int type, const std::string& text)
{
    // The type is set before the value, so the text is converted into that type. The other way
    // round, the write would make the untyped node a string first.
    auto node = std::make_unique<ConfigItem>("leaf");
    node->setType(type);
    node->setStringValue(text);
    return node;
}

// Returns what dump() prints as a string, by giving it a stream that writes to memory instead of a
// file.
std::string Dump(ConfigItem& node, int indent = 0)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    node.dump(stream, indent);
    // open_memstream only guarantees buffer and size after a flush or close, so the stream is
    // closed before they are read. The buffer is allocated by the C library and belongs to the
    // caller, hence the free below.
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Names, child order, types and value texts of two subtrees are the same.
void ExpectSameTree(ConfigItem& expected, ConfigItem& actual, const std::string& where)
{
    // A failed ASSERT leaves only this call. The caller goes on with the next sibling, so one run
    // can report several differing subtrees.
    ASSERT_EQ(expected.getName(), actual.getName()) << where;
    ASSERT_EQ(expected.getType(), actual.getType()) << where << "." << expected.getName();
    // A typed node is compared by its value text, and the comparison ends there: children below a
    // typed node, as a dotted name in a file can produce, are not looked at.
    if (expected.getType() != ConfigItem::eUntyped) {
        EXPECT_EQ(expected.getStringValue(), actual.getStringValue()) << where << "." << expected.getName();
        return;
    }
    // The counts must agree before the loop, because the loop dereferences getChild(i) of both
    // trees and that gives null past the last child.
    ASSERT_EQ(expected.getChildCount(), actual.getChildCount()) << where << "." << expected.getName();
    for (int i = 0; i < expected.getChildCount(); ++i)
        ExpectSameTree(*expected.getChild(i), *actual.getChild(i), where + "." + expected.getName());
}

// Looks at direct children only. Lookup by path stops at the first match, so a duplicate made by
// two threads would show up here and not through getItem.
int CountNamed(ConfigItem& node, const std::string& name)
{
    int n = 0;
    for (int i = 0; i < node.getChildCount(); ++i)
        n += node.getChild(i)->getName() == name ? 1 : 0;
    return n;
}

// Builds expected texts that are too long or too inexact to type. FixedText(1e300, 6), for
// instance, has 301 digits before the point, and they are the digits of the nearest double rather
// than a 1 and zeros.
std::string FixedText(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// ---------------------------------------------------------------------------
// Value conversions: every write and every read on every node type.

struct WriteCase {
    const char* label;
    // A function rather than a value, so the same write can be replayed on five fresh nodes: one
    // of each type and one untyped.
    std::function<void(ConfigItem&)> write;
    int untypedBecomes; // the type an untyped node takes from this write
    int asInt;          // stored in an integer node
    float asFloat;      // stored in a float node
    std::string asString;
    bool asBool;
};

// The node's type decides what is stored, not the type of the write. Only an untyped node takes
// the type of the write, which the last block checks.
TEST(ConfigItemValues, WritesConvertIntoTheNodesType)
{
    // Text gives its leading number: "12.7abc" becomes 12 or 12.7. Only the exact text "true" is
    // true as a boolean, while a number is true when it is not zero, so 0.1 is true although its
    // integer form is 0. Values beyond the target range end at its limit, such as 1e300, which
    // becomes INT_MAX in an integer node and infinity in a float node. A double written into a
    // string node gets six decimals.
    const std::vector<WriteCase> cases = {
        {"string number", [](ConfigItem& n) { n.setStringValue("12.7abc"); }, ConfigItem::eString, 12, 12.7f,
         "12.7abc", false},
        {"string true", [](ConfigItem& n) { n.setStringValue("true"); }, ConfigItem::eString, 0, 0.0f, "true", true},
        {"string TRUE", [](ConfigItem& n) { n.setStringValue("TRUE"); }, ConfigItem::eString, 0, 0.0f, "TRUE", false},
        {"string huge", [](ConfigItem& n) { n.setStringValue("99999999999999999999"); }, ConfigItem::eString, INT_MAX,
         1e20f, "99999999999999999999", false},
        {"string empty", [](ConfigItem& n) { n.setStringValue(""); }, ConfigItem::eString, 0, 0.0f, "", false},
        {"int -7", [](ConfigItem& n) { n.setIntValue(-7); }, ConfigItem::eInteger, -7, -7.0f, "-7", true},
        {"int 0", [](ConfigItem& n) { n.setIntValue(0); }, ConfigItem::eInteger, 0, 0.0f, "0", false},
        {"int min", [](ConfigItem& n) { n.setIntValue(INT_MIN); }, ConfigItem::eInteger, INT_MIN,
         static_cast<float>(INT_MIN), "-2147483648", true},
        {"double -2.7", [](ConfigItem& n) { n.setDoubleValue(-2.7); }, ConfigItem::eFloat, -2, -2.7f, "-2.700000",
         true},
        {"double 0.1", [](ConfigItem& n) { n.setDoubleValue(0.1); }, ConfigItem::eFloat, 0, 0.1f, "0.100000", true},
        {"double 0", [](ConfigItem& n) { n.setDoubleValue(0.0); }, ConfigItem::eFloat, 0, 0.0f, "0.000000", false},
        {"double 1e300", [](ConfigItem& n) { n.setDoubleValue(1e300); }, ConfigItem::eFloat, INT_MAX, HUGE_VALF,
         FixedText(1e300, 6), true},
        {"double -1e10", [](ConfigItem& n) { n.setDoubleValue(-1e10); }, ConfigItem::eFloat, INT_MIN, -1e10f,
         "-10000000000.000000", true},
        {"bool true", [](ConfigItem& n) { n.setBoolValue(true); }, ConfigItem::eBoolean, 1, 1.0f, "true", true},
        {"bool false", [](ConfigItem& n) { n.setBoolValue(false); }, ConfigItem::eBoolean, 0, 0.0f, "false", false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            ConfigItem node("n");
            node.setType(ConfigItem::eInteger);
            // Checking the type after the write matters as much as the value: a node that switched
            // type could still return the right number through the conversion on reading.
            c.write(node);
            EXPECT_EQ(node.getType(), ConfigItem::eInteger);
            EXPECT_EQ(node.getIntValue(), c.asInt);
        }
        {
            ConfigItem node("n");
            node.setType(ConfigItem::eFloat);
            c.write(node);
            EXPECT_EQ(node.getType(), ConfigItem::eFloat);
            // Exactly the single-precision value, widened.
            EXPECT_EQ(node.getDoubleValue(), static_cast<double>(c.asFloat));
        }
        {
            ConfigItem node("n");
            node.setType(ConfigItem::eString);
            c.write(node);
            EXPECT_EQ(node.getType(), ConfigItem::eString);
            EXPECT_EQ(node.getStringValue(), c.asString);
        }
        {
            ConfigItem node("n");
            node.setType(ConfigItem::eBoolean);
            c.write(node);
            EXPECT_EQ(node.getType(), ConfigItem::eBoolean);
            EXPECT_EQ(node.getBoolValue(), c.asBool);
        }
        {
            // No setType here, so this node is still untyped when the write reaches it.
            ConfigItem node("n");
            c.write(node);
            EXPECT_EQ(node.getType(), c.untypedBecomes);
        }
    }
}

// The opposite direction to WriteCase: one stored text per row and the result of each of the four
// getters on it.
struct ReadCase {
    const char* label;
    int type;
    std::string stored; // written with setStringValue into the typed node
    std::string asString;
    int asInt;
    double asDouble;
    bool asBool;
};

TEST(ConfigItemValues, ReadsConvertFromTheNodesType)
{
    // A float is held in single precision and read as text with ten decimals, so "0.1" comes back
    // as "0.1000000015". An integer read of a string stops at the first character that is not a
    // digit: "1.5e3" gives 1, while the double read takes the whole number, 1500.
    const std::vector<ReadCase> cases = {
        {"int 42", ConfigItem::eInteger, "42", "42", 42, 42.0, true},
        {"int 0", ConfigItem::eInteger, "0", "0", 0, 0.0, false},
        {"int -5", ConfigItem::eInteger, "-5", "-5", -5, -5.0, true},
        {"float 0.1", ConfigItem::eFloat, "0.1", "0.1000000015", 0, static_cast<double>(0.1f), true},
        {"float 0.5", ConfigItem::eFloat, "0.5", "0.5000000000", 0, 0.5, true},
        {"float -2.7", ConfigItem::eFloat, "-2.7", FixedText(static_cast<double>(-2.7f), 10), -2,
         static_cast<double>(-2.7f), true},
        {"float 0", ConfigItem::eFloat, "0", "0.0000000000", 0, 0.0, false},
        {"float 3e9", ConfigItem::eFloat, "3e9", "3000000000.0000000000", INT_MAX, 3e9, true},
        {"float -3e9", ConfigItem::eFloat, "-3e9", "-3000000000.0000000000", INT_MIN, -3e9, true},
        {"float 1e30", ConfigItem::eFloat, "1e30", FixedText(static_cast<double>(1e30f), 10), INT_MAX,
         static_cast<double>(1e30f), true},
        {"string 17xyz", ConfigItem::eString, "  17xyz", "  17xyz", 17, 17.0, false},
        {"string 1.5e3", ConfigItem::eString, "1.5e3", "1.5e3", 1, 1500.0, false},
        {"string true", ConfigItem::eString, "true", "true", 0, 0.0, true},
        {"string TRUE", ConfigItem::eString, "TRUE", "TRUE", 0, 0.0, false},
        {"string -99999999999", ConfigItem::eString, "-99999999999", "-99999999999", INT_MIN, -99999999999.0, false},
        {"bool true", ConfigItem::eBoolean, "true", "true", 1, 1.0, true},
        {"bool false", ConfigItem::eBoolean, "false", "false", 0, 0.0, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each getter gets its own leaf, so no result can depend on an earlier read. The block
        // below then runs all four on a single node.
        EXPECT_EQ(Leaf(c.type, c.stored)->getStringValue(), c.asString);
        EXPECT_EQ(Leaf(c.type, c.stored)->getIntValue(), c.asInt);
        EXPECT_EQ(Leaf(c.type, c.stored)->getDoubleValue(), c.asDouble);
        EXPECT_EQ(Leaf(c.type, c.stored)->getBoolValue(), c.asBool);
        // Reads never change a typed node's type.
        auto node = Leaf(c.type, c.stored);
        node->getStringValue();
        node->getIntValue();
        node->getDoubleValue();
        node->getBoolValue();
        EXPECT_EQ(node->getType(), c.type);
    }
}

// Converting a NaN or an out-of-range floating value to int is undefined in C++, so the conversion
// has to handle both itself. The table fixes the outcome: NaN gives 0, and values past either end
// give INT_MAX or INT_MIN.
TEST(ConfigItemValues, FloatsOutsideTheIntRangeAndNaNReadAsIntSafely)
{
    struct {
        double value;
        int expected;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {2147483648.0, INT_MAX},
        {-2147483904.0, INT_MIN}, // below INT_MIN, as single precision holds it
        {16777216.0, 16777216},
        {-0.9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ConfigItem floatNode("f");
        floatNode.setDoubleValue(c.value);
        EXPECT_EQ(floatNode.getIntValue(), c.expected);
        // The same limits when a double is written into an integer node.
        ConfigItem intNode("i");
        // This types the node as integer, so the double is converted while being written. In the
        // first half of the loop the node became a float, and the conversion happens on reading.
        intNode.setIntValue(0);
        intNode.setDoubleValue(c.value);
        EXPECT_EQ(intNode.getIntValue(), c.expected);
    }
}

// A read of an untyped node without children is not neutral: it returns the zero value of the
// getter's type and also fixes that type for later writes.
TEST(ConfigItemValues, UntypedLeafTakesTheTypeOfTheFirstRead)
{
    struct {
        // The value check sits inside the lambda because a further read outside it would already
        // see a typed node.
        std::function<void(ConfigItem&)> read;
        int type;
    } cases[] = {
        {[](ConfigItem& n) { EXPECT_EQ(n.getStringValue(), ""); }, ConfigItem::eString},
        {[](ConfigItem& n) { EXPECT_EQ(n.getIntValue(), 0); }, ConfigItem::eInteger},
        {[](ConfigItem& n) { EXPECT_EQ(n.getDoubleValue(), 0.0); }, ConfigItem::eFloat},
        {[](ConfigItem& n) { EXPECT_FALSE(n.getBoolValue()); }, ConfigItem::eBoolean},
    };
    for (const auto& c : cases) {
        ConfigItem node("n");
        c.read(node);
        EXPECT_EQ(node.getType(), c.type);
        // Once typed, a write of another type converts into it.
        node.setIntValue(3);
        EXPECT_EQ(node.getType(), c.type);
    }
}

TEST(ConfigItemValues, PathReadsStoreTheDefaultAndPathWritesConvert)
{
    ConfigItem root("root");
    // The read creates both "Display" and "Brightness" and stores 7. The next call finds that
    // leaf, which is why its default of 3 has no effect.
    EXPECT_EQ(root.getInt("Display.Brightness", 7), 7);
    EXPECT_EQ(root.getInt("Display.Brightness", 3), 7) << "the stored value wins over a later default";
    // Even the first read returns the stored form and not the argument: 0.1 passes through a
    // single-precision leaf and comes back as about 0.1000000015.
    EXPECT_EQ(root.getDouble("Guidance.Width", 0.1), static_cast<double>(0.1f));
    EXPECT_EQ(root.getItem("Guidance.Width", false)->getStringValue(), "0.1000000015");
    // A null default counts as an empty text and still creates a string leaf, as the type check on
    // the next line shows.
    EXPECT_EQ(root.getString("Field.Name", nullptr), "");
    EXPECT_EQ(root.getItem("Field.Name", false)->getType(), ConfigItem::eString);
    EXPECT_EQ(root.getString("Field.Client", "Smith"), "Smith");
    EXPECT_TRUE(root.getBool("Display.Touch Screen Sound", true));

    root.setString("Field.Name", std::string("North"));
    root.setInt("Field.Name", 7);
    EXPECT_EQ(root.getString("Field.Name", ""), "7") << "setInt on a string leaf stores the text";
    // "Brightness" became an integer leaf with the first read, so each of these writes is
    // converted into it: "12" gives 12, 5.9 is cut to 5, and true gives 1.
    root.setString("Display.Brightness", "12");
    EXPECT_EQ(root.getInt("Display.Brightness", 0), 12);
    root.setDouble("Display.Brightness", 5.9);
    EXPECT_EQ(root.getInt("Display.Brightness", 0), 5);
    root.setBool("Display.Brightness", true);
    EXPECT_EQ(root.getInt("Display.Brightness", 0), 1);

    root.setString("Field.Farm", QString::fromUtf8("Grüße"));
    // The QString is stored in Latin-1, one byte per character: 0xFC and 0xDF for the two special
    // letters. The literal is split before "e" because a hex escape would otherwise take that
    // letter as a further digit.
    EXPECT_EQ(root.getString("Field.Farm", ""), std::string("Gr\xfc\xdf" "e"));
    // A null QString clears the text but leaves the leaf in place, so the default "x" in the next
    // read is not used.
    root.setString("Field.Farm", QString());
    EXPECT_EQ(root.getString("Field.Farm", "x"), "");

    // New leaves by set take the type of the set.
    root.setDouble("New.D", 2.5);
    root.setBool("New.B", false);
    root.setInt("New.I", 1);
    root.setString("New.S", std::string("s"));
    EXPECT_EQ(root.getItem("New.D", false)->getType(), ConfigItem::eFloat);
    EXPECT_EQ(root.getItem("New.B", false)->getType(), ConfigItem::eBoolean);
    EXPECT_EQ(root.getItem("New.I", false)->getType(), ConfigItem::eInteger);
    EXPECT_EQ(root.getItem("New.S", false)->getType(), ConfigItem::eString);
}

// A typed read of a branch must not turn it into a leaf: its children would
// no longer be saved and the settings below it would be lost.
TEST(ConfigItemValues, TypedReadOfABranchKeepsItABranchThroughASave)
{
    TempRoot root;
    const std::string file = root.path("/Display.xml");
    // "Touch" is the branch under test. It is untyped and has two children, whose values must
    // survive the save at the end.
    ConfigItem group("Display");
    group.setBool("Touch.Sound", true);
    group.setInt("Touch.Volume", 4);

    // Path reads of a branch hand back the caller's default without storing it. The direct getters
    // further down have no default to return and give 0 and an empty text.
    EXPECT_EQ(group.getInt("Touch", 9), 9);
    EXPECT_EQ(group.getDouble("Touch", 1.25), 1.25);
    EXPECT_EQ(group.getString("Touch", "dflt"), "dflt");
    EXPECT_TRUE(group.getBool("Touch", true));
    EXPECT_EQ(group.getItem("Touch", false)->getIntValue(), 0);
    EXPECT_EQ(group.getItem("Touch", false)->getStringValue(), "");
    EXPECT_EQ(group.getItem("Touch", false)->getType(), ConfigItem::eUntyped);
    EXPECT_EQ(group.getItem("Touch", false)->getChildCount(), 2);

    // The save is the real proof. If one of the reads had typed "Touch", its two settings would be
    // absent from the loaded tree.
    ASSERT_TRUE(group.save(file));
    std::unique_ptr<ConfigItem> loaded;
    ASSERT_EQ(ConfigItem::loadFile(file, loaded), ConfigLoadResult::Loaded);
    EXPECT_TRUE(loaded->getBool("Touch.Sound", false));
    EXPECT_EQ(loaded->getInt("Touch.Volume", 0), 4);

    // A childless untyped node is a leaf-to-be and takes the type.
    group.getItem("Empty", true);
    EXPECT_EQ(group.getInt("Empty", 5), 5);
    EXPECT_EQ(group.getItem("Empty", false)->getType(), ConfigItem::eInteger);
}

// ---------------------------------------------------------------------------
// Structure and paths

TEST(ConfigItemPaths, OnlyTheLastNameObeysTheCreateFlag)
{
    ConfigItem root("root");
    // The lookup returns null and yet leaves "A" and "A.B" behind: the flag covers only "C", and
    // the names before it are created as untyped nodes.
    EXPECT_EQ(root.getItem("A.B.C", false), nullptr);
    ASSERT_EQ(root.getChildCount(), 1);
    ConfigItem* a = root.getChild(0);
    EXPECT_EQ(a->getName(), "A");
    ASSERT_EQ(a->getChildCount(), 1);
    EXPECT_EQ(a->getChild(0)->getName(), "B");
    EXPECT_EQ(a->getChild(0)->getChildCount(), 0);
    EXPECT_EQ(a->getChild(0)->getType(), ConfigItem::eUntyped);

    ConfigItem* c = root.getItem("A.B.C", true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getName(), "C");
    // Pointers are compared, not names: a second lookup must return the same node, with or without
    // the create flag, and must not add a twin.
    EXPECT_EQ(root.getItem("A.B.C", false), c);
    EXPECT_EQ(root.getItem("A.B.C", true), c);
    EXPECT_EQ(a->getChild(0)->getChildCount(), 1);
    // A path is relative to the node it is asked of, so "B.C" from "A" reaches the same node as
    // "A.B.C" from the root.
    EXPECT_EQ(root.getItem("A", false)->getItem("B.C", false), c);

    // Names are compared exactly.
    EXPECT_EQ(root.getItem("a", false), nullptr);
    EXPECT_EQ(root.getChildCount(), 1);

    // hasItem leaves the nodes before the last name behind.
    EXPECT_FALSE(root.hasItem("Display.Language"));
    EXPECT_NE(root.getItem("Display", false), nullptr);
    EXPECT_EQ(root.getItem("Display", false)->getChildCount(), 0);
    EXPECT_TRUE(root.hasItem("A.B.C"));
    EXPECT_FALSE(root.hasItem(nullptr));

    // The first child of a repeated name is found.
    ConfigItem group("g");
    // addChild takes over a node made with new, so the test does not delete it. Adding directly is
    // also how a second child of the same name comes about, since a path lookup would find the
    // first.
    auto* first = new ConfigItem("x");
    group.addChild(first);
    group.addChild(new ConfigItem("x"));
    EXPECT_EQ(group.getItem("x", false), first);
}

TEST(ConfigItemPaths, EmptyNamesAreReportedAndKept)
{
    // The counts below are running totals: 1 after "A..B", 2 after "T.", 3 after "" and 4 after
    // the constructor at the end. Looking up an existing empty name adds nothing.
    WarningCatcher warnings;
    {
        ConfigItem root("root");
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 0);
        ConfigItem* b = root.getItem("A..B", true);
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(root.getItem("A", false)->getChild(0)->getName(), "");
        EXPECT_EQ(root.getItem("A..B", false), b) << "the empty-named node is found again";
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 1);

        root.getItem("T.", true);
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 2);
        root.getItem("", true);
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 3);
        // Index 2, because the root's children are by now "A", "T" and the empty-named one. The
        // empty node made by "A..B" lies below "A" and is not among them.
        EXPECT_EQ(root.getItem("", false), root.getChild(2));
        EXPECT_EQ(root.getItem("Z.", false), nullptr) << "no creation, no check";
        EXPECT_EQ(warnings.count(kEmptyNameCheck), 3);
    }
    // The braces are needed: with round ones this line would declare a function taking a function
    // instead of defining a node.
    ConfigItem empty{std::string()};
    EXPECT_EQ(warnings.count(kEmptyNameCheck), 4);
    EXPECT_EQ(empty.getName(), "");
}

TEST(ConfigItemPaths, DottedNameBuildsAChain)
{
    // The node itself takes the first name and the others become a chain below it. Paths asked of
    // it therefore start at "Admin", not at "Password".
    ConfigItem node("Password.Admin.Level");
    EXPECT_EQ(node.getName(), "Password");
    ASSERT_EQ(node.getChildCount(), 1);
    ConfigItem* admin = node.getChild(0);
    EXPECT_EQ(admin->getName(), "Admin");
    ASSERT_EQ(admin->getChildCount(), 1);
    EXPECT_EQ(admin->getChild(0)->getName(), "Level");
    EXPECT_EQ(admin->getChild(0)->getChildCount(), 0);
    EXPECT_EQ(node.getItem("Admin.Level", false), admin->getChild(0));
}

// Follows who owns a node through each call. A node that was added or inserted belongs to the
// group; one that was refused or taken out belongs to the caller again.
TEST(ConfigItemStructure, InsertRemoveAndTake)
{
    ConfigItem group("g");
    auto* a = new ConfigItem("a");
    auto* c = new ConfigItem("c");
    group.addChild(a);
    group.addChild(c);
    auto* b = new ConfigItem("b");
    // The group starts as a, c. Inserting b after a gives a, b, c, and inserting "first" before a
    // gives first, a, b, c, which is the order checked below.
    EXPECT_TRUE(group.insertChildAfter(b, a));
    auto* first = new ConfigItem("first");
    EXPECT_TRUE(group.insertChildBefore(first, a));
    ASSERT_EQ(group.getChildCount(), 4);
    EXPECT_EQ(group.getChild(0), first);
    EXPECT_EQ(group.getChild(1), a);
    EXPECT_EQ(group.getChild(2), b);
    EXPECT_EQ(group.getChild(3), c);
    // An index past either end yields null, so a loop or a caller may probe without checking the
    // count first.
    EXPECT_EQ(group.getChild(4), nullptr);
    EXPECT_EQ(group.getChild(-1), nullptr);

    ConfigItem stranger("s");
    auto* orphan = new ConfigItem("o");
    // Insertion fails when the reference node is not a child of this group or is null, and when
    // the new node itself is null. The refused node is not stored, so the test still has to delete
    // it.
    EXPECT_FALSE(group.insertChildAfter(orphan, &stranger));
    EXPECT_FALSE(group.insertChildBefore(orphan, nullptr));
    EXPECT_FALSE(group.insertChildAfter(nullptr, a));
    EXPECT_EQ(group.getChildCount(), 4);
    delete orphan; // not taken over

    EXPECT_EQ(group.takeChild(&stranger), nullptr);
    // takeChild detaches b without destroying it. The pointer stays valid and is added again
    // further down, this time at the end of the list.
    ConfigItem* taken = group.takeChild(b);
    EXPECT_EQ(taken, b);
    EXPECT_EQ(group.getChildCount(), 3);
    group.removeChild(static_cast<ConfigItem*>(nullptr));
    group.removeChild(&stranger);
    EXPECT_EQ(group.getChildCount(), 3);

    group.addChild(taken);
    group.addChild(new ConfigItem("a"));
    // Removal by name takes out every child of that name. The group holds first, a, c, b and a
    // second a; five children become three, in their old order.
    group.removeChild(std::string("a"));
    ASSERT_EQ(group.getChildCount(), 3);
    EXPECT_EQ(group.getChild(0), first);
    EXPECT_EQ(group.getChild(1), c);
    EXPECT_EQ(group.getChild(2), b);
    group.removeChild(c);
    EXPECT_EQ(group.getChildCount(), 2);

    // Installed only now, so it watches the removal of the remaining children and not the refused
    // calls above.
    WarningCatcher warnings;
    group.removeAllChildren();
    EXPECT_EQ(group.getChildCount(), 0);
    EXPECT_EQ(warnings.count("ASSERT"), 0);
}

TEST(ConfigItemStructure, DeepChainIsDestroyedWithoutRecursion)
{
    // A path of many names makes a long chain; destroying it must not need
    // stack in proportion to its length.
    std::string path = "n";
    // The path ends up with 200001 names, each one a level deeper than the last.
    for (int i = 0; i < 200000; ++i)
        path += ".n";
    auto root = std::make_unique<ConfigItem>("root");
    ASSERT_NE(root->getItem(path, true), nullptr);
    // The step under test: destroying each child from its parent's destructor would nest about
    // 200000 calls and run out of stack.
    root.reset();
}

TEST(ConfigItemDump, PrintsTheTreeAndHidesPasswords)
{
    ConfigItem root("root");
    root.setInt("Display.Brightness", 7);
    root.getItem("Display.Touch", true);
    // Three ways a value can count as a password: directly below a group called "Password", deeper
    // below it, and in an item of that name inside another group.
    root.setString("Password.Admin", std::string("s3cret"));
    root.setString("Password.Users.Joe", std::string("hunter2"));
    root.setString("Field.Password", std::string("opensesame"));

    const std::string text = Dump(root);
    // Every level indents by two more spaces, and a node without a value prints its name only. The
    // masks have the same length whatever the value, so they do not give away how long it is.
    EXPECT_EQ(text,
              "+--root\n"
              "  +--Display\n"
              "    +--Brightness - 7\n"
              "    +--Touch\n"
              "  +--Password\n"
              "    +--Admin - ****\n"
              "    +--Users\n"
              "      +--Joe - ****\n"
              "  +--Field\n"
              "    +--Password - ****\n");

    // Dumping a part below the password group hides it as well.
    const std::string part = Dump(*root.getItem("Password.Users", false), 3);
    EXPECT_EQ(part, "   +--Users\n     +--Joe - ****\n");
    EXPECT_EQ(part.find("hunter2"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Configuration documents

class ConfigDocumentTest : public ::testing::Test
{
protected:
    // The folder is made in the constructor body, after m_root has been set up as a member, so
    // derived fixtures can already use file() in SetUp.
    ConfigDocumentTest() { std::filesystem::create_directories(m_root.path("/etc")); }
    std::string file(const char* name) const { return m_root.path(std::string("/etc/") + name); }
    void write(const std::string& path, const std::string& text) const { TempRoot::WriteFile(path, text); }
    std::string log() const { return m_root.logText(); }

    LoggedTempRoot m_root;
};

TEST_F(ConfigDocumentTest, WriteThenReadReproducesTheTree)
{
    ConfigItem group("Display");
    group.setInt("Brightness", -3);
    // Written with ten decimals, which is enough here: "0.1000000015" read back gives the same
    // single-precision number as 0.1.
    group.setDouble("Width", 0.1);
    group.setDouble("Half", 0.5);
    // Holds the characters that have a meaning in XML, so the value only survives if it is escaped
    // on writing and unescaped on reading.
    group.setString("Name", std::string("North 40 & <bay> \"x\" 'y'"));
    group.setString("Blank", std::string());
    group.setString("Spaces", std::string("   "));
    group.setString("Padded", std::string(" two\nlines "));
    group.setBool("Sound", true);
    group.setBool("Mute", false);
    group.getItem("Empty branch", true);
    // Repeated names keep their order.
    for (int i = 0; i < 3; ++i) {
        // Built by hand and added, because setting "implement.name" by path would find the first
        // "implement" again and overwrite it.
        auto* implement = new ConfigItem("implement");
        implement->setString("name", "Boom " + std::to_string(i));
        implement->setInt("sections.count", i);
        group.addChild(implement);
    }
    group.setInt("Deep.A.B.C", 42);

    const std::string path = file("Display.xml");
    ASSERT_TRUE(group.save(path));

    const std::string text = TempRoot::ReadFile(path);
    EXPECT_NE(text.find("<item name=\"Width\" type=\"float\">0.1000000015</item>"), std::string::npos) << text;
    EXPECT_NE(text.find("<item name=\"Half\" type=\"float\">0.5000000000</item>"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"Brightness\" type=\"integer\">-3</item>"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"Sound\" type=\"boolean\">true</item>"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the configuration element.
    EXPECT_EQ(text.rfind("<configuration name=\"Display\">", 0), 0u) << "no declaration before the element";

    std::unique_ptr<ConfigItem> loaded;
    ASSERT_EQ(ConfigItem::loadFile(path, loaded), ConfigLoadResult::Loaded);
    // Compares the whole tree, including the blank texts, the empty branch and the order of the
    // three "implement" nodes. The lines after it repeat a few values through the path getters.
    ExpectSameTree(group, *loaded, "");
    EXPECT_EQ(loaded->getDouble("Width", 0.0), static_cast<double>(0.1f));
    EXPECT_EQ(loaded->getString("Name", ""), "North 40 & <bay> \"x\" 'y'");
    EXPECT_EQ(loaded->getItem("implement", false)->getString("name", ""), "Boom 0");
}

// Every value of white space goes through a save and a load as it was:
// the parser drops text that is only white space, and turns every CR of a
// file into a LF (in CDATA too), so such a value is kept in CDATA and a CR
// written as "&#13;". A character XML 1.0 cannot hold at all (a vertical
// tab, a form feed, the other control characters) is refused when set,
// with a log line, and the item keeps its value. Found by fuzzing: a
// "\v" in CDATA was saved as plain text and read back as "".
TEST_F(ConfigDocumentTest, EveryWhiteSpaceValueReadsBackAndWhatXmlCannotHoldIsRefused)
{
    struct SCase {
        const char* name;
        std::string value;
    };
    const SCase kept[] = {
        {"space", " "},
        {"tab", "\t"},
        {"LF", "\n"},
        {"CR", "\r"},
        {"CR LF", "\r\n"},
        {"LF CR", "\n\r"},
        {"all four", " \t\r\n"},
        {"CR between spaces", "  \r  "},
        {"text with a CR", "one\rtwo"},
        {"CR at the ends", "\rmiddle\r"},
    };
    for (const SCase& c : kept) {
        SCOPED_TRACE(c.name);
        ConfigItem group("Strings");
        // The neighbours show that unusual white space in one item does not disturb the items
        // around it.
        group.setString("Before", std::string("a"));
        group.setString("Value", c.value);
        group.setString("After", std::string("b"));
        const std::string path = file("Strings.xml");
        ASSERT_TRUE(group.save(path));
        std::unique_ptr<ConfigItem> loaded;
        ASSERT_EQ(ConfigItem::loadFile(path, loaded), ConfigLoadResult::Loaded);
        EXPECT_EQ(loaded->getString("Value", "missing"), c.value);
        EXPECT_EQ(loaded->getString("After", ""), "b");
        // A second save of what was read writes the same bytes.
        const std::string again = file("Again.xml");
        // A stable second save means that reading lost nothing and that the choice between plain
        // text and CDATA comes out the same for the loaded value.
        ASSERT_TRUE(loaded->save(again));
        EXPECT_EQ(TempRoot::ReadFile(again), TempRoot::ReadFile(path));
    }

    // The NUL row needs the constructor with a count: as a plain literal, the text would end at
    // that byte and arrive empty.
    const SCase refused[] = {
        {"vertical tab", "\v"},
        {"form feed", "\f"},
        {"vertical tab among spaces", " \v "},
        {"form feed in text", "page\fbreak"},
        {"NUL", std::string(1, '\0')},
        {"0x01", "\x01"},
        {"0x1F", "\x1f"},
    };
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.name);
        ConfigItem group("Strings");
        group.setString("Value", std::string("kept"));
        // The log keeps growing over the rows, so its length is noted first and the search starts
        // there. Otherwise the line from an earlier row would satisfy the check.
        const std::size_t logged = log().size();
        group.setString("Value", c.value);
        EXPECT_EQ(group.getString("Value", ""), "kept");
        EXPECT_NE(log().find("refused (a configuration file cannot hold it)", logged), std::string::npos);
        const std::string path = file("Strings.xml");
        ASSERT_TRUE(group.save(path));
        const std::string text = TempRoot::ReadFile(path);
        // Looks at the saved bytes themselves rather than trusting the parser: below 0x20 only
        // tab, LF and CR may occur.
        for (const char ch : text) {
            const unsigned char u = static_cast<unsigned char>(ch);
            EXPECT_TRUE(u >= 0x20 || u == '\t' || u == '\n' || u == '\r') << "a character XML 1.0 does not allow";
        }
        std::unique_ptr<ConfigItem> loaded;
        ASSERT_EQ(ConfigItem::loadFile(path, loaded), ConfigLoadResult::Loaded);
        EXPECT_EQ(loaded->getString("Value", ""), "kept");
    }

    // The fuzzer's file: the value is refused on reading, and the group
    // saves and reads back the same.
    const std::string path = file("Fuzzed.xml");
    write(path, "<configuration name=\"Fuzzed\"><item name=\"\" type=\"string\"><![CDATA[\v]]></item>"
                "<item name=\"f\" type=\"string\"><![CDATA[\f]]></item></configuration>");
    std::unique_ptr<ConfigItem> fuzzed;
    ASSERT_EQ(ConfigItem::loadFile(path, fuzzed), ConfigLoadResult::Loaded);
    // Refusing a value does not drop its item. Both nodes are there with their type and an empty
    // text, so the round trip below has something to compare.
    ASSERT_EQ(fuzzed->getChildCount(), 2);
    EXPECT_EQ(fuzzed->getChild(0)->getStringValue(), "");
    EXPECT_EQ(fuzzed->getChild(1)->getStringValue(), "");
    const std::string saved = file("FuzzedSaved.xml");
    ASSERT_TRUE(fuzzed->save(saved));
    std::unique_ptr<ConfigItem> again;
    ASSERT_EQ(ConfigItem::loadFile(saved, again), ConfigLoadResult::Loaded);
    ExpectSameTree(*fuzzed, *again, "");
}

TEST_F(ConfigDocumentTest, DocumentTextIsTheStoredForm)
{
    ConfigItem group("Units");
    group.setInt("GlobalSettingsUnits", 1);
    group.getItem("Empty", true);
    group.setBool("Speed.Knots", false);
    const std::string path = file("Units.xml");
    ASSERT_TRUE(group.save(path));
    // Compares the whole file: four spaces of indent per level, the short form for an empty
    // branch, no type on branches, and a line end after the last tag.
    EXPECT_EQ(TempRoot::ReadFile(path),
              "<configuration name=\"Units\">\n"
              "    <item name=\"GlobalSettingsUnits\" type=\"integer\">1</item>\n"
              "    <item name=\"Empty\"/>\n"
              "    <item name=\"Speed\">\n"
              "        <item name=\"Knots\" type=\"boolean\">false</item>\n"
              "    </item>\n"
              "</configuration>\n");
}

TEST_F(ConfigDocumentTest, ReaderSkipsUnknownTypesAndReadsHandEditedForms)
{
    const std::string path = file("Guidance.xml");
    // Mixes items to keep with items to skip: the types "double" and "real" are not known, "other"
    // is not an item, and one item has no name. Skipping "Tree" takes its valid child "Inner" with
    // it.
    write(path,
          "<?xml version=\"1.0\"?>\n"
          "<!-- edited by hand -->\n"
          "<configuration name=\"Guidance\">\n"
          "  <item name=\"Before\" type=\"integer\">1</item>\n"
          "  <item name=\"Spacing\" type=\"double\">3.5</item>\n"
          "  <item name=\"Tree\" type=\"real\"><item name=\"Inner\" type=\"integer\">3</item></item>\n"
          "  <other name=\"NotAnItem\" type=\"integer\">5</other>\n"
          "  <item type=\"integer\">6</item>\n"
          "  <item name=\"a.b\" type=\"integer\">5</item>\n"
          "  <item name=\"NoText\" type=\"float\"/>\n"
          "  <item name=\"Flag\" type=\"boolean\">True</item>\n"
          "  <item name=\"Num\" type=\"integer\">12abc</item>\n"
          "  <item name=\"Branch\">stray text<item name=\"Leaf\" type=\"string\">v</item><note/></item>\n"
          "  <item name=\"After\" type=\"integer\">2</item>\n"
          "</configuration>\n");
    std::unique_ptr<ConfigItem> group;
    ASSERT_EQ(ConfigItem::loadFile(path, group), ConfigLoadResult::Loaded);
    EXPECT_EQ(group->getName(), "Guidance");

    std::vector<std::string> names;
    for (int i = 0; i < group->getChildCount(); ++i)
        names.push_back(group->getChild(i)->getName());
    // "Before" and "After" stand at the ends to show that a skipped item does not stop the
    // reading. "a.b" appears as "a", the first node of its chain.
    EXPECT_EQ(names, (std::vector<std::string>{"Before", "a", "NoText", "Flag", "Num", "Branch", "After"}));

    // A dotted name is a chain; the type and value belong to its first node.
    ConfigItem* a = group->getItem("a", false);
    EXPECT_EQ(a->getType(), ConfigItem::eInteger);
    EXPECT_EQ(a->getIntValue(), 5);
    ASSERT_EQ(a->getChildCount(), 1);
    EXPECT_EQ(a->getChild(0)->getName(), "b");

    EXPECT_EQ(group->getItem("NoText", false)->getType(), ConfigItem::eFloat);
    EXPECT_EQ(group->getItem("NoText", false)->getDoubleValue(), 0.0);
    // "True" is not the exact text "true", so it reads as false. "12abc" in the next check gives
    // its leading number, 12.
    EXPECT_FALSE(group->getItem("Flag", false)->getBoolValue());
    EXPECT_EQ(group->getItem("Num", false)->getIntValue(), 12);
    // Only the nested item counts as a child; the loose text and the "note" element leave no node
    // and do not give the branch a value.
    EXPECT_EQ(group->getItem("Branch", false)->getChildCount(), 1);
    EXPECT_EQ(group->getString("Branch.Leaf", ""), "v");

    // Skipped items are gone after the next save.
    ASSERT_TRUE(group->save(path));
    const std::string text = TempRoot::ReadFile(path);
    EXPECT_EQ(text.find("Spacing"), std::string::npos);
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_NE(text.find("After"), std::string::npos);
}

// Dotted names nest a file's items deeper than its elements: a group read
// from a file never gets deeper than it can be saved and read back (the XML
// reader refuses more than 100 nested elements). Found by fuzzing the round
// trip: 90 nested items of 16-level names saved into an unreadable file.
TEST_F(ConfigDocumentTest, ItemsNestedTooDeepAreSkippedSoTheSaveReadsBack)
{
    // Sixteen levels in one name. Ninety nested items of it ask for 1440 levels, although the file
    // itself has fewer than a hundred nested elements and can still be parsed.
    const std::string name = "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p";
    std::string text = "<configuration name=\"Map\">";
    for (int i = 0; i < 90; ++i)
        text += "<item name=\"" + name + "\">";
    text += "<item name=\"Leaf\" type=\"integer\">1</item>";
    for (int i = 0; i < 90; ++i)
        text += "</item>";
    text += "<item name=\"Zoom\" type=\"integer\">4</item></configuration>";
    const std::string path = file("Map.xml");
    write(path, text);
    std::unique_ptr<ConfigItem> group;
    ASSERT_EQ(ConfigItem::loadFile(path, group), ConfigLoadResult::Loaded);
    // "Zoom" comes after the deep items, so it is found only if skipping them does not end the
    // reading of the group.
    EXPECT_EQ(group->getInt("Zoom", 0), 4);
    // A std::function, so the lambda can call itself by name. It returns the number of levels
    // below a node, 0 for one without children.
    std::function<int(ConfigItem*)> depthBelow = [&](ConfigItem* node) {
        int deepest = 0;
        for (int i = 0; i < node->getChildCount(); ++i)
            deepest = std::max(deepest, 1 + depthBelow(node->getChild(i)));
        return deepest;
    };
    const int depth = depthBelow(group.get());
    EXPECT_LE(depth, 64);
    // 48 is three whole names of sixteen levels. The lower bound keeps a reader from passing by
    // dropping the nested items altogether.
    EXPECT_GE(depth, 48) << "items within the bound are kept";
    EXPECT_NE(log().find("Config item name nested too deep, skipped"), std::string::npos);

    const std::string saved = file("Saved.xml");
    ASSERT_TRUE(group->save(saved));
    std::unique_ptr<ConfigItem> again;
    std::string why;
    // The step that matters: a tree kept too deep would still save without complaint and fail only
    // here, when the parser meets its nested elements.
    ASSERT_EQ(ConfigItem::loadFile(saved, again, &why), ConfigLoadResult::Loaded) << why;
    ExpectSameTree(*group, *again, "");
}

TEST_F(ConfigDocumentTest, LoadFileTellsMissingInvalidAndLoaded)
{
    struct {
        const char* label;
        const char* content; // null: no file
        ConfigLoadResult expected;
        const char* name;
    } cases[] = {
        {"missing", nullptr, ConfigLoadResult::Missing, nullptr},
        {"empty", "", ConfigLoadResult::Invalid, nullptr},
        {"blank", "  \n\n", ConfigLoadResult::Invalid, nullptr},
        {"truncated", "<configuration name=\"Map\">\n    <item name=\"Zoom\" type=\"integer\">4</it",
         ConfigLoadResult::Invalid, nullptr},
        {"garbage", "\x01\x02\xff binary", ConfigLoadResult::Invalid, nullptr},
        {"other root", "<settings name=\"Map\"/>", ConfigLoadResult::Invalid, nullptr},
        {"valid", "<configuration name=\"Map\"><item name=\"Zoom\" type=\"integer\">4</item></configuration>",
         ConfigLoadResult::Loaded, "Map"},
        {"no name", "<configuration><item name=\"Zoom\" type=\"integer\">4</item></configuration>",
         ConfigLoadResult::Loaded, ""},
    };
    CProgramLog::SetLogLevel(14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = file((std::string(c.label) + ".xml").c_str());
        if (c.content)
            write(path, c.content);
        // Starts with a node in it on purpose: when nothing is loaded, loadFile has to reset the
        // pointer, or a caller would go on with the stale tree.
        std::unique_ptr<ConfigItem> node = std::make_unique<ConfigItem>("stale");
        EXPECT_EQ(ConfigItem::loadFile(path, node), c.expected);
        // A configuration without a name attribute still counts as loaded and gets an empty name;
        // the caller can set one, as done below.
        if (c.expected == ConfigLoadResult::Loaded) {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->getName(), c.name);
            EXPECT_EQ(node->getInt("Zoom", 0), 4);
            node->setName("Map2");
            EXPECT_EQ(node->getName(), "Map2");
        } else {
            EXPECT_EQ(node, nullptr);
        }
        if (c.content) {
            EXPECT_EQ(TempRoot::ReadFile(path), c.content) << "reading never changes the file";
        }
    }
    EXPECT_EQ(log(), "") << "loading logs nothing; the caller does";
}

TEST_F(ConfigDocumentTest, DocumentWithoutConfigurationGivesAnEmptyNode)
{
    tinyxml2::XMLDocument document;
    document.Parse("<settings/>");
    // The cast selects the constructor that reads from an XML node. A document without a
    // configuration element gives an unnamed node without children, and a null node gives no
    // children either.
    ConfigItem node(static_cast<const tinyxml2::XMLNode*>(&document));
    EXPECT_EQ(node.getName(), "");
    EXPECT_EQ(node.getChildCount(), 0);
    ConfigItem none(static_cast<const tinyxml2::XMLNode*>(nullptr));
    EXPECT_EQ(none.getChildCount(), 0);
}

// ---------------------------------------------------------------------------
// Saving is atomic: a failure leaves the old file whole and no temporary file.

class ConfigSaveTest : public ConfigDocumentTest
{
protected:
    // Saves the small tree first and keeps its bytes as the reference. m_new gets 400 branches, so
    // its file is far larger than the 1024 bytes allowed in the size-limit test, and the write is
    // cut off in the middle.
    void SetUp() override
    {
        m_path = file("Boom.xml");
        m_old.setInt("Sections", 5);
        ASSERT_TRUE(m_old.save(m_path));
        m_oldText = TempRoot::ReadFile(m_path);
        ASSERT_FALSE(m_oldText.empty());
        for (int i = 0; i < 400; ++i)
            m_new.setDouble("Section" + std::to_string(i) + ".Width", 1.5 + i);
    }

    // The three signs of a clean failure: the old bytes are still there, no temporary file is
    // left, and the log names the path that could not be saved.
    void expectFailureLeftOldFile()
    {
        EXPECT_EQ(TempRoot::ReadFile(m_path), m_oldText);
        EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
        EXPECT_NE(log().find("Error saving config file: " + m_path), std::string::npos) << log();
    }

    std::string m_path;
    std::string m_oldText;
    ConfigItem m_old{"Boom"};
    ConfigItem m_new{"Boom"};
};

TEST_F(ConfigSaveTest, ReplacesTheFileWhole)
{
    ASSERT_TRUE(m_new.save(m_path));
    EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
    std::unique_ptr<ConfigItem> loaded;
    ASSERT_EQ(ConfigItem::loadFile(m_path, loaded), ConfigLoadResult::Loaded);
    // Confirms that the new tree arrived complete before the old one is saved over it again below.
    ExpectSameTree(m_new, *loaded, "");
    // A stale temporary file from an earlier power cut does not get in the way.
    write(m_path + ".tmp", "<configuration name=\"Bo");
    ASSERT_TRUE(m_old.save(m_path));
    EXPECT_EQ(TempRoot::ReadFile(m_path), m_oldText);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
}

TEST_F(ConfigSaveTest, WriteFailureMidFileLeavesTheOldFile)
{
    // The file-size limit makes the write fail part way, as a full card would.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the value again. With SIGXFSZ ignored, a write past the limit returns an error instead of
    // ending the process.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and the limit put back before anything is checked, because the limit
    // holds for every file this process writes.
    const bool saved = m_new.save(m_path);
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(saved);
    expectFailureLeftOldFile();
}

TEST_F(ConfigSaveTest, UnwritableFolderLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    // Without write permission on the folder no new file can be created in it, so the save fails
    // before it has written anything. Root is not held back by these bits, hence the skip above.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const bool saved = m_new.save(m_path);
    // Restored before the checks, so that a failing one cannot leave a folder behind whose
    // contents cannot be deleted.
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(saved);
    expectFailureLeftOldFile();
}

TEST_F(ConfigSaveTest, TargetThatCannotBeReplacedFails)
{
    // A folder in the file's place cannot be replaced by the rename.
    const std::string path = file("Folder.xml");
    // rename cannot put a file in the place of a folder, so this save fails at its last step,
    // after the temporary file was written. That file has to be removed again.
    std::filesystem::create_directories(path + "/keep");
    EXPECT_FALSE(m_new.save(path));
    EXPECT_TRUE(std::filesystem::is_directory(path + "/keep"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A missing folder fails as well, without creating anything.
    EXPECT_FALSE(m_new.save(file("no such folder/X.xml")));
    EXPECT_FALSE(std::filesystem::exists(file("no such folder")));
    EXPECT_NE(log().find("Error saving config file: " + path), std::string::npos);
}

// The temporary file of a save is made new, never through a link planted
// at its name (fopen "w" followed one and overwrote its target).
TEST_F(ConfigSaveTest, LinkPlantedAtTheTemporaryNameIsNotFollowed)
{
    const std::string victim = m_root.path("/victim.txt");
    write(victim, "keep me");
    // The link points at a file with known content. Opening the temporary name for writing in the
    // usual way would go through the link and replace that content.
    std::filesystem::create_symlink(victim, m_path + ".tmp");
    ASSERT_TRUE(m_new.save(m_path));
    EXPECT_EQ(TempRoot::ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(m_path + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
    std::unique_ptr<ConfigItem> loaded;
    ASSERT_EQ(ConfigItem::loadFile(m_path, loaded), ConfigLoadResult::Loaded);
    ExpectSameTree(m_new, *loaded, "");

    // A folder at the temporary name: the save fails, the old file stays.
    ASSERT_TRUE(m_old.save(m_path));
    // The entry inside keeps the folder from being removed as if it were an empty leftover. The
    // save has to give up and leave the folder as it is.
    std::filesystem::create_directories(m_path + ".tmp/inside");
    EXPECT_FALSE(m_new.save(m_path));
    EXPECT_EQ(TempRoot::ReadFile(m_path), m_oldText);
    EXPECT_TRUE(std::filesystem::is_directory(m_path + ".tmp/inside"));
}

// A link at a group file's own name is followed (the link stays, its target
// is replaced), except one on the data card leading off it: a planted card
// link never gets a file of the system overwritten.
TEST_F(ConfigSaveTest, LinksOnTheCardNeverLeadTheSaveOffIt)
{
    // The card's path is taken below the temporary root, so the rule about the card is tested
    // without touching a real mount.
    const std::string card = m_root.path("/mnt/cardext/Tillnav");
    std::filesystem::create_directories(card + "/sub");
    const std::string outside = m_root.path("/opt/Dravolt/Velcora/etc/Password.xml");
    write(outside, "<configuration name=\"Password\"/>\n");
    const struct {
        const char* name;
        std::string target;
        bool saved;
    } cases[] = {
        {"rowAssignments.xml", outside, false},             // on the card, off it
        {"inside.xml", card + "/sub/real.xml", true},         // on the card, on it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = card + "/" + c.name;
        // The target on the card needs a file with an empty tree to start from. The outside file
        // was written above and must not be renewed here, as its bytes are checked after the loop.
        if (c.target != outside)
            write(c.target, "<configuration name=\"Boom\"/>\n");
        std::filesystem::create_symlink(c.target, link);
        EXPECT_EQ(c.saved, m_new.save(link));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        std::unique_ptr<ConfigItem> loaded;
        ASSERT_EQ(ConfigItem::loadFile(c.target, loaded), ConfigLoadResult::Loaded);
        // The child count tells whose content the target holds: 400 branches after a followed
        // link, none if the file was left alone.
        EXPECT_EQ(loaded->getChildCount(), c.saved ? m_new.getChildCount() : 0);
    }
    EXPECT_EQ(TempRoot::ReadFile(outside), "<configuration name=\"Password\"/>\n");
    EXPECT_NE(log().find("is a link off the data card: not written"), std::string::npos);

    // A card folder that is a link off the card counts the same.
    std::filesystem::create_symlink(m_root.path("/opt/Dravolt/Velcora/etc"), card + "/etc");
    // Here the file name is an ordinary one and the link is a folder on the way to it. Checking
    // only the last part of the path for a link would let this save through.
    EXPECT_FALSE(m_new.save(card + "/etc/Password.xml"));
    EXPECT_EQ(TempRoot::ReadFile(outside), "<configuration name=\"Password\"/>\n");
    // Off the card a link is followed, as before.
    const std::string etcLink = file("Linked.xml");
    std::filesystem::create_symlink(m_path, etcLink);
    ASSERT_TRUE(m_new.save(etcLink));
    EXPECT_TRUE(std::filesystem::is_symlink(etcLink));
    // The save went through the link: the file it points to has new content, while the link itself
    // is still a link.
    EXPECT_NE(TempRoot::ReadFile(m_path), m_oldText);
}

// ---------------------------------------------------------------------------
// Only a regular file of a sane size is read as a group.

// A FIFO (or a device) at a group path once blocked start-up in open for
// good; it is refused at once. Should the read block all the same, the test
// opens the FIFO's other end to release it, and fails.
TEST_F(ConfigDocumentTest, FifoAtAGroupPathIsRefusedWithoutBlocking)
{
    const std::string fifo = file("Map.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holds -1 until loadFile returns, so a negative value means the reader is still busy. The
    // atomic lets the test thread poll it.
    auto result = std::make_shared<std::atomic<int>>(-1);
    auto why = std::make_shared<std::string>();
    std::thread reader([fifo, result, why] {
        std::unique_ptr<ConfigItem> node;
        result->store(static_cast<int>(ConfigItem::loadFile(fifo, node, why.get())));
    });
    // Waits at most about five seconds, 500 steps of 10 ms, and stops as soon as a result is
    // there.
    for (int i = 0; i < 500 && result->load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool blocked = result->load() < 0;
    if (blocked) {
        // Opening the other end lets a blocked open go on, and closing it gives the reader an end
        // of file. Without this, join would wait for good and the test would hang instead of
        // failing.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    EXPECT_FALSE(blocked) << "loadFile blocked on the FIFO";
    EXPECT_EQ(result->load(), static_cast<int>(ConfigLoadResult::Invalid));
    // Read only after join, since the text itself has no lock and the reader thread writes it.
    EXPECT_EQ(*why, "not a regular file");

    std::unique_ptr<ConfigItem> node;
    std::string reason;
    // A device that delivers bytes without end: the refusal must come from the kind of file, not
    // from reaching the end of its content.
    EXPECT_EQ(ConfigItem::loadFile("/dev/zero", node, &reason), ConfigLoadResult::Invalid);
    EXPECT_EQ(reason, "not a regular file");
    std::filesystem::create_directories(file("Folder.xml"));
    EXPECT_EQ(ConfigItem::loadFile(file("Folder.xml"), node, &reason), ConfigLoadResult::Invalid);
}

// A valid group file of 50 MB once took 732 MB and was rewritten at every
// start and stop: one above 4 MiB is refused as damaged, one at the bound
// still loads.
TEST_F(ConfigDocumentTest, GroupFileLargerThanAnyGroupIsRefused)
{
    const std::size_t bound = 4u * 1024 * 1024;
    const std::string head = "<configuration name=\"Map\"><item name=\"Zoom\" type=\"integer\">4</item>";
    const std::string tail = "</configuration>";
    // Spaces between the last item and the closing tag bring the file to exactly 4194304 bytes.
    // Both files are valid XML with the same item and differ by one space, so only the size can
    // decide.
    std::string at = head + std::string(bound - head.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(at.size(), bound);
    write(file("At.xml"), at);
    write(file("Over.xml"), head + std::string(bound + 1 - head.size() - tail.size(), ' ') + tail);
    std::unique_ptr<ConfigItem> node;
    std::string why;
    ASSERT_EQ(ConfigItem::loadFile(file("At.xml"), node, &why), ConfigLoadResult::Loaded);
    EXPECT_EQ(node->getInt("Zoom", 0), 4);
    EXPECT_EQ(ConfigItem::loadFile(file("Over.xml"), node, &why), ConfigLoadResult::Invalid);
    EXPECT_EQ(node, nullptr);
    // The reason gives the actual size, one byte above the bound: 4 * 1024 * 1024 + 1 = 4194305.
    EXPECT_EQ(why, "4194305 bytes, more than any group holds");
}

// ---------------------------------------------------------------------------
// Reload in place

TEST(ConfigItemAssign, ReusesNodesByNameAndRetiresTheRest)
{
    ConfigItem group("Display");
    group.setInt("A", 1);
    group.setInt("B.X", 1);
    group.setInt("B.Old", 8);
    // Two children of the same name, while the fresh tree has only one "C". The first is to be
    // reused and the second retired.
    auto* c1 = new ConfigItem("C");
    c1->setStringValue("c1");
    auto* c2 = new ConfigItem("C");
    c2->setStringValue("c2");
    group.addChild(c1);
    group.addChild(c2);
    group.setInt("Gone", 9);
    // Pointers are taken before the reload, because the test is about identity: code that holds a
    // node must find it updated in place afterwards.
    ConfigItem* a = group.getItem("A", false);
    ConfigItem* b = group.getItem("B", false);
    ConfigItem* x = group.getItem("B.X", false);
    ConfigItem* old = group.getItem("B.Old", false);
    ConfigItem* gone = group.getItem("Gone", false);

    ConfigItem fresh("ignored name");
    auto* freshC = new ConfigItem("C");
    freshC->setStringValue("n1");
    fresh.addChild(freshC);
    fresh.setInt("B.X", 2);
    fresh.setString("B.Y", std::string("y"));
    // "A" was an integer. Reusing its node must take over the new type as well; converting the
    // text into the old type would give 0.
    fresh.setString("A", std::string("now text"));
    fresh.setBool("New", true);

    std::vector<std::unique_ptr<ConfigItem>> retired;
    // Nodes are matched by name at each level. Matches are updated, new ones move over from fresh,
    // and those without a match go to retired, which owns them from then on.
    group.assignFrom(fresh, retired);

    EXPECT_EQ(group.getName(), "Display");
    std::vector<std::string> names;
    for (int i = 0; i < group.getChildCount(); ++i)
        names.push_back(group.getChild(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A", "New"})) << "fresh's order";

    EXPECT_EQ(group.getChild(0), c1) << "the first C matches the first C";
    EXPECT_EQ(c1->getStringValue(), "n1");
    EXPECT_EQ(group.getItem("A", false), a);
    EXPECT_EQ(a->getType(), ConfigItem::eString);
    EXPECT_EQ(a->getStringValue(), "now text");
    EXPECT_EQ(group.getItem("B", false), b);
    EXPECT_EQ(group.getItem("B.X", false), x);
    EXPECT_EQ(x->getIntValue(), 2);
    EXPECT_EQ(group.getString("B.Y", ""), "y");
    EXPECT_EQ(b->getChildCount(), 2);
    EXPECT_TRUE(group.getBool("New", false));
    EXPECT_EQ(group.getItem("Gone", false), nullptr);

    // Nodes no longer in the file are handed over, whole and readable.
    std::set<ConfigItem*> retiredNodes;
    for (auto& node : retired)
        retiredNodes.insert(node.get());
    // "Old" sat below "B", which is reused, so retiring has to work inside kept branches too. The
    // result is compared as a set because the order of retirement is left open.
    EXPECT_EQ(retiredNodes, (std::set<ConfigItem*>{c2, gone, old}));
    EXPECT_EQ(gone->getIntValue(), 9);
    EXPECT_EQ(c2->getStringValue(), "c2");
    EXPECT_EQ(old->getIntValue(), 8);
    gone->setIntValue(10); // still usable by whoever holds it
    EXPECT_EQ(gone->getIntValue(), 10);

    // The reused tree saves like a fresh one.
    EXPECT_EQ(Dump(group),
              "+--Display\n"
              "  +--C - n1\n"
              "  +--B\n"
              "    +--X - 2\n"
              "    +--Y - y\n"
              "  +--A - now text\n"
              "  +--New - true\n");
    EXPECT_EQ(fresh.getChildCount(), 0) << "fresh is consumed";
}

TEST(ConfigItemAssign, ReadersKeepWorkingDuringReloads)
{
    ConfigItem group("Guidance");
    for (int i = 0; i < 20; ++i)
        group.setInt("Leaf" + std::to_string(i), 0);
    ConfigItem* held = group.getItem("Leaf7", false);
    // Keeps every node that drops out alive until the reader thread has been joined, so a pointer
    // the reader might still hold does not dangle during a reload.
    std::vector<std::unique_ptr<ConfigItem>> retired;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!done) {
            // The rounds write 0 to 50, so a value outside that range would be a torn or foreign
            // one. The lookup after it checks that "Leaf7" can be found at every moment of a
            // reload, as the same node.
            const int v = held->getIntValue();
            if (v < 0 || v > 50)
                ++badReads;
            if (group.getItem("Leaf7", false) != held)
                ++badReads;
        }
    });
    for (int round = 1; round <= 50; ++round) {
        ConfigItem fresh("Guidance");
        for (int i = 0; i < 20; ++i)
            fresh.setInt("Leaf" + std::to_string(i), round);
        // The name alternates between "Extra1" and "Extra0", so each round adds one leaf and drops
        // the one before it. The first round has none to drop, which leaves 49 retired after 50
        // rounds.
        fresh.setInt("Extra" + std::to_string(round % 2), round);
        group.assignFrom(fresh, retired);
    }
    done = true;
    // The reader uses the group, the flag and the counter by reference, so it must have ended
    // before the results are read and these variables go away.
    reader.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(held->getIntValue(), 50);
    // The 20 leaves and the one extra leaf of the last round.
    EXPECT_EQ(group.getChildCount(), 21);
    EXPECT_EQ(retired.size(), 49u) << "each round's other Extra leaf retires";
}

// ---------------------------------------------------------------------------
// Concurrency

TEST(ConfigItemThreads, ConcurrentWritersOnDifferentNodesAndSharedPaths)
{
    ConfigItem root("root");
    const int kThreads = 8;
    const int kRounds = 1500;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&root, &ready, t] {
            ++ready;
            // Holds each thread until all eight are running, so that they meet on the same new
            // names instead of working one after the other.
            while (ready < kThreads) {
            }
            // One counter per thread, because reading and writing back are two separate calls. On
            // a shared leaf, increments could be lost between them even though each call is
            // protected.
            const std::string own = "Counters.T" + std::to_string(t);
            for (int k = 0; k < kRounds; ++k) {
                // Its own leaf: read, then write back one more.
                root.setInt(own, root.getInt(own, 0) + 1);
                // The same new names, created by every thread at about the same time.
                const std::string shared = "Shared.Path.Node" + std::to_string(k);
                // Every thread writes its own number here and the last one wins, so the final
                // value is not checked. What counts is that eight simultaneous creations give one
                // node.
                root.getItem(shared, true)->setIntValue(t);
                root.getDouble(shared + ".Unused", 0.5);
            }
        });
    }
    // Readers walk the tree while it grows.
    std::thread saver([&] {
        // A folder of its own, used only by this thread, so the repeated saves do not meet any
        // other file.
        TempRoot folder;
        while (!stop) {
            // The result is not checked. Saving and dumping are there to walk the tree while
            // others add to it, which would show up as a crash or a report from a thread checker.
            root.save(folder.path("/tree.xml"));
            FILE* sink = std::fopen("/dev/null", "w");
            root.dump(sink, 0);
            std::fclose(sink);
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    // Set only after the writers have finished, so the walks go on for the whole time the tree is
    // growing.
    stop = true;
    saver.join();

    // A count below 1500 would mean a lost write, or that two nodes of the same name had shared
    // the increments.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(root.getInt("Counters.T" + std::to_string(t), -1), kRounds) << t;
    EXPECT_EQ(CountNamed(root, "Counters"), 1);
    EXPECT_EQ(CountNamed(root, "Shared"), 1);
    EXPECT_EQ(root.getItem("Counters", false)->getChildCount(), kThreads);
    ASSERT_EQ(CountNamed(*root.getItem("Shared", false), "Path"), 1);
    ConfigItem* path = root.getItem("Shared.Path", false);
    // Exactly one node per name, each with exactly one "Unused" child.
    std::set<std::string> names;
    for (int i = 0; i < path->getChildCount(); ++i) {
        ConfigItem* node = path->getChild(i);
        names.insert(node->getName());
        EXPECT_EQ(node->getChildCount(), 1) << node->getName();
    }
    // The count and the set of names must both come to 1500. A duplicate would raise the count but
    // not the set, and a missing name would lower both.
    EXPECT_EQ(path->getChildCount(), kRounds);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRounds));
}

} // namespace
