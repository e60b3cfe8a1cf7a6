/*
 * Runs the link to a serial rate controller in steps: each pass of Update finishes a pending
 * disable, polls an enabled driver, or tries to enable one. A successful enable loads the channel
 * table and picks the active channel; polls with fresh data then copy rates, volume and section
 * states into the table and the atomics that most getters answer from. The result codes of the
 * derived driver's virtual methods steer the cycle. StartCycle has to set m_running before Update
 * does anything. m_controllerLock guards the channel records, m_portMutex the port pointer.
 */
#include "ratecontrol/LegacyVRProcessor.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/Operations/SectionStatusEvent.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Hardware events of a rate controller's logging switch.
constexpr int kLoggingSwitchOnEvent = 20;
constexpr int kLoggingSwitchOffEvent = 21;

// Only these three codes make the cycle drop an enabled driver. Others, such as 30 for nothing
// new, leave the link up and the last values in place.
bool IsContactLost(int r)
{
    return r == eVRContactLost || r == eVRContactLost2 || r == eVRInternal;
}

// The class name is the translation context. Changing the string would orphan the existing
// catalogue entries, and the texts would appear untranslated.
QString Translate(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("CLegacyVRProcessor", text, comment);
}

} // namespace

CLegacyVRProcessor::CLegacyVRProcessor(CPortThread* port)
{
    // Without an implement the width stays at kVRNullFloat, the mark for no value.
    if (CImplement* implement = CSystem::getCurrentImplement())
        m_implementWidth = static_cast<float>(implement->getApplicationWidth());
    if (g_pPreferences) {
        m_activeChannelName = g_pPreferences->m_activeChannelName.ToQString();
        m_defaultRate = Narrow(g_pPreferences->m_defaultRate.Get());
        const QString aux = g_pPreferences->m_auxController.ToQString();
        // With either of these two controllers the preference is ignored and the step keeps its
        // initial 1.0.
        if (aux != QLatin1String("Rawson") && aux != QLatin1String("New Leader"))
            m_stepSize.store(static_cast<float>(g_pPreferences->m_stepSize.Get()));
        m_metricUnits = g_pPreferences->m_globalSettingsUnits.Get() == 0;
    } else {
        m_activeChannelName = QStringLiteral("1");
        m_defaultRate = 130.0f;
    }
    // The default rate becomes the first target, which UpdateCycle sends to the driver at the
    // first successful enable.
    m_displayTarget.store(m_defaultRate);
    {
        QMutexLocker guard(&m_portMutex);
        m_pPortThread = port;
    }
    // Bytes may arrive on the port thread from here on. The receive queue is a member and so
    // already exists.
    if (port)
        port->SetDataReceiver(this);
    m_retryTime = PortClock().NowMs() - 5000; // the first attempt comes at once
    m_loggingTimer.Start();
}

CLegacyVRProcessor::~CLegacyVRProcessor()
{
    CPortThread* port = nullptr;
    {
        // The pointer is taken out under the lock first, so that PortThread and IsPortOpen report
        // no port while the rest is torn down.
        QMutexLocker guard(&m_portMutex);
        port = m_pPortThread;
        m_pPortThread = nullptr;
    }
    if (port) {
        // The receiver is removed before the port closes, so that closing cannot deliver bytes to
        // a dying object. The comparison leaves another object's registration alone.
        if (port->GetDataReceiver() == this)
            port->SetDataReceiver(nullptr);
        if (port->IsOpen())
            port->ClosePort();
    }
    m_rxQueue.Clear();
    m_enableState.store(0);
}

// The lock covers only the read of the pointer; what the caller does with the port afterwards is
// not guarded by it.
CPortThread* CLegacyVRProcessor::PortThread() const
{
    QMutexLocker guard(&m_portMutex);
    return m_pPortThread;
}

// m_pPortThread is kept, so the port can still be used or closed afterwards. A receiver other than
// this object is left in place.
void CLegacyVRProcessor::DetachPort()
{
    QMutexLocker guard(&m_portMutex);
    if (m_pPortThread && m_pPortThread->GetDataReceiver() == this)
        m_pPortThread->SetDataReceiver(nullptr);
}

bool CLegacyVRProcessor::IsPortOpen() const
{
    QMutexLocker guard(&m_portMutex);
    return m_pPortThread && m_pPortThread->IsOpen();
}

