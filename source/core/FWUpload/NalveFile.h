#ifndef CORE_FWUPLOAD_NALVEFILE_H
#define CORE_FWUPLOAD_NALVEFILE_H

// Firmware for the Swiftarm boom controller: the ".fw2" file and its upload.
//
// The file's bytes, its header and the transfer blocks cut from its image,
// are the records library's (libs/records/Fw2Image.h). CNalveFile::Load
// reads the file, checks its length, tag and CRC and has the blocks cut.
//
// The same object then uploads the blocks to the controller at 0xE4 with
// diagnostic services on PGN 0xDA00: security access, programming session,
// ECU reset, request download, the Time/Date group, one transfer-data
// request per block (ISO 15765), the programming fingerprint and the
// transfer exit. CNalveFile::Step sends and checks the 3 s time-outs,
// CNalveFile::OnMessage (or CNalveFile::TakeReplies, which empties the
// device's queue into it) consumes the replies; both run on one thread, the
// upload thread, every 10 ms. Progress and the outcome go out as status
// events only.
//
// The key rule of the security access and the fingerprint are the
// controller maker's: they are installed with SetSecurity and are never
// logged. Without them the upload ends at once as aborted.

#include "libs/records/Fw2Image.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CanRemoteDevice;

// Event kinds: 1 the file cannot be opened, 3 bad header (length, tag or
// CRC), 4 a bad data record, 8 the file is read (value: block count),
// 10 a block was sent (value: blocks sent so far), 11 the upload ended
// (value 1 aborted, 0 completed), 13 and 14 refused by the controller.
struct SNalveStatusEvent {
    int kind = 0;
    int value = 0;
};

using NalveStatusCallback = std::function<void(const SNalveStatusEvent& event)>;

// A message taken from the controller's queue (kind 10: received).
struct SNalveReply {
    std::uint8_t source = 0;
    int kind = 10;
    int pgn = 0;
    std::uint16_t length = 0;
    const std::uint8_t* data = nullptr;
};

// The controller's security-access key rule (one seed byte in, one key byte
// out) and the eight ASCII bytes of the programming fingerprint.
struct SNalveSecurity {
    std::function<std::uint8_t(std::uint8_t seed)> key;
    std::array<std::uint8_t, 8> fingerprint{};
    bool hasFingerprint = false;
};

// The program's key rule and fingerprint, which the upload window gives
// each boom-controller upload (none until the program installs them).
void SetNalveSecurityRule(const SNalveSecurity& security);
SNalveSecurity GetNalveSecurityRule();

class CNalveFile
{
public:
    static constexpr std::uint8_t kControllerAddress = 0xE4;
    static constexpr int kHeaderSize = Fw2Image::kHeaderSize;
    static constexpr int kTimeoutMs = 3000;
    static constexpr int kResetWaitMs = 3000;
    // Retries of the whole sequence, and resends asked for (0x43) in a row
    // for one block, before the upload is given up.
    static constexpr int kRetryLimit = 3;
    static constexpr int kResendLimit = 3;
    // The largest image taken (far more than the controller's flash).
    static constexpr std::uint32_t kMaxImage = 16u * 1024u * 1024u;

    enum EMainState { eReading = 0, eStartBlock = 1, eImageRead = 2, ePreparing = 3, eTransfer = 4, eExit = 5, eEnded = 6 };

    explicit CNalveFile(const QString& path);
    ~CNalveFile();
    CNalveFile(const CNalveFile&) = delete;
    CNalveFile& operator=(const CNalveFile&) = delete;

    void SetStatusCallback(NalveStatusCallback callback) { m_callback = std::move(callback); }
    void SetSecurity(const SNalveSecurity& security) { m_security = security; }
    // The local clock the Time/Date group is taken from (the system's by default).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void SetDevice(CanRemoteDevice* device) { m_device = device; }

    // The whole load; on success the state is 3, on failure 6 (aborted).
    void Load();
    // One step of the upload (nothing in states 0-2).
    void Step();
    void OnMessage(const SNalveReply& reply);
    // Hands every message queued by the device to OnMessage (and deletes it).
    void TakeReplies();
    int GetState() const { return m_mainState; }
    void EndNalveUpload();

    std::uint16_t GetBlockCount() const { return m_blockCount; }
    const std::vector<SNalveBlock>& GetBlocks() const { return m_blocks; }
    QString GetVersionText() const { return m_versionText; }
    QString GetFirstText() const { return QString::fromLatin1(m_text1.c_str()); }
    QString GetSecondText() const { return QString::fromLatin1(m_text2.c_str()); }
    bool IsAborted() const { return m_aborted; }

private:
    bool CheckHeader(class QFile& file, std::uint8_t* header);
    std::uint16_t ComputeImageCrc(class QFile& file);
    bool ReadImage(std::uint32_t length, class QFile& file);
    void FreeImage();
    void Raise(int kind, int value = 0);
    bool ReadLoop();

    void Retry();
    void CheckTimeout();
    void MarkSent();
    bool SendSingle(const std::uint8_t* service, int count);
    bool SendLong(const std::uint8_t* service, int count);
    void SendSeedRequest();
    void SendKey();
    void SendProgrammingSession();
    void SendEcuReset();
    void SendRequestDownload();
    void SendTimeDate();
    void SendTransferData();
    void SendFingerprint();
    void SendTransferExit();
    void OnSeed(std::uint8_t seed);
    void OnKeyAccepted();
    void OnSessionReply();
    void OnResetReply();
    void OnDownloadAccepted();
    void OnTransferDataReply();
    void OnFingerprintWritten();
    void OnTransferExitReply();
    void OnNegativeResponse(std::uint8_t service, std::uint8_t code);
    void DrainDevice();
    // The service whose reply is awaited now, 0 when no request waits.
    std::uint8_t AwaitedService() const;

public:
    static constexpr int kMaxLine = Fw2Image::kMaxLine;

private:
    QString m_path;
    NalveStatusCallback m_callback;
    SNalveSecurity m_security;
    std::function<QDateTime()> m_clock;
    int m_mainState = eReading;
    int m_preparationStep = 5;
    int m_transferStep = 0;
    int m_exitStep = 0;
    int m_retryCount = 0;
    int m_resendCount = 0;
    std::uint8_t m_seed = 0;
    std::uint16_t m_lastRequestTime = 0;
    std::uint16_t m_resetReplyTime = 0;
    std::uint16_t m_nextBlock = 0;
    bool m_aborted = false;
    bool m_finalEventSent = false;
    CanRemoteDevice* m_device = nullptr;

    std::vector<std::uint8_t> m_image;
    std::vector<SNalveBlock> m_blocks;
    std::uint16_t m_blockCount = 0;
    QString m_versionText;
    std::string m_text1;
    std::string m_text2;
};

#endif
