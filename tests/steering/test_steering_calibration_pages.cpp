// The calibration answers of the controller (sub-id 0x4A) as the manager
// decodes and publishes them: every decoded command with its fields, the
// two pages whose record lasts over two answers, ignored and rejected
// commands, answers cut short.

#include "SteeringTestSupport.h"

#include <cstring>

using namespace SteeringTest;

namespace {

using Scripted = CScriptedSteeringController;

// Each value is appended as four big-endian bytes, in the order given, so Floats({12.5f, -3.25f})
// makes eight bytes of answer data.
Bytes Floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
        Scripted::PutFloatBE(out, v);
    return out;
}

// Joins the parts without padding or separators, so the order of the arguments is the field order
// in the answer.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes U32(std::uint32_t v)
{
    Bytes out;
    Scripted::PutU32BE(out, v);
    return out;
}

class CalibrationPagesTest : public SteeringManagerFixture
{
protected:
    void SetUp() override
    {
        SteeringManagerFixture::SetUp();
        // The recorder is cleared last, so that whatever start-up and the first tasks published
        // does not count towards a test's expected numbers.
        Make(eSteeringPurposeVehicle);
        Tasks(2);
        m_recorder->Clear();
    }
    // The controller answers page/command with data; the manager takes it.
    void Answer(int page, int command, const Bytes& data)
    {
        // The body starts with sub-id, page and command. The data lengths in these tests leave
        // those three bytes out.
        Bytes body{0x4A, static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(command)};
        body.insert(body.end(), data.begin(), data.end());
        m_controller.SendPacket(ControllerPacket(0xBF, body));
        Tasks(1);
    }
    // Waits for the first message with this id, then takes the record out of the latest one. If
    // nothing arrives it returns null, so callers assert on the pointer before they read a field.
    template <class Record> std::shared_ptr<const Record> Record_(int id)
    {
        if (!Published(kSteeringInfoMessage, id))
            return nullptr;
        auto m = m_recorder->Last<SSteeringInfoMessage<Record>>(kSteeringInfoMessage, id);
        EXPECT_EQ(m->m_Source, eSteeringPurposeVehicle);
        return m->m_pRecord;
    }
    // The calibration answers published, once the bus has delivered all.
    std::size_t InfoCount()
    {
        // A marker answer that is always published shows the bus has delivered
        // everything before it.
        Answer(11, 1, {0x01});
        // The expected count grows with each call, because marker answers from earlier calls are
        // still in the recorder.
        EXPECT_TRUE(Published(kSteeringInfoMessage, eSX_CalibrationSteeringAngleResponse, ++m_markers));
        std::size_t n = 0;
        // The loop counts on the calibration ids being consecutive. The marker's own id falls
        // inside this range, which is why the markers are subtracted from the sum.
        for (int id = eSX_CalibrationSteeringAngleInfo; id <= eSX_CalibrationHydPumpKneesInfo; ++id)
            n += m_recorder->Count(kSteeringInfoMessage, id);
        return n - m_markers;
    }
    std::size_t m_markers = 0;
};

} // namespace

