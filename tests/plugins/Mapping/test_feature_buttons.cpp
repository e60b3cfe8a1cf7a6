// The four feature buttons on the Mapping plugin's page: captions and
// places, the point press that comes too soon after the last one (timed by
// the test's clock), what a line recording disables and its end enables
// again, a button without a feature, and the features the track-logging
// thread records from the commands the buttons send.
#include "../../core/Operations/FeatureTestSupport.h"

#include "plugins/Mapping/FeatureButtons.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "plugins/Mapping/MappingPlugin.h"

#include "GuiHarness.h"

#include <QPushButton>

#include <memory>
#include <string>

using namespace GuiHarness;
using namespace FeatureTest;
using T = CGuidanceToolbar;

namespace {

// Drives the Mapping plugin's feature buttons with real clicks and checks the widgets as well as
// the commands they put on the bus. Open writes the four buttons' preferences before it creates
// the plugin, then shows its page with the field open. Press posts a click and lets events run; a
// BusProbe made beforehand collects the messages, and Commands picks the feature ones out of them.
// Time is m_now, which a test moves by hand. The last test passes the collected commands on to the
// base fixture's m_thread and feeds it fixes.
struct SButtonFeature
{
    const char* name;
    int id;
    // 0 is a point, 1 a line, 2 an area. 255 leaves the button without a feature, and it stays
    // disabled.
    int kind;
};

class FeatureButtonsTest : public FeatureFixture
{
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        GuiHarness::Init();
        // The lambda reads m_now at each call, so a test only has to change the member to move the
        // time.
        CFeatureButtons::SetClock([this] { return m_now; });
    }
    void TearDown() override
    {
        // The plugin holds a bare pointer to m_field, so it goes before the base fixture is torn
        // down.
        m_plugin.reset();
        // The clock is set on the class, not on an object, and its lambda holds this fixture. Left
        // in place, it would read m_now of a destroyed test.
        CFeatureButtons::SetClock(nullptr);
        CloseModals();
        FeatureFixture::TearDown();
    }

    // The four buttons' preferences, then the plugin on its page with the
    // field open.
    void Open(const SButtonFeature (&features)[4])
    {
        CPreferences& p = *m_preferences;
        // The three arrays line up the separately named preferences, so that index i means the
        // same button in each of them.
        CPreferencesEntry<std::string>* names[4] = {&p.m_activeFeatureName1, &p.m_activeFeatureName2,
                                                    &p.m_activeFeatureName3, &p.m_activeFeatureName4};
        CPreferencesEntry<int>* ids[4] = {&p.m_activeFeatureId1, &p.m_activeFeatureId2, &p.m_activeFeatureId3,
                                          &p.m_activeFeatureId4};
        CPreferencesEntry<int>* kinds[4] = {&p.m_activeFeatureIType1, &p.m_activeFeatureIType2,
                                            &p.m_activeFeatureIType3, &p.m_activeFeatureIType4};
        for (int i = 0; i < 4; ++i) {
            names[i]->Set(features[i].name);
            ids[i]->Set(features[i].id);
            kinds[i]->Set(features[i].kind);
        }
        // Created only now, so that the plugin starts with the four features already in the
        // preferences.
        m_plugin = std::make_unique<CMappingPlugin>();
        m_plugin->setField(m_field.get());
        m_plugin->start();
        m_plugin->fieldOpened();
        ShowFrameless(m_plugin->Page());
    }
    // The page parts are held by their base type, so the buttons are found by a cast. Needs Open
    // first, as m_plugin is null until then.
    CFeatureButtons* Buttons() const
    {
        for (CMappingPagePart* part : m_plugin->PageParts())
            if (auto* buttons = dynamic_cast<CFeatureButtons*>(part))
                return buttons;
        return nullptr;
    }
    QPushButton* Feature(int index) const { return Buttons() ? Buttons()->Button(index) : nullptr; }
    // Relies on the guidance toolbar being the first page part; the result is null if another part
    // stands there.
    QPushButton* Swaths() const
    {
        auto* toolbar = dynamic_cast<CGuidanceToolbar*>(m_plugin->PageParts().front());
        return toolbar ? toolbar->Button(T::eSwaths, T::ePageGuidance) : nullptr;
    }
    void Press(int index)
    {
        QPushButton* button = Feature(index);
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_NE(button, nullptr);
        PostClick(button);
        // The click is only posted, so the button has not reacted until the events have run.
        ProcessEvents(20);
    }
    // The feature commands (24, 25, 26) the probe got.
    static std::vector<const SCreateFeatureMessage*> Commands(BusProbe& probe)
    {
        // Messages may still be on their way, so they are flushed through before the list is read.
        EXPECT_TRUE(probe.Flush());
        std::vector<const SCreateFeatureMessage*> out;
        // The sub-type is tested before the cast, because only these sub-types are
        // SCreateFeatureMessage. The pointers returned are borrowed from the probe's messages, so
        // the probe must outlive their use.
        for (const auto& m : probe.Messages())
            if (m.subType >= SCreateFeatureMessage::ePoint && m.subType <= SCreateFeatureMessage::eArea)
                out.push_back(static_cast<const SCreateFeatureMessage*>(m.message.get()));
        return out;
    }
    // One flag per button in button order, so that a test compares the whole row at once and also
    // notices a button that changed unexpectedly.
    std::vector<bool> Enabled() const
    {
        std::vector<bool> out;
        for (int i = 0; i < CMappingPlugin::kFeatureButtons; ++i)
            out.push_back(Feature(i)->isEnabled());
        return out;
    }

