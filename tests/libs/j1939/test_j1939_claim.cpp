// Address claim: the claim frame, the 250 ms before it stands, contention
// with lower and higher NAMEs for a stack that can pick another address and
// for one that cannot, requests and acknowledgements; a bus whose device is
// not there claims once it comes.

#include "J1939Bench.h"
#include "libs/j1939/J1939Nodes.h"

#include <cstdio>

namespace {

using J1939Claim = J1939Bench;

// The display's NAME as the CAN manager sets it up: identity, the build's
// manufacturer code, function 130, industry group 2, arbitrary address capable.
std::uint64_t DisplayName(bool arbitraryCapable = true)
{
    return TestName(J1939Bench::kIdentity, PELVAN_J1939_MANUFACTURER_CODE, 130, arbitraryCapable);
}

const std::uint64_t kLowName = TestName(77, 100, 128); // below the display's: no AAC bit, lower function

} // namespace

TEST_F(J1939Claim, ABusWithoutItsDeviceClaimsNothingUntilTheDeviceComes)
{
    // Absent: a device that is not open, or none in the table at all.
    for (const bool none : {false, true}) {
        SCOPED_TRACE(none ? "no device" : "a device not open");
        devices[1].present = false;
        CanSetFrameDevice(1, none ? nullptr : &devices[1]);
        Start(1);
        for (int i = 0; i < 50; ++i)
            Step(1, 10);
        EXPECT_EQ(0, J1939_GetState(1));
        EXPECT_EQ(0, devices[1].writeCalls);
        EXPECT_EQ(0, CountLines("can write error"));
        const std::uint8_t one[1] = {1};
        EXPECT_FALSE(J1939_Send(1, 0xFF10, 6, one, 1));

        // The device comes: the claim goes out and stands 250 ms later.
        devices[1].present = true;
        CanSetFrameDevice(1, &devices[1]);
        Step(1, 10);
        const auto frames = devices[1].Take();
        ASSERT_EQ(1u, frames.size());
        EXPECT_EQ(0x18EEFFBBu, frames[0].id);
        Step(1, 250);
        EXPECT_EQ(2, J1939_GetState(1));
        EXPECT_EQ(0, CountLines("can write error"));
        devices[1].writeCalls = 0;
    }
}

TEST_F(J1939Claim, TheClaimCarriesTheNameAndStandsAfter250Ms)
{
    Start(0);
    EXPECT_EQ(0, J1939_GetState(0));
    Step(0, 0);
    auto frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18EEFFBBu, frames[0].id);
    EXPECT_EQ(NameBytes(DisplayName()), frames[0].data);
    if (PELVAN_J1939_MANUFACTURER_CODE == 1024) {
        EXPECT_EQ((Bytes{0x45, 0x23, 0x01, 0x80, 0x00, 0x82, 0x00, 0xA0}), frames[0].data);
    }
    EXPECT_EQ(DisplayName(), J1939_GetName(0));
    EXPECT_EQ(1, J1939_GetState(0));
    ASSERT_EQ(1u, addressChanges.size());
    EXPECT_EQ(0xBB, addressChanges[0].address);

    // Nothing is sent until the claim stands.
    const std::uint8_t one[1] = {1};
    EXPECT_FALSE(J1939_Send(0, 0xFF10, 6, one, 1));
    Step(0, 249);
    EXPECT_EQ(1, J1939_GetState(0));
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_TRUE(events.empty());
    Step(0, 1);
    EXPECT_EQ(2, J1939_GetState(0));
    EXPECT_EQ(1, CountLines("14 CAN0: address 187 claimed"));
    // The application is asked for its identification, as by a request.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(eJ1939Request, events[0].kind);
    EXPECT_EQ(0xFEDA, events[0].value);
    EXPECT_EQ(255, events[0].source);
    EXPECT_EQ((Bytes{0xDA, 0xFE, 0x00}), events[0].data);
    EXPECT_TRUE(J1939_Send(0, 0xFF10, 6, one, 1));
    frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18FF10BBu, frames[0].id);
    EXPECT_EQ((Bytes{1}), frames[0].data);
}

TEST_F(J1939Claim, ALowerNameTakesTheAddressAndTheDisplayClaimsAnotherAfterItsDelay)
{
    StartClaimed(0);
    addressChanges.clear();
    devices[0].Queue(Id(6, 0xEE, 0xFF, 0xBB), NameBytes(kLowName));
    Step(0, 1);
    // One more claim from the contested address, then a new address.
    auto frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18EEFFBBu, frames[0].id);
    EXPECT_EQ(NameBytes(DisplayName()), frames[0].data);
    EXPECT_EQ(3, J1939_GetState(0));
    const std::uint8_t next = J1939_NextRandom(0xBB, 128, 207);
    EXPECT_EQ(137, next);
    EXPECT_EQ(next, J1939_GetOwnAddress(0));
    ASSERT_EQ(1u, addressChanges.size());
    EXPECT_EQ(next, addressChanges[0].address);
    ASSERT_EQ(1, CountLines("6 CAN0: address 187 lost to a lower NAME; claiming 137 after "));
    int delay = -1;
    for (const std::string& line : lines)
        if (line.find("lost to a lower NAME") != std::string::npos)
            std::sscanf(line.c_str(), "6 CAN0: address 187 lost to a lower NAME; claiming 137 after %d ms", &delay);
    ASSERT_GE(delay, 0);
    EXPECT_LE(delay, 153);
    // The claim application sees the rival's claim as a frame.
    ASSERT_EQ(1u, EventsOf(eJ1939Frame).size());
    EXPECT_EQ(0xEE00, EventsOf(eJ1939Frame)[0].pgn);

    // The new address is claimed once the delay has passed, and stands 250 ms later.
    const std::uint64_t lost = clock.now;
    frames.clear();
    for (int ms = 0; ms < 200 && frames.empty(); ++ms) {
        Step(0, 1);
        frames = devices[0].Take();
    }
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18EEFF89u, frames[0].id);
    EXPECT_EQ(NameBytes(DisplayName()), frames[0].data);
    EXPECT_EQ(lost + static_cast<std::uint64_t>(delay > 0 ? delay : 1), frames[0].atMs);
    EXPECT_EQ(1, J1939_GetState(0));
    Step(0, 249);
    EXPECT_EQ(1, J1939_GetState(0));
    Step(0, 1);
    EXPECT_EQ(2, J1939_GetState(0));
    EXPECT_EQ(137, J1939_GetOwnAddress(0));
}

