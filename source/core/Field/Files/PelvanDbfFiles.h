#ifndef CORE_FIELD_FILES_PELVANDBFFILES_H
#define CORE_FIELD_FILES_PELVANDBFFILES_H

// The dBase tables of the field data: the event history, the attribute
// tables of the track log and of the coverage shapefiles, and the three
// feature tables. Columns are reached by position (the enumerations below).

#include "core/Field/Files/DbfFile.h"

// Builds the column lists of the coverage, position-log and event-history
// tables (in that order); called once at start-up before any table opens.
void InitDbfFieldDefinitions();
void BuildCoverageRecordFields();
void BuildPositionLogFields();
void BuildEventHistoryFields();

class CEventHistoryDbfFile : public CDbfFile
{
public:
    enum EField {
        eVersion, eClient, eFarm, eField, eEvent, eOperator, eMaterial, eDateOpen, eTimeOpen, eDateClose,
        eTimeClose, eDuration, ePrimaryAB, eABLine, eCoverArea, eCoverDist, eCoverTime, eCoverVol, eEngageTime,
        eOpEPA, eHarvestYr, eFarmLoc, eVehicle, eImplement, eAppMethod, eWindSpeed, eWGSpeed, eWDirection,
        eSkyCond, eSoilType, eSoil, eTemper, eHumidity, eCrop, ePest, eCustom1, eCustom2, eCustom3, eCustom4,
        eNumberOfFields
    };
    // The characters "PrimaryAB" and "ABLine" keep of a line's name.
    static constexpr int kLineNameWidth = 30;
    static CDbfFieldDefinitions m_FieldDefinitions;

    CEventHistoryDbfFile();
    ~CEventHistoryDbfFile() override;
};

class CPositionLogDbfFile : public CDbfFile
{
public:
    enum EField {
        eVersion, eUTCDate, eUTCTime, eLocalTime, eLoggingOn, eAutoSteer, eGPSStatus, eStatusTxt, eNumSats,
        eHDOP, eVDOP, eCorctAge, eAntLat, eAntLong, eHeight, eAntHAE, eGroundHAE, eSpeed, eHeading, eSwathNum,
        eOffline, eAlongLine, eSwathWdth, eApplnWdth, eUnits, eFieldName, eTarget, eAsApplied, ePitch, eRoll,
        eYaw, eTotalQty, eRelatvHgt, eNumberOfFields
    };
    static CDbfFieldDefinitions m_FieldDefinitions;

    CPositionLogDbfFile();
    ~CPositionLogDbfFile() override;

    // Type and length decide; the decimals of older logs may differ.
    bool FieldDefinitionDiffers(const CDbfFieldDefinition* expected, const CDbfFieldDefinition* found) override;
    int GetWriteMismatchAction() override; // back up and start a new log
};

class CCoverageRecordDbfFile : public CDbfFile
{
public:
    enum EField {
        eVersion, eGPSStatus, eStatusTxt, eSwath, eHeight, eDateClosed, eTimeClosed, eAppldRate, eMaterial,
        eMaterialID, eNumberOfFields
    };
    static CDbfFieldDefinitions m_FieldDefinitions;

    CCoverageRecordDbfFile();
    ~CCoverageRecordDbfFile() override;

    int GetWriteMismatchAction() override; // convert, keeping the records
};

// Common base of the point, line and area feature tables: the columns Date,
// Time, Version, Id and Name, and the back-up policy for a table whose stored
// columns differ. Each table builds its own column list when constructed.
class CFeatureDbfFile : public CDbfFile
{
public:
    enum ECommonField { eDate, eTime, eVersion, eId, eName, eNumberOfCommonFields };

    ~CFeatureDbfFile() override;

    int GetWriteMismatchAction() override;

