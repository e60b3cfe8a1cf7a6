// The program's pictures (data/images) against the code: every picture name
// the code loads has its file and every file is loaded by some name; the
// pictures the rich texts name (status rows, setup summaries) load in the
// program's text documents; each is a drawing rather than one flat colour;
// the lamps keep their colours' meaning and the buttons' captions stay
// readable on their pictures.
#include "core/GUI/Pictures.h"
#include "plugins/PDControl/Material.h"
#include "plugins/Steerline/ControllerOrientation.h"

#include "GuiHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const QString kImages = QStringLiteral(PELVAN_SOURCE_DIR "/data/images");

// Picture names that stand in the code but are not pictures of the image
// folder: a levelling site's own height and cut/fill maps, kept beside its
// site file.
const QSet<QString> kNotInTheImageFolder = {QStringLiteral("heightmap.png"), QStringLiteral("cutfillmap.png")};

// Every whole picture name in a string literal of the sources ("name.png",
// also inside HTML as \"name.png\").
QSet<QString> NamesInTheCode()
{
    QSet<QString> names;
    const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z0-9_]+\.png)\\?")re"));
    QDirIterator files(QStringLiteral(PELVAN_SOURCE_DIR "/source"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            if (!kNotInTheImageFolder.contains(name))
                names.insert(name);
        }
    }
    return names;
}

// The orientation form's pictures, whose names the code builds from the
// angles: every orientation reached by the form's rotation buttons.
QSet<QString> OrientationPictures()
{
    QSet<QString> names;
    QList<CControllerOrientation> pending{CControllerOrientation()};
    QSet<int> seen;
    while (!pending.isEmpty()) {
        CControllerOrientation o = pending.takeFirst();
        names.insert(o.GetPictureName());
        if (seen.contains(o.Index()))
            continue;
        seen.insert(o.Index());
        const std::function<void(CControllerOrientation&)> turns[] = {
            [](CControllerOrientation& t) { t.RotateUp(); }, [](CControllerOrientation& t) { t.RotateLeft(); },
            [](CControllerOrientation& t) { t.RotateClockwise(); }};
        for (const auto& turn : turns) {
            CControllerOrientation next = o;
            turn(next);
            pending.append(next);
        }
    }
    CControllerOrientation tilted;
    tilted.SetEulerAngles(45, 45, 45);
    names.insert(tilted.GetPictureName());
    return names;
}

// The pictures the rich texts of the sources name in an <img src=...>
// (\"name\" or 'name' in a string literal), and those the setup summary
// names by the material types.
QSet<QString> NamesInRichTexts()
{
    QSet<QString> names;
    const QRegularExpression image(QStringLiteral(R"re(<img\s+src=(?:\\"|')([A-Za-z0-9_]+\.png)(?:\\"|'))re"));
    QDirIterator files(QStringLiteral(PELVAN_SOURCE_DIR "/source"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = image.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    for (int type = CMaterial::eSeed; type <= CMaterial::eInvalid; ++type)
        names.insert(CMaterial::GetTypeIconName(type));
    return names;
}

QSet<QString> Files()
{
    const QStringList list = QDir(kImages).entryList({QStringLiteral("*.png")}, QDir::Files);
    return QSet<QString>(list.begin(), list.end());
}

double Luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours (1 to 21).
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Pictures, EveryPictureNameInTheCodeHasItsFileAndEveryFileIsLoaded)
{
    const QSet<QString> orientation = OrientationPictures();
    EXPECT_EQ(orientation.size(), CControllerOrientation::kOrientationCount + 1) << "24 mountings and the tilted one";
    QSet<QString> names = NamesInTheCode() | orientation;
    ASSERT_GT(names.size(), 100);
    const QSet<QString> files = Files();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(files.contains(name)) << "no file in data/images";
        EXPECT_FALSE(QImage(kImages + "/" + name).isNull()) << "not a readable picture";
    }
    for (const QString& file : files)
        EXPECT_TRUE(names.contains(file)) << file.toStdString() << " is loaded by no name in the code";
}

TEST(Pictures, ThePicturesRichTextsNameLoadInEveryTextDocument)
{
    // The home screen's status rows and the setup summaries name their
    // pictures by the bare file name; the program's text documents find them
    // in the image folder.
    GuiHarness::Init();
    ASSERT_TRUE(GuiHarness::InstallPictures());
    Pictures::InstallForTextDocuments();
    const QSet<QString> names = NamesInRichTexts();
    EXPECT_GE(names.size(), 10) << "the status rows' and summaries' pictures";
    const QSet<QString> files = Files();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(files.contains(name)) << "no file in data/images";
        for (const char* quote : {"\"", "'"}) {
            QTextDocument document;
            document.setHtml(QStringLiteral("<table><tr><td><img src=") + quote + name + quote +
                             "></td><td>Row</td></tr></table>");
            const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
            ASSERT_TRUE(picture.isValid()) << "the text documents do not find it";
            EXPECT_EQ(qvariant_cast<QImage>(picture).size(), QImage(kImages + "/" + name).size());
        }
    }
    // A name the folder lacks, and one with a folder, are left to Qt.
    EXPECT_TRUE(Pictures::ForTextDocument(QStringLiteral("no_such_picture.png")).isNull());
    EXPECT_TRUE(Pictures::ForTextDocument(QStringLiteral("images/sx_icon.png")).isNull());
}

