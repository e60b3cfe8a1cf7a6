/*
 * Edits the plane a levelling site is graded to: it can be typed in as offset, heading and slopes,
 * or fitted to selected benchmarks. One working plane, m_plane, stands behind all the fields; an
 * edit changes it, writes it to the site at once through StorePlane() and then refreshes what is
 * shown. The edits are anchored at the pivot benchmark, whose offset from the plane is kept while
 * the slopes change, so without a pivot the edit slots do nothing. setGDSystem() has to supply the
 * site before the form has a plane or benchmarks to work on.
 */
#include "plugins/GDControl/PlaneEditDialog.h"

#include "core/GUI/IdListItems.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this gradient (about 0.000141) the plane counts as level for its heading.
constexpr double kLevelNormal = 0.99999999;
// Limit for the normal's x and y parts, a slope of about 0.001 %; below it in both, the diagram
// shows no arrow.
constexpr double kLevelDiagram = 1e-5;
// Side in pixels of both the slope view and the pixmap painted for it. They must stay equal and
// square: drawSlopeDiagram() takes its centre from the view's width and uses it for x and y on the
// pixmap.
constexpr int kViewSize = 56;

template <class T> T* Placed(T* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(kFontHelvetica16);
    return widget;
}

// Brings a value into one turn, counted from 0. fmod keeps the sign of its input, so a negative
// rest needs one more turn: -450 with a turn of 360 gives -90, then 270.
double WrapTurn(double value, double turn)
{
    value = std::fmod(value, turn);
    if (value < 0.0)
        value += turn;
    return value;
}

} // namespace

PlaneEditDialog::PlaneEditDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, false)
{
    resize(640, 480);
    const int top = kTitleHeight + 4;
    benchmarkLabel = Placed(new QLabel(this), "benchmarkLabel", QRect(8, top, 312, 28));
    benchmarkList = Placed(new QListWidget(this), "benchmarkList", QRect(8, top + 30, 312, 354));
    benchmarkList->setSelectionMode(QAbstractItemView::MultiSelection);
    clearSelectionButton = Placed(new QPushButton(this), "clearSelectionButton", QRect(8, 422, 150, 50));
    generatePlaneButton = Placed(new QPushButton(this), "generatePlaneButton", QRect(166, 422, 154, 50));
    okButton = Placed(new QPushButton(this), "okButton", QRect(502, 422, 128, 50));

    const int left = 330;
    // Distance between the field rows: a label of 22 starts at top + 30 and its field of 36 at top
    // + 54, ending at top + 90, so the next label at top + 92 just clears it.
    const int row = 62;
    designLabel = Placed(new QLabel(this), "designLabel", QRect(left, top, 300, 28));
    auto label = [this, left, top](const char* objectName, int y) {
        return Placed(new QLabel(this), objectName, QRect(left, top + 30 + y, 300, 22));
    };
    pivotLabel = label("pivotLabel", 0);
    pivotBenchmark = Placed(new QComboBox(this), "pivotBenchmark", QRect(left, top + 54, 240, 36));
    offsetLabel = label("offsetLabel", row);
    offset = Placed(new CNumberEdit(this), "offset", QRect(left, top + 54 + row, 160, 36));
    headingLabel = label("headingLabel", 2 * row);
    heading = Placed(new CNumberEdit(this), "heading", QRect(left, top + 54 + 2 * row, 160, 36));
    slopeView = Placed(new QLabel(this), "slopeView", QRect(left + 180, top + 40 + 2 * row, kViewSize, kViewSize));
    slopeView->setScaledContents(true);
    slopeLabel = label("slopeLabel", 3 * row);
    slope = Placed(new CNumberEdit(this), "slope", QRect(left, top + 54 + 3 * row, 160, 36));
    northSouthLabel = label("northSouthLabel", 4 * row);
    northSouthSlope = Placed(new CNumberEdit(this), "northSouthSlope", QRect(left, top + 54 + 4 * row, 160, 36));
    eastWestLabel = label("eastWestLabel", 5 * row);
    eastWestSlope = Placed(new CNumberEdit(this), "eastWestSlope", QRect(left, top + 54 + 5 * row, 160, 36));

    languageChange();
    connect(okButton, &QPushButton::clicked, this, &PlaneEditDialog::onOkClick);
    connect(clearSelectionButton, &QPushButton::clicked, this, &PlaneEditDialog::onClearClick);
    connect(generatePlaneButton, &QPushButton::clicked, this, &PlaneEditDialog::onGenerateClick);
    // activated() comes only from the user's choice, not from filling the box in code, so
    // setGDSystem() has to bring the fields up to date itself.
    connect(pivotBenchmark, qOverload<int>(&QComboBox::activated), this, &PlaneEditDialog::onBenchmarkSelect);
    connect(heading, &CNumberEdit::valueChanged, this, &PlaneEditDialog::onHeadingEdit);
    connect(slope, &CNumberEdit::valueChanged, this, &PlaneEditDialog::onSlopeEdit);
    connect(offset, &CNumberEdit::valueChanged, this, &PlaneEditDialog::onOffsetEdit);
    connect(northSouthSlope, &CNumberEdit::valueChanged, this, &PlaneEditDialog::onNorthSouthSlopeEdit);
    connect(eastWestSlope, &CNumberEdit::valueChanged, this, &PlaneEditDialog::onEastWestSlopeEdit);
    init();
}

