#ifndef CORE_GUI_PANELS_VEHICLECONFIGDISPLAY_H
#define CORE_GUI_PANELS_VEHICLECONFIGDISPLAY_H

// The implement seen from above, for the implement setup: the application
// width as a bar with its section boundaries, the crop rows, the tractor
// picture at the antenna offset and red dimension lines for the antenna's
// front/back and left/right offsets. When the controller in use sets
// sections one by one, a red dashed lead line runs from each section
// boundary down to where the form shows that section's setting.
//
// The implement's width always spans 180 pixels. An implement without a
// usable width or row count (zero, negative or not finite) has no scale:
// the widget then draws the ground and the frame only, and the rows are
// left out for a bad row count.

#include "core/Forms/ImplementFormServices.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class CImplement;
class QPainter;

class CVehicleConfigDisplay : public QWidget
{
public:
    static constexpr int kImplementPixels = 180;
    // More sections than this are labelled one half at a time.
    static constexpr int kSectionsOnOneRow = 12;

    explicit CVehicleConfigDisplay(QWidget* parent = nullptr, const char* name = "vehicleConfigDisplay");

    // Not owned; null draws the ground and the frame.
    void SetImplement(const CImplement* implement);
    const CImplement* Implement() const { return m_pImplement; }
    // With more than 12 sections: false labels the right-hand sections,
    // true the left-hand ones.
    void SetRightHalf(bool rightHalf);
    bool IsRightHalf() const { return m_rightHalf; }
    // The page of section fields the lead lines go to: count fields from
    // the first section on, spread over the view's width. A count of 0
    // goes back to the halves above.
    void SetSectionPage(int first, int count);

    // Whether the controller in use sets sections one by one; installed by
    // the system object (none: false).
    static void SetSectionQuery(std::function<bool()> query);
    static bool SectionsShown();

    // The implement forms' drawing of this picture (for
    // ImplementForms::SetImplementDrawing): one hidden view, made on the
    // first call on the GUI thread, draws over the form's painter. Its
    // widget lives as long as the drawing is installed: uninstall it before
    // the application object goes.
    static ImplementForms::ImplementDrawing FormDrawing();

    // The pixels a length in metres takes for an implement width; 0 when the
    // width has no scale.
    static int ToPixels(double metres, double implementWidth);

    // Dimension lines, in the painter's coordinates (offset o, extension e).
    static void DrawVerticalDimension(QPainter& painter, int y1, int y2, int x, int offset, int extension);
    static void DrawHorizontalDimension(QPainter& painter, int x1, int x2, int y, int offset, int extension);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Draw(QPainter& painter);

    const CImplement* m_pImplement = nullptr;
    QPixmap m_tractor;
    bool m_rightHalf = false;
    int m_pageFirst = 0;
    int m_pageCount = 0;
    QPixmap m_buffer;
};

#endif
