// The GPS status panel and its information dialog: the satellite count's
// colours, the three faces, the correction age and its stale icon, which
// records reach the dialog, the dialog's rows without a position and the
// RTK network id.
#include "core/GUI/Panels/GPSStatusPanel.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Guidance/GuidanceClock.h"

#include "GuiHarness.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

const QColor kNormalIconColour(10, 90, 30);
const QColor kStaleIconColour(120, 20, 100);

SGPSData Fix(int quality, int satellites, double age)
{
    SGPSData fix;
    fix.m_GPSQuality = quality;
    fix.m_NumSatellites = satellites;
    fix.m_CorrectionAge = age;
    fix.m_HDOP = 0.9f;
    fix.m_VDOP = 1.4f;
    fix.m_Position = CPosition(LLAPoint{52.21, 10.25, 84.0}, false);
    return fix;
}

// A record whose vehicle receiver has the fix; the implement receivers get
// a fix of their own so that a panel reading the wrong one shows.
SNavDataMessage Record(const SGPSData& vehicle)
{
    SNavDataMessage record;
    record.m_pVehicleGPSData = std::make_shared<SGPSData>(vehicle);
    SGPSData other = vehicle;
    other.m_NumSatellites = 99;
    other.m_GPSQuality = 14;
    record.m_pImplementGPSData = std::make_shared<SGPSData>(other);
    record.m_pSecondImplementGPSData = std::make_shared<SGPSData>(other);
    return record;
}

SGPSEvent ConfigurationEvent(int type, int correctionType, int networkId)
{
    SGPSConfigurationInfo info;
    info.m_SelectedCorrectionType = static_cast<std::uint8_t>(correctionType);
    info.m_RTKNetworkID = networkId;
    return SGPSEvent(type, std::make_shared<SGPSConfigurationInfoMessage>(type, info));
}

QPixmap Solid(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return pixmap;
}

class GpsPanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        normal = Solid(kNormalIconColour);
        stale = Solid(kStaleIconColour);
        panel = std::make_unique<CGPSStatusPanel>(&normal, &stale, 1, [this] { return correctionType; });
        ShowFrameless(panel.get());
    }
    void TearDown() override
    {
        panel.reset();
        GuiTest::TearDown();
    }
    void Feed(const SGPSData& fix)
    {
        const SNavDataMessage record = Record(fix);
        panel->OnGuidanceData(&record);
    }
    QLabel* Label(const char* name) const { return panel->findChild<QLabel*>(name); }
    QString Row(int row) const { return panel->Dialog()->ValueLabel(row)->text(); }
    QColor ButtonColour() const { return PixelAt(panel.get(), QPoint(24, 24)); }

    int correctionType = eCorrectionRTK;
    QPixmap normal;
    QPixmap stale;
    std::unique_ptr<CGPSStatusPanel> panel;
};

