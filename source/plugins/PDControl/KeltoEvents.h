#ifndef PLUGINS_PDCONTROL_KELTOEVENTS_H
#define PLUGINS_PDCONTROL_KELTOEVENTS_H

// The events the product-control manager posts to the product-control
// plugin on the GUI thread. Each keeps its manager number (1001..1019, the
// one enum shared with the calibration forms), but travels as a Qt event
// type registered for it, never as 1000 + n: the GUI subscriber delivers bus
// message n as event 1000 + n, and a receiver must not take bus type 3 for
// the channel status.
//
// Events carry copies of the manager's values, never pointers into it.

#include <QEvent>
#include <QString>

#include <cstdint>

class ConfigItem;

enum EKeltoEvent {
    eKeltoRowData = 1001,
    eKeltoMaterialValue = 1002,
    eKeltoChannelStatus = 1003,
    eKeltoChannelDetails = 1004,
    eKeltoPulseValues = 1005,
    eKeltoStateChanged = 1006,  // the master's state changed (the status page reads it again)
    eKeltoSensorValue = 1007,
    eKeltoPopulation = 1008,
    eKeltoAutoConfig = 1009,
    eKeltoWorkState = 1010,
    eKeltoCommsState = 1011,
    eKeltoRowTotal = 1012,
    eKeltoSectionStatus = 1013, // the rate-control section-status event
    eKeltoMasterSwitch = 1014,
    eKeltoGroundSpeed = 1015,
    eKeltoSpacing = 1016,
    eKeltoNotification = 1017,
    eKeltoFlushState = 1018,
    eKeltoRowFlags = 1019,
    eKeltoFirstEvent = eKeltoRowData,
    eKeltoLastEvent = eKeltoRowFlags
};

// The Qt event type of a manager event number (registered once, any thread);
// QEvent::None for a number outside 1001..1019.
QEvent::Type KeltoEventType(int number);
// The manager event number of a Qt event type, 0 when it is none of them.
int KeltoEventNumber(QEvent::Type type);

// One row of the working set: five 32-bit values (the first 255 and the
// others 0 until the master reports the row).
struct SKeltoRow
{
    std::uint32_t m_values[5] = {255, 0, 0, 0, 0};
};

class CKeltoEvent : public QEvent
{
public:
    explicit CKeltoEvent(int number) : QEvent(KeltoEventType(number)), m_number(number) {}
    CKeltoEvent(const CKeltoEvent&) = default;
    int Number() const { return m_number; }

private:
    int m_number;
};

class CRowDataEvent : public CKeltoEvent
{
public:
    CRowDataEvent() : CKeltoEvent(eKeltoRowData) {}
    CRowDataEvent(int row, const SKeltoRow& data) : CKeltoEvent(eKeltoRowData), m_row(row), m_data(data) {}
    CRowDataEvent(const CRowDataEvent&) = default;
    int m_row = 0;
    SKeltoRow m_data;
};

class CMaterialValueEvent : public CKeltoEvent
{
public:
    CMaterialValueEvent() : CKeltoEvent(eKeltoMaterialValue) {}
    CMaterialValueEvent(int material, double value)
        : CKeltoEvent(eKeltoMaterialValue), m_material(material), m_value(value) {}
    CMaterialValueEvent(const CMaterialValueEvent&) = default;
    int m_material = 0;
    double m_value = 0.0;
};

class CChannelStatusEvent : public CKeltoEvent
{
public:
    CChannelStatusEvent() : CKeltoEvent(eKeltoChannelStatus) {}
    CChannelStatusEvent(int channel, int stateWord, double actualRate, double actualFlow, double setpointRate,
                        double applicationTotal, double productContent, int value0xE21E)
        : CKeltoEvent(eKeltoChannelStatus), m_channel(channel), m_stateWord(stateWord), m_actualRate(actualRate),
          m_actualFlow(actualFlow), m_setpointRate(setpointRate), m_applicationTotal(applicationTotal),
          m_productContent(productContent), m_value0xE21E(value0xE21E) {}
    CChannelStatusEvent(const CChannelStatusEvent&) = default;
    int m_channel = 0;
    int m_stateWord = 0;
    double m_actualRate = 0.0;
    double m_actualFlow = 0.0;
    double m_setpointRate = 0.0;
    double m_applicationTotal = 0.0;
    double m_productContent = 0.0;
    int m_value0xE21E = 0;
};

