#ifndef UTILITIES_TEXTBUILDER_H
#define UTILITIES_TEXTBUILDER_H

// A short display text put together on the stack, for the texts made on
// every fix: building one takes nothing from the heap until it outgrows its
// inline room (then it goes on in a QString of its own), and CopyInto writes
// it over a QString whose buffer is already big enough without taking a new
// one. Numbers come out exactly as QString::asprintf writes them.

#include <QString>
#include <QStringView>

class CTextBuilder
{
public:
    CTextBuilder() = default;
    CTextBuilder(const CTextBuilder&) = delete;
    CTextBuilder& operator=(const CTextBuilder&) = delete;

    void Clear();
    void Append(QChar c);
    void Append(QStringView text);
    void Append(const QString& text) { Append(QStringView(text)); }
    // Latin-1 text.
    void AppendLatin1(const char* text, qsizetype size);
    void AppendLatin1(const char* text);
    // As QString::asprintf("%.*f", decimals, value) writes it.
    void AppendFixed(double value, int decimals);
    // As QString::asprintf("%lld", value) writes it.
    void AppendInt(long long value);

    qsizetype Size() const { return m_overflow ? m_spill.size() : m_size; }
    bool IsEmpty() const { return Size() == 0; }
    QChar At(qsizetype i) const { return View().at(i); }
    QStringView View() const;
    // Keeps the first n characters (n beyond the size: all of them).
    void Truncate(qsizetype n);
    void Insert(qsizetype at, QChar c);
    QString ToString() const { return View().toString(); }

    // Makes target hold text, in target's own buffer when that is unshared
    // and big enough; an equal text leaves target as it is.
    static void CopyInto(QString& target, QStringView text);

private:
    static constexpr qsizetype kInline = 120;
    void Spill();

    char16_t m_chars[kInline];
    qsizetype m_size = 0;
    bool m_overflow = false;
    QString m_spill;
};

// Writes value as QString::asprintf("%.*f", decimals, value) does into out
// (the number of chars, no terminator), or returns -1 when out is too small.
// Takes nothing from the heap.
int FormatFixedDecimals(char* out, int size, double value, int decimals);

#endif