TEST_F(GpsPanelTest, LayoutAndSatelliteCountColours)
{
    EXPECT_EQ(panel->size(), QSize(240, 48));
    EXPECT_EQ(panel->Button()->geometry(), QRect(1, 1, 47, 47));
    EXPECT_EQ(Label("satelliteCount")->geometry(), QRect(48, 1, 40, 46));
    EXPECT_EQ(Label("qualityLabel")->geometry(), QRect(100, 1, 138, 46));
    EXPECT_EQ(Label("ageLabel")->geometry(), QRect(100, 24, 138, 23));
    EXPECT_EQ(Label("satelliteCount")->text(), "n/a");

    // A receiver that has never given a fix reports no count (-1): the
    // panel writes no number for it, on the alarm colour.
    struct Case
    {
        int satellites;
        const char* text;
        QColor background;
    };
    const Case cases[] = {{3, "3", QColor(204, 102, 102)},    {4, "4", QColor(102, 153, 153)},
                          {0, "0", QColor(204, 102, 102)},    {12, "12", QColor(102, 153, 153)},
                          {-1, "n/a", QColor(204, 102, 102)}, {9, "9", QColor(102, 153, 153)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellites);
        Feed(Fix(5, c.satellites, 2.0));
        EXPECT_EQ(Label("satelliteCount")->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(Row(CGPSInfoDialog::eSatellites), QString::fromLatin1(c.text));
        // A corner of the count label, away from its centred text.
        EXPECT_EQ(PixelAt(panel.get(), QPoint(51, 4)), c.background);
    }
}

TEST_F(GpsPanelTest, EveryQualityTextShowsWholeWhateverTheCorrectionType)
{
    // The qualities that show a source and a solution, with every correction
    // type a receiver may be set to; the age line is there from quality 2 to
    // 10, so that only a text without one may take a second line.
    for (int type = eCorrectionNone; type <= eCorrectionOmniSTARHPXPVBS; ++type) {
        correctionType = type;
        for (int quality = eGPSQualityRTKFixed; quality <= eGPSQualityNoCorrections; ++quality) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", quality " << quality);
            Feed(Fix(quality, 12, 1.0));
            QLabel* text = Label("qualityLabel");
            if (!text->isVisibleTo(panel.get()))
                continue;
            const QFontMetrics metrics(text->font());
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, text->width(), 1000), Qt::TextWordWrap, text->text());
            EXPECT_LE(needed.width(), text->width()) << text->text().toStdString();
            const bool ageShown = !Label("ageLabel")->text().isEmpty();
            const int lines = ageShown ? 1 : 2;
            EXPECT_LE(needed.height(), lines * metrics.lineSpacing() + metrics.descent())
                << text->text().toStdString() << (ageShown ? " runs into the age line" : "");
            EXPECT_LE(needed.height(), text->height()) << text->text().toStdString();
        }
    }
}

