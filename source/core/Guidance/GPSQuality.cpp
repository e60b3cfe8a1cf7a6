/*
 * Turns a receiver's raw fix type and the configured correction type into a quality code, and the
 * code into a level, texts and an age limit. One table indexed by code holds the names, which are
 * translated at each call. The tracker is fed with codes and levels and compares each fix with the
 * one before, and its notice is turned into a bus message by MakeMessage. Apart from the tracker's
 * members and the texts' correction type, the only state kept here is the last logged code, which
 * is atomic.
 */
#include "core/Guidance/GPSQuality.h"

#include "core/Bus/BusMessageTypes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// The context string is part of the lookup key of the translations; with another one Qt finds no
// entry and returns the source text.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGuidanceThread", text);
}

// Holds the source texts only. Translating when a text is asked for, not when the table is built,
// lets the names follow the translator installed at that time.
struct SQualityTexts
{
    const char* longName;
    const char* shortName;
    const char* solutionName;
};

// Indexed by code; entry 0 stands for every code without a name.
const SQualityTexts kQualityTexts[] = {
    {"n/a", "n/a", "n/a"},
    {"Military", "Military", "Military"},
    {"RTK Fixed", "RTK Fix", "Fixed"},
    {"HP Converged", "HP Cnvgd", "Converged"},
    {"XP Converged", "XP Cnvgd", "Converged"},
    {"DGPS", "DGPS", "DGPS"},
    {"RTK Float", "RTK Flt", "Float"},
    {"HP Unconverged", "HP Uncon", "Unconverged"},
    {"XP Unconverged", "XP Uncon", "Unconverged"},
    {"VBS", "VBS", "DGPS"},
    {"RTK DGPS", "RTK DGPS", "DGPS"},
    {"No Corrections", "No Crtns", "No Corrections"},
    {"No Position", "No Pos", "No Position"},
    {"Invalid GPS", "Bad GPS", "Invalid GPS"},
    {"No GPS", "No GPS", "No GPS"},
};
const int kCodeCount = static_cast<int>(sizeof kQualityTexts / sizeof kQualityTexts[0]);

// Codes such as -1 or 15 fall back to entry 0, so the reference returned is valid for any
// argument.
const SQualityTexts& TextsOf(int code)
{
    return kQualityTexts[code > 0 && code < kCodeCount ? code : 0];
}

// The last code the vehicle's classification logged, for the whole run.
std::atomic<int> s_lastLoggedCode{0};

bool IsHPKind(int kind)
{
    return kind == 7 || kind == 8;
}

bool IsXPKind(int kind)
{
    return kind == 9 || kind == 10;
}

} // namespace

// The correction type matters for a differential fix only, and the steering kind for the two RTK
// types only. Raw type 4 gives code 4 with kind 9, code 3 with kind 7 and code 2 with any kind
// outside 7 to 10.
int ClassifyQuality(int rawType, int correctionType, int steeringKind, bool log)
{
    int code;
    switch (rawType) {
    case eRawFixInvalid:
        code = eGPSQualityNoPosition;
        break;
    case eRawFixGPS:
        code = eGPSQualityNoCorrections;
        break;
    case eRawFixDifferential:
        if (correctionType == eCorrectionOmniSTARVBS || correctionType == eCorrectionOmniSTARHPXPVBS)
            code = eGPSQualityVBS;
        else if (correctionType == eCorrectionRTK)
            code = eGPSQualityRTKDGPS;
        else
            code = eGPSQualityDGPS;
        break;
    case eRawFixPrecise:
        code = eGPSQualityMilitary;
        break;
    case eRawFixRTKFixed:
        code = IsXPKind(steeringKind)   ? eGPSQualityXPConverged
               : IsHPKind(steeringKind) ? eGPSQualityHPConverged
                                        : eGPSQualityRTKFixed;
        break;
    case eRawFixRTKFloat:
        code = IsXPKind(steeringKind)   ? eGPSQualityXPUnconverged
               : IsHPKind(steeringKind) ? eGPSQualityHPUnconverged
                                        : eGPSQualityRTKFloat;
        break;
    // Raw types outside 0 to 5 end here. The codes for unknown quality and for no GPS are never
    // returned by this function; they have to come from the caller.
    default:
        code = eGPSQualityInvalid;
        break;
    }
    // The exchange stores and compares in one step, so one change is logged once. With log false
    // it is not reached and the stored code stays as it was. The initial 0 is no result of this
    // function, so the first logged classification is written.
    if (log && s_lastLoggedCode.exchange(code) != code)
        CProgramLog::Log(eLogInfo, "GPS Quality changed to: %d, %s", code, qPrintable(GPSQualityName(code)));
    return code;
}

