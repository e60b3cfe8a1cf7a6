// The data management screen: the categories each side lists and their
// order, field copies that merge, a partial copy reported as failed, the
// reloads after copies onto the card only, the card door locking Copy,
// clearing the backup, what an open field refuses, the backup's free
// space, and links that never take a copy outside the two roots.

#include "FieldDataTestSupport.h"

#include "core/Forms/FieldManagement.h"
#include "core/GUI/MessageBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;
using namespace GuiHarness;

namespace {

// The tests drive the real form: a test lays out files under the two roots, builds the screen,
// works it through Copy or ClearBackup, then looks at the disk and the reload counters. Files must
// be in place before the screen is built, since the trees are expected to be filled at that
// moment, without any further call.
class FieldManagementTest : public FieldDataFixture
{
protected:
    // Internal and Card take the path below each side's root, so the same relative path names an
    // entry and its copy on the other side. Real puts both under the test's own root.
    std::string Internal(const std::string& rest) const { return Real("/opt/Dravolt/Velcora/Tillnav/" + rest); }
    std::string Card(const std::string& rest) const { return Real("/mnt/cardext/Tillnav/" + rest); }

    // Gives the captions from top to bottom, so comparing the result with a list checks the order
    // as well as the content.
    static QStringList TopLevel(const QTreeWidget* tree)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }
    // Goes down one level for each name, so {"Fields", "Hill"} first looks among the top-level
    // items and then among the children of "Fields". A name that is not found gives null, and so
    // does an empty path.
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QStringList& path)
    {
        QTreeWidgetItem* at = nullptr;
        for (const QString& name : path) {
            QTreeWidgetItem* next = nullptr;
            // While at is still null the search is among the tree's own top-level items, which
            // have no parent item to ask.
            const int count = at ? at->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* item = at ? at->child(i) : tree->topLevelItem(i);
                if (item->text(0) == name)
                    next = item;
            }
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    }

    // Clears the backup with Yes to the question; the text of the box after.
    static QString ClearBackup(FieldManagement& screen)
    {
        // The text is returned straight after the click on the clear button, so both boxes must
        // have been answered by the time that click returns. That is why the answers are
        // registered first.
        QString shown;
        WhenModal(
            [&shown](QWidget* w) {
                // The second answer has to be registered before Yes is pressed, because the box
                // with the result opens as a consequence of that press.
                WhenModal(
                    [&shown](QWidget* box) {
                        for (QLabel* label : box->findChildren<QLabel*>())
                            shown += label->text();
                        Click(FindButton(box, "OK"));
                    },
                    "CMessageBox");
                Click(FindButton(w, "Yes"));
            },
            "CMessageBox");
        Click(screen.ClearInternalButton());
        return shown;
    }

    // Selects the entry and presses Copy; the text of the box that follows.
    QString Copy(FieldManagement& screen, QTreeWidget* tree, const QStringList& path)
    {
        QTreeWidgetItem* item = Find(tree, path);
        EXPECT_NE(item, nullptr) << path.join("/").toStdString();
        // An ASSERT cannot be used in a function that returns a value, so a missing entry is
        // recorded above and the helper leaves here with an empty text. The caller's own check of
        // the text then fails too.
        if (!item)
            return QString();
        // Making the item current is what is expected to switch Copy on. A refused copy passes
        // this check as well: refusals come as a box after the press, not as a disabled button.
        tree->setCurrentItem(item);
        EXPECT_TRUE(screen.CopyButton()->isEnabled());
        QString shown;
        WhenModal(
            [&shown](QWidget* w) {
                // The texts of all labels are joined, so an exact comparison by the caller holds
                // only if no other label in the box carries text.
                for (QLabel* label : w->findChildren<QLabel*>())
                    shown += label->text();
                Click(FindButton(w, "OK"));
            },
            "CMessageBox");
        Click(screen.CopyButton());
        return shown;
    }
};