void CLegacyVRProcessor::ReceiveData(const char* data, int count)
{
    if (data && count > 0)
        m_rxQueue.Write(data, count);
}

int CLegacyVRProcessor::TakeReceived(char* out, int max)
{
    return m_rxQueue.Read(out, max);
}

// Clearing m_enabled sends the next step down the enable path, and m_retryNow lets it ignore
// m_retryTime. m_enableState is left as it was, so a restart does not make an earlier reported
// failure new again.
void CLegacyVRProcessor::StartCycle()
{
    m_running.store(true);
    m_enabled.store(false);
    m_lostContact.store(false);
    m_retryNow.store(true);
    m_disabling = false;
}

// With m_running false Update returns at once, so the cycle will not carry on a disable that is
// still waiting; whoever stops the driver must see to its closing.
void CLegacyVRProcessor::StopCycle()
{
    m_enabled.store(false);
    m_retryNow.store(false);
    m_running.store(false);
    m_lostContact.store(false);
    m_disabling = false;
}

void CLegacyVRProcessor::NewPosition(const SGPSData& fix)
{
    // The speed goes on unconverted, while the driver interface expects km/h.
    SetVehicleSpeed(static_cast<float>(fix.m_Speed));
}

QString CLegacyVRProcessor::GetName()
{
    return QStringLiteral("Legacy Serial VR Controller");
}