TEST_F(GpsPanelTest, ReadsTheSelectorsReceiver)
{
    struct Case
    {
        int selector;
        const char* title;
        int expectedCount;
    };
    const Case cases[] = {{1, "Vehicle GPS Status", 7}, {7, "2nd Implement GPS Status", 8},
                          {8, "2nd Implement GPS Status", 8}, {4, "Implement GPS Status", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        CGPSStatusPanel p(&normal, &stale, c.selector, [] { return eCorrectionAuto; });
        SNavDataMessage record;
        record.m_pVehicleGPSData = std::make_shared<SGPSData>(Fix(5, 7, 1.0));
        record.m_pSecondImplementGPSData = std::make_shared<SGPSData>(Fix(5, 8, 1.0));
        record.m_pImplementGPSData = std::make_shared<SGPSData>(Fix(5, 9, 1.0));
        p.OnGuidanceData(&record);
        EXPECT_EQ(p.findChild<QLabel*>("satelliteCount")->text(), QString::number(c.expectedCount));
        EXPECT_EQ(p.Dialog()->findChild<QLabel*>("titleLabel")->text(), QString(c.title));
    }
}

TEST_F(GpsPanelTest, FacesFollowTheQuality)
{
    struct Step
    {
        int quality;
        int correctionType;
        bool noGPS;
        bool noCorrections;
        const char* qualityText; // null: not checked
        const char* ageText;
    };
    const Step steps[] = {
        {2, eCorrectionRTK, false, false, "RTK: Fixed", "1.5 sec"},
        // No position (the receiver reports no fix, or its sentence held
        // none): "No fix", never the last position's quality.
        {12, eCorrectionRTK, false, false, "No fix", nullptr},
        {14, eCorrectionRTK, true, false, nullptr, nullptr},
        {13, eCorrectionRTK, false, false, "No fix", nullptr},
        // Quality 0 keeps the face.
        {0, eCorrectionRTK, false, false, "No fix", nullptr},
        {14, eCorrectionRTK, true, false, nullptr, nullptr},
        {0, eCorrectionRTK, true, false, nullptr, nullptr},
        {6, eCorrectionRTK, false, false, "RTK: Float", "1.5 sec"},
        {11, eCorrectionWAAS, false, true, nullptr, nullptr},
        // Qualities 0 and 1 keep the face; "No fix" takes the place of
        // "No Corrections".
        {1, eCorrectionWAAS, false, true, nullptr, nullptr},
        {13, eCorrectionWAAS, false, false, "No fix", nullptr},
        {11, eCorrectionWAAS, false, true, nullptr, nullptr},
        {14, eCorrectionWAAS, true, false, nullptr, nullptr},
        // No corrections expected: the quality text and an empty age.
        {11, eCorrectionAuto, false, false, "Autonomous: No Corrections", ""},
        {5, eCorrectionWAAS, false, false, "WAAS: DGPS", "1.5 sec"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "quality " << s.quality << " type " << s.correctionType);
        correctionType = s.correctionType;
        Feed(Fix(s.quality, 6, 1.5));
        ProcessEvents(0);
        EXPECT_EQ(Label("noGPSLabel")->isVisible(), s.noGPS);
        EXPECT_EQ(Label("noCorrectionsLabel")->isVisible(), s.noCorrections);
        const bool normalFace = !s.noGPS && !s.noCorrections;
        EXPECT_EQ(Label("qualityLabel")->isVisible(), normalFace);
        EXPECT_EQ(Label("ageLabel")->isVisible(), normalFace);
        EXPECT_EQ(Label("satelliteCount")->isVisible(), !s.noGPS);
        EXPECT_EQ(Label("separator")->isVisible(), !s.noGPS);
        if (s.qualityText) {
            EXPECT_EQ(Label("qualityLabel")->text(), QString(s.qualityText));
        }
        if (s.ageText) {
            EXPECT_EQ(Label("ageLabel")->text(), QString(s.ageText));
        }
        // The alarm faces show on the alarm colour.
        if (s.noGPS) {
            EXPECT_EQ(PixelAt(panel.get(), QPoint(60, 4)), QColor(204, 102, 102));
        }
    }
}

TEST_F(GpsPanelTest, WithoutAFixTheAgeOfTheLastPositionCountsUp)
{
    struct SClock : IGuidanceClock
    {
        qint64 now = 50000;
        qint64 NowMs() override { return now; }
    } clock;
    SetGuidanceClock(&clock);
    // Before any position the age is not known.
    Feed(Fix(eGPSQualityNoPosition, 0, kFPLNullDouble));
    EXPECT_EQ(Label("qualityLabel")->text(), "No fix");
    EXPECT_EQ(Label("ageLabel")->text(), "n/a");
    // time (ms), quality, quality text, age text
    struct Step { qint64 at; int quality; const char* quality_; const char* age; };
    const Step steps[] = {
        {1000, eGPSQualityRTKFixed, "RTK: Fixed", "1.0 sec"},
        {1200, eGPSQualityRTKFixed, "RTK: Fixed", "1.0 sec"},
        {1400, eGPSQualityInvalid, "No fix", "0.2 sec"},
        {1600, eGPSQualityInvalid, "No fix", "0.4 sec"},
        {4200, eGPSQualityNoPosition, "No fix", "3.0 sec"},
        {4400, eGPSQualityRTKFixed, "RTK: Fixed", "1.0 sec"},
        {4600, eGPSQualityInvalid, "No fix", "0.2 sec"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        clock.now = 50000 + step.at;
        Feed(Fix(step.quality, step.quality == eGPSQualityRTKFixed ? 14 : 0, 1.0));
        EXPECT_EQ(Label("qualityLabel")->text(), step.quality_);
        EXPECT_EQ(Label("ageLabel")->text(), step.age);
        EXPECT_TRUE(Label("qualityLabel")->isVisible());
        EXPECT_TRUE(Label("ageLabel")->isVisible());
        EXPECT_FALSE(Label("noGPSLabel")->isVisible());
    }
    // Each new age reaches the dialog, which shows the quality's status.
    panel->Dialog()->show();
    clock.now += 500;
    Feed(Fix(eGPSQualityInvalid, 0, kFPLNullDouble));
    EXPECT_EQ(Row(CGPSInfoDialog::eStatus), "Invalid GPS");
    panel->Dialog()->hide();
    SetGuidanceClock(nullptr);
}

TEST_F(GpsPanelTest, CorrectionAgeChoosesTheIcon)
{
    struct Step
    {
        int correctionType;
        int quality;
        double age;
        const char* ageText;
        bool stale;
        const char* dialogAge;
    };
    const Step steps[] = {
        {eCorrectionRTK, 2, 6.0, "6.0 sec", true, "6.0 sec"},
        {eCorrectionRTK, 2, 4.0, "4.0 sec", false, "4.0 sec"},
        {eCorrectionRTK, 2, 6.0, "6.0 sec", true, "6.0 sec"},
        // Not set: "n/a", and the icon stays as it was.
        {eCorrectionRTK, 2, kFPLNullDouble, "n/a", true, "n/a"},
        {eCorrectionRTK, 2, 4.0, "4.0 sec", false, "4.0 sec"},
        {eCorrectionRTK, 2, -1.0, "n/a", false, "n/a"},
        {eCorrectionWAAS, 5, 59.0, "59.0 sec", false, "59.0 sec"},
        {eCorrectionWAAS, 5, 61.0, "61.0 sec", true, "61.0 sec"},
        {eCorrectionAuto, 5, 500.0, "500.0 sec", false, "500.0 sec"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.age << " s, type " << s.correctionType);
        correctionType = s.correctionType;
        Feed(Fix(s.quality, 8, s.age));
        EXPECT_EQ(Label("ageLabel")->text(), QString(s.ageText));
        EXPECT_EQ(panel->ShowsStaleIcon(), s.stale);
        EXPECT_EQ(ButtonColour(), s.stale ? kStaleIconColour : kNormalIconColour);
        EXPECT_EQ(Row(CGPSInfoDialog::eAge), QString(s.dialogAge));
    }
}

TEST_F(GpsPanelTest, DialogGetsRecordsOnlyWhenThePanelChanged)
{
    SGPSData fix = Fix(2, 9, 1.0);
    Feed(fix);
    EXPECT_EQ(Row(CGPSInfoDialog::eHDOP), "0.9");
    EXPECT_EQ(Row(CGPSInfoDialog::eSatellites), "9");
    // The same count, quality and age with the dialog hidden: not passed on.
    fix.m_HDOP = 2.5f;
    Feed(fix);
    EXPECT_EQ(Row(CGPSInfoDialog::eHDOP), "0.9");
    // A new age changes the panel: passed on.
    fix.m_CorrectionAge = 2.0;
    Feed(fix);
    EXPECT_EQ(Row(CGPSInfoDialog::eHDOP), "2.5");
    EXPECT_EQ(Row(CGPSInfoDialog::eAge), "2.0 sec");

    // Reset redraws the count with the next record.
    panel->Reset();
    EXPECT_EQ(Label("satelliteCount")->text(), "n/a");
    Feed(fix);
    EXPECT_EQ(Label("satelliteCount")->text(), "9");
}

TEST_F(GpsPanelTest, DialogRowsWithAPosition)
{
    SGPSData fix = Fix(2, 11, 3.26);
    fix.m_Position = CPosition(LLAPoint{5.12, 10.25, 84.0}, false);
    fix.m_VDOP = 150.0f;
    Feed(fix);
    const QString degree = QString::fromUtf8("\xC2\xB0");
    EXPECT_EQ(Row(CGPSInfoDialog::eLatitude), "5" + degree + "7'12.00\"N");
    EXPECT_EQ(Row(CGPSInfoDialog::eLongitude), "10" + degree + "15'0.00\"E");
    EXPECT_NE(Row(CGPSInfoDialog::eAltitude), "Invalid");
    EXPECT_NE(Row(CGPSInfoDialog::eAltitude), "n/a");
    EXPECT_EQ(Row(CGPSInfoDialog::eSatellites), "11");
    EXPECT_EQ(Row(CGPSInfoDialog::eVDOP), "n/a"); // 100 and more is no value
    EXPECT_EQ(Row(CGPSInfoDialog::eCorrectionType), "RTK");
    EXPECT_EQ(Row(CGPSInfoDialog::eStatus), "Fixed");
    EXPECT_EQ(Row(CGPSInfoDialog::eAge), "3.3 sec");
}

TEST_F(GpsPanelTest, DialogWithoutPositionAndNetworkId)
{
    CGPSInfoDialog* dialog = panel->Dialog();
    EXPECT_EQ(dialog->geometry(), QRect(138, 42, 365, 432));
    EXPECT_TRUE(dialog->isModal());
    // OK sits below the correction frame (10, 230, 345 x 132).
    EXPECT_EQ(FindButton(dialog, "OK")->geometry(), QRect(118, 382, 128, 40));

    // Events that do not name a network keep the recorded one.
    struct Event
    {
        int type;
        int correctionType;
        int id;
        int recorded;
    };
    const Event events[] = {{0, eCorrectionRTK, 17, 17}, {0, eCorrectionRTK, 0, 17}, {1, eCorrectionRTK, 251, 17},
                            {0, eCorrectionWAAS, 30, 17}, {2, eCorrectionRTK, 40, 17}, {1, eCorrectionRTK, 250, 250}};
    for (const Event& e : events) {
        panel->OnGPSEvent(ConfigurationEvent(e.type, e.correctionType, e.id));
        EXPECT_EQ(dialog->RecordedNetworkId(), e.recorded) << e.type << " " << e.id;
    }

    SGPSData fix = Fix(2, 9, 1.0);
    fix.m_Position = CPosition();
    Feed(fix);
    for (int row = 0; row < CGPSInfoDialog::kRows; ++row) {
        const char* expected = row == CGPSInfoDialog::eAltitude ? "Invalid"
                               : row == CGPSInfoDialog::eNetID  ? "250"
                                                                : "n/a";
        EXPECT_EQ(Row(row), QString(expected)) << row;
    }

    // The NetID row shows only while the receiver is set up for RTK.
    for (int type : {eCorrectionRTK, eCorrectionWAAS, eCorrectionAuto, eCorrectionRTK}) {
        correctionType = type;
        panel->OnGPSEvent(ConfigurationEvent(0, type, 0));
        EXPECT_EQ(dialog->ValueLabel(CGPSInfoDialog::eNetID)->isVisibleTo(dialog), type == eCorrectionRTK) << type;
        EXPECT_EQ(dialog->CaptionLabel(CGPSInfoDialog::eNetID)->isVisibleTo(dialog), type == eCorrectionRTK);
    }
}

TEST_F(GpsPanelTest, ButtonOpensTheDialogAndOkClosesIt)
{
    ModalWatchdog watchdog;
    bool seen = false;
    WhenModal(
        [&](QWidget* w) {
            seen = w == panel->Dialog();
            EXPECT_EQ(w->geometry(), QRect(138, 42, 365, 432));
            EXPECT_EQ(static_cast<QLabel*>(w->findChild<QLabel*>("caption0"))->text(), "Longitude: ");
            // Every caption's colon stands against its name.
            for (int row = 0; row < CGPSInfoDialog::kRows; ++row) {
                const QString caption = panel->Dialog()->CaptionLabel(row)->text();
                EXPECT_TRUE(caption.endsWith(": ") && !caption.contains(" :")) << caption.toStdString();
            }
            // While open the dialog follows every record.
            SGPSData fix = Fix(2, 9, 1.0);
            Feed(fix);
            fix.m_HDOP = 3.5f;
            Feed(fix);
            EXPECT_EQ(Row(CGPSInfoDialog::eHDOP), "3.5");
            Click(FindButton(w, "OK"));
        },
        "CGPSInfoDialog");
    PostClick(panel->Button());
    EXPECT_TRUE(ProcessUntil([&] { return seen && !panel->Dialog()->isVisible(); }));
}

} // namespace
