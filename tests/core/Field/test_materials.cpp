#include "FieldTestSupport.h"

#include "core/Field/Files/DbaseTable.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"

namespace {

class MaterialsTest : public FieldCardTest
{
protected:
    QString Materials(const char* event = "Spring") const
    {
        return QString::fromStdString(DataPath(std::string("C/F/North/") + event + "/Materials.dbf"));
    }
    static SEventMaterial Material(const char* name, int colour)
    {
        SEventMaterial m;
        m.SetName(name);
        m.m_colour = colour;
        m.m_texts[2] = "Variety X";
        m.m_rates[3] = 32000;
        return m;
    }
};

TEST_F(MaterialsTest, ANewEventStartsAnEmptyTableAndAddsAMaterialOnce)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    {
        CDbaseTable table;
        ASSERT_TRUE(table.Read(QFileInfo(Materials())));
        EXPECT_EQ(34, table.GetFieldCount());
        EXPECT_EQ(517, table.GetRecordLength());
        EXPECT_EQ(0, table.GetRecordCount());
        EXPECT_EQ("Chm1 EPA#", table.GetField(10)->GetName().toStdString());
        EXPECT_EQ('I', table.GetField(1)->GetType());
    }
    CEventRecord& record = field.GetEventRecord();
    SEventMaterial corn = Material("Corn A", 0xff00);
    SEventMaterial* own = record.AddMaterial(&corn);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(&corn, own);
    EXPECT_EQ(0, own->m_index);
    SEventMaterial again = Material("Corn A", 1);
    EXPECT_EQ(own, record.AddMaterial(&again));
    EXPECT_EQ(1, record.GetMaterialCount());
    EXPECT_EQ(own, record.GetMaterial(0));
    EXPECT_EQ(nullptr, record.GetMaterial(-1));
    EXPECT_EQ(nullptr, record.GetMaterial(1));
    CDbaseTable table;
    ASSERT_TRUE(table.Read(QFileInfo(Materials())));
    ASSERT_EQ(1, table.GetRecordCount());
    EXPECT_EQ("Corn A", table.GetRecord(0)->GetValue(0)->GetText().trimmed().toStdString());
    EXPECT_EQ(0xff00, table.GetRecord(0)->GetValue(1)->GetInt());

    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {Materials()});
        EXPECT_TRUE(dump.contains("Corn A")) << dump.toStdString();
        EXPECT_TRUE(dump.contains("Variety X")) << dump.toStdString();
    }
    if (HaveTool("ogrinfo")) {
        const QString info = Tool("ogrinfo", {"-al", Materials()});
        EXPECT_TRUE(info.contains("Feature Count: 1")) << info.toStdString();
        EXPECT_TRUE(info.contains("32000")) << info.toStdString();
    }
}

TEST_F(MaterialsTest, StoredMaterialsComeBackInFileOrder)
{
    {
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
        for (const char* name : {"Corn A", "Beans", "Urea"}) {
            SEventMaterial m = Material(name, 3);
            field.GetEventRecord().AddMaterial(&m);
        }
        field.Close();
    }
    CEventRecord::SetImplementNameSource([] { return QString("Planter 12"); });
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    CEventRecord& record = field.GetEventRecord();
    ASSERT_EQ(3, record.GetMaterialCount());
    const char* names[] = {"Corn A", "Beans", "Urea"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i], record.GetMaterial(i)->m_name.toStdString());
        EXPECT_EQ(i, record.GetMaterial(i)->m_index);
        EXPECT_EQ("Planter 12", record.GetMaterial(i)->m_implement.toStdString());
        EXPECT_EQ("Variety X", record.GetMaterial(i)->m_texts[2].toStdString());
        EXPECT_DOUBLE_EQ(32000, record.GetMaterial(i)->m_rates[3]);
    }
}

TEST_F(MaterialsTest, TheStoreRefreshesTheEventsMaterialsAtClose)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    SEventMaterial corn = Material("Corn A", 1), beans = Material("Beans", 2);
    field.GetEventRecord().AddMaterial(&corn);
    field.GetEventRecord().AddMaterial(&beans);
    CEventRecord::SetMaterialStoreSource([] {
        SEventMaterial changed = Material("Corn A", 9);
        changed.m_texts[2] = "Variety Y";
        return std::vector<SEventMaterial>{changed};
    });
    field.GetEventRecord().RefreshMaterialColours();
    EXPECT_EQ(9, field.GetEventRecord().GetMaterial(0)->m_colour);
    EXPECT_EQ(2, field.GetEventRecord().GetMaterial(1)->m_colour);
    field.Close();
    CDbaseTable table;
    ASSERT_TRUE(table.Read(QFileInfo(Materials())));
    ASSERT_EQ(2, table.GetRecordCount());
    EXPECT_EQ("Variety Y", table.GetRecord(0)->GetValue(2)->GetText().trimmed().toStdString());
    EXPECT_EQ(9, table.GetRecord(0)->GetValue(1)->GetInt());
    // no longer in the store: kept as it was
    EXPECT_EQ("Variety X", table.GetRecord(1)->GetValue(2)->GetText().trimmed().toStdString());
}

