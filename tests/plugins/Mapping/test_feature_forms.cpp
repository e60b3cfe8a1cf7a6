// The feature colour form, the point, line and area edit forms over a
// dictionary entry, and the feature selection forms: new ids, cancelled
// new entries, one selection across the lists, and the active slots.

#include "core/Field/FeatureDictionary.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/FeatureEditForms.h"
#include "plugins/Mapping/FeatureSelectForms.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>

using namespace GuiHarness;

namespace {

// Runs the feature dialogs against real dictionaries and preferences and checks what they store.
// The fixture owns three dictionaries with files under a temporary root and publishes them through
// the global pointers while a test runs. A test fills them with entries from Point, Line and Area,
// shows a form and clicks its child buttons. A click that opens a modal dialog does not return
// until that dialog closes, so its answer is registered with WhenModal beforehand. Afterwards the
// entries, list items or preferences are read back.
class FeatureFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Setting 0 is metres, so a radius of 5.0 entered in a form is also 5.0 in the entry.
        preferences.m_globalSettingsUnits.Set(0);
        g_pPointDictionary = &points;
        g_pLineDictionary = &lines;
        g_pAreaDictionary = &areas;
    }
    void TearDown() override
    {
        // A dialog left open fails the test. This comes before the pointers are cleared, so that
        // no open form loses its dictionary.
        EXPECT_EQ(CloseModals(), 0);
        // The dictionaries are members and die with the fixture; the globals would otherwise point
        // at destroyed objects in the next test.
        g_pPointDictionary = nullptr;
        g_pLineDictionary = nullptr;
        g_pAreaDictionary = nullptr;
        GuiTest::TearDown();
    }
    // The sampling period of 7 and the colour 2 are the same for each point, so that a test can
    // tell whether an edit left them alone.
    static SPointFeatureEntry Point(int id, const char* name, double alarm, double warning, bool average = false)
    {
        SPointFeatureEntry e;
        e.m_id = id;
        e.m_name = name;
        e.m_alarmRadius = alarm;
        e.m_warningRadius = warning;
        e.m_samplingPeriod = 7;
        e.m_averagePosition = average;
        e.m_color = 2;
        return e;
    }
    static SLineFeatureEntry Line(int id, const char* name)
    {
        SLineFeatureEntry e;
        e.m_id = id;
        e.m_name = name;
        e.m_lineWidth = 2.5;
        return e;
    }
    // Swaths are always on here, which lets a test see that the flag survives an edit.
    static SAreaFeatureEntry Area(int id, const char* name, int trigger, bool remote, bool productive)
    {
        SAreaFeatureEntry e;
        e.m_id = id;
        e.m_name = name;
        e.m_triggerWarning = trigger;
        e.m_remoteOutput = remote;
        e.m_productiveArea = productive;
        e.m_hasSwaths = true;
        return e;
    }
    // Looks into the dictionary at each call, so a check after OK sees the stored entry and not a
    // copy made earlier.
    const SPointFeatureEntry& PointAt(int i) const
    {
        return *static_cast<const SPointFeatureEntry*>(points.GetEntries()->at(i));
    }
    const SAreaFeatureEntry& AreaAt(int i) const
    {
        return *static_cast<const SAreaFeatureEntry*>(areas.GetEntries()->at(i));
    }
    // Presses the colour button on the next colour form.
    static void ChooseColourNext(int index)
    {
        // The index is captured by value, because the handler runs after this function has
        // returned.
        WhenModal(
            [index](QWidget* w) { static_cast<FormFeatureColor*>(w)->ColourButton(index)->click(); },
            "FormFeatureColor");
    }

    // Members are built in the order they are declared, and the dictionaries take their file paths
    // from root, so it must stay above them.
    LoggedTempRoot root;
    CPreferences preferences;
    CPointFeatureDictionary points{QString::fromStdString(root.path("/tmp/points.txt"))};
    CLineFeatureDictionary lines{QString::fromStdString(root.path("/tmp/lines.txt"))};
    CAreaFeatureDictionary areas{QString::fromStdString(root.path("/tmp/areas.txt"))};
};