int QualityLevel(int code, int correctionType)
{
    switch (code) {
    case eGPSQualityUnknown:
        return eGPSLevelBad;
    case eGPSQualityMilitary:
    case eGPSQualityRTKFixed:
    case eGPSQualityHPConverged:
    case eGPSQualityXPConverged:
    case eGPSQualityDGPS:
        return eGPSLevelGood;
    case eGPSQualityRTKFloat:
    case eGPSQualityHPUnconverged:
    case eGPSQualityXPUnconverged:
    case eGPSQualityRTKDGPS:
        return eGPSLevelFair;
    case eGPSQualityVBS:
        // VBS is full quality only where it is the configured service: code 9 gives level 3 with
        // type 4, but level 2 with the combined type 9.
        return correctionType == eCorrectionOmniSTARVBS ? eGPSLevelGood : eGPSLevelFair;
    case eGPSQualityNoCorrections:
        // A fix without corrections is what the autonomous setting expects, so code 11 gives level
        // 3 there and level 1 with the other types.
        return correctionType == eCorrectionAuto ? eGPSLevelGood : eGPSLevelPoorVertical;
    case eGPSQualityNoPosition:
    case eGPSQualityInvalid:
    case eGPSQualityNoGPS:
        return eGPSLevelBad;
    default:
        LOG_ASSERT(false);
        return eGPSLevelBad;
    }
}

// Both HP/XP settings give 7, which IsHPKind accepts, so a fix classified with this value gets HP
// names. A type of none has no case of its own and is reported like an unknown one.
int CorrectionKindOf(int correctionType)
{
    switch (correctionType) {
    case eCorrectionAuto:
        return 2;
    case eCorrectionWAAS:
        return 6;
    case eCorrectionBeacon:
    case eCorrectionThales:
        return 3;
    case eCorrectionOmniSTARVBS:
        return 11;
    case eCorrectionExternalRTCM:
        return 12;
    case eCorrectionOmniSTARHPXP:
    case eCorrectionOmniSTARHPXPVBS:
        return 7;
    case eCorrectionRTK:
        return 5;
    default:
        LOG_ASSERT(0);
        return 0;
    }
}

QString GPSQualityName(int code)
{
    return Tr(TextsOf(code).longName);
}

QString GPSQualityShortName(int code)
{
    return Tr(TextsOf(code).shortName);
}

QString GPSSolutionName(int code)
{
    return Tr(TextsOf(code).solutionName);
}

QString GPSQualityLevelName(int level)
{
    switch (level) {
    case eGPSLevelGood:
        return Tr("Good");
    case eGPSLevelFair:
        return Tr("Fair");
    case eGPSLevelPoorVertical:
        return Tr("Poor Vertical");
    default:
        return Tr("Bad");
    }
}

QString GPSCorrectionSourceName(int code, int correctionType)
{
    // Added to the HP and XP names only: code 3 reads "HP/VBS" with the combined type and plain
    // "HP" otherwise.
    const QString vbs = correctionType == eCorrectionOmniSTARHPXPVBS ? QStringLiteral("/VBS") : QString();
    switch (code) {
    case eGPSQualityMilitary:
        return Tr("Military");
    case eGPSQualityRTKFixed:
    case eGPSQualityRTKFloat:
    case eGPSQualityRTKDGPS:
        return Tr("RTK");
    case eGPSQualityHPConverged:
    case eGPSQualityHPUnconverged:
        return Tr("HP") + vbs;
    case eGPSQualityXPConverged:
    case eGPSQualityXPUnconverged:
        return Tr("XP") + vbs;
    case eGPSQualityVBS:
        return Tr("VBS");
    case eGPSQualityDGPS:
    case eGPSQualityNoCorrections:
        switch (correctionType) {
        case eCorrectionAuto:
            return Tr("Autonomous");
        case eCorrectionWAAS:
            return Tr("WAAS");
        case eCorrectionBeacon:
            return Tr("Beacon");
        case eCorrectionOmniSTARVBS:
        case eCorrectionOmniSTARHPXPVBS:
            return Tr("Omni*");
        case eCorrectionExternalRTCM:
            return Tr("ext RTCM");
        // Types without a text of their own, such as Thales or RTK, fall back to the code's
        // meaning: code 5 gives "DGPS" and code 11 "No Corrections".
        default:
            return code == eGPSQualityNoCorrections ? Tr("No Corrections") : Tr("DGPS");
        }
    case eGPSQualityNoPosition:
        return Tr("No Position");
    case eGPSQualityInvalid:
        return Tr("Invalid GPS");
    case eGPSQualityNoGPS:
        return Tr("No GPS");
    default:
        return Tr("n/a");
    }
}

