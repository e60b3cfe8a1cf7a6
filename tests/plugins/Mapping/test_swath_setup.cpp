// The swath management form on an open field with stored swaths: what it
// shows and enables, what Load and New leave for the toolbar, the line
// feature groups, and the stored-swath edits (shift, rename, delete).

#include "../../core/Field/SwathTestSupport.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/UnitsTranslation.h"
#include "libs/fpl/FPL.h"
#include "plugins/Mapping/ImportSwaths.h"
#include "plugins/Mapping/SwathSetup.h"

#include "GuiHarness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <cmath>
#include <cstring>
#include <memory>

using namespace GuiHarness;
using namespace SwathTest;

namespace {

const double kLat = 40.1;
const double kLon = -88.2;
const double kWidth = 10.0;

class SwathSetupTest : public SwathFieldTest
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        SwathFieldTest::SetUp();
        g_pPreferences->m_globalSettingsUnits.Set(0);
        FPL_Init();
        FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 10.0);
        FPL_ltp_set_origin(LLAPoint{kLat, kLon, 0.0});
        SGuiServices services;
        services.isAdminMode = [this] { return m_admin; };
        services.requestAdminMode = [this](const QString& prompt) {
            m_prompts << prompt;
            m_admin = m_grant;
            return m_grant;
        };
        services.field = [this] { return &m_field; };
        GuiServices::Install(services);
    }
    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(CloseModals(), 0);
        GuiServices::Uninstall();
        g_pLineDictionary = nullptr;
        SwathFieldTest::TearDown();
    }

    // Stores a line of n points heading north, east metres east of the
    // origin; a pivot gets the radius.
    void Store(const char* name, int kind, int n, double east, bool select, double radius = 0.0)
    {
        SSwathLine line;
        for (int i = 0; i < n; ++i) {
            CPosition position;
            // A curve bends a little to the east.
            const double bend = kind == eSwathKind_Curve ? 0.02 * i * i : 0.0;
            position.SetENU(east + bend, 40.0 * i, 0.0);
            position.UpdateLLA();
            line.lineData.push_back(position);
        }
        if (kind == eSwathKind_Pivot) {
            line.lineData.clear();
            for (int i = 0; i < n; ++i) {
                CPosition position;
                const double a = 2.0 * M_PI * i / n;
                position.SetENU(east + 100.0 * std::sin(a), 100.0 * std::cos(a), 0.0);
                position.UpdateLLA();
                line.lineData.push_back(position);
            }
        }
        line.dist1 = radius;
        line.dist2 = 0.0;
        QString stored = name;
        ASSERT_TRUE(m_field.StoreSwath(line, stored, select, kind)) << name;
    }
    void Open()
    {
        form = std::make_unique<CSwathSetup>(&m_field);
        ShowFrameless(form.get());
    }
    template <typename T = QPushButton> T* W(const char* name) const { return form->findChild<T*>(name); }
    QListWidget* Swaths() const { return W<QListWidget>("SwathsListBox"); }
    QTabWidget* Tabs() const { return W<QTabWidget>("guidanceSourceSelect"); }
    void Highlight(int row)
    {
        QListWidget* list = Swaths();
        Click(list->viewport(), list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(list->currentRow(), row);
    }
    // Types the distance on the next keypad (a negative one with the
    // second sign key) and presses its OK.
    static void TypeOnKeypad(double metres)
    {
        TypeOnKeypad(QString::number(std::fabs(metres), 'f', 4), metres < 0.0);
    }
    // Types the keys on the next keypad, in the units it opens in, after
    // the second sign key for a negative value, and presses its OK.
    static void TypeOnKeypad(const QString& typed, bool negative)
    {
        WhenModal(
            [typed, negative](QWidget* widget) {
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                keypad->onButtonClear();
                if (negative)
                    keypad->GetMinusKey()->click();
                for (QChar ch : typed)
                    keypad->AddCharacter(QString(ch));
                keypad->GetOkKey()->click();
                if (keypad->isVisible())
                    keypad->reject();
            },
            "NumberKeyboard");
    }
    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Swaths()->count(); ++i)
            out.push_back(Swaths()->item(i)->text().toStdString());
        return out;
    }
    // East of the first point of the swath's record.
    double FirstEast(const SSwathDesc& desc) const
    {
        const std::vector<CPosition> points = form->LoadSwathShape(desc.recordNumber);
        return points.empty() ? 1e308 : points.front().GetENU().east;
    }

    std::unique_ptr<CSwathSetup> form;
    bool m_admin = true;
    bool m_grant = false;
    QStringList m_prompts;
};