TEST_F(FeatureFormTest, TheColourFormReturnsTheButtonsPaletteIndex)
{
    FormFeatureColor form;
    ShowFrameless(&form);
    EXPECT_EQ(form.GetTitleLabel()->text(), "Select Feature Color");
    QPushButton* yellow = form.findChild<QPushButton*>("pushButtonColor11");
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->geometry(), QRect(390, 210, 70, 70));
    // The middle of the 70 by 70 button, clear of its border.
    EXPECT_EQ(PixelAt(yellow, QPoint(35, 35)), QColor(255, 255, 0));
    EXPECT_EQ(FormFeatureColor::PaletteColour(11), QColor(255, 255, 0));
    yellow->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetColorIndex(), 11);

    // A second form, as the first one already has its result.
    FormFeatureColor cancelled;
    ShowFrameless(&cancelled);
    cancelled.findChild<QPushButton*>("pushButtonCancel")->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

// The contrast of two colours as the display's texts are judged (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    // Relative luminance as in the sRGB standard: 0 for black, 1 for white.
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, since luminance adds up only in linear light. Near black
        // the curve is a straight line, above that a power.
        auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger value goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black on white 1.05 / 0.05 = 21; the 0.05 also keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The edit form's "Color" key is painted in the feature's colour: its
// caption stands out from each of the sixteen, dark or light.
TEST_F(FeatureFormTest, TheColourKeysCaptionStandsOutFromEveryFeatureColour)
{
    for (int index = 0; index < kFeatureColorCount; ++index) {
        SCOPED_TRACE(index);
        // Emptied each time, so that position 0 is the entry in the colour under test.
        points.Clear();
        SPointFeatureEntry point = Point(3001, "Rock", 1.0, 2.0);
        point.m_color = index;
        ASSERT_TRUE(points.AppendEntry(point));
        FormPointFeature form;
        ASSERT_TRUE(form.SetFeature(&points, 0));
        ShowFrameless(&form);
        QPushButton* key = form.ColorButton();
        const QColor fill = FormFeatureColor::PaletteColour(index);
        // A corner inside the key, away from the caption. The loop below measures against this
        // fill, so a wrong one ends the test here.
        ASSERT_EQ(PixelAt(key, QPoint(4, 4)), fill);
        // Inside the border, the caption's pixel that stands out most.
        const QImage shown = key->grab().toImage();
        // The maximum is taken because the edges of the letters blend into the fill and have less
        // contrast than their cores.
        double strongest = 0.0;
        // Three pixels are left out on each side: a border that stands out from the fill would
        // otherwise pass for a readable caption.
        for (int y = 3; y < shown.height() - 3; ++y)
            for (int x = 3; x < shown.width() - 3; ++x)
                strongest = std::max(strongest, Contrast(QColor(shown.pixel(x, y)), fill));
        EXPECT_GE(strongest, 4.5) << "the caption on " << fill.name().toStdString();
    }
}

TEST_F(FeatureFormTest, ThePointFormRaisesTheWarningRadiusToTheAlarmAndCarriesTheRest)
{
    struct SCase {
        double alarm, warning;
        double alarmStored, warningStored;
    };
    // A warning radius below the alarm is raised to it, so 5.0 and 3.0 are stored as 5.0 and 5.0.
    // A larger one (3.0 and 5.0) and an equal one (4.0 and 4.0) stay as entered.
    for (const SCase& c : {SCase{5.0, 3.0, 5.0, 5.0}, SCase{3.0, 5.0, 3.0, 5.0}, SCase{4.0, 4.0, 4.0, 4.0}}) {
        SCOPED_TRACE(c.alarm);
        points.Clear();
        // The starting radii 1.0 and 2.0 appear in none of the cases, so the values checked below
        // can only have come through the form.
        ASSERT_TRUE(points.AppendEntry(Point(3001, "Rock", 1.0, 2.0, true)));
        FormPointFeature form;
        ASSERT_TRUE(form.SetFeature(&points, 0));
        ShowFrameless(&form);
        EXPECT_EQ(form.GetTitleLabel()->text(), "Edit Point Feature");
        EXPECT_TRUE(form.AverageButton()->isChecked());
        EXPECT_EQ(form.AverageButton()->text(), "Yes");
        EXPECT_EQ(form.NameField()->GetString(), "Rock");
        form.AlarmField()->SetDouble(c.alarm, 2);
        form.WarningField()->SetDouble(c.warning, 2);
        form.findChild<QPushButton*>("pushButtonOK")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(PointAt(0).m_alarmRadius, c.alarmStored);
        EXPECT_DOUBLE_EQ(PointAt(0).m_warningRadius, c.warningStored);
        // The test set neither this nor the averaging in the form, so both must come back as they
        // were in the entry.
        EXPECT_EQ(PointAt(0).m_samplingPeriod, 7);
        EXPECT_TRUE(PointAt(0).m_averagePosition);
    }
}

