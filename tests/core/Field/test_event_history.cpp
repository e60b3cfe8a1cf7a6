/*
 * Checks that each successful opening of an event adds one row to the field's EventHistory table
 * and that the close completes that row. Visit runs one open and close through a CField; the tests
 * then read the rows back with CEventHistoryDbfFile, or open a CEventRecord directly to see what
 * the earlier visits add up to. The events of a field share this one table, so rows are told apart
 * by event name. The coverage totals come from a static source on CEventRecord that stays set
 * until it is replaced, so it must be in place before the close that writes them.
 */
#include "FieldTestSupport.h"

namespace {

typedef CEventHistoryDbfFile H;

class EventHistoryTest : public FieldCardTest
{
protected:
    QString History() const { return QString::fromStdString(DataPath("C/F/North/EventHistory.dbf")); }
    // Opens and closes one visit of an event with these coverage totals.
    void Visit(const QString& event, const SCoverageTotals& totals, double engageTime = -1)
    {
        // The source is static and outlives this call, so the lambda holds its own copy of the
        // totals; a reference would dangle once Visit returns.
        CEventRecord::SetCoverageSource([totals](SCoverageTotals& t) {
            t = totals;
            return true;
        });
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", event));
        // Set after Open, because the open loads the event's own engage time and would overwrite
        // it. A negative argument leaves the loaded value alone.
        if (engageTime >= 0)
            field.GetEventRecord().m_EngageTime = engageTime;
        field.Close();
    }
    static SCoverageTotals Totals(double time, double distance, double area, double quantity)
    {
        SCoverageTotals t;
        t.m_loggedTime = time;
        t.m_loggedDistance = distance;
        t.m_visitArea = area;
        t.m_visitQuantity = quantity;
        return t;
    }
    double Number(CEventHistoryDbfFile& t, int column)
    {
        double v = 0;
        EXPECT_TRUE(t.GetDouble(column, v, 1e308));
        return v;
    }
};

TEST_F(EventHistoryTest, AFirstOpenAppendsTheVisitAndTheCloseFinishesIt)
{
    // The totals are zero during the open and are replaced while the visit is still open, so the
    // figures found in the row at the end can come only from the close.
    CEventRecord::SetCoverageSource([](SCoverageTotals& t) {
        t = Totals(0, 0, 0, 0);
        return true;
    });
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    {
        // The table is read while the field is still open, which shows that the open has already
        // put the row in the file and does not hold it back for the close.
        CEventHistoryDbfFile t;
        ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
        EXPECT_EQ(39, t.GetFieldCount());
        EXPECT_EQ(889, t.GetRecordLength());
        ASSERT_EQ(1, t.GetRecordCount());
        ASSERT_TRUE(t.ReadRecord(0));
        QString open, close;
        t.GetString(H::eTimeOpen, open);
        t.GetString(H::eTimeClose, close);
        EXPECT_EQ(open, close); // until the close, open and close are the moment of opening
        t.Close(true);
    }
    CEventRecord::SetCoverageSource([](SCoverageTotals& t) {
        t = Totals(61, 1234.5, 456.25, 7.5);
        return true;
    });
    field.GetEventRecord().m_Operator = "Smith";
    field.Close();

    CEventHistoryDbfFile t;
    ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
    ASSERT_EQ(1, t.GetRecordCount());
    ASSERT_TRUE(t.ReadRecord(0));
    QString text;
    t.GetString(H::eVersion, text);
    EXPECT_EQ("5.20", text.toStdString());
    t.GetString(H::eEvent, text);
    EXPECT_EQ("Spring", text.toStdString());
    t.GetString(H::eOperator, text);
    EXPECT_EQ("Smith", text.toStdString());
    EXPECT_DOUBLE_EQ(61, Number(t, H::eCoverTime));
    EXPECT_DOUBLE_EQ(1234.5, Number(t, H::eCoverDist));
    EXPECT_DOUBLE_EQ(456.25, Number(t, H::eCoverArea));
    EXPECT_DOUBLE_EQ(7.5, Number(t, H::eCoverVol));
    EXPECT_GE(Number(t, H::eDuration), 0.0);
    EXPECT_LT(Number(t, H::eDuration), 1e308);
    QDateTime date, time;
    ASSERT_TRUE(t.GetDate(H::eDateClose, date));
    EXPECT_EQ(QDate::currentDate(), date.date());
    t.Close(true);

    if (!HaveTool("dbfdump"))
        GTEST_SKIP() << "dbfdump (shapelib) not installed";
    const QString dump = Tool("dbfdump", {History()});
    EXPECT_TRUE(dump.contains("Spring")) << dump.toStdString();
    // 456.25 comes out as 456.250, since seven characters fit the column with all three decimals.
    // dbfdump reads the file without this program's own DBF code.
    EXPECT_TRUE(dump.contains("456.250")) << dump.toStdString();
    if (HaveTool("ogrinfo")) {
        const QString info = Tool("ogrinfo", {"-al", "-so", History()});
        EXPECT_TRUE(info.contains("Feature Count: 1")) << info.toStdString();
        EXPECT_TRUE(info.contains("EngageTime")) << info.toStdString();
    }
}

TEST_F(EventHistoryTest, AReopenedEventAddsItsEarlierVisitsOnly)
{
    Visit("Spring", Totals(10, 100, 1000, 1));
    Visit("Other", Totals(1000, 1000, 1000, 1000));
    Visit("Spring", Totals(20, 200, 2000, 2));
    QDateTime firstOpen;
    {
        CEventHistoryDbfFile t;
        ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
        ASSERT_EQ(3, t.GetRecordCount());
        ASSERT_TRUE(t.ReadRecord(0));
        QDateTime d, tm;
        t.GetDate(H::eDateOpen, d);
        t.GetTime(H::eTimeOpen, tm);
        firstOpen = QDateTime(d.date(), tm.time());
        t.Close(true);
    }
    // A bare record, without a CField, appends its own row. ResetForOpen comes before Open, and
    // Open takes the field's folder, not the event's.
    CEventRecord record;
    record.m_Client = "C";
    record.m_Farm = "F";
    record.m_Field = "North";
    record.m_Event = "Spring";
    record.ResetForOpen();
    ASSERT_TRUE(record.Open(QString::fromStdString(DataPath("C/F/North"))));
    // Only the two Spring rows count: 10 + 20 = 30, while Other's 1000 is left out. The first open
    // comes from row 0, and the new visit gets index 3, after rows 0 to 2.
    EXPECT_DOUBLE_EQ(30, record.GetEarlierCoverTime());
    EXPECT_DOUBLE_EQ(300, record.GetEarlierCoverDist());
    EXPECT_DOUBLE_EQ(3000, record.GetEarlierCoverArea());
    EXPECT_DOUBLE_EQ(3, record.GetEarlierCoverVol());
    EXPECT_EQ(firstOpen, record.GetFirstOpen());
    EXPECT_EQ(3, record.GetVisitRecordIndex());
    EXPECT_TRUE(record.Close());
}

// A day's work outgrows the three decimals of the 8-character columns
// (a visit of 4.6 ha, three and a half hours): the figures are kept with
// the decimals that fit, and the reopened event still adds them up.
TEST_F(EventHistoryTest, LargeVisitsKeepTheirFiguresWithFewerDecimals)
{
    // 12345.500 would need nine characters, so two decimals are kept, and 45678.25 fills the eight
    // exactly. 123.4567 still fits with three decimals as 123.457, hence its tighter limit of
    // 0.0005.
    Visit("Spring", Totals(12345.5, 23456.75, 45678.25, 123.4567));
    Visit("Spring", Totals(10, 100, 1000, 1));
    CEventHistoryDbfFile t;
    ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
    ASSERT_TRUE(t.ReadRecord(0));
    EXPECT_NEAR(12345.5, Number(t, H::eCoverTime), 0.005);
    EXPECT_NEAR(23456.75, Number(t, H::eCoverDist), 0.005);
    EXPECT_NEAR(45678.25, Number(t, H::eCoverArea), 0.005);
    EXPECT_NEAR(123.4567, Number(t, H::eCoverVol), 0.0005);
    t.Close(true);
    CEventRecord record;
    record.m_Event = "Spring";
    record.ResetForOpen();
    ASSERT_TRUE(record.Open(QString::fromStdString(DataPath("C/F/North"))));
    EXPECT_NEAR(46678.25, record.GetEarlierCoverArea(), 0.005);
    EXPECT_NEAR(23556.75, record.GetEarlierCoverDist(), 0.005);
    EXPECT_NEAR(12355.5, record.GetEarlierCoverTime(), 0.005);
    EXPECT_TRUE(record.Close());
    // Dropping decimals to make a figure fit does not count as an inaccurate history, so this
    // warning must stay out of the log.
    EXPECT_EQ(std::string::npos, m_root.logText().find("Event History file is not accurate"));
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {History()});
        EXPECT_TRUE(dump.contains("45678.25")) << dump.toStdString();
    }
}

