// The screens walks' text checks (TextChecks.h, ValueChecks.h, EyeChecksB.h) on small
// forms with one fault each and on the same forms without it: texts over
// each other, an unscaled picture larger than its label, a text too faint
// for what lies behind it, a unit of the other system; placeholders and
// empty value fields, a number without its unit, one quantity spelled two
// ways, a value outside its limits, a shared caption spelled otherwise, a
// button's text on its frame, a dial's merging ticks, a screen alike in
// both unit systems, a count of one in the plural.
#include "GuiHarness.h"
#include "TextChecks.h"
#include "ValueChecks.h"
#include "EyeChecksB.h"

#include "core/DisplayStyle.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QDial>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

// Google Test makes a new fixture object for each test, so the form and the widgets parented to it
// never pass from one test to the next. Tests hold plain pointers to their widgets; the form owns
// them and deletes them with itself, unless a test deletes one first.
class TextChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Goes before the first widget, because Qt cannot construct a QWidget until the
        // application object exists.
        GuiHarness::Init();
        m_form = std::make_unique<QWidget>();
        m_form->resize(320, 240);
        // A white fill under black text gives the contrast checks a known ground of 21:1, so a
        // contrast fault comes from colours that a test sets itself. Child widgets take the window
        // and text colours from this palette unless they are given their own.
        m_form->setAutoFillBackground(true);
        QPalette palette = m_form->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        m_form->setPalette(palette);
    }

    // Makes a label owned by the form and returns a pointer for later changes. The explicit show()
    // matters for labels added after the form is up: Qt leaves a child created under a visible
    // parent hidden until it is shown.
    QLabel* Label(const QString& text, const QRect& place)
    {
        auto* label = new QLabel(text, m_form.get());
        label->setGeometry(place);
        label->show();
        return label;
    }

    // Brings the form up and runs the event loop, so that pending show, layout and paint events
    // are handled before a check measures anything. Tests that change a shown form afterwards call
    // ProcessEvents themselves where the change is laid out or painted later. Calling this again
    // on a form already shown is fine, as the loops over label heights and counts do.
    void Show()
    {
        GuiHarness::ShowFrameless(m_form.get());
        GuiHarness::ProcessEvents(20);
    }

    std::unique_ptr<QWidget> m_form;
};

// The texts as labels of one screen show them.
std::vector<SShownText> LabelTexts(const std::vector<const char*>& shown)
{
    // Fills the class and the text and leaves the third member, the screen's name in the
    // two-screen test below, at its default. These lists therefore suit the checks within one
    // screen. The texts are read as UTF-8 because some hold signs such as ± and ³.
    std::vector<SShownText> texts;
    for (const char* text : shown)
        texts.push_back({QStringLiteral("QLabel"), QString::fromUtf8(text)});
    return texts;
}

// No fault for an empty `fault`, else exactly one that names it.
void ExpectTheFault(const QStringList& faults, const char* fault)
{
    // The empty string is the mark for no fault, so a null pointer must not be passed: it is
    // dereferenced here.
    if (*fault == '\0') {
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        return;
    }
    // A fatal assertion inside a helper leaves the helper, not the test that called it. It keeps
    // faults[0] from being read on an empty list, while the caller's loop goes on to its next
    // case.
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QString::fromUtf8(fault))) << faults[0].toStdString();
}

// Both labels first have the same rectangle. The pair must give one fault that names both texts,
// not one fault for each label. Moved to y = 40, the second label starts 6 px below the first,
// which ends at 10 + 24 = 34.
TEST_F(TextChecks, TwoLabelsOverEachOtherFailAndSideBySidePass)
{
    Label("Current Flow Rate", QRect(10, 10, 200, 24));
    QLabel* rpm = Label("RPM", QRect(10, 10, 200, 24));
    Show();
    const QStringList faults = OverlapFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("\"RPM\"")) << faults[0].toStdString();
    EXPECT_TRUE(faults[0].contains("\"Current Flow Rate\"")) << faults[0].toStdString();

    rpm->move(10, 40);
    EXPECT_TRUE(OverlapFaults(m_form.get()).isEmpty());
}

