#ifndef CORE_FWUPLOAD_ECUUPLOAD_H
#define CORE_FWUPLOAD_ECUUPLOAD_H

// Reprogramming a product-control ECU over the raw bus while the system is
// suspended (the CAN manager leaves the buses alone):
// - SJ1939Frame and CUploadFrameLink: frames as the uploader builds them,
//   packed into 29-bit identifiers and written, or read and unpacked;
// - CTargetNodeManager: claims the programming-tool address 0xFA and finds
//   the one node whose NAME fits the hardware id of the firmware file;
// - CKeltoUploader: the DM14 / DM15 / DM16 sequence (program ID, seed and
//   key, one write and one connection-mode transfer per block, checksum
//   verification, completion), with the ECU's answers decoded.
//
// Deadlines are kept on a monotonic millisecond clock (the CAN clock), so a
// change of the wall clock or midnight does not hold an upload up. Failures
// are a log line and a translated text kept by the failing object; nothing
// throws. The seed-to-key rule is the target family's secret: it is given
// to the uploader (SetEcuKeyRule installs the program's rule); without one
// the upload ends with a clear text once the ECU offers its seed.

#include <QString>

#include <cstdint>
#include <functional>

class QObject;
class CSRecordFile;
class CanRemoteDevice;

enum EEcuUploadEvent {
    eUploadProgressEvent = 2000,
    eUploadFinishedEvent = 2001,
    eTargetConnectedEvent = 2002,
    eTargetVerifiedEvent = 2004,
};

// The 16-bit key the target accepts for a 16-bit seed.
using EcuKeyRule = std::function<std::uint16_t(std::uint16_t seed)>;
// The program's rule, empty until the program installs one (the rule is
// not built into the display).
void SetEcuKeyRule(EcuKeyRule rule);
EcuKeyRule GetEcuKeyRule();

// Milliseconds of the monotonic clock the upload deadlines use.
std::uint64_t EcuUploadNowMs();

struct SJ1939Frame {
    std::uint8_t priority = 6;
    std::uint8_t dataPage = 0;
    std::uint8_t pduFormat = 0;
    std::uint8_t pduSpecific = 0;
    std::uint8_t source = 0;
    std::uint8_t length = 0;
    std::uint8_t data[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    std::uint32_t Identifier() const;
    static SJ1939Frame FromIdentifier(std::uint32_t identifier);
};

class IUploadFrameReceiver
{
public:
    virtual ~IUploadFrameReceiver() = default;
    virtual void OnFrame(const SJ1939Frame& frame) = 0;
};

class CUploadFrameLink
{
public:
    // The bus of the device's port is used.
    CUploadFrameLink(CanRemoteDevice* device, IUploadFrameReceiver* receiver);
    CUploadFrameLink(int bus, IUploadFrameReceiver* receiver);
    virtual ~CUploadFrameLink();

    void Send(const SJ1939Frame& frame);
    // Hands every waiting frame of the bus to the receiver; how many.
    int Poll();
    int GetBus() const { return m_bus; }

private:
    int m_bus = 0;
    IUploadFrameReceiver* m_receiver = nullptr;
};

class CTargetNodeManager
{
public:
    static constexpr std::uint8_t kNullAddress = 0xFE;
    static constexpr std::uint8_t kToolAddress = 0xFA;

    CTargetNodeManager(QObject* eventReceiver, CUploadFrameLink* link);
    virtual ~CTargetNodeManager();

    void SetHardwareId(std::uint16_t id) { m_hardwareId = id; }
    void Step();
    void OnFrame(const SJ1939Frame& frame);
    bool IsReady() const { return m_ready && m_ownAddress != kNullAddress && m_targetFound; }
    std::uint8_t GetTargetAddress() const { return m_targetAddress; }
    std::uint8_t GetOwnAddress() const { return m_ownAddress; }
    bool HasError() const { return m_error; }
    QString GetErrorText() const { return m_errorText; }
    int GetState() const { return m_state; }