TEST_F(SwathSetupTest, WithoutStoredSwathsOnlyNewIsOpenAndNewLeavesNoSwathSelected)
{
    g_pPreferences->m_pattern.Set(1);
    Open();
    EXPECT_EQ(form->GetTitleLabel()->text(), "Swath Management");
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(Swaths()->count(), 0);
    EXPECT_FALSE(W("btnOK")->isEnabled());
    EXPECT_TRUE(W("btnNewSwath")->isEnabled());
    EXPECT_EQ(W("btnNewSwath")->text(), "New\nCurve");
    EXPECT_TRUE(W("btnCurve")->isChecked());
    EXPECT_FALSE(W("btnShift")->isEnabled());
    EXPECT_FALSE(W("btnDelete")->isEnabled());
    EXPECT_EQ(W("btnOK")->geometry(), QRect(520, 412, 110, 56));
    EXPECT_EQ(W("btnOK")->text(), "Load");

    W("btnStraight")->click();
    EXPECT_EQ(W("btnNewSwath")->text(), "New\nStraight");
    W("btnNewSwath")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->GetSelectedSwath(), -1);
    EXPECT_FALSE(form->IsLoadRequested());
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 0);
    EXPECT_EQ(m_field.GetActiveSwathIndex(), -1);
}

// The FreeForm tab's toggles read whole with room beside their captions
// (a caption running to the key's edge reads as cut), in a legible size.
TEST_F(SwathSetupTest, TheFreeFormKeysLeaveRoomBesideTheirCaptions)
{
    Open();
    for (const char* name : {"btnRecordFreeform", "btnToggleAutoDetect"}) {
        SCOPED_TRACE(name);
        QPushButton* key = W(name);
        const QFontMetrics metrics(key->font());
        EXPECT_LE(metrics.horizontalAdvance(key->text()) + 2 * 8, key->width())
            << key->text().toStdString() << " in " << key->font().pixelSize() << " px";
        EXPECT_GE(key->font().pixelSize(), 13);
    }
}

TEST_F(SwathSetupTest, TheActiveLineShowsTheStoredHeadingAnotherItsOwnAndLoadWritesIt)
{
    Store("East", eSwathKind_AB, 2, 0.0, false);
    Store("Main", eSwathKind_AB, 2, 50.0, true);
    Store("Bend", eSwathKind_Curve, 6, 80.0, false);
    // The second line runs at 30 degrees.
    g_pPreferences->m_aHeading.Set(12.5);
    Open();
    EXPECT_EQ(form->GetActiveSwath(), 1);
    EXPECT_EQ(ListTexts(),
              (std::vector<std::string>{"East - Straight", "Main - Straight (Current)", "Bend - Curve"}));
    EXPECT_EQ(Swaths()->currentRow(), 1);
    EXPECT_DOUBLE_EQ(form->HeadingField()->GetDouble(), 12.5);
    // The active entry can be shifted and renamed, not deleted.
    EXPECT_TRUE(W("btnShift")->isEnabled());
    EXPECT_TRUE(W("btnRename")->isEnabled());
    EXPECT_FALSE(W("btnDelete")->isEnabled());
    EXPECT_TRUE(W("btnOK")->isEnabled());

    Highlight(0);
    const double own = m_field.GetSwathList()[0].heading * 57.2957795131;
    EXPECT_NEAR(form->HeadingField()->GetDouble(), own, 0.005);
    EXPECT_TRUE(W("btnDelete")->isEnabled());
    EXPECT_TRUE(W("btnStraight")->isChecked());
    Highlight(2);
    EXPECT_TRUE(W("btnCurve")->isChecked());
    EXPECT_EQ(form->GetPattern(), 1);
    Highlight(0);
    W("btnOK")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->GetSelectedSwath(), 0);
    EXPECT_TRUE(form->IsLoadRequested());
    EXPECT_EQ(m_field.GetActiveSwathIndex(), 0);
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 0);
    EXPECT_NEAR(g_pPreferences->m_aHeading.Get(), own, 0.005);
}