TEST_F(TextChecks, ADropDownsTextIntoItsArrowFailsAndClearOfItPasses)
{
    auto* combo = new QComboBox(m_form.get());
    combo->addItems({"Hitch / 3pt", "Drawbar"});
    combo->setGeometry(10, 10, 97, 41);
    Show();
    // Measured once the combo is shown, with the font it then has, since all the widths below are
    // built on this number.
    const int text = combo->fontMetrics().horizontalAdvance("Hitch / 3pt");
    // Asks the style for the width it leaves for the text, beside the frame and the arrow. The
    // option is filled by hand because the combo's own initStyleOption is protected; initFrom
    // copies what any widget has, but not the frame flag, which belongs to combo options. It is a
    // lambda so that it measures anew after each resize.
    auto field = [&] {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    };
    struct SCase
    {
        const char* name;
        int room; // the field's width beyond the text's
        const char* fault;
    };
    // The room goes from too little to plenty: at -3 the text is wider than its field, at 1 and 3
    // it fits but stands too near the arrow, and at 8 it passes. The check's least distance
    // therefore lies above 3 and at or below 8 pixels.
    const SCase cases[] = {
        {"wider than its field", -3, "wide in a field of"},
        {"touching the arrow", 1, "runs into its arrow"},
        {"two pixels from it", 3, "runs into its arrow"},
        {"clear of it", 8, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the field's width through the combo's, as the frame and arrow take the same share
        // at any width. With a text of 70, a field of 60 and a room of 8, the combo grows by 70 +
        // 8 - 60 = 18 and the field becomes 78. The assertion after it stops the test if a style
        // does not follow this sum.
        combo->resize(combo->width() + text + c.room - field(), combo->height());
        ASSERT_EQ(field(), text + c.room);
        ExpectTheFault(ComboFaults(combo), c.fault);
    }
}

TEST_F(TextChecks, ARowOfATreeOrAListThatDoesNotFitFails)
{
    auto* tree = new QTreeWidget(m_form.get());
    tree->setHeaderHidden(true);
    // Without root decoration the top row starts at the left edge and its child one indentation
    // further in. The indentation can then push the sensor's row out of its room while the group's
    // row stays whole.
    tree->setRootIsDecorated(false);
    tree->setGeometry(10, 10, 220, 150);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* group = new QTreeWidgetItem(tree, QStringList{"Ground Speed Sensors"});
    auto* sensor = new QTreeWidgetItem(group, QStringList{"Ground Speed Sensor 1"});
    // The sensor's row is on show only while its group is open.
    group->setExpanded(true);
    auto* list = new QListWidget(m_form.get());
    list->setGeometry(10, 170, 220, 60);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Show();
    struct SCase
    {
        const char* name;
        int indentation;
        const char* listRow;
        bool wrap;
        const char* fault;
    };
    // The faults of the tree and the list are put together for each case, so a case that spoils
    // one of them also proves that the other passes. An indentation of 100 in a tree 220 wide
    // leaves the sensor under 120 px; at 12 it fits. The long list row passes once it may wrap,
    // with its text unchanged.
    const SCase cases[] = {
        {"a sensor cut at the tree's edge", 100, "Hopper", false, "\"Ground Speed Sensor 1\" is a row"},
        {"a list's row beyond its edge", 12, "Vehicle F#17, Steering angle sensor out of range, 4.8", false,
         "Steering angle sensor out of range, 4.8\" is a row"},
        {"that row wrapped on two", 12, "Vehicle F#17, Steering angle sensor out of range, 4.8", true, ""},
        {"every row whole", 12, "Hopper", false, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        tree->setIndentation(c.indentation);
        // Pins the column to the visible width, so that a row's room is that width less its
        // indentation and not whatever an earlier case left behind.
        tree->setColumnWidth(0, tree->viewport()->width());
        list->clear();
        list->addItem(c.listRow);
        list->setWordWrap(c.wrap);
        // Item views put off their layout to the event loop; without this the check could measure
        // the rows of the case before.
        GuiHarness::ProcessEvents(20);
        QStringList faults = RowFaults(tree);
        faults << RowFaults(list);
        ExpectTheFault(faults, c.fault);
    }
    EXPECT_EQ(sensor->text(0), QString("Ground Speed Sensor 1"));
}

TEST_F(TextChecks, AValueCloserToItsCaptionThanAWordGapFails)
{
    QLabel* caption = Label("Spreader Constant", QRect(10, 10, 136, 30));
    QLabel* value = Label("2831.68 pul/ft^3", QRect(146, 10, 114, 30));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Show();
    // Where the caption's glyphs end, not where its label does: the label starts at x = 10 and its
    // text is set from the left. The gap under test runs from here to the first glyph of the
    // value.
    const int captionEnd = 10 + caption->fontMetrics().horizontalAdvance(caption->text());
    const int space = caption->fontMetrics().horizontalAdvance(' ');
    struct SCase
    {
        const char* name;
        int gap; // from the caption's text to the value's
        const char* fault;
    };
    // The gaps are counted in spaces of the caption's own font, so the cases hold whatever font
    // the machine supplies. Half a space is still too near and two spaces are enough.
    const SCase cases[] = {
        {"run together", 0, "px after its caption"},
        {"half a space apart", space / 2, "less than the caption's word gap"},
        {"two spaces apart", 2 * space, ""},
        {"well apart", 3 * space, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = value->fontMetrics().horizontalAdvance(value->text());
        // The value is set to the right, so its text starts at the label's x plus the unused
        // width. Moving the label left by that unused width puts the text where it is wanted. With
        // captionEnd 130, a text of 100 in the 114 px label and a gap of 0, x is 130 - 14 = 116,
        // and the text starts at 116 + 14 = 130.
        value->move(captionEnd + c.gap - (value->width() - width), 10);
        ExpectTheFault(CaptionGapFaults(m_form.get()), c.fault);
    }
}

TEST_F(TextChecks, AWideLabelWhoseTextEndsBeforeTheButtonPasses)
{
    // The label's room runs under the button, its text does not.
    Label("Rate", QRect(10, 10, 300, 30));
    auto* button = new QPushButton("Set", m_form.get());
    button->setGeometry(200, 10, 100, 30);
    Show();
    EXPECT_TRUE(OverlapFaults(m_form.get()).isEmpty()) << OverlapFaults(m_form.get()).join('\n').toStdString();
    // Now the button covers x 20 to 120 and lies over the word itself, which starts at x = 10.
    // Before, it shared only the empty end of the label, from 200 to 300.
    button->move(20, 10);
    EXPECT_EQ(OverlapFaults(m_form.get()).size(), 1);
}

// A QLabel draws its pixmap at full size unless told to scale it, so 120 x 90 in a label of 60 x
// 45 loses most of the picture. Both remedies are tried apart: scaling is turned off again before
// the label grows, so the last pass rests on the size alone.
TEST_F(TextChecks, APictureLargerThanItsUnscaledLabelFails)
{
    QPixmap picture(120, 90);
    picture.fill(Qt::red);
    QLabel* label = Label(QString(), QRect(10, 10, 60, 45));
    label->setPixmap(picture);
    Show();
    EXPECT_EQ(OverlapFaults(m_form.get()).size(), 1);
    label->setScaledContents(true);
    EXPECT_TRUE(OverlapFaults(m_form.get()).isEmpty());
    label->setScaledContents(false);
    label->resize(120, 90);
    EXPECT_TRUE(OverlapFaults(m_form.get()).isEmpty());
}

// The two ends of the scale and one pair between them. Black on white gives 1.05 / 0.05 = 21 and
// equal colours give 1. The darker colour comes first in one call and second in another, and both
// ratios are above 1, so the order of the arguments does not turn the ratio over.
TEST(TextContrast, RatiosOfKnownColours)
{
    EXPECT_NEAR(Contrast(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 0.01);
    EXPECT_NEAR(Contrast(qRgb(255, 255, 0), qRgb(102, 153, 153)), 2.97, 0.01);
    EXPECT_NEAR(Contrast(qRgb(255, 255, 255), qRgb(255, 255, 255)), 1.0, 1e-9);
}

TEST_F(TextChecks, FaintTextFailsAndDarkTextPasses)
{
    struct SCase
    {
        QColor text;
        QColor behind;
        bool faint;
    };
    const SCase cases[] = {
        {QColor(255, 255, 0), QColor(102, 153, 153), true}, // yellow on teal, 2.97:1
        {QColor(0, 0, 0), QColor(40, 80, 150), true},       // black on a dark sky
        {QColor(0, 0, 0), QColor(255, 255, 255), false},
        {QColor(255, 255, 0), QColor(0, 0, 0), false},
    };
    QLabel* label = Label("RTK: Float", QRect(10, 10, 200, 30));
    // The label paints its own ground, so the colour behind the text is the one set in each case
    // and not the form's white.
    label->setAutoFillBackground(true);
    QFont font = label->font();
    // One fixed size and weight for all four cases, so that nothing but the colours decides the
    // outcome.
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    Show();
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.text.name().toStdString() + " on " + row.behind.name().toStdString());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, row.text);
        palette.setColor(QPalette::Window, row.behind);
        label->setPalette(palette);
        GuiHarness::ProcessEvents(5);
        const QStringList faults = ContrastFaults(m_form.get());
        EXPECT_EQ(faults.size(), row.faint ? 1 : 0) << faults.join('\n').toStdString();
        // The text is put back.
        EXPECT_EQ(label->text(), "RTK: Float");
    }
}

TEST_F(TextChecks, AFaintLineOfALabelOverTwoBackgroundsFails)
{
    // A sky, dark above and light at the horizon, and white lines across it.
    auto band = [this](const QRect& place, const QColor& colour) {
        auto* frame = new QFrame(m_form.get());
        frame->setGeometry(place);
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, colour);
        frame->setPalette(palette);
        frame->show();
    };
    band(QRect(0, 0, 320, 40), QColor(30, 60, 120));
    // The label runs from y = 10 to 70 and a QLabel centres its text vertically, so the break
    // between its two lines falls near y = 40, exactly where the upper band meets the lower. Each
    // line thus has a ground of its own, and changing the lower band alters the second line's
    // contrast alone.
    QLabel* label = Label("Data Card: 3862.4 MB available\nDemo Client", QRect(10, 10, 300, 60));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->raise();
    Show();
    // Both lines on the dark sky stand out.
    band(QRect(0, 40, 320, 60), QColor(30, 60, 120));
    label->raise();
    GuiHarness::ProcessEvents(5);
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty()) << ContrastFaults(m_form.get()).join('\n').toStdString();
    // The second on the light sky does not.
    band(QRect(0, 40, 320, 60), QColor(120, 170, 230));
    label->raise();
    GuiHarness::ProcessEvents(5);
    const QStringList faults = ContrastFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    // The fault must name the second line. A measure over the whole label could let the first
    // line, still well readable on the dark band, make up for it.
    EXPECT_TRUE(faults[0].contains("Demo Client")) << faults[0].toStdString();
}

