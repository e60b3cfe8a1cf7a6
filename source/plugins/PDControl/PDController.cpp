/*
 * Keeps each product channel's record and gives managers a base for reaching their channels and
 * sending events. Setters fill the record, the rate unit and section masks follow from it, and the
 * Make functions turn it into events for a caller to hand to PostEvent. Nothing here takes the
 * manager lock, so callers hold it themselves.
 */
#include "plugins/PDControl/PDController.h"

#include "core/Bus/MessagingProtocol.h"
#include "utilities/ProgramLog.h"

#include <QEvent>

CPDChannel::CPDChannel() : m_rateUnit(kUnitNone), m_material(std::make_unique<CMaterial>(CMaterial::eNone))
{
}

CPDChannel::~CPDChannel() = default;

void CPDChannel::SetMaterial(const CMaterial& material)
{
    *m_material = material;
}

void CPDChannel::SetType(int type)
{
    m_type = type;
    // The type is already stored, so an unlisted one is kept and only its unit falls back to
    // kUnitNone.
    switch (type) {
    case ProductKinds::eChannelSeed: m_rateUnit = kUnitThousandSeedsPerHectare; break;
    case ProductKinds::eChannelGranularSeed:
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: m_rateUnit = kUnitKilogramsPerHectare; break;
    case ProductKinds::eChannelLiquid: m_rateUnit = kUnitLitresPerHectare; break;
    case ProductKinds::eChannelVolume:
        PELVAN_ASSERT(false);
        m_rateUnit = kUnitNone;
        break;
    default: m_rateUnit = kUnitNone; break;
    }
}

void CPDChannel::SetTargetRate(double rate)
{
    m_targetRate = rate;
    CProgramLog::Log(eLogTrace3, "chTarget: %d  %.1f", m_channelIndex, rate);
}

void CPDChannel::SetSectionStatusBit(int bit, bool on)
{
    if (bit < 0 || bit >= 32)
        return;
    const unsigned mask = 1u << bit;
    // Unsigned arithmetic lets bit 31 be handled like the others. This mask starts at -1, all bits
    // set, so clearing bit 0 gives -2.
    unsigned v = static_cast<unsigned>(m_sectionStatusMask);
    v = on ? (v | mask) : (v & ~mask);
    m_sectionStatusMask = static_cast<int>(v);
}

void CPDChannel::SetSectionOnBit(int bit, bool on)
{
    if (bit < 0 || bit >= 32)
        return;
    const unsigned mask = 1u << bit;
    unsigned v = static_cast<unsigned>(m_sectionOnMask);
    v = on ? (v | mask) : (v & ~mask);
    m_sectionOnMask = static_cast<int>(v);
}

int CPDChannel::GetSectionOnMask() const
{
    return m_sectionCount < 2 ? -1 : m_sectionOnMask;
}

int CPDChannel::GetEffectiveSectionMask() const
{
    // Both values must be at or below 0.001 to count as no flow: rate 0 with flow 0.5 still
    // returns the on-mask.
    if (m_actualRate <= 0.001 && m_actualFlow <= 0.001)
        return 0;
    return GetSectionOnMask();
}

CChannelStatusEvent* CPDChannel::MakeStatusEvent() const
{
    return new CChannelStatusEvent(m_channelIndex, m_stateWord, m_actualRate, m_actualFlow, m_setpointRate,
                                   m_applicationTotal, m_productContent, m_value0xE21E);
}

CChannelDetailsEvent* CPDChannel::MakeDetailsEvent() const
{
    return new CChannelDetailsEvent(m_channelIndex, m_calibrationCommand, m_pwm, m_frequency, m_rpm,
                                    m_calibrationCounter, m_kFactor, m_spreaderConstant, m_calibrationSpeed,
                                    m_calibrationFlow);
}

CPDController::CPDController(int kind) : m_kind(kind)
{
}

CPDController::~CPDController() = default;

void CPDController::PostEvent(QEvent* event)
{
    if (!event)
        return;
    // The receiver is loaded once, so the test and the post use the same pointer even if
    // SetEventReceiver runs in between.
    if (QObject* receiver = m_pEventReceiver.load())
        g_Dispatcher.PostEvent(receiver, event);
    else
        delete event;
}

void CPDController::SetEventReceiver(QObject* receiver)
{
    m_pEventReceiver.store(receiver);
}

CPDChannel* CPDController::GetChannel(int index)
{
    PELVAN_ASSERT(index >= 0 && index < (4));
    // Where the assertion lets execution continue, -2 gives channel 0 and 7 gives channel 3.
    const int i = index < 0 ? 0 : (index >= kChannelCount ? kChannelCount - 1 : index);
    return &m_channels[i];
}
