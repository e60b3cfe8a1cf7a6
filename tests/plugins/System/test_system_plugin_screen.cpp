// The System plugin on the run screen and its configuration pages: the
// logging button's pictures and caption, the layer tab, and the setup,
// touch calibration and diagnostics forms it opens.
#include "core/DisplayStyle.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "plugins/System/LoggingButton.h"
#include "plugins/System/SystemDiagnosticsDialog.h"
#include "plugins/System/SystemPlugin.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace GuiHarness;

namespace {

// The box around the caption's pixels: those at least three quarters
// covered by the black text over a background of that colour (the pictures'
// light face by default, whose rim is lighter than the caption too).
QRect CaptionBox(const QImage& image, const QColor& background = QColor(250, 250, 250))
{
    const int backgroundMax = std::max({background.red(), background.green(), background.blue()});
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (4 * std::max({c.red(), c.green(), c.blue()}) <= backgroundMax)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Relative luminance of a screen colour (sRGB).
double Luminance(const QColor& c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text in its area of a picture: the background is the
// commonest colour there, the text the pixel that stands out most from it.
double TextContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    double best = 1.0;
    for (const auto& entry : counts)
        best = std::max(best, Contrast(QColor(entry.first), QColor(background)));
    return best;
}

class SystemPluginScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
    }
    void TearDown() override
    {
        plugin.reset();
        delete screen;
        GuiServices::Uninstall();
        Platform::SystemInfo::Host::Reset();
        GuiTest::TearDown();
    }
    // The display reads 2048 kB of memory free (of 4000).
    void MemoryFree2048kB()
    {
        TempRoot::WriteFile(root.dir() + "/meminfo", "MemTotal: 4000 kB\nMemAvailable: 2048 kB\n");
        Platform::SystemInfo::Host::SetMemInfoFile(root.dir() + "/meminfo");
    }

    TempRoot root;
    CPreferences preferences;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<CSystemPlugin> plugin;
};

// The diagnostics form as the plugin opens it in the display's own style
// and palette, on its background picture; the test's style comes back
// after it.
class SystemDiagnosticsPicture : public SystemPluginScreenTest
{
protected:
    void SetUp() override
    {
        SystemPluginScreenTest::SetUp();
        ASSERT_TRUE(InstallPictures({"diagnostic_background.png"}));
    }
    void TearDown() override
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(FixedPalette());
        SystemPluginScreenTest::TearDown();
    }
    // Opens the diagnostics from the plugin's key and hands the form, laid
    // out and drawn, to read() before it closes.
    void OnTheDiagnostics(const std::function<void(QWidget*)>& read)
    {
        QApplication::setStyle(new CDisplayStyle());
        QApplication::setPalette(CDisplayStyle::DisplayPalette());
        plugin = std::make_unique<CSystemPlugin>();
        ModalWatchdog watchdog(ScaledTimeoutMs(20000));
        WhenModal([&](QWidget* form) {
            ProcessEvents(50);
            read(form);
            static_cast<QDialog*>(form)->accept();
        });
        plugin->runDiagnostics(0);
    }
};

} // namespace

TEST_F(SystemPluginScreenTest, TheLoggingButtonShowsItsPictureAndPressesItsCaptionInWhenOn)
{
    ASSERT_TRUE(InstallPictures({"logging_on.png", "logging_off.png"}));
    plugin = std::make_unique<CSystemPlugin>();
    plugin->setRunScreen(screen);
    plugin->start();
    CLoggingButton* button = plugin->loggingButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(screen->GetRunButton(0), button);
    EXPECT_EQ(button->size(), QSize(64, 64));
    EXPECT_EQ(screen->GetBottomTabPanel()->PageCount(), 1) << "the layer panel's tab";
    plugin->start();
    EXPECT_EQ(screen->GetRunButton(1), nullptr) << "a second start adds nothing twice";

    ShowFrameless(screen);
    const QImage off = Grab(button);
    EXPECT_EQ(off.pixelColor(4, 4), PicturePixel("logging_off.png", QPoint(4, 4)));
    const QRect offCaption = CaptionBox(off);
    ASSERT_FALSE(offCaption.isEmpty());
    EXPECT_TRUE(QRect(8, 24, 48, 16).contains(offCaption)) << "in (8, 24, 48, 16)";

    Click(button);
    EXPECT_TRUE(button->isOn());
    EXPECT_TRUE(plugin->IsLogging());
    const QImage on = Grab(button);
    EXPECT_EQ(on.pixelColor(4, 4), PicturePixel("logging_on.png", QPoint(4, 4)));
    EXPECT_EQ(CaptionBox(on), offCaption.translated(1, 1)) << "one pixel right and down";
}