TEST_F(TextChecks, AGroupBoxTitleIsMeasuredInItsOwnPlace)
{
    // A dark frame on a mid blue, as the display's group boxes are drawn:
    // without its title the frame's line moves up, and that is no text.
    m_form->setPalette(CDisplayStyle::DisplayPalette());
    auto* box = new QGroupBox("Position", m_form.get());
    box->setGeometry(10, 10, 250, 120);
    Show();
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty()) << ContrastFaults(m_form.get()).join('\n').toStdString();
    // Only the box gets the faint colour. The copied palette keeps all the other colours, so frame
    // and ground are as in the passing round and the title alone causes the fault.
    QPalette faint = box->palette();
    faint.setColor(QPalette::WindowText, QColor(80, 120, 150));
    box->setPalette(faint);
    const QStringList faults = ContrastFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("\"Position\"")) << faults[0].toStdString();
}

TEST_F(TextChecks, AFaintRowOfAListFailsAndItsTextStays)
{
    auto* list = new QListWidget(m_form.get());
    list->setGeometry(10, 10, 200, 100);
    list->addItems({"Corn 2210", "Starter"});
    Show();
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty()) << ContrastFaults(m_form.get()).join('\n').toStdString();
    list->item(1)->setForeground(QColor(230, 230, 230));
    const QStringList faults = ContrastFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("\"Starter\"")) << faults[0].toStdString();
    // The check must give the item back the text it had, as a walk goes on using the form after it
    // has been measured.
    EXPECT_EQ(list->item(1)->text(), "Starter");
    // A row the list shows disabled is meant to recede.
    list->item(1)->setFlags(list->item(1)->flags() & ~Qt::ItemIsEnabled);
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty());
}

TEST_F(TextChecks, EveryTabCaptionIsMeasuredOnItsOwnFaceShutOrOpen)
{
    // Three tabs on the display's window blue, the middle one shut, as the
    // swath management form shows them on a field without line features.
    m_form->setPalette(CDisplayStyle::DisplayPalette());
    auto* tabs = new QTabWidget(m_form.get());
    tabs->setGeometry(10, 10, 300, 200);
    for (const char* caption : {"Swaths", "Line Features", "FreeForm"})
        tabs->addTab(new QWidget, caption);
    tabs->setTabEnabled(1, false);
    // The display's style as it drew its tabs before: the shut tab's
    // caption in the disabled foreground of then, 2.1:1 on the tab's face.
    {
        // Changes the disabled text colour of the form, which the tabs inherit. It stays set for
        // the rest of the test, also when the display's own style is put on later.
        QPalette palette = m_form->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(51, 51, 51));
        m_form->setPalette(palette);
    }
    // Puts tab captions through the plain proxy drawing, skipping the display style's own override
    // by naming the base class in the call. All other elements still go through CDisplayStyle, so
    // the tab faces stay as the display draws them and only the caption differs.
    struct CFaintShutTabs : CDisplayStyle
    {
        void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const override
        {
            if (element == CE_TabBarTabLabel)
                QProxyStyle::drawControl(element, option, painter, widget);
            else
                CDisplayStyle::drawControl(element, option, painter, widget);
        }
    };
    // Made after the tabs, with the form: it goes after them.
    auto* faint = new CFaintShutTabs;
    // QWidget::setStyle does not take ownership, so the form has to. A QObject deletes its
    // children in the order they were added, which keeps the style alive until the tab bar is
    // gone.
    faint->setParent(m_form.get());
    tabs->tabBar()->setStyle(faint);
    Show();
    QStringList faults = ContrastFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("\"Line Features\"")) << faults[0].toStdString();
    // #333333 is the (51, 51, 51) put into the disabled palette above, hex 33 being 51. Naming
    // both colours proves that the caption was measured against the face of its own tab.
    EXPECT_TRUE(faults[0].contains("#333333 on #386787")) << faults[0].toStdString();
    // The caption is back as it was, and the tabs keep their places.
    EXPECT_EQ(tabs->tabBar()->tabTextColor(1), QColor());
    // The display's own style: every caption reads.
    auto* display = new CDisplayStyle;
    display->setParent(m_form.get());
    // The dark disabled colour is still in the palette at this point. That the shut tab now passes
    // is owed to the way this style draws its caption.
    tabs->tabBar()->setStyle(display);
    GuiHarness::ProcessEvents(5);
    faults = ContrastFaults(m_form.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    // An open tab's faint caption fails as well, on whichever tab is shown.
    tabs->tabBar()->setTabTextColor(2, QColor(80, 120, 150));
    // The same faint caption is measured on a tab behind the current one and on the current one,
    // as a style may draw the two differently. Both rounds must give the one fault, with the
    // caption of the disabled tab still passing.
    for (const int shown : {0, 2}) {
        SCOPED_TRACE(shown);
        tabs->setCurrentIndex(shown);
        GuiHarness::ProcessEvents(5);
        faults = ContrastFaults(m_form.get());
        ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
        EXPECT_TRUE(faults[0].contains("\"FreeForm\"")) << faults[0].toStdString();
    }
    EXPECT_EQ(tabs->tabBar()->tabTextColor(2), QColor(80, 120, 150));
}

TEST_F(TextChecks, AFaintLabelInAScrolledListOfFieldsFails)
{
    // The form's own labels in a scroll area's content, as a list of
    // attributes is laid out.
    auto* area = new QScrollArea(m_form.get());
    area->setGeometry(10, 10, 300, 100);
    auto* content = new QWidget;
    content->resize(280, 200);
    auto* label = new QLabel("Operator Name", content);
    label->setGeometry(10, 10, 200, 24);
    // Handed over before the form is shown: a widget given to a scroll area that is already
    // visible stays hidden until its own show(). The area owns the content from here on.
    area->setWidget(content);
    Show();
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty()) << ContrastFaults(m_form.get()).join('\n').toStdString();
    label->setStyleSheet("color: #dddddd");
    const QStringList faults = ContrastFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("Operator Name")) << faults[0].toStdString();
}

