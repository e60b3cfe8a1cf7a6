/*
 * Checks what opening and closing a field does to its folders, its field.xml and the state shared
 * with the FPL library. The access paths live in that library and not in CField: Close writes them
 * to field.xml and Open loads them again, so they could leak from one field to the next. Several
 * tests therefore reuse one CField for two fields, or change the library's values between a close
 * and an open. Others cover the names a folder may have, the RTK network id and paths into the
 * event folder.
 */
#include "FieldTestSupport.h"

#include "libs/fpl/base/FPLState.h"

#include <tinyxml2.h>

namespace {

class FieldOpenTest : public FieldCardTest
{
protected:
    void SetUp() override
    {
        FieldCardTest::SetUp();
        // The library's values outlive a single test, so they are set to zero before each one.
        FPL_SetAccessPaths(0.0, 0, 0, 0);
        FPL_SetAccessPathGuideTo(0);
    }
    std::string FieldXml(const std::string& field) { return DataPath("C/F/" + field + "/field.xml"); }
    // A missing node gives an empty string, so comparing with "" also means that the element is
    // absent or empty.
    QString XPath(const std::string& file, const char* expression)
    {
        return Tool("xmllint", {"--xpath", expression, QString::fromStdString(file)}).trimmed();
    }
};

TEST_F(FieldOpenTest, FoldersAppearOnlyWhileTheCardIsWritable)
{
    CField field;
    Platform::Card::SetWritable(false);
    EXPECT_FALSE(field.Open("C", "F", "North", "Spring"));
    EXPECT_FALSE(field.IsFieldOpen());
    // Even the topmost folder must be missing, so the card is checked before any folder is made.
    EXPECT_FALSE(Exists(DataPath("C")));
    Platform::Card::SetWritable(true);

    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    EXPECT_TRUE(field.IsFieldOpen());
    EXPECT_TRUE(QDir(QString::fromStdString(DataPath("C/F/North/Spring"))).exists());
    EXPECT_EQ(DataPath("C/F/North"), field.GetFieldPath().toStdString());
    EXPECT_EQ(DataPath("C/F/North/Spring"), field.GetEventFolderPath().toStdString());
    EXPECT_EQ("Spring", field.GetEventName().toStdString());
    field.Close();
    EXPECT_FALSE(field.IsFieldOpen());
    EXPECT_TRUE(field.GetEventFolderPath().isEmpty());
    EXPECT_TRUE(Exists(FieldXml("North")));
    EXPECT_NE(std::string::npos, Log().find("Field Closed: C \\ F \\ North \\ Spring"));
}

TEST_F(FieldOpenTest, FieldXmlCarriesTheAccessPathsInOrder)
{
    if (!HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    // The arguments are width, period, offset and ordinal, but the file puts offset before period.
    // The differing 4 and 2 would expose a swap.
    FPL_SetAccessPaths(3.5, 4, 2, 7);
    FPL_SetAccessPathGuideTo(1);
    field.Close();
    const std::string xml = FieldXml("North");
    EXPECT_EQ("3.500000", XPath(xml, "string(/field/access_paths/width)").toStdString());
    EXPECT_EQ("2", XPath(xml, "string(/field/access_paths/offset)").toStdString());
    EXPECT_EQ("4", XPath(xml, "string(/field/access_paths/period)").toStdString());
    EXPECT_EQ("7", XPath(xml, "string(/field/access_paths/ABOrdinal)").toStdString());
    EXPECT_EQ("1", XPath(xml, "string(/field/access_paths/GuideTo)").toStdString());
    // Reads the element names by position, which the value checks above cannot do.
    EXPECT_EQ("width offset period ABOrdinal GuideTo",
              XPath(xml, "concat(name(/field/access_paths/*[1]),' ',name(/field/access_paths/*[2]),' ',"
                         "name(/field/access_paths/*[3]),' ',name(/field/access_paths/*[4]),' ',"
                         "name(/field/access_paths/*[5]))")
                  .toStdString());
    // no id and no receiver with RTK: no RTK element
    EXPECT_EQ("0", XPath(xml, "count(/field/gps_rtk_setting)").toStdString());

    // reading it back gives the library the same values
    FPL_SetAccessPaths(0.0, 0, 0, 0);
    // The library was just set to zeros, so 3.5, 4, 2 and 7 can only come from field.xml.
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    double width = 0;
    int period = 0, offset = 0, ordinal = 0;
    FPL_GetAccessPaths(&width, &period, &offset, &ordinal);
    EXPECT_DOUBLE_EQ(3.5, width);
    EXPECT_EQ(4, period);
    EXPECT_EQ(2, offset);
    EXPECT_EQ(7, ordinal);
    EXPECT_EQ(1u, FPL_GetAccessPathGuideTo());
}

TEST_F(FieldOpenTest, RtkNetworkIdIsTakenOnlyFromOneTo250)
{
    if (!HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    struct Case {
        const char* stored;
        int taken;            // the field's id after the open
        bool receiverRtk;     // the receiver has RTK selected (id 17)
        const char* written;  // RTKNetId after the close, "" for none
    };
    // Only 1 to 250 are taken; 0, 251 and "abc" all read as 0. A taken id is written back
    // unchanged even when the receiver has RTK, so 250 stays 250. With no id taken, the close
    // writes the receiver's 17 if RTK is selected and otherwise no id.
    const Case cases[] = {
        {"250", 250, true, "250"}, {"250", 250, false, "250"}, {"0", 0, true, "17"},  {"251", 0, true, "17"},
        {"abc", 0, true, "17"},    {"0", 0, false, ""},        {"251", 0, false, ""}, {"1", 1, true, "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.receiverRtk ? " with RTK" : " without RTK"));
        const std::string name = "F" + std::to_string(n++);
        MakeDirs(DataPath("C/F/" + name));
        Write(FieldXml(name), std::string("<field><access_paths><width>1.0</width></access_paths>"
                                          "<gps_rtk_setting><RTKNetId>") +
                                  c.stored + "</RTKNetId></gps_rtk_setting></field>");
        // Copied so that the stored query does not depend on the loop's case.
        const bool rtk = c.receiverRtk;
        CField::SetReceiverRtkQuery([rtk](int& id) {
            // The id is filled in even when the answer is false, so the cases without RTK show
            // that the return value decides and not the id.
            id = 17;
            return rtk;
        });
        CField field;
        ASSERT_TRUE(field.Open("C", "F", QString::fromStdString(name), "E"));
        EXPECT_EQ(c.taken, field.GetRTKNetId());
        field.Close();
        EXPECT_EQ(0, field.GetRTKNetId());
        EXPECT_EQ(c.written, XPath(FieldXml(name), "string(/field/gps_rtk_setting/RTKNetId)").toStdString());
    }
}

TEST_F(FieldOpenTest, AFieldWithoutSettingsDoesNotInheritTheLastFieldsAccessPaths)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    FPL_SetAccessPaths(5.0, 3, 1, 2);
    field.Close();
    // South has no field.xml yet, so nothing there overwrites North's width of 5.0; the open
    // itself has to reset it.
    ASSERT_TRUE(field.Open("C", "F", "South", "E"));
    double width = -1;
    int period = -1, offset = -1, ordinal = -1;
    FPL_GetAccessPaths(&width, &period, &offset, &ordinal);
    EXPECT_EQ(0.0, width);
    EXPECT_EQ(0, period);
    field.Close();
    tinyxml2::XMLDocument south;
    // The zeros must also reach South's own file, or the next visit would load North's values.
    ASSERT_EQ(tinyxml2::XML_SUCCESS, south.LoadFile(FieldXml("South").c_str()));
    EXPECT_STREQ("0.000000", south.FirstChildElement("field")->FirstChildElement("access_paths")
                                 ->FirstChildElement("width")->GetText());
}

TEST_F(FieldOpenTest, TheNextFieldStartsWithoutTheLastOnesExtentsAndPrescription)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    CBoundingRect ground;
    ground.Set(-50, -50, 100, 100);
    field.ExtendExtents(ground);
    // One closed triangle with a single value, enough to make the store non-empty before the
    // close.
    ASSERT_TRUE(field.GetPrescriptionStore()->Add({12.5f}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}));
    ASSERT_TRUE(field.GetExtents().IsValid());
    field.Close();
    ASSERT_TRUE(field.Open("C", "F", "South", "E"));
    EXPECT_FALSE(field.GetExtents().IsValid());
    EXPECT_EQ(0, field.GetPrescriptionStore()->GetCount());
}

TEST_F(FieldOpenTest, UnreadableFieldXmlIsLoggedAndTheOpenGoesOn)
{
    MakeDirs(DataPath("C/F/North"));
    // The elements are never closed, so the XML parser fails. The open must still succeed, with
    // the receiver's network id in use.
    Write(FieldXml("North"), "<field><access_paths>");
    CField field;
    EXPECT_TRUE(field.Open("C", "F", "North", "E"));
    EXPECT_NE(std::string::npos, Log().find("Error loading field.xml file."));
    EXPECT_TRUE(field.GetUseReceiverRTKNetId());
}

TEST_F(FieldOpenTest, NamesThatAreNotPlainFolderNamesAreRefused)
{
    const char* const names[] = {"..", ".", "a/b", "a\\b", ".hidden", "x:y", "tab\tname", "trail.", "q?",
                                 "", "star*", "pipe|", "lt<", "quote\""};
    // Each bad name is tried at all four levels, because one unchecked level would be enough to
    // put a folder in the wrong place.
    for (const char* bad : names) {
        SCOPED_TRACE(bad);
        CField field;
        EXPECT_FALSE(field.Open(bad, "F", "G", "E"));
        EXPECT_FALSE(field.Open("C", bad, "G", "E"));
        EXPECT_FALSE(field.Open("C", "F", bad, "E"));
        EXPECT_FALSE(field.Open("C", "F", "G", bad));
        EXPECT_FALSE(field.IsFieldOpen());
    }
    // only the good names' folders were made, all under the data folder
    auto entries = [](const std::string& path) {
        // Hidden entries are included, as a folder made from ".hidden" would otherwise go
        // unnoticed.
        return QDir(QString::fromStdString(path)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    EXPECT_EQ(QStringList{"Tillnav"}, entries(m_card));
    EXPECT_EQ(QStringList{"Data"}, entries(m_card + "/Tillnav"));
    EXPECT_EQ(QStringList{"C"}, entries(DataPath("")));
    EXPECT_EQ(QStringList{"F"}, entries(DataPath("C")));
    // G is expected: good names above a refused one may already have their folders.
    EXPECT_EQ(QStringList{"G"}, entries(DataPath("C/F")));
    EXPECT_TRUE(entries(DataPath("C/F/G")).isEmpty() || entries(DataPath("C/F/G")) == QStringList{"field.xml"});
    // a name with inner blanks and dots is a name
    CField field;
    // Dots are refused only at the start or end of a name, as in ".hidden" and "trail.", not
    // inside it.
    EXPECT_TRUE(field.Open("C", "F", "Field 2.5 west", "E"));
}

TEST_F(FieldOpenTest, EventFilePathsGoIntoTheOpenEventFolder)
{
    CField field;
    QString name = "CoverageHistory.xml";
    // The function is static and works on whichever field is open. With none open it returns false
    // and leaves the text as it was.
    EXPECT_FALSE(CField::MakeEventFilePath(name));
    EXPECT_EQ("CoverageHistory.xml", name.toStdString());

    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    ASSERT_TRUE(CField::MakeEventFilePath(name));
    EXPECT_EQ(DataPath("C/F/North/Spring/CoverageHistory.xml"), name.toStdString());
    // Joined to the Spring folder, this would climb to C/F/x, outside both the event and the
    // field.
    QString escape = "../../x";
    EXPECT_FALSE(CField::MakeEventFilePath(escape));
    EXPECT_EQ("../../x", escape.toStdString());
}

TEST_F(FieldOpenTest, ClosingWithNoFieldOpenDoesNothing)
{
    CField field;
    // The whole log is compared, so not even a "Field Closed" line may be added.
    const std::string before = Log();
    field.Close();
    EXPECT_EQ(before, Log());
}

} // namespace
