// The steering manager's controller message texts, its two notification
// trackers and the calibration command senders.

#include "steering/SteerlineManager.h"

#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "libs/records/SteeringPacket.h"
#include "steering/SteerlineTexts.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Marks a text that is not there: the getters return it and the lists are filled with it. An empty
// stored string means something else, namely that the controller was asked and had no text, so the
// two must stay distinct.
const char kUnknown[] = "-1";
const int kImplementSteeringPlugin = 5;
const int kSingleLevellingPlugin = 8;

// Names the three controller variables used to read one kind of text: max reports how many there
// are, setId selects one by number, and get reads the selected one piece by piece.
struct STextLabels
{
    const char* max;
    const char* setId;
    const char* get;
};
// Indexed by ETextKind, so the rows must stay in the order of its enumerators; RunTextFollowUp
// also casts the row index straight back to that type.
const STextLabels kTextLabels[2] = {
    {"ROMaxWarnings", "GetSetWarningStringID", "ROGetWarningString"},
    {"ROMaxUIMessages", "GetSetUIMessageStringID", "ROGetUIMessageString"},
};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSteerlineManager", text);
}

} // namespace

// Falls back to language 0 while no preferences object exists, so text lookups work before it is
// set up.
int CSteerlineManager::Language() const
{
    return g_pPreferences ? g_pPreferences->m_language.Get() : 0;
}

// ---- lookups --------------------------------------------------------------------

QString CSteerlineManager::StoredWarningText(int number) const
{
    // The list is empty until SizeTextList has run, so until then every number yields "-1".
    const std::vector<QString>& texts = m_Texts[eWarningTexts].texts;
    return number >= 0 && number < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(number)]
                                                                    : QString(kUnknown);
}

QString CSteerlineManager::StoredUIMessageText(int number) const
{
    const std::vector<QString>& texts = m_Texts[eUIMessageTexts].texts;
    return number >= 0 && number < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(number)]
                                                                    : QString(kUnknown);
}

// Takes the text from the program's own tables when the language has them, otherwise from what the
// controller has delivered. A stored empty text also comes back as "-1", so a caller that must
// tell "empty" from "not fetched" has to look in the list itself, as PrepareBoxText does.
QString CSteerlineManager::GetWarningText(int number)
{
    if (number < 0 || number >= SteerlineTexts::kWarningCount)
        return kUnknown;
    const int language = Language();
    const bool builtIn = language >= 0 && language < SteerlineTexts::kLanguageCount;
    QString text;
    // These two come from the separate liability table, whose index runs the other way: 23 reads
    // entry 1 and 24 reads entry 0.
    if (number == 23 || number == 24) {
        text = builtIn ? QString::fromUtf8(SteerlineTexts::LiabilityText(language, 24 - number))
                       : StoredWarningText(number);
    } else {
        // A text longer than four characters without a space gets its number appended, so a single
        // word "Overspeed" for number 7 would become "Overspeed (7)". The unknown marker is left
        // alone, since later comparisons need it exact.
        text = builtIn ? QString::fromUtf8(SteerlineTexts::WarningText(language, number)) : StoredWarningText(number);
        if (text != kUnknown && text.size() > 4 && !text.contains(' '))
            text += QString(" (%1)").arg(number);
    }
    return text.isEmpty() ? QString(kUnknown) : text;
}

// Uses only the built-in table; unlike warnings, there is no controller list to fall back on.
QString CSteerlineManager::GetDiagnosticItemText(int number)
{
    if (number < 0 || number >= SteerlineTexts::kErrorTypeCount)
        return kUnknown;
    const QString text = QString::fromUtf8(SteerlineTexts::ErrorTypeText(Language(), number));
    return text.isEmpty() ? QString(kUnknown) : text;
}

// Never looks at the controller's texts; PrepareBoxText does that when this returns "-1".
QString CSteerlineManager::GetUIMessageText(int number)
{
    if (number < 0 || number >= SteerlineTexts::kUIMessageCount)
        return kUnknown;
    const QString text = QString::fromUtf8(SteerlineTexts::UIMessageText(Language(), number));
    return text.isEmpty() ? QString(kUnknown) : text;
}

// ---- trackers -------------------------------------------------------------------

void CSteerlineManager::ClearTracker(CSXNotificationTracker& tracker)
{
    // Drops the box request without posting a close message. Only CloseBox does that, and it needs
    // the request to still be there.
    tracker.m_nNumber = 0;
    tracker.m_nIcon = 0;
    tracker.m_bShow = false;
    tracker.m_pBoxRequest.reset();
}

