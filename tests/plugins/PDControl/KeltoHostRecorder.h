#ifndef TESTS_PLUGINS_PDCONTROL_KELTOHOSTRECORDER_H
#define TESTS_PLUGINS_PDCONTROL_KELTOHOSTRECORDER_H

// A product-control manager stand-in that records every queueing call in
// order (and fails the test when one is made without the manager lock), with
// a model the test fills in: modules with their capabilities, channel types,
// sensors.

#include "plugins/PDControl/KeltoHost.h"
#include "plugins/PDControl/KeltoWorkingSet.h"
#include "utilities/Configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// One queued operation. kind: 'S' set, 'R' request, 'I' time interval,
// 'i' interval cleared, 'T' change threshold, 't' threshold cleared.
struct SKeltoOp
{
    char kind;
    int element;
    int subElement;
    int ddi;
    std::uint32_t value;

    bool operator==(const SKeltoOp& o) const
    {
        return std::tie(kind, element, subElement, ddi, value) ==
               std::tie(o.kind, o.element, o.subElement, o.ddi, o.value);
    }
};

inline std::ostream& operator<<(std::ostream& os, const SKeltoOp& op)
{
    char text[96];
    std::snprintf(text, sizeof text, "%c %d/%d/0x%X=0x%08X", op.kind, op.element, op.subElement,
                  static_cast<unsigned>(op.ddi), static_cast<unsigned>(op.value));
    return os << text;
}

struct SFakeModule
{
    int type = 255;
    int serial = 0;
    int rows = 0;
    int secondRowFigure = -1;
    int status = 3;
    std::map<int, std::array<int, 3>> capabilities; // ddi -> count, first, max
    std::array<int, 214> rowSensorTypes{};
};

class CKeltoHostRecorder : public IKeltoHost
{
public:
    std::vector<SKeltoOp> ops;
    int lockDepth = 0;
    int lockCount = 0;

    // Model.
    std::vector<SFakeModule> modules;
    int reportedModules = 255;
    int modulesReportedResets = 0;
    int systemModel = 0;
    int channelCount = 4;
    std::array<int, 4> channelTypes{{-1, -1, -1, -1}};
    std::array<int, 4> sectionCounts{};
    std::array<std::pair<bool, int>, 4> flush{};
    int commsTimeout = 6;
    bool masterReset = false;
    bool fieldOpen = false;
    int hoppers = 0;
    int rpmSensors = 0;
    std::array<bool, 4> pressurePresent{};
    std::array<bool, 4> liquidInstalled{};
    std::map<int, std::pair<int, int>> rpmAlarms, pressureAlarms, liquidAlarms; // high, low
    bool masterSwitchConnected = false;
    bool masterSwitchOn = false;
    std::array<int, 2> switchStatus{};
    double rowSpacing = 0.0;
    std::vector<int> operatingModes;
    int configCommands = 0;
    int boomChecks = 0;
    int sectionConfigs = 0;
    int groundSpeedSends = 0;
    std::vector<std::pair<int, double>> materialTargetRates, channelTargetRates;
    int softwareIdRequests = 0;
    std::unique_ptr<ConfigItem> autoConfigNode;
    int subscriptionState = 0;
    bool diagnosticsMode = false;
    bool autoConfigState = false;

    void LockManager() override
    {
        ++lockDepth;
        ++lockCount;
    }
    void UnlockManager() override { --lockDepth; }
    void Record(char kind, int e, int s, int d, std::uint32_t v)
    {
        EXPECT_GT(lockDepth, 0) << "queued without the manager lock: " << SKeltoOp{kind, e, s, d, v};
        ops.push_back({kind, e, s, d, v});
    }
    void SetDDI(int e, int s, int d, std::uint32_t v) override { Record('S', e, s, d, v); }
    void RequestDDI(int e, int s, int d) override { Record('R', e, s, d, 0xFFFFFFFFu); }
    void SetTimeInterval(int e, int s, int d, int rate) override
    {
        Record('I', e, s, d, static_cast<std::uint32_t>(rate));
    }
    void ClearTimeInterval(int e, int s, int d) override { Record('i', e, s, d, 0); }
    void SetChangeThreshold(int e, int s, int d, int delta) override
    {
        Record('T', e, s, d, static_cast<std::uint32_t>(delta));
    }
    void ClearChangeThreshold(int e, int s, int d) override { Record('t', e, s, d, 0); }

