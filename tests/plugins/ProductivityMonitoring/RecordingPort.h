/*
 * Writes always report success and queue up as separate entries until TakeSent joins and empties
 * them, so traffic can be checked step by step.
 */
#ifndef TESTS_PLUGINS_PRODUCTIVITYMONITORING_RECORDINGPORT_H
#define TESTS_PLUGINS_PRODUCTIVITYMONITORING_RECORDINGPORT_H

// An accessory port that keeps every write, for driving the productivity
// link without a serial line.

#include "plugins/PluginManager/AccessoryServices.h"

#include <string>
#include <vector>

class CRecordingPort : public IAccessoryPort
{
public:
    int PortNumber() const override { return 1; }
    bool SetSerialParameters(int, int, int, int) override { return true; }
    CPortDataReceiver* DataReceiver() const override { return receiver; }
    void SetDataReceiver(CPortDataReceiver* r) override { receiver = r; }
    bool Write(const char* data, int count) override
    {
        // The explicit length keeps zero bytes inside the data; count must not be negative.
        sent.emplace_back(data, static_cast<std::size_t>(count));
        return true;
    }
    // After writes "AB" and "C" this returns "ABC", and an immediate second call returns an empty
    // string.
    std::string TakeSent()
    {
        std::string all;
        for (const std::string& s : sent)
            all += s;
        sent.clear();
        return all;
    }

    std::vector<std::string> sent;
    // Not owned: the port only stores and returns this pointer.
    CPortDataReceiver* receiver = nullptr;
};

#endif
