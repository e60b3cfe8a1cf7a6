// The snapshot of client, farm and field folders: empty and missing data
// folders, files and dot names left out, plain character order, no later
// change seen, and hostile names and links that never take a walk out of
// the data folder.

#include "core/Forms/CardDirectoryTree.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class CardTreeTest : public ::testing::Test
{
protected:
    std::string DataPath(const std::string& rest = std::string()) const
    {
        return root.path("/mnt/cardext/Tillnav/Data") + (rest.empty() ? "" : "/" + rest);
    }
    QDir DataDir() const { return QDir(QString::fromStdString(DataPath())); }
    void Dir(const std::string& rest) const { fs::create_directories(DataPath(rest)); }

    static QStringList ClientNames(const CCardDirectoryTree& tree)
    {
        QStringList names;
        for (int i = 0; i < tree.GetClientCount(); ++i)
            names << tree.GetClient(i).GetName();
        return names;
    }

    TempRoot root;
};

TEST_F(CardTreeTest, MissingOrEmptyDataFolderHasNoClients)
{
    EXPECT_EQ(CCardDirectoryTree(DataDir()).GetClientCount(), 0);
    fs::create_directories(DataPath());
    EXPECT_EQ(CCardDirectoryTree(DataDir()).GetClientCount(), 0);
}

TEST_F(CardTreeTest, FilesAndDotNamesNeverAppearAtAnyDepth)
{
    Dir("OnlyFiles");
    TempRoot::WriteFile(DataPath("OnlyFiles/notes.txt"), "x");
    TempRoot::WriteFile(DataPath("top.txt"), "x");
    Dir(".hidden/Farm");
    Dir("Hill/.trash");
    Dir("Hill/East/.old");
    Dir("Hill/East/Long/Spring"); // an event: below the tree's depth
    TempRoot::WriteFile(DataPath("Hill/East/file.dbf"), "x");

    const CCardDirectoryTree tree(DataDir());
    EXPECT_EQ(ClientNames(tree), QStringList({"Hill", "OnlyFiles"}));
    EXPECT_EQ(tree.GetFarmCount(1), 0);
    ASSERT_EQ(tree.GetFarmCount(0), 1);
    EXPECT_EQ(tree.GetFarm(0, 0).GetName(), "East");
    ASSERT_EQ(tree.GetFieldCount(0, 0), 1);
    EXPECT_EQ(tree.GetField(0, 0, 0).GetName(), "Long");
    EXPECT_EQ(tree.GetField(0, 0, 0).GetDir().absolutePath(), QString::fromStdString(DataPath("Hill/East/Long")));
}

TEST_F(CardTreeTest, NamesComeInCharacterOrderCapitalsFirst)
{
    for (const char* name : {"beta", "Alpha", "alpha", "Zeta"})
        Dir(name);
    // The folder object's own filter and sort do not matter.
    QDir reversed = DataDir();
    reversed.setSorting(QDir::Name | QDir::Reversed | QDir::IgnoreCase);
    reversed.setNameFilters({"b*"});
    EXPECT_EQ(ClientNames(CCardDirectoryTree(reversed)), QStringList({"Alpha", "Zeta", "alpha", "beta"}));
}

TEST_F(CardTreeTest, TheSnapshotDoesNotFollowTheCard)
{
    Dir("Hill/East");
    const CCardDirectoryTree tree(DataDir());
    Dir("Late");
    Dir("Hill/West");
    EXPECT_EQ(ClientNames(tree), QStringList({"Hill"}));
    EXPECT_EQ(tree.GetFarmCount(0), 1);
}

TEST_F(CardTreeTest, HostileNamesAndLinksStayInsideTheDataFolder)
{
    const std::string outside = root.path("/outside");
    fs::create_directories(outside + "/Secret/Farm/Field");
    Dir("Hill");
    fs::create_directory_symlink("/", DataPath("RootLink"));
    fs::create_directory_symlink(outside, DataPath("Hill/OutLink"));
    fs::create_directory_symlink(DataPath(), DataPath("Hill/Loop"));
    // Control bytes, invalid UTF-8, the longest name and a dot name.
    const std::string hostileNames[] = {"ctl\x01\x1f", std::string("bad\xff\xfe", 5), std::string(255, 'n'), "..x"};
    for (const std::string& name : hostileNames)
        fs::create_directories(DataPath(name + "/Farm"));
    const CCardDirectoryTree tree(DataDir());
    const QStringList names = ClientNames(tree);
    EXPECT_FALSE(names.contains("RootLink"));
    int hill = names.indexOf("Hill");
    ASSERT_GE(hill, 0);
    EXPECT_EQ(tree.GetFarmCount(hill), 0) << "links are not walked";
    // Every folder the tree holds lies inside the data folder.
    const QString data = QString::fromStdString(fs::canonical(DataPath()).string());
    int hostile = 0;
    for (int c = 0; c < tree.GetClientCount(); ++c) {
        const QString path = tree.GetClient(c).GetDir().absolutePath();
        EXPECT_TRUE(path.startsWith(data + "/")) << path.toStdString();
        EXPECT_NE(path, data);
        if (tree.GetClient(c).GetName() != "Hill") {
            ++hostile;
            EXPECT_EQ(tree.GetFarmCount(c), 1) << tree.GetClient(c).GetName().toStdString() << " "
                                               << path.toStdString();
        }
    }
    // Control bytes and a long name are plain folders; a name the
    // encoding cannot give back may be left out, never walked as another.
    EXPECT_GE(hostile, 2);
    EXPECT_FALSE(names.contains("..x")) << "a dot name";
    EXPECT_TRUE(names.contains(QString(255, 'n')));
}

} // namespace