void CLegacyVRProcessor::Update()
{
    if (!m_running.load())
        return;
    // Only the states before and after the whole step are compared, so a change that is undone
    // within one step gives no notice.
    const bool wasConnected = m_enabled.load();
    UpdateCycle();
    // The home screen's status row reads IsConnected: it is told of each
    // change, as it is of the receivers' and the steering controller's.
    if (m_enabled.load() != wasConnected)
        Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

void CLegacyVRProcessor::UpdateCycle()
{
    // While the close is pending the driver is neither polled nor enabled, but the logging switch
    // is still served so that its change to off goes out.
    if (m_disabling) {
        // A disable that waits for a quiet line comes to its end first.
        if (DisableVRDriver() == eVRBusy) {
            PollLoggingSwitch();
            return;
        }
        // Any answer but 30 ends the wait, a failure included, and the same step goes on to the
        // enable attempt.
        m_disabling = false;
    }

    if (m_enabled.load()) {
        int r = PollDriver(0);
        if (IsContactLost(r)) {
            CProgramLog::Log(eLogWarning, "PollDriver() returned error %d", r);
            m_lostContact.store(true);
            ReportError(2);
            // The old link is shut before a new attempt. If the driver answers 30, m_disabling
            // holds the retry back until the close is done.
            m_disabling = DisableVRDriver() == eVRBusy;
            m_enabled.store(false);
            m_retryNow.store(true);
            // -1 means unknown, which IsLoggingSwitchOn treats as off, so a loss of contact also
            // ends logging.
            m_applying.store(-1);
            m_switchBits.store(0);
        } else if (ReportMismatch(r) == eVROk) {
            // Reached only when the poll brought fresh data, possibly with a mismatch. On 30 the
            // table and the section report stay as they are.
            UpdateChannelValues();
            UpdateSections();
        }
        PollLoggingSwitch();
        return;
    }

    const qint64 now = PortClock().NowMs();
    // m_retryNow skips the waiting time, but not the need for a port and for a finished disable.
    if (PortThread() && !m_disabling && (m_retryNow.load() || now >= m_retryTime)) {
        m_retryTime = now + kEnableRetryMs;
        const int r = ReportMismatch(EnableVRDriver());
        if (r == eVROk) {
            // This has to come before CompleteEnable, because LoadChannels and
            // SelectActiveChannels refuse to work while m_enabled is false.
            m_enabled.store(true);
            m_retryNow.store(false);
            m_lostContact.store(false);
            m_enableState.store(1);
            // A controller that comes back after a loss gets the display's target again. A null
            // target is not sent.
            const float target = m_displayTarget.load();
            if (target < kVRNullFloat)
                SetTargetRate(target);
            CompleteEnable();
        } else {
            // A driver that is still working is called again in the next step, without a delay and
            // without counting as a failure.
            m_retryNow.store(r == eVRBusy);
            if (r != eVRBusy) {
                // m_lostContact stays set until an enable succeeds or the cycle is started or
                // stopped. A failure at 10000 ms is thus retried from 10500 after a loss,
                // otherwise from 11000.
                m_retryTime = now + (m_lostContact.load() ? kLostContactRetryMs : kEnableRetryMs);
                // Successive failures from a fresh start take the state from 0 to 2 silently, then
                // to 3 with one error box; at 3 further failures say nothing. After a working link
                // it goes from 1 to 3 with a log line only.
                switch (m_enableState.load()) {
                case 0:
                    m_enableState.store(2); // the first failure is silent
                    break;
                case 2:
                    ReportError(1);
                    CProgramLog::Log(eLogWarning, "Couldn't enable VR driver, error code = %d", r);
                    m_enableState.store(3);
                    break;
                case 1:
                    // The loss of contact has been reported: the retries
                    // that fail after it are logged once, here.
                    CProgramLog::Log(eLogWarning, "Couldn't enable VR driver again after lost contact, error code = %d",
                                     r);
                    m_enableState.store(3);
                    break;
                default:
                    break;
                }
            }
        }
    }
    PollLoggingSwitch();
}

// Shows the box and turns 60 or 61 into 0, so callers need a single test for success. Other codes
// pass through unchanged.
int CLegacyVRProcessor::ReportMismatch(int r)
{
    // The device works, but its units or swath width differ from the display's.
    if (r == eVRUnitsDiffer)
        ReportError(7);
    else if (r == eVRWidthDiffers)
        ReportError(8);
    else
        return r;
    return eVROk;
}

void CLegacyVRProcessor::CompleteEnable()
{
    // The order matters: the active channel is looked up in the table that this call fills.
    LoadChannels();
    if (!SelectActiveChannels(m_activeChannelName)) {
        ReportError(3);
        CProgramLog::Log(eLogWarning, "Invalid active channel name: %s", qPrintable(m_activeChannelName));
        m_channelReported = true;
        Stop();
        return;
    }
    if (m_activeCount == 0) {
        LOG_ASSERT(!"Driver enabled but no active channels!");
        Stop();
        return;
    }
    int period = 0;
    const int r = GetPollRate(&period);
    if (r != eVROk || period <= 0) {
        CProgramLog::Log(eLogError, "Failed to get VR driver poll rate, result = %d", r);
        // A failed query or a period of zero or less falls back to 1000 ms, so m_pollPeriod is
        // positive from here on.
        period = kDefaultPollMs;
    }
    m_pollPeriod.store(period);
    m_pollTimer.Start();
}

bool CLegacyVRProcessor::LoadChannels()
{
    if (!m_enabled.load()) {
        LOG_ASSERT(!"No VR driver enabled");
        return false;
    }
    int n = 0;
    int r = GetNumberChannels(&n);
    if (r != eVROk) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("GetNumberChannels() failed, result = %d", r);
        return false;
    }
    // Keeps the count within m_channels: 12 becomes 10 and -1 becomes 0.
    n = n < 0 ? 0 : (n > kMaxChannels ? kMaxChannels : n);
    // Held across the driver calls below. QMutex is not recursive by default, so a driver's
    // GetChannelName and GetStandardChannelType must not take this lock or call a getter that
    // does.
    QMutexLocker guard(&m_controllerLock);
    m_channelCount.store(n);
    for (int i = 0; i < n; ++i) {
        SVRChannel& channel = m_channels[i];
        channel.m_channel = i;
        const char* name = nullptr;
        r = GetChannelName(i, &name);
        // Success with a null name counts as a failure too, since the name is converted right
        // after.
        if (r != eVROk || name == nullptr) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("GetChannelName() failed, result = %d", r);
            return false;
        }
        // Makes a copy, so the table does not depend on the driver's buffer.
        channel.m_name = QString::fromLatin1(name);
        int type = 0;
        r = GetStandardChannelType(i, &type);
        if (r != eVROk) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("GetStandardChannelType() failed, result = %d", r);
            return false;
        }
        channel.m_type = type;
    }
    return true;
}

