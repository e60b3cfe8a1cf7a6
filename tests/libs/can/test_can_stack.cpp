// Address claim, requests and the nodes the ports learn, on the test hub.

#include "CanTestBench.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The copy covers f.length bytes, so comparing two results checks the length as well as the
// contents.
std::vector<std::uint8_t> Bytes(const CanHubFrame& f)
{
    return std::vector<std::uint8_t>(f.data, f.data + f.length);
}

const std::uint64_t kLowName = CanTestName(77, 100, 128, 5); // far below the display's (industry group 2, AAC)

} // namespace

// The identifiers read as J1939: 0x18EEFFBB is priority 6, PF 0xEE (address claimed), destination
// 0xFF for every node, source 0xBB. Bus 1 claims the same way from 0xBC.
TEST_F(CanBench, BothBusesClaimTheirPreferredAddressesAfter250Ms)
{
    Step();
    // WaitFor gives the index of the matching frame in hub->Frames(), negative when none came, so
    // it has to be checked before it is used as an index.
    const int on0 = hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EEFFBB); });
    const int on1 = hub->WaitFor([](const CanHubFrame& f) { return Is(f, 1, 0x18EEFFBC); });
    ASSERT_GE(on0, 0);
    ASSERT_GE(on1, 0);
    const CanHubFrame claim = hub->Frames()[on0];
    ASSERT_EQ(8, claim.length);
    const std::uint64_t name = J1939_GetName8(claim.data);
    EXPECT_EQ(name, J1939_GetName(0));
    EXPECT_EQ(130u, J1939_NameGetFunction(name));
    // Bit 63 marks a node that may move to another address, and the three bits below it hold the
    // industry group.
    EXPECT_EQ(1u, name >> 63);
    EXPECT_EQ(2u, (name >> 60) & 7);

    // Sends fail until the claim stands.
    const std::uint8_t one[1] = {1};
    EXPECT_FALSE(J1939_Send(0, 0xFF10, 6, one, 1));
    // After 240 ms the claim is still pending (state 1). Ten more complete the 250 ms, and state 2
    // lets the same send that failed above succeed.
    Step(240);
    EXPECT_EQ(1, J1939_GetState(0));
    Step(10);
    EXPECT_EQ(2, J1939_GetState(0));
    EXPECT_EQ(2, J1939_GetState(1));
    EXPECT_TRUE(J1939_Send(0, 0xFF10, 6, one, 1));

    manager->RequestAddressClaims();
    const int request = hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EAFFBB); });
    ASSERT_GE(request, 0);
    // A request carries the wanted PGN low byte first, so 0x00EE00 travels as 00 EE 00.
    EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0xEE, 0x00}), Bytes(hub->Frames()[request]));
}

// In a contest for one address the numerically lower NAME wins, so the display has to give up 0xBB
// and claim another address.
TEST_F(CanBench, ALowerNameTakesTheAddressAndTheDisplayMovesAfterItsDelay)
{
    CCanGenericNode rival(*hub, 0, kLowName, 0xBB);
    ClaimBoth();
    // Taken after ClaimBoth, so the display's first claim of 0xBB is not mistaken for its answer
    // to the rival.
    const std::size_t mark = hub->Frames().size();
    rival.Claim();
    hub->Settle();
    Step(1); // the display answers once more from 0xBB, then waits
    const auto frames = hub->Frames();
    int again = -1;
    // The rival claims 0xBB under the very same identifier. Origin -1 tells the display's own
    // frames apart, and the loop keeps the index of the last one.
    for (std::size_t i = mark; i < frames.size(); ++i)
        if (Is(frames[i], 0, 0x18EEFFBB) && frames[i].origin == -1)
            again = static_cast<int>(i);
    ASSERT_GE(again, 0) << "no last claim from 0xBB";
    // State 3 is the wait between losing an address and claiming the next. The new address, 137
    // (0x89), can already be read here although its claim has not been sent.
    EXPECT_EQ(3, J1939_GetState(0));
    EXPECT_EQ(137, J1939_GetOwnAddress(0));
    EXPECT_EQ(0xBC, J1939_GetOwnAddress(1)) << "the other bus is not touched";

    // The claim of 137 goes out once the first delay (142 ms) has passed.
    const std::uint64_t lost = Platform::CanClock::NowMs() - 1;
    // With a time-out of 0 WaitFor just looks at the frames already there. StepUntil moves the
    // test clock on, in steps of 1 ms to keep the measured delay exact.
    ASSERT_TRUE(StepUntil([&] { return hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EEFF89); }, mark, 0) >= 0; },
                          400, 1));
    const std::uint64_t waited = Platform::CanClock::NowMs() - lost;
    EXPECT_GE(waited, 142u);
    // The 2 ms of slack allow for the steps in which the loss and the new claim are noticed.
    EXPECT_LE(waited, 144u);
    ASSERT_TRUE(StepUntil([] { return J1939_GetState(0) == 2; }, 400));
    EXPECT_EQ(137, J1939_GetOwnAddress(0));
    EXPECT_EQ(0xBB, rival.Address());

    // The node is known on bus 0 with its NAME.
    CanRemoteDevice* device = manager->FindDevice(0xBB);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kLowName, device->GetName());
    EXPECT_TRUE(device->IsOnline());
}

