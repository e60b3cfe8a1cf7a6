#ifndef CORE_RECEIVER_LEVELLINGIDENTIFICATION_H
#define CORE_RECEIVER_LEVELLINGIDENTIFICATION_H

// The texts of the levelling receiver, read without threads or the bus so
// that they can be tested and fuzzed on their own: the identification text
// it sends after a serial break (seven ';'-terminated fields starting with
// the word PRODUCT: product, port description, version, serial number and
// more, each a list of ','-separated pieces) and the product code in its
// radio's product reply. Not locked: the link guards it.

#include <QString>

#include <cstdint>

class CLevellingIdentification
{
public:
    static constexpr int kSize = 256;           // 255 characters and the terminator
    static constexpr int kProductCodeSize = 12; // 11 characters and the terminator

    enum EVerdict {
        eCollecting,   // no complete text yet
        eCompatible,   // a complete text naming "dcx" (any letter case)
        eIncompatible, // a complete text without it: dropped, collection starts again
    };

    // Collects the bytes: the text must start with "PRODUCT" (a byte that
    // does not fit starts over), the seventh ';' ends it and the rest of the
    // block is dropped. A text that grows past 255 characters is dropped.
    EVerdict Collect(const char* data, int count);
    void Clear();
    QString Text() const { return QString::fromLatin1(m_text, m_length); }
    int Length() const { return m_length; }
    // Texts dropped for their length since construction.
    int OverlongCount() const { return m_overlong; }

    // The piece index of the section of text that starts at word, cut at its
    // first ';' and split at ','; empty when the word or the piece is missing.
    static QString Piece(const QString& text, const char* word, int index);
    // The product name: the second piece of PRODUCT with '_' as blanks.
    static QString ProductName(const QString& text);

    // The receiver's port from the second field (PORT, number, baud rate,
    // baud rate, data bits, stop bits, parity letter, ...; empty pieces
    // dropped). complete: at least seven pieces; portValid: the number is
    // one the receiver's port records can take (0 to 126).
    struct SPort
    {
        bool complete = false;
        bool portValid = false;
        int port = 0;
        int baudRate = 0, dataBits = 0, stopBits = 0;
        char parity = '\0';
    };
    static SPort PortOf(const QString& text);

    // The code of a radio product reply's data: the text after "PRODUCT" and
    // one separator (the word found from the second byte on) up to the last
    // letter or digit before the next ';', cut to 11 characters. False (code
    // unchanged) without the word or the ';'; cut tells that it was cut.
    static bool ParseRadioProduct(const std::uint8_t* data, int length, char (&code)[kProductCodeSize], bool* cut = nullptr);

private:
    char m_text[kSize] = {};
    int m_length = 0;
    int m_separators = 0;
    int m_overlong = 0;
};

#endif