TEST_F(FeatureFormTest, AColourReachesTheEntryOnlyWithOk)
{
    ASSERT_TRUE(points.AppendEntry(Point(3001, "Rock", 1.0, 2.0)));
    // Cancel goes first, while the entry still has colour 2. The other way round, the OK pass
    // would leave 11 behind and the check after Cancel would fail.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        FormPointFeature form;
        ASSERT_TRUE(form.SetFeature(&points, 0));
        ShowFrameless(&form);
        // Registered before the click, which opens the colour form and returns only once it is
        // closed.
        ChooseColourNext(11);
        form.ColorButton()->click();
        // The key already shows the new colour, while the entry waits for OK.
        EXPECT_EQ(PixelAt(form.ColorButton(), QPoint(8, 8)), QColor(255, 255, 0));
        form.findChild<QPushButton*>(ok ? "pushButtonOK" : "pushButtonCancel")->click();
        EXPECT_EQ(PointAt(0).m_color, ok ? 11 : 2);
    }
}

TEST_F(FeatureFormTest, AnAreaWithoutAWarningLosesItsRemoteOutputAtOnce)
{
    // Trigger 0 means no warning, so the remote output set here contradicts it. The second area
    // has trigger 1 and may keep its output.
    ASSERT_TRUE(areas.AppendEntry(Area(2001, "Wet", 0, true, true)));
    ASSERT_TRUE(areas.AppendEntry(Area(2002, "Pond", 1, true, false)));
    {
        // The block ends this form's life before the second one is made.
        FormAreaFeature form;
        ASSERT_TRUE(form.SetFeature(&areas, 0));
        ShowFrameless(&form);
        EXPECT_FALSE(form.SignalPinButton()->isChecked());
        EXPECT_EQ(form.SignalPinButton()->text(), "Disabled");
        EXPECT_EQ(form.ProductiveButton()->text(), "Yes");
        form.findChild<QPushButton*>("pushButtonCancel")->click();
        // The form was cancelled and the output is off all the same: the entry was corrected when
        // the form took it in, not by OK. Productive area, next, shows that nothing else was
        // touched by it.
        EXPECT_FALSE(AreaAt(0).m_remoteOutput);
        EXPECT_TRUE(AreaAt(0).m_productiveArea);
    }
    FormAreaFeature form;
    ASSERT_TRUE(form.SetFeature(&areas, 1));
    ShowFrameless(&form);
    EXPECT_TRUE(form.SignalPinButton()->isChecked());
    EXPECT_EQ(form.TriggerBox()->currentText(), "Entering Area");
    // The box's index is the trigger value itself: 2 chosen here is 2 in the entry.
    form.TriggerBox()->setCurrentIndex(2);
    form.findChild<QPushButton*>("pushButtonOK")->click();
    EXPECT_EQ(AreaAt(1).m_triggerWarning, 2);
    // Changing from one warning to another keeps the remote output; the two flags after it are
    // carried through as well.
    EXPECT_TRUE(AreaAt(1).m_remoteOutput);
    EXPECT_FALSE(AreaAt(1).m_productiveArea);
    EXPECT_TRUE(AreaAt(1).m_hasSwaths);
}