    int GetReportedModuleCount() const override { return reportedModules; }
    void SetReportedModuleCount(int count) override { reportedModules = count; }
    void ResetModulesReported() override { ++modulesReportedResets; }
    int GetModuleCount() const override
    {
        int n = 0;
        while (n < static_cast<int>(modules.size()) && n < 20 && modules[n].type != 255)
            ++n;
        return n;
    }
    const SFakeModule* Module(int i) const
    {
        return i >= 0 && i < static_cast<int>(modules.size()) ? &modules[i] : nullptr;
    }
    int GetModuleType(int m) const override { return Module(m) ? Module(m)->type : 255; }
    int GetModuleSerial(int m) const override { return Module(m) ? Module(m)->serial : 0; }
    int GetModuleRowCount(int m) const override { return Module(m) ? Module(m)->rows : 0; }
    int GetModuleSecondRowFigure(int m) const override { return Module(m) ? Module(m)->secondRowFigure : -1; }
    void SetModuleStatus(int m, int status) override
    {
        if (m >= 0 && m < static_cast<int>(modules.size()))
            modules[m].status = status;
    }
    bool GetModuleCapability(int m, int ddi, int& count, int& first, int& max) const override
    {
        count = first = max = 0;
        const SFakeModule* module = Module(m);
        if (!module)
            return false;
        auto found = module->capabilities.find(ddi);
        if (found == module->capabilities.end())
            return false;
        const int limit = CKeltoWorkingSet::CapabilityLimit(ddi);
        auto clamp = [limit](int v) { return v == 255 ? 0 : std::clamp(v, 0, limit); };
        count = clamp(found->second[0]);
        first = clamp(found->second[1]);
        max = clamp(found->second[2]);
        return true;
    }
    int GetModuleRowSensorType(int m, int row) const override
    {
        return Module(m) && row >= 0 && row < 214 ? Module(m)->rowSensorTypes[row] : -1;
    }
    void SetModuleRowSensorType(int m, int row, int type) override
    {
        if (m >= 0 && m < static_cast<int>(modules.size()) && row >= 0 && row < 214)
            modules[m].rowSensorTypes[row] = type;
    }
    int GetRowCount() const override
    {
        int rows = 0;
        for (int i = 0; i < GetModuleCount(); ++i)
            rows += modules[i].rows;
        return rows;
    }
    int SumModuleCapability(int module, int kind, int which) const override
    {
        if (kind < 0 || kind >= CKeltoWorkingSet::kCapabilityCount)
            return 0;
        int sum = 0;
        const int from = module == -1 ? 0 : module;
        const int to = module == -1 ? std::min(reportedModules, 20) : module + 1;
        for (int m = from; m < to; ++m) {
            int count = 0, first = 0, max = 0;
            GetModuleCapability(m, CKeltoWorkingSet::kCapabilityDDIs[kind], count, first, max);
            sum += which == 0 ? count : max;
        }
        return sum;
    }
    double GetRowSpacing() const override { return rowSpacing; }
    int GetSystemModel() const override { return systemModel; }
    int GetChannelCount() const override { return channelCount; }
    int GetChannelType(int ch) const override { return ch >= 0 && ch < 4 ? channelTypes[ch] : -1; }
    int GetChannelRateDDI(int ch) const override
    {
        switch (GetChannelType(ch)) {
        case 0: return 11;
        case 1: case 4: case 5: return 6;
        case 2: return 1;
        default: return -1;
        }
    }
    void SetCommsTimeout(int seconds) override { commsTimeout = seconds; }
    bool IsMasterReset() const override { return masterReset; }
    bool IsFieldOpen() const override { return fieldOpen; }
    int GetHopperCount() const override { return hoppers; }
    int GetRPMSensorCount() const override { return rpmSensors; }
    bool IsPressureSensorPresent(int s) const override { return s >= 0 && s < 4 && pressurePresent[s]; }
    bool IsLiquidPressureInstalled(int s) const override { return s >= 0 && s < 4 && liquidInstalled[s]; }
    void SetRPMSensorAlarms(int s, int high, int low) override { rpmAlarms[s] = {high, low}; }
    void SetPressureSensorAlarms(int s, int high, int low) override { pressureAlarms[s] = {high, low}; }
    void SetLiquidPressureAlarms(int s, int high, int low) override { liquidAlarms[s] = {high, low}; }
    void SetMasterSwitchConnected(bool connected) override
    {
        masterSwitchConnected = connected;
        masterSwitchOn = !connected;
    }
    bool IsMasterSwitchConnected() const override { return masterSwitchConnected; }
    void StoreSwitchStatus(int index, int status) override { switchStatus.at(index) = status; }
    int GetSubscriptionState() const override { return subscriptionState; }
    void SetSubscriptionState(int state) override { subscriptionState = state; }
    bool IsDiagnosticsMode() const override { return diagnosticsMode; }
    void SetDiagnosticsModeFlag(bool on) override { diagnosticsMode = on; }
    int GetChannelSectionCount(int ch) const override { return ch >= 0 && ch < 4 ? sectionCounts[ch] : 0; }
    void SetChannelFlush(int ch, bool flushing, int mask) override { flush.at(ch) = {flushing, mask}; }
    void BeginAutoConfig(ConfigItem* results) override { autoConfigNode.reset(results); }
    void EnterAutoConfigState() override
    {
        EXPECT_GT(lockDepth, 0);
        autoConfigState = true;
    }
    void SendConfigCommand() override
    {
        LockManager();
        SetDDI(0, 14, 0xF008, 1003);
        UnlockManager();
        ++configCommands;
    }
    void SetOperatingMode(int mode) override { operatingModes.push_back(mode); }
    void CheckBoomSwitching() override { ++boomChecks; }
    void ConfigureSections() override { ++sectionConfigs; }
    void SendGroundSpeedSettingsOfActiveSource() override { ++groundSpeedSends; }
    void SetMaterialTargetRate(int ch, double rate) override { materialTargetRates.push_back({ch, rate}); }
    void SetChannelTargetRate(int ch, double rate) override { channelTargetRates.push_back({ch, rate}); }
    const char* GetModuleShortName(int type, int) const override { return type == 0 ? "Master" : "Row"; }
    void RequestSoftwareIdentification() override { ++softwareIdRequests; }