TEST_F(TextChecks, DisabledTextsAreLeftOut)
{
    QLabel* label = Label("Begin", QRect(10, 10, 200, 30));
    label->setStyleSheet("color: #dddddd");
    Show();
    EXPECT_EQ(ContrastFaults(m_form.get()).size(), 1);
    // The colour rule of the style sheet holds for a disabled label too, so the text is as faint
    // as before. It passes because the label is disabled, not because it became readable.
    label->setEnabled(false);
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty());
    // A button held down and disabled shows a state (a keypad's unit): its
    // caption is read, greyed or not.
    auto* unit = new QPushButton("Meters", m_form.get());
    unit->setGeometry(10, 60, 200, 40);
    unit->setCheckable(true);
    unit->setChecked(true);
    unit->setEnabled(false);
    unit->show();
    GuiHarness::ProcessEvents(5);
    ASSERT_EQ(ContrastFaults(m_form.get()).size(), 1) << ContrastFaults(m_form.get()).join('\n').toStdString();
    EXPECT_TRUE(ContrastFaults(m_form.get())[0].contains("\"Meters\""));
    unit->setChecked(false);
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty());
}

TEST(TextUnits, ForeignUnitsOfEachSystem)
{
    struct SCase
    {
        const char* text;
        bool metric;
        const char* found; // joined by ","; empty: none
    };
    // A unit is judged by what stands around it. In "33°57'00.0\"S" the marks are minutes and
    // seconds of an angle, in "0hr  5m" the m is minutes, and the a of "n/a" is no acre. "8.0
    // km/h" yields only km, as the hour belongs to both systems, while "10.0 L/ha" yields both of
    // its parts. "Metric" and "Flow Meter" are words, but a lone "m" counts.
    const SCase cases[] = {
        {"0' 0.00\"", true, "',\""},
        {"0' 0.00\" per 100 m", true, "',\""},
        {"0 psi", true, "psi"},
        {"400 feet", true, "feet"},
        {"Const 30479 pul/400ft", true, "ft"},
        {"5 mph", true, "mph"},
        {"12.5 gal/a", true, "gal,a"},
        {"Feet and Inches", true, ""},
        {"Don't press", true, ""},
        {"Info", true, ""},
        {"In Field", true, ""},
        {"33°57'00.0\"S", true, ""},
        {"12.00 m", true, ""},
        {"12.00 m", false, "m"},
        {"1 meter", false, "meter"},
        {"0.00 Kg", false, "Kg"},
        {"250 kPa", false, "kPa"},
        {"10.0 L/ha", false, "L,ha"},
        {"8.0 km/h", false, "km"},
        {"m", false, "m"},
        {"Flow Meter", false, ""},
        {"5 min", false, ""},
        {"Metric", false, ""},
        {"12' 6\"", false, ""},
        {"n/a", true, ""},
        {" 0hr  5m", false, ""},
        {"n/a kg", false, "kg"},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.text) + (row.metric ? " in metric" : " in imperial"));
        QStringList found = ForeignUnits(QString::fromUtf8(row.text), row.metric);
        // Skipping empty parts turns an empty `found` into an empty list instead of a list of one
        // empty string. Both lists are then sorted, so the order in which units are found does not
        // matter.
        QStringList expected = QString::fromUtf8(row.found).split(',', Qt::SkipEmptyParts);
        found.sort();
        expected.sort();
        EXPECT_EQ(found.join(',').toStdString(), expected.join(',').toStdString());
    }
}

TEST_F(TextChecks, AnImperialTextInAMetricFormFails)
{
    QLabel* label = Label("Width: 0' 0.00\"", QRect(10, 10, 200, 30));
    Show();
    // The same text is judged under both systems: feet and inches fail in a metric form and pass
    // in an imperial one, and after the change to metres the two results swap.
    EXPECT_EQ(UnitFaults(m_form.get(), true).size(), 1);
    EXPECT_TRUE(UnitFaults(m_form.get(), false).isEmpty());
    label->setText("Width: 0.00 m");
    EXPECT_TRUE(UnitFaults(m_form.get(), true).isEmpty());
    EXPECT_EQ(UnitFaults(m_form.get(), false).size(), 1);
}

TEST_F(TextChecks, PlaceholdersAndEmptyValueFieldsFailAndValuesPass)
{
    struct SCase
    {
        const char* text;
        bool placeholder;
    };
    // A minus sign counts as a fault only when the whole value is zero: "-0.0" and "-0' 0.0\""
    // fail, whereas "-0.5" and "-0' 5.98\"" are real negative values, the second through its
    // inches. "New Item" is a placeholder, but "Item" alone may be a caption.
    const SCase cases[] = {
        {"What Model??", true}, {"New Item", true},  {"-0", true},        {"-0.0", true},     {"TextLabel1", true},
        {"Model: Row crop", false}, {"0.0", false},  {"-0.5", false},     {"-10.0 m", false}, {"Item", false},
        {"-0' 5.98\"", false},      {"-0' 0.0\"", true},
    };
    QLabel* label = Label(QString(), QRect(10, 10, 200, 24));
    Show();
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.text);
        label->setText(QString::fromUtf8(row.text));
        EXPECT_EQ(PlaceholderFaults(m_form.get()).size(), row.placeholder ? 1 : 0)
            << PlaceholderFaults(m_form.get()).join('\n').toStdString();
    }
    // A number field left empty, then given its value; a text field that
    // waits for the driver's text is no value field.
    label->setText("Boom Width");
    auto* width = new CNumberEdit(m_form.get(), "boomWidthEdit");
    width->setGeometry(220, 10, 90, 30);
    width->show();
    auto* placeholder = new QWidget(m_form.get());
    placeholder->setGeometry(220, 50, 90, 30);
    auto* name = new CLineEditX(m_form.get(), "Enter Boom Name");
    name->Attach(placeholder, eText, 0, 0);
    name->SetString(QString());
    name->show();
    GuiHarness::ProcessEvents(5);
    // Two empty fields are on the form now and one fault is expected, so the text field has been
    // passed over. The fault calls the number field by the name given to its constructor.
    ASSERT_EQ(PlaceholderFaults(m_form.get()).size(), 1) << PlaceholderFaults(m_form.get()).join('\n').toStdString();
    EXPECT_TRUE(PlaceholderFaults(m_form.get())[0].contains("boomWidthEdit is an empty value field"));
    width->SetValue(12.0, kUnitMetres, 2);
    EXPECT_TRUE(PlaceholderFaults(m_form.get()).isEmpty()) << PlaceholderFaults(m_form.get()).join('\n').toStdString();
}

TEST_F(TextChecks, ACaptionWithNoValueBesideItFails)
{
    Label("Offset:", QRect(10, 10, 80, 24));
    Show();
    ASSERT_EQ(PlaceholderFaults(m_form.get()).size(), 1);
    EXPECT_TRUE(PlaceholderFaults(m_form.get())[0].contains("no value beside it"));
    // An empty label beside the caption is no value, so the fault must remain until the label is
    // given a text.
    QLabel* value = Label(QString(), QRect(100, 10, 80, 24));
    EXPECT_EQ(PlaceholderFaults(m_form.get()).size(), 1);
    value->setText("0.25 m");
    EXPECT_TRUE(PlaceholderFaults(m_form.get()).isEmpty()) << PlaceholderFaults(m_form.get()).join('\n').toStdString();
}

