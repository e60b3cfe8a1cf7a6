#include "FieldTestSupport.h"

#include "core/Field/Files/DbaseTable.h"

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