TEST_F(SwathSetupTest, LineFeaturesFormOneEntryPerRunOfATypeAndNeedTheOrigin)
{
    CLineFeatureDictionary dictionary(QCard("lines.txt"));
    for (int id : {1001, 1002, 900}) {
        SLineFeatureEntry entry;
        entry.m_id = id;
        entry.m_name = id == 900 ? "border" : QString("Ditch %1").arg(id);
        ASSERT_TRUE(dictionary.AppendEntry(entry));
    }
    g_pLineDictionary = &dictionary;
    CPosition origin;
    const bool hasOrigin = m_field.GetFieldOrigin(origin);
    CPosition first;
    first.SetENU(1.0, 2.0, 0.0);
    first.UpdateLLA();
    // Out of order in the set: the form groups them by type.
    for (int id : {1002, 1001, 900, 1001})
        m_field.GetLineFeatureSet()->AddFeature(new CLineFeature(id, first));
    g_pPreferences->m_pattern.Set(5);
    if (!hasOrigin) {
        ASSERT_TRUE(m_field.SetFieldOrigin(first));
    }
    Open();
    EXPECT_TRUE(Tabs()->isTabEnabled(1));
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    // Pattern 5 is shown as the straight pattern.
    EXPECT_TRUE(W("btnStraight")->isChecked());
    QListWidget* features = W<QListWidget>("LineFeaturesListBox");
    ASSERT_EQ(features->count(), 3);
    EXPECT_EQ(features->item(0)->text(), "border (1)");
    EXPECT_EQ(features->item(1)->text(), "Ditch 1001 (2)");
    EXPECT_EQ(features->item(2)->text(), "Ditch 1002 (1)");
    EXPECT_EQ(form->GetSelectedLineFeatureId(), -1);
    // The set keeps its own order.
    EXPECT_EQ(m_field.GetLineFeatureSet()->GetFeature(0)->GetId(), 1002);
    features->setCurrentRow(1);
    EXPECT_EQ(form->GetSelectedLineFeatureId(), 1001);
    EXPECT_TRUE(W("btnOK")->isEnabled());
    EXPECT_FALSE(W("btnNewSwath")->isEnabled());
    W("btnOK")->click();
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 5);
    EXPECT_EQ(form->GetSelectedSwath(), -1);
}

TEST_F(SwathSetupTest, WithoutAnOriginTheLineFeaturesTabStaysShut)
{
    m_field.GetLineFeatureSet()->DeleteAll();
    CPosition origin;
    if (m_field.GetFieldOrigin(origin))
        GTEST_SKIP() << "the test field opens with an origin";
    CPosition first;
    first.SetENU(1.0, 2.0, 0.0);
    m_field.GetLineFeatureSet()->AddFeature(new CLineFeature(1001, first));
    g_pPreferences->m_pattern.Set(5);
    Open();
    EXPECT_FALSE(Tabs()->isTabEnabled(1));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_TRUE(W("btnStraight")->isChecked());
}