TEST_F(CanBench, AHigherNameLosesTheContest)
{
    // With every bit set this is the largest NAME there can be, so it cannot win against the
    // display.
    const std::uint64_t high = ~0ull;
    CCanGenericNode rival(*hub, 1, high, 0xBC);
    ClaimBoth();
    const std::size_t mark = hub->Frames().size();
    rival.Claim();
    Step();
    EXPECT_EQ(0xBC, J1939_GetOwnAddress(1));
    EXPECT_EQ(2, J1939_GetState(1));
    // The display defends its address by sending its claim once more. The search starts at mark
    // and asks for origin -1, because the rival's claim has the same identifier.
    EXPECT_GE(hub->WaitFor([](const CanHubFrame& f) { return Is(f, 1, 0x18EEFFBC) && f.origin == -1; }, mark), 0);
    // 254 is the J1939 null address, which a node without an address of its own uses.
    EXPECT_EQ(254, rival.Address()) << "the persona gave way";
}

// Address 0x80 is used on both buses at once. That is no contest, since each bus has its own
// addresses, but a look-up over both has to choose.
TEST_F(CanBench, EveryClaimerBecomesADeviceFoundOnBus1First)
{
    const std::uint64_t nameA = CanTestName(1, 200, 128, 3);
    const std::uint64_t nameB = CanTestName(2, 200, 128, 3); // same but for the identity
    const std::uint64_t nameC = CanTestName(3, 201, 129, 4);
    CCanGenericNode a0(*hub, 0, nameA, 0x80);
    CCanGenericNode b1(*hub, 1, nameB, 0x80);
    CCanGenericNode c0(*hub, 0, nameC, 0x81);
    ClaimBoth();
    a0.Claim();
    b1.Claim();
    c0.Claim();
    Step();

    CanRemoteDevice* found = manager->FindDevice(0x80);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(1, found->GetPort()->GetBus());
    EXPECT_EQ(nameB, found->GetName());
    // Asking the port itself reaches the bus 0 node that the manager's look-up passes over.
    EXPECT_EQ(manager->GetPort(0)->FindDevice(0x80)->GetName(), nameA);
    // Identity and instances are not compared.
    CanRemoteDevice* byName = manager->FindDeviceByName(CanTestName(999, 200, 128, 3));
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ(1, byName->GetPort()->GetBus());
    // This overload takes the NAME as its low and high 32 bits. Even with a0's exact NAME it
    // returns the bus 1 device, because the identity does not count.
    EXPECT_EQ(byName, manager->FindDeviceByName(static_cast<std::uint32_t>(nameA), static_cast<std::uint32_t>(nameA >> 32)));
    CanRemoteDevice* c = manager->FindDeviceByName(nameC);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0x81, c->GetAddress());
    EXPECT_EQ(201u, c->GetManufacturer());
    EXPECT_EQ(129u, c->GetFunction());
    EXPECT_EQ(4u, c->GetVehicleSystem());
    // Vehicle system 4 differs from that of a0 and b1, so nothing matches.
    EXPECT_EQ(nullptr, manager->FindDeviceByName(CanTestName(1, 200, 128, 4)));
    EXPECT_EQ(nullptr, manager->FindDevice(0x82));

    // A node that sends without claiming is not known.
    hub->Send(0, 0x18FF2299, {1, 2, 3});
    Step();
    EXPECT_EQ(nullptr, manager->FindDevice(0x99));

    // Going offline, and back on with the next claim (a new NAME is taken).
    c->SetOnline(false);
    EXPECT_FALSE(c->IsOnline());
    // The identity sits in the lowest bits of the NAME, so identity 2 beats c0's 3 and takes
    // address 0x81.
    CCanGenericNode c2(*hub, 0, CanTestName(2, 201, 129, 4), 0x81);
    c2.Claim();
    Step();
    // The pointer c from before is still good: the claim updates the device known at that address
    // instead of replacing it.
    EXPECT_TRUE(c->IsOnline());
    EXPECT_EQ(2u, J1939_NameGetIdentity(c->GetName()));
    EXPECT_EQ(254, c0.Address()) << "the old owner gave way";
}

