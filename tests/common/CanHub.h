#ifndef TESTS_CANHUB_H
#define TESTS_CANHUB_H

// A stand-in for the two CAN buses: listens at both buses' device paths
// (inside the current root), takes any number of device connections and
// in-process nodes per bus, and passes every record from one of them to all
// the others on the bus (never back to its sender).
//
// On demand it drops, duplicates or delays frames, stops reading from the
// device connections of a bus (so their writes meet a full queue, EAGAIN),
// bridges bus 0 and bus 1, and keeps every frame it passed as a candump -L
// line. In-process nodes run on the hub's own thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CanHubFrame {
    int bus = 0;
    std::uint32_t id = 0;
    std::uint8_t length = 0;
    std::uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Where it came from: -1 a device connection, else the node's number.
    int origin = -1;

    std::uint32_t Pgn() const; // PS cleared for PDU1
    std::uint8_t Source() const { return static_cast<std::uint8_t>(id & 0xFF); }
    std::uint8_t Destination() const; // 255 for PDU2
};

class CCanHub;

// A node that lives inside the hub.
class ICanHubNode
{
public:
    virtual ~ICanHubNode() = default;
    // A frame on the node's bus (never one the node sent itself).
    virtual void OnFrame(CCanHub& hub, const CanHubFrame& frame) = 0;
};

class CCanHub
{
public:
    using Match = std::function<bool(const CanHubFrame&)>;

    CCanHub();
    ~CCanHub();
    CCanHub(const CCanHub&) = delete;
    CCanHub& operator=(const CCanHub&) = delete;

    bool IsListening() const { return m_listenFd[0] >= 0 && m_listenFd[1] >= 0; }

    // Puts a node on a bus; its number is returned (frames it sends carry it).
    int Attach(int bus, ICanHubNode* node);
    // Takes the node off its bus; returns once no call into it is under way.
    void Detach(int number);
    // A frame from a node (origin = its number) or from the test (-2).
    void Send(const CanHubFrame& frame);
    void Send(int bus, std::uint32_t id, std::vector<std::uint8_t> data, int origin = -2);
    // A raw record straight to the device connections of a bus.
    void SendRaw(int bus, const std::vector<std::uint8_t>& record);

    // The next count frames that match are dropped, duplicated, or held
    // back delayMs on the CAN clock.
    void DropNext(Match match, int count = 1);
    void DuplicateNext(Match match, int count = 1);
    void DelayNext(Match match, int delayMs, int count = 1);
    // Forgets the drops, duplicates and delays not yet used.
    void ClearFaults();
    // While paused, nothing is read from the bus's device connections.
    void PauseReading(int bus, bool paused);
    // Frames of one bus are passed to the other as well.
    void SetBridge(bool on);

    // Device connections of a bus.
    int ClientCount(int bus);
    bool WaitForClients(int bus, int count, int timeoutMs = 5000);
    // Closes every device connection (as a peer that went away).
    void DropClients();

    // Every frame passed so far (in order), and its candump -L lines.
    std::vector<CanHubFrame> Frames();
    std::vector<std::string> CandumpLines();
    // Waits (real time, up to timeoutMs) for a passed frame at index from or
    // later that matches; its index, or -1.
    int WaitFor(Match match, std::size_t from = 0, int timeoutMs = 5000);
    // Waits until the hub has passed on everything written to it so far and
    // its nodes have answered (a pass of the hub that found nothing to do).
    bool Settle(int timeoutMs = 5000);
    // Records from device connections that were not 26 bytes (ignored).
    int BadRecordCount();

private:
    struct Rule {
        Match match;
        int count;
        int delayMs;
        int kind; // 0 drop, 1 duplicate, 2 delay
    };
    struct Client {
        int fd;
        int bus;
    };
    struct Held {
        CanHubFrame frame;
        std::uint64_t dueMs;
    };
    struct NodeEntry {
        int bus;
        ICanHubNode* node;
    };

    void Run();
    void Wake();
    void Route(CanHubFrame frame, bool bridged);     // on the hub thread
    void Deliver(const CanHubFrame& frame);           // on the hub thread
    std::string CandumpLine(const CanHubFrame& frame) const;

    int m_listenFd[2] = {-1, -1};
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    bool m_stop = false;

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nodeCalls = 0; // calls into nodes under way (guarded by m_lock)
    std::vector<Client> m_clients;
    std::vector<NodeEntry> m_nodes;
    std::deque<CanHubFrame> m_inbox;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> m_rawInbox;
    std::vector<Rule> m_rules;
    std::vector<Held> m_held;
    std::vector<CanHubFrame> m_passed;
    std::vector<std::string> m_candump;
    bool m_paused[2] = {false, false};
    bool m_bridge = false;
    bool m_dropClients = false;
    int m_currentClientFd = -1;
    long long m_passesStarted = 0;
    int m_settling = 0;
    long long m_lastIdlePass = -1;
    int m_badRecords = 0;
    long long m_sent = 0;
    long long m_handled = 0;
};

#endif