TEST_F(SwathSetupTest, ShiftingALineStoresAParallelCopyNamedByTheDistanceAndSide)
{
    Store("Main", eSwathKind_AB, 2, 0.0, true);
    Store("Bend", eSwathKind_Curve, 6, 200.0, false);
    struct SCase {
        int row;
        double typed;
        double moved; // east
        const char* named; // the length and the side, in metric units
    };
    const SCase cases[] = {
        {0, 3.0, 3.0, "3.00 m R"},   {0, -3.0, -3.0, "3.00 m L"}, {0, 23.0, 23.0, "23.00 m R"},
        {1, 23.0, 3.0, "3.00 m R"},  {1, -23.0, -3.0, "3.00 m L"},
    };
    Open();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const SSwathDesc source = m_field.GetSwathList()[static_cast<std::size_t>(c.row)];
        const std::size_t before = m_field.GetSwathList().size();
        Highlight(c.row);
        TypeOnKeypad(c.typed);
        W("btnShift")->click();
        ASSERT_EQ(m_field.GetSwathList().size(), before + 1);
        const SSwathDesc made = m_field.GetSwathList().back();
        EXPECT_EQ(made.name, source.name + ", Shifted " + c.named);
        EXPECT_EQ(made.patternCode, source.patternCode);
        EXPECT_EQ(Swaths()->currentRow(), static_cast<int>(before));
        EXPECT_NEAR(FirstEast(made) - FirstEast(source), c.moved, 0.05);
    }
    // Nothing at all, or cancelled: no new swath.
    const std::size_t count = m_field.GetSwathList().size();
    Highlight(0);
    TypeOnKeypad(0.0001);
    W("btnShift")->click();
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, "NumberKeyboard");
    W("btnShift")->click();
    EXPECT_EQ(m_field.GetSwathList().size(), count);
}