TEST_F(FeatureFormTest, NewIdsFollowTheHighestInEachDictionarysRange)
{
    struct SCase {
        int kind;
        int highest;
        int id;
    };
    // Kind, highest id so far, id expected. The ranges start at 3000 for points, 1000 for lines
    // and 2000 for areas. A highest id below the start is added to it, so 2999 gives 3000 + 2999 =
    // 5999 for a point; from the start on, the next id is one more, so 3000 gives 3001.
    const SCase cases[] = {{0, 0, 3000}, {0, 2999, 5999}, {0, 3000, 3001}, {1, 0, 1000},
                           {1, 999, 1999}, {1, 1000, 1001}, {2, 0, 2000}, {2, 2000, 2001}};
    // This array and the two after it are indexed by kind, as the cases and the form's lists are.
    CFeatureDictionary* dictionaries[] = {&points, &lines, &areas};
    const char* const news[] = {"pushButtonNewPoint", "pushButtonNewLine", "pushButtonNewArea"};
    const char* const editForms[] = {"FormPointFeature", "FormLineFeature", "FormAreaFeature"};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.highest);
        CFeatureDictionary& d = *dictionaries[c.kind];
        // With no entries left, the new id can follow only from the highest id set next.
        d.Clear();
        d.SetHighestUserId(c.highest);
        SelectFeature form;
        form.InitializeDictionaries();
        ShowFrameless(&form);
        WhenModal(
            [](QWidget* w) {
                auto* edit = static_cast<CFeatureEditForm*>(w);
                edit->NameField()->SetString("Made");
                edit->findChild<QPushButton*>("pushButtonOK")->click();
            },
            editForms[c.kind]);
        // Returns after the edit form has been accepted, so the entry and the list can be checked
        // right away.
        form.findChild<QPushButton*>(news[c.kind])->click();
        ASSERT_EQ(d.GetCount(), 1);
        EXPECT_EQ(d.GetEntries()->at(0)->m_id, c.id);
        // The new id becomes the highest, which keeps the next new entry from getting it again.
        EXPECT_EQ(d.GetHighestUserId(), c.id);
        EXPECT_EQ(form.List(c.kind)->count(), 1);
        EXPECT_EQ(form.List(c.kind)->item(0)->text(), "Made");
        // The new entry is selected at once, without a click in the list.
        EXPECT_EQ(form.GetSelectedId(), c.id);
        EXPECT_EQ(form.GetSelectedKind(), c.kind);
    }
}

TEST_F(FeatureFormTest, ACancelledNewEntryVanishesAndItsIdIsUsedNext)
{
    // The system's own lines are listed but do not count.
    for (int id : {900, 901, 902})
        ASSERT_TRUE(lines.AppendEntry(Line(id, id == 900 ? "border" : "MP line")));
    SelectFeature form;
    form.InitializeDictionaries();
    ShowFrameless(&form);
    EXPECT_EQ(form.List(1)->count(), 3);
    EXPECT_EQ(form.List(1)->item(0)->text(), "border");
    // Refuses the edit form that the next click opens. The entry is in the dictionary only for the
    // time of the edit and must be gone afterwards.
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, "FormLineFeature");
    form.findChild<QPushButton*>("pushButtonNewLine")->click();
    EXPECT_EQ(lines.GetCount(), 3);
    EXPECT_EQ(form.List(1)->count(), 3);
    // Accepts the form without changing anything, so the default values are enough for a new line.
    WhenModal([](QWidget* w) { w->findChild<QPushButton*>("pushButtonOK")->click(); }, "FormLineFeature");
    form.findChild<QPushButton*>("pushButtonNewLine")->click();
    ASSERT_EQ(lines.GetCount(), 4);
    // The first id of the range. Had 902 counted as the highest, it would be 1000 + 902 = 1902;
    // had the cancelled entry kept its id, it would be 1001.
    EXPECT_EQ(lines.GetEntries()->at(3)->m_id, 1000);
    EXPECT_EQ(form.List(1)->count(), 4);
}

TEST_F(FeatureFormTest, OneSelectionAcrossTheListsAndEditEditsIt)
{
    ASSERT_TRUE(points.AppendEntry(Point(3001, "Rock", 1.0, 2.0)));
    ASSERT_TRUE(lines.AppendEntry(Line(1001, "Ditch")));
    SelectFeature form;
    // Set before the lists are filled, and the entry with this id is then the selected one.
    form.SetSelectedId(3001);
    form.InitializeDictionaries();
    ShowFrameless(&form);
    QPushButton* edit = form.findChild<QPushButton*>("pushButtonEdit");
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(form.GetSelectedName(), "Rock");
    EXPECT_EQ(form.GetSelectedKind(), 0);
    // Selecting in one list clears the selection in the others, so the id and kind stay
    // unambiguous.
    form.List(1)->item(0)->setSelected(true);
    EXPECT_TRUE(form.List(0)->selectedItems().isEmpty());
    EXPECT_EQ(form.GetSelectedId(), 1001);
    EXPECT_EQ(form.GetSelectedKind(), 1);
    WhenModal(
        [](QWidget* w) {
            auto* line = static_cast<CFeatureEditForm*>(w);
            EXPECT_EQ(line->NameField()->GetString(), "Ditch");
            line->NameField()->SetString("Drain");
            line->findChild<QPushButton*>("pushButtonOK")->click();
        },
        "FormLineFeature");
    edit->click();
    // The edit reaches three places: the entry itself, its text in the list and the name the form
    // reports.
    EXPECT_EQ(lines.GetEntries()->at(0)->m_name, "Drain");
    EXPECT_EQ(form.List(1)->item(0)->text(), "Drain");
    EXPECT_EQ(form.GetSelectedName(), "Drain");
}