TEST_F(EventHistoryTest, AVisitNeverClosedIsReportedAtTheNextOpen)
{
    {
        // Letting the record go out of scope must not finish the row. A destructor that closed it
        // would hide the lost visit, and the next open would have nothing to report.
        CEventRecord lost;
        lost.m_Event = "Spring";
        lost.ResetForOpen();
        // No CField has opened this event yet, so its folder is made by hand.
        MakeDirs(DataPath("C/F/North/Spring"));
        ASSERT_TRUE(lost.Open(QString::fromStdString(DataPath("C/F/North"))));
        // power lost: no close
    }
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    EXPECT_NE(std::string::npos, Log().find("Bad things happened in the EventHistory file last time!"));
    EXPECT_TRUE(field.GetEventRecord().m_PrimaryAB.isEmpty());
}

TEST_F(EventHistoryTest, TimesAreWrittenOnTheTwelveHourClock)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    // The close writes the opening time again from m_visitOpen, so changing it after the open is
    // enough to fix the row. 14 o'clock is stored as 14 - 12 = 2 with pm, and GetTime turns it
    // back into 14.
    field.GetEventRecord().m_visitOpen = QDateTime(QDate(2026, 5, 4), QTime(14, 5, 9));
    field.Close();
    CEventHistoryDbfFile t;
    ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
    ASSERT_TRUE(t.ReadRecord(0));
    QString text;
    t.GetString(H::eTimeOpen, text);
    EXPECT_EQ("02:05:09pm", text.toStdString());
    QDateTime time;
    ASSERT_TRUE(t.GetTime(H::eTimeOpen, time));
    EXPECT_EQ(QTime(14, 5, 9), time.time());
    QDateTime date;
    ASSERT_TRUE(t.GetDate(H::eDateOpen, date));
    EXPECT_EQ(QDate(2026, 5, 4), date.date());
}