TEST(Pictures, EachIsADrawingNotOneFlatColour)
{
    for (const QString& name : Files()) {
        SCOPED_TRACE(name.toStdString());
        const QImage picture = QImage(kImages + "/" + name).convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height() && colours.size() < 2; ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        EXPECT_GE(colours.size(), 2);
    }
}

TEST(Pictures, LampsKeepTheirColoursMeaning)
{
    struct Case
    {
        const char* picture;
        bool grey;
        int hueLow, hueHigh; // degrees, red around 0
    };
    const Case cases[] = {{"green_led.png", false, 90, 150},      {"red_led.png", false, -10, 10},
                          {"orange_led.png", false, 30, 50},      {"grey_led.png", true, 0, 0},
                          {"engage_green.png", false, 90, 150},   {"engage_red.png", false, -10, 10},
                          {"engage_orange.png", false, 30, 50},   {"engage_gray.png", true, 0, 0},
                          {"logging_on.png", false, 90, 150},     {"logging_off.png", true, 0, 0},
                          {"toggle_tab_active.png", false, 90, 150}, {"toggle_tab_inactive.png", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const QImage picture(kImages + "/" + c.picture);
        ASSERT_FALSE(picture.isNull());
        // A lamp's middle; a button's rim.
        const QPoint at = picture.width() > 16 ? QPoint(3, picture.height() / 2) : QPoint(picture.width() / 2, picture.height() / 2);
        const QColor colour = picture.pixelColor(at);
        EXPECT_EQ(colour.alpha(), 255);
        if (c.grey) {
            EXPECT_LT(colour.hsvSaturation(), 40) << "grey";
        } else {
            EXPECT_GT(colour.hsvSaturation(), 150);
            int hue = colour.hsvHue();
            if (hue > 180)
                hue -= 360;
            EXPECT_GE(hue, c.hueLow);
            EXPECT_LE(hue, c.hueHigh);
        }
    }
}

TEST(Pictures, ButtonCaptionsStayReadableOnTheirPictures)
{
    // The engage and logging buttons write their black caption in these
    // boxes (one pixel lower and to the right when pressed).
    const QRect caption(8, 24, 49, 17);
    for (const char* name : {"engage_red.png", "engage_gray.png", "engage_green.png", "engage_orange.png",
                             "logging_on.png", "logging_off.png"}) {
        SCOPED_TRACE(name);
        const QImage picture(kImages + "/" + QString::fromLatin1(name));
        ASSERT_EQ(picture.size(), QSize(64, 64));
        double worst = 21.0;
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x)
                worst = std::min(worst, Contrast(picture.pixelColor(x, y), Qt::black));
        EXPECT_GE(worst, 4.5);
    }
}

TEST(Pictures, TheEngagePicturesCoverTheirWholeButton)
{
    // The engage buttons draw their picture without erasing first.
    for (const char* name : {"engage_red.png", "engage_gray.png", "engage_green.png", "engage_orange.png"}) {
        SCOPED_TRACE(name);
        const QImage picture = QImage(kImages + "/" + QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        int seeThrough = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                seeThrough += qAlpha(picture.pixel(x, y)) < 255 ? 1 : 0;
        EXPECT_EQ(seeThrough, 0);
    }
}

TEST(Pictures, PicturesFitTheWidgetsThatShowThem)
{
    struct Case
    {
        const char* picture;
        QSize size;
    };
    const Case cases[] = {{"PelvanSplash.png", {640, 480}}, {"camera_1.png", {22, 21}},  {"green_led.png", {16, 16}},
                          {"grey_led.png", {16, 16}},       {"engage_gray.png", {64, 64}}, {"logging_on.png", {64, 64}},
                          {"sml_Ptn_AB.png", {96, 96}},     {"sml_Ptn_Pivot.png", {96, 96}},
                          {"tractor_top.png", {40, 56}},    {"padlock_05.png", {16, 16}},
                          {"min_overlap_icon.png", {40, 33}}, {"toggle_tab_active.png", {8, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(QImage(kImages + "/" + c.picture).size(), c.size);
    }
}

} // namespace
