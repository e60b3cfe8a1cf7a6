// The steering profile files: the label lookup and the model name, checked
// against an awk reading of the same files; the proposed file name; the
// names that must not leave their folder; the advanced-configuration test on
// the file's own name.

#include "TempRoot.h"

#include "core/GUI/VehicleProfiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

using namespace VehicleProfiles;

namespace {

struct SProfileCase
{
    const char* text;
    const char* model; // ReadModelName
};

// The rows fix the edges of the reading: a second colon ends the value, one quote goes from each
// end, a blank before the label spoils it, the first of two matching lines wins, and a label
// without a colon gives an empty name.
const SProfileCase kProfiles[] = {
    {"VMS: \"Tractor 8.2\"\n", "Tractor 8.2"},
    {"vms: A:B\n", "A"},
    {"vms:\"\"X\"\"\n", "\"X\""},
    {"vms: \"Leading only\n", "Leading only"},
    {" vms:x\n", ""},
    {"wbl: 3.1\nsag: 0.5\nvms: Later Line\nvms: Second\n", "Later Line"},
    {"vmsx: no\nvm: no\n", ""},
    {"nothing here\n", ""},
    {"", ""},
    {"vms\n", ""},
    {"vms:   Spaces Around   \r\n", "Spaces Around"},
    {"vms: No line end", "No line end"},
    {"vms: Trailing dot.\n", "Trailing dot."},
};

// The awk reading of a profile: the text between the first and the second
// ':' of the first line labelled "vms" in any case, trimmed, then one
// leading and one trailing double quote removed.
QString AwkModel(const QString& path)
{
    QProcess awk;
    // The colon as field separator makes $1 the label and $2 the value, and exit stops at the
    // first match. The path is passed as an argument of its own, so no shell quoting is involved.
    awk.start("awk", {"-F:",
                      "tolower($1)==\"vms\" {v=$2; gsub(/^[ \\t\\r\\n\\v\\f]+|[ \\t\\r\\n\\v\\f]+$/, \"\", v);"
                      " sub(/^\"/, \"\", v); sub(/\"$/, \"\", v); printf \"%s\", v; exit}",
                      path});
    // The marker differs from the model names in the table, so a hanging awk fails the comparison
    // instead of passing as an empty model.
    if (!awk.waitForFinished(10000))
        return "<awk did not finish>";
    return QString::fromLatin1(awk.readAllStandardOutput());
}

} // namespace

TEST(VehicleProfiles, ModelNamesMatchTheTableAndAnAwkReadingOfTheSameFiles)
{
    TempRoot root;
    // Where awk is not installed, the table alone is checked and the test still runs.
    const bool haveAwk = !QStandardPaths::findExecutable("awk").isEmpty();
    int index = 0;
    for (const SProfileCase& c : kProfiles) {
        SCOPED_TRACE(c.text);
        const std::string path = root.path("/profile" + std::to_string(index++) + ".vdb");
        TempRoot::WriteFile(path, c.text);
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString model = ReadModelName(file);
        EXPECT_EQ(model, QString::fromLatin1(c.model));
        // The reader must neither close the caller's file nor leave it part-way, so that the next
        // lookup on the same device starts at the top.
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.pos(), 0) << "the file is left at its start";
        if (haveAwk) {
            EXPECT_EQ(model, AwkModel(QString::fromStdString(path)));
        }
    }
}

TEST(VehicleProfiles, TheRawValueKeepsItsBlanksAndLineEndAndAnyLabelIsFound)
{
    // The buffer works on this array without copying it, so the array has to outlive it.
    QByteArray text("wbl:3.25\nVMS: \"A\"\nsag:0.5:extra\nlast:");
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Nothing is trimmed at this level: the blank, the quotes and the line end stay in the value.
    // Only a second colon cuts it short, so "sag:0.5:extra" gives "0.5" with no line end.
    EXPECT_EQ(ReadLabelValue("vms", buffer), QString(" \"A\"\n"));
    EXPECT_EQ(ReadLabelValue("WBL", buffer), QString("3.25\n"));
    EXPECT_EQ(ReadLabelValue("sag", buffer), QString("0.5"));
    // A label with no value and a label that is absent both give "", so a caller cannot tell them
    // apart by the result.
    EXPECT_EQ(ReadLabelValue("last", buffer), QString(""));
    EXPECT_EQ(ReadLabelValue("none", buffer), QString(""));
    EXPECT_EQ(buffer.pos(), 0);
}

TEST(VehicleProfiles, ALongModelLineIsReadWholeAndALongLineBeforeItIsNoLabel)
{
    const QString longName(600, 'M');
    // A long line whose 228th character starts "vms:" must not count as a
    // line of its own.
    QByteArray text = QByteArray(227, 'x') + "vms: Wrong\n" + "vms: " + longName.toLatin1() + "\n";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The name must come back with its full 600 characters. A reader working in fixed pieces would
    // cut it or return "Wrong" from the line before.
    EXPECT_EQ(ReadModelName(buffer), longName);
}

