#ifndef CORE_GUIDANCE_GPSQUALITY_H
#define CORE_GUIDANCE_GPSQUALITY_H

// GPS quality of a fix: the receiver's raw fix type (GGA style) becomes one
// of 14 quality codes that also name the correction service, and a level of
// 0 (bad) to 3 (good) that the "Degraded GPS" notice, the last-good-position
// fall-back and the GPS status follow. The texts are translated and
// re-entrant: the guidance thread and the GUI thread both call them.
//
// The tracker at the end decides when the "Degraded GPS" box is shown and
// closed; the guidance thread publishes what it returns.

#include "core/Bus/MessagingProtocol.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "utilities/GPSStatusAssociation.h"

#include <QString>

#include <atomic>

enum EGPSQualityCode {
    eGPSQualityUnknown = 0,
    eGPSQualityMilitary = 1,
    eGPSQualityRTKFixed = 2,
    eGPSQualityHPConverged = 3,
    eGPSQualityXPConverged = 4,
    eGPSQualityDGPS = 5,
    eGPSQualityRTKFloat = 6,
    eGPSQualityHPUnconverged = 7,
    eGPSQualityXPUnconverged = 8,
    eGPSQualityVBS = 9,
    eGPSQualityRTKDGPS = 10,
    eGPSQualityNoCorrections = 11,
    eGPSQualityNoPosition = 12,
    eGPSQualityInvalid = 13,
    eGPSQualityNoGPS = 14,
};

enum EGPSQualityLevel {
    eGPSLevelBad = 0,
    eGPSLevelPoorVertical = 1,
    eGPSLevelFair = 2,
    eGPSLevelGood = 3,
};

// Raw fix types of a fix (GGA quality field).
enum EGPSRawFixType {
    eRawFixInvalid = 0,
    eRawFixGPS = 1,
    eRawFixDifferential = 2,
    eRawFixPrecise = 3,
    eRawFixRTKFixed = 4,
    eRawFixRTKFloat = 5,
};

// The quality code of a raw fix type. correctionType is the vehicle
// receiver's configured correction type, steeringKind the correction kind
// the steering controller reports (7, 8 HP; 9, 10 XP). With log set (the
// vehicle's classification only) a code other than the last one logged is
// written to the program log and remembered for the whole run.
int ClassifyQuality(int rawType, int correctionType, int steeringKind, bool log);

// The level of a quality code (codes 9 and 11 depend on the correction
// type). A code outside 0..14 is reported as a consistency failure and
// gives 0.
int QualityLevel(int code, int correctionType);

// The steering controller's correction kind for a configured correction
// type; an unknown type is reported and gives 0.
int CorrectionKindOf(int correctionType);

// Texts of a code: "n/a" for 0 and any value outside 1..14.
QString GPSQualityName(int code);
QString GPSQualityShortName(int code);
QString GPSSolutionName(int code);
// "Good", "Fair", "Poor Vertical", anything else "Bad".
QString GPSQualityLevelName(int level);
// The correction service behind a code under the configured correction type.
QString GPSCorrectionSourceName(int code, int correctionType);

// The oldest corrections still accepted, in seconds (1e308: no limit).
double GPSMaxCorrectionAge(int correctionType, int code);

// The texts for the GPS status windows (CGPSStatusAssociation): the
// guidance thread owns one, tells it the vehicle receiver's configured
// correction type whenever that changes, and installs it as the text source
// while it runs. Read from any thread.
class CGPSQualityTexts : public IGPSStatusTextSource
{
public:
    void SetCorrectionType(int correctionType) { m_correctionType.store(correctionType); }
    int GetCorrectionType() const { return m_correctionType.load(); }

    QString GPSQualityName(int quality) const override;
    QString GPSQualityShortName(int quality) const override;
    QString GPSCorrectionSourceName(int quality) const override;
    QString GPSSolutionName(int quality) const override;

private:
    std::atomic<int> m_correctionType{eCorrectionNone};
};

// What the guidance thread does about the "Degraded GPS" box after a fix.
struct SDegradedGPSNotice
{
    enum EAction { eNone = 0, eShow = 1, eClose = 2 };

    EAction m_Action = eNone;
    QString m_Heading; // for eShow: "Degraded GPS: " and the code's long name

    // The bus message for the action (a box request or close with the fixed
    // id), or null for eNone.
    SThreadedMessagePtr MakeMessage() const;
};

// Follows the quality level of the fixes and tells when the box is due.
// Starts at level 3 with the notice disarmed, so the first fix after
// start-up shows nothing whatever its level; a first fix at level 3 arms
// the notice, so that the first loss after it is shown like every later
// one. Used on the guidance thread only.
class CDegradedGPSTracker
{
public:
    // The notification box's fixed id.
    static const int kBoxId = 57425;

    CDegradedGPSTracker() = default;

    // One step per computed fix. The implement's level counts when it is
    // lower than the vehicle's and the implement position is valid;
    // markVehicle puts "[Veh] " before the vehicle's text (an implement
    // steering, implement guidance or levelling plugin is active).
    SDegradedGPSNotice Update(int vehicleCode, int vehicleLevel, int implementCode, int implementLevel,
                              bool implementPositionValid, bool markVehicle);

    int LastLevel() const { return m_LastQualityLevel; }
    bool IsArmed() const { return m_bDegradedNoticeArmed; }

private:
    int m_LastQualityLevel = eGPSLevelGood;
    bool m_bDegradedNoticeArmed = false;
    bool m_bFixSeen = false;
};

#endif