PlaneEditDialog::~PlaneEditDialog() = default;

void PlaneEditDialog::init()
{
    SetTitle(tr("Plane Editor"));
    m_canvas = QPixmap(kViewSize, kViewSize);
    m_canvas.fill(Qt::white);
    m_drop = Pictures::Load("drop.png");

    struct SField {
        CNumberEdit* field;
        QString title;
        const CUnit* units;
        double lower;
        double upper;
        int decimals;
    };
    const SField fields[] = {
        // The offset at the benchmarks' own precision (millimetres, hundredths
        // of an inch), as the list beside it shows their heights.
        {offset, tr("Enter offset from benchmark"), &kUnitMetres, -100.0, 100.0, 3},
        {heading, tr("Enter downhill heading"), &kUnitDegrees, 0.0, 360.0, 2},
        {slope, tr("Enter slope"), &kUnitPercent, -50.0, 50.0, 3},
        {northSouthSlope, tr("Enter slope"), &kUnitPercent, -50.0, 50.0, 3},
        {eastWestSlope, tr("Enter slope"), &kUnitPercent, -50.0, 50.0, 3},
    };
    for (const SField& f : fields) {
        f.field->SetUnits(*f.units);
        f.field->SetKeypadTitle(f.title);
        f.field->SetRange(f.lower, f.upper);
        if (f.lower < 0.0)
            f.field->SetAllowNegative(2);
        f.field->SetDecimals(f.decimals);
        // The pivot box is still empty here, so Pivot() gives null and an edit slot set off by
        // this value returns before it touches a plane.
        f.field->SetValue(0.0, *f.units, f.decimals);
    }
}

void PlaneEditDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    benchmarkLabel->setText(tr("Benchmarks (height, cut/fill)"));
    clearSelectionButton->setText(tr("Clear Selection"));
    generatePlaneButton->setText(tr("Generate Plane"));
    okButton->setText(tr("OK"));
    designLabel->setText(tr("Design"));
    pivotLabel->setText(tr("Pivot Benchmark"));
    offsetLabel->setText(tr("Offset"));
    headingLabel->setText(tr("Slope Heading"));
    slopeLabel->setText(tr("Slope"));
    northSouthLabel->setText(tr("North->South Slope"));
    eastWestLabel->setText(tr("East->West Slope"));
}

// A heading runs clockwise from north in degrees, the angle counterclockwise from east in radians.
// Heading 90 (east) gives 0, and heading 180 (south) gives -90 degrees, wrapped to 3/2 pi.
double PlaneEditDialog::HeadingToAngle(double headingDegrees)
{
    return WrapTurn(kUnitDegrees.Convert(kUnitRadians, 90.0 - headingDegrees), 2.0 * kPi);
}

// The reverse of HeadingToAngle(): the angle pi (west) gives 90 - 180 = -90, wrapped to 270.
double PlaneEditDialog::AngleToHeading(double angle)
{
    return WrapTurn(90.0 - kUnitRadians.Convert(kUnitDegrees, angle), 360.0);
}