TEST_F(SwathSetupTest, ACopyIsNamedApartFromTheOtherLinesWithinWhatTheVisitRecordKeeps)
{
    // The visit record keeps the first 30 characters of the line in use:
    // every copy the form names stays known by them, and a field reopened
    // on one of them guides along it.
    Store("AB Line 1", eSwathKind_AB, 2, 0.0, true);
    g_pPreferences->m_globalSettingsUnits.Set(1);
    Open();
    struct SCase {
        int row;         // shifted
        const char* feet; // typed, to the right
        const char* name; // of the copy
    };
    const SCase cases[] = {
        {0, "3", "AB Line 1, Shifted 3' 0.0\" R"},
        // Longer than the record keeps, yet known by its first characters.
        {1, "6", "AB Line 1, Shifted 3' 0.0\" R, Shifted 6' 0.0\" R"},
        // Its first 30 characters would be those of the copy before.
        {1, "9", "AB Line 1.., Shifted 9' 0.0\" R"},
        {2, "9", "AB Line 1~2, Shifted 9' 0.0\" R"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_field.GetSwathList().size();
        Highlight(c.row);
        TypeOnKeypad(QString::fromLatin1(c.feet), false);
        W("btnShift")->click();
        ASSERT_EQ(m_field.GetSwathList().size(), before + 1);
        EXPECT_EQ(m_field.GetSwathList().back().name.toStdString(), c.name);
    }
    form.reset();
    g_pPreferences->m_globalSettingsUnits.Set(0);
    const std::vector<SSwathDesc> stored = m_field.GetSwathList();
    for (std::size_t i = 0; i < stored.size(); ++i)
        for (std::size_t j = i + 1; j < stored.size(); ++j)
            EXPECT_NE(stored[i].name.left(30).trimmed().toStdString(), stored[j].name.left(30).trimmed().toStdString())
                << stored[i].name.toStdString() << " and " << stored[j].name.toStdString();
    // Each copy in use is the line the visit record names.
    for (int i = 1; i < static_cast<int>(stored.size()); ++i) {
        SCOPED_TRACE(stored[static_cast<std::size_t>(i)].name.toStdString());
        ASSERT_TRUE(m_field.SelectSwath(i));
        m_field.GetEventRecord().m_PrimaryAB = stored[static_cast<std::size_t>(i)].name.left(30).trimmed();
        m_field.OpenStoredSwaths();
        EXPECT_EQ(m_field.GetActiveSwathIndex(), i);
    }
}

TEST_F(SwathSetupTest, EveryEntryIsReadWithinTheListItsKindAndCurrentMarkWhole)
{
    // Lines as a driver makes them: one with a short name, one shifted,
    // the shifted one shifted again (the active line), one shifted in
    // imperial units and one renamed with a long name (the field keeps 48
    // characters of a name), beside a curve.
    Store("Main", eSwathKind_AB, 2, 0.0, false);
    Store("East fence", eSwathKind_AB, 2, 40.0, false);
    Store("Bend", eSwathKind_Curve, 6, 200.0, false);
    Store("Line", eSwathKind_AB, 2, 300.0, false);
    Open();
    // The keypad takes what the driver types in the units it opens in.
    auto shift = [this](int row, const QString& typed, bool left) {
        Highlight(row);
        TypeOnKeypad(typed, left);
        W("btnShift")->click();
    };
    shift(1, "3.05", false); // row 4
    shift(4, "12.5", true);  // row 5, twice shifted
    g_pPreferences->m_globalSettingsUnits.Set(1);
    shift(1, "100", false); // row 6, in feet and inches
    g_pPreferences->m_globalSettingsUnits.Set(0);
    const QString longName = "Headland of the west field by the drainage ditch";
    WhenModal(
        [longName](QWidget* widget) {
            static_cast<Keyboard*>(widget)->SetText(longName);
            static_cast<Keyboard*>(widget)->accept();
        },
        "Keyboard");
    Highlight(3);
    W("btnRename")->click();
    form.reset();
    ASSERT_EQ(m_field.GetSwathList().size(), 7u);
    ASSERT_TRUE(m_field.SelectSwath(5));
    const std::vector<SSwathDesc> stored = m_field.GetSwathList();

    struct SCase
    {
        int row;
        QString name; // as the field keeps it
        const char* tail;
    };
    const SCase cases[] = {
        {0, "Main", " - Straight"},
        {4, "East fence, Shifted 3.05 m R", " - Straight"},
        {5, "East fence, Shifted 3.05 m R, Shifted 12.50 m L", " - Straight (Current)"},
        {6, "East fence, Shifted 100' 0.0\" R", " - Straight"},
        {3, longName, " - Straight"},
        {2, "Bend", " - Curve"},
    };
    // More than any style keeps each side of an entry's text.
    const int kSpareMargins = 16;
    // Then with more lines than the list shows at once: its scroll bar
    // takes a part of the rows' width.
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "with a scroll bar" : "all lines shown");
        for (int pass = 1; scrolled && pass <= 12; ++pass)
            Store(QString("Pass %1").arg(pass).toUtf8().constData(), eSwathKind_AB, 2, 400.0 + 10.0 * pass, false);
        // What the driver sees of each entry, on the form as the program
        // opens it.
        auto check = [&](QWidget* widget) {
            auto* list = widget->findChild<QListWidget*>("SwathsListBox");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), scrolled ? 19 : 7);
            ProcessEvents(5);
            EXPECT_EQ(list->verticalScrollBar()->isVisible(), scrolled);
            const QFontMetrics metrics = list->fontMetrics();
            const int room = list->viewport()->width();
            // Nothing runs past the right edge: the list has nothing to
            // scroll to sideways, and its widest entry as Qt lays it
            // out lies within the rows.
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
            EXPECT_LE(list->sizeHintForColumn(0), room);
            for (const SCase& c : cases) {
                SCOPED_TRACE(c.name.toStdString());
                const QString shownText = list->item(c.row)->text();
                EXPECT_EQ(stored[static_cast<std::size_t>(c.row)].name.toStdString(), c.name.toStdString());
                EXPECT_LE(metrics.horizontalAdvance(shownText), room) << shownText.toStdString();
                ASSERT_TRUE(shownText.endsWith(QString::fromLatin1(c.tail))) << shownText.toStdString();
                const QString name = shownText.chopped(static_cast<int>(std::strlen(c.tail)));
                // A name that fits with room to spare for the rows'
                // margins is shown whole.
                if (metrics.horizontalAdvance(c.name + QString::fromLatin1(c.tail)) + kSpareMargins <= room) {
                    EXPECT_EQ(name.toStdString(), c.name.toStdString());
                    continue;
                }
                // A longer one keeps its beginning and its end (the
                // last shift's distance and side) around the cut.
                if (name == c.name)
                    continue; // it fits after all, as checked above
                const int cut = static_cast<int>(name.indexOf(QChar(0x2026)));
                ASSERT_GT(cut, 3) << name.toStdString();
                EXPECT_TRUE(c.name.startsWith(name.left(cut))) << name.toStdString();
                EXPECT_TRUE(c.name.endsWith(name.mid(cut + 1))) << name.toStdString();
                EXPECT_GT(name.size() - cut - 1, 3) << name.toStdString();
            }
            // The whole name where the driver renames the line.
            Click(list->viewport(), list->visualItemRect(list->item(3)).center());
            QString offered;
            WhenModal(
                [&offered](QWidget* keyboard) {
                    offered = static_cast<Keyboard*>(keyboard)->GetText();
                    static_cast<Keyboard*>(keyboard)->reject();
                },
                "Keyboard");
            widget->findChild<QPushButton*>("btnRename")->click();
            EXPECT_EQ(offered.toStdString(), longName.toStdString());
        };
        bool shown = false;
        WhenModal(
            [&](QWidget* widget) {
                shown = true;
                check(widget);
                static_cast<QDialog*>(widget)->reject();
            },
            "CSwathSetup");
        CSwathSetup::Run(GuiServices::Field());
        EXPECT_TRUE(shown);
        EXPECT_EQ(m_field.GetSwathList()[3].name.toStdString(), longName.toStdString());
    }
}

