#ifndef TESTS_FIELDFILES_SHAPETESTSUPPORT_H
#define TESTS_FIELDFILES_SHAPETESTSUPPORT_H

// Shape-file test pieces: the dumps of the independent readers (shapelib's
// shpdump, GDAL's ogrinfo) parsed into shapes, parts and vertices.

#include "DbaseTestSupport.h"

#include <QRegularExpression>

#include <array>
#include <vector>

typedef std::array<double, 4> Vertex;            // x, y, z, m (absent ones 0)
typedef std::vector<std::vector<Vertex>> Shape;  // parts of vertices

// shpdump: one Shape per "Shape:" block; "+" starts a new part.
inline bool ShpDump(const QString& shp, std::vector<Shape>& shapes, QString* raw = nullptr)
{
    QString out;
    if (!RunTool(QStringLiteral("shpdump"), {shp}, out))
        return false;
    if (raw)
        *raw = out;
    static const QRegularExpression vertex(QStringLiteral("^\\s*(\\+)?\\s*\\(([^)]*)\\)"));
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Shape:"))) {
            shapes.emplace_back();
            continue;
        }
        if (shapes.empty() || line.trimmed().startsWith(QLatin1String("Bounds")) ||
            line.trimmed().startsWith(QLatin1String("to")))
            continue;
        const QRegularExpressionMatch m = vertex.match(line);
        if (!m.hasMatch())
            continue;
        Shape& shape = shapes.back();
        if (shape.empty() || !m.captured(1).isEmpty())
            shape.emplace_back();
        Vertex v{0, 0, 0, 0};
        const QStringList numbers = m.captured(2).split(QLatin1Char(','));
        for (int i = 0; i < numbers.size() && i < 4; ++i)
            v[static_cast<std::size_t>(i)] = numbers[i].trimmed().toDouble();
        shape.back().push_back(v);
    }
    return true;
}

// ogrinfo -al: one Shape per feature (empty for a feature without geometry)
// and the attribute lines of each feature ("NAME (Type) = value").
inline bool OgrInfo(const QString& shp, std::vector<Shape>& shapes, std::vector<QStringList>* attributes = nullptr)
{
    QString out;
    if (!RunTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), shp}, out))
        return false;
    static const QRegularExpression geometry(
        QStringLiteral("^\\s*(POINT|LINESTRING|POLYGON|MULTIPOINT|MULTILINESTRING|MULTIPOLYGON)( ZM| Z| M)? \\("));
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("OGRFeature("))) {
            shapes.emplace_back();
            if (attributes)
                attributes->emplace_back();
            continue;
        }
        if (shapes.empty())
            continue;
        const QRegularExpressionMatch m = geometry.match(line);
        if (!m.hasMatch()) {
            if (attributes && line.contains(QLatin1String(" = ")))
                attributes->back() << line.trimmed();
            continue;
        }
        // Parts are the innermost parenthesised lists.
        Shape& shape = shapes.back();
        static const QRegularExpression inner(QStringLiteral("\\(([^()]*)\\)"));
        auto it = inner.globalMatch(line.mid(m.capturedLength() - 1));
        while (it.hasNext()) {
            const QRegularExpressionMatch part = it.next();
            shape.emplace_back();
            for (const QString& tuple : part.captured(1).split(QLatin1Char(','))) {
                const QStringList n = tuple.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                Vertex v{0, 0, 0, 0};
                for (int i = 0; i < n.size() && i < 4; ++i)
                    v[static_cast<std::size_t>(i)] = n[i].toDouble();
                shape.back().push_back(v);
            }
        }
    }
    return true;
}

// ogrinfo -so: the layer's coordinate system as GDAL reads it, from its
// "Layer SRS WKT:" line to the end of the summary; false when ogrinfo is
// not installed.
inline bool OgrLayerSrs(const QString& shp, QString& srs)
{
    QString out;
    if (!RunTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-so"), QStringLiteral("-al"), shp},
                 out))
        return false;
    const int at = out.indexOf(QLatin1String("Layer SRS WKT:"));
    srs = at < 0 ? QStringLiteral("(no Layer SRS WKT in: ") + out + QLatin1Char(')') : out.mid(at);
    return true;
}

// The layer's system, as OgrLayerSrs gives it, is WGS 84's geographic one
// (EPSG 4326) with the data's first coordinate on its second axis, the
// longitude.
inline bool IsWgs84LongitudeLatitude(const QString& srs)
{
    return srs.contains(QLatin1String("GEOGCRS[\"WGS 84\"")) && srs.contains(QLatin1String("ID[\"EPSG\",4326]")) &&
           srs.contains(QLatin1String("Data axis to CRS axis mapping: 2,1"));
}

#endif