void PlaneEditDialog::setGDSystem(CGradeonSystem* site)
{
    // Set before anything else, because BenchmarkCount() and Pivot() read the site from here.
    m_pSite = site;
    pivotBenchmark->clear();
    if (!site)
        return;
    // A plane the site does not hold yet starts level at 0; it reaches the
    // site with the first change, or with OK as it is shown.
    const SPlaneDesign stored = site->GetPlaneDesign();
    m_plane = stored.IsSet() ? CPlane(stored.m_xSlope, stored.m_ySlope, stored.m_offset) : CPlane(0.0f, 0.0f, 0.0f);
    const int count = BenchmarkCount();
    for (int i = 0; i < count; ++i) {
        const CSurveyPoint* point = site->GetBenchmark(i);
        // A missing benchmark still gets an empty entry: the box's index is used as the site's
        // benchmark index by Pivot() and onBenchmarkSelect().
        pivotBenchmark->addItem(point ? point->GetLabel() : QString());
    }
    // Drawn here as well because updatePlane() returns early without a pivot, and the view would
    // then stay without a picture.
    drawSlopeDiagram();
    updateBenchmarkList();
    updatePlane();
}

void PlaneEditDialog::onOkClick()
{
    // OK takes the plane shown as the design, whether or not a field was
    // touched: edits are already in the site, but a plane the site did not
    // hold yet (the level one the form starts with) is stored here. Without
    // a benchmark nothing anchors the plane shown, so nothing is stored.
    // Closing the form any other way keeps only what was already written.
    if (BenchmarkCount() > 0)
        StorePlane();
    accept();
}

void PlaneEditDialog::onClearClick()
{
    benchmarkList->clearSelection();
}

// The number of benchmarks the form may use, 0 without a site. An index checked against it
// therefore also proves that m_pSite is not null, which Pivot() and onBenchmarkSelect() rely on.
int PlaneEditDialog::BenchmarkCount() const
{
    // Without an origin the master is only a placeholder, measured nowhere.
    return m_pSite && m_pSite->HasOrigin() ? m_pSite->GetNumBenchmarks() : 0;
}

CSurveyPoint* PlaneEditDialog::Pivot() const
{
    // -1 while the box is empty. Callers must expect null, also for an index in range whose
    // benchmark the site does not return.
    const int index = pivotBenchmark->currentIndex();
    if (index < 0 || index >= BenchmarkCount())
        return nullptr;
    return m_pSite->GetBenchmark(index);
}

// The benchmark's height above the plane, negative when it lies below: a benchmark at 102.5 over a
// plane height of 102.0 gives 0.5. The pivot's offset field and the second number in the benchmark
// list are both this value.
double PlaneEditDialog::OffsetOf(const CSurveyPoint& point) const
{
    return point.z - static_cast<double>(m_plane.HeightAt(static_cast<float>(point.x), static_cast<float>(point.y)));
}

// Puts the plane back at a given offset from the point after its slopes have changed. It first
// goes through the point, then moves the other way by the offset: for a point at 102.5 and an
// offset of 0.5 it ends at 102.0 there. The order matters, as the offset counts from the point's
// own height.
void PlaneEditDialog::KeepOffset(const CSurveyPoint& point, double pointOffset)
{
    m_plane.PassThrough(point);
    m_plane.AddOffset(static_cast<float>(-pointOffset));
}

void PlaneEditDialog::StorePlane()
{
    if (!m_pSite)
        return;
    SPlaneDesign design;
    design.m_xSlope = m_plane.GetXSlope();
    design.m_ySlope = m_plane.GetYSlope();
    design.m_offset = m_plane.GetOffset();
    m_pSite->SetPlaneDesign(design);
}

// Choosing another pivot leaves the plane where it is and only shows the offset measured from the
// new one; later slope edits then turn the plane about that benchmark.
void PlaneEditDialog::onBenchmarkSelect(int index)
{
    if (index < 0 || index >= BenchmarkCount())
        return;
    const CSurveyPoint* point = m_pSite->GetBenchmark(index);
    if (point)
        offset->SetValue(OffsetOf(*point));
}

void PlaneEditDialog::onOffsetEdit()
{
    const CSurveyPoint* pivot = Pivot();
    if (!pivot)
        return;
    const double wanted = offset->GetValue();
    // Moves the plane by the difference only, with the sign turned because a larger offset means a
    // lower plane: from 0.2 to a wanted 0.5 it goes down by 0.3.
    m_plane.AddOffset(static_cast<float>(-(wanted - OffsetOf(*pivot))));
    StorePlane();
    updateBenchmarkList();
}

void PlaneEditDialog::onHeadingEdit()
{
    onSlopeEdit();
}

