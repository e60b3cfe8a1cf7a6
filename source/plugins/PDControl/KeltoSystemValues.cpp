// The master's system element: master switch, work state, speed source and
// ground speed (with the minimum-speed notice), set-up flag, auto-config
// progress, row-monitor population and spacing, supply voltages, speed
// calibration figures, flush state, the factory-reset progress and the
// section states it reports back.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Operations/SectionLayout.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Uses the fixed context "CKelto", so texts from these free functions are looked up together with
// those of the class.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

constexpr int kRowElement = SProcessDataMessage::eRowElement;
constexpr int kSystem = SProcessDataMessage::eSystemElement;

} // namespace

// Matches on the sub-element and address pair. True means that the pair is known, even if the
// state makes the value be ignored; false means that no branch took it. Most branches change
// members under the lock and post their event after releasing it, so an event is not posted with
// the mutex held by that branch.
bool CKelto::HandleSystemValue(const SProcessDataMessage& message)
{
    const std::uint32_t v = message.m_value;
    const int sub = message.m_subElement;
    const int ddi = message.m_ddi;

    // SetSubscriptions watches this pair together with the master switch, but its value is not
    // used, so it is accepted and dropped.
    if (sub == 28 && ddi == 141)
        return true;

    if (sub == 29 && ddi == 0xF010) {
        if (m_commsState != eStateRunning)
            return true;
        CMasterSwitchEvent old;
        // The lowest byte tells whether the switch is connected, the next whether it is on, and
        // just the value 1 counts as yes. 0x0101 is connected and on, 0x0001 connected and off.
        const bool connected = (v & 0xFFu) == 1u;
        const bool on = ((v >> 8) & 0xFFu) == 1u;
        {
            CKeltoLocker guard(m_mutex);
            // The former state is copied under the lock so that the comparisons below can run
            // without it.
            old = m_masterSwitch;
            m_masterSwitch.m_connected = connected;
            m_masterSwitch.m_on = on;
        }
        PostEvent(new CMasterSwitchEvent(connected, on));
        if (connected != old.m_connected)
            CProgramLog::Log(eLogInfo, "Master switch: %s", connected ? "Connected" : "Not Connected");
        if (on != old.m_on) {
            CProgramLog::Log(eLogInfo, "Master switch: %s", on ? "On" : "Off");
            if (on)
                RequestAllRowStatus();
            CloseAlarmBox(57637);
            CloseAlarmBox(57689);
        }
        // Tested on each report, not just on a change, so the notice can also follow when the
        // channels went off after the switch came on.
        if (on && GetWorkState() != 0 && AllChannelsOff())
            ShowAllChannelsOff();
        return true;
    }

    if (sub == 201 && ddi == 141) {
        int old = 0;
        {
            CKeltoLocker guard(m_mutex);
            old = m_workState;
            m_workState = static_cast<int>(v);
        }
        PostEvent(new CWorkStateEvent(GetWorkState() != 0));
        // The event above goes out for each report; row requests and boxes follow only a change of
        // the raw value.
        if (static_cast<int>(v) != old) {
            if (v != 0) {
                RequestAllRowStatus();
                if (IsMasterSwitchOn() && AllChannelsOff())
                    ShowAllChannelsOff();
            } else {
                CloseAlarmBox(57689);
            }
        }
        return true;
    }

    if (sub == 202 && ddi == 0xF200) {
        int source = 0;
        double speed = 0.0;
        {
            CKeltoLocker guard(m_mutex);
            // The low byte is the source and the upper 16 bits the raw speed. 0x09C4000A gives
            // source 10 and raw 2500, which is 9.0 after scaling.
            m_speedSourceInUse = source = static_cast<int>(v & 0xFFu);
            m_groundSpeed = speed = static_cast<double>((v >> 16) & 0xFFFFu) * 0.0036;
        }
        PostEvent(new CGroundSpeedEvent(source, speed));
        if (source == 10 && IsFieldOpenNow()) {
            // Leaves the notice and its flag as they are, so stopping work for a moment does not
            // close an open box.
            if (GetWorkState() == 0 || !IsMasterSwitchOn())
                return true;
            const std::int64_t now = m_clock();
            // The first notice comes at once, as the time starts out negative. Later ones need the
            // flag cleared and more than 60000 clock units since the last: after one at 100000, a
            // return to source 10 at 130000 stays silent, while 160001 shows it again.
            if (!m_speedNoticeShown && (m_speedNoticeTime < 0 || now - m_speedNoticeTime > 60000)) {
                double minimum = 0.0;
                {
                    CKeltoLocker guard(m_mutex);
                    minimum = m_groundSpeedSources.minimumOverrideSpeed;
                }
                const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
                const QString formatted = units ? units->FormatSpeed(minimum, 2) : QString::number(minimum, 'f', 2);
                QString heading = Tr("Minimum operating speed %NUM% now applies");
                heading.replace("%NUM%", formatted);
                PublishBox(1, heading, QString(), eBoxMinimumSpeed);
                m_speedNoticeShown = true;
                m_speedNoticeTime = now;
            }
        } else {
            if (m_speedNoticeShown)
                g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(eBoxMinimumSpeed), -1));
            // The time of the last notice is kept, so a source that flips back and forth cannot
            // bring the box up again at once.
            m_speedNoticeShown = false;
        }
        return true;
    }

    if (sub == 217 && ddi == 141) {
        CKeltoLocker guard(m_mutex);
        m_masterHasSetup = v != 0;
        return true;
    }

    if (sub == 2 && ddi == 0xF001) {
        if (m_commsState != eStateAutoConfig)
            return true;
        // A run is reported as 1 and then 0. A 0 before any 1 is ignored, since the run has not
        // begun. At the end all module addresses up to kModuleCount are asked, not just the
        // modules known so far, because the run may have found others.
        if (m_autoConfigActive && v == 0) {
            CKeltoLocker guard(m_mutex);
            RequestDDI(kSystem, 216, 0xF206);
            for (int module = 1; module <= kModuleCount; ++module)
                RequestDDI(SProcessDataMessage::eModuleElement, module, 0xE403);
        } else if (!m_autoConfigActive && v == 1) {
            CProgramLog::Log(eLogVerbose, "Kelto Auto-Config initiated...");
            m_autoConfigActive = true;
        }
        return true;
    }

    if (sub == 200 && ddi == 12) {
        CPopulationEvent* event = nullptr;
        {
            // The event is built while the lock keeps m_population steady. A raw value of 8000
            // becomes 80.0.
            CKeltoLocker guard(m_mutex);
            const double population = static_cast<double>(v) * 0.01;
            m_population.m_overall = population;
            m_monitoredPopulation = population;
            event = new CPopulationEvent(m_population);
            // With the applied rate in use, the population also serves as the actual rate of one
            // channel. The range test protects the index into m_channels, and a channel without a
            // layout gets the rate alone.
            if (m_appliedRateEnabled && m_appliedRateChannel >= 0 && m_appliedRateChannel < kChannelCount) {
                CPDChannel& channel = m_channels[m_appliedRateChannel];
                channel.m_actualRate = population;
                if (CSectionLayout* layout = GetChannelLayout(m_appliedRateChannel)) {
                    layout->AddAppliedRateSample(population);
                    layout->SetSectionOnMask(channel.GetEffectiveSectionMask());
                }
            }
        }
        PostEvent(event);
        return true;
    }

    if (sub == 213 && ddi == 17) {
        CSpacingEvent* event = nullptr;
        {
            CKeltoLocker guard(m_mutex);
            m_spacing.m_overall = static_cast<double>(v) / 1000.0;
            event = new CSpacingEvent(m_spacing);
        }
        PostEvent(event);
        return true;
    }

    if (sub == 204 && ddi == 0xF201) {
        CKeltoLocker guard(m_mutex);
        // Stops the reports of the rows watched until now before new ones are taken, or they would
        // go on alongside them. Rows are stored from 0 and addressed from 1.
        for (int row : {m_population.m_rowA, m_population.m_rowB})
            if (row != -1)
                ClearTimeInterval(kRowElement, row + 1, 12);
        const int a = static_cast<int>((v >> 8) & 0xFFu);
        const int b = static_cast<int>(v & 0xFFu);
        // 0 and 255 name no row. For 0x0510, a is 5 and is stored as 4, and b is 16 and is stored
        // as 15. The request brings a first value without waiting for the 1000 ms interval.
        if (a != 0 && a != 255) {
            m_population.m_rowA = a - 1;
            RequestDDI(kRowElement, a, 12);
            SetTimeInterval(kRowElement, a, 12, 1000);
        }
        if (b != 0 && b != 255) {
            m_population.m_rowB = b - 1;
            RequestDDI(kRowElement, b, 12);
            SetTimeInterval(kRowElement, b, 12, 1000);
        }
        return true;
    }

    // The range test also keeps the index within 0 to 3. The cast restores the sign: 0xFFFFFF9C is
    // -100 and becomes -0.1.
    if (sub >= 208 && sub <= 211 && ddi == 0xF202) {
        CKeltoLocker guard(m_mutex);
        // Signed millivolts: the ground voltage may lie below 0.
        m_supplyVoltages[sub - 208] = static_cast<double>(static_cast<std::int32_t>(v)) / 1000.0;
        return true;
    }

    if ((sub == 20 && ddi == 0xF00C) || (sub == 22 && ddi == 0xE213)) {
        CPulseValuesEvent* event = nullptr;
        {
            CKeltoLocker guard(m_mutex);
            if (sub == 20)
                m_speedCalibration = static_cast<int>(v);
            else
                m_speedPulseCount = static_cast<int>(v);
            // Either address changes one figure, but the event carries both, so a receiver need
            // not remember the other.
            event = new CPulseValuesEvent(m_speedCalibration, m_speedPulseCount);
        }
        PostEvent(event);
        return true;
    }

    if (sub == 14 && ddi == 0xF008) {
        CKeltoLocker guard(m_mutex);
        // Each report moves a pending reset one step: the first sends 1000, the second asks for
        // reports every 500 ms, and later ones just refresh the flag and time below.
        if (m_masterResetPending) {
            if (m_masterResetCounter == 0) {
                SetDDI(kSystem, 14, 0xF008, 1000);
                ++m_masterResetCounter;
            } else if (m_masterResetCounter == 1) {
                SetTimeInterval(kSystem, 14, 0xF008, 500);
                ++m_masterResetCounter;
            }
        }
        m_masterResetJustSent = v == 1;
        m_masterResetTime = m_clock();
        return true;
    }

    if (sub == 23 && ddi == 0xF012) {
        int state = 0;
        {
            CKeltoLocker guard(m_mutex);
            m_flushState = state = static_cast<int>(v & 0xFFu);
        }
        PostEvent(new CFlushStateEvent(state));
        return true;
    }

    if ((sub == 219 || sub == 218) && ddi == 0xF207) {
        int count = 0;
        {
            CKeltoLocker guard(m_mutex);
            if (sub == 219) {
                m_wetSectionStates = static_cast<int>(v);
                count = m_wetSectionCount;
            } else {
                m_drySectionStates = static_cast<int>(v);
                count = m_drySectionCount;
            }
        }
        // The value has 32 bits, and shifting by 32 or more is undefined, hence the limit. Bit i
        // is section i: value 5 with a count of 4 turns sections 0 and 2 on and 1 and 3 off.
        count = std::min(count, 32);
        for (int i = 0; i < count; ++i) {
            const bool on = ((v >> i) & 1u) != 0;
            if (sub == 219)
                ApplyWetSectionState(i, on);
            else
                ApplyDrySectionState(i, on);
        }
        return true;
    }
    return false;
}