// A section layout whose rows carry a material of the store, refreshed while
// the event is open (as the row assignments are applied when a field
// opens): the event adds the material to "Materials.dbf" once and the rows
// hold the event's copy, whose index the coverage records carry. Without an
// open event nothing is registered.
TEST_F(MaterialsTest, ALayoutsRowMaterialsJoinTheOpenEvent)
{
    CVariety corn;
    corn.SetName("Corn A");
    corn.SetColour(qRgb(0, 255, 0));
    corn.GetAttributes().SetSeedVariety("Early");
    corn.GetAttributes().SetSeedRate(32000.0);
    corn.GetAttributes().SetChemicalEPA(2, "EPA-7");
    corn.GetAttributes().SetUserDefined(10, "Last");
    CVariety beans;
    beans.SetName("Beans");
    CSectionLayout layout;
    layout.SetSectionCount(1);
    layout.SetSectionWidth(0, 6.0);
    layout.SetRowCount(4);
    layout.SetSectionOnMask(1);
    layout.SetRowVariety(0, &corn);
    layout.SetRowVariety(1, &corn);
    layout.SetRowVariety(2, &beans);
    layout.SetRowVariety(3, &beans);

    CField field;
    layout.RefreshVarieties(); // no field open yet
    EXPECT_EQ(-1, layout.GetZoneVariety(0)->GetIndex());
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    layout.RefreshVarieties();
    ASSERT_EQ(2, layout.GetZoneCount());
    CVariety* first = layout.GetZoneVariety(0);
    CVariety* second = layout.GetZoneVariety(1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(&corn, first) << "the rows hold the event's copy";
    EXPECT_EQ(0, first->GetIndex());
    EXPECT_EQ(1, second->GetIndex());
    EXPECT_EQ("Beans", second->GetName().toStdString());
    EXPECT_EQ(first, field.GetEventRecord().GetVariety(0));
    EXPECT_EQ(nullptr, field.GetEventRecord().GetVariety(2));
    layout.RefreshVarieties(); // registered once
    EXPECT_EQ(2, field.GetEventRecord().GetMaterialCount());

    CDbaseTable table;
    ASSERT_TRUE(table.Read(QFileInfo(Materials())));
    ASSERT_EQ(2, table.GetRecordCount());
    const CDbaseRecord* record = table.GetRecord(0);
    EXPECT_EQ("Corn A", record->FindValue("Name")->GetText().trimmed().toStdString());
    EXPECT_EQ(0x00ff00, record->FindValue("Color")->GetInt());
    EXPECT_EQ("Early", record->FindValue("Seed Var")->GetText().trimmed().toStdString());
    EXPECT_DOUBLE_EQ(32000.0, record->FindValue("Seed Rate")->GetDouble());
    EXPECT_EQ("EPA-7", record->FindValue("Chm2 EPA#")->GetText().trimmed().toStdString());
    EXPECT_EQ("Last", record->FindValue("User 10")->GetText().trimmed().toStdString());
    field.Close();
    layout.ClearRowVarieties();

    // Reopened: the event's varieties come back by index for the reload.
    CField again;
    ASSERT_TRUE(again.Open("C", "F", "North", "Spring"));
    CVariety* reloaded = again.GetEventRecord().GetVariety(1);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ("Beans", reloaded->GetName().toStdString());
    EXPECT_EQ(1, reloaded->GetIndex());
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {Materials()});
        EXPECT_TRUE(dump.contains("Corn A")) << dump.toStdString();
        EXPECT_TRUE(dump.contains("EPA-7")) << dump.toStdString();
    }
}

TEST_F(MaterialsTest, ATableOfAnotherShapeIsKeptAsideBeforeItIsReplaced)
{
    MakeDirs(DataPath("C/F/North/Spring"));
    {
        CDbaseTable old;
        for (int i = 0; i < 33; ++i)
            old.AddField(new CDbaseField(QString("Col%1").arg(i), 'C', 8));
        auto* r = new CDbaseRecord(&old);
        r->SetText(0, "Corn A");
        old.AddRecord(r);
        ASSERT_TRUE(old.Write(QFileInfo(Materials())));
    }
    const std::string oldBytes = Read(Materials().toStdString());
    // an earlier backup is not overwritten
    Write(Materials().toStdString() + "_old", "earlier");
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    EXPECT_EQ(0, field.GetEventRecord().GetMaterialCount());
    EXPECT_EQ("earlier", Read(Materials().toStdString() + "_old"));
    EXPECT_EQ(oldBytes, Read(Materials().toStdString() + "_old1"));
    CDbaseTable table;
    ASSERT_TRUE(table.Read(QFileInfo(Materials())));
    EXPECT_EQ(34, table.GetFieldCount());
    EXPECT_EQ(0, table.GetRecordCount());
}

TEST_F(MaterialsTest, NoEventOpenAddsNothing)
{
    CEventRecord record;
    SEventMaterial corn = Material("Corn A", 1);
    EXPECT_EQ(&corn, record.AddMaterial(&corn));
    EXPECT_EQ(0, record.GetMaterialCount());
    EXPECT_EQ(nullptr, record.AddMaterial(nullptr));
}

} // namespace