bool CLegacyVRProcessor::SelectActiveChannels(const QString& name)
{
    // The old choice is dropped first, so a failed selection leaves -1 and the getters find no
    // active channel.
    m_activeCount = 0;
    m_activeIndex.store(-1);
    if (!m_enabled.load()) {
        LOG_ASSERT(!"No VR driver enabled");
        return false;
    }
    const int count = m_channelCount.load();
    int found = -1;
    QMutexLocker guard(&m_controllerLock);
    // A leading number selects by channel type, not by position: "2 abc" takes the first channel
    // whose m_type is 2.
    if (!name.isEmpty() && name.at(0).isDigit()) {
        bool ok = false;
        // The leading digits, as an integer.
        int digits = 0;
        while (digits < name.size() && name.at(digits).isDigit())
            ++digits;
        // A number too large for int clears ok, and the search goes on by name.
        const int n = name.left(digits).toInt(&ok);
        if (ok && n >= 1 && n <= kMaxChannels) {
            for (int i = 0; i < count && found < 0; ++i) {
                if (m_channels[i].m_type == n)
                    found = i;
            }
        }
    }
    // Also reached by a name with digits that matched no type, so a channel whose full name starts
    // with a digit can still be found.
    for (int i = 0; i < count && found < 0; ++i) {
        if (m_channels[i].m_name.compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    // A single character may stand for the start of a name: "g" finds the first channel beginning
    // with g or G.
    if (found < 0 && name.size() == 1) {
        for (int i = 0; i < count && found < 0; ++i) {
            if (m_channels[i].m_name.startsWith(name, Qt::CaseInsensitive))
                found = i;
        }
    }
    if (found < 0)
        return false;
    m_activeCount = 1;
    m_activeIndex.store(found);
    return true;
}

// Asks the driver for each channel's values and stores them. A failed rate query stores the null
// value, so an old rate is not shown as current, while a failed volume query keeps the total.
bool CLegacyVRProcessor::UpdateChannelValues()
{
    bool changed = false;
    const int count = m_channelCount.load();
    const bool reportsTarget = ReportsTargetRate();
    for (int i = 0; i < count; ++i) {
        SVRChannel old;
        {
            // The record is copied out and the lock released before the driver is asked, so GUI
            // getters do not wait for the driver.
            QMutexLocker guard(&m_controllerLock);
            old = m_channels[i];
        }
        // A driver that answers success without a value leaves the old one.
        float target = m_displayTarget.load();
        if (reportsTarget) {
            float value = old.m_targetRate;
            // The query takes no channel, so each record gets the controller's one target.
            target = GetControllerTargetRate(&value) == eVROk ? value : kVRNullFloat;
        }
        float applied = old.m_appliedRate;
        if (GetChannelRate(i, &applied, 0) != eVROk)
            applied = kVRNullFloat;
        float flow = old.m_flowRate;
        if (GetChannelRate(i, &flow, 1) != eVROk)
            flow = kVRNullFloat;
        float increment = 0.0f;
        float volume = old.m_volume;
        // The driver gives increments and the total is built here. The first one starts from zero,
        // not from 1e38: null, then 1.5, then 2.0 gives 3.5.
        if (GetChannelVolumeIncrement(i, &increment) == eVROk)
            volume = (volume >= kVRNullFloat ? 0.0f : volume) + increment;
        changed = changed || old.m_targetRate != target || old.m_appliedRate != applied || old.m_flowRate != flow ||
                  old.m_volume != volume;

        QMutexLocker guard(&m_controllerLock);
        SVRChannel& channel = m_channels[i];
        channel.m_targetRate = target;
        channel.m_appliedRate = applied;
        channel.m_flowRate = flow;
        channel.m_volume = volume;
    }
    float reading = 0.0f;
    if (GetControllerReading(&reading) != eVROk)
        reading = kVRNullFloat;
    // Compared before the assignment below, which would otherwise hide the change.
    changed = changed || reading != m_controllerReading;
    m_controllerReading = reading;
    return changed;
}

void CLegacyVRProcessor::UpdateSections()
{
    float width = 0.0f;
    // Success with a null width counts as unknown, just like a failed query.
    bool known = GetActiveBoomWidth(m_implementWidth, &width) == eVROk && width < kVRNullFloat;
    m_activeWidth = known ? width : m_implementWidth;
    m_applying.store(!known ? -1 : (m_activeWidth != 0.0f ? 1 : 0));

    int n = 0;
    // On failure the previous switch bits stay and no section event is posted.
    if (GetNumberBoomSections(&n) != eVROk)
        return;
    n = n < 0 ? 0 : (n > kMaxSections ? kMaxSections : n);
    unsigned knownMask = 0;
    unsigned switchBits = 0;
    for (int i = 0; i < n; ++i) {
        int on = 0;
        if (GetBoomSectionState(i, &on) == eVROk) {
            // The two masks keep off apart from unanswered: with section 0 on, 1 off and 2
            // failing, knownMask is 3 and switchBits is 1.
            knownMask |= 1u << i;
            if (on)
                switchBits |= 1u << i;
        }
    }
    m_switchBits.store(static_cast<int>(switchBits));
    PostEvent(new CSectionStatusEvent(static_cast<int>(knownMask), static_cast<int>(switchBits), nullptr,
                                      CSystem::getCurrentImplement()));
}

int CLegacyVRProcessor::SetChannelTarget(int channel, double rate)
{
    // Remembered so that SetTargetRate, which has no channel argument, addresses the same channel
    // later.
    m_targetChannel.store(channel);
    // The value is kept whatever the driver answers below, so a rate set while disconnected is
    // sent at the next enable. When the controller reports its own target, that one is shown and
    // this is not touched.
    if (!ReportsTargetRate())
        m_displayTarget.store(Narrow(rate));
    return SetChannelTargetRate(channel, Narrow(rate));
}

void CLegacyVRProcessor::SetTargetRate(double rate)
{
    SetChannelTarget(m_targetChannel.load(), rate);
}

double CLegacyVRProcessor::GetTargetRate()
{
    float rate = 0.0f;
    // The controller's own answer is returned without adding the offset; only the display's target
    // below gets it.
    if (GetControllerTargetRate(&rate) == eVROk)
        return Widen(rate);
    const float display = m_displayTarget.load();
    // Tested before the sum, because null plus an offset would look like a real rate. A target of
    // 130 with an offset of 10 gives 140.
    if (display >= kVRNullFloat)
        return kNullRate;
    return static_cast<double>(display) + m_rateOffset.load();
}

double CLegacyVRProcessor::GetRequestedRate()
{
    // Reads the polled copy in the table, not the driver. The fallback leaves out the offset: for
    // a target of 130 and an offset of 10 it gives 130 where GetTargetRate gives 140.
    if (ReportsTargetRate() && m_enabled.load()) {
        const int active = m_activeIndex.load();
        if (active >= 0) {
            QMutexLocker guard(&m_controllerLock);
            return Widen(m_channels[active].m_targetRate);
        }
    }
    return Widen(m_displayTarget.load());
}

double CLegacyVRProcessor::GetFlowRate()
{
    const int active = m_activeIndex.load();
    // No link or no active channel means a flow of 0, while a connected channel whose flow could
    // not be read gives kNullRate through Widen.
    if (!m_enabled.load() || m_lostContact.load() || active < 0)
        return 0.0;
    QMutexLocker guard(&m_controllerLock);
    return Widen(m_channels[active].m_flowRate);
}

QString CLegacyVRProcessor::GetRateUnitsText()
{
    int code = 0;
    if (GetChannelUnits(0, &code) != eVROk)
        return QString();
    return UnitText(code);
}

double CLegacyVRProcessor::GetAppliedRate()
{
    const int active = m_activeIndex.load();
    // Unlike the flow, a rate without a link is no value rather than 0.
    if (!m_enabled.load() || m_lostContact.load() || active < 0)
        return kNullRate;
    float applied = kVRNullFloat;
    {
        QMutexLocker guard(&m_controllerLock);
        applied = m_channels[active].m_appliedRate;
    }
    m_appliedRate.store(applied);
    return Widen(applied);
}

double CLegacyVRProcessor::GetVolumeApplied()
{
    // Gives 0 while disconnected, but the total stays in the table: LoadChannels rewrites only
    // number, name and type, so counting resumes from it after a reconnect.
    const int active = m_activeIndex.load();
    if (!m_enabled.load() || active < 0)
        return 0.0;
    QMutexLocker guard(&m_controllerLock);
    return Widen(m_channels[active].m_volume);
}

// The switch state is derived from the boom: on needs a live link and a known, nonzero active
// width.
bool CLegacyVRProcessor::IsLoggingSwitchOn()
{
    return HasLoggingSwitch() && m_enabled.load() && !m_lostContact.load() && m_applying.load() == 1;
}

double CLegacyVRProcessor::GetRateLimits(double* max, double* min)
{
    // Either pointer may be null when the caller wants only the other limit or the step. A limit
    // that was not set comes back as kNullRate.
    if (max)
        *max = Widen(m_maxRate.load());
    if (min)
        *min = Widen(m_minRate.load());
    return static_cast<double>(m_stepSize.load());
}

SVRChannel CLegacyVRProcessor::GetChannel(int i)
{
    // Checked against the table size, not the loaded count, so a slot that was never filled
    // returns its default values.
    if (i < 0 || i >= kMaxChannels)
        return SVRChannel();
    QMutexLocker guard(&m_controllerLock);
    return m_channels[i];
}

double CLegacyVRProcessor::GetDisplayTarget() const
{
    return Widen(m_displayTarget.load());
}

void CLegacyVRProcessor::PollLoggingSwitch()
{
    if (!HasLoggingSwitch())
        return;
    const bool on = IsLoggingSwitchOn();
    // The timer runs from the last published change, not from the moment the switch moved. After
    // ON at 1000 ms, an OFF at 1200 goes out in the first step past 1500, or not at all if the
    // switch is on again by then.
    if (on == m_loggingOn.load() || m_loggingTimer.Elapsed() <= kLoggingSwitchHoldMs)
        return;
    m_loggingTimer.Restart();
    CProgramLog::Log(eLogDetail, on ? "Logging: ON" : "Logging: OFF");
    Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage,
                                                  on ? kLoggingSwitchOnEvent : kLoggingSwitchOffEvent));
    m_loggingOn.store(on);
}

