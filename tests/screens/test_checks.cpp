// The screens walks' text checks (TextChecks.h) on small forms with one
// fault each and on the same forms without it: texts over each other, an
// unscaled picture larger than its label, a text too faint for what lies
// behind it, a unit of the other system.
#include "GuiHarness.h"
#include "TextChecks.h"

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

class TextChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        m_form = std::make_unique<QWidget>();
        m_form->resize(320, 240);
        m_form->setAutoFillBackground(true);
        QPalette palette = m_form->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        m_form->setPalette(palette);
    }

    QLabel* Label(const QString& text, const QRect& place)
    {
        auto* label = new QLabel(text, m_form.get());
        label->setGeometry(place);
        return label;
    }

    void Show()
    {
        GuiHarness::ShowFrameless(m_form.get());
        GuiHarness::ProcessEvents(20);
    }

    std::unique_ptr<QWidget> m_form;
};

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

TEST_F(TextChecks, AWideLabelWhoseTextEndsBeforeTheButtonPasses)
{
    // The label's room runs under the button, its text does not.
    Label("Rate", QRect(10, 10, 300, 30));
    auto* button = new QPushButton("Set", m_form.get());
    button->setGeometry(200, 10, 100, 30);
    Show();
    EXPECT_TRUE(OverlapFaults(m_form.get()).isEmpty()) << OverlapFaults(m_form.get()).join('\n').toStdString();
    button->move(20, 10);
    EXPECT_EQ(OverlapFaults(m_form.get()).size(), 1);
}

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
    label->setAutoFillBackground(true);
    QFont font = label->font();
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
    EXPECT_EQ(list->item(1)->text(), "Starter");
    // A row the list shows disabled is meant to recede.
    list->item(1)->setFlags(list->item(1)->flags() & ~Qt::ItemIsEnabled);
    EXPECT_TRUE(ContrastFaults(m_form.get()).isEmpty());
}

TEST_F(TextChecks, DisabledTextsAreLeftOut)
{
    QLabel* label = Label("Begin", QRect(10, 10, 200, 30));
    label->setStyleSheet("color: #dddddd");
    Show();
    EXPECT_EQ(ContrastFaults(m_form.get()).size(), 1);
    label->setEnabled(false);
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
    EXPECT_EQ(UnitFaults(m_form.get(), true).size(), 1);
    EXPECT_TRUE(UnitFaults(m_form.get(), false).isEmpty());
    label->setText("Width: 0.00 m");
    EXPECT_TRUE(UnitFaults(m_form.get(), true).isEmpty());
    EXPECT_EQ(UnitFaults(m_form.get(), false).size(), 1);
}

TEST(KnownFaults, AFaultIsAllowedOnlyOnItsScreen)
{
    const std::vector<SKnownFault> known = {{"VehicleDiagnostics", "\"1 meter\"", "the units of imperial nudges"}};
    EXPECT_NE(KnownFault(known, "VehicleDiagnostics", "QComboBox \"1 meter\" shows metric units"), nullptr);
    EXPECT_EQ(KnownFault(known, "Lightbar", "QComboBox \"1 meter\" shows metric units"), nullptr);
    EXPECT_EQ(KnownFault(known, "VehicleDiagnostics", "QComboBox \"2 meter\" shows metric units"), nullptr);
}

} // namespace