// Serves the heading field too, since the normal needs both values.
void PlaneEditDialog::onSlopeEdit()
{
    const CSurveyPoint* pivot = Pivot();
    if (!pivot)
        return;
    // Read before the slopes change. A plane's own offset is its height at x = y = 0, so with that
    // left alone, going from 1 % to 2 % would shift the height at a benchmark 100 m away by 1 m.
    const double kept = OffsetOf(*pivot);
    const double theta = HeadingToAngle(heading->GetValue());
    // The gradient is the tangent of the slope angle, and the sine and cosine follow from it
    // without calling atan: 50 % gives a sine of 0.4472 and a cosine of 0.8944, whose ratio is 0.5
    // again.
    const double s = slope->GetValue() / -100.0;
    // Only the size of the slope counts; the plane falls along the heading.
    const double sinAlpha = std::sqrt(s * s / (1.0 + s * s));
    const double cosAlpha = std::sqrt(1.0 - sinAlpha * sinAlpha);
    CPoint3D normal(sinAlpha * std::cos(theta), sinAlpha * std::sin(theta), -cosAlpha);
    normal.Normalise();
    m_plane.SetSlopesFromNormal(normal);
    KeepOffset(*pivot, kept);
    StorePlane();
    // Shows the same plane in the other fields, here the north-south and east-west slopes.
    updatePlane();
}

void PlaneEditDialog::onNorthSouthSlopeEdit()
{
    const CSurveyPoint* pivot = Pivot();
    if (!pivot)
        return;
    const double kept = OffsetOf(*pivot);
    // Both fields are read whichever was edited, as the two slopes together replace the old plane.
    // The 0 is only a start value; KeepOffset() sets the real height.
    m_plane = CPlane(static_cast<float>(eastWestSlope->GetValue() / 100.0),
                     static_cast<float>(northSouthSlope->GetValue() / 100.0), 0.0f);
    KeepOffset(*pivot, kept);
    StorePlane();
    updatePlane();
}

void PlaneEditDialog::onEastWestSlopeEdit()
{
    onNorthSouthSlopeEdit();
}

// Fits z = a*x + b*y + c to the selected benchmarks by least squares. One benchmark gives a level
// plane at its height, and none gives a level plane at 0.
void PlaneEditDialog::onGenerateClick()
{
    if (!m_pSite)
        return;
    float sxx = 0.0f, sxy = 0.0f, sx = 0.0f, syy = 0.0f, sy = 0.0f, n = 0.0f;
    double sxz = 0.0, syz = 0.0, sz = 0.0;
    auto add = [&](double x, double y, double z) {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        sxx += fx * fx;
        sxy += fx * fy;
        sx += fx;
        syy += fy * fy;
        sy += fy;
        n += 1.0f;
        sxz += x * z;
        syz += y * z;
        sz += z;
    };
    const CSurveyPoint* last = nullptr;
    float lastDx = 0.0f, lastDy = 0.0f;
    int picked = 0;
    const int count = BenchmarkCount();
    for (int i = 0; i < count && i < benchmarkList->count(); ++i) {
        const CSurveyPoint* point = m_pSite->GetBenchmark(i);
        if (!point || !benchmarkList->item(i)->isSelected())
            continue;
        // sx and sy hold the sums before this point is added, so at the second pick they are the
        // first point's coordinates and this is the step from first to second. The values are used
        // only when exactly two are picked.
        lastDx = static_cast<float>(point->x - static_cast<double>(sx));
        lastDy = static_cast<float>(point->y - static_cast<double>(sy));
        add(point->x, point->y, point->z);
        last = point;
        ++picked;
    }
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (picked <= 1) {
        c = static_cast<float>(sz);
    } else {
        // For (0, 0, 1) and (10, 0, 2) the step is (10, 0), the added point is (10, -10, 2), and
        // the fit gives a = 0.1, b = 0, c = 1.
        if (picked == 2) {
            // A third point beside the second, level across the line, so the
            // plane holds the line and does not tilt sideways.
            add(last->x + lastDy, last->y - lastDx, last->z);
        }
        // The normal equations of the fit: the matrix of sums times (a, b, c) equals (sxz, syz,
        // sz), so the inverse applied to the right side gives the plane. If the inversion fails,
        // a, b and c stay 0.
        CMatrix3x3 normal(sxx, sxy, sx, sxy, syy, sy, sx, sy, n);
        if (normal.Invert()) {
            CPoint3D rhs(sxz, syz, sz);
            normal.Transform(rhs);
            a = static_cast<float>(rhs.x);
            b = static_cast<float>(rhs.y);
            c = static_cast<float>(rhs.z);
        }
    }
    m_plane = CPlane(a, b, c);
    StorePlane();
    updatePlane();
    // The offsets in the list belong to the old plane until it is rebuilt, which also drops the
    // selection.
    updateBenchmarkList();
}