TEST(VehicleProfiles, TheProposedNameCarriesTheTimeAndTheController)
{
    // The 50 seconds are dropped, not rounded up, so the name says 2134. Controllers 1 and 4 add
    // their own ending and 0 adds none.
    const QDateTime when(QDate(2026, 12, 17), QTime(21, 34, 50));
    EXPECT_EQ(ProposedConfigFileName(when, 1), QString("17Dec26_2134_steerline.cfg"));
    EXPECT_EQ(ProposedConfigFileName(when, 4), QString("17Dec26_2134_implement.cfg"));
    EXPECT_EQ(ProposedConfigFileName(when, 0), QString("17Dec26_2134.cfg"));
    // Day, hour and minute are padded to two digits: the 5th at 7:05 gives "05" and "0705".
    EXPECT_EQ(ProposedConfigFileName(QDateTime(QDate(2027, 3, 5), QTime(7, 5)), 1), QString("05Mar27_0705_steerline.cfg"));
}

TEST(VehicleProfiles, NamesThatWouldLeaveTheFolderAreRefused)
{
    // Two dots in a row are refused anywhere, even in "x..cfg", as are both kinds of slash and
    // control characters. ProfilePath answers with a null string, which a caller has to test
    // before opening anything.
    const char* const refused[] = {"", ".", "..", "../etc/passwd", "a/b.cfg", "a\\b.cfg", "x..cfg", "tab\there.cfg",
                                   "new\nline.cfg", "del\x7f.cfg"};
    for (const char* name : refused) {
        EXPECT_FALSE(IsSafeFileName(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(ProfilePath("/card/", QString::fromLatin1(name)).isNull()) << name;
    }
    // One leading dot is allowed, so the ".cfg" that the save form makes from an empty entry
    // passes.
    for (const char* name : {"tractor.cfg", ".cfg", "17Dec26_2134_steerline.cfg", "My Tractor (2).cfg"}) {
        EXPECT_TRUE(IsSafeFileName(name)) << name;
        EXPECT_EQ(ProfilePath("/card/", name), QString("/card/") + name);
    }
}

TEST(VehicleProfiles, OnlyTheFilesOwnNameAsksForTheAdvancedConfiguration)
{
    // Case does not matter, but the folder part must be left out: "/advanced/" and "ADV folder" in
    // a path do not count.
    EXPECT_TRUE(WantsAdvancedConfiguration("/card/Custom/tractor_adv.cfg"));
    EXPECT_TRUE(WantsAdvancedConfiguration("/card/Custom/TRACTOR_ADV.cfg"));
    EXPECT_TRUE(WantsAdvancedConfiguration("/card/Custom/Advanced.cfg"));
    EXPECT_FALSE(WantsAdvancedConfiguration("/advanced/Custom/tractor.cfg"));
    EXPECT_FALSE(WantsAdvancedConfiguration("/card/ADV folder/tractor.cfg"));
}

TEST(VehicleProfiles, TheFoldersLieUnderTheCardsSteerlineFolder)
{
    TempRoot root;
    // Both folders end in a slash, which ProfilePath relies on, as it joins folder and name
    // without adding one.
    EXPECT_EQ(DatabaseFolder().toStdString(), root.path("/mnt/cardext/Tillnav/Steerline/Vehicle DataBase/"));
    EXPECT_EQ(SavedConfigFolder().toStdString(),
              root.path("/mnt/cardext/Tillnav/Steerline/Custom Vehicle Configurations/"));
}

TEST(VehicleProfiles, AModelNameIsTakenOnlyWhenItCanBeStoredAsText)
{
    struct SCase
    {
        QString name;
        bool taken;
    };
    // The edges are tried from both sides: 0x85 is refused and 0xA0, just past the control range,
    // is taken. A length of kModelNameMax is still allowed and one more is not.
    const SCase cases[] = {
        {QStringLiteral("Tractor 8.2"), true},
        {QString::fromUtf8("Tracteur \xc3\xa9t\xc3\xa9"), true}, // letters of Latin-1
        {QString(QChar(0xA0)) + "A", true},                       // a no-break space is text
        {QString(), false},
        {QStringLiteral("A") + QChar(0) + "B", false},
        {QStringLiteral("A\x1f"), false},
        {QStringLiteral("A") + QChar(0x7f), false},
        {QStringLiteral("A") + QChar(0x85), false}, // Latin-1 control range 0x80 .. 0x9f
        {QString(kModelNameMax, 'x'), true},
        {QString(kModelNameMax + 1, 'x'), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // An empty answer means the name is taken. Otherwise the answer is the problem's text,
        // which is printed if the check fails.
        EXPECT_EQ(ModelNameProblem(c.name).isEmpty(), c.taken) << ModelNameProblem(c.name).toStdString();
    }
}
