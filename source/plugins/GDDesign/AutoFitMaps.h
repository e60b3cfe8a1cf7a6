#ifndef PLUGINS_GDDESIGN_AUTOFITMAPS_H
#define PLUGINS_GDDESIGN_AUTOFITMAPS_H

// The survey's 240x240 maps: heights of the ground, and cut/fill of the
// ground against the design plane, as 8-bit indices into a 22-colour
// table (0 uncovered, transparent; 1..21 dark blue to red). Row 0 is north.

#include "core/Operations/SurveyGeometry.h"

#include <QImage>
#include <QPixmap>

#include <functional>

class CSurveyMesh;

namespace AutoFitMaps {

constexpr int kSize = 240;
constexpr int kColours = 22;

// A cleared map with the colour table.
QImage CreateImage();
// The class of a cut (positive) or fill in whole millimetres: 1..21.
int CutFillClass(int millimetres);
// The height map and the cut/fill map of the selected triangles; progress
// (0..100) is reported every ten columns. A null image is left alone.
void RenderHeight(const CSurveyMesh& mesh, QImage& image, const std::function<void(int)>& progress = {});
void RenderCutFill(const CSurveyMesh& mesh, const CPlane& plane, QImage& image,
                   const std::function<void(int)>& progress = {});
// The map with the plane's downhill arrow drawn from the centre (none for
// a level plane).
QPixmap ComposeView(const QImage& map, const CPlane& plane);

} // namespace AutoFitMaps

#endif