// Works out the field values from m_plane, the reverse of the edit slots; it does not store
// anything.
void PlaneEditDialog::updatePlane()
{
    const CSurveyPoint* pivot = Pivot();
    if (!pivot)
        return;
    offset->SetValue(OffsetOf(*pivot));
    const CPoint3D n = m_plane.GetNormal();
    // A level plane has no direction and atan2 would turn rounding noise into one, so the heading
    // reads 0, even just after one was typed in while the slope was 0.
    heading->SetValue(n.z > kLevelNormal ? 0.0 : AngleToHeading(std::atan2(n.y, n.x)));
    // Sine over cosine of the tilt, in percent. Rounding can leave n.z slightly above 1, and max()
    // keeps the root from becoming NaN then.
    slope->SetValue(100.0 * std::sqrt(std::max(0.0, 1.0 - n.z * n.z)) / n.z, kUnitPercent, 3);
    eastWestSlope->SetValue(static_cast<double>(m_plane.GetXSlope() * 100.0f), kUnitPercent, 3);
    northSouthSlope->SetValue(static_cast<double>(m_plane.GetYSlope() * 100.0f), kUnitPercent, 3);
    drawSlopeDiagram();
}

void PlaneEditDialog::updateBenchmarkList()
{
    benchmarkList->clear();
    if (!m_pSite)
        return;
    const CNumberFormat& format = CGradeonPlugin::HeightFormat();
    const int count = BenchmarkCount();
    for (int i = 0; i < count; ++i) {
        const CSurveyPoint* point = m_pSite->GetBenchmark(i);
        if (!point)
            continue;
        const float cutFill = static_cast<float>(OffsetOf(*point));
        new CIdListBoxText(benchmarkList,
                           point->GetLabel() + " (" + format.Format(point->z) + ", " +
                               format.Format(static_cast<double>(cutFill)) + ")",
                           i);
    }
}

void PlaneEditDialog::drawSlopeDiagram()
{
    QPainter painter(&m_canvas);
    const int width = m_canvas.width();
    // Leaves a border one pixel wide in the white that init() filled in, and wipes the previous
    // arrow.
    painter.fillRect(1, 1, width - 2, m_canvas.height() - 2, QColor(153, 204, 0));
    const CPoint3D n = m_plane.GetNormal();
    if (std::fabs(n.x) < kLevelDiagram && std::fabs(n.y) < kLevelDiagram) {
        painter.end();
        slopeView->setPixmap(m_canvas);
        return;
    }
    CPoint3D u(n.x, n.y, 0.0);
    u.Normalise();
    // At right angles to the arrow on the screen, where y runs down: the arrow's direction there
    // is (u.x, -u.y), and its product with (u.y, u.x) is 0.
    const CPoint3D w(u.y, u.x, 0.0);
    const int cx = slopeView->width() / 2;
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine));
    // For a normal leaning north, u is (0, 1): with the centre at 28 the tip lies at (28, 4) and
    // the two barbs end at (36, 16) and (20, 16).
    const QPoint tip(cx + static_cast<int>(24.0 * u.x), cx - static_cast<int>(24.0 * u.y));
    painter.drawLine(QPoint(cx, cx), tip);
    painter.drawLine(tip, QPoint(static_cast<int>(cx + 12.0 * u.x + 8.0 * w.x), static_cast<int>(cx - 12.0 * u.y + 8.0 * w.y)));
    painter.drawLine(tip, QPoint(static_cast<int>(cx + 12.0 * u.x - 8.0 * w.x), static_cast<int>(cx - 12.0 * u.y - 8.0 * w.y)));
    if (!m_drop.isNull())
        painter.drawPixmap(cx - 12, cx - 16, m_drop);
    // Painting ends before the pixmap is handed to the label, which gets the finished picture.
    painter.end();
    slopeView->setPixmap(m_canvas);
}