TEST_F(TextChecks, AListThatOffersOneEntryTwiceFails)
{
    auto* list = new QListWidget(m_form.get());
    list->setGeometry(10, 10, 200, 120);
    list->addItems({"Manual Override", "Steering Calibration", "Track Spacing"});
    auto* tree = new QTreeWidget(m_form.get());
    tree->setGeometry(10, 140, 200, 90);
    // Each channel has a child with the same text. That is no repetition, as the two stand under
    // different parents; only siblings offer the same choice twice.
    for (const char* channel : {"Channel 1", "Channel 2"})
        new QTreeWidgetItem(new QTreeWidgetItem(tree, QStringList(channel)), QStringList("Control Valve Calibration"));
    Show();
    EXPECT_TRUE(PlaceholderFaults(m_form.get()).isEmpty()) << PlaceholderFaults(m_form.get()).join('\n').toStdString();
    // The trailing space makes the strings differ but not what the driver reads. The fault quotes
    // the entry without the space, so texts are compared trimmed.
    list->addItem("Manual Override ");
    const QStringList faults = PlaceholderFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("\"Manual Override\" twice")) << faults[0].toStdString();
}

TEST_F(TextChecks, ANumberBesideAMeasuredQuantityWithoutItsUnitFails)
{
    struct SCase
    {
        const char* caption;
        const char* value;
        bool fault;
    };
    // The caption decides what its number needs. A measured quantity needs a unit, in the value or
    // in the caption, as in "Speed (km/h):". A count needs none but must be whole: 24 satellites
    // pass and "0.0" fails. "Start Delay" and "Start Cycles" share a word, yet the first is a time
    // and the second a count, and "Delay Cycles" goes by its last word. A pair such as "1.8/1.6"
    // needs its unit as well.
    const SCase cases[] = {
        {"Speed:", "0.0", true},          {"Speed:", "12.5 km/h", false}, {"Speed (km/h):", "12.5", false},
        {"Heading:", "359.9", true},      {"Heading:", "359.9°", false},  {"Correction Age:", "1.0 s", false},
        {"Satellites:", "0.0", true},     {"Satellites:", "24", false},   {"Spreader Constant", "0", true},
        {"Aggr", "100", true},            {"Aggr", "100 %", false},       {"Name:", "12", false},
        {"Deadzone Left", "4.5", true},   {"Deadzone Left", "4.5 %", false}, {"Turn Rate", "1.8/1.6", true},
        {"Turn Rate", "1.8/1.6 °/s", false}, {"Bias", "2.10", true},     {"Start Delay", "5.0", true},
        {"Start Delay", "5 s", false},    {"Start Cycles", "3.0", true},  {"Start Cycles", "3", false},
        {"Delay Cycles", "2.0", true},
    };
    QLabel* caption = Label(QString(), QRect(10, 10, 140, 24));
    QLabel* value = Label(QString(), QRect(160, 10, 100, 24));
    Show();
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.caption) + " " + row.value);
        caption->setText(QString::fromUtf8(row.caption));
        value->setText(QString::fromUtf8(row.value));
        EXPECT_EQ(UnitlessNumberFaults(m_form.get()).size(), row.fault ? 1 : 0)
            << UnitlessNumberFaults(m_form.get()).join('\n').toStdString();
    }
    // A caption above its value counts as well; a unit just right of the
    // number gives it.
    caption->setGeometry(10, 10, 100, 24);
    caption->setText("Row Spacing");
    value->setGeometry(10, 40, 60, 24);
    value->setText("0.625");
    EXPECT_EQ(UnitlessNumberFaults(m_form.get()).size(), 1);
    // The value's label ends at x = 70 and the unit starts at 75 on the same row, near enough to
    // be read as one.
    Label("m", QRect(75, 40, 30, 24));
    EXPECT_TRUE(UnitlessNumberFaults(m_form.get()).isEmpty());
}

TEST(TextQuantities, NumbersWithTheirUnitsAreRead)
{
    struct SCase
    {
        const char* text;
        const char* units; // of each quantity found, joined by ","
        double firstBase;
        bool glued;
    };
    // The base makes values in different units comparable. 62.5 cm becomes 0.625 m, km/h is
    // divided by 3.6 to give m/s, and gallons become litres. Feet and inches form one quantity: 65
    // x 12 + 7.40 = 787.4 inches, times 0.0254 is 19.99996 m. A row without units has a base of
    // 0.0 that is not looked at.
    const SCase cases[] = {
        {"62.5cm", "cm", 0.625, true},
        {"0.63 m", "m", 0.63, false},
        {"Range: 0.0 m ... 100.00 m", "m,m", 0.0, false},
        {"65' 7.40\"", "ft-in", 19.99996, false},
        {"12.5 km/h", "km/h", 12.5 / 3.6, false},
        {"84000.00 kS/ha", "kS/ha", 84000000.0, false},
        {"3500 gal", "gal", 3500 * 3.78541, false},
        {" 0hr  5m", "", 0.0, false},
        {"33°57'00.0\"S", "", 0.0, false},
        {"5 min", "", 0.0, false},
        {"Rows (0.625m)", "m", 0.625, true},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.text);
        const std::vector<SQuantity> found = QuantitiesIn(QString::fromUtf8(row.text));
        QStringList units;
        for (const SQuantity& q : found)
            units << q.unit;
        EXPECT_EQ(units.join(',').toStdString(), row.units);
        if (!found.empty()) {
            // The tolerance is relative above 1 and absolute below it: 84 for a base of 84000000,
            // but one millionth for 0.625. A purely relative one would be zero for a base of 0.0.
            EXPECT_NEAR(found[0].base, row.firstBase, 1e-6 * std::max(1.0, row.firstBase));
            EXPECT_EQ(found[0].glued, row.glued);
        }
    }
}

TEST(TextQuantities, OneQuantityInTwoSpellingsFails)
{
    struct SCase
    {
        const char* name;
        std::vector<const char*> texts;
        const char* fault; // a part of the one fault; empty: none
    };
    // Two texts clash when one can be the other rounded: 36.576 m gives 36.58 m, and 62.5 cm is
    // 0.625 m, which gives 0.63 m. Zeros pass at any precision, as they do not show that the same
    // value is meant. Within one line, however, two precisions fail even for different values, as
    // with 0.0 and 100.00. The 100 in "pul/100m" is part of the unit and no distance.
    const SCase cases[] = {
        {"glued", {"Row spacing 62.5cm"}, "without a space"},
        {"two precisions in one line", {"Range: 0.0 m ... 100.00 m"}, "two precisions"},
        {"one width two precisions", {"36.576 m", "Width 36.58 m"}, "one value is shown as"},
        {"one spacing two units", {"62.5 cm", "0.63 m"}, "one value is shown as"},
        {"one density two precisions", {"0.980 kg/l", "0.98 kg/l"}, "one value is shown as"},
        {"two widths", {"36.58 m", "12.00 m"}, ""},
        {"the number of a compound unit", {"Constant 7620 pul/100m"}, ""},
        {"a gradient", {"0.000 m per 100 m"}, ""},
        {"a distance in words", {"Drive 100 meters", "To go: 100 m"}, ""},
        {"two zeros", {"0.0 m", "0.00 m"}, ""},
        {"one spelling twice", {"36.58 m", "36.58 m"}, ""},
        {"another dimension", {"36.58 m", "36.6 km/h"}, ""},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectTheFault(SpellingFaults(LabelTexts(row.texts)), row.fault);
    }
}