    bool GetFeatureDate(QDateTime& dateTime);
    bool SetFeatureDate(const QDateTime& dateTime);
    bool GetFeatureTime(QDateTime& dateTime);
    bool SetFeatureTime(const QDateTime& dateTime); // 12-hour clock with am/pm
    bool GetVersion(QString& text);
    bool SetVersion(const QString& text);
    bool GetId(int& id);
    bool SetId(int id);
    bool GetName(QString& text);
    bool SetName(const QString& text);

protected:
    explicit CFeatureDbfFile(int nameWidth);
    // Hands the finished list to the table (not owned: it is a member).
    void UseFeatureFields(int expectedCount);

    bool GetNumber(int i, double& value) { return GetDouble(i, value, 1e308); }

    CDbfFieldDefinitions m_FeatureFields;
};

class CPointFeatureDbfFile : public CFeatureDbfFile
{
public:
    enum EField {
        eLatitude = eNumberOfCommonFields, eLongitude, eHeight, eAlarmRad, eWarningRad, eStatusTxt, eVisible,
        eNumberOfFields
    };
    CPointFeatureDbfFile();
    ~CPointFeatureDbfFile() override;

    bool GetLatitude(double& v) { return GetNumber(eLatitude, v); }
    bool SetLatitude(double v) { return SetDouble(eLatitude, v); }
    bool GetLongitude(double& v) { return GetNumber(eLongitude, v); }
    bool SetLongitude(double v) { return SetDouble(eLongitude, v); }
    bool GetHeight(double& v) { return GetNumber(eHeight, v); }
    bool SetHeight(double v) { return SetDouble(eHeight, v); }
    bool GetAlarmRadius(double& v) { return GetNumber(eAlarmRad, v); }
    bool SetAlarmRadius(double v) { return SetDouble(eAlarmRad, v); }
    bool GetWarningRadius(double& v) { return GetNumber(eWarningRad, v); }
    bool SetWarningRadius(double v) { return SetDouble(eWarningRad, v); }
    bool GetStatusText(QString& t) { return GetString(eStatusTxt, t); }
    bool SetStatusText(const QString& t) { return SetString(eStatusTxt, t); }
    bool GetVisible(int& v) { return GetInt(eVisible, v); }
    bool SetVisible(int v) { return SetInt(eVisible, v); }
};

class CLineFeatureDbfFile : public CFeatureDbfFile
{
public:
    enum EField { eLength = eNumberOfCommonFields, eDist1, eDist2, eNumberOfFields };
    CLineFeatureDbfFile();
    ~CLineFeatureDbfFile() override;

    bool GetLength(double& v) { return GetNumber(eLength, v); }
    bool SetLength(double v) { return SetDouble(eLength, v); }
    bool GetDist1(double& v) { return GetNumber(eDist1, v); }
    bool SetDist1(double v) { return SetDouble(eDist1, v); }
    bool GetDist2(double& v) { return GetNumber(eDist2, v); }
    bool SetDist2(double v) { return SetDouble(eDist2, v); }
};

class CAreaFeatureDbfFile : public CFeatureDbfFile
{
public:
    enum EField { eArea = eNumberOfCommonFields, ePerimeter, eSwathsIn, eDist1, eDist2, eNumberOfFields };
    CAreaFeatureDbfFile();
    ~CAreaFeatureDbfFile() override;

    bool GetArea(double& v) { return GetNumber(eArea, v); }
    bool SetArea(double v) { return SetDouble(eArea, v); }
    bool GetPerimeter(double& v) { return GetNumber(ePerimeter, v); }
    bool SetPerimeter(double v) { return SetDouble(ePerimeter, v); }
    bool GetSwathsIn(int& v) { return GetInt(eSwathsIn, v); }
    bool SetSwathsIn(int v) { return SetInt(eSwathsIn, v); }
    bool GetDist1(double& v) { return GetNumber(eDist1, v); }
    bool SetDist1(double v) { return SetDouble(eDist1, v); }
    bool GetDist2(double& v) { return GetNumber(eDist2, v); }
    bool SetDist2(double v) { return SetDouble(eDist2, v); }
};

#endif