double GPSMaxCorrectionAge(int correctionType, int code)
{
    switch (correctionType) {
    case eCorrectionAuto:
        // A huge but finite number, so callers can compare ages with it like with any other limit.
        return 1e308;
    case eCorrectionWAAS:
    case eCorrectionBeacon:
    case eCorrectionOmniSTARVBS:
        return 60.0;
    case eCorrectionOmniSTARHPXP:
        return 30.0;
    case eCorrectionOmniSTARHPXPVBS:
        // In the combined setting the limit follows the service in use: 60 seconds while the fix
        // is VBS, 30 otherwise.
        return code == eGPSQualityVBS ? 60.0 : 30.0;
    default:
        return 5.0;
    }
}

QString CGPSQualityTexts::GPSQualityName(int quality) const
{
    // The leading :: picks the free function. Without it the name would find this member again and
    // the call would never end.
    return ::GPSQualityName(quality);
}

QString CGPSQualityTexts::GPSQualityShortName(int quality) const
{
    return ::GPSQualityShortName(quality);
}

QString CGPSQualityTexts::GPSCorrectionSourceName(int quality) const
{
    // The type is read at each call, so a change made by the guidance thread shows in the next
    // text.
    return ::GPSCorrectionSourceName(quality, GetCorrectionType());
}

QString CGPSQualityTexts::GPSSolutionName(int quality) const
{
    return ::GPSSolutionName(quality);
}

SThreadedMessagePtr SDegradedGPSNotice::MakeMessage() const
{
    // Showing and closing must use the same id, or the close would not match the box shown here.
    if (m_Action == eShow) {
        SMessageBoxRequest request(2, m_Heading, QString(), QString(), QString(), QString(), 0, 0);
        request.SetID(CDegradedGPSTracker::kBoxId);
        return MakeThreadedMessage<SMessageBoxDataMessage>(request);
    }
    if (m_Action == eClose)
        return SMessageBoxDataMessage::Close(QString::number(CDegradedGPSTracker::kBoxId), -1);
    return SThreadedMessagePtr();
}

// Only leaving level 3 shows the box and only returning to 3 closes it. For levels 3, 1, 0, 3 the
// notices are none, show, none, close; a further drop from 1 to 0 changes the stored level but not
// the box.
SDegradedGPSNotice CDegradedGPSTracker::Update(int vehicleCode, int vehicleLevel, int implementCode,
                                               int implementLevel, bool implementPositionValid, bool markVehicle)
{
    SDegradedGPSNotice notice;
    // On equal levels the vehicle counts, so the box then names the vehicle's quality.
    const bool useImplement = implementPositionValid && implementLevel < vehicleLevel;
    const int level = useImplement ? implementLevel : vehicleLevel;
    const int code = useImplement ? implementCode : vehicleCode;
    if (!m_bFixSeen) {
        // The first fix sets the level the later ones are measured against:
        // it shows nothing, and a good one arms the notice for the first loss.
        m_bFixSeen = true;
        if (level == m_LastQualityLevel) {
            m_bDegradedNoticeArmed = level != eGPSLevelBad;
            return notice;
        }
    }
    if (level == m_LastQualityLevel)
        return notice;

    if (m_LastQualityLevel == eGPSLevelGood && m_bDegradedNoticeArmed) {
        m_bDegradedNoticeArmed = false;
        QString name = GPSQualityName(code);
        if (useImplement)
            name.prepend("[Imp] ");
        else if (markVehicle)
            name.prepend("[Veh] ");
        notice.m_Action = SDegradedGPSNotice::eShow;
        notice.m_Heading = Tr("Degraded GPS") + ": " + name;
    } else if (level == eGPSLevelGood) {
        notice.m_Action = SDegradedGPSNotice::eClose;
    }
    // Both are updated on each change of level, also when no notice is due, since the next fix is
    // measured against them. Level 0 disarms, and the step out of it arms again.
    m_LastQualityLevel = level;
    m_bDegradedNoticeArmed = level != eGPSLevelBad;
    return notice;
}