    // In milliseconds. It stands still between presses unless a test adds to it.
    qint64 m_now = 100000;
    std::unique_ptr<CMappingPlugin> m_plugin;
};

// One button of each kind and a second point. Rock and Well are both kind 0, so only the id tells
// the plain point from the averaged one.
const SButtonFeature kMixed[4] = {
    {"Rock", 3001, 0}, {"Drain", 1001, 1}, {"Pond", 2001, 2}, {"Well", 3002, 0}}; // 3002 averages

TEST_F(FeatureButtonsTest, ButtonsCarryTheirFeatureNamesInTheirPlaces)
{
    Open(kMixed);
    // A grid of two by two: columns 117 apart and rows 70 apart, which leaves gaps of 5 and 8
    // between buttons of 112 by 62.
    const QRect places[4] = {{5, 6, 112, 62}, {122, 6, 112, 62}, {5, 76, 112, 62}, {122, 76, 112, 62}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Feature(i), nullptr);
        EXPECT_EQ(Feature(i)->text(), QString::fromLatin1(kMixed[i].name));
        EXPECT_EQ(Feature(i)->geometry(), places[i]);
        // Object names count from 1, the index from 0.
        EXPECT_EQ(Feature(i)->objectName(), QStringLiteral("FeatureButton%1").arg(i + 1));
        // Lines, areas and averaged points toggle; a plain point does not.
        EXPECT_EQ(Feature(i)->isCheckable(), i != 0);
        EXPECT_EQ(m_plugin->FeatureKind(i), kMixed[i].kind);
    }
    // Indexes just outside 0 to 3 get a fallback value instead of reading past the preferences.
    EXPECT_EQ(CFeatureButtons::FeatureId(4), -1);
    EXPECT_EQ(CFeatureButtons::FeatureName(-1), QStringLiteral("none"));
    EXPECT_EQ(CFeatureButtons::FeatureType(4), 255);
}

TEST_F(FeatureButtonsTest, APointPressTooSoonAfterTheLastOneIsDropped)
{
    Open(kMixed);
    struct Case
    {
        qint64 gapMs;
        int commands;
    };
    // The limit lies between 1000 and 1001: a gap of exactly 1000 ms still drops the second press,
    // one millisecond more lets it through.
    for (const Case& c : {Case{500, 1}, Case{1000, 1}, Case{1001, 2}, Case{1500, 2}}) {
        SCOPED_TRACE(c.gapMs);
        // Moves well past the last press of the case before, so that the first press here is
        // accepted and the count depends on this case's gap alone.
        m_now += 5000;
        // A new probe for each case, so that the commands counted are this case's own.
        BusProbe probe({kCoreUIMessage});
        Press(0);
        m_now += c.gapMs;
        Press(0);
        const auto sent = Commands(probe);
        ASSERT_EQ(static_cast<int>(sent.size()), c.commands);
        for (const SCreateFeatureMessage* m : sent) {
            EXPECT_EQ(m->m_SubType, SCreateFeatureMessage::ePoint);
            EXPECT_EQ(m->m_Kind, 0);
            EXPECT_EQ(m->m_FeatureId, 3001);
        }
        // A plain point is done with its press and leaves no recording open, unlike the averaged
        // one.
        EXPECT_FALSE(m_plugin->m_bPointRecording.load());
    }
}

TEST_F(FeatureButtonsTest, ALineRecordingDisablesWhatWouldInterfereUntilItEnds)
{
    Open(kMixed);
    BusProbe probe({kCoreUIMessage});
    Press(1);
    EXPECT_TRUE(Feature(1)->isChecked());
    EXPECT_TRUE(m_plugin->m_bLineRecording.load());
    EXPECT_TRUE(m_plugin->IsRecordingFeature());
    // The plain point stays usable; the area and the averaged point do not.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(Swaths()->isEnabled());
    // Pressed while the line is still being recorded: the point's command goes out between the
    // line's two and does not end the line.
    Press(0);
    Press(1);
    EXPECT_FALSE(Feature(1)->isChecked());
    EXPECT_FALSE(m_plugin->IsRecordingFeature());
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(Swaths()->isEnabled());
    const auto sent = Commands(probe);
    ASSERT_EQ(sent.size(), 3u);
    // Sub-type, kind and id of each command. The line's start and end look the same in all three,
    // so their order is what tells them apart.
    const int expected[3][3] = {{25, 1, 1001}, {24, 0, 3001}, {25, 1, 1001}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i]->m_SubType, expected[i][0]);
        EXPECT_EQ(sent[i]->m_Kind, expected[i][1]);
        EXPECT_EQ(sent[i]->m_FeatureId, expected[i][2]);
    }
}

