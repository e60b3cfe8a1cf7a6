/*
 * Reduces each text to a shape without its digits' values and compares it with the shape last
 * logged.
 */
#include "core/GUI/MessageLogFilter.h"

namespace {

QString Shape(const QString& text)
{
    QString shape;
    shape.reserve(text.size());
    bool inNumber = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (!inNumber)
                shape += QLatin1Char('#');
            inNumber = true;
            continue;
        }
        inNumber = false;
        shape += c;
    }
    return shape;
}

} // namespace

bool CMessageLogFilter::ShouldLog(const QString& idText, const QString& text)
{
    const QString shape = Shape(text);
    // After "Wait 10 s", "Wait 9 s more" is held back, as "Wait # s" begins its shape. An empty
    // remembered id never matches.
    if (!m_idText.isEmpty() && idText == m_idText && shape.startsWith(m_shape))
        return false;
    m_idText = idText;
    m_shape = shape;
    return true;
}
