// Bad input for popnote: fuzzed argument vectors for the command-line walk
// (in an array of exactly argc entries, so a read past its end is caught),
// and fuzzed message-file bytes (NUL, invalid UTF-8, blown up past 2 MiB)
// for the reader, which must keep at most 1 MiB and read no further.
//
// The first byte picks the target. For the walk, the rest splits at NUL
// bytes into arguments; a one-byte argument below 0x10 stands for one of the
// words the walk knows, so the options are met often.

#include "CommandLine.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const char* const kWords[] = {"-buttons", "-title",      "-timeout", "-icon", "-file", "-qws", "warning", "critical",
                              "informative", "-1",       "0",        "2147484", ",",   "a,,b,", "",   "-"};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Walk(const uint8_t* data, size_t size)
{
    std::vector<std::string> words = {"popnote"};
    std::string word;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (word.size() == 1 && static_cast<unsigned char>(word[0]) < 0x10)
                word = kWords[static_cast<unsigned char>(word[0])];
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    const int argc = static_cast<int>(words.size());
    std::unique_ptr<const char*[]> argv(new const char*[argc]);
    for (int i = 0; i < argc; ++i)
        argv[i] = words[i].c_str();

    const SPopnoteCommandLine line = ParseCommandLine(argc, argv.get());
    Check(!line.showDialog || (line.hasMessage && !line.timeoutRefused));
    Check(!line.messageFromFile || line.hasMessage);
    Check(line.timeoutSeconds == kNoTimeout || (line.timeoutSeconds >= 0 && line.timeoutSeconds <= kMaxTimeoutSeconds));
    for (const QString& caption : line.buttons)
        Check(!caption.isEmpty() && !caption.contains(QLatin1Char(',')));
    Check(line.icon >= 0 && line.icon < kIconKindCount);
}

void Read(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, size > 0 ? static_cast<qsizetype>(size - 1) : 0);
    if (size > 0 && (data[0] & 7) == 7 && !bytes.isEmpty()) {
        // Blown up past the limit (one input in eight, as it is slow): 2 MiB
        // and a few bytes more.
        const qsizetype target = 2 * kMaxMessageFileBytes + (data[0] >> 3);
        QByteArray big = bytes;
        big.reserve(target);
        while (big.size() < target)
            big.append(big.constData(), std::min(big.size(), target - big.size()));
        bytes = big;
    }
    QBuffer device(&bytes);
    Check(device.open(QIODevice::ReadOnly));
    bool cut = false;
    const QString text = ReadMessage(device, &cut);
    Check(text.size() <= kMaxMessageFileBytes);
    Check(device.pos() <= kMaxMessageFileBytes);
    Check(cut == (bytes.size() > kMaxMessageFileBytes));
    if (!cut)
        Check(text == QString::fromUtf8(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(&Quiet), true);
    (void)quiet;
    if (size == 0)
        return 0;
    if (data[0] & 1)
        Read(data + 1, size - 1);
    else
        Walk(data + 1, size - 1);
    return 0;
}