// The entries are expected in the reverse of the order in which they are made here: the dictionary
// file written last gives "Features" at the top, and the Data folders made first give "Fields" at
// the bottom.
TEST_F(FieldManagementTest, EachSideListsItsCategoriesNewestFirst)
{
    // Folders alone are enough for the field tree. No file is written below Data, yet client, farm
    // and field are listed.
    MakeDirs(Card("Data/Alpha/Farm/Field"));
    MakeDirs(Card("Data/Beta"));
    Write(Card("implements_KVD.xml"));
    Write(Card("materials.xml"));
    Write(Card("Prescriptions/rx.shp"));
    Write(Card("Data Dictionary/KVD_DataDictionary.txt"));
    Write(Card("AB Lines/line.shp"));
    Write(Card("Steerline/Vehicle DataBase/v.vdb"));
    // One of the feature dictionaries is enough to bring up the "Features" entry, although copying
    // it with others absent counts as failed in a later test.
    Write(Card("lineFeatureDictionary.txt"));
    // Empty or missing folders list nothing.
    MakeDirs(Internal("Prescriptions"));
    // A folder holding nothing but an empty folder counts as empty too, so "Steerline" must not
    // appear on the internal side. The materials file is the only thing there that gives an entry.
    MakeDirs(Internal("Steerline/Custom Vehicle Configurations"));
    Write(Internal("materials.xml"));

    FieldManagement screen(nullptr);
    EXPECT_EQ(screen.windowTitle(), "Field Management");
    EXPECT_EQ(TopLevel(screen.ExternalTree()), QStringList({"Features", "Steerline", "AB Lines", "Data Dictionary",
                                                            "Prescriptions", "Varieties", "Implements", "Fields"}));
    EXPECT_EQ(TopLevel(screen.InternalTree()), QStringList({"Varieties"}));
    QTreeWidgetItem* fields = Find(screen.ExternalTree(), {"Fields"});
    ASSERT_NE(fields, nullptr);
    // This has to stop the test on a mismatch, since the next lines use child(0) and child(1)
    // without a null check.
    ASSERT_EQ(fields->childCount(), 2);
    EXPECT_EQ(fields->child(0)->text(0), "Beta");
    EXPECT_EQ(fields->child(1)->text(0), "Alpha");
    EXPECT_TRUE(fields->isExpanded());
    EXPECT_NE(Find(screen.ExternalTree(), {"Fields", "Alpha", "Farm", "Field"}), nullptr);
    EXPECT_FALSE(screen.CopyButton()->isEnabled());
}

// The two sides are set up so that each case of a merge occurs once: Spring is only in the backup,
// Boundary.shp is on both sides with different content, and Autumn is only on the card.
TEST_F(FieldManagementTest, AFieldCopiedOntoTheCardMergesWithTheSameField)
{
    Write(Internal("Data/Hill/East/Long/Spring/Coverage.shp"), "new coverage");
    Write(Internal("Data/Hill/East/Long/Boundary.shp"), "new boundary");
    Write(Card("Data/Hill/East/Long/Boundary.shp"), "old boundary");
    Write(Card("Data/Hill/East/Long/Autumn/Coverage.shp"), "kept");
    // A second farm of the same client, there to show that choosing {"Hill", "East", "Long"} does
    // not bring its neighbours along.
    MakeDirs(Internal("Data/Hill/West/Other"));
    FieldManagement screen(nullptr);

    EXPECT_EQ(Copy(screen, screen.InternalTree(), {"Fields", "Hill", "East", "Long"}),
              "Copy completed successfully.");
    // The arrow follows the tree that holds the selection: an entry of the internal tree gives
    // "Copy >", one of the external tree "< Copy".
    EXPECT_EQ(screen.CopyButton()->text(), "Copy >");
    EXPECT_EQ(TempRoot::ReadFile(Card("Data/Hill/East/Long/Boundary.shp")), "new boundary");
    EXPECT_EQ(TempRoot::ReadFile(Card("Data/Hill/East/Long/Autumn/Coverage.shp")), "kept");
    EXPECT_FALSE(Exists(Card("Data/Hill/West"))) << "only the chosen field is copied";
    // The comparison of the whole folders is an extra that runs only where a diff program is
    // found. The checks above hold without it.
    if (!QStandardPaths::findExecutable("diff").isEmpty()) {
        QProcess diff;
        // With -r, diff says nothing about equal files and prints "Only in" for an entry found on
        // one side. A single line naming Autumn therefore proves that Spring arrived and that the
        // contents of all shared files agree.
        diff.start("diff", {"-r", QString::fromStdString(Internal("Data/Hill/East/Long")),
                            QString::fromStdString(Card("Data/Hill/East/Long"))});
        ASSERT_TRUE(diff.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(diff.readAllStandardOutput()).trimmed();
        EXPECT_EQ(out, "Only in " + QString::fromStdString(Card("Data/Hill/East/Long")) + ": Autumn");
    }
    // The trees show the card as it now is.
    EXPECT_NE(Find(screen.ExternalTree(), {"Fields", "Hill", "East", "Long"}), nullptr);
}

TEST_F(FieldManagementTest, OneFeatureDictionaryOfThreeIsAFailedCopy)
{
    // Only the point dictionary exists; the area and line ones are absent. The file that is there
    // is still copied and stays in the backup, but the result is reported as a failure.
    Write(Card("pointFeatureDictionary.txt"), "points");
    FieldManagement screen(nullptr);
    EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"Features"}), "Copy failed!");
    EXPECT_EQ(TempRoot::ReadFile(Internal("pointFeatureDictionary.txt")), "points");
    EXPECT_EQ(featureReloads, 0);
}