TEST_F(FeatureFormTest, ASlotTakesTheChosenEntryAndOkStoresTheLocations)
{
    ASSERT_TRUE(areas.AppendEntry(Area(20001, "Far", 0, false, true)));
    // No dictionary holds this id, so the slot starts out with a stale choice.
    preferences.m_activeFeatureId2.Set(4242);
    preferences.m_activeFeatureName2.Set(std::string("Old"));
    SelectActiveFeature form;
    ShowFrameless(&form);
    // Slots count from 0 and preferences from 1, so slot 1 is number 2. Its caption is the stored
    // name, shown although the id leads nowhere.
    EXPECT_EQ(form.SlotButton(1)->text(), "Old");
    // The slot's id names nothing: nothing is selected; accepted, the name is empty.
    WhenModal(
        [](QWidget* w) {
            auto* select = static_cast<SelectFeature*>(w);
            EXPECT_FALSE(select->findChild<QPushButton*>("pushButtonEdit")->isEnabled());
            select->findChild<QPushButton*>("pushButtonOK")->click();
        },
        "SelectFeature");
    form.SlotButton(1)->click();
    // Accepting without a selection empties the name but leaves the id as it was.
    EXPECT_EQ(preferences.m_activeFeatureName2.Get(), "");
    EXPECT_EQ(preferences.m_activeFeatureId2.Get(), 4242);
    // An id above 10000 is kept as it is.
    WhenModal(
        [](QWidget* w) {
            auto* select = static_cast<SelectFeature*>(w);
            select->List(2)->item(0)->setSelected(true);
            select->findChild<QPushButton*>("pushButtonOK")->click();
        },
        "SelectFeature");
    form.SlotButton(1)->click();
    // Written as soon as the selection form is accepted; this form's own OK has not been pressed
    // yet.
    EXPECT_EQ(preferences.m_activeFeatureId2.Get(), 20001);
    EXPECT_EQ(preferences.m_activeFeatureIType2.Get(), 2);
    EXPECT_EQ(preferences.m_activeFeatureName2.Get(), "Far");
    EXPECT_EQ(form.SlotButton(1)->text(), "Far");
    // For both location boxes the index chosen is the value stored after OK.
    form.findChild<QComboBox*>("comboBoxPointFeatures")->setCurrentIndex(2);
    form.findChild<QComboBox*>("comboBoxLineAreaFeatures")->setCurrentIndex(0);
    form.findChild<QPushButton*>("pushButtonOK")->click();
    EXPECT_EQ(preferences.m_pointFeatures.Get(), 2);
    EXPECT_EQ(preferences.m_lineAndAreaFeatures.Get(), 0);
}

TEST_F(FeatureFormTest, TheSlotsShowTheFeaturesTypePictureInTheFeaturesColour)
{
    ASSERT_TRUE(InstallPictures({"point_feature_icon.png", "line_feature_icon.png", "area_feature_icon.png",
                                 "no_feature_icon.png"}));
    SPointFeatureEntry point = Point(1, "Well", 5, 10);
    // The three features get different colours, so a slot that took another one's colour would be
    // noticed.
    point.m_color = 3;
    ASSERT_TRUE(points.AppendEntry(point));
    SLineFeatureEntry line = Line(10001, "Fence");
    line.m_color = 5;
    ASSERT_TRUE(lines.AppendEntry(line));
    SAreaFeatureEntry area = Area(20001, "Pond", 0, false, false);
    area.m_color = 7;
    ASSERT_TRUE(areas.AppendEntry(area));
    preferences.m_activeFeatureId1.Set(1);
    preferences.m_activeFeatureId2.Set(10001);
    preferences.m_activeFeatureId3.Set(20001);
    preferences.m_activeFeatureId4.Set(4242); // in no dictionary

    SelectActiveFeature form;
    ShowFrameless(&form);
    struct Case
    {
        int slot;
        const char* picture;
        int colour;
    };
    for (const Case& c : {Case{0, "point_feature_icon.png", 3}, Case{1, "line_feature_icon.png", 5},
                          Case{2, "area_feature_icon.png", 7}}) {
        SCOPED_TRACE(c.picture);
        // The picture's colour table: entry 1 is the tinted part.
        const QImage original(Pictures::PathOf(c.picture));
        // The loop below reads palette indexes, which exist only in an indexed image.
        ASSERT_EQ(original.format(), QImage::Format_Indexed8);
        const QImage shown = form.SlotButton(c.slot)->icon().pixmap(QSize(48, 48)).toImage();
        // The two images are compared pixel by pixel, so a scaled icon would make the coordinates
        // meaningless.
        ASSERT_EQ(shown.size(), original.size());
        const QColor tint = FormFeatureColor::PaletteColour(c.colour);
        int tinted = 0;
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x) {
                // The part to be tinted must have exactly the feature's colour. Of the rest, only
                // fully opaque pixels are compared with the original.
                if (original.pixelIndex(x, y) == 1) {
                    ++tinted;
                    EXPECT_EQ(shown.pixelColor(x, y).rgb(), tint.rgb()) << x << "," << y;
                } else if (qAlpha(original.pixel(x, y)) == 255) {
                    EXPECT_EQ(shown.pixel(x, y), original.pixel(x, y)) << "the rest as drawn";
                }
            }
        // Guards against an empty check: a picture with hardly any pixels of index 1 would pass
        // the loop without proving the tint.
        EXPECT_GT(tinted, 20);
    }
    // Slot 3 holds the id that is in no dictionary and gets the picture for no feature.
    EXPECT_EQ(Pictures::NameOf(form.SlotButton(3)->icon()), "no_feature_icon.png") << "untinted";
}