TEST_F(SwathSetupTest, APivotShiftChangesOnlyItsRadiusWithinAMile)
{
    Store("Circle", eSwathKind_Pivot, 24, 0.0, false, 200.0);
    ASSERT_EQ(m_field.GetSwathList()[0].patternCode, eLine_Pivot);
    struct SCase {
        double typed;
        double radius; // 0: refused
        const char* word;
    };
    const SCase cases[] = {{12.0, 212.0, "Expanded"}, {-12.0, 188.0, "Shrank"}, {-200.0, 0.0, ""}, {1500.0, 0.0, ""}};
    Open();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = m_field.GetSwathList().size();
        Highlight(0);
        TypeOnKeypad(c.typed);
        W("btnShift")->click();
        if (c.radius == 0.0) {
            EXPECT_EQ(m_field.GetSwathList().size(), before);
            continue;
        }
        ASSERT_EQ(m_field.GetSwathList().size(), before + 1);
        const SSwathDesc made = m_field.GetSwathList().back();
        EXPECT_EQ(made.patternCode, eLine_Pivot);
        EXPECT_NEAR(made.dist1, c.radius, 1e-6);
        EXPECT_EQ(made.name, QString("Circle, ") + c.word + " 12.00 m");
        EXPECT_NEAR(FirstEast(made), FirstEast(m_field.GetSwathList()[0]), 1e-6);
        EXPECT_NEAR(form->PivotRadiusField()->GetDouble(), c.radius, 1e-6);
    }
}