// The counters stand for the program reading its data again. They may rise only when the card was
// the target and the copy worked.
TEST_F(FieldManagementTest, OnlyCopiesOntoTheCardThatWorkedReload)
{
    Write(Card("implements_KVD.xml"), "card");
    Write(Internal("materials.xml"), "backup");
    Write(Internal("areaFeatureDictionary.txt"));
    Write(Internal("lineFeatureDictionary.txt"));
    Write(Internal("pointFeatureDictionary.txt"));
    FieldManagement screen(nullptr);
    // This copy must come first: the backup has no implements file until now, and the copy back
    // onto the card below needs the entry it creates. It also relies on the trees being refreshed
    // after a copy.
    EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"Implements"}), "Copy completed successfully.");
    EXPECT_EQ(implementReloads, 0);
    EXPECT_EQ(screen.CopyButton()->text(), "< Copy");
    EXPECT_EQ(Copy(screen, screen.InternalTree(), {"Implements"}), "Copy completed successfully.");
    EXPECT_EQ(implementReloads, 1);
    EXPECT_EQ(Copy(screen, screen.InternalTree(), {"Varieties"}), "Copy completed successfully.");
    EXPECT_EQ(varietyReloads, 1);
    EXPECT_EQ(TempRoot::ReadFile(Card("materials.xml")), "backup");
    EXPECT_EQ(Copy(screen, screen.InternalTree(), {"Features"}), "Copy completed successfully.");
    EXPECT_EQ(featureReloads, 1);
    // A copy that fails reloads nothing.
    fs::remove(Internal("materials.xml"));
    // A folder now takes the file's name, so the entry is still listed but cannot be copied as a
    // file. The plain file had to be removed first, as create_directories does not replace one.
    fs::create_directories(Internal("materials.xml"));
    Write(Internal("materials.xml/inside"));
    // A new form reads the changed backup afresh instead of relying on the trees of the first one.
    FieldManagement again(nullptr);
    EXPECT_EQ(Copy(again, again.InternalTree(), {"Varieties"}), "Copy failed!");
    // Still the 1 from the copy that worked earlier; the failed one adds nothing.
    EXPECT_EQ(varietyReloads, 1);
}

TEST_F(FieldManagementTest, TheCardDoorLocksCopy)
{
    Write(Card("implements_KVD.xml"));
    FieldManagement screen(nullptr);
    screen.ExternalTree()->setCurrentItem(Find(screen.ExternalTree(), {"Implements"}));
    ASSERT_TRUE(screen.CopyButton()->isEnabled());
    auto publish = [](int subType) {
        return MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, subType);
    };
    // The condition is polled after publishing, so the test does not depend on how soon the form
    // handles the message.
    EXPECT_TRUE(PublishAndWait(publish(eHardwareCardDoorOpened), [&] { return !screen.CopyButton()->isEnabled(); }));
    // Selecting an entry normally switches Copy on. Dropping the selection and making it again
    // shows that the open door outweighs it.
    screen.InternalTree()->clearSelection();
    screen.ExternalTree()->clearSelection();
    screen.ExternalTree()->setCurrentItem(Find(screen.ExternalTree(), {"Implements"}));
    EXPECT_FALSE(screen.CopyButton()->isEnabled());
    // The selection made while the door was open is still there, so closing the door alone must
    // bring Copy back.
    EXPECT_TRUE(PublishAndWait(publish(eHardwareCardDoorClosed), [&] { return screen.CopyButton()->isEnabled(); }));
    // A card that came shows in the tree.
    Write(Card("materials.xml"));
    // The materials file was written after the form was built and no copy has run since, so only
    // the card message can make "Varieties" appear.
    EXPECT_TRUE(PublishAndWait(publish(eHardwareCardPresent),
                               [&] { return Find(screen.ExternalTree(), {"Varieties"}) != nullptr; }));
}

