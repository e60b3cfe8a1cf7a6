#ifndef CORE_FIELD_FILES_GEOSHAPEFILEREADER_H
#define CORE_FIELD_FILES_GEOSHAPEFILEREADER_H

// A shapefile of longitude/latitude shapes (prescriptions): its header, its
// geographic extent and centre, and its shapes as closed rings or as single
// points in radians. The attribute table beside it is the caller's.

#include "libs/fpl/base/Position.h"
#include "core/Field/Files/RectExtent.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"

#include <QString>

#include <vector>

typedef std::vector<C2DPositionVector> C2DPositionVectorList;

class CGeoShapeFileReader
{
public:
    explicit CGeoShapeFileReader(const QString& path);
    virtual ~CGeoShapeFileReader();

    virtual bool CheckHeader();
    virtual int GetRecordCount();
    virtual bool ReadPolygon(C2DPositionVectorList& rings, int& pointCount);
    virtual bool ReadPolyShape(C2DPositionVectorList& rings, int& pointCount);
    virtual bool ReadPoint(C2DPosition& point);
    virtual bool AtEnd();
    virtual bool ComputeExtent(CRectExtent& extent);

    int GetShapeType();
    int GetExtent(CRectExtent& extent);
    CPosition* GetCentre() { return &m_Centre; }

private:
    void LogReadError();

    CShapeFileReader m_Reader;
    CRectExtent m_Extent;
    bool m_bExtentKnown;
    QString m_FileName;
    int m_Status;
    CPosition m_Centre;
};

#endif
