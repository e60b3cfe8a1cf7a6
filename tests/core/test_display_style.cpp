// The display's own style: how it draws a drop-down's choice, with and
// without the focus, enabled and greyed, and how a bar writes its
// percentage.

#include "core/DisplayStyle.h"

#include "GuiHarness.h"

#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <set>

using GuiHarness::GuiTest;

namespace {

// A drop-down of the display drawn as the widget paints itself: the face,
// then the choice, with the text colour as the pen.
QImage DrawnDropDown(const CDisplayStyle& style, QStyle::State state)
{
    QImage image(200, 32, QImage::Format_RGB32);
    image.fill(CDisplayStyle::DisplayPalette().color(QPalette::Window));
    QStyleOptionComboBox option;
    option.rect = image.rect();
    option.palette = CDisplayStyle::DisplayPalette();
    option.palette.setCurrentColorGroup((state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled);
    option.state = state;
    option.editable = false;
    option.frame = true;
    option.currentText = QStringLiteral("Sonalert");
    option.subControls = QStyle::SC_All;
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    painter.setPen(option.palette.color(QPalette::Text));
    style.drawComplexControl(QStyle::CC_ComboBox, &option, &painter, nullptr);
    style.drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, nullptr);
    return image;
}

// The colours of a picture, for a failure's message.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

} // namespace

// The display marks no focus: a drop-down that has it draws its choice on
// the same face in the same colour as the others on the form (the
// underlying style fills a focused one's field with the highlight and writes
// its choice in the highlighted text's white).
TEST_F(GuiTest, ADropDownWithTheFocusDrawsItsChoiceAsTheOthersDo)
{
    CDisplayStyle style;
    for (const QStyle::State enabled : {QStyle::State(QStyle::State_Enabled), QStyle::State(QStyle::State_None)}) {
        SCOPED_TRACE(enabled ? "enabled" : "greyed");
        const QImage plain = DrawnDropDown(style, enabled);
        const QImage focused = DrawnDropDown(style, enabled | QStyle::State_HasFocus);
        EXPECT_TRUE(plain == focused) << "colours without the focus: " << Colours(plain).size()
                                  << ", with it: " << Colours(focused).size()
                                  << (Colours(focused).count(qRgb(255, 255, 255)) ? " (white among them)" : "");
        // The choice is written in the text colour of the state.
        const QColor text = CDisplayStyle::DisplayPalette().color(enabled ? QPalette::Active : QPalette::Disabled,
                                                                  QPalette::Text);
        EXPECT_TRUE(Colours(focused).count(text.rgb())) << "no pixel in the text colour " << text.name().toStdString();
    }
}

// A bar writes its percentage as the display's other percentages are
// written; one with a format of its own keeps it.
TEST_F(GuiTest, ABarsPercentageStandsABlankAfterItsNumber)
{
    CDisplayStyle style;
    QProgressBar plain;
    QProgressBar own;
    own.setFormat(QStringLiteral("%v of %m"));
    for (QProgressBar* bar : {&plain, &own}) {
        bar->setRange(0, 100);
        bar->setValue(40);
        bar->setStyle(&style);
        bar->ensurePolished();
    }
    EXPECT_EQ(plain.text().toStdString(), "40 %");
    EXPECT_EQ(own.text().toStdString(), "40 of 100");
    plain.setStyle(nullptr);
    own.setStyle(nullptr);
}