TEST_F(J1939Claim, AHigherNameLosesTheContest)
{
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        if (state == 1) {
            Start(0);
            Step(0, 0);
            devices[0].Take();
        }
        addressChanges.clear();
        devices[0].Queue(Id(6, 0xEE, 0xFF, 0xBB), NameBytes(~0ull));
        Step(0, 1);
        const auto frames = devices[0].Take();
        ASSERT_EQ(1u, frames.size());
        EXPECT_EQ(0x18EEFFBBu, frames[0].id);
        EXPECT_EQ(NameBytes(DisplayName()), frames[0].data);
        EXPECT_EQ(state, J1939_GetState(0));
        EXPECT_EQ(0xBB, J1939_GetOwnAddress(0));
        EXPECT_EQ(1u, addressChanges.size()) << "the claim is told again";
        StartClaimed(0);
    }
}

TEST_F(J1939Claim, AStackThatCannotPickAnotherAddressEndsAt254AndStaysSilent)
{
    StartClaimed(0, 0xBB, false);
    EXPECT_EQ(DisplayName(false), J1939_GetName(0));
    addressChanges.clear();
    devices[0].Queue(Id(6, 0xEE, 0xFF, 0xBB), NameBytes(kLowName));
    Step(0, 1);
    auto frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18EEFFBBu, frames[0].id);
    EXPECT_EQ(NameBytes(DisplayName(false)), frames[0].data);
    EXPECT_EQ(254, J1939_GetOwnAddress(0));
    EXPECT_EQ(3, J1939_GetState(0));
    EXPECT_TRUE(addressChanges.empty());
    EXPECT_EQ(1, CountLines("6 CAN0: address 187 lost to a lower NAME; claiming 254 after 0 ms"));

    // Neither time nor a request for the claims makes it speak again.
    events.clear();
    devices[0].Queue(Id(6, 0xEA, 0xFF, 0x80), {0x00, 0xEE, 0x00});
    for (int i = 0; i < 30; ++i)
        Step(0, 100);
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_EQ(3, J1939_GetState(0));
    EXPECT_TRUE(events.empty());
    const std::uint8_t one[1] = {1};
    EXPECT_FALSE(J1939_Send(0, 0xFF10, 6, one, 1));
}

TEST_F(J1939Claim, RequestsAreReportedAndAnsweredAsTheApplicationSays)
{
    StartClaimed(0);
    // A request for the claims, to everyone: the display claims again.
    devices[0].Queue(Id(6, 0xEA, 0xFF, 0x80), {0x00, 0xEE, 0x00});
    Step(0, 1);
    auto frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18EEFFBBu, frames[0].id);
    ASSERT_EQ(1u, EventsOf(eJ1939Request).size());
    EXPECT_EQ(0xEE00, EventsOf(eJ1939Request)[0].value);
    EXPECT_EQ(0x80, EventsOf(eJ1939Request)[0].source);

    // A request to the display is acknowledged when the application says
    // so (1), refused (0), or left to it (3).
    struct Case {
        int answer;
        Bytes ack; // empty: no acknowledgement
    } cases[] = {
        {1, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xE5, 0xFE, 0x00}},
        {0, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xE5, 0xFE, 0x00}},
        {3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        devices[0].Queue(Id(6, 0xEA, 0xBB, 0x80), {0xE5, 0xFE, 0x00});
        devices[0].Queue(Id(6, 0xEA, 0x90, 0x80), {0xE5, 0xFE, 0x00}); // to another node: not seen
        events.clear();
        Step(0, 1);
        frames = devices[0].Take();
        ASSERT_EQ(c.ack.empty() ? 0u : 1u, frames.size());
        if (!c.ack.empty()) {
            EXPECT_EQ(0x18E8FFBBu, frames[0].id);
            EXPECT_EQ(c.ack, frames[0].data);
        }
        ASSERT_EQ(1u, EventsOf(eJ1939Request).size());
        EXPECT_EQ(0xFEE5, EventsOf(eJ1939Request)[0].value);
    }

    // Time and date: seconds x 4, minutes, hours, month, day x 4, year - 1985.
    ASSERT_TRUE(J1939_SendTimeDate(0, 2024, 5, 17, 13, 45, 30));
    frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0x18FEE6BBu, frames[0].id);
    EXPECT_EQ((Bytes{120, 45, 13, 5, 68, 39, 0xFF, 0xFF}), frames[0].data);
}