TEST_F(FeatureFormTest, ASlotShowsTheWholeNameOfItsFeatureBesideItsPicture)
{
    // Each line of a slot's text within the room its picture leaves, every
    // word of the name there in its order; a name too long for the room
    // cut with an ellipsis after as much of its start as the lines hold;
    // the name kept whole in the preferences.
    struct Case
    {
        const char* name;
        const char* shown; // the lines joined by spaces; none for a cut name
    };
    // Two names that fit whole, one of several words that is too long, and one long word with no
    // space to break at.
    const Case cases[] = {{"Rock pile north", "Rock pile north"},
                          {"Far", "Far"},
                          {"Fence line along the creek bank", nullptr},
                          {"Windbreakplantation", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id 7 in each round, which is why the dictionary is emptied at the end of the
        // loop.
        ASSERT_TRUE(points.AppendEntry(Point(7, c.name, 5, 10)));
        preferences.m_activeFeatureId1.Set(7);
        preferences.m_activeFeatureName1.Set(std::string(c.name));
        SelectActiveFeature form;
        ShowFrameless(&form);
        const QPushButton* slot = form.SlotButton(0);
        // The width left for text: the button's, less 8 pixels and the picture.
        const int room = slot->width() - 8 - slot->iconSize().width();
        const QStringList lines = slot->text().split('\n');
        EXPECT_LE(lines.size(), 3);
        for (const QString& line : lines)
            EXPECT_LE(slot->fontMetrics().horizontalAdvance(line), room) << "\"" << line.toStdString() << "\" is cut";
        // Lines broken at spaces give the name back when they are joined with spaces, so a lost or
        // moved word shows up.
        const QString joined = lines.join(' ');
        if (c.shown) {
            EXPECT_EQ(QString::fromLatin1(c.shown), joined);
        } else {
            // The name's own start, word by word, then the ellipsis: as much
            // of it as the last line holds (one letter more would not fit,
            // to the pixel the fractional advances of the elision round to).
            ASSERT_TRUE(joined.endsWith(QChar(0x2026))) << joined.toStdString();
            const QString name = QString::fromLatin1(c.name);
            // The text without its closing ellipsis, which must be the name's own beginning.
            const QString before = joined.chopped(1);
            EXPECT_TRUE(name.startsWith(before)) << "\"" << before.toStdString() << "\" is not the start of the name";
            // Something must really have been cut. It also keeps the position read in the next
            // line inside the name.
            ASSERT_LT(before.size(), name.size());
            // The last line with one more character of the name. If it ended in "Windbreakp"
            // before the ellipsis, this would try "Windbreakpl".
            const QString longer = lines.last().chopped(1) + name.at(before.size()) + QChar(0x2026);
            // Together with the limit on each line above, this pins the cut to one place: the line
            // fits, and one character more would reach or pass the room.
            EXPECT_GE(slot->fontMetrics().horizontalAdvance(longer), room)
                << "\"" << longer.toStdString() << "\" would fit: the name is cut short";
        }
        // The cut is for display only; the preference still has the full name.
        EXPECT_EQ(preferences.m_activeFeatureName1.Get(), c.name);
        points.Clear();
    }
}

} // namespace
