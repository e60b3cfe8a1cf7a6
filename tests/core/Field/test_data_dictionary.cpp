#include "FieldTestSupport.h"

#include "core/Field/DataDictionary.h"

namespace {

class DataDictionaryTest : public FieldCardTest
{
protected:
    void SetUp() override
    {
        FieldCardTest::SetUp();
        m_folder = m_card + "/Tillnav/Data Dictionary";
        MakeDirs(m_folder);
    }
    void File(const std::string& name, const std::string& text) { Write(m_folder + "/" + name, text); }
    CDataDictionary Read()
    {
        CDataDictionary d;
        d.ReadFolder("*.txt");
        return d;
    }
    std::string m_folder;
};

TEST_F(DataDictionaryTest, ListFilesFillSectionsWithoutDuplicates)
{
    File("a.txt", "Ignored before any header\r\n[operator]\r\nSmith\r\nJones\r\nSmith\r\n\r\n[Crop] ; main crops\r\n"
                  "Wheat\r\n[Wind Direction]\nNorth/East\nSouth\\West\n[Nothing Known]\nLost\n[Farm\nHill Farm\n");
    File("b.txt", "Stray at the top\n[Operator]\nJones\nBrown\n");
    File("empty.txt", "");
    File("c.dat", "[Client]\nNot a list file\n");
    const CDataDictionary d = Read();
    EXPECT_EQ((QStringList{"Smith", "Jones", "Wheat", "Brown"}), d.GetSection(4));
    EXPECT_TRUE(d.GetSection(17).isEmpty());
    EXPECT_EQ((QStringList{"North_East", "South_West"}), d.GetSection(13));
    EXPECT_EQ(QStringList{"Hill Farm"}, d.GetSection(1));
    EXPECT_TRUE(d.GetSection(0).isEmpty());
    EXPECT_EQ((QStringList{"a.txt", "b.txt"}), d.GetFileNames());
    EXPECT_TRUE(d.GetSection(25).isEmpty());
    EXPECT_TRUE(d.GetSection(-1).isEmpty());
}

TEST_F(DataDictionaryTest, LdlGivesCodedStoppageReasonsAndOperators)
{
    File("LDL.XML", "<modeloVerdal><l><n>Opcoes</n></l>"
                    "<l><n>Motivos de Parada</n><i><c>12</c><n>Rain</n></i><i><c>13</c><n>Fuel</n></i></l>"
                    "<l><n>Operadores</n><i><c>7</c><n>Smith</n></i></l></modeloVerdal>");
    File("ops.txt", "[Operator]\n7 - Smith\n");
    const CDataDictionary d = Read();
    EXPECT_EQ((QStringList{"12 - Rain", "13 - Fuel"}), d.GetSection(24));
    EXPECT_EQ(QStringList{"7 - Smith"}, d.GetSection(4));
}

TEST_F(DataDictionaryTest, LdlOfAnotherShapeStopsWhereItDiffers)
{
    struct Case {
        const char* xml;
        const char* logged;
        int reasons;
    };
    const Case cases[] = {
        {"<modeloVerdal><l><n>Other</n></l></modeloVerdal>", "LDL do not have 'Opcoes'", 0},
        {"<modeloVerdal><l><n>Opcoes</n></l></modeloVerdal>", "LDL do not have 'Motivos de Parada'", 0},
        {"<modeloVerdal><l><n>Opcoes</n></l><l><n>Motivos de Parada</n><i><c>1</c><n>A</n></i></l></modeloVerdal>",
         "LDL do not have 'Operadores'", 1},
        {"<modeloVerdal/>", "", 0},
        {"<notclosed>", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CDataDictionary d;
        const std::size_t before = Log().size();
        d.ReadLdl(c.xml);
        EXPECT_EQ(c.reasons, d.GetSection(24).size());
        if (*c.logged) {
            EXPECT_NE(std::string::npos, Log().find(c.logged, before));
        }
    }
}

TEST_F(DataDictionaryTest, ProfileStringsJoinTheirGroupsSection)
{
    File("rwt_profile.cfg",
         "<Configuration name=\"x\"><Group name=\"Root\"><Group name=\"EventAttributes\">"
         "<String name=\"a\">Loose</String>"
         "<Group name=\"EventCropNames\"><String name=\"c1\">Maize</String><String name=\"\">Nameless</String>"
         "<String name=\"c2\"></String><Integer name=\"i\"><String name=\"deep\">Soy</String></Integer>"
         "<Other name=\"o\"><String name=\"hidden\">Rye</String></Other></Group>"
         "<Group name=\"UnknownGroup\"><String name=\"u\">Nothing</String></Group>"
         "<Group name=\"EventOperatorNames\"><String name=\"o\">Jones</String></Group>"
         "</Group></Group></Configuration>");
    const CDataDictionary d = Read();
    EXPECT_EQ((QStringList{"Maize", "Soy"}), d.GetSection(17));
    EXPECT_EQ(QStringList{"Jones"}, d.GetSection(4));
    for (int s = 0; s < 25; ++s) {
        if (s != 17 && s != 4) {
            EXPECT_TRUE(d.GetSection(s).isEmpty()) << s;
        }
    }
}

TEST_F(DataDictionaryTest, AnEmptyFolderLeavesEveryListEmpty)
{
    CDataDictionary d = Read();
    for (int s = 0; s < 25; ++s)
        EXPECT_TRUE(d.GetSection(s).isEmpty());
    File("a.txt", "[Client]\nAcme\n");
    d.ReadFolder("*.txt");
    EXPECT_EQ(QStringList{"Acme"}, d.GetSection(0));
    d.Clear();
    EXPECT_TRUE(d.GetSection(0).isEmpty());
}

TEST_F(DataDictionaryTest, LongLinesAreReadInPieces)
{
    const std::string longEntry(200, 'a');
    File("a.txt", "[Client]\n" + longEntry + "\nShort\n");
    const CDataDictionary d = Read();
    ASSERT_EQ(3, d.GetSection(0).size());
    EXPECT_EQ(127, d.GetSection(0)[0].size());
    EXPECT_EQ(73, d.GetSection(0)[1].size());
    EXPECT_EQ("Short", d.GetSection(0)[2].toStdString());
}

} // namespace
