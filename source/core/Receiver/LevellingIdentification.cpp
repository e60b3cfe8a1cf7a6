/*
 * Gathers the identification text from blocks of serial bytes, judges it, and takes such texts
 * apart with static helpers that hold no state. Collect() keeps its progress in members, so a text
 * may be split over several calls. After a compatible verdict the text stays readable through
 * Text(); Clear() has to come before the next collection, because further bytes would be appended
 * to it.
 */
#include "core/Receiver/LevellingIdentification.h"

#include <QByteArray>
#include <QStringList>

#include <cctype>
#include <cstring>

namespace {

const char kProductWord[] = "PRODUCT";
const int kProductWordLength = 7;
const int kFieldsInIdentification = 7;

} // namespace

void CLevellingIdentification::Clear()
{
    m_length = 0;
    m_separators = 0;
    m_text[0] = '\0';
}

CLevellingIdentification::EVerdict CLevellingIdentification::Collect(const char* data, int count)
{
    if (data == nullptr)
        return eCollecting;
    EVerdict verdict = eCollecting;
    for (int i = 0; i < count; ++i) {
        const char c = data[i];
        // Until the word is complete, m_length is also the index of the letter expected next. "P"
        // occurs only once in the word, so testing the mismatching byte alone is enough:
        // "PPRODUCT" still matches from its second "P".
        if (m_length < kProductWordLength) {
            if (c != kProductWord[m_length]) {
                // A mismatch starts over; the byte may itself begin the word.
                m_length = 0;
                if (c != kProductWord[0])
                    continue;
            }
            m_text[m_length++] = c;
            continue;
        }
        // One place is kept for the terminator: 255 characters fit, and the next byte drops them
        // all, though it may begin a new word.
        if (m_length >= kSize - 1) {
            ++m_overlong;
            Clear();
            if (c == kProductWord[0])
                m_text[m_length++] = c;
            continue;
        }
        m_text[m_length++] = c;
        if (c == ';' && ++m_separators == kFieldsInIdentification) {
            m_text[m_length] = '\0';
            if (QByteArray(m_text, m_length).toLower().contains("dcx")) {
                verdict = eCompatible;
            } else {
                verdict = eIncompatible;
                Clear();
            }
            m_separators = 0;
            break; // the rest of the block is dropped
        }
    }
    m_text[m_length] = '\0';
    return verdict;
}

// Index 0 is the word itself: in "PRODUCT,AB_C;PORT,3;" index 1 gives "AB_C", which ProductName()
// turns into "AB C".
QString CLevellingIdentification::Piece(const QString& text, const char* word, int index)
{
    const int at = text.indexOf(QLatin1String(word));
    if (at < 0)
        return QString();
    const QString part = text.mid(at).section(';', 0, 0);
    const QStringList pieces = part.split(',');
    return index >= 0 && index < pieces.size() ? pieces[index] : QString();
}

QString CLevellingIdentification::ProductName(const QString& text)
{
    QString name = Piece(text, kProductWord, 1);
    name.replace('_', ' ');
    return name;
}

CLevellingIdentification::SPort CLevellingIdentification::PortOf(const QString& text)
{
    SPort port;
    const QString field = text.section(';', 1, 1);
    if (field.isEmpty())
        return port;
    // Empty pieces vanish before the indexing, so in "PORT,,3" the 3 is piece 1.
    const QStringList pieces = field.split(',', Qt::SkipEmptyParts);
    if (pieces.size() < 7)
        return port;
    port.complete = true;
    bool ok = false;
    port.port = pieces[1].trimmed().toInt(&ok);
    // The number goes into single bytes of the application file and the
    // port command: anything else is not a port number.
    port.portValid = ok && port.port >= 0 && port.port <= 126;
    // toInt() gives 0 for text that is not a number; only the port number reports that, through
    // portValid.
    port.baudRate = pieces[2].trimmed().toInt();
    port.dataBits = pieces[4].trimmed().toInt();
    port.stopBits = pieces[5].trimmed().toInt();
    const QString parity = pieces[6].trimmed();
    port.parity = parity.isEmpty() ? '\0' : parity.at(0).toLatin1();
    return port;
}

bool CLevellingIdentification::ParseRadioProduct(const std::uint8_t* data, int length, char (&code)[kProductCodeSize],
                                                 bool* cut)
{
    if (cut != nullptr)
        *cut = false;
    if (data == nullptr || length < 2)
        return false;
    const char* text = reinterpret_cast<const char*>(data);
    int word = -1;
    for (int i = 1; i + kProductWordLength <= length; ++i) {
        if (std::memcmp(text + i, kProductWord, kProductWordLength) == 0) {
            word = i;
            break;
        }
    }
    if (word < 0)
        return false;
    const int start = word + kProductWordLength + 1;
    int end = -1;
    for (int i = start; i < length; ++i) {
        if (text[i] == ';') {
            end = i;
            break;
        }
    }
    if (end < 0)
        return false;
    int last = end - 1;
    // Drops trailing blanks and punctuation: "xPRODUCT,ABC  ;" has start 9 and end 14, last goes
    // back from 13 to 11, and 3 characters remain. The cast matters because isalnum() is undefined
    // for negative char values.
    while (last >= start && !std::isalnum(static_cast<unsigned char>(text[last])))
        --last;
    int count = last - start + 1;
    if (count > kProductCodeSize - 1) {
        if (cut != nullptr)
            *cut = true;
        count = kProductCodeSize - 1;
    }
    // Zeroing the whole array also terminates the code, as at most 11 characters follow. A field
    // without letters or digits gives an empty code and still true.
    std::memset(code, 0, sizeof code);
    if (count > 0)
        std::memcpy(code, text + start, static_cast<std::size_t>(count));
    return true;
}
