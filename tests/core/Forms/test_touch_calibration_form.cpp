// The touch calibration form: raw presses from the handler, the fit and
// check, the calibration file and the handler's state afterwards.
#include "core/Forms/MouseCalibrationDlg.h"
#include "core/GUI/TouchScreenHandler.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QDialog>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

// The presses of a careful user on the reference panel, one per target.
const std::vector<QPoint> kGoodPresses = {{301, 3575},  {3841, 3575}, {3849, 538},  {309, 538},  {2075, 1962},
                                          {1055, 1962}, {2855, 1962}, {1958, 950}, {1956, 1888}};
// The same fit, but every check press lands 15 pixels from its target.
const std::vector<QPoint> kOffByFifteen = {{301, 3575},  {3841, 3575}, {3849, 538},  {309, 538},  {2075, 1962},
                                           {1146, 1962}, {2946, 1962}, {2048, 950}, {1956, 1768}};
// Worked out independently with a single-precision emulation of the fit.
const char kGoodFile[] = "350534 924 -56189996 0 -280476 1107752704 2103210 \n\n";
// An identity calibration with divisor 1: a raw press at (200, 300) comes out as (1*200 + 0*300 +
// 0) / 1 = 200 and likewise 300. Raw and mapped points are then equal, so a test can tell at once
// whether this file is in force.
const char kOldFile[] = "1 0 0 0 1 0 1\n";

// Keeps the points of press events and drops releases, so one Press() that gets through the
// handler adds exactly one entry. An empty list means that nothing was passed on as a press.
class CPointerRecorder : public ITouchOutput
{
public:
    void SetPointerPosition(QPoint) override {}
    void Pointer(QPoint point, bool pressed) override
    {
        if (pressed)
            presses.push_back(point);
    }
    void BezelKey(int, bool) override {}
    void PlayOnScreen() override {}
    void PlayOffScreen() override {}
    std::vector<QPoint> presses;
};

class TouchCalibrationTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ::mkdir(m_root.path("/etc").c_str(), 0755);
        // The base SetUp runs before the handler is created, and TearDown goes the other way
        // round: modals are closed and the handler is destroyed before the base class cleans up.
        m_handler = std::make_unique<QWSOXTSHandler>("OXTS", "/dev/ts");
        m_handler->SetOutput(&m_recorder);
    }
    void TearDown() override
    {
        CloseModals();
        m_handler.reset();
        GuiTest::TearDown();
    }

    // Feeds one complete tap, a touched packet followed by a released one at the same raw
    // position. The release ends the tap, so the next call starts a new press rather than
    // continuing a drag.
    static void Press(QWSOXTSHandler& handler, QPoint raw)
    {
        STouchPacket packet;
        packet.r1 = raw.x();
        packet.r2 = raw.y();
        packet.touched = true;
        handler.FeedPacket(packet);
        packet.touched = false;
        handler.FeedPacket(packet);
    }

    // Runs the form over the presses; the text of the result message.
    std::string Calibrate(const std::vector<QPoint>& presses, double* meanSeparation = nullptr)
    {
        CMouseCalibrationDlg form;
        form.show();
        EXPECT_FALSE(m_handler->IsCalibrated());
        std::string text;
        // The reaction to the message box has to be armed before the presses, since the last of
        // them leads to the box. It gathers the text of every label in the box, which is why the
        // tests search for phrases instead of comparing the whole string, and then rejects the box
        // so that the form can finish.
        WhenModal(
            [&text](QWidget* box) {
                for (QLabel* label : box->findChildren<QLabel*>())
                    text += label->text().toStdString();
                static_cast<QDialog*>(box)->reject();
            },
            "CMessageBox");
        for (const QPoint& raw : presses)
            Press(*m_handler, raw);
        EXPECT_TRUE(ProcessUntil([&form] { return !form.isVisible(); }));
        EXPECT_EQ(form.SampleCount(), CMouseCalibrationDlg::kTargets);
        // Checked while the form object still exists: the form has to let go of the raw samples
        // when it finishes, not only when it is destroyed.
        EXPECT_FALSE(m_handler->HasRawSampleReceiver());
        if (meanSeparation)
            *meanSeparation = form.MeanSeparation();
        return text;
    }

    std::string Pointercal() const { return TempRoot::ReadFile(m_root.path("/etc/pointercal")); }
    bool MarkerExists() const { return QFile::exists(QString::fromStdString(m_root.path("/var/config/save"))); }

    // Declared before the handler, as is the recorder. Members are destroyed in reverse order, so
    // the directory and the output the handler points to both outlive it.
    LoggedTempRoot m_root{9};
    CPointerRecorder m_recorder;
    std::unique_ptr<QWSOXTSHandler> m_handler;
};