TEST_F(FieldManagementTest, ClearingTheBackupAsksThePasswordAndReportsWhatHappened)
{
    Write(Internal("Data/Hill/East/Long/a.shp"));
    Write(Internal("implements_KVD.xml"));
    Write(Internal("AB Lines/l.shp"));
    Write(Card("implements_KVD.xml"), "card");
    FieldManagement screen(nullptr);
    passwordGiven = false;
    // With the password withheld no box is expected, so no answer is registered. The single prompt
    // and the file that is still there show that the clearing stops at the password.
    Click(screen.ClearInternalButton());
    EXPECT_EQ(prompts, QStringList({"Enter Administration Password"}));
    EXPECT_TRUE(Exists(Internal("implements_KVD.xml")));

    passwordGiven = true;
    QString shown = ClearBackup(screen);
    EXPECT_EQ(shown, "Files deleted successfully");
    EXPECT_EQ(screen.InternalTree()->topLevelItemCount(), 0);
    // The folders themselves must be gone, not just the files in them.
    EXPECT_FALSE(Exists(Internal("Data")));
    EXPECT_FALSE(Exists(Internal("AB Lines")));
    EXPECT_TRUE(Exists(Card("implements_KVD.xml")));
    EXPECT_TRUE(screen.ClearInternalButton()->icon().isNull()) << "administration mode is on now";

    // A removal that fails is reported.
    fs::create_directories(Internal("materials.xml/inside"));
    // A folder with another folder inside now stands where the materials file is expected, which
    // makes the removal fail. The box has to say so instead of reporting success.
    shown = ClearBackup(screen);
    EXPECT_NE(shown, "Files deleted successfully");
    EXPECT_TRUE(shown.contains("could not be deleted")) << shown.toStdString();
}

TEST_F(FieldManagementTest, AnOpenFieldRefusesWhatItReadsFromTheCard)
{
    Write(Internal("implements_KVD.xml"), "backup");
    Write(Internal("materials.xml"), "backup");
    Write(Internal("Data/Hill/East/Long/Boundary.shp"), "backup");
    Write(Internal("AB Lines/l.shp"), "line");
    Write(Card("implements_KVD.xml"), "card");
    // The state is set before the form is built, so the field counts as open for the whole life of
    // the screen.
    state = eFieldDefined;
    FieldManagement screen(nullptr);
    // The whole "Fields" entry is refused like a single field, since copying it would write the
    // open one as well.
    for (const QStringList& path : {QStringList({"Implements"}), QStringList({"Varieties"}), QStringList({"Fields"}),
                                    QStringList({"Fields", "Hill", "East", "Long"})}) {
        const QString shown = Copy(screen, screen.InternalTree(), path);
        EXPECT_TRUE(shown.contains("Close the field")) << shown.toStdString();
    }
    // The two sides hold different text, so a copy that went through in spite of the box would
    // show here as "backup".
    EXPECT_EQ(TempRoot::ReadFile(Card("implements_KVD.xml")), "card");
    EXPECT_FALSE(Exists(Card("materials.xml")));
    EXPECT_FALSE(Exists(Card("Data/Hill")));
    // The counters only go up, so a sum of 0 means that neither was touched.
    EXPECT_EQ(implementReloads + varietyReloads, 0);
    // What the field does not use still goes.
    EXPECT_EQ(Copy(screen, screen.InternalTree(), {"AB Lines"}), "Copy completed successfully.");
    // And the card's data may still be saved to the backup.
    EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"Implements"}), "Copy completed successfully.");
    EXPECT_EQ(TempRoot::ReadFile(Internal("implements_KVD.xml")), "card");
}