TEST_F(SystemPluginScreenTest, WithoutItsPicturesTheButtonStillShowsItsCaption)
{
    plugin = std::make_unique<CSystemPlugin>();
    CLoggingButton* button = plugin->loggingButton();
    ShowFrameless(button);
    const QRect caption = CaptionBox(Grab(button), button->palette().color(QPalette::Window));
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_TRUE(QRect(8, 24, 48, 16).contains(caption));
}

TEST_F(SystemPluginScreenTest, CalibrationAsksThePasswordThenWarnsAndCancelLeavesTheCalibration)
{
    const std::string pointercal = Platform::Path("/etc/pointercal").toStdString();
    TempRoot::WriteFile(pointercal, "1 2 3 4 5 6 7 \n\n");
    plugin = std::make_unique<CSystemPlugin>();
    struct SCase
    {
        const char* what;
        bool admin;
        const char* answer; // the warning's button pressed, null: no warning
        bool calibrates;
    };
    const SCase cases[] = {
        {"password refused", false, nullptr, false},
        {"cancelled", true, "Cancel", false},
        {"continued", true, "Continue", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ModalWatchdog watchdog(ScaledTimeoutMs(20000));
        QString prompt;
        SGuiServices services;
        services.requestAdminMode = [&](const QString& text) {
            prompt = text;
            return c.admin;
        };
        GuiServices::Install(services);
        QString warning;
        QStringList captions;
        bool calibrationShown = false;
        if (c.answer) {
            WhenModal(
                [&](QWidget* box) {
                    warning = static_cast<CMessageBox*>(box)->GetTextLabel()->text();
                    for (QAbstractButton* b : VisibleButtons(box))
                        captions << b->text();
                    if (c.calibrates)
                        WhenModal([&](QWidget* form) {
                            calibrationShown = form->objectName() == "CMouseCalibrationDlg";
                            static_cast<QDialog*>(form)->reject();
                        });
                    QAbstractButton* answer = FindButton(box, c.answer);
                    ASSERT_NE(answer, nullptr);
                    answer->click();
                },
                "CMessageBox");
        }
        plugin->runCalibration(0);
        EXPECT_EQ(prompt, QString("Enter Administration Password"));
        if (c.answer) {
            EXPECT_TRUE(warning.startsWith("You are about to calibrate your display."));
            EXPECT_EQ(captions, (QStringList{"Continue", "Cancel"}));
        }
        EXPECT_EQ(calibrationShown, c.calibrates);
        EXPECT_EQ(TempRoot::ReadFile(pointercal), "1 2 3 4 5 6 7 \n\n");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(SystemPluginScreenTest, SetupAndDiagnosticsOpenTheirForms)
{
    MemoryFree2048kB();
    plugin = std::make_unique<CSystemPlugin>();
    EXPECT_TRUE(plugin->isReady());
    EXPECT_FALSE(plugin->needsRestart());
    ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    QString setupName;
    QString setupTitle;
    WhenModal([&](QWidget* form) {
        setupName = form->objectName();
        setupTitle = static_cast<CBaseDialog*>(form)->GetTitleLabel()->text();
        static_cast<QDialog*>(form)->reject();
    });
    plugin->runSetup(true, 3);
    EXPECT_EQ(setupName, QString("DisplaySetup"));
    EXPECT_EQ(setupTitle, QString("Display Setup"));

    QString memory;
    WhenModal([&](QWidget* form) {
        memory = form->findChild<QLabel*>("labelMemory")->text();
        static_cast<QDialog*>(form)->accept();
    });
    plugin->runDiagnostics(0);
    EXPECT_EQ(memory, QString("2048"));
}

// The memory and storage readings and their captions, in the display's
// own style (its yellow text), read on the form's pixels: at least 4.5:1
// against the light grey of the background picture under them.
TEST_F(SystemDiagnosticsPicture, DiagnosticsReadingsStandOutFromTheirBackground)
{
    MemoryFree2048kB();
    std::vector<std::pair<std::string, double>> measured;
    OnTheDiagnostics([&](QWidget* form) {
        const QImage image = Grab(form);
        for (const char* name : {"textLabel1", "labelMemory", "textLabel1_3", "labelDiskSpaceInternal", "textLabel1_3_2",
                                 "labelDiskSpaceExternal"}) {
            QLabel* label = form->findChild<QLabel*>(name);
            measured.emplace_back(name, label ? TextContrast(image, label->geometry()) : 0.0);
        }
    });
    ASSERT_EQ(measured.size(), 6u);
    for (const auto& [name, contrast] : measured) {
        SCOPED_TRACE(name);
        EXPECT_GE(contrast, 4.5);
    }
}

// The port and bus rows on the form's pixels: each row's box of the
// background picture holds its caption and count with room to spare, the
// four boxes stand as far apart as the rows do, and every line of text
// keeps within its own 16 px row (a port's sent and received counts one
// over the other).
TEST_F(SystemDiagnosticsPicture, DiagnosticsPortAndBusRowsEachStandInTheirOwnBox)
{
    QImage image;
    std::vector<std::pair<std::string, QRect>> rows;
    std::vector<std::pair<std::string, QRect>> texts;
    OnTheDiagnostics([&](QWidget* form) {
        image = Grab(form);
        for (const char* name : {"p4SentValue", "p4ReceivedValue", "p5SentValue", "p5ReceivedValue",
                                 "CanADeviceCountValue", "CanBDeviceCountValue"}) {
            if (QLabel* label = form->findChild<QLabel*>(name))
                rows.emplace_back(name, label->geometry());
        }
        for (const char* name : {"p4Sent", "p4Received", "p5Sent", "p5Received", "CanADeviceCountLabel",
                                 "CanBDeviceCountLabel", "p4SentValue", "p4ReceivedValue", "CanADeviceCountValue"}) {
            if (QLabel* label = form->findChild<QLabel*>(name))
                texts.emplace_back(name, label->geometry());
        }
    });
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(texts.size(), 9u);
    // The black text's pixels in each row: 2 px or more clear of the row's
    // top and foot (the next row's text starts right under it).
    for (const auto& [name, rect] : texts) {
        SCOPED_TRACE(name);
        int first = -1, last = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0) << "no text";
        EXPECT_GE(first - rect.top(), 2) << "the text touches the row's top";
        EXPECT_GE(rect.bottom() - last, 2) << "the text runs to the row's foot";
    }
    // The boxes down the column left of the captions (x 205): runs of the
    // box's light fill.
    const QColor boxFill(232, 232, 232);
    std::vector<std::pair<int, int>> boxes; // top, bottom
    for (int y = 40; y < 290; ++y) {
        const bool inBox = QColor(image.pixel(205, y)) == boxFill;
        if (inBox && (boxes.empty() || boxes.back().second != y - 1))
            boxes.emplace_back(y, y);
        else if (inBox)
            boxes.back().second = y;
    }
    ASSERT_EQ(boxes.size(), 4u) << "P4, P5, CAN A and CAN B each in a box";
    for (size_t i = 1; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(boxes[i].first - boxes[i - 1].second, 8) << "a wide gap between two boxes";
    }
    // Each count's row within its box, 4 px or more from its edges.
    const int boxOf[] = {0, 0, 1, 1, 2, 3};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        EXPECT_GE(rows[i].second.top() - boxes[boxOf[i]].first, 4);
        EXPECT_GE(boxes[boxOf[i]].second - rows[i].second.bottom(), 4);
    }
}

TEST_F(SystemPluginScreenTest, ARunScreenThatGoesFirstLeavesThePluginWhole)
{
    plugin = std::make_unique<CSystemPlugin>();
    plugin->setRunScreen(screen);
    plugin->start();
    CSectionLayout first;
    CSectionLayout second;
    first.SetMaterialType(0);
    second.SetMaterialType(0);
    plugin->AddLayer(&first);
    plugin->AddLayer(&second);
    delete screen;
    screen = nullptr;
    plugin->setRunScreen(nullptr);
    EXPECT_EQ(plugin->layerPanel(), nullptr);
    EXPECT_EQ(plugin->loggingButton(), nullptr);
    EXPECT_EQ(plugin->GetLayerThemeCount(0), 0);
    EXPECT_TRUE(plugin->SetLogging(true));

    CCoverageLoggingThread thread(nullptr);
    plugin->AttachCoverageLayers(&thread, nullptr);
    ASSERT_NE(plugin->layerPanel(), nullptr);
    ASSERT_EQ(plugin->GetLayerCount(), 2);
    EXPECT_EQ(plugin->layerPage(0)->TitleLabel()->text(), QString("1. Seed"));
    EXPECT_EQ(plugin->layerPage(1)->TitleLabel()->text(), QString("2. Seed"));
    EXPECT_GT(plugin->GetLayerThemeCount(1), 0);
    EXPECT_TRUE(plugin->layerDownButton()->isEnabled());
    thread.ForgetSource(&first);
    thread.ForgetSource(&second);
}