TEST_F(TouchCalibrationTest, GoodPressesWriteTheFileAndTheHandlerMapsOntoTheTargets)
{
    TempRoot::WriteFile(m_root.path("/etc/pointercal"), kOldFile);
    // A separation cannot be negative, so -1 shows up as a failure if the form never supplies a
    // value.
    double mean = -1.0;
    const std::string text = Calibrate(kGoodPresses, &mean);
    EXPECT_DOUBLE_EQ(mean, 0.75);
    EXPECT_NE(text.find("You have successfully calibrated your touch screen."), std::string::npos) << text;
    EXPECT_EQ(Pointercal(), kGoodFile);
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(TempRoot::ReadFile(m_root.path("/var/config/save")), "");
    EXPECT_NE(m_root.logText().find("Open File /etc/pointercal"), std::string::npos);

    // The handler has the new file: a raw press at the centre target's
    // sample lands on that target, and reaches the windows again.
    ASSERT_TRUE(m_handler->IsCalibrated());
    EXPECT_EQ(m_handler->Calibration().s, CMouseCalibrationDlg::kDivisor);
    Press(*m_handler, kGoodPresses[4]);
    ASSERT_EQ(m_recorder.presses.size(), 1u);
    // One pixel of slack covers the rounding. With the numbers of kGoodFile, raw (2075, 1962)
    // gives x = (350534*2075 + 924*1962 - 56189996) / 2103210, about 319.98, and y = (-280476*1962
    // + 1107752704) / 2103210, about 265.05.
    EXPECT_LE(std::abs(m_recorder.presses[0].x() - CMouseCalibrationDlg::Target(4).x()), 1);
    EXPECT_LE(std::abs(m_recorder.presses[0].y() - CMouseCalibrationDlg::Target(4).y()), 1);
}

TEST_F(TouchCalibrationTest, AMarkerAlreadyThereIsLeftAsItWas)
{
    ::mkdir(m_root.path("/var").c_str(), 0755);
    ::mkdir(m_root.path("/var/config").c_str(), 0755);
    // The marker gets content here because the form creates it empty. Rewriting or truncating an
    // existing marker would lose the word and fail the last check.
    TempRoot::WriteFile(m_root.path("/var/config/save"), "kept");
    Calibrate(kGoodPresses);
    EXPECT_EQ(Pointercal(), kGoodFile);
    EXPECT_EQ(TempRoot::ReadFile(m_root.path("/var/config/save")), "kept");
}

TEST_F(TouchCalibrationTest, AMeanSeparationOfFifteenFailsAndWritesNothing)
{
    // The handler was built in SetUp, before this file existed, so the calibration found in force
    // at the end must have been read from the file afterwards.
    TempRoot::WriteFile(m_root.path("/etc/pointercal"), kOldFile);
    double mean = -1.0;
    const std::string text = Calibrate(kOffByFifteen, &mean);
    EXPECT_DOUBLE_EQ(mean, 15.0);
    EXPECT_NE(text.find("Your screen calibration failed."), std::string::npos) << text;
    EXPECT_EQ(Pointercal(), kOldFile);
    EXPECT_FALSE(MarkerExists());
    // The previous calibration is back in force.
    ASSERT_TRUE(m_handler->IsCalibrated());
    // The first number of kOldFile. The press below then confirms that the whole mapping is the
    // identity, and that presses reach the output again after a failed run.
    EXPECT_EQ(m_handler->Calibration().xa, 1);
    Press(*m_handler, QPoint(200, 300));
    ASSERT_EQ(m_recorder.presses.size(), 1u);
    EXPECT_EQ(m_recorder.presses[0], QPoint(200, 300));
}