// Starts the tracker afresh for a new warning. m_bShow stays false after the clear, so the caller
// decides whether the warning is to be shown.
void CSteerlineManager::SetWarning(int number, int level)
{
    ClearTracker(m_WarningTracker);
    m_WarningTracker.m_nIcon = 2;
    m_WarningTracker.m_bAckDue = true;
    m_WarningTracker.m_bLevelHandled = false;
    m_WarningTracker.m_nNumber = number;
    m_WarningTracker.m_nLevel = level;
}

// Records the warning and decides from its level whether to show it, but posts nothing itself.
// Levels 2 and 4 always show, level 0 never does, and 1 and 3 show only if the previous control
// state was 3. An unknown level is logged and stays unhandled and hidden.
void CSteerlineManager::SetWarningFromHeartbeat(int number, int level, int previousControlState)
{
    SetWarning(number, level);
    switch (level) {
    case 0:
        m_WarningTracker.m_bLevelHandled = true;
        break;
    case 1:
    case 3:
        m_WarningTracker.m_bLevelHandled = true;
        m_WarningTracker.m_bShow = previousControlState == 3;
        break;
    case 2:
    case 4:
        m_WarningTracker.m_bLevelHandled = true;
        m_WarningTracker.m_bShow = true;
        break;
    default:
        CProgramLog::Log(eLogError, "UNKNOWN Warning Level %d for warning #%d", level, number);
        break;
    }
}

void CSteerlineManager::SetUIMessage(int number)
{
    ClearTracker(m_UIMessageTracker);
    m_UIMessageTracker.m_nNumber = number;
    m_UIMessageTracker.m_nIcon = 1;
}

// ---- fetching texts from the controller ----------------------------------------

void CSteerlineManager::SizeTextList(ETextKind kind, std::uint32_t count)
{
    // Limits the allocation, because the count comes from the controller.
    if (count > static_cast<std::uint32_t>(kMaxTextCount)) {
        CProgramLog::Log(eLogWarning, "%d Steerline reports %u message texts; %d are kept", m_purpose, count,
                         kMaxTextCount);
        count = kMaxTextCount;
    }
    // Overwrites every text held so far. The request that follows picks up a number that
    // PrepareBoxText left in fetchId while the list was too short: if warning 12 was wanted first,
    // it is fetched now.
    m_Texts[kind].texts.assign(count, QString(kUnknown));
    RequestText(kind, m_Texts[kind].fetchId);
}

void CSteerlineManager::RequestText(ETextKind kind, int number)
{
    // Remembers which text the coming chunks belong to, as OnTextChunk gets no number. Zero stands
    // for no fetch pending, so nothing is queued for it.
    m_Texts[kind].fetchId = number;
    if (number != 0)
        QueueSet(kTextLabels[kind].setId, eTAPUInt32, static_cast<std::uint32_t>(number), nullptr, true);
}

void CSteerlineManager::RequestWarningText(int number)
{
    RequestText(eWarningTexts, number);
}

void CSteerlineManager::RequestUIMessageText(int number)
{
    RequestText(eUIMessageTexts, number);
}

// Puts the marker back so that PrepareBoxText fetches the text again when it next needs the
// controller's version.
void CSteerlineManager::ForgetWarningText(int number)
{
    std::vector<QString>& texts = m_Texts[eWarningTexts].texts;
    if (number >= 0 && number < static_cast<int>(texts.size()))
        texts[static_cast<std::size_t>(number)] = kUnknown;
}

void CSteerlineManager::ForgetUIMessageText(int number)
{
    std::vector<QString>& texts = m_Texts[eUIMessageTexts].texts;
    if (number >= 0 && number < static_cast<int>(texts.size()))
        texts[static_cast<std::size_t>(number)] = kUnknown;
}

void CSteerlineManager::ForgetAllTexts()
{
    // The lists keep their size, so texts can be requested again without asking for the count.
    // Half-collected text is dropped too, or it would end up at the front of the next one.
    for (STextList& list : m_Texts) {
        for (QString& text : list.texts)
            text = kUnknown;
        list.accumulated.clear();
    }
}

// Collects one text over several reads. A chunk longer than 4 is appended and another is asked
// for; one of 4 or less ends the text and is not appended itself. With chunks of 80, 30 and 0, the
// stored text has 110 characters.
void CSteerlineManager::OnTextChunk(ETextKind kind)
{
    STextList& list = m_Texts[kind];
    if (list.chunk.size() > 4 && list.accumulated.size() < kMaxTextLength) {
        list.accumulated += list.chunk;
        QueueGet(kTextLabels[kind].get, &list.chunk, true);
        return;
    }
    // The text is complete (or has grown past any real text: it ends here
    // rather than being asked for without end).
    const int number = list.fetchId;
    const bool inside = number >= 0 && number < static_cast<int>(list.texts.size());
    if (inside)
        list.texts[static_cast<std::size_t>(number)] = list.accumulated;
    else
        CProgramLog::Log(eLogWarning, "%d Steerline text for %s %d has no place; dropped", m_purpose,
                         kind == eWarningTexts ? "warning" : "UI message", number);
    // Reset before posting, since PostWarning and PostUIMessage can start a new request through
    // PrepareBoxText, and clearing fetchId afterwards would lose it.
    list.accumulated.clear();
    list.fetchId = 0;
    if (!inside)
        return;
    const CSXNotificationTracker& tracker = kind == eWarningTexts ? m_WarningTracker : m_UIMessageTracker;
    // Posts only if the tracker still waits for this very number; a newer notification may have
    // replaced it during the fetch.
    if (tracker.m_bShow && tracker.m_nNumber == number) {
        if (kind == eWarningTexts)
            PostWarning(number);
        else
            PostUIMessage(number);
    }
}