TEST_F(SwathSetupTest, DeleteAsksWithTheNameAndOnlyYesDeletes)
{
    Store("Keep", eSwathKind_AB, 2, 0.0, true);
    Store("Old", eSwathKind_AB, 2, 30.0, false);
    // Only the exact mark deletes: this one merely carries the word.
    Store("UNDELETED x", eSwathKind_AB, 2, 60.0, false);
    Open();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Highlight(1);
        QString asked;
        WhenModal(
            [&asked, yes](QWidget* widget) {
                auto* box = static_cast<CMessageBox*>(widget);
                asked = box->GetTextLabel()->text();
                QAbstractButton* button = FindButton(box, yes ? "Yes, Delete" : "No");
                ASSERT_NE(button, nullptr);
                button->click();
            },
            "CMessageBox");
        W("btnDelete")->click();
        EXPECT_EQ(asked, "Are you sure you want to delete the swath named Old?");
        // Gone from the field's list and the form's at once.
        const std::vector<std::string> left = yes ? std::vector<std::string>{"Keep", "UNDELETED x"}
                                                  : std::vector<std::string>{"Keep", "Old", "UNDELETED x"};
        EXPECT_EQ(ListedNames(), left);
        EXPECT_EQ(ListTexts().size(), left.size());
    }
    // The next opening does not list it either.
    form.reset();
    m_field.Close();
    ASSERT_TRUE(m_field.Open("C", "F", "North", "E"));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    Open();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Keep", "UNDELETED x"}));
    EXPECT_EQ(ListTexts().size(), 2u);
}

TEST_F(SwathSetupTest, RenameOutsideAdministrationAsksThePasswordAndARefusalChangesNothing)
{
    Store("Line", eSwathKind_AB, 2, 0.0, true);
    m_admin = false;
    Open();
    Highlight(0);
    m_grant = false;
    W("btnRename")->click();
    EXPECT_EQ(m_prompts, QStringList{"Enter Administration Password"});
    EXPECT_EQ(m_field.GetSwathList()[0].name, "Line");

    m_grant = true;
    WhenModal(
        [](QWidget* widget) {
            auto* keyboard = static_cast<Keyboard*>(widget);
            EXPECT_EQ(keyboard->GetText(), "Line");
            keyboard->SetText("Headland side");
            keyboard->accept();
        },
        "Keyboard");
    W("btnRename")->click();
    EXPECT_EQ(m_prompts.size(), 2);
    EXPECT_EQ(m_field.GetSwathList()[0].name, "Headland side");
    EXPECT_EQ(Swaths()->item(0)->text(), "Headland side - Straight (Current)");
}

TEST_F(SwathSetupTest, AnEditedPivotRadiusReachesTheFieldOnlyWithLoad)
{
    Store("Circle", eSwathKind_Pivot, 24, 0.0, false, 200.0);
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load);
        Open();
        Highlight(0);
        EXPECT_EQ(W<QLabel>("textLabel_PatternDetail")->text(), "Outer Edge Radius");
        EXPECT_TRUE(form->PivotRadiusField()->isVisible());
        EXPECT_NEAR(form->PivotRadiusField()->GetDouble(), 200.0, 1e-6);
        form->PivotRadiusField()->SetDouble(250.0, 2);
        emit form->PivotRadiusField()->ValueChanged();
        EXPECT_NEAR(m_field.GetSwathList()[0].dist1, 200.0, 1e-6);
        W(load ? "btnOK" : "btnCancel")->click();
        form.reset();
        // What the files hold, read again.
        m_field.Close();
        ASSERT_TRUE(m_field.Open("C", "F", "North", "E"));
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        EXPECT_NEAR(m_field.GetSwathList()[0].dist1, load ? 250.0 : 200.0, 1e-6);
    }
}

