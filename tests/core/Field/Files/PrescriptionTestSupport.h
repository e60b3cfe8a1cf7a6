#ifndef TESTS_FIELDFILES_PRESCRIPTIONTESTSUPPORT_H
#define TESTS_FIELDFILES_PRESCRIPTIONTESTSUPPORT_H

// Prescription test pieces: rectangles and polygons in the local plane,
// fixes, files written as text and shapefiles made by ogr2ogr.

#include "DbaseTestSupport.h"

#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

inline ENUPointVector Rect(double e0, double n0, double e1, double n1)
{
    return {{e0, n0, 0}, {e1, n0, 0}, {e1, n1, 0}, {e0, n1, 0}, {e0, n0, 0}};
}

inline SPrescriptionTraitsPtr Polygon(const ENUPointVector& ring, std::vector<float> rates)
{
    auto p = std::make_shared<SPrescriptionTraits>();
    p->m_pPoints = std::make_shared<const ENUPointVector>(ring);
    p->m_Rates = std::move(rates);
    p->SetBoxFromRing();
    return p;
}

inline SGPSData Fix(double east, double north, double speed = 0.0, double heading = 0.0)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Speed = speed;
    fix.m_Heading = heading;
    return fix;
}

inline void WriteText(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.data(), static_cast<qint64>(text.size()));
}

// Converts a GeoJSON or CSV-with-WKT source into a shapefile; false when
// ogr2ogr is missing or fails.
inline bool MakeShapefile(const QString& shp, const QString& source, const std::string& text,
                          const QStringList& extra = QStringList())
{
    WriteText(source, text);
    QFile::remove(shp);
    QString out;
    QStringList arguments;
    arguments << "-f" << "ESRI Shapefile" << shp << source;
    arguments << extra;
    return RunTool(QStringLiteral("ogr2ogr"), arguments, out) && QFileInfo(shp).isFile();
}

// A GeoJSON feature collection of the features' text.
inline std::string FeatureCollection(const std::vector<std::string>& features)
{
    std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t i = 0; i < features.size(); ++i)
        text += (i ? "," : "") + features[i];
    return text + "]}";
}

// One polygon feature: rings of "lon lat" pairs in degrees and properties.
inline std::string PolygonFeature(const std::vector<std::vector<std::pair<double, double>>>& rings,
                                  const std::string& properties)
{
    std::string text = "{\"type\":\"Feature\",\"properties\":{" + properties +
                       "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[";
    for (size_t r = 0; r < rings.size(); ++r) {
        text += r ? ",[" : "[";
        for (size_t i = 0; i < rings[r].size(); ++i) {
            char point[80];
            std::snprintf(point, sizeof(point), "%s[%.9f,%.9f]", i ? "," : "", rings[r][i].first,
                          rings[r][i].second);
            text += point;
        }
        text += "]";
    }
    return text + "]}}";
}

// A square ring around (lon, lat) with a half side in degrees, closed.
inline std::vector<std::pair<double, double>> Square(double lon, double lat, double half)
{
    return {{lon - half, lat - half}, {lon + half, lat - half}, {lon + half, lat + half},
            {lon - half, lat + half}, {lon - half, lat - half}};
}

#endif
