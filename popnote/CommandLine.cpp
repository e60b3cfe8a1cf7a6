#include "CommandLine.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

enum class EValueOption { eNone, eButtons, eTitle, eTimeout, eIcon, eFile };

// Options compare whole and case-sensitively; anything else that starts with
// '-' ("-qws" and the toolkit's own options among them) is skipped alone.
EValueOption ValueOption(const char* word)
{
    static const struct {
        const char* name;
        EValueOption option;
    } kOptions[] = {
        {"-buttons", EValueOption::eButtons}, {"-title", EValueOption::eTitle}, {"-timeout", EValueOption::eTimeout},
        {"-icon", EValueOption::eIcon},       {"-file", EValueOption::eFile},
    };
    for (const auto& entry : kOptions) {
        if (std::strcmp(word, entry.name) == 0)
            return entry.option;
    }
    return EValueOption::eNone;
}

QString Argument(const char* word)
{
    return word ? QString::fromLocal8Bit(word) : QString();
}

// Only "warning" and "critical" change the icon; any other word, the
// "informative" that the usage text offers among them, leaves it as an
// earlier "-icon" set it (informative by default).
void TakeIcon(const QString& value, mb_icon_type* icon)
{
    if (value == QLatin1String("warning"))
        *icon = eIconWarning;
    else if (value == QLatin1String("critical"))
        *icon = eIconCritical;
}

// Leaves out a multi-byte UTF-8 sequence that the read limit cut short.
void DropCutCharacter(QByteArray* bytes)
{
    const qsizetype size = bytes->size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const unsigned char byte = static_cast<unsigned char>(bytes->at(size - back));
        if (byte < 0x80)
            return; // a whole ASCII character ends the text
        if (byte < 0xC0)
            continue; // a continuation byte: look further back for its lead byte
        if (byte < 0xC2 || byte > 0xF4)
            return; // no lead byte at all: it shows as a replacement character
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (back < length)
            bytes->truncate(size - back);
        return;
    }
}

} // namespace

SPopnoteCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    SPopnoteCommandLine line;
    if (!argv)
        return line;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        if (word[0] != '-') {
            line.messageWord = Argument(word);
            line.messageFromFile = false;
            line.hasMessage = true;
            continue;
        }
        const EValueOption option = ValueOption(word);
        if (option == EValueOption::eNone)
            continue;
        // The next argument is the value whatever it looks like; an option
        // that ends the command line has an empty one.
        const QString value = i + 1 < argc ? Argument(argv[++i]) : QString();
        switch (option) {
        case EValueOption::eButtons:
            line.buttons = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            break;
        case EValueOption::eTitle:
            line.title = value;
            break;
        case EValueOption::eTimeout: {
            int seconds = 0;
            line.timeoutRefused = !ParseTimeoutValue(value, &seconds);
            if (!line.timeoutRefused)
                line.timeoutSeconds = seconds;
            break;
        }
        case EValueOption::eIcon:
            TakeIcon(value, &line.icon);
            break;
        case EValueOption::eFile:
            line.messageFile = value;
            line.messageFromFile = true;
            line.hasMessage = true;
            break;
        case EValueOption::eNone:
            break;
        }
    }
    line.showDialog = line.hasMessage && !line.timeoutRefused;
    return line;
}

bool ParseTimeoutValue(const QString& text, int* seconds)
{
    const QString value = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < value.size() && (value.at(at) == QLatin1Char('-') || value.at(at) == QLatin1Char('+'))) {
        negative = value.at(at) == QLatin1Char('-');
        ++at;
    }
    if (at == value.size())
        return false;
    qint64 magnitude = 0;
    for (; at < value.size(); ++at) {
        const QChar c = value.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (magnitude <= kMaxTimeoutSeconds) // past the clamp the exact value no longer matters
            magnitude = magnitude * 10 + (c.unicode() - '0');
    }
    if (negative && magnitude > 0)
        *seconds = kNoTimeout;
    else
        *seconds = static_cast<int>(std::min<qint64>(magnitude, kMaxTimeoutSeconds));
    return true;
}

std::vector<std::string> UsageLines()
{
    return {
        "popnote - command line message box for the window server\tVersion 1.0.0.0",
        "",
        "Usage: popnote [-options] [message ...]",
        "",
        "options:",
        "\t-buttons string\t\tcomma delimited list of buttons (up to 3)",
        "\t-icon string\t\tone of: warning, critical, informative",
        "\t-title string\t\ta string for the title(default='Message')",
        "\t-timeout secs\t\texit with status -2 after 'secs' seconds",
        "\t-file\t\ta file for the message",
        "\t-qws\t\t\tstart a window server (default = client)",
    };
}

void PrintUsage(std::FILE* out)
{
    for (const std::string& line : UsageLines()) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
    }
    std::fflush(out);
}

QString MessageText(const SPopnoteCommandLine& commandLine)
{
    if (!commandLine.messageFromFile)
        return commandLine.messageWord;
    return ReadMessageFile(commandLine.messageFile);
}

QString ReadMessage(QIODevice& device, bool* cut)
{
    QByteArray bytes;
    while (bytes.size() < kMaxMessageFileBytes) {
        const QByteArray chunk = device.read(kMaxMessageFileBytes - bytes.size());
        if (chunk.isEmpty())
            break; // end of the file, or a read error
        bytes += chunk;
    }
    char next = 0;
    const bool wasCut = bytes.size() >= kMaxMessageFileBytes && device.peek(&next, 1) == 1;
    if (wasCut)
        DropCutCharacter(&bytes);
    if (cut)
        *cut = wasCut;
    return QString::fromUtf8(bytes);
}

QString ReadMessageFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool cut = false;
    QString text = ReadMessage(file, &cut);
    if (cut) {
        std::fprintf(stderr, "popnote: %s: only the first %lld bytes are shown\n", path.toLocal8Bit().constData(),
                     static_cast<long long>(kMaxMessageFileBytes));
    }
    return text;
}
