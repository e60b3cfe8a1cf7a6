// Bad input for the productivity link's receive side. The input is a series
// of steps: a control byte, then for a data step a block of bytes fed to the
// ring as the port thread would. Control bytes also advance the monotonic
// clock, start or cancel a download, and service the link. Sentences the
// link would send go nowhere (no port) but reach the traffic log. No read or
// write may leave the ring or the sentence buffer, and neither the download
// file nor the traffic log may grow past its limit.

#include "FuzzSupport.h"

#include "platform/Paths.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace {

const std::string& Root()
{
    static const std::string root = [] {
        FuzzSupport::Silence();
        const std::string folder = FuzzSupport::ScratchFolder("fuzz_productivity_link");
        Platform::SetRoot(folder);
        return folder;
    }();
    return root;
}

qint64 FileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Root();
    FuzzSupport::CByteReader in(data, size);
    qint64 now = 0;
    const QDateTime local(QDate(2008, 9, 17), QTime(14, 3, 22));
    // On the heap, so the sanitizer sees the exact bounds of its buffers.
    auto* link = new CProductivityLink(nullptr, true, true, [&now] { return now; }, [&local] { return local; });
    std::string block;
    while (!in.Empty()) {
        const std::uint8_t control = in.Byte();
        switch (control & 7u) {
        case 0: case 1: case 2: case 3: {
            // Up to 1.5 rings at once: an overfull ring drops what does not fit.
            const std::size_t count = std::min<std::size_t>(in.Left(), (control >> 3) * 48u + 1u);
            block.clear();
            for (std::size_t i = 0; i < count; ++i)
                block.push_back(static_cast<char>(in.Byte()));
            link->ReceiveData(block.data(), static_cast<int>(block.size()));
            break;
        }
        case 4: now += (control >> 3) * 1000; break;
        case 5: link->StartLogDownload(); break;
        case 6: link->CancelLogDownload(); break;
        default: break;
        }
        link->Service();
        if (link->GetLogPage() < 0)
            std::abort();
    }
    const QString download = link->DownloadPath();
    delete link;
    const QString traffic = QString::fromStdString(Root()) + "/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt";
    // One line may pass the limit before the log moves aside.
    if (FileSize(traffic) > CProductivityLink::kTrafficLogLimit + 1024 ||
        FileSize(traffic + ".old") > CProductivityLink::kTrafficLogLimit + 1024)
        std::abort();
    if (!download.isEmpty()) {
        if (FileSize(download) > CProductivityLink::kMaxDownloadBytes)
            std::abort();
        QFile::remove(download);
    }
    return 0;
}
