#ifndef CORE_BUS_GPSFIX_H
#define CORE_BUS_GPSFIX_H

// One GPS fix as the receivers make it and the guidance thread hands it to
// the controllers, and the codes it carries. The bus message that carries a
// copy of it is SGPSDataMessage (GPSData.h); a parser that only fills fixes
// needs this header alone.

#include "libs/fpl/base/Position.h"

// Port purpose codes: the number a plugin gives its receiver. It travels in
// every fix (the data source), configuration report and remote-screen
// message; the values not named here belong to an implement's receiver.
enum EPortPurpose {
    ePurpose_VehicleReceiver = 1,     // the vehicle's receiver and steering controller
    ePurpose_ImplementController = 4, // the implement's steering controller
    ePurpose_SecondImplement = 7,     // 7 and 8: a second implement's receiver
    ePurpose_SecondImplementOther = 8,
    ePurpose_InvalidPort = 9,         // no port: the data source of a new fix record
};

// The NMEA fix quality of a fix whose sentence held no valid position.
const int kNMEAQualityInvalid = 13;

struct SGPSData
{
    // Seconds since midnight (UTC), rising past 86400 after each midnight.
    double m_Time = 0.0;
    // The receiver's UTC date of the fix as yyyymmdd (from its RMC or ZDA);
    // 0 when it gave none.
    int m_Date = 0;
    CPosition m_Position;
    // The GGA quality indicator, or kNMEAQualityInvalid while the fix is invalid.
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
    // The antenna's height above the ellipsoid as the receiver gave it (a
    // GGA's altitude plus its geoid separation, before any antenna height
    // is taken off); kFPLNullDouble when the receiver gave no separation.
    double m_AntennaHAE = kFPLNullDouble;
    // Seconds; kFPLNullDouble when the receiver gives none.
    double m_CorrectionAge = -1.0;
    int m_StationID = -2;
    double m_Speed = kFPLNullDouble;             // km/h
    // The speed (km/h) and course (radians) the receiver itself gave with
    // this fix, kFPLNullDouble for one it did not give (nor a silent one):
    // kept by the guidance when it takes the fix (m_bReceiverMotion then),
    // beside the m_Speed and m_Heading it makes (from the positions where
    // the receiver's fail the library's check, the course held standing).
    // A fix the guidance did not take carries the receiver's in m_Speed and
    // m_Heading: ReceiverSpeedOf and ReceiverCourseOf read either.
    double m_ReceiverSpeed = kFPLNullDouble;
    double m_ReceiverCourse = kFPLNullDouble;
    bool m_bReceiverMotion = false;
    double m_Heading = kFPLNullDouble;           // radians, 0 north, clockwise
    double m_AltitudeDeviation = kFPLNullDouble; // m
    double m_HorizontalError = kFPLNullDouble;   // m, twice the GST semi-major deviation
    int m_Percentage = 255;
    int m_Reserved = 0;
    // The purpose code of the receiver that made the fix.
    int m_DataSource = ePurpose_InvalidPort;
    // Changes with every new fix; 0 in a record that holds no fix yet.
    int m_FixCounter = 0;
};

// The speed (km/h) and course (radians) the receiver itself gave with the
// fix; null (above 1e300) for one it did not give.
inline double ReceiverSpeedOf(const SGPSData& fix)
{
    return fix.m_bReceiverMotion ? fix.m_ReceiverSpeed : fix.m_Speed;
}

inline double ReceiverCourseOf(const SGPSData& fix)
{
    return fix.m_bReceiverMotion ? fix.m_ReceiverCourse : fix.m_Heading;
}

#endif