TEST_F(CalibrationPagesTest, EachDecodedAnswerPublishesItsRecordWithTheFieldsInPlace)
{
    Answer(11, 0, Floats({12.5f, -3.25f}));
    auto angle = Record_<SSX_CalibrationSteeringAngleInfo>(eSX_CalibrationSteeringAngleInfo);
    ASSERT_TRUE(angle);
    EXPECT_FLOAT_EQ(angle->m_Value[0], 12.5f);
    EXPECT_FLOAT_EQ(angle->m_Value[1], -3.25f);

    Answer(10, 4, Join({Floats({1.5f, 2.5f}), U32(7)}));
    auto manual = Record_<SSX_CalibrationELCManualOverrideInfo>(eSX_CalibrationELCManualOverrideInfo);
    ASSERT_TRUE(manual);
    EXPECT_FLOAT_EQ(manual->m_Value[0], 1.5f);
    EXPECT_FLOAT_EQ(manual->m_Value[1], 2.5f);
    EXPECT_EQ(manual->m_State, 7) << "the state follows the two floats";

    Answer(8, 13, Join({{0x03}, Floats({0.5f, 0.75f, 1.0f})}));
    auto knees = Record_<SSX_CalibrationHydPumpKneesInfo>(eSX_CalibrationHydPumpKneesInfo);
    ASSERT_TRUE(knees);
    EXPECT_EQ(knees->m_State, 3);
    EXPECT_FLOAT_EQ(knees->m_Value[2], 1.0f);

    // Page 7 carries each set together; the record keeps them pairwise.
    Answer(7, 5, Join({{0x02}, U32(11), Floats({1.0f, 2.0f}), U32(22), Floats({3.0f, 4.0f})}));
    // On the wire the order is state, count, two floats, count, two floats: 1 + 4 + 8 + 4 + 8 = 25
    // bytes. The first float of each set lands in m_First and the second in m_Second, so 3.0
    // becomes m_First[1].
    auto gain = Record_<SSX_CalibrationHydIntGainInfo>(eSX_CalibrationHydIntGainInfo);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->m_State, 2);
    EXPECT_EQ(gain->m_Count[0], 11);
    EXPECT_EQ(gain->m_Count[1], 22);
    EXPECT_FLOAT_EQ(gain->m_First[0], 1.0f);
    EXPECT_FLOAT_EQ(gain->m_First[1], 3.0f);
    EXPECT_FLOAT_EQ(gain->m_Second[0], 2.0f);
    EXPECT_FLOAT_EQ(gain->m_Second[1], 4.0f);

    struct FlagCase
    {
        std::uint8_t byte;
        std::uint32_t flag;
    } flags[] = {{0x02, 1}, {0x00, 0}, {0xFF, 1}};
    // All three cases publish under the same id. Waiting for the n-th message makes sure that Last
    // returns this case's answer and not the one before. The byte 0x02 shows that the flag is not
    // simply the lowest bit.
    std::size_t n = 0;
    for (const FlagCase& c : flags) {
        Answer(11, 1, {c.byte});
        ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_CalibrationSteeringAngleResponse, ++n));
        auto m = m_recorder->Last<SSX_CalibrationSteeringAngleResponseMessage>(kSteeringInfoMessage,
                                                                              eSX_CalibrationSteeringAngleResponse);
        EXPECT_EQ(m->m_pRecord->m_Flag, c.flag) << int(c.byte);
    }
}

TEST_F(CalibrationPagesTest, TheSteeringAndGainPagesKeepTheirRecordOverTwoAnswers)
{
    // Steering gain: command 8 before any command 0 carries seven zeros.
    Answer(12, 8, {0x04});
    // This pointer is kept to the end of the steering gain part, where it shows that the later
    // answers built their result elsewhere and did not write into the record already handed out.
    auto first = Record_<SSX_CalibrationPGainInfo>(eSX_CalibrationPGainInfo);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_State, 4);
    for (float v : first->m_Value)
        EXPECT_EQ(v, 0.0f);
    Answer(12, 0, Floats({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_recorder->Count(kSteeringInfoMessage, eSX_CalibrationPGainInfo), 1u) << "command 0 publishes nothing";
    Answer(12, 8, {0x05});
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_CalibrationPGainInfo, 2));
    auto second = m_recorder->Last<SSX_CalibrationPGainInfoMessage>(kSteeringInfoMessage, eSX_CalibrationPGainInfo);
    EXPECT_EQ(second->m_pRecord->m_State, 5);
    // The last of the seven floats stands for the whole set: it can be 7 only if command 0 was
    // stored and then carried into the record of the next command 8.
    EXPECT_FLOAT_EQ(second->m_pRecord->m_Value[6], 7.0f);
    EXPECT_EQ(first->m_State, 4) << "a published record never changes";

    // ELC steering: command 6 fills state and seven floats, each command 11
    // the last four and publishes.
    Answer(6, 6, Join({{0x09}, Floats({1, 2, 3, 4, 5, 6, 7})}));
    Answer(6, 11, Floats({8, 9, 10, 11}));
    Answer(6, 11, Floats({12, 13, 14, 15}));
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_CalibrationELCSteeringInfo, 2));
    auto elc = m_recorder->Last<SSX_CalibrationELCSteeringInfoMessage>(kSteeringInfoMessage,
                                                                      eSX_CalibrationELCSteeringInfo);
    EXPECT_EQ(elc->m_pRecord->m_State, 9);
    EXPECT_FLOAT_EQ(elc->m_pRecord->m_Value[0], 1.0f);
    EXPECT_FLOAT_EQ(elc->m_pRecord->m_Value[6], 7.0f);
    // Index 7 is the first value after the seven floats of command 6. The second command 11
    // replaced 8 with 12 there, while indices 0 to 6 kept what command 6 had stored.
    EXPECT_FLOAT_EQ(elc->m_pRecord->m_Value[7], 12.0f);
    EXPECT_FLOAT_EQ(elc->m_pRecord->m_Value[10], 15.0f);
}