TEST_F(CanBench, ADeviceQueuesAtMost101MessagesOncePerFrame)
{
    CCanGenericNode node(*hub, 0, kLowName, 0x90);
    ClaimBoth();
    node.Claim();
    Step();
    CanRemoteDevice* device = manager->FindDevice(0x90);
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(device->HasMessages()) << "the claim itself is not queued";
    // 102 messages are one more than the queue holds. Steps after every 20th let the stack take
    // them in batches, and the step after the loop takes the last two.
    for (int i = 1; i <= 102; ++i) {
        hub->Send(0, 0x18FF0090, {static_cast<std::uint8_t>(i)}, -2);
        if (i % 20 == 0)
            Step();
    }
    Step();
    EXPECT_EQ(101u, device->QueuedCount());
    // Reading starts at 2 because message 1, the oldest, made room for message 102.
    for (int i = 2; i <= 102; ++i) {
        // TakeMessage hands over ownership of a raw pointer, and null means the queue is empty.
        std::unique_ptr<CanMessage> m(device->TakeMessage());
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(0xFF00, m->GetPgn());
        EXPECT_EQ(i, m->GetData()[0]);
    }
    EXPECT_EQ(nullptr, device->TakeMessage());

    // A request to the display, a single ISO 15765 frame, a PDU1 message:
    // each queued once, with its own bytes.
    hub->Send(0, 0x18EABB90, {0x00, 0xEF, 0x00});
    hub->Send(0, 0x18DABB90, {0x03, 0xAA, 0xBB, 0xCC});
    hub->Send(0, 0x18EFBB90, {8, 1, 2, 3, 4, 5, 6, 7});
    Step();
    ASSERT_EQ(3u, device->QueuedCount());
    std::unique_ptr<CanMessage> request(device->TakeMessage());
    // For a PDU1 identifier the second byte is the destination, not part of the PGN, so 0x18EABB90
    // is queued as 0xEA00.
    EXPECT_EQ(0xEA00, request->GetPgn());
    EXPECT_EQ(3, request->GetLength());
    std::unique_ptr<CanMessage> iso(device->TakeMessage());
    EXPECT_EQ(0xDA00, iso->GetPgn());
    // The ISO 15765 length byte 0x03 stays in the message, so three data bytes give a length of 4.
    EXPECT_EQ(4, iso->GetLength());
    EXPECT_EQ(0x03, iso->GetData()[0]);
    std::unique_ptr<CanMessage> pdu1(device->TakeMessage());
    EXPECT_EQ(0xEF00, pdu1->GetPgn());
    EXPECT_EQ(0, pdu1->GetDestination());
}