TEST_F(FeatureButtonsTest, AnAveragedPointDisablesTheOtherPointsUntilItIsFinished)
{
    Open(kMixed);
    BusProbe probe({kCoreUIMessage});
    Press(3);
    EXPECT_TRUE(m_plugin->m_bPointRecording.load());
    // Stricter than a line recording: the plain point is disabled too, and only the button that
    // started the averaging stays usable.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true}));
    // The track thread reports the averaged point finished.
    m_plugin->OnOperationEvent(SOperationEvent{32, 0});
    EXPECT_FALSE(m_plugin->m_bPointRecording.load());
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    // The event alone releases the button; there was no second press.
    EXPECT_FALSE(Feature(3)->isChecked());
    // Just the command of the starting press: finishing through the event sends none.
    ASSERT_EQ(Commands(probe).size(), 1u);
}

TEST_F(FeatureButtonsTest, AButtonWithoutAFeatureStaysDisabled)
{
    const SButtonFeature features[4] = {{"", 0, 255}, {"Drain", 1001, 1}, {"Pond", 2001, 2}, {"Rock", 3001, 0}};
    Open(features);
    EXPECT_FALSE(Feature(0)->isEnabled());
    // Starts and ends an area recording. Its end enables the other buttons again, and the button
    // without a feature must not be enabled along with them.
    Press(2);
    Press(2);
    EXPECT_FALSE(Feature(0)->isEnabled());
    m_plugin->fieldClosing();
    EXPECT_FALSE(Feature(0)->isEnabled());
    // Closing the field does not disable a button that has a feature.
    EXPECT_TRUE(Feature(1)->isEnabled());
    m_plugin->fieldOpened();
    EXPECT_FALSE(Feature(0)->isEnabled());
}

// A fresh display, or a card without feature dictionaries: no feature was
// chosen for any button (names empty, id 0). Each button says what a press
// records instead of standing blank, and presses as that kind.
TEST_F(FeatureButtonsTest, AButtonWithoutAChosenFeatureSaysWhatItRecords)
{
    // The ids and names are alike, so the kind alone decides the caption and whether the button
    // can be pressed.
    const SButtonFeature features[4] = {{"", 0, 0}, {"", 0, 1}, {"", 0, 2}, {"", 0, 255}};
    Open(features);
    struct Row
    {
        const char* caption;
        bool enabled;
    };
    const Row rows[4] = {{"Point", true}, {"Line", true}, {"Area", true}, {"", false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Feature(i)->text().toStdString(), rows[i].caption);
        EXPECT_EQ(Feature(i)->isEnabled(), rows[i].enabled);
    }
    BusProbe probe({kCoreUIMessage});
    Press(0);
    const std::vector<const SCreateFeatureMessage*> sent = Commands(probe);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_SubType, SCreateFeatureMessage::ePoint);
    // A field opened again keeps the captions.
    m_plugin->fieldClosing();
    m_plugin->fieldOpened();
    EXPECT_EQ(Feature(1)->text().toStdString(), "Line");
}

TEST_F(FeatureButtonsTest, TheTrackThreadRecordsWhatTheButtonsAskFor)
{
    Open(kMixed);
    StartField();
    BusProbe probe({kCoreUIMessage});
    // Hands every feature command the buttons sent so far to the thread.
    size_t handed = 0;
    // The count of messages handed over is kept outside the lambda, so each call passes on only
    // what arrived since the last one and no command reaches the thread twice.
    const auto hand = [&] {
        ASSERT_TRUE(probe.Flush());
        for (; handed < probe.Messages().size(); ++handed) {
            const auto& m = probe.Messages()[handed];
            if (m.subType >= SCreateFeatureMessage::ePoint && m.subType <= SCreateFeatureMessage::eArea)
                m_thread->HandleMessage(m.message);
        }
    };
    Fix(0.0, 0.0);
    Press(0);
    hand();
    // Two fixes follow one press, yet one point is stored: the command is used up once.
    Fix(12.0, -4.0);
    Fix(13.0, -4.5);
    EXPECT_EQ(CountOf(m_field->GetPointFeatureSet()), 1);

    Press(1);
    hand();
    for (int i = 1; i <= 5; ++i)
        Fix(i, 10.0);
    Press(1);
    hand();
    // One more fix after the end command, before the stored line is looked at.
    Fix(6.0, 10.0);
    ASSERT_EQ(CountOf(m_field->GetLineFeatureSet()), 1);
    // Five fixes lay between start and end. The test asks only for a usable line, not for a point
    // per fix.
    EXPECT_GE(PointsOf(m_field->GetLineFeatureSet(), 0).size(), 2u);
}

} // namespace