TEST(TextQuantities, OneUnitWrittenTwoWaysOrWithACaretFails)
{
    struct SCase
    {
        const char* name;
        std::vector<const char*> texts;
        const char* fault; // a part of the one fault; empty: none
    };
    // Here the symbol counts and not the number, so "pul/L" and "Sec" take part without a value.
    // The letter before the caret is what the fault quotes, hence "t^3" for ft^3. The passing rows
    // hold the letters in other roles: the (s) of a plural, the l of a word and the first letter
    // of "Section".
    const SCase cases[] = {
        {"a cube with a caret", {"Spreader Const 2831.68 pul/ft^3"}, "with a caret (t^3)"},
        {"a volume with a caret", {"Cut 612.0 m^3"}, "with a caret (m^3)"},
        {"a density with a caret", {"61.18 lbs/ft^3"}, "with a caret"},
        {"the litre two ways", {"0.98 kg/l", "pul/L"}, "the litre is written \"l\""},
        {"the litre two ways in rates", {"12.0 l/ha", "40 L/min"}, "the litre is written"},
        {"the second two ways", {"5.00 s", "Sec"}, "the second is written"},
        {"the inch two ways", {"0' 1.6\"", "±5 in"}, "the inch is written"},
        {"cubes as superscripts", {"2831.68 pul/ft³", "612.0 m³"}, ""},
        {"the litre one way", {"0.98 kg/L", "pul/L", "12.0 L/ha"}, ""},
        {"the second one way", {"5.00 s", "1 s"}, ""},
        {"a plural and a section", {"Preset Rate(s)", "Section 1", "5.00 s"}, ""},
        {"a word with an l", {"Total 12 L", "Fill level"}, ""},
        {"the inch one way", {"0' 1.6\"", "5\""}, ""},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectTheFault(UnitWritingFaults(LabelTexts(row.texts)), row.fault);
    }
}

TEST(TextQuantities, OneQuantityOnTwoScreensInTwoSpellingsFails)
{
    const std::vector<SShownText> texts = {
        {"EditImplement: QLabel", "36.576 m swath width", "EditImplement"},
        {"ImplementBoomSetup: QLabel", "36.58 m", "ImplementBoomSetup"},
        {"CFieldSelectDialog: QLabel", "36.576 m swath width", "CFieldSelectDialog"},
    };
    // The width as 36.58 m on the boom setup and as 36.576 m on the two
    // others.
    const QStringList faults = SpellingFaults(texts, true);
    EXPECT_EQ(faults.size(), 2) << faults.join('\n').toStdString();
    for (const QString& fault : faults)
        EXPECT_TRUE(fault.contains("ImplementBoomSetup")) << fault.toStdString();
    EXPECT_TRUE(SpellingFaults({texts[0], texts[2]}, true).isEmpty());
    // Two spellings on one screen are that screen's own fault, not one
    // between screens.
    EXPECT_TRUE(SpellingFaults({texts[0], {"EditImplement: QLabel", "Width 36.58 m", "EditImplement"}}, true).isEmpty());
}

TEST_F(TextChecks, AValueOutsideTheFormsLimitsFails)
{
    // In metric units.
    CPreferences preferences;
    preferences.m_globalSettingsUnits.Set(0);
    // A field whose range came after its value.
    auto* rate = new CNumberEdit(m_form.get(), "presetRateEdit");
    rate->setGeometry(10, 10, 120, 30);
    // The order is the point here. Setting the range afterwards leaves the 112 in place above the
    // new maximum of 56.04, and the check has to find it. The later SetValue(33.6) lies inside the
    // range.
    rate->SetValue(112.0, kUnitKilogramsPerHectare, 2);
    rate->SetRange(0.0, 56.04);
    Show();
    ASSERT_EQ(LimitFaults(m_form.get()).size(), 1) << LimitFaults(m_form.get()).join('\n').toStdString();
    rate->SetValue(33.6);
    EXPECT_TRUE(LimitFaults(m_form.get()).isEmpty()) << LimitFaults(m_form.get()).join('\n').toStdString();

    // A list of presets above the form's maximum of their unit.
    auto* maximum = new CNumberEdit(m_form.get(), "maxRateEdit");
    maximum->setGeometry(10, 50, 120, 30);
    // This field's value serves as the limit for the presets, which are texts in a list without a
    // range of their own. 33.60 and 44.80 are below 56.04, and 112.00 is above it.
    maximum->SetValue(56.04, kUnitKilogramsPerHectare, 2);
    auto* presets = new QListWidget(m_form.get());
    presets->setGeometry(140, 10, 150, 100);
    presets->addItems({"33.60 kg/ha", "44.80 kg/ha"});
    maximum->show();
    presets->show();
    GuiHarness::ProcessEvents(5);
    EXPECT_TRUE(LimitFaults(m_form.get()).isEmpty()) << LimitFaults(m_form.get()).join('\n').toStdString();
    presets->addItem("112.00 kg/ha");
    const QStringList faults = LimitFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString() << " (the maximum shows \""
                                << maximum->text().toStdString() << "\")";
    EXPECT_TRUE(faults[0].contains("112.00 kg/ha")) << faults[0].toStdString();
}

TEST_F(TextChecks, ASharedCaptionSpelledOtherwiseFails)
{
    auto* button = new QPushButton("Ok", m_form.get());
    button->setGeometry(10, 10, 100, 40);
    Show();
    EXPECT_EQ(CaptionSpellingFaults(m_form.get()).size(), 1);
    // "Okay" is a different word and not another spelling of the shared caption. In "&OK" the
    // ampersand marks the shortcut key and is not part of what the button shows.
    for (const char* text : {"OK", "Okay", "&OK"}) {
        SCOPED_TRACE(text);
        button->setText(text);
        EXPECT_TRUE(CaptionSpellingFaults(m_form.get()).isEmpty());
    }
}

TEST_F(TextChecks, AButtonsTextOnItsFrameOrCutFails)
{
    auto* button = new QPushButton(m_form.get());
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    Show();
    // Widths from the text's own: the frame and the gap each side, a few
    // pixels more or less.
    const QFontMetrics metrics(font);
    // The frame and the least gap are needed on both sides, so a text plus this room is the
    // narrowest button that passes. The cases go 4 px to either side of it: at 4 px less, a
    // centred text is 2 px short on each side.
    const int room = 2 * (kButtonFrame + kLeastTextGap);
    const int wide = metrics.horizontalAdvance("Refresh Fault Lists") + room;
    // Two lines take the height of one plus a line spacing, and the frame is added above and
    // below. A button 6 px lower than that cuts about 3 px at each end.
    const int twoLines = metrics.ascent() + metrics.descent() + metrics.lineSpacing() + 2 * kButtonFrame;
    struct SCase
    {
        const char* text;
        QSize size;
        const char* fault; // a part of the fault; empty: none
    };
    const SCase cases[] = {
        {"OK", QSize(120, 44), ""},
        {"Refresh Fault Lists", QSize(wide + 4, 44), ""},
        {"Refresh Fault Lists", QSize(wide - 4, 44), "px from its edge"},
        {"Lock\nConfiguration", QSize(140, twoLines + 4), ""},
        {"Lock\nConfiguration", QSize(140, twoLines - 6), "cut at its top or bottom"},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.size.width()) + " x " +
                     std::to_string(row.size.height()));
        button->setText(QString::fromUtf8(row.text));
        button->setGeometry(QRect(QPoint(10, 10), row.size));
        GuiHarness::ProcessEvents(5);
        const QStringList faults = ButtonEdgeFaults(m_form.get());
        if (*row.fault == '\0') {
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(faults.size(), 1);
        EXPECT_TRUE(faults[0].contains(QString::fromUtf8(row.fault))) << faults[0].toStdString();
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
    }
}

