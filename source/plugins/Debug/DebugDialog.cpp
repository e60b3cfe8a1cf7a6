/*
 * Builds the debug form in code: a column of five buttons picks the page shown in a stacked
 * widget, and the start button launches the hopper test. The constructor creates the widgets
 * without texts, then languageChange fills in the texts and init sets the starting state, in that
 * order. Values pass through g_pPreferences, which may be null: the springiness is read in init
 * and written on OK, the test duration is written on start. The start itself goes out as a bus
 * message, so the form does not run the test.
 */
#include "plugins/Debug/DebugDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/RootWindow.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The hopper test's start on the bus (type 22, sub-type 0).
constexpr int kHopperTestStart = 0;
// Parallel to the entries init puts in the duration box: a row added or moved there needs the same
// change here and in the bound in MinutesOfRow.
constexpr int kRowMinutes[] = {1, 5, 60, 120, 720};

// A row of the font page's table. The font is held by pointer, so the table refers to the shared
// font objects and copies none.
struct SFontLabel
{
    const char* name;
    const QFont* font;
    QRect geometry;
};

// The order of the calls to this fixes the page numbers the button slots use: 0 warning, 1 hopper
// test, 2 fonts, 3 springiness. The stack becomes the page's parent and deletes it.
QWidget* Page(QStackedWidget* stack, const char* name)
{
    auto* page = new QWidget(stack);
    page->setObjectName(name);
    stack->addWidget(page);
    return page;
}

// Without a root window there is no test to ask about, and the answer is false.
bool HopperTestActive()
{
    CRootWindow* root = CRootWindow::Instance();
    return root && root->IsHopperTestRunning();
}

} // namespace

DebugDialog::DebugDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name ? name : "DebugDialog", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    // One column of keys, each wide and tall enough for the two lines of
    // "Implement Springiness" clear of its edges.
    const QRect buttons[5] = {QRect(28, 48, 118, 56), QRect(28, 112, 118, 56), QRect(28, 176, 118, 56),
                              QRect(28, 240, 118, 56), QRect(28, 304, 118, 56)};
    const char* const names[5] = {"hopperTestButton", "test2", "test3", "test4", "test5"};
    for (int i = 0; i < 5; ++i)
        m_pTest[i] = FormWidgets::Button(this, QString(), names[i], buttons[i]);
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(504, 424, 129, 49));
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("widgetStack1");
    m_pStack->setGeometry(150, 40, 481, 331);

    QWidget* warning = Page(m_pStack, "WStackPage");
    m_pWarning = FormWidgets::Label(warning, QString(), "textWarning", QRect(0, 0, 481, 331));
    m_pWarning->setWordWrap(true);

    QWidget* hopper = Page(m_pStack, "WStackPage_2");
    m_pDurationLabel = FormWidgets::Label(hopper, QString(), "durationLabel", QRect(10, 10, 150, 40));
    m_pDuration = new QComboBox(hopper);
    m_pDuration->setObjectName("durationBox");
    m_pDuration->setGeometry(170, 10, 200, 40);
    m_pStart = FormWidgets::Button(hopper, QString(), "start", QRect(10, 60, 360, 48));
    m_pHopperNote = FormWidgets::Label(hopper, QString(), "textLabel1", QRect(10, 120, 460, 200));
    m_pHopperNote->setWordWrap(true);

    QWidget* fonts = Page(m_pStack, "WStackPage_3");
    const SFontLabel fontLabels[8] = {
        {"smallLabel", &kFontHelvetica10, QRect(10, 10, 185, 30)},
        {"medium", &kFontHelvetica16, QRect(10, 60, 185, 40)},
        {"large", &kFontHelvetica18, QRect(10, 120, 185, 40)},
        {"extraLarge", &kFontHelvetica24, QRect(10, 180, 185, 50)},
        {"smallBold", &kFontHelvetica12Bold, QRect(200, 10, 270, 30)},
        {"mediumBold", &kFontHelvetica16Bold, QRect(200, 60, 270, 40)},
        {"largeBold", &kFontHelvetica18Bold, QRect(200, 120, 270, 40)},
        {"extraLargeBold", &kFontHelvetica24Bold, QRect(200, 180, 270, 50)},
    };
    // The table's order is also the order of fontNames in languageChange, which finds the labels
    // by index alone.
    for (int i = 0; i < 8; ++i) {
        m_pFontLabels[i] = FormWidgets::Label(fonts, QString(), fontLabels[i].name, fontLabels[i].geometry);
        m_pFontLabels[i]->setFont(*fontLabels[i].font);
    }

    QWidget* springiness = Page(m_pStack, "WStackPage_4");
    m_pSpringinessLabel = FormWidgets::Label(springiness, QString(), "textLabel1_2", QRect(10, 10, 220, 60));
    m_pSpringiness = new CNumberEdit(springiness, "implementSpringiness");
    m_pSpringiness->setGeometry(240, 10, 150, 40);

    connect(m_pTest[0], &QPushButton::clicked, this, &DebugDialog::onTest1Click);
    connect(m_pTest[1], &QPushButton::clicked, this, &DebugDialog::onTest2Click);
    connect(m_pTest[2], &QPushButton::clicked, this, &DebugDialog::onTest3Click);
    connect(m_pTest[3], &QPushButton::clicked, this, &DebugDialog::onTest4Click);
    connect(m_pTest[4], &QPushButton::clicked, this, &DebugDialog::onTest5Click);
    connect(m_pOk, &QPushButton::clicked, this, &DebugDialog::onOkClick);
    connect(m_pStart, &QPushButton::clicked, this, &DebugDialog::start_clicked);
    // Needs all the widgets above to exist, as it sets their texts through the member pointers. It
    // goes before init, which replaces the third button's "Test 3" with "Font Test".
    languageChange();
    init();
}