TEST_F(FieldManagementTest, ACopyIntoTheBackupNeedsRoomBeyondTheReserve)
{
    Write(Card("Data/Hill/East/Long/Coverage.shp"), std::string(4096, 'c'));
    // More than 4 GiB in total: the figures are 64-bit.
    const std::uint64_t total = 8ull * 1024 * 1024 * 1024;
    // Past the reserve 1000 bytes are free, and the field holds 4096, so the copy must be refused
    // although the disk itself has plenty of room.
    Platform::SystemInfo::Host::SetDiskSpace(total, FieldManagement::kBackupReserveBytes + 1000);
    FieldManagement screen(nullptr);
    EXPECT_TRUE(Copy(screen, screen.ExternalTree(), {"Fields", "Hill"}).contains("Not enough space"));
    EXPECT_FALSE(Exists(Internal("Data/Hill")));
    // 5 GiB is 5368709120 bytes and would shrink to 1 GiB in 32 bits, while the total of 8 GiB
    // would become 0. The form is not rebuilt, so the free space has to be asked again for each
    // copy.
    Platform::SystemInfo::Host::SetDiskSpace(total, 5ull * 1024 * 1024 * 1024);
    EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"Fields", "Hill"}), "Copy completed successfully.");
    EXPECT_EQ(TempRoot::ReadFile(Internal("Data/Hill/East/Long/Coverage.shp")), std::string(4096, 'c'));
}

TEST_F(FieldManagementTest, LinksAndHostileNamesNeverTakeACopyOutside)
{
    const std::string outside = Real("/outside");
    Write(outside + "/secret.txt", "secret");
    Write(Card("Data/Hill/East/Long/Boundary.shp"), "b");
    // Each link sits at a different depth: a file and a folder inside a field, a client that leads
    // to the root of the file system, and a category folder that is itself a link.
    fs::create_symlink(outside + "/secret.txt", Card("Data/Hill/East/Long/leak.txt"));
    fs::create_directory_symlink(outside, Card("Data/Hill/East/Long/leakdir"));
    fs::create_directory_symlink("/", Card("Data/RootLink"));
    fs::create_directory_symlink(outside, Card("AB Lines"));
    // The slash ends the hex escape. A letter from a to f or a digit in its place would be read as
    // part of the character's code.
    Write(Card("Data/ctl\x01/Farm/Field/f.shp"), "c");
    // 255 bytes is the usual limit for one name on Linux file systems, so a copy that worked
    // through a temporary name made by adding a suffix would fail here.
    Write(Card("Data/" + std::string(255, 'n') + "/Farm/Field/f.shp"), "n");
    FieldManagement screen(nullptr);
    EXPECT_EQ(Find(screen.ExternalTree(), {"Fields", "RootLink"}), nullptr);
    // Links inside the chosen entry are left out without making the copy a failure. The odd but
    // valid names must arrive unchanged.
    EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"Fields"}), "Copy completed successfully.");
    EXPECT_EQ(TempRoot::ReadFile(Internal("Data/Hill/East/Long/Boundary.shp")), "b");
    EXPECT_FALSE(Exists(Internal("Data/Hill/East/Long/leak.txt")));
    EXPECT_FALSE(Exists(Internal("Data/Hill/East/Long/leakdir")));
    EXPECT_FALSE(Exists(Internal("Data/RootLink")));
    EXPECT_EQ(TempRoot::ReadFile(Internal("Data/ctl\x01/Farm/Field/f.shp")), "c");
    EXPECT_TRUE(Exists(Internal("Data/" + std::string(255, 'n') + "/Farm/Field/f.shp")));
    // A category folder that is a link is not copied.
    if (QTreeWidgetItem* lines = Find(screen.ExternalTree(), {"AB Lines"})) {
        (void)lines;
        // Here the link is the chosen entry itself, so there is nothing left to copy and the
        // result is a failure. Whether the entry is listed at all is left open by the condition
        // above.
        EXPECT_EQ(Copy(screen, screen.ExternalTree(), {"AB Lines"}), "Copy failed!");
    }
    EXPECT_FALSE(Exists(Internal("AB Lines/secret.txt")));
    EXPECT_EQ(TempRoot::ReadFile(outside + "/secret.txt"), "secret");
}

} // namespace
