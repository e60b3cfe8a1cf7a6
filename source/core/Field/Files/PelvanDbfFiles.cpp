#include "core/Field/Files/PelvanDbfFiles.h"

#include "utilities/ProgramLog.h"

CDbfFieldDefinitions CEventHistoryDbfFile::m_FieldDefinitions;
CDbfFieldDefinitions CPositionLogDbfFile::m_FieldDefinitions;
CDbfFieldDefinitions CCoverageRecordDbfFile::m_FieldDefinitions;

namespace {

// Reports a list whose size is not its enumeration's column count.
void CheckCount(const CDbfFieldDefinitions& m_FieldDefinitions, int eNumberOfFields)
{
    PELVAN_ASSERT(m_FieldDefinitions.size() == eNumberOfFields);
}

} // namespace

void BuildCoverageRecordFields()
{
    typedef CCoverageRecordDbfFile T;
    CDbfFieldDefinitions& d = T::m_FieldDefinitions;
    d.Clear();
    AddDbfFieldDefinition(d, T::eVersion, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(d, T::eGPSStatus, "GPS Status", 'N', 2, 0);
    AddDbfFieldDefinition(d, T::eStatusTxt, "Status Txt", 'C', 8, 0);
    AddDbfFieldDefinition(d, T::eSwath, "Swath", 'N', 5, 0);
    AddDbfFieldDefinition(d, T::eHeight, "Height", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eDateClosed, "DateClosed", 'D', 8, 0);
    AddDbfFieldDefinition(d, T::eTimeClosed, "TimeClosed", 'C', 10, 0);
    AddDbfFieldDefinition(d, T::eAppldRate, "AppldRate", 'N', 9, 3);
    AddDbfFieldDefinition(d, T::eMaterial, "Material", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eMaterialID, "MaterialID", 'N', 5, 0);
    CheckCount(d, T::eNumberOfFields);
}

void BuildPositionLogFields()
{
    typedef CPositionLogDbfFile T;
    CDbfFieldDefinitions& d = T::m_FieldDefinitions;
    d.Clear();
    AddDbfFieldDefinition(d, T::eVersion, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(d, T::eUTCDate, "UTC Date", 'D', 8, 0);
    AddDbfFieldDefinition(d, T::eUTCTime, "UTC Time", 'C', 10, 0);
    AddDbfFieldDefinition(d, T::eLocalTime, "Local Time", 'C', 10, 0);
    AddDbfFieldDefinition(d, T::eLoggingOn, "Logging on", 'N', 1, 0);
    AddDbfFieldDefinition(d, T::eAutoSteer, "Auto_Steer", 'N', 1, 0);
    AddDbfFieldDefinition(d, T::eGPSStatus, "GPS Status", 'N', 2, 0);
    AddDbfFieldDefinition(d, T::eStatusTxt, "Status Txt", 'C', 8, 0);
    AddDbfFieldDefinition(d, T::eNumSats, "Num Sats", 'N', 2, 0);
    AddDbfFieldDefinition(d, T::eHDOP, "HDOP", 'N', 4, 1);
    AddDbfFieldDefinition(d, T::eVDOP, "VDOP", 'N', 4, 1);
    AddDbfFieldDefinition(d, T::eCorctAge, "Corct Age", 'N', 4, 1);
    AddDbfFieldDefinition(d, T::eAntLat, "Ant Lat", 'N', 13, 8);
    AddDbfFieldDefinition(d, T::eAntLong, "Ant Long", 'N', 13, 8);
    AddDbfFieldDefinition(d, T::eHeight, "Height", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eAntHAE, "Ant HAE", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eGroundHAE, "Ground HAE", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eSpeed, "Speed", 'N', 6, 2);
    AddDbfFieldDefinition(d, T::eHeading, "Heading", 'N', 7, 3);
    AddDbfFieldDefinition(d, T::eSwathNum, "Swath Num", 'C', 4, 0);
    AddDbfFieldDefinition(d, T::eOffline, "Offline", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eAlongLine, "Along Line", 'N', 10, 3);
    AddDbfFieldDefinition(d, T::eSwathWdth, "Swath Wdth", 'N', 6, 2);
    AddDbfFieldDefinition(d, T::eApplnWdth, "Appln Wdth", 'N', 6, 2);
    AddDbfFieldDefinition(d, T::eUnits, "Units", 'C', 6, 0);
    AddDbfFieldDefinition(d, T::eFieldName, "Field_Name", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eTarget, "Target", 'N', 8, 2);
    AddDbfFieldDefinition(d, T::eAsApplied, "As Applied", 'N', 8, 2);
    AddDbfFieldDefinition(d, T::ePitch, "Pitch", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eRoll, "Roll", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eYaw, "Yaw", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eTotalQty, "Total_Qty", 'N', 8, 2);
    AddDbfFieldDefinition(d, T::eRelatvHgt, "Relatv_Hgt", 'N', 10, 3);
    CheckCount(d, T::eNumberOfFields);
}

void BuildEventHistoryFields()
{
    typedef CEventHistoryDbfFile T;
    CDbfFieldDefinitions& d = T::m_FieldDefinitions;
    d.Clear();
    AddDbfFieldDefinition(d, T::eVersion, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(d, T::eClient, "Client", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eFarm, "Farm", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eField, "Field", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eEvent, "Event", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eOperator, "Operator", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eMaterial, "Material", 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eDateOpen, "Date Open", 'D', 8, 0);
    AddDbfFieldDefinition(d, T::eTimeOpen, "Time Open", 'C', 10, 0);
    AddDbfFieldDefinition(d, T::eDateClose, "Date Close", 'D', 8, 0);
    AddDbfFieldDefinition(d, T::eTimeClose, "Time Close", 'C', 10, 0);
    AddDbfFieldDefinition(d, T::eDuration, "Duration", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::ePrimaryAB, "PrimaryAB", 'C', T::kLineNameWidth, 0);
    AddDbfFieldDefinition(d, T::eABLine, "ABLine", 'C', T::kLineNameWidth, 0);
    AddDbfFieldDefinition(d, T::eCoverArea, "Cover Area", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eCoverDist, "Cover Dist", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eCoverTime, "Cover Time", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eCoverVol, "Cover Vol", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eEngageTime, "EngageTime", 'N', 8, 3);
    static const char* const kAttributes1[] = {"OpEPA", "HarvestYr", "FarmLoc", "Vehicle", "Implement", "AppMethod",
                                               "WindSpeed", "WGSpeed", "WDirection", "SkyCond", "SoilType", "Soil"};
    int index = T::eOpEPA;
    for (const char* name : kAttributes1)
        AddDbfFieldDefinition(d, index++, name, 'C', 30, 0);
    AddDbfFieldDefinition(d, T::eTemper, "Temper", 'N', 8, 3);
    AddDbfFieldDefinition(d, T::eHumidity, "Humidity", 'N', 8, 3);
    static const char* const kAttributes2[] = {"Crop", "Pest", "Custom1", "Custom2", "Custom3", "Custom4"};
    index = T::eCrop;
    for (const char* name : kAttributes2)
        AddDbfFieldDefinition(d, index++, name, 'C', 30, 0);
    CheckCount(d, T::eNumberOfFields);
}

void InitDbfFieldDefinitions()
{
    BuildCoverageRecordFields();
    BuildPositionLogFields();
    BuildEventHistoryFields();
}

// ---------------------------------------------------------------------------

CEventHistoryDbfFile::CEventHistoryDbfFile() : CDbfFile(&m_FieldDefinitions, false) {}
CEventHistoryDbfFile::~CEventHistoryDbfFile() = default;

CPositionLogDbfFile::CPositionLogDbfFile() : CDbfFile(&m_FieldDefinitions, false) {}
CPositionLogDbfFile::~CPositionLogDbfFile() = default;

bool CPositionLogDbfFile::FieldDefinitionDiffers(const CDbfFieldDefinition* expected, const CDbfFieldDefinition* found)
{
    return expected->GetType() != found->GetType() || expected->GetLength() != found->GetLength();
}

int CPositionLogDbfFile::GetWriteMismatchAction()
{
    return 0;
}

CCoverageRecordDbfFile::CCoverageRecordDbfFile() : CDbfFile(&m_FieldDefinitions, false) {}
CCoverageRecordDbfFile::~CCoverageRecordDbfFile() = default;

int CCoverageRecordDbfFile::GetWriteMismatchAction()
{
    return 1;
}

// ---------------------------------------------------------------------------

CFeatureDbfFile::CFeatureDbfFile(int nameWidth) : CDbfFile(nullptr, false)
{
    AddDbfFieldDefinition(m_FeatureFields, eDate, "Date", 'D', 8, 0);
    AddDbfFieldDefinition(m_FeatureFields, eTime, "Time", 'C', 10, 0);
    AddDbfFieldDefinition(m_FeatureFields, eVersion, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(m_FeatureFields, eId, "Id", 'N', 4, 0);
    AddDbfFieldDefinition(m_FeatureFields, eName, "Name", 'C', nameWidth, 0);
}

CFeatureDbfFile::~CFeatureDbfFile()
{
    // The column list is a member: close while it still exists.
    Close(false);
}

void CFeatureDbfFile::UseFeatureFields(int expectedCount)
{
    const int eNumberOfFields = expectedCount;
    const CDbfFieldDefinitions& m_FieldDefinitions = m_FeatureFields;
    PELVAN_ASSERT(m_FieldDefinitions.size() == eNumberOfFields);
    SetFieldDefinitions(&m_FeatureFields, false);
}

int CFeatureDbfFile::GetWriteMismatchAction()
{
    return 0;
}

bool CFeatureDbfFile::GetFeatureDate(QDateTime& dateTime)
{
    return GetDate(eDate, dateTime);
}

bool CFeatureDbfFile::SetFeatureDate(const QDateTime& dateTime)
{
    return SetDate(eDate, dateTime);
}

bool CFeatureDbfFile::GetFeatureTime(QDateTime& dateTime)
{
    return GetTime(eTime, dateTime);
}

bool CFeatureDbfFile::SetFeatureTime(const QDateTime& dateTime)
{
    return SetTime(eTime, dateTime, 1, 0);
}

bool CFeatureDbfFile::GetVersion(QString& text)
{
    return GetString(eVersion, text);
}

bool CFeatureDbfFile::SetVersion(const QString& text)
{
    return SetString(eVersion, text);
}

bool CFeatureDbfFile::GetId(int& id)
{
    return GetInt(eId, id);
}

bool CFeatureDbfFile::SetId(int id)
{
    return SetInt(eId, id);
}

bool CFeatureDbfFile::GetName(QString& text)
{
    return GetString(eName, text);
}

bool CFeatureDbfFile::SetName(const QString& text)
{
    return SetString(eName, text);
}

CPointFeatureDbfFile::CPointFeatureDbfFile() : CFeatureDbfFile(32)
{
    AddDbfFieldDefinition(m_FeatureFields, eLatitude, "Latitude", 'N', 13, 8);
    AddDbfFieldDefinition(m_FeatureFields, eLongitude, "Longitude", 'N', 13, 8);
    AddDbfFieldDefinition(m_FeatureFields, eHeight, "Height", 'N', 10, 3);
    AddDbfFieldDefinition(m_FeatureFields, eAlarmRad, "AlarmRad", 'N', 9, 4);
    AddDbfFieldDefinition(m_FeatureFields, eWarningRad, "WarningRad", 'N', 9, 4);
    AddDbfFieldDefinition(m_FeatureFields, eStatusTxt, "Status Txt", 'C', 8, 0);
    AddDbfFieldDefinition(m_FeatureFields, eVisible, "Visible", 'N', 1, 0);
    UseFeatureFields(eNumberOfFields);
}
CPointFeatureDbfFile::~CPointFeatureDbfFile() = default;

CLineFeatureDbfFile::CLineFeatureDbfFile() : CFeatureDbfFile(48)
{
    AddDbfFieldDefinition(m_FeatureFields, eLength, "Length", 'N', 9, 3);
    AddDbfFieldDefinition(m_FeatureFields, eDist1, "Dist1", 'N', 9, 3);
    AddDbfFieldDefinition(m_FeatureFields, eDist2, "Dist2", 'N', 9, 3);
    UseFeatureFields(eNumberOfFields);
}
CLineFeatureDbfFile::~CLineFeatureDbfFile() = default;

CAreaFeatureDbfFile::CAreaFeatureDbfFile() : CFeatureDbfFile(32)
{
    AddDbfFieldDefinition(m_FeatureFields, eArea, "Area", 'N', 10, 4);
    AddDbfFieldDefinition(m_FeatureFields, ePerimeter, "Perimeter", 'N', 9, 3);
    AddDbfFieldDefinition(m_FeatureFields, eSwathsIn, "SwathsIn", 'N', 1, 0);
    AddDbfFieldDefinition(m_FeatureFields, eDist1, "Dist1", 'N', 9, 3);
    AddDbfFieldDefinition(m_FeatureFields, eDist2, "Dist2", 'N', 9, 3);
    UseFeatureFields(eNumberOfFields);
}
CAreaFeatureDbfFile::~CAreaFeatureDbfFile() = default;