// The code is the index into the table, so the order of the entries must match the codes of
// GetChannelUnits.
QString CLegacyVRProcessor::UnitText(int code)
{
    static const char* const kUnits[] = {" ",      "US gal/acre", "L/Ha",    "US gal/min", "L/min",
                                         "kg/Ha", "lb/acre",     "kg/min", "lb/min"};
    if (code < 0 || code >= static_cast<int>(sizeof kUnits / sizeof kUnits[0]))
        return QString();
    return QString::fromLatin1(kUnits[code]);
}

// These are the numbers of the error box, not EVRResult values: 2 is lost contact here but a null
// pointer there.
QString CLegacyVRProcessor::ErrorText(int code)
{
    switch (code) {
    case 0: return Translate("No error successful result");
    case 1: return Translate("Unable to connect to device");
    case 2: return Translate("Lost contact with device");
    case 3: return Translate("Invalid active channel");
    case 4: return Translate("Unconfigured active channel");
    case 5: return Translate("Channel configuration mismatch");
    case 6: return Translate("No response from Rawson Controller");
    case 7: return Translate("Units are different on the device");
    case 8: return Translate("Swath width is different on the device");
    default: return Translate("Unknown unexpected error %1").arg(code);
    }
}

void CLegacyVRProcessor::ReportError(int code, int extra1, int extra2)
{
    if (code == 0)
        return;
    CProgramLog::Log(eLogError, "CLegacyVRProcessor::ReportError(%d )", code);
    const QString text = ErrorText(code);
    QString message;
    // Both extra numbers are shown as soon as one is nonzero, so the other may appear as 0.
    if (extra1 != 0 || extra2 != 0)
        message = Translate("%1 \n%2 %3 %4", "DeviceName \n ErrorDescription ExtraData1 ExtraData2")
                      .arg(GetName(), text)
                      .arg(extra1)
                      .arg(extra2);
    else
        message = Translate("%1 \n%2", "DeviceName \n ErrorDescription ").arg(GetName(), text);
    SMessageBoxRequest request(3, message, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(kErrorBoxId);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

void CLegacyVRProcessor::Publish(const std::shared_ptr<SThreadedMessage>& message)
{
    // An empty std::function tests false, which makes the dispatcher the default route.
    if (m_publisher)
        m_publisher(message);
    else
        g_Dispatcher.Publish(message);
}