TEST_F(SwathSetupTest, TheHeadlandFieldTakesOneTo47)
{
    g_pPreferences->m_pattern.Set(3);
    g_pPreferences->m_headlands.Set(5);
    Open();
    EXPECT_TRUE(W("btnHeadland")->isChecked());
    EXPECT_EQ(W<QLabel>("textLabel_PatternDetail")->text(), "# Headlands");
    EXPECT_EQ(form->HeadlandsField()->GetInt(), 5);
    for (const int typed : {60, 0}) {
        SCOPED_TRACE(typed);
        WhenModal(
            [typed](QWidget* widget) {
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                keypad->onButtonClear();
                for (QChar ch : QString::number(typed))
                    keypad->AddCharacter(QString(ch));
                keypad->GetOkKey()->click();
                if (keypad->isVisible())
                    keypad->reject();
            },
            "NumberKeyboard");
        Click(form->HeadlandsField());
        ProcessUntil([] { return !QApplication::activeModalWidget() ||
                                 !QApplication::activeModalWidget()->inherits("NumberKeyboard"); });
        const int shown = form->HeadlandsField()->GetInt();
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, 47);
    }
    W("btnNewSwath")->click();
    EXPECT_GE(g_pPreferences->m_headlands.Get(), 1);
    EXPECT_LE(g_pPreferences->m_headlands.Get(), 47);
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 3);
}

TEST_F(SwathSetupTest, ImportAddsTheLinesOfTheChosenCardFile)
{
    Store("Main", eSwathKind_AB, 2, 0.0, true);
    const QString folder = ImportSwaths::Folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Written by the field's own file layer, with the upper-case
    // extensions another system leaves.
    ASSERT_TRUE(WriteSwathFile(folder + "Neighbour",
                               {{NorthLine(kLat, kLon, 2, 300.0, 100.0), {eLine_ABStraight, "Fence", 0.0, 0.0}},
                                {NorthLine(kLat, kLon, 2, 300.0, 120.0), {eLine_ABStraight, "DELETED", 0.0, 0.0}}}));
    struct SCase {
        const char* file; // "" cancels
        std::vector<std::string> added;
    };
    std::vector<SCase> cases = {{"", {}}, {"Neighbour", {"Imported - Fence"}}};
    // A copy GDAL has written, when it is installed.
    if (HaveTool("ogr2ogr")) {
        QString out;
        const QString source = QDir::tempPath() + "/gate-" + QString::number(QCoreApplication::applicationPid());
        ASSERT_TRUE(WriteSwathFile(source, {{NorthLine(kLat, kLon, 2, 250.0, 140.0), {eLine_ABStraight, "Gate", 0.0, 0.0}}}));
        ASSERT_TRUE(RunTool("ogr2ogr", QStringList() << "-f" << "ESRI Shapefile" << folder + "Copy.shp" << source + ".shp",
                            out))
            << out.toStdString();
        for (const char* ext : {".shp", ".dbf", ".shx"})
            QFile::remove(source + ext);
        ASSERT_TRUE(QFile::exists(folder + "Copy.shp")) << out.toStdString();
        cases.push_back({"Copy", {"Imported - Gate"}});
    }
    for (const char* ext : {"shp", "dbf", "shx"})
        ASSERT_TRUE(QFile::rename(folder + "Neighbour." + ext, folder + "Neighbour." + QString(ext).toUpper()));
    Open();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t before = m_field.GetSwathList().size();
        const QString wanted = QString::fromLatin1(c.file);
        WhenModal(
            [wanted](QWidget* widget) {
                auto* import = static_cast<ImportSwaths*>(widget);
                QListWidget* list = import->SwathsList();
                const QList<QListWidgetItem*> found = list->findItems(wanted, Qt::MatchExactly);
                if (wanted.isEmpty() || found.isEmpty()) {
                    EXPECT_TRUE(wanted.isEmpty()) << "not listed";
                    import->reject();
                    return;
                }
                list->setCurrentItem(found.front());
                import->findChild<QPushButton*>("buttonOK")->click();
            },
            "ImportSwaths");
        W("btnImport")->click();
        std::vector<std::string> added;
        for (std::size_t i = before; i < m_field.GetSwathList().size(); ++i)
            added.push_back(m_field.GetSwathList()[i].name.toStdString());
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(Swaths()->count(), static_cast<int>(m_field.GetSwathList().size()));
    }
}

} // namespace
