#ifndef PLUGINS_PDCONTROL_PDCONTROLLER_H
#define PLUGINS_PDCONTROL_PDCONTROLLER_H

// The base of product-control managers and their product channels.
//
// Plugins sit below the core runtime, so this base cannot derive from the
// core's controller base; it offers the same stepping interface (type,
// kind, new position, update, name, ready, events) and the core's
// controller manager steps it through a link it makes when the plugin hands
// the controller over (PluginServices::AddProductController).

#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoMutex.h"
#include "plugins/PDControl/Material.h"

#include "utilities/Unit.h"

#include <QString>

#include <memory>

class QObject;
struct SGPSData;

class CPDChannel
{
public:
    CPDChannel();
    virtual ~CPDChannel();
    CPDChannel(const CPDChannel&) = delete;
    CPDChannel& operator=(const CPDChannel&) = delete;

    // Copies the material into the channel's own.
    void SetMaterial(const CMaterial& material);
    const CMaterial& GetMaterial() const { return *m_material; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int GetType() const { return m_type; }
    // The product type and the base rate unit that goes with it.
    void SetType(int type);
    const CUnit& GetRateUnit() const { return m_rateUnit; }

    void SetTargetRate(double rate); // logs "chTarget: %d  %.1f"
    double GetTargetRate() const { return m_targetRate; }
    void SetActualRate(double rate) { m_actualRate = rate; }
    void SetActualFlow(double flow) { m_actualFlow = flow; }
    void SetApplicationTotal(double total) { m_applicationTotal = total; }
    void SetProductContent(double content) { m_productContent = content; }

    // Bits 0..31 of the section-status and section-on masks; a bit number of
    // 32 or more (or negative) changes nothing.
    void SetSectionStatusBit(int bit, bool on);
    void SetSectionOnBit(int bit, bool on);
    // -1 (all sections) with fewer than 2 sections, else the on-mask.
    int GetSectionOnMask() const;
    // 0 while nothing flows, else GetSectionOnMask.
    int GetEffectiveSectionMask() const;
    void SetSectionCount(int count) { m_sectionCount = count; }
    int GetSectionCount() const { return m_sectionCount; }

    // New events from the record (the caller posts them).
    CChannelStatusEvent* MakeStatusEvent() const;
    CChannelDetailsEvent* MakeDetailsEvent() const;

    // The record's fields, in the order of the channel's settings and
    // reports; the plugin and the value handlers fill them.
    int m_type = -1;
    int m_controlMode = 0;
    int m_driveType = 0;
    double m_driveFrequency = 0.0;
    double m_inputFilter = 0.0;
    double m_sensorConstant = 0.0;
    double m_gearRatio = 0.0;
    int m_numberOfRows = 0;
    double m_channelWidth = 0.0;
    double m_timingAdvance = 0.0;
    double m_timingDelay = 0.0;
    double m_targetRate = 0.0;
    double m_setpointRate = 0.0;
    int m_setpointRaw = -1; // as the master last reported it (-1: not yet)
    double m_actualRate = 0.0;
    double m_unnamedDouble = -1.0;
    double m_actualFlow = 0.0;
    double m_tankPressure = 0.0;
    int m_pulseCount = 0;
    double m_rawRate = 0.0;
    double m_pwm = 0.0;
    double m_frequency = 0.0;
    double m_rpm = 0.0;
    int m_flushEnable = 0;
    int m_valveLocking = 0;
    int m_anhydrousMeasure = 2;
    double m_maxFlowRate = 0.0;
    double m_kFactor = 1.0;
    int m_calibrationCommand = 0;
    int m_calibrationCounter = 0;
    // Reports of the calibration result (the K-factor or constant the master
    // computed), counted so a form can tell a fresh one from the last.
    int m_calibrationResultReports = 0;
    double m_spreaderConstant = 0.0;
    double m_calibrationSpeed = 0.0;
    double m_calibrationFlow = 0.0;
    int m_stateWord = 0;
    int m_channelIndex = -1;
    QString m_name;
    CUnit m_rateUnit;
    double m_applicationTotal = 0.0;
    double m_productContent = 0.0;
    bool m_sectionMaterial = false;
    int m_sectionCount = 0;
    int m_sectionOnMask = 0;
    int m_sectionStatusMask = -1;
    int m_value0xE21E = 0;
    int m_reportedDriveType = 0;
    bool m_on = true;
    bool m_coverageOff = false;
    bool m_coverageSwitching = false;
    bool m_flush = false;
    int m_flushSectionMask = 0;

private:
    std::unique_ptr<CMaterial> m_material;
};

class CPDController
{
public:
    static constexpr int kChannelCount = 4;
    static constexpr int kProductControlType = 6;

    explicit CPDController(int kind = 3);
    virtual ~CPDController();
    CPDController(const CPDController&) = delete;
    CPDController& operator=(const CPDController&) = delete;

    // The controller interface the core steps it through.
    virtual int GetType() { return kProductControlType; }
    virtual void NewPosition(const SGPSData& fix) { (void)fix; }
    virtual bool Init() { return true; }
    virtual bool Start() { return true; }
    virtual bool Stop() { return true; }
    virtual void Update() {}
    virtual QString GetName() = 0;
    virtual QString GetStatusText() { return "Some Controller"; }
    virtual bool IsReady() = 0;
    // Hands the event to the dispatcher for the receiver; without one the
    // event is freed.
    virtual void PostEvent(QEvent* event);
    virtual void SetEventReceiver(QObject* receiver);
    virtual int GetKind() { return m_kind; }

    // Product control.
    virtual int GetConfiguredChannelCount() = 0;
    // Channel 0..3; any other index is reported and gives a channel 0..3.
    virtual CPDChannel* GetChannel(int index);
    virtual void SetChannelTargetRate(int channel, double rate) = 0;

    // The manager lock: callers hold it around each command that queues
    // messages or changes the model.
    CKeltoMutex& GetMutex() { return m_mutex; }

protected:
    CKeltoMutex m_mutex;
    CPDChannel m_channels[kChannelCount];

private:
    std::atomic<QObject*> m_pEventReceiver{nullptr};
    int m_kind;
};

#endif