// A value label shorter than its font's line cuts the glyphs that reach
// the line's descent ("g" of "gal/a") or ascent, as its alignment places
// the text; a text without such glyphs, or a label as tall as the line,
// stays whole. A text over several lines, its lines' glyphs.
TEST_F(TextChecks, ATextCutByItsLabelsHeightFails)
{
    QLabel* label = Label(QString(), QRect(10, 10, 140, 18));
    label->setFont(kFontHelvetica16);
    const int line = QFontMetrics(kFontHelvetica16).height();
    // Guards the first case. If the font found on this machine had a line of 18 px or less, the
    // text would fit its label and the case would no longer show a cut.
    ASSERT_GT(line, 18) << "the font's line is no taller than the short label";
    struct SCase
    {
        const char* text;
        int height;
        Qt::Alignment alignment;
        const char* fault; // a part of the fault; empty: none
        // Where the glyphs run out of the room: 'b' below its foot only (a
        // text set at the top), 't' above its top only (set at the foot),
        // 0 not looked at.
        char side = 0;
    };
    // "1390" and "13.9 gal/a" share a height of 16, and only the second fails, because its g
    // reaches below the baseline. In a label of 14, a text set at the top loses its foot and one
    // set at the bottom loses its top. The two-line texts come as plain text with a newline and as
    // rich text with a break, since Qt lays the two out by different means.
    const SCase cases[] = {
        {"13.9 gal/a", 18, Qt::AlignLeft | Qt::AlignVCenter, "\"13.9 gal/a\" draws its glyphs on rows"},
        {"13.9 gal/a", line, Qt::AlignLeft | Qt::AlignVCenter, ""},
        {"13.9 gal/a", 14, Qt::AlignRight | Qt::AlignTop, "cut by its room", 'b'},
        {"13.9 gal/a", 14, Qt::AlignRight | Qt::AlignBottom, "cut by its room", 't'},
        {"1390", 16, Qt::AlignLeft | Qt::AlignVCenter, ""},
        {"13.9 gal/a", 16, Qt::AlignLeft | Qt::AlignVCenter, "cut by its room"},
        {"Rate\n13.9 gal/a", 2 * line - 6, Qt::AlignLeft | Qt::AlignVCenter, "draws its glyphs on rows"},
        {"Rate<br>13.9 gal/a", 2 * line - 6, Qt::AlignLeft | Qt::AlignVCenter, "draws its glyphs on rows"},
        {"Rate<br>13.9 gal/a", 2 * line + 2, Qt::AlignLeft | Qt::AlignVCenter, ""},
    };
    static const QRegularExpression rows(
        QStringLiteral("rows (-?\\d+) to (-?\\d+), cut by its room of rows (-?\\d+) to (-?\\d+)"));
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.height) + " px");
        label->setText(QString::fromUtf8(row.text));
        label->setAlignment(row.alignment);
        label->resize(140, row.height);
        Show();
        // Among the walk's fit checks (a rich text's block too high for its
        // label is theirs as well).
        QStringList cut;
        for (const QString& fault : LayoutFaults(m_form.get()))
            if (fault.contains("draws its glyphs"))
                cut << fault;
        ExpectTheFault(cut, row.fault);
        // The size is tested again because a failed assertion in ExpectTheFault does not end this
        // loop's round. The four captures are the first and last row of the glyphs, then of the
        // room. For rows 3 to 16 in a room of 0 to 13, 16 > 13 tells of a cut at the foot, and 3
        // is not above 0. The first row can be negative when the text starts above its label.
        if (row.side && cut.size() == 1) {
            const QRegularExpressionMatch m = rows.match(cut[0]);
            ASSERT_TRUE(m.hasMatch()) << cut[0].toStdString();
            const bool above = m.captured(1).toInt() < m.captured(3).toInt();
            const bool below = m.captured(2).toInt() > m.captured(4).toInt();
            EXPECT_EQ(above, row.side == 't') << cut[0].toStdString();
            EXPECT_EQ(below, row.side == 'b') << cut[0].toStdString();
        }
    }
}

TEST_F(TextChecks, ADialsMergingTicksFail)
{
    auto* dial = new QDial(m_form.get());
    dial->setGeometry(10, 10, 100, 100);
    dial->setNotchesVisible(true);
    dial->setRange(0, 3500);
    Show();
    EXPECT_EQ(GaugeFaults(m_form.get()).size(), 1);
    dial->setRange(0, 100);
    EXPECT_TRUE(GaugeFaults(m_form.get()).isEmpty()) << GaugeFaults(m_form.get()).join('\n').toStdString();
    // Back to the range that failed, now with coarser steps. A range of 3500 holds 35 steps of
    // 100, against 3500 of the default step of 1, so it is the spacing of the ticks and not the
    // range that decides.
    dial->setRange(0, 3500);
    dial->setSingleStep(100);
    dial->setPageStep(500);
    EXPECT_TRUE(GaugeFaults(m_form.get()).isEmpty()) << GaugeFaults(m_form.get()).join('\n').toStdString();
}

// A bar the map draws, as a grade indicator does.
class CBarItem : public CMapItem
{
public:
    // The place can be changed from outside, and draw() reads it afresh each time. The test moves
    // the bar by assigning m_place, with no repaint asked for between that and the check.
    CBarItem(CMapWidget* map, const QRect& place) : CMapItem(map), m_place(place) {}
    void draw(QPainter* painter) override { painter->fillRect(m_place, Qt::green); }
    QRect m_place;
};

TEST_F(TextChecks, TheMapsMessageOverAnotherOfItsItemsFails)
{
    auto* map = new CMapWidget(m_form.get());
    map->setGeometry(0, 0, 320, 240);
    auto* message = new CMessageOverlay(map);
    message->SetHeading(QStringLiteral("Close To Bench Mark: Master Benchmark"));
    message->SetShown(true);
    // Away from the message, in the map's upper left.
    auto* bar = new CBarItem(map, QRect(10, 10, 40, 6));
    Show();
    EXPECT_TRUE(MapItemOverlapFaults(m_form.get()).isEmpty()) << MapItemOverlapFaults(m_form.get()).join('\n').toStdString();
    // Where the message is drawn (the map's lower right).
    bar->m_place = QRect(map->width() - 60, map->height() - 40, 40, 6);
    const QStringList faults = MapItemOverlapFaults(m_form.get());
    ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("Close To Bench Mark")) << faults[0].toStdString();
    // A message no longer shown is over nothing.
    message->SetShown(false);
    EXPECT_TRUE(MapItemOverlapFaults(m_form.get()).isEmpty());
}