TEST_F(EventHistoryTest, ACloseAfterAFailedOpenRewritesNoOtherVisit)
{
    Visit("Spring", Totals(10, 100, 1000, 1));
    const std::string before = Read(History().toStdString());
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Summer"));
    field.Close();
    const std::string twoVisits = Read(History().toStdString());
    ASSERT_GT(twoVisits.size(), before.size());

    // the table cannot be opened for writing this time
    Platform::Card::SetWritable(false);
    CEventRecord record;
    record.m_Event = "Summer";
    record.ResetForOpen();
    EXPECT_FALSE(record.Open(QString::fromStdString(DataPath("C/F/North"))));
    EXPECT_FALSE(record.IsVisitOpen());
    // The card is writable again before Close, so the close is refused because no visit is open,
    // not because of the card. A close that went ahead could write over another visit's row, which
    // is why the whole file is compared.
    Platform::Card::SetWritable(true);
    EXPECT_FALSE(record.Close());
    EXPECT_EQ(twoVisits, Read(History().toStdString()));
}

TEST_F(EventHistoryTest, EngageTimeBelongsToItsOwnEvent)
{
    Visit("Spring", Totals(0, 0, 0, 0), 100.0);
    Visit("Summer", Totals(0, 0, 0, 0), 7.0);
    {
        CField field;
        // the field's last record is Summer's; listing loads it
        SFieldInfo info;
        info.m_name = "North";
        QStringList names;
        ASSERT_TRUE(field.ListEvents("C", "F", info, names));
        // Listing leaves Summer's 7 in the record. Opening Spring must replace it with the 100 of
        // Spring's own earlier row, and the new event Winter must start at 0 and inherit neither.
        EXPECT_DOUBLE_EQ(7.0, field.GetEventRecord().m_EngageTime);
        ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
        EXPECT_DOUBLE_EQ(100.0, field.GetEventRecord().m_EngageTime);
        field.Close();
    }
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Winter"));
    EXPECT_DOUBLE_EQ(0.0, field.GetEventRecord().m_EngageTime);
}

