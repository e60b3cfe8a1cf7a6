#ifndef TESTS_POPNOTE_POPNOTETESTSUPPORT_H
#define TESTS_POPNOTE_POPNOTETESTSUPPORT_H

// What popnote's tests share: a temporary root holding the built icons (and
// PELVAN_ROOT pointing at it, for the program and for the box in-process),
// the box a test expects, built in-process and rendered to an image, and an
// image comparison.

#include "MessageDialog.h"
#include "PopnoteRun.h"
#include "TempRoot.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <string>

namespace popnote_test {

// A root with the three icons in the board's icon folder; PELVAN_ROOT names
// it while the object lives.
class CIconRoot : public TempRoot
{
public:
    CIconRoot()
    {
        const std::filesystem::path folder = path(kIconFolder);
        std::filesystem::create_directories(folder);
        for (const char* name : ICON_NAME)
            std::filesystem::copy_file(std::filesystem::path(POPNOTE_ICON_DIR) / name, folder / name);
        m_previous = qgetenv("PELVAN_ROOT");
        m_hadPrevious = qEnvironmentVariableIsSet("PELVAN_ROOT");
        qputenv("PELVAN_ROOT", QByteArray::fromStdString(dir()));
    }
    ~CIconRoot()
    {
        if (m_hadPrevious)
            qputenv("PELVAN_ROOT", m_previous);
        else
            qunsetenv("PELVAN_ROOT");
    }

    // A file of the given content below the root's /tmp; its real path.
    std::string File(const std::string& name, const std::string& content) const
    {
        const std::string real = path("/tmp/" + name);
        WriteFile(real, content);
        return real;
    }

private:
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// A box as the operator sees it. An empty caption is a hidden button; an
// icon kind outside 0 .. 2 is no icon.
struct SExpectedBox {
    std::string title;
    std::string text;
    int icon = eIconInformative;
    std::string left;
    std::string center;
    std::string right;
};

// The popnote look on the test's own application, once.
inline void PrepareLook()
{
    static bool prepared = false;
    if (!prepared) {
        PreparePopnoteApplication(*qApp);
        prepared = true;
    }
}

// Builds the expected box with the box's own setters (not from a command
// line) and renders it as the screen shows it, frame included.
inline QImage RenderExpected(const SExpectedBox& expected, int width = 0)
{
    PrepareLook();
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(QString::fromStdString(expected.title));
    box.SetText(QString::fromStdString(expected.text));
    box.SetIcon(expected.icon);
    box.SetButtons(!expected.left.empty(), !expected.center.empty(), !expected.right.empty());
    box.SetButtonText(QString::fromStdString(expected.left), QString::fromStdString(expected.center),
                      QString::fromStdString(expected.right));
    if (width > 0)
        box.resize(width, box.height());
    box.show();
    QApplication::processEvents();
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    box.hide();
    return image;
}

// Pixels of two images of one size whose colours differ by more than the
// tolerance in a channel; every pixel when the sizes differ.
inline int DifferingPixels(const QImage& a, const QImage& b, int tolerance = 24)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    }
    return differing;
}

} // namespace popnote_test

#endif