TEST_F(CalibrationPagesTest, IgnoredCommandsAreSilentRejectedOnesAreLogged)
{
    struct Case
    {
        int page;
        int command;
        bool rejected;
    } cases[] = {
        {6, 0, false}, {6, 10, false}, {6, 12, true},  {7, 4, false},  {7, 6, true},  {8, 0, false},
        {8, 12, false}, {8, 2, true},  {8, 10, true},  {8, 16, true},  {10, 3, false}, {10, 5, true},
        {11, 2, true},  {12, 9, false}, {12, 10, true}, {12, 200, true},
    };
    for (const Case& c : cases) {
        // 32 data bytes are more than the longest decoded answer needs (29), so a case cannot end
        // up in the too-short branch by accident.
        Answer(c.page, c.command, Bytes(32, 0x11));
        char line[96];
        // The text holds both page and command in hex, for example 0x0C and 0xC8 for 12/200, so
        // the line of one case cannot satisfy another.
        std::snprintf(line, sizeof line, "Unknown or unexpected Calibration Packet Page-ID 0x%02X Command ID 0x%02X ",
                      c.page, c.command);
        EXPECT_EQ(Log().find(line) != std::string::npos, c.rejected) << c.page << "/" << c.command;
    }
    EXPECT_EQ(InfoCount(), 0u) << "neither ignored nor rejected commands publish";
}

TEST_F(CalibrationPagesTest, AnswersTooShortForTheirFieldsAreDroppedWithALogLine)
{
    struct Case
    {
        int page;
        int command;
        std::size_t needed; // data bytes after the command
    } cases[] = {{6, 6, 29}, {6, 11, 16}, {7, 5, 25}, {8, 13, 13}, {10, 4, 12}, {11, 0, 8}, {11, 1, 1},
                 {12, 0, 28}, {12, 8, 1}};
    for (const Case& c : cases) {
        // One byte less than needed tests the exact limit. For 6/6 that is 1 + 7 * 4 = 29 needed
        // and 28 sent; for 11/1 the answer has no data at all.
        Answer(c.page, c.command, Bytes(c.needed - 1, 0x42));
        char line[96];
        std::snprintf(line, sizeof line, "calibration answer page %d command %d too short", c.page, c.command);
        EXPECT_NE(Log().find(line), std::string::npos) << c.page << "/" << c.command;
    }
    EXPECT_EQ(InfoCount(), 0u);
    // The short command 0 of page 12 left the gain record as it was.
    Answer(12, 8, {0x01});
    // The short answer was filled with 0x42, so any float taken from it would be nonzero here.
    auto gain = Record_<SSX_CalibrationPGainInfo>(eSX_CalibrationPGainInfo);
    ASSERT_TRUE(gain);
    for (float v : gain->m_Value)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(CalibrationPagesTest, TheScriptedControllerAnswersACalibrationRequest)
{
    // The request goes out as a calibration packet and its answer comes back
    // through the port and the assembler.
    m_controller.calibrationAnswers[{11, 0}] = Floats({4.0f, 8.0f});
    // Unlike the other tests, this one does not build the answer packet itself: the scripted
    // controller looks it up by page and command, so the request has to carry 11 and 0 correctly.
    m_manager->SendCommand(0x4A, 11, 0);
    Tasks(2);
    auto angle = Record_<SSX_CalibrationSteeringAngleInfo>(eSX_CalibrationSteeringAngleInfo);
    ASSERT_TRUE(angle);
    EXPECT_FLOAT_EQ(angle->m_Value[1], 8.0f);
}