TEST_F(TouchCalibrationTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays)
{
    ::rmdir(m_root.path("/etc").c_str()); // nowhere to write
    const std::string text = Calibrate(kGoodPresses);
    EXPECT_EQ(text.find("successfully"), std::string::npos) << text;
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_FALSE(MarkerExists());
    // No old file was put in place for this test, which also lets rmdir succeed on an empty
    // directory. The handler therefore has nothing to fall back on and stays uncalibrated.
    EXPECT_FALSE(m_handler->IsCalibrated());
}

TEST_F(TouchCalibrationTest, PressesCloserThanFiftyRawUnitsAreIgnored)
{
    struct SCase
    {
        QPoint press;
        int countAfter;
    };
    // The presses run in order against one form, so each count builds on the rows before it. From
    // (100, 100), the press at (130, 139) has a squared distance of 900 + 1521 = 2421, below 50*50
    // = 2500, and is ignored. The press at (130, 140) gives 900 + 1600 = 2500 and counts, so the
    // limit itself is accepted.
    const SCase cases[] = {
        {{100, 100}, 1}, // the first press is always taken
        {{130, 139}, 1}, // 49.4 away
        {{100, 100}, 1}, // the same point again
        {{130, 140}, 2}, // exactly 50 away
        {{4000, 4000}, 3},
    };
    // Presses are counted although show() comes only further down: the form collects from its
    // construction on, visible or not.
    CMouseCalibrationDlg form;
    for (const SCase& c : cases) {
        Press(*m_handler, c.press);
        ProcessEvents(0);
        EXPECT_EQ(form.SampleCount(), c.countAfter) << c.press.x() << "," << c.press.y();
    }
    // No raw press reached the windows while the form collected.
    EXPECT_TRUE(m_recorder.presses.empty());
    // The cross-hair is drawn at the current target only, in the form's
    // text colour: black on the plain grey, the display's yellow on its blue.
    const struct
    {
        QColor window;
        QColor text;
    } palettes[] = {{form.palette().color(QPalette::Window), QColor(Qt::black)},
                    {QColor(56, 103, 135), QColor(255, 255, 0)}};
    form.show();
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.text.name().toStdString());
        QPalette palette = form.palette();
        palette.setColor(QPalette::Window, p.window);
        palette.setColor(QPalette::WindowText, p.text);
        form.setPalette(palette);
        form.update();
        ProcessEvents(0);
        // Three samples are in by now, so the current target is number 3. Ten pixels above its
        // centre lies on the upright arm of the cross, while the centre itself is left open. The
        // same spot at target 0 must be free of the text colour, which shows that the cross of a
        // finished target does not remain.
        const QPoint target = CMouseCalibrationDlg::Target(form.SampleCount());
        EXPECT_EQ(PixelAt(&form, target + QPoint(0, -10)), p.text);
        EXPECT_NE(PixelAt(&form, target), p.text);
        EXPECT_NE(PixelAt(&form, CMouseCalibrationDlg::Target(0) + QPoint(0, -10)), p.text);
    }
}

TEST(TouchCalibrationFit, CollinearPointsGiveNoFitAndLeaveTheOutputAlone)
{
    SCalibrationCoefficients out;
    // A marker value: if the failed fit wrote to its output, the 7 would be gone.
    out.a = 7.0f;
    EXPECT_FALSE(ComputeCalibrationCoefficients(0, 0, 100, 100, 200, 200, 10, 10, 20, 20, 30, 30, out));
    EXPECT_EQ(out.a, 7.0f);
    // Raw points come first, then their targets. Raw x from 0 to 100 moves the target from 10 to
    // 60, so a = 50 / 100 = 0.5 and c = 10. Raw y from 0 to 100 moves it from 20 to 70, so e = 0.5
    // and f = 20.
    ASSERT_TRUE(ComputeCalibrationCoefficients(0, 0, 100, 0, 0, 100, 10, 20, 60, 20, 10, 70, out));
    EXPECT_FLOAT_EQ(out.a, 0.5f);
    EXPECT_FLOAT_EQ(out.b, 0.0f);
    EXPECT_FLOAT_EQ(out.c, 10.0f);
    EXPECT_FLOAT_EQ(out.e, 0.5f);
    EXPECT_FLOAT_EQ(out.f, 20.0f);
}

} // namespace
