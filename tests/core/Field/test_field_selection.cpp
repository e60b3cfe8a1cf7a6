#include "FieldTestSupport.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Configuration.h"

#include <memory>

namespace {

ConfigItem*& ConfigRoot()
{
    static ConfigItem* root = nullptr;
    return root;
}
ConfigItem* GetConfigRoot()
{
    return ConfigRoot();
}

// The preferences over a configuration tree of the test's own.
struct ScopedPreferences {
    ScopedPreferences() : root("root")
    {
        ConfigRoot() = &root;
        ConfigStore::SHooks hooks;
        hooks.root = &GetConfigRoot;
        ConfigStore::Install(hooks);
        preferences = std::make_unique<CPreferences>();
    }
    ~ScopedPreferences()
    {
        preferences.reset();
        ConfigStore::Uninstall();
        ConfigRoot() = nullptr;
    }
    ConfigItem root;
    std::unique_ptr<CPreferences> preferences;
};

class FieldSelectionTest : public FieldCardTest
{
protected:
    void Visit(const char* field, const char* event)
    {
        CField f;
        ASSERT_TRUE(f.Open("C", "F", field, event));
        f.Close();
    }
};

TEST_F(FieldSelectionTest, NoDataFolderListsNothingAndTheFormStillAsks)
{
    CField field;
    QList<SClientInfo> clients;
    QStringList names;
    EXPECT_FALSE(field.ListClients(clients, names));
    EXPECT_TRUE(clients.isEmpty());
    EXPECT_TRUE(names.isEmpty());
    bool asked = false;
    CField::SetFieldChooser([&asked](SFieldSelection& s) {
        asked = true;
        EXPECT_TRUE(s.m_clients.isEmpty() && s.m_farms.isEmpty() && s.m_fields.isEmpty() && s.m_events.isEmpty());
        return false;
    });
    EXPECT_FALSE(field.SelectAndOpenField());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(field.IsFieldOpen());
}

TEST_F(FieldSelectionTest, TheChoiceOpensAndACancelClears)
{
    MakeDirs(DataPath("Alpha/Farm1/Field1/Ev1"));
    MakeDirs(DataPath("Beta/Farm2/Field2/Ev2"));
    MakeDirs(DataPath(".hidden/x"));
    SFieldSelection seen;
    CField::SetFieldChooser([&seen](SFieldSelection& s) {
        seen = s;
        s.m_chosenClient = " Beta ";
        s.m_chosenFarm = "Farm2";
        s.m_chosenField = "Field2";
        s.m_chosenEvent = "Ev2\t";
        return true;
    });
    CField field;
    ASSERT_TRUE(field.SelectAndOpenField());
    // no last names known: the first of each list is preselected
    EXPECT_EQ((QStringList{"Alpha", "Beta"}), seen.m_clients);
    EXPECT_EQ(0, seen.m_client);
    EXPECT_EQ(QStringList{"Farm1"}, seen.m_farms);
    EXPECT_EQ(QStringList{"Field1"}, seen.m_fields);
    EXPECT_EQ(QStringList{"Ev1"}, seen.m_events);
    EXPECT_TRUE(field.IsFieldOpen());
    EXPECT_EQ("Beta", field.GetClientName().toStdString());
    EXPECT_EQ("Ev2", field.GetEventName().toStdString());
    field.Close();

    CField::SetFieldChooser([](SFieldSelection&) { return false; });
    EXPECT_FALSE(field.SelectAndOpenField());
    EXPECT_FALSE(field.IsFieldOpen());
    EXPECT_TRUE(field.GetClientName().isEmpty());
    EXPECT_TRUE(field.GetFieldPath().isEmpty());
}

TEST_F(FieldSelectionTest, TheLastNamesArePreselectedAndAMissingOneGivesTheFirst)
{
    ScopedPreferences scoped;
    ASSERT_EQ("MidWest", g_pPreferences->m_client.Get());
    MakeDirs(DataPath("Alpha/Farm1/Field1/Ev1"));
    MakeDirs(DataPath("Beta/Farm1/Field1/Ev1"));
    MakeDirs(DataPath("Beta/Farm2/Field2/Ev2"));
    MakeDirs(DataPath("Beta/Farm2/Field2/Ev3"));
    g_pPreferences->m_client.Set(std::string("Beta"));
    g_pPreferences->m_farm.Set(std::string("Farm2"));
    g_pPreferences->m_field.Set(std::string("Field2"));
    g_pPreferences->m_event.Set(std::string("Ev3"));
    SFieldSelection seen;
    CField::SetFieldChooser([&seen](SFieldSelection& s) {
        seen = s;
        s.m_chosenClient = "Alpha";
        s.m_chosenFarm = "Farm1";
        s.m_chosenField = "Field1";
        s.m_chosenEvent = "Ev1";
        return true;
    });
    CField field;
    ASSERT_TRUE(field.SelectAndOpenField());
    EXPECT_EQ(1, seen.m_client);
    EXPECT_EQ(1, seen.m_farm);
    EXPECT_EQ(0, seen.m_field);
    EXPECT_EQ(1, seen.m_event);
    // the opened names are the last ones now
    EXPECT_EQ("Alpha", g_pPreferences->m_client.Get());
    EXPECT_EQ("Ev1", g_pPreferences->m_event.Get());
    field.Close();

    g_pPreferences->m_client.Set(std::string("Gone"));
    CField::SetFieldChooser([&seen](SFieldSelection& s) {
        seen = s;
        return false;
    });
    EXPECT_FALSE(field.SelectAndOpenField());
    EXPECT_EQ(0, seen.m_client);
}

TEST_F(FieldSelectionTest, FieldFlagsComeFromTheFolder)
{
    MakeDirs(DataPath("C/F/Plain"));
    Write(DataPath("C/F/Plain/Swaths.shp"), "x");
    Write(DataPath("C/F/Plain/Old_ABLine.shp"), "x");
    MakeDirs(DataPath("C/F/Placed"));
    Write(DataPath("C/F/Placed/-97.00000E36.50000N.pos"), "");
    Write(DataPath("C/F/Placed/Old_ABLine.shp"), "x");
    CField field;
    SFarmInfo farm;
    farm.m_name = "F";
    QStringList names;
    ASSERT_TRUE(field.ListFields("C", farm, names));
    ASSERT_EQ((QStringList{"Placed", "Plain"}), names);
    EXPECT_TRUE(farm.m_fields[0].m_bHasABLines);
    EXPECT_FALSE(farm.m_fields[0].m_bHasSwaths);
    EXPECT_FALSE(farm.m_fields[0].m_origin.IsNull());
    EXPECT_TRUE(farm.m_fields[1].m_bHasSwaths);
    EXPECT_FALSE(farm.m_fields[1].m_bHasABLines);
    EXPECT_TRUE(farm.m_fields[1].m_origin.IsNull());
    EXPECT_FALSE(field.ListFields("", farm, names));
}

TEST_F(FieldSelectionTest, TheLastEventComesFirstUnlessItsFolderIsGone)
{
    Visit("North", "Apple");
    Visit("North", "Pear");
    Visit("North", "Fig");
    CField field;
    SFieldInfo info;
    info.m_name = "North";
    QStringList names;
    ASSERT_TRUE(field.ListEvents("C", "F", info, names));
    EXPECT_EQ((QStringList{"Fig", "Apple", "Pear"}), names);
    QDir(QString::fromStdString(DataPath("C/F/North/Fig"))).removeRecursively();
    ASSERT_TRUE(field.ListEvents("C", "F", info, names));
    EXPECT_EQ((QStringList{"Apple", "Pear"}), names);
    for (const SEventInfo& e : info.m_events)
        EXPECT_TRUE(e.m_bExists);
}

TEST_F(FieldSelectionTest, OnlyAGarbledHistoryIsMovedAsideAndOlderBackupsStay)
{
    MakeDirs(DataPath("C/F/North/E"));
    const std::string history = DataPath("C/F/North/EventHistory.dbf");
    Write(history, std::string(40, 'x'));
    Write(DataPath("C/F/North/EventHistory.dbf_old"), "older backup");
    CField field;
    SFieldInfo info;
    info.m_name = "North";
    QStringList names;

    // the door open: the card is not read, nothing moves
    KestroHost::SetCardDoorOpen(true);
    field.ListEvents("C", "F", info, names);
    KestroHost::SetCardDoorOpen(false);
    EXPECT_TRUE(Exists(history));

    ASSERT_TRUE(field.ListEvents("C", "F", info, names));
    EXPECT_FALSE(Exists(history));
    EXPECT_EQ("older backup", Read(DataPath("C/F/North/EventHistory.dbf_old")));
    EXPECT_EQ(std::string(40, 'x'), Read(DataPath("C/F/North/EventHistory.dbf_old1")));
}

} // namespace