// Drives the fetch from one completed exchange to the next: a count sizes the list, a selected
// number triggers the first read, and each read hands its chunk to OnTextChunk. Returns false for
// labels that do not concern texts.
bool CSteerlineManager::RunTextFollowUp(const std::string& label, const std::string& value)
{
    for (int k = 0; k < 2; ++k) {
        const ETextKind kind = static_cast<ETextKind>(k);
        if (TAPText::SameLabel(label, kTextLabels[k].max)) {
            SizeTextList(kind, static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
            return true;
        }
        if (TAPText::SameLabel(label, kTextLabels[k].setId)) {
            QueueGet(kTextLabels[k].get, &m_Texts[k].chunk, true);
            return true;
        }
        if (TAPText::SameLabel(label, kTextLabels[k].get)) {
            OnTextChunk(kind);
            return true;
        }
    }
    return false;
}

// ---- boxes ----------------------------------------------------------------------

void CSteerlineManager::CloseBox(CSXNotificationTracker& tracker)
{
    // Must come before the request is dereferenced below; -1 means the tracker has no box to
    // close.
    if (tracker.BoxId() == -1)
        return;
    Post(SMessageBoxDataMessage::Close(tracker.m_pBoxRequest->m_IdText, 0));
    tracker.m_pBoxRequest.reset();
}

// Returns true only with a text ready to show. Otherwise it either leaves the number to be fetched
// or gives up on an empty text. The list must be sized first, even when the text itself is built
// in.
bool CSteerlineManager::PrepareBoxText(ETextKind kind, int number, QString& text)
{
    STextList& list = m_Texts[kind];
    if (number < 0 || number >= static_cast<int>(list.texts.size())) {
        // Shown once the list has been sized and the text fetched.
        list.fetchId = number;
        return false;
    }
    text = kind == eWarningTexts ? GetWarningText(number) : GetUIMessageText(number);
    // Reads the raw entry, which may be empty where the getter said "-1". Without this, a text the
    // controller holds as empty would be requested again on every attempt.
    if (text == kUnknown)
        text = list.texts[static_cast<std::size_t>(number)];
    if (text == kUnknown) {
        RequestText(kind, number);
        return false;
    }
    if (text.isEmpty()) {
        CProgramLog::Log(eLogDetail, "%d Steerline has no text for %s %d", m_purpose,
                         kind == eWarningTexts ? "warning" : "UI message", number);
        return false;
    }
    // Done last, because a prefix would spoil the comparisons with the marker above.
    if (CSystem::isActive(kImplementSteeringPlugin) || CSystem::isActive(kSingleLevellingPlugin))
        text.prepend(m_purpose == eSteeringPurposeVehicle ? "[Veh] " : "[Imp] ");
    return true;
}

void CSteerlineManager::PostBox(CSXNotificationTracker& tracker, const QString& text, const QString& button0,
                                const QString& button1, int id)
{
    auto request = std::make_shared<SMessageBoxRequest>(tracker.m_nIcon, text, QString(), button0, button1, QString(),
                                                        0, -1);
    request->SetID(id);
    // Kept so that BoxId and CloseBox can later identify the box; the posted message is built from
    // the same request.
    tracker.m_pBoxRequest = request;
    Post(std::make_shared<SMessageBoxDataMessage>(*request));
}

void CSteerlineManager::PostWarning(int number)
{
    QString text;
    if (!PrepareBoxText(eWarningTexts, number, text))
        return;
    // Comes after the text check, so a box already open stays up while the new text is still being
    // fetched.
    CloseBox(m_WarningTracker);
    const QString button0 = number == 23 ? Tr("Accept") : Tr("OK");
    const QString button1 = number == 11 ? Tr("View") : QString();
    // The number is part of the id, which lets CloseWarning recognise whose box is open.
    const int id = kWarningBoxBase + number;
    PostBox(m_WarningTracker, text, button0, button1, id);
    QString flat = text;
    // Keeps the log entry on one line; the box itself retains its line breaks.
    flat.remove('\n');
    CProgramLog::Log(eLogVerbose, "Posting warning string #%d %d - %s", number, id, flat.toUtf8().constData());
}

void CSteerlineManager::PostUIMessage(int number)
{
    QString text;
    if (!PrepareBoxText(eUIMessageTexts, number, text))
        return;
    CloseBox(m_WarningTracker);
    // Has to precede PostBox: it clears the old request and sets the icon that PostBox reads from
    // the tracker.
    SetUIMessage(number);
    PostBox(m_UIMessageTracker, text, QString(), QString(), kUIMessageBoxBase + number);
}

// Does nothing if the open box belongs to another warning, so a late close for 11 cannot remove
// the box for 12.
void CSteerlineManager::CloseWarning(int number)
{
    if (m_WarningTracker.BoxId() == kWarningBoxBase + number)
        CloseBox(m_WarningTracker);
}

// ---- calibration commands -------------------------------------------------------

void CSteerlineManager::StartPGainCalibration()
{
    SendCommand(Steering::kSubCalibration, 0x0C, 0x00);
    SendCommand(Steering::kSubCalibration, 0x0C, 0x08);
}

// The byte sent is one higher than the command: 1 to 6 go out as 0x02 to 0x07. Commands 0 and 7
// are ignored without a log entry; negative ones and those from 8 up are logged as invalid.
void CSteerlineManager::sendCalibrationPGainCommand(int command)
{
    if (command >= 1 && command <= 6)
        SendCommand(Steering::kSubCalibration, 0x0C, static_cast<std::uint8_t>(command + 1));
    else if (command >= 8 || command < 0)
        CProgramLog::Log(eLogError, "SteerlineManager::sendCalibrationPGainCommand() - invalid command #%d", command);
}

// Command 8 carries a value and so has its own sender, following the same shift by one (0x09).
// Other commands are ignored silently.
void CSteerlineManager::SendPGainCalibrationValue(int command, std::uint32_t value)
{
    if (command == 8)
        SendCommandLong(Steering::kSubCalibration, 0x0C, 0x09, value);
}

void CSteerlineManager::StartELCManualOverrideCalibration()
{
    SendCommand(Steering::kSubCalibration, 0x0A, 0x04);
}

void CSteerlineManager::StartELCSteeringCalibration()
{
    SendCommand(Steering::kSubCalibration, 0x06, 0x06);
    SendCommand(Steering::kSubCalibration, 0x06, 0x0B);
}

void CSteerlineManager::StartHydIntGainCalibration()
{
    SendCommand(Steering::kSubCalibration, 0x07, 0x05);
}

// Commands go out unchanged here. 2 and 5 are passed over without an error: 2 needs the two values
// sent by SendHydIntGainCalibrationValues, and 5 is what StartHydIntGainCalibration sends.
void CSteerlineManager::sendCalibrationHydIntGainCommand(int command)
{
    if (command == 0 || command == 1 || command == 3 || command == 4)
        SendCommand(Steering::kSubCalibration, 0x07, static_cast<std::uint8_t>(command));
    else if (command >= 6 || command < 0)
        CProgramLog::Log(eLogError, "SteerlineManager::sendCalibrationHydIntGainCommand() - invalid command #%d",
                         command);
}

void CSteerlineManager::SendHydIntGainCalibrationValues(int command, std::uint32_t a, std::uint32_t b)
{
    if (command == 2)
        SendCommandLongPair(Steering::kSubCalibration, 0x07, 0x02, a, b);
}

void CSteerlineManager::StartHydPumpKneesCalibration()
{
    SendCommand(Steering::kSubCalibration, 0x08, 0x0D);
}

// Commands go out unchanged. 12 and 13 are skipped quietly, as 12 needs its pair of values and 13
// (0x0D) is sent by StartHydPumpKneesCalibration. Anything else, such as 2 or 16, is logged.
void CSteerlineManager::sendCalibrationHydPumpKneesCommand(int command)
{
    if (command == 0 || command == 1 || command == 11 || command == 14 || command == 15)
        SendCommand(Steering::kSubCalibration, 0x08, static_cast<std::uint8_t>(command));
    else if (command != 12 && command != 13)
        CProgramLog::Log(eLogError, "SteerlineManager::sendCalibrationHydPumpKneesCommand() - invalid command #%d",
                         command);
}

// Acts on command 12 only. With a = 100 and b = 200, the controller is sent 200 first and then
// 100.
void CSteerlineManager::SendHydPumpKneesCalibrationValues(int command, std::uint32_t a, std::uint32_t b)
{
    // The controller takes the pair the other way round.
    if (command == 12)
        SendCommandLongPair(Steering::kSubCalibration, 0x08, 0x0C, b, a);
}
