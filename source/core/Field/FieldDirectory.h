#ifndef CORE_FIELD_FIELDDIRECTORY_H
#define CORE_FIELD_FIELDDIRECTORY_H

// What the data card holds under "Tillnav/Data/": clients, their farms, the
// farms' fields and the fields' events, as the field listing fills them for
// the field selection. The event record also carries the record-keeping
// attributes that the event-attribute form edits.

#include "libs/fpl/base/Position.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SEventInfo
{
    QString m_name;
    QString m_operator;
    bool m_bExists = false;
    QString m_OpEPA, m_HarvestYr, m_FarmLoc, m_Vehicle, m_Implement, m_AppMethod;
    QString m_WindSpeed, m_WGSpeed, m_WDirection, m_SkyCond, m_Soil, m_SoilType;
    // 1e308 while not entered.
    double m_Temper = 1e308;
    double m_Humidity = 1e308;
    QString m_Crop, m_Pest, m_Custom1, m_Custom2, m_Custom3, m_Custom4;
    QString m_Material;
};

struct SFieldInfo
{
    QString m_name;
    CPosition m_origin; // null when the folder holds no origin file
    bool m_bHasABLines = false;
    bool m_bHasSwaths = false;
    QList<SEventInfo> m_events;
};

struct SFarmInfo
{
    QString m_name;
    CPosition m_origin;
    QList<SFieldInfo> m_fields;
};

struct SClientInfo
{
    QString m_name;
    QList<SFarmInfo> m_farms;
};

// What the field selection shows and what the driver picked: the four name
// lists with the preselected indexes in, the four chosen texts out.
struct SFieldSelection
{
    QStringList m_clients, m_farms, m_fields, m_events;
    int m_client = 0, m_farm = 0, m_field = 0, m_event = 0;
    QString m_chosenClient, m_chosenFarm, m_chosenField, m_chosenEvent;
};

#endif