class CChannelDetailsEvent : public CKeltoEvent
{
public:
    CChannelDetailsEvent() : CKeltoEvent(eKeltoChannelDetails) {}
    CChannelDetailsEvent(int channel, int calibrationCommand, double pwm, double frequency, double rpm,
                         int calibrationCounter, double kFactor, double spreaderConstant, double calibrationSpeed,
                         double calibrationFlow)
        : CKeltoEvent(eKeltoChannelDetails), m_channel(channel), m_calibrationCommand(calibrationCommand), m_pwm(pwm),
          m_frequency(frequency), m_rpm(rpm), m_calibrationCounter(calibrationCounter), m_kFactor(kFactor),
          m_spreaderConstant(spreaderConstant), m_calibrationSpeed(calibrationSpeed),
          m_calibrationFlow(calibrationFlow) {}
    CChannelDetailsEvent(const CChannelDetailsEvent&) = default;
    int m_channel = 0;
    int m_calibrationCommand = 0;
    double m_pwm = 0.0;
    double m_frequency = 0.0;
    double m_rpm = 0.0;
    int m_calibrationCounter = 0;
    double m_kFactor = 0.0;
    double m_spreaderConstant = 0.0;
    double m_calibrationSpeed = 0.0;
    double m_calibrationFlow = 0.0;
};

class CPulseValuesEvent : public CKeltoEvent
{
public:
    CPulseValuesEvent() : CKeltoEvent(eKeltoPulseValues) {}
    CPulseValuesEvent(int calibrationPulses, int pulseCount)
        : CKeltoEvent(eKeltoPulseValues), m_calibrationPulses(calibrationPulses), m_pulseCount(pulseCount) {}
    CPulseValuesEvent(const CPulseValuesEvent&) = default;
    int m_calibrationPulses = 0; // DDI 0xF00C
    int m_pulseCount = 0;        // DDI 0xE213
};

class CSensorValueEvent : public CKeltoEvent
{
public:
    CSensorValueEvent() : CKeltoEvent(eKeltoSensorValue) {}
    CSensorValueEvent(int kind, int index, double value, int noValue)
        : CKeltoEvent(eKeltoSensorValue), m_kind(kind), m_index(index), m_value(value), m_noValue(noValue) {}
    CSensorValueEvent(const CSensorValueEvent&) = default;
    int m_kind = 0;
    int m_index = 0;
    double m_value = 0.0;
    int m_noValue = 0;
};

class CPopulationEvent : public CKeltoEvent
{
public:
    CPopulationEvent() : CKeltoEvent(eKeltoPopulation) {}
    CPopulationEvent(double overall, int rowA, int rowB, double populationA, double populationB)
        : CKeltoEvent(eKeltoPopulation), m_overall(overall), m_rowA(rowA), m_rowB(rowB), m_populationA(populationA),
          m_populationB(populationB) {}
    CPopulationEvent(const CPopulationEvent&) = default;
    double m_overall = 0.0;
    int m_rowA = -1;
    int m_rowB = -1;
    double m_populationA = 0.0;
    double m_populationB = 0.0;
};

class CWorkStateEvent : public CKeltoEvent
{
public:
    CWorkStateEvent() : CKeltoEvent(eKeltoWorkState) {}
    explicit CWorkStateEvent(bool on) : CKeltoEvent(eKeltoWorkState), m_on(on) {}
    CWorkStateEvent(const CWorkStateEvent&) = default;
    bool m_on = false;
};

class CCommsStateEvent : public CKeltoEvent
{
public:
    // 2 connected, 1 the master is silent while its other CAN traffic goes
    // on, 0 no CAN traffic from the master.
    enum { eNoCan = 0, eMasterSilent = 1, eConnected = 2 };
    CCommsStateEvent() : CKeltoEvent(eKeltoCommsState) {}
    explicit CCommsStateEvent(int state) : CKeltoEvent(eKeltoCommsState), m_state(state) {}
    CCommsStateEvent(const CCommsStateEvent&) = default;
    int m_state = 0;
};

