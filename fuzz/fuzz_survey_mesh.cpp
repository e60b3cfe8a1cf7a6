// Bad input for the survey element reader: the bytes are the XML of a site
// file's "survey" element. Whatever it holds, the mesh keeps its master
// first, counts no section beyond the section points read, triangulates
// without a crash into triangles that turn left, and answers its queries
// with finite numbers within a survey's reach.

#include "core/Operations/Delaunay.h"
#include "core/Operations/SurveyMesh.h"
#include "FuzzSupport.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    CSurveyPoint master(eMASTER_BENCHMARK, 0.0, 0.0, 0.0);
    CSurveyMesh mesh;
    mesh.AddPoint(&master);
    mesh.ReadXml(doc.RootElement());
    if (mesh.GetPoint(0) != &master || mesh.GetBenchmark(0) != &master)
        std::abort(); // the master is not first
    int sections = 0;
    for (const CSurveyPoint* p : mesh.GetPointList()) {
        if (p->getType() == eSECTION && p->GetSectionIndex() + 1 > sections)
            sections = p->GetSectionIndex() + 1;
    }
    if (mesh.GetSectionCount() != sections)
        std::abort(); // a section count that no point holds
    mesh.Triangulate(nullptr);
    for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
        const CSurveyTriangle* t = mesh.GetTriangle(i);
        if (Orient2D(t->GetP0()->x, t->GetP0()->y, t->GetP1()->x, t->GetP1()->y, t->GetP2()->x, t->GetP2()->y) <= 0)
            std::abort(); // a kept triangle that does not turn left
    }
    const CPlane plane = mesh.GetBestFitPlane();
    const float values[] = {mesh.TotalCut(plane), mesh.TotalFill(plane), mesh.TotalArea(),
                            mesh.HeightAt(1.0f, 1.0f)};
    // Within a survey's reach (a thousand kilometres) every answer is a number.
    double reach = 0.0;
    for (const CSurveyPoint* p : mesh.GetPointList())
        reach = std::fmax(reach, std::fmax(std::fabs(p->x), std::fmax(std::fabs(p->y), std::fabs(p->z))));
    for (float v : values) {
        if (reach < 1e6 && !std::isfinite(v))
            std::abort(); // a query that gives no number
    }
    mesh.SelectSection(0, 1);
    return 0;
}