    // Helpers for the tests.
    SFakeModule& addModule(int type, int serial = 0, int rows = 0)
    {
        SFakeModule module;
        module.type = type;
        module.serial = serial;
        module.rows = rows;
        modules.push_back(module);
        return modules.back();
    }
    std::vector<SKeltoOp> of(char kind) const
    {
        std::vector<SKeltoOp> out;
        for (const SKeltoOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    std::vector<SKeltoOp> on(int element, int subElement = -1) const
    {
        std::vector<SKeltoOp> out;
        for (const SKeltoOp& op : ops)
            if (op.element == element && (subElement == -1 || op.subElement == subElement))
                out.push_back(op);
        return out;
    }
    // The value of the last set of that address; -1 (as unsigned) when none.
    bool find(char kind, int e, int s, int d, std::uint32_t* value = nullptr) const
    {
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
            if (it->kind == kind && it->element == e && it->subElement == s && it->ddi == d) {
                if (value)
                    *value = it->value;
                return true;
            }
        return false;
    }
    std::uint32_t setValue(int e, int s, int d) const
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(find('S', e, s, d, &value)) << "no set of " << e << "/" << s << "/" << d;
        return value;
    }
    std::vector<int> ddisOf(char kind, int e, int s) const
    {
        std::vector<int> out;
        for (const SKeltoOp& op : ops)
            if (op.kind == kind && op.element == e && op.subElement == s)
                out.push_back(op.ddi);
        return out;
    }
};

#endif