class CRowTotalEvent : public CKeltoEvent
{
public:
    CRowTotalEvent() : CKeltoEvent(eKeltoRowTotal) {}
    CRowTotalEvent(int row, int total) : CKeltoEvent(eKeltoRowTotal), m_row(row), m_total(total) {}
    CRowTotalEvent(const CRowTotalEvent&) = default;
    int m_row = 0; // 1-based
    int m_total = 0;
};

class CMasterSwitchEvent : public CKeltoEvent
{
public:
    CMasterSwitchEvent() : CKeltoEvent(eKeltoMasterSwitch) {}
    CMasterSwitchEvent(bool connected, bool on) : CKeltoEvent(eKeltoMasterSwitch), m_connected(connected), m_on(on) {}
    CMasterSwitchEvent(const CMasterSwitchEvent&) = default;
    CMasterSwitchEvent& operator=(const CMasterSwitchEvent& other)
    {
        m_connected = other.m_connected;
        m_on = other.m_on;
        return *this;
    }
    bool m_connected = true;
    bool m_on = false;
};

class CGroundSpeedEvent : public CKeltoEvent
{
public:
    CGroundSpeedEvent() : CKeltoEvent(eKeltoGroundSpeed) {}
    CGroundSpeedEvent(int status, double speedKmh) : CKeltoEvent(eKeltoGroundSpeed), m_status(status), m_speed(speedKmh) {}
    CGroundSpeedEvent(const CGroundSpeedEvent&) = default;
    int m_status = 0;
    double m_speed = 0.0;
};

class CSpacingEvent : public CKeltoEvent
{
public:
    CSpacingEvent() : CKeltoEvent(eKeltoSpacing) {}
    CSpacingEvent(int row, double minimum, double maximum, double current, double overall)
        : CKeltoEvent(eKeltoSpacing), m_row(row), m_minimum(minimum), m_maximum(maximum), m_current(current),
          m_overall(overall) {}
    CSpacingEvent(const CSpacingEvent&) = default;
    int m_row = -1;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_current = 0.0;
    double m_overall = 0.0;
};

class CNotificationEvent : public CKeltoEvent
{
public:
    CNotificationEvent() : CKeltoEvent(eKeltoNotification) {}
    CNotificationEvent(int id, const QString& text) : CKeltoEvent(eKeltoNotification), m_id(id), m_text(text) {}
    CNotificationEvent(const CNotificationEvent&) = default;
    int m_id = 0;
    QString m_text;
};

// The settings node an auto-configuration filled. The event owns the node
// until a receiver takes it; one never taken is deleted with the event.
class CAutoConfigEvent : public CKeltoEvent
{
public:
    explicit CAutoConfigEvent(ConfigItem* node = nullptr) : CKeltoEvent(eKeltoAutoConfig), m_pNode(node) {}
    CAutoConfigEvent(const CAutoConfigEvent&) = delete;
    CAutoConfigEvent& operator=(const CAutoConfigEvent&) = delete;
    ~CAutoConfigEvent() override;
    ConfigItem* Node() const { return m_pNode; }
    // Hands the node to the caller; the event keeps none after.
    ConfigItem* TakeNode();

private:
    ConfigItem* m_pNode = nullptr;
};

class CFlushStateEvent : public CKeltoEvent
{
public:
    CFlushStateEvent() : CKeltoEvent(eKeltoFlushState) {}
    explicit CFlushStateEvent(int state) : CKeltoEvent(eKeltoFlushState), m_state(state) {}
    CFlushStateEvent(const CFlushStateEvent&) = default;
    int m_state = 0;
};

class CRowFlagsEvent : public CKeltoEvent
{
public:
    CRowFlagsEvent() : CKeltoEvent(eKeltoRowFlags) {}
    CRowFlagsEvent(int row, std::uint8_t flag1, std::uint8_t flag2, std::uint8_t flag3, std::uint8_t flag4)
        : CKeltoEvent(eKeltoRowFlags), m_row(row), m_flags{flag1, flag2, flag3, flag4} {}
    CRowFlagsEvent(const CRowFlagsEvent&) = default;
    // The four flags of a row's DDI 0xE302 report.
    static CRowFlagsEvent* FromReport(int row, std::uint32_t value);
    int m_row = -1;
    std::uint8_t m_flags[4] = {0, 0, 0, 0};
};

#endif
