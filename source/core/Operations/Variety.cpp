/*
 * Keeps a material's name, colour, place and record-keeping attributes, and writes the name and
 * colour into a configuration branch. The numbered getters and setters are the one way from
 * outside to the two attribute arrays, so their range checks cover each access made with a
 * caller's number.
 */
#include "core/Operations/Variety.h"

#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

QString CEventAttributes::GetText(int which) const
{
    return which >= 0 && which < eTextCount ? m_Texts[which] : QString();
}

void CEventAttributes::SetText(int which, const QString& text)
{
    if (which >= 0 && which < eTextCount)
        m_Texts[which] = text;
}

double CEventAttributes::GetRate(int which) const
{
    return which >= 0 && which < eRateCount ? m_Rates[which] : 0.0;
}

void CEventAttributes::SetRate(int which, double rate)
{
    if (which >= 0 && which < eRateCount)
        m_Rates[which] = rate;
}

bool CEventAttributes::operator==(const CEventAttributes& other) const
{
    for (int i = 0; i < eTextCount; ++i) {
        if (m_Texts[i] != other.m_Texts[i])
            return false;
    }
    for (int i = 0; i < eRateCount; ++i) {
        // Rates are compared exactly, without a tolerance: 0.3 and 0.1 + 0.2 count as different.
        if (m_Rates[i] != other.m_Rates[i])
            return false;
    }
    return true;
}

CVariety::CVariety() : m_Colour(qRgb(0, 0, 0)), m_Index(-1)
{
}

void CVariety::SetName(const QString& name)
{
    // Cut by characters, not bytes: a multi-byte character is never split.
    m_Name = name.left(kMaxNameLength);
    CProgramLog::Log(eLogInfo, "## Variety Name: %s", qPrintable(name));
}

bool CVariety::IsSame(const CVariety* other) const
{
    return other && other->m_Name == m_Name;
}

void CVariety::WriteToConfiguration(ConfigItem* node) const
{
    if (!node)
        return;
    ConfigItem* variety = new ConfigItem("variety");
    node->addChild(variety);
    variety->setString("name", m_Name.toStdString());
    // An opaque colour has its top bit set and is stored as a negative number: black, 0xFF000000,
    // becomes -16777216.
    variety->setInt("colour", static_cast<int>(m_Colour));
}
