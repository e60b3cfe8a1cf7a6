/*
 * Translates manager event numbers to Qt event types and back through one table, which the first
 * lookup fills with newly registered types. It also unpacks a row's flag report and deletes an
 * auto-configuration node that nobody took.
 */
#include "plugins/PDControl/KeltoEvents.h"

#include "utilities/Configuration.h"

namespace {

const int kEventCount = eKeltoLastEvent - eKeltoFirstEvent + 1;

struct SEventTypes
{
    SEventTypes()
    {
        for (int i = 0; i < kEventCount; ++i)
            types[i] = static_cast<QEvent::Type>(QEvent::registerEventType());
    }
    QEvent::Type types[kEventCount];
};

const SEventTypes& Types()
{
    static const SEventTypes types; // registered once, thread-safe
    return types;
}

} // namespace

QEvent::Type KeltoEventType(int number)
{
    if (number < eKeltoFirstEvent || number > eKeltoLastEvent)
        return QEvent::None;
    return Types().types[number - eKeltoFirstEvent];
}

int KeltoEventNumber(QEvent::Type type)
{
    const SEventTypes& t = Types();
    for (int i = 0; i < kEventCount; ++i)
        if (t.types[i] == type)
            return eKeltoFirstEvent + i;
    return 0;
}

CRowFlagsEvent* CRowFlagsEvent::FromReport(int row, std::uint32_t v)
{
    // The first flag is bit 1 inverted; the others are two-bit fields that count as set only at 1.
    // For example, 0x06 gives 0, 1, 0, 0.
    return new CRowFlagsEvent(row, (v & 0x02) == 0, ((v >> 2) & 0x03) == 1, ((v >> 4) & 0x03) == 1,
                              ((v >> 6) & 0x03) == 1);
}

CAutoConfigEvent::~CAutoConfigEvent()
{
    delete m_pNode;
}

ConfigItem* CAutoConfigEvent::TakeNode()
{
    ConfigItem* node = m_pNode;
    m_pNode = nullptr;
    return node;
}
