#ifndef CORE_FORMS_UPLOADNALVEHELPER_H
#define CORE_FORMS_UPLOADNALVEHELPER_H

// The thread of one boom-controller upload: every 10 ms it steps the
// CNalveFile and hands it the controller's replies, and it turns the file's
// status events into bus messages of type 20 for the upload window. The
// last total and the last block published belong to one helper, so a new
// upload's first progress is never swallowed by the previous one's.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/FWUpload/NalveFile.h"

#include <functional>
#include <memory>

struct SUploadNalveMessageData {
    std::uint16_t reserved = 0;
    std::uint16_t total = 0;   // block count (kinds 8 and 10)
    std::uint16_t current = 0; // blocks sent (kind 10)
    std::uint8_t aborted = 0;  // kind 11: 1 aborted, 0 completed
};

struct SUploadNalveMessage : public SThreadedMessage {
    SUploadNalveMessage(int kind, std::shared_ptr<const SUploadNalveMessageData> data)
        : SThreadedMessage(kUploadNalveMessage, 0), m_kind(kind), m_data(std::move(data))
    {
    }
    int m_kind;
    std::shared_ptr<const SUploadNalveMessageData> m_data;
};

class CUploadNalveHelper : public CSubscriberThread
{
public:
    using Publisher = std::function<void(const SThreadedMessagePtr&)>;

    CUploadNalveHelper(CanRemoteDevice* device, CNalveFile* file, int eventPeriodMs);
    ~CUploadNalveHelper() override;

    QString GetName() override { return "CUploadNalveHelper"; }
    void DoTask() override;
    void Start();
    bool Stop();
    void OnFileStatus(const SNalveStatusEvent& event);
    // Where the messages go (the dispatcher unless a test says otherwise).
    void SetPublisher(Publisher publisher) { m_publisher = std::move(publisher); }

private:
    void Send(int kind, const SUploadNalveMessageData& data);

    CanRemoteDevice* m_device = nullptr;
    CNalveFile* m_file = nullptr;
    std::uint16_t m_lastTotal = 0;
    int m_lastPublished = 0;
    Publisher m_publisher;
};

#endif