TEST_F(CanBench, RequestsAndAcknowledgements)
{
    CCanGenericNode node(*hub, 0, kLowName, 0x90);
    // This step sends the display's claim but does not let it stand, which is the state the next
    // frame needs.
    Step();
    // Before the claim stands, a frame to the display is answered negatively.
    hub->Send(0, 0x18EFBB90, {1, 2, 3, 4, 5, 6, 7, 8});
    Step();
    const int nack = hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18E8FFBB); });
    ASSERT_GE(nack, 0);
    // Control byte 1 is a negative acknowledgement. The last three bytes name the refused PGN low
    // byte first, with the display's address in its low byte.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0xFF, 0xFF, 0xFF, 0xFF, 0xBB, 0xEF, 0x00}), Bytes(hub->Frames()[nack]));
    ClaimBoth();

    // A global request for the claim: both ... the display claims again.
    const std::size_t mark = hub->Frames().size();
    node.SendMessage(0xEA00, 255, {0x00, 0xEE, 0x00});
    Step();
    EXPECT_GE(hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EEFFBB) && f.origin == -1; }, mark), 0);
    // Nothing is acknowledged once the display takes its messages.
    EXPECT_LT(hub->WaitFor([](const CanHubFrame& f) { return f.id == 0x18E8FFBB; }, mark, 0), 0);

    // A device's own requests go to its address.
    node.Claim();
    Step();
    manager->FindDevice(0x90)->RequestPgn(0xFEDA);
    const int req = hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EA90BB); }, mark);
    ASSERT_GE(req, 0);
    EXPECT_EQ((std::vector<std::uint8_t>{0xDA, 0xFE, 0x00}), Bytes(hub->Frames()[req]));
}

TEST_F(CanBench, TheThreadServicesTheBusesOnItsOwn)
{
    // No Step is called in this test: the manager's own thread has to send the claims while real
    // time passes.
    Platform::CanClock::UseReal();
    manager->Start();
    EXPECT_GE(hub->WaitFor([](const CanHubFrame& f) { return Is(f, 0, 0x18EEFFBB); }), 0);
    EXPECT_GE(hub->WaitFor([](const CanHubFrame& f) { return Is(f, 1, 0x18EEFFBC); }), 0);
    EXPECT_TRUE(manager->StopAndWait(5000));
    EXPECT_GT(manager->GetPassCount(), 0);
}

namespace {

// Counts the devices the ports add, for a test to wait on.
class AddedCounter : public ICanPortListener
{
public:
    // Runs on the manager's thread while the test waits on its own, so the count changes under the
    // lock.
    void OnDeviceAdded(CanRemoteDevice*) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate is checked again after each wake-up, and its value is the result, so false
        // means the count was not reached in 10 seconds. The count runs from construction and is
        // not reset.
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_count >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

} // namespace

TEST_F(CanBench, LookUpsRaceTheThreadThatAddsDevices)
{
    Platform::CanClock::UseReal();
    AddedCounter added;
    // Both listeners are added before the thread starts, so no added device goes uncounted.
    manager->GetPort(0)->AddListener(&added);
    manager->GetPort(1)->AddListener(&added);
    manager->Start();
    std::vector<std::unique_ptr<CCanGenericNode>> nodes;
    // Addresses run from 0x60 to 0x73, even ones on bus 0 and odd ones on bus 1, all with
    // manufacturer 50, which the reader checks for.
    for (int i = 0; i < 20; ++i)
        nodes.push_back(std::make_unique<CCanGenericNode>(*hub, i % 2, CanTestName(i, 50, 128, 1),
                                                          static_cast<std::uint8_t>(0x60 + i)));
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int i = 0; i < 20; ++i) {
                if (CanRemoteDevice* d = manager->FindDevice(static_cast<std::uint8_t>(0x60 + i))) {
                    seen += d->IsOnline() && J1939_NameGetManufacturer(d->GetName()) == 50;
                    // The result does not matter. The call reads the queue while the manager's
                    // thread may be filling it.
                    d->HasMessages();
                }
            }
            manager->FindDeviceByName(CanTestName(0, 50, 128, 1));
            for (int bus = 0; bus < 2; ++bus)
                manager->GetPort(bus)->GetDevices();
        }
    });
    for (auto& n : nodes) {
        // The claim has to come first, since a sender that has not claimed is not known as a
        // device.
        n->Claim();
        n->SendMessage(0xFF30, 255, {1, 2, 3});
    }
    const bool all = added.WaitFor(20);
    // The reader goes on until it has found an added device at least once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // When the devices never arrived this wait is skipped, as it could not succeed either.
    while (all && seen.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    // The thread is joined before any check, because destroying a thread that can still be joined
    // ends the program.
    reader.join();
    EXPECT_TRUE(all);
    EXPECT_GT(seen.load(), 0);
    // The manager's thread is stopped before the listeners are removed, so it can no longer call
    // added, which lives on this stack.
    EXPECT_TRUE(manager->StopAndWait(5000));
    manager->GetPort(0)->RemoveListener(&added);
    manager->GetPort(1)->RemoveListener(&added);
}
