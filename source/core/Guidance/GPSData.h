#ifndef CORE_GUIDANCE_GPSDATA_H
#define CORE_GUIDANCE_GPSDATA_H

// One GPS fix as the receivers publish it and the guidance thread hands it to
// the controllers. Every bus message carries its own copy.

#include "MessagingProtocol.h"
#include "Position.h"

#include <memory>

struct SGPSData
{
    // Seconds since midnight (UTC), rising past 86400 after each midnight.
    double m_Time = 0.0;
    CPosition m_Position;
    // The GGA quality indicator, or 13 while the fix is invalid.
    int m_NMEAQuality = 0;
    // 2 RTK fixed, 5 DGPS, 6 RTK float, 11 autonomous, 0 none.
    int m_GPSQuality = 0;
    int m_QualityLevel = 0;
    // Satellites in use; negated while the fix is invalid, -1 before any fix.
    int m_NumSatellites = -1;
    float m_PDOP = 999.9f;
    float m_HDOP = 999.9f;
    float m_VDOP = 999.9f;
    float m_VerticalSigma = 999.9f;
    double m_GeoidSeparation = 0.0;
    // Seconds; kFPLNullDouble when the receiver gives none.
    double m_CorrectionAge = -1.0;
    int m_StationID = -2;
    double m_Speed = kFPLNullDouble;             // km/h
    double m_Heading = kFPLNullDouble;           // radians, 0 north, clockwise
    double m_AltitudeDeviation = kFPLNullDouble; // m
    double m_HorizontalError = kFPLNullDouble;   // m, twice the GST semi-major deviation
    int m_Percentage = 255;
    int m_Reserved = 0;
    // The purpose code of the receiver that made the fix; 9: no valid port.
    int m_DataSource = 9;
    // Changes with every new fix; 0 in a record that holds no fix yet.
    int m_FixCounter = 0;
};

typedef std::shared_ptr<SGPSData> SGPSDataPtr;

// Bus type 3, sub-type 0: one fix.
struct SGPSDataMessage : public SThreadedMessage
{
    enum { eMessageType = 3 };

    explicit SGPSDataMessage(const SGPSData& fix)
        : SThreadedMessage(eMessageType, 0), m_pGPSData(std::make_shared<SGPSData>(fix))
    {
    }

    SGPSDataPtr m_pGPSData;
};

#endif
