#ifndef TESTS_CANPERSONAS_H
#define TESTS_CANPERSONAS_H

// Nodes that live on the test hub (CCanHub) and speak enough J1939 to test
// the display's stack against: a generic node that claims an address (and
// contests it), answers requests, sends and receives by broadcast, RTS/CTS
// and ISO 15765 transport, with faults on demand; and a node that sends an
// identification text when asked for it.
//
// They run on the hub's thread; their settings and records are guarded, so
// a test sets and reads them from its own thread.

#include "CanHub.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct CanPersonaMessage {
    int pgn = 0;
    std::uint8_t source = 0;
    std::uint8_t destination = 255;
    std::vector<std::uint8_t> data;
    int way = 0; // 0 single frame, 1 broadcast, 2 RTS/CTS, 3 ISO 15765
};

class CCanGenericNode : public ICanHubNode
{
public:
    // Faults, set before the exchange they affect.
    struct Faults {
        int losePacket = 0;     // receiving RTS/CTS or BAM: this packet is lost, once
        int ctsWindow = 0;      // receiving RTS/CTS: packets asked for per CTS (0: all)
        bool ignoreRts = false; // receiving: no answer to an RTS
        bool abortRts = false;  // receiving: an RTS is answered with an abort
        bool noEndAck = false;  // receiving: no end-of-message acknowledgement
        bool repeatPacket = false;// sending RTS/CTS: the first packet of each window goes twice
        bool stallAfterCts = false; // sending: packets after the first CTS are not sent
        int isoSkipSequence = 0; // sending ISO 15765: the n-th consecutive frame is left out (0: none)
    };

    CCanGenericNode(CCanHub& hub, int bus, std::uint64_t name, std::uint8_t address);
    ~CCanGenericNode() override;

    // Sends the address claim.
    void Claim();
    std::uint8_t Address();
    std::uint64_t Name() const { return m_name; }
    void SetFaults(const Faults& faults);

    // Sends a message of any length to a destination (255: everyone): one
    // frame, BAM, RTS/CTS, or ISO 15765 when pgn is 0xDA00.
    void SendMessage(int pgn, std::uint8_t destination, const std::vector<std::uint8_t>& data);

    // Whole messages received (addressed to the node or to everyone).
    std::vector<CanPersonaMessage> Received();
    bool WaitForReceived(std::size_t count, int timeoutMs = 5000);
    // Results of the node's own sends: acknowledged, aborted by the peer.
    int SendsAcknowledged();
    int SendsAborted();

    void OnFrame(CCanHub& hub, const CanHubFrame& frame) override;

protected:
    // Called (without the node's lock) for each request addressed to the node
    // or to everyone; the default answers requests for the address claim.
    virtual void OnRequest(int pgn, std::uint8_t from);
    void Frame(int pgn, std::uint8_t destination, const std::vector<std::uint8_t>& data);
    // Each whole message as it is stored, with the node's lock held: a node
    // that answers keeps it and answers once its OnFrame has returned.
    virtual void OnStored(const CanPersonaMessage& /*message*/) {}

    CCanHub& m_hub;
    const int m_bus;
    const std::uint64_t m_name;
    int m_number = -1;

private:
    struct Receiving {
        bool active = false;
        bool iso = false;
        int pgn = 0;
        int size = 0;
        int next = 1;
        int windowEnd = 0;
        int isoSequence = 1;
        bool lost = false;
        std::vector<std::uint8_t> data;
    };
    struct Sending {
        bool active = false;
        bool iso = false;
        int pgn = 0;
        std::uint8_t peer = 0;
        std::vector<std::uint8_t> data;
        bool ctsSeen = false;
    };

    void Store(const CanPersonaMessage& m);
    void SendCts(std::uint8_t peer, Receiving& r);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<std::uint8_t> m_address;
    std::atomic<bool> m_claimed{false};
    Faults m_faults;
    std::vector<CanPersonaMessage> m_received;
    Receiving m_rx[256];      // by sender (RTS/CTS and ISO 15765)
    Receiving m_rxBroadcast[256];
    Sending m_tx;
    int m_acknowledged = 0;
    int m_aborted = 0;
};

// A node that answers a request for PGN 0xFEDA (to it or to everyone) with
// its identification text, by broadcast.
class CCanIdentifyingNode : public CCanGenericNode
{
public:
    CCanIdentifyingNode(CCanHub& hub, int bus, std::uint64_t name, std::uint8_t address, std::string payload);
    // Off the bus before its own members go.
    ~CCanIdentifyingNode() override { m_hub.Detach(m_number); }
    int IdentificationsSent();

protected:
    void OnRequest(int pgn, std::uint8_t from) override;

private:
    std::string m_payload;
    std::mutex m_countLock;
    int m_sent = 0;
};

// A NAME from its fields.
std::uint64_t CanTestName(std::uint32_t identity, std::uint32_t manufacturer, std::uint32_t function,
                          std::uint32_t vehicleSystem = 0, bool arbitraryCapable = false, std::uint32_t industryGroup = 2);

#endif
