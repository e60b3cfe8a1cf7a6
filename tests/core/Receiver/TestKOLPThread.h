#ifndef TESTS_CORE_RECEIVER_TESTKOLPTHREAD_H
#define TESTS_CORE_RECEIVER_TESTKOLPTHREAD_H

// The KOLP report search without a receiver behind it: the test feeds bytes
// as the port would and looks at what the thread assembled.

#include "KOLPDataProcessingThread.h"

#include <cstdint>
#include <vector>

namespace ReceiverTest {

class TestKOLPThread : public CKOLPDataProcessingThread
{
public:
    TestKOLPThread() : CKOLPDataProcessingThread(3, nullptr) {}
    QString GetStatusText(bool) override { return "test"; }
    void RequestRemoteDeviceInterfaceMode() override {}
    void RequestFinishRemoteDeviceInterfaceMode() override {}
    void Feed(const std::vector<std::uint8_t>& b)
    {
        ReceiveData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }
};

} // namespace ReceiverTest

#endif