TEST_F(TextChecks, TheMapsMessageOverTheVehicleFails)
{
    BuildVectorIconSet();
    m_form->resize(392, 336);
    struct SCase
    {
        const char* name;
        int height;
        bool fault;
    };
    for (const SCase& c : {SCase{"a map of the run screen's height: the message below the vehicle", 336, false},
                           SCase{"a map hardly taller than the message: over the vehicle", 120, true}}) {
        SCOPED_TRACE(c.name);
        auto* map = new CMapWidget(m_form.get());
        map->setGeometry(0, 0, 392, c.height);
        map->show();
        // Gone before the map it draws on.
        auto view = std::make_unique<CMapView2D>(nullptr, map);
        view->SetOption(CMapView2D::eVehicleShown, true);
        map->SetRenderer(view.get());
        auto* message = new CMessageOverlay(map);
        message->SetHeading(QStringLiteral("Paused"));
        message->SetShown(true);
        Show();
        view->SetVehiclePose(ENUPoint{0.0, 0.0, 0.0}, ENUPoint{0.0, -5.0, 0.0});
        // The rectangles of the drawn marks belong to a finished frame, so the test waits for one
        // after setting the pose. The next assertion then makes sure that a vehicle was drawn at
        // all; without it, the case that expects no fault would pass on a map with nothing to
        // cover.
        ASSERT_TRUE(map->WaitForFrame());
        ASSERT_FALSE(view->DrawnMarks().vehicle.isEmpty());
        const QStringList faults = MapMessageOverMarkFaults(m_form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join('\n').toStdString();
        if (c.fault && !faults.isEmpty()) {
            EXPECT_TRUE(faults[0].contains("\"Paused\" is drawn over the vehicle")) << faults[0].toStdString();
        }
        // Hidden, it is over nothing.
        message->SetShown(false);
        EXPECT_TRUE(MapMessageOverMarkFaults(m_form.get()).isEmpty());
        // The map lets go of the view before the view is destroyed, and the view goes before the
        // map it was built on. Deleting the map also takes it off the form, so the next case finds
        // only its own map there.
        map->SetRenderer(nullptr);
        view.reset();
        delete map;
    }
}

TEST_F(TextChecks, AScreenShowsAQuantityByItsUnitOrItsCaption)
{
    QLabel* caption = Label("Name:", QRect(10, 10, 100, 24));
    QLabel* value = Label("Corn 2210", QRect(120, 10, 100, 24));
    Show();
    // "Corn 2210" holds a number, but neither a unit nor a caption of a measured quantity. The two
    // passes below differ: "12.00 m" counts by its unit, and the bare "12.00" by the caption
    // "Swath Width:".
    EXPECT_FALSE(ShowsQuantity(m_form.get()));
    value->setText("12.00 m");
    EXPECT_TRUE(ShowsQuantity(m_form.get()));
    caption->setText("Swath Width:");
    value->setText("12.00");
    EXPECT_TRUE(ShowsQuantity(m_form.get()));
}

// A form that shows a length in either system, pictured as it opens in each.
TEST_F(TextChecks, AQuantityPicturedAlikeInBothSystemsFails)
{
    QLabel* caption = Label("Swath Width:", QRect(10, 10, 120, 24));
    QLabel* value = Label("12.00 m", QRect(140, 10, 100, 24));
    Show();
    // Whether a quantity is shown, and the metric picture, are both taken before the loop changes
    // the value. The second case puts the first text back, so its picture matches this one pixel
    // for pixel and must be reported.
    const bool showsQuantity = ShowsQuantity(m_form.get());
    const QImage metric = GuiHarness::Grab(m_form.get());
    const struct
    {
        const char* imperial; // the value as the imperial picture shows it
        bool fails;
    } cases[] = {
        {"39' 4.4\"", false}, // in the driver's units
        {"12.00 m", true},    // the metric picture again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imperial);
        value->setText(QString::fromUtf8(c.imperial));
        GuiHarness::ProcessEvents(5);
        const QStringList faults = UnitsBlindFaults("Swath", showsQuantity, metric, GuiHarness::Grab(m_form.get()));
        EXPECT_EQ(faults.size(), c.fails ? 1 : 0) << faults.join('\n').toStdString();
    }
    // A form that shows no quantity may well look the same in both.
    caption->setText("Name:");
    value->setText("Corn 2210");
    GuiHarness::ProcessEvents(5);
    const QImage same = GuiHarness::Grab(m_form.get());
    EXPECT_TRUE(UnitsBlindFaults("Name", ShowsQuantity(m_form.get()), same, same).isEmpty());
}

TEST(KnownFaults, AFaultIsAllowedOnlyOnItsScreen)
{
    const std::vector<SKnownFault> known = {{"VehicleDiagnostics", "\"1 meter\"", "the units of imperial nudges"}};
    // An entry applies when both the screen and the quoted part of the fault agree. The next two
    // lines change one of them each and must get a null pointer. The third member of the entry is
    // its reason and takes no part in the match.
    EXPECT_NE(KnownFault(known, "VehicleDiagnostics", "QComboBox \"1 meter\" shows metric units"), nullptr);
    EXPECT_EQ(KnownFault(known, "Lightbar", "QComboBox \"1 meter\" shows metric units"), nullptr);
    EXPECT_EQ(KnownFault(known, "VehicleDiagnostics", "QComboBox \"2 meter\" shows metric units"), nullptr);
    // A screen named by its end: the run screen of every configuration.
    const std::vector<SKnownFault> everyRun = {{"*-run", "\"Record\"", "the toolbar's Record"}};
    // The star stands for the beginning of the name. "Levelling-run" ends in "-run" and matches,
    // while "Levelling-run-paused" has it in the middle and does not.
    EXPECT_NE(KnownFault(everyRun, "Levelling-run", "QPushButton \"Record\" has its text 2 px from its edge"), nullptr);
    EXPECT_EQ(KnownFault(everyRun, "Levelling-run-paused", "QPushButton \"Record\" has its text 2 px from its edge"),
              nullptr);
}

} // namespace

// A count of one read in the plural, as the home screen's summary of the
// product-control master read "1 member modules."; other counts, decimals
// and numbered captions pass.
TEST_F(TextChecks, OneCountedInThePluralFailsOtherCountsPass)
{
    // The 1 must be a whole number that counts the word after it. It is the last digit of 21, a
    // decimal in 0.1 and the start of a decimal in 1.5, and in "Channel 1 Rows" it numbers the
    // channel before it.
    struct Case {
        const char* text;
        bool fault;
    } cases[] = {{"Version: 3.80\n1 member modules.", true},
                 {"1 rows", true},
                 {"Version: 3.80\n1 member module.", false},
                 {"2 member modules.", false},
                 {"21 rows", false},
                 {"0.1 hours", false},
                 {"1.5 hours", false},
                 {"Channel 1 Rows", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLabel* label = Label(QString::fromUtf8(c.text), QRect(10, 10, 300, 60));
        Show();
        EXPECT_EQ(OneCountFaults(m_form.get()).isEmpty(), !c.fault) << OneCountFaults(m_form.get()).join('\n').toStdString();
        // Takes the label off the form, so that the next case is judged on its own text alone. The
        // expectation above does not leave the loop when it fails, so this line is reached either
        // way.
        delete label;
    }
}
