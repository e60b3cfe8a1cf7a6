// The card taken away at every write of an open, a material and a close:
// what was on the card before is never lost.

#include "FieldTestSupport.h"

#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/FileWrites.h"

#include <tinyxml2.h>

#include <atomic>
#include <cstdio>

namespace {

// Counts the writes reported since the last reset. g_pullAt is the zero-based number of the write
// at which the card goes; -1 matches none. Both are globals because the observer is a plain
// function and can carry no state.
std::atomic<int> g_changes{0};
std::atomic<int> g_pullAt{-1};

// fetch_add returns the count before the increment, so the first write is number 0. The number
// matches once, and the card then stays unwritable until the test turns it back on.
void PullCardAtChange(const QString&, qint64, const char*, qint64)
{
    if (g_changes.fetch_add(1) == g_pullAt.load())
        Platform::Card::SetWritable(false);
}

class CardWalkTest : public FieldCardTest
{
protected:
    void TearDown() override
    {
        FieldFiles::SetFileChangeObserver(nullptr);
        FieldCardTest::TearDown();
    }
    // One finished visit with one material, as the card held it before.
    void Prepare()
    {
        // The source is set on the class, not on one field, so it also serves the visits that the
        // tests open later. The 321.5 is the value looked for in the history after each pull.
        CEventRecord::SetCoverageSource([](SCoverageTotals& t) {
            t.m_visitArea = 321.5;
            return true;
        });
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
        SEventMaterial corn;
        corn.SetName("Corn A");
        field.GetEventRecord().AddMaterial(&corn);
        field.Close();
    }
};

TEST_F(CardWalkTest, APulledCardLosesNothingThatWasOnIt)
{
    const std::string history = DataPath("C/F/North/EventHistory.dbf");
    const std::string materials = DataPath("C/F/North/Spring/Materials.dbf");
    const std::string settings = DataPath("C/F/North/field.xml");
    bool finished = false;
    int walked = 0;
    // With N writes, passes 0 to N-1 each lose the card at one of them and pass N runs through.
    // The loop still increments after that last pass, so walked ends at N + 1. The 200 only stops
    // a walk that would never finish.
    for (int pullAt = 0; pullAt < 200 && !finished; ++pullAt, ++walked) {
        SCOPED_TRACE(pullAt);
        QDir(QString::fromStdString(DataPath(""))).removeRecursively();
        Prepare();
        const std::string oldHistory = Read(history);
        ASSERT_GT(oldHistory.size(), 32u);
        // A dBASE header stores its own length at byte 8 and the record length at byte 10. The
        // first record starts right after the header.
        const unsigned headerLength = U16(oldHistory, 8), recordLength = U16(oldHistory, 10);
        const std::string oldRecord = oldHistory.substr(headerLength, recordLength);
        ASSERT_EQ(recordLength, oldRecord.size());

        g_changes = 0;
        g_pullAt = pullAt;
        FieldFiles::SetFileChangeObserver(&PullCardAtChange);
        {
            CField field;
            // The result is not checked, because an early pull may make the open fail. The later
            // calls must cope with that as well.
            field.Open("C", "F", "North", "Spring");
            SEventMaterial beans;
            beans.SetName("Beans");
            field.GetEventRecord().AddMaterial(&beans);
            field.Close();
        }
        FieldFiles::SetFileChangeObserver(nullptr);
        finished = g_changes.load() <= pullAt; // every write of the walk went through
        // The card must be writable again before the next pass, which wipes the data folder and
        // prepares it anew.
        Platform::Card::SetWritable(true);

        // the earlier visit's record is still whole
        const std::string nowHistory = Read(history);
        // The file may have grown by the new visit but must still hold the first record, at the
        // same offset as before.
        ASSERT_GE(nowHistory.size(), headerLength + recordLength);
        EXPECT_EQ(oldRecord, nowHistory.substr(headerLength, recordLength));
        CEventHistoryDbfFile table;
        // Equal bytes are not enough: the table must also open and give the area through its own
        // reader.
        ASSERT_TRUE(table.Open(QString::fromStdString(history), CDbfFile::eRead));
        ASSERT_GE(table.GetRecordCount(), 1);
        ASSERT_TRUE(table.ReadRecord(0));
        double area = 0;
        EXPECT_TRUE(table.GetDouble(CEventHistoryDbfFile::eCoverArea, area));
        EXPECT_DOUBLE_EQ(321.5, area);
        table.Close(true);

        // the event's first material is still record 0
        CDbaseTable m;
        ASSERT_TRUE(m.Read(QFileInfo(QString::fromStdString(materials))));
        ASSERT_GE(m.GetRecordCount(), 1);
        // dBASE pads text with blanks, hence the trim.
        EXPECT_EQ("Corn A", m.GetRecord(0)->GetValue(0)->GetText().trimmed().toStdString());

        // the settings are the old ones or the new ones, never a piece
        tinyxml2::XMLDocument xml;
        EXPECT_EQ(tinyxml2::XML_SUCCESS, xml.LoadFile(settings.c_str()));
        EXPECT_NE(nullptr, xml.FirstChildElement("field"));
    }
    EXPECT_TRUE(finished) << "the walk did not reach the end of the writes";
    // the open appends and the close rewrites: several writes to cut
    EXPECT_GE(walked, 4);
    // One less than walked, as the last pass pulled nothing.
    std::printf("card pulled at each of %d writes\n", walked - 1);
}

TEST_F(CardWalkTest, TheCardGoneBeforeTheOpenChangesNothing)
{
    Prepare();
    const std::string history = Read(DataPath("C/F/North/EventHistory.dbf"));
    const std::string materials = Read(DataPath("C/F/North/Spring/Materials.dbf"));
    // Each pass makes the card unusable in one way: not writable, door open or not present. All
    // three states are reset afterwards, so the passes stay independent.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        if (way == 0)
            Platform::Card::SetWritable(false);
        if (way == 1)
            KestroHost::SetCardDoorOpen(true);
        if (way == 2)
            KestroHost::SetCardPresent(false);
        CField field;
        EXPECT_FALSE(field.Open("C", "F", "North", "Spring"));
        field.Close();
        Platform::Card::SetWritable(true);
        KestroHost::SetCardDoorOpen(false);
        KestroHost::SetCardPresent(true);
        // Whole files are compared, so even a changed header byte would show.
        EXPECT_EQ(history, Read(DataPath("C/F/North/EventHistory.dbf")));
        EXPECT_EQ(materials, Read(DataPath("C/F/North/Spring/Materials.dbf")));
    }
}

} // namespace