    // Whether a claiming node with this NAME is a target for the hardware id.
    static bool IsTargetName(std::uint16_t hardwareId, std::uint64_t name);
    // The programming tool's NAME (the maker's manufacturer code in it).
    static std::uint64_t ToolName();

    void RequestAddressClaims();
    void ClaimAddress();

private:
    bool m_ready = false;
    std::uint8_t m_ownAddress = kNullAddress;
    std::uint8_t m_targetAddress = kNullAddress;
    int m_state = 0;
    bool m_targetFound = false;
    std::uint16_t m_hardwareId = 0;
    QObject* m_eventReceiver = nullptr;
    CUploadFrameLink* m_link = nullptr;
    bool m_error = false;
    QString m_errorText;
    std::uint64_t m_deadline = 0;
    // Addresses an address claim came from during this upload: a second
    // fitting node is found even when it was seen by an earlier upload.
    bool m_seen[256] = {false};
};

class CKeltoUploader : public IUploadFrameReceiver
{
public:
    static constexpr std::uint32_t kDm16Pgn = 0xD700;

    CKeltoUploader(QObject* eventReceiver, EcuKeyRule keyRule);
    ~CKeltoUploader() override;

    // One step; true once the upload has finished successfully.
    bool Step(CTargetNodeManager* nodes, CUploadFrameLink* link, CSRecordFile* file);
    bool HasError() const { return m_error; }
    QString GetErrorText() const { return m_errorText; }
    int GetState() const { return m_state; }
    std::uint16_t GetBlockIndex() const { return m_blockIndex; }
    // Packets are waiting to go out: the thread does not pause.
    bool IsSending() const { return m_state == 12 && m_packetsAllowed != 0; }
    // Ends the upload from outside (cancel, watchdog): an open transfer is
    // aborted towards the ECU.
    void Fail(const QString& logText, const QString& userText);
    void Cancel(const QString& logText, const QString& userText);

    void OnFrame(const SJ1939Frame& frame) override;

    void SendMemoryAccessRequest(std::uint16_t length, std::uint8_t pointerType, std::uint8_t command,
                                 std::uint32_t address, std::uint16_t keyField);
    void SendRequestToSend();
    void SendDataPacket();
    void AbortTransfer();

    static QString GetStatusText(unsigned status);
    static QString GetErrorCodeText(std::uint32_t errorIndicator);

private:
    void OnMemoryAccessResponse(const SJ1939Frame& frame);
    void OnTransportControl(const SJ1939Frame& frame);
    void OnTransferAbort();
    void FailWithText(const char* text);
    SJ1939Frame Frame(std::uint8_t pf) const;
    bool Passed(std::uint64_t now) const { return now > m_deadline; }

    bool m_lastBlock = false;
    bool m_programIdAccepted = false;
    bool m_keyAccepted = false;
    std::uint16_t m_seed = 0xFFFF;
    bool m_seedValid = false;
    bool m_checksumVerified = false;
    bool m_blockComplete = false;
    std::uint16_t m_writeLength = 0;
    int m_state = 0;
    std::uint16_t m_packetsAllowed = 0;
    std::uint8_t m_nextPacket = 1;
    std::uint16_t m_blockIndex = 0;
    std::uint16_t m_blockLength = 0;
    // The part of the block a write covers: the ECU may allow fewer bytes
    // than asked for; the rest follows in further writes.
    std::uint16_t m_blockOffset = 0;
    std::uint16_t m_chunkLength = 0;
    std::uint8_t m_packetCount = 0;
    bool m_endAcknowledged = false;
    bool m_hold = false;
    CSRecordFile* m_file = nullptr;
    CTargetNodeManager* m_nodes = nullptr;
    CUploadFrameLink* m_link = nullptr;
    QString m_errorText;
    bool m_error = false;
    QObject* m_eventReceiver = nullptr;
    std::uint64_t m_deadline = 0;
    std::uint64_t m_nextProgressMs = 0;
    EcuKeyRule m_keyRule;
};

#endif