TEST_F(EventHistoryTest, ATableWithoutEngageTimeIsConverted)
{
    // a table of an older display: every column but EngageTime
    CDbfFieldDefinitions old;
    // Leaving out one column moves those behind it down by one, so an H index names the same
    // column in the old table only if it lies before EngageTime.
    for (int i = 0; i < H::eNumberOfFields; ++i) {
        if (i == H::eEngageTime)
            continue;
        const CDbfFieldDefinition* d = H::m_FieldDefinitions.GetField(i);
        AddDbfFieldDefinition(old, -1, d->GetName(), d->GetType(), d->GetLength(), d->GetDecimals());
    }
    MakeDirs(DataPath("C/F/North/Spring"));
    // an interrupted earlier conversion left a copy behind
    Write(DataPath("C/F/North/EventHistory_newdb.dbf"), "left over");
    {
        CDbfFile table(&old, false);
        ASSERT_TRUE(table.Open(History(), CDbfFile::eRead | CDbfFile::eWrite));
        for (int r = 0; r < 2; ++r) {
            ASSERT_TRUE(table.ClearRecordBuffer());
            table.SetString(0, "5.10");
            table.SetString(H::eEvent, "Spring");
            table.SetString(H::eOperator, r == 0 ? "Jones" : "Smith");
            table.SetString(H::eFarmLoc, "Hill");
            table.SetDouble(H::eCoverArea, 10.0 * (r + 1));
            ASSERT_TRUE(table.AppendRecord());
        }
        table.Close();
    }
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    // The original table stays under the _olddb name. The leftover _newdb file neither blocks the
    // conversion nor remains after it.
    EXPECT_TRUE(Exists(DataPath("C/F/North/EventHistory_olddb.dbf")));
    EXPECT_FALSE(Exists(DataPath("C/F/North/EventHistory_newdb.dbf")));
    CEventHistoryDbfFile t;
    ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
    EXPECT_EQ(39, t.GetFieldCount());
    ASSERT_EQ(3, t.GetRecordCount()); // two copied, one for this visit
    ASSERT_TRUE(t.ReadRecord(1));
    QString text;
    t.GetString(H::eOperator, text);
    EXPECT_EQ("Smith", text.toStdString());
    // Hill was written at this index in both old rows, yet the converted row reads empty here,
    // while the operator and the area (10 x 2 = 20) come through.
    t.GetString(H::eFarmLoc, text);
    EXPECT_EQ("", text.toStdString());
    EXPECT_DOUBLE_EQ(20.0, Number(t, H::eCoverArea));
    EXPECT_DOUBLE_EQ(0.0, Number(t, H::eEngageTime)); // the record's value completes the row
    t.Close(true);
}

} // namespace

// Temperature and humidity nobody entered are blank cells (a reader sees no
// reading, not 0 degrees and 0 %); entered ones, 0 included, are numbers,
// and a reopened event keeps them as they were.
TEST_F(EventHistoryTest, ConditionsNobodyEnteredStayBlank)
{
    struct SCase {
        const char* event;
        double temperature; // 1e308: not entered
        double humidity;
        const char* temperatureCell;
        const char* humidityCell;
    };
    // There is one event per case, opened in this order, so row r of the table belongs to cases[r]
    // in the second loop.
    const SCase cases[] = {
        {"Blank", 1e308, 1e308, "", ""},
        {"Zeros", 0.0, 0.0, "0", "0"},
        {"Mixed", -3.5, 1e308, "-3.5", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.event);
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", c.event));
        SEventInfo info;
        field.GetEventAttributes(info);
        EXPECT_EQ(1e308, info.m_Temper) << "a new event has no temperature";
        EXPECT_EQ(1e308, info.m_Humidity) << "a new event has no humidity";
        info.m_Temper = c.temperature;
        info.m_Humidity = c.humidity;
        field.SetEventAttributes(info);
        field.Close();
    }
    CEventHistoryDbfFile t;
    ASSERT_TRUE(t.Open(History(), CDbfFile::eRead));
    ASSERT_EQ(3, t.GetRecordCount());
    for (int r = 0; r < 3; ++r) {
        const SCase& c = cases[r];
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(t.ReadRecord(r));
        QString temperature, humidity;
        t.GetString(H::eTemper, temperature);
        t.GetString(H::eHumidity, humidity);
        // DBF cells are padded with blanks to the column width, so they are trimmed first. A cell
        // nobody filled then becomes the empty string, which a stored 0 does not.
        EXPECT_EQ(c.temperatureCell, temperature.trimmed().toStdString());
        EXPECT_EQ(c.humidityCell, humidity.trimmed().toStdString());
    }
    t.Close(true);
    // The last visit's record, as the field selection reads it back.
    CEventRecord record;
    // The last row is Mixed, and its blank humidity comes back as 1e308, not 0.
    record.LoadLastRecord(History());
    EXPECT_EQ(-3.5, record.m_Temper);
    EXPECT_EQ(1e308, record.m_Humidity);
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {History()});
        EXPECT_TRUE(dump.contains("-3.5")) << dump.toStdString();
    }
}