void DebugDialog::languageChange()
{
    SetTitle(tr("Debug"));
    m_pTest[0]->setText(tr("Hopper Test"));
    m_pTest[1]->setText(tr("Implement\nSpringiness"));
    m_pTest[2]->setText(tr("Test 3"));
    m_pTest[3]->setText(tr("Test 4"));
    m_pTest[4]->setText(tr("Test 5"));
    m_pOk->setText(tr("OK"));
    m_pWarning->setText(
        tr("NOTE: This screen is primarily for internal engineering purposes.\n\nIt may activate additional logging, "
           "status items or test functionality that you should NOT rely on for production purposes.\n\nTesting or "
           "Support may use this screen for diagnostic purposes."));
    m_pDurationLabel->setText(tr("Duration"));
    m_pStart->setText(tr("start in 30 seconds"));
    m_pHopperNote->setText(tr("NOTE:  This is not a toy!\n\nThe Hopper Test will change settings, rename items, delete "
                              "entries and generally pound on your screen like a three year old on a sugar high."));
    // Fixed names, not passed through tr, in the order of the constructor's font table: index 4,
    // "SMALL_BOLD", lands on the smallBold label.
    const char* const fontNames[8] = {"SMALL",      "MEDIUM",      "LARGE",      "EXTRA_LARGE",
                                      "SMALL_BOLD", "MEDIUM_BOLD", "LARGE_BOLD", "EXTRA_LARGE_BOLD"};
    for (int i = 0; i < 8; ++i)
        m_pFontLabels[i]->setText(QString::fromLatin1(fontNames[i]));
    m_pSpringinessLabel->setText(tr("Implement Online\nSpringiness"));
}

void DebugDialog::init()
{
    m_pStack->setCurrentIndex(0);
    m_pWarning->setFont(kFontHelvetica16);
    m_pDuration->setFont(kFontHelvetica16);
    m_pStart->setFont(kFontHelvetica16);
    // Emptied first, so that a second call of this public slot does not list the durations twice.
    m_pDuration->clear();
    m_pDuration->addItems({tr("1 minute"), tr("5 minutes"), tr("1 hour"), tr("2 hours"), tr("12 hours")});
    // A form opened while the test is running must not offer to start it again.
    m_pStart->setEnabled(!HopperTestActive());
    m_pSpringiness->SetKeypadTitle(tr("Implement Springiness"));
    m_pSpringiness->SetRange(0.0, 1.0);
    // Without preferences the field shows 0.1, and onOkClick then stores nothing.
    m_pSpringiness->SetValue(g_pPreferences ? g_pPreferences->m_onlineSpringiness.Get() : 0.1);
    // The springiness page is out of reach: its button is disabled here and its field and label
    // are hidden, yet the field still holds the value that onOkClick writes back.
    m_pTest[1]->setEnabled(false);
    m_pSpringiness->hide();
    m_pSpringinessLabel->hide();
    m_pTest[2]->setText(tr("Font Test"));
    // The last two buttons have no page of their own. Their slots lead to the warning page, and
    // disabled buttons send no clicks.
    m_pTest[3]->setEnabled(false);
    m_pTest[4]->setEnabled(false);
}

int DebugDialog::MinutesOfRow(int row)
{
    // Rows outside 1 to 4 fall back to the first entry: row 2 gives 60 minutes, while -1, which a
    // combo box reports with nothing selected, gives 1.
    return row >= 1 && row < 5 ? kRowMinutes[row] : kRowMinutes[0];
}

void DebugDialog::onTest1Click() { m_pStack->setCurrentIndex(1); }
// The second button shows page 3 and the third page 2, because the font page was added to the
// stack before the springiness page.
void DebugDialog::onTest2Click() { m_pStack->setCurrentIndex(3); }
void DebugDialog::onTest3Click() { m_pStack->setCurrentIndex(2); }
void DebugDialog::onTest4Click() { m_pStack->setCurrentIndex(0); }
void DebugDialog::onTest5Click() { m_pStack->setCurrentIndex(0); }

void DebugDialog::start_clicked()
{
    // The test taps every widget, forms that rename and delete among them:
    // it starts only in administration mode.
    if (!GuiServices::IsAdminMode() &&
        !GuiServices::RequestAdminMode(tr("The hopper test needs the administration password.")))
        return;
    // Reached only in administration mode. A refused request has returned by now with nothing
    // stored, nothing sent and the button still enabled.
    const int minutes = MinutesOfRow(m_pDuration->currentIndex());
    if (g_pPreferences)
        g_pPreferences->m_hopperTestDuration.Set(minutes);
    // Sent after the duration is stored, so whoever handles the start can already read the new
    // value from the preferences.
    Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, kHopperTestStart));
    // Blocks a second start from this form, which stays open. Only init enables the button again,
    // and only when no test is running.
    m_pStart->setEnabled(false);
}

void DebugDialog::onOkClick()
{
    if (g_pPreferences)
        g_pPreferences->m_onlineSpringiness.Set(m_pSpringiness->GetValue());
    accept();
}
