/*
 * Calibrates the touch screen from nine presses on targets shown one after the other. The
 * constructor drops the handler's calibration and has raw readings sent to TakeSample, which
 * stores them and repaints the next target. After the last one CalculateCalibration fits and
 * averages eight affine mappings, measures their error on the later targets and, if it is small
 * enough, has WriteCalibration save the result. Because the handler runs uncalibrated in the
 * meantime, the destructor reloads the calibration file however the form ends. Presses that Qt
 * delivers itself take the same path through mousePressEvent.
 */
#include "core/Forms/MouseCalibrationDlg.h"

#include "core/GUI/MessageBox.h"
#include "core/GUI/TouchScreenHandler.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpacerItem>

#include <cmath>
#include <cstdio>

namespace {

// Both paths go through Platform::Path before a file is touched; the log shows them as written
// here.
const char kPointercal[] = "/etc/pointercal";
const char kMarker[] = "/var/config/save";

// Target centres, painted in form coordinates and used as the screen side of the fit, so the two
// must coincide. The first four lie near the corners and the fifth near the middle; the triples
// below use just these five, which leaves the later ones to test the result.
const QPoint kTargetTable[CMouseCalibrationDlg::kTargets] = {
    {25, 50}, {615, 50}, {615, 455}, {25, 455}, {320, 265}, {150, 265}, {450, 265}, {300, 400}, {300, 275},
};

// The fitted triples, in order; the fourth is followed by a blank line.
const int kTriples[8][3] = {{0, 1, 4}, {1, 4, 2}, {2, 4, 3}, {4, 3, 0}, {3, 0, 2}, {0, 1, 3}, {1, 2, 0}, {2, 3, 1}};

// May be null, and callers test for it; the form then depends on presses that arrive as mouse
// events.
QWSOXTSHandler* Handler()
{
    return QWSOXTSHandler::Instance();
}

// The handler takes up what the file holds now.
void ReloadCalibration()
{
    if (QWSOXTSHandler* handler = Handler())
        handler->GetCalibration();
}

} // namespace

// Finds the affine mapping x = a*X + b*Y + c, y = d*X + e*Y + f that takes three raw points (X, Y)
// exactly to three screen points (x, y). Returns false and leaves out untouched when the raw
// points do not determine one.
bool ComputeCalibrationCoefficients(int X0, int Y0, int X1, int Y1, int X2, int Y2, int x0, int y0, int x1, int y1,
                                    int x2, int y2, SCalibrationCoefficients& out)
{
    // Twice the signed area of the raw triangle. It is zero when the points lie on one line or two
    // of them coincide, and the divisions below would then fail. Computed in int, so the test for
    // zero is exact.
    const int determinant = X0 * (Y1 - Y2) + (X2 - X1) * Y0 + X1 * Y2 - Y1 * X2;
    if (determinant == 0)
        return false;
    // The k values are the inverse of the matrix with rows (X, Y, 1). Raw (0,0), (100,0), (0,100)
    // for screen (10,20), (210,20), (10,220) give D = 10000, k0 = -0.01, k1 = 0.01 and k2 = 0, so
    // a = -0.1 + 2.1 = 2. In the same way b = 0, c = 10, d = 0, e = 2 and f = 20.
    const float D = static_cast<float>(determinant);
    const float k0 = static_cast<float>(Y1 - Y2) / D;
    const float k1 = static_cast<float>(Y2 - Y0) / D;
    const float k2 = static_cast<float>(Y0 - Y1) / D;
    const float k3 = static_cast<float>(X2 - X1) / D;
    const float k4 = static_cast<float>(X0 - X2) / D;
    const float k5 = static_cast<float>(X1 - X0) / D;
    const float k6 = static_cast<float>(X1 * Y2 - Y1 * X2) / D;
    const float k7 = static_cast<float>(X2 * Y0 - X0 * Y2) / D;
    const float k8 = static_cast<float>(X0 * Y1 - Y0 * X1) / D;
    const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1), fx2 = static_cast<float>(x2);
    const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1), fy2 = static_cast<float>(y2);
    out.a = fx0 * k0 + fx1 * k1 + fx2 * k2;
    out.b = fx0 * k3 + fx1 * k4 + fx2 * k5;
    out.c = fx0 * k6 + fx1 * k7 + fx2 * k8;
    out.d = fy0 * k0 + fy1 * k1 + fy2 * k2;
    out.e = fy0 * k3 + fy1 * k4 + fy2 * k5;
    out.f = fy0 * k6 + fy1 * k7 + fy2 * k8;
    return true;
}

CMouseCalibrationDlg::CMouseCalibrationDlg(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CMouseCalibrationDlg", false)
{
    QFont font = this->font();
    font.setPixelSize(18);
    setFont(font);

    m_pOk = new QPushButton(this);
    m_pOk->setObjectName(QStringLiteral("buttonOk"));
    m_pOk->setFixedSize(130, 48);
    m_pCancel = new QPushButton(this);
    m_pCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_pCancel->setFixedSize(130, 48);

    m_pFrame = new QFrame(this);
    m_pFrame->setObjectName(QStringLiteral("frame3"));
    m_pFrame->setFrameShape(QFrame::StyledPanel);
    m_pFrame->setFrameShadow(QFrame::Raised);
    m_pFrame->setLineWidth(3);
    m_pFrame->setFixedSize(510, 180);

    // A child of the frame, as the next two labels are, so its geometry counts from the frame's
    // corner and moves with it.
    m_pHeading = new QLabel(m_pFrame);
    m_pHeading->setObjectName(QStringLiteral("textLabel1"));
    m_pHeading->setGeometry(30, 10, 440, 41);
    QFont heading = font;
    heading.setBold(true);
    heading.setUnderline(true);
    m_pHeading->setFont(heading);
    m_pHeading->setAlignment(Qt::AlignCenter);

    QFont small = font;
    small.setPixelSize(14);
    m_pInstructions = new QLabel(m_pFrame);
    m_pInstructions->setObjectName(QStringLiteral("textLabel2"));
    m_pInstructions->setGeometry(20, 55, 460, 80);
    m_pInstructions->setFont(small);
    m_pInstructions->setWordWrap(true);

    m_pWarning = new QLabel(m_pFrame);
    m_pWarning->setObjectName(QStringLiteral("textLabel3"));
    m_pWarning->setGeometry(15, 140, 486, 31);
    QFont warning = small;
    warning.setBold(true);
    m_pWarning->setFont(warning);
    m_pWarning->setTextFormat(Qt::RichText);
    m_pWarning->setAlignment(Qt::AlignCenter);
    m_pWarning->setWordWrap(true);

    auto* labelX = new QLabel(this);
    labelX->setObjectName(QStringLiteral("textLabelX"));
    auto* labelY = new QLabel(this);
    labelY->setObjectName(QStringLiteral("textLabelY"));
    auto* hidden = new QLabel(this);
    hidden->setObjectName(QStringLiteral("textLabelHidden"));

    // The expanding spacers on both sides centre the fixed-size frame, and the one in row 2 takes
    // the spare height and pushes the buttons to the bottom.
    auto* grid = new QGridLayout(this);
    // The top row starts below the title bar; the frame stays clear of the
    // targets below it.
    grid->setContentsMargins(11, kTitleHeight, 11, 11);
    grid->setSpacing(6);
    grid->addWidget(hidden, 0, 1);
    grid->addItem(new QSpacerItem(48, 16, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addWidget(m_pFrame, 1, 1);
    grid->addItem(new QSpacerItem(48, 16, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(15, 140, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    auto* labels = new QHBoxLayout;
    labels->addItem(new QSpacerItem(91, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labels->addWidget(labelX);
    labels->addItem(new QSpacerItem(101, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labels->addWidget(labelY);
    labels->addItem(new QSpacerItem(41, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(labels, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pCancel);
    buttons->addItem(new QSpacerItem(298, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_pOk);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Must follow the creation of the widgets it writes to and come before SetTitle, which reads
    // the window title it sets.
    languageChange();
    setFixedSize(640, 480);
    connect(m_pOk, &QPushButton::clicked, this, &CMouseCalibrationDlg::onOkay);
    connect(m_pCancel, &QPushButton::clicked, this, &CMouseCalibrationDlg::onCancel);

    // Collecting: raw values from the handler, no way out but nine presses.
    SetTitle(windowTitle());
    if (QWSOXTSHandler* handler = Handler()) {
        // From here on the handler has no calibration, which is why the destructor has to load one
        // again.
        handler->ClearCalibration();
        // Queued: the sample may end in the result message, which must not
        // run inside the device's read.
        handler->SetRawSampleReceiver([this](QPoint raw) {
            // With this as the context, Qt drops samples still queued when the form is destroyed.
            QMetaObject::invokeMethod(this, [this, raw] { TakeSample(raw); }, Qt::QueuedConnection);
        });
    }
    m_pOk->setEnabled(false);
    m_pOk->hide();
    m_pCancel->setEnabled(false);
    m_pCancel->hide();
}

CMouseCalibrationDlg::~CMouseCalibrationDlg()
{
    // The receiver holds a pointer to this form, so it must be removed before the form goes.
    if (QWSOXTSHandler* handler = Handler())
        handler->SetRawSampleReceiver(nullptr);
    // Brings a calibration back also when the form is closed before the last press.
    ReloadCalibration();
}

QPoint CMouseCalibrationDlg::Target(int index)
{
    // An index outside the table gives the null point (0, 0), which is not one of the targets.
    return index >= 0 && index < kTargets ? kTargetTable[index] : QPoint();
}

void CMouseCalibrationDlg::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // The grab sends presses over the frame and labels to this form as well. Once all samples are
    // in, showing the form again must not take the mouse back.
    if (m_count < kTargets)
        grabMouse();
}

void CMouseCalibrationDlg::languageChange()
{
    setWindowTitle(tr("Screen Calibration"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
    m_pHeading->setText(tr("Calibration Instructions"));
    m_pInstructions->setText(tr("Please touch firmly and accurately at the centre of the target. The target will "
                                "continue to move until the screen is aligned."));
    m_pWarning->setText(tr("Warning: Do not use a sharp object on the screen"));
}

void CMouseCalibrationDlg::onOkay()
{
    accept();
}

void CMouseCalibrationDlg::onCancel()
{
    reject();
}

void CMouseCalibrationDlg::mousePressEvent(QMouseEvent* event)
{
    // Only reached where the platform delivers presses itself.
    TakeSample(event->position().toPoint());
    // Accepted, so the press does not travel on to a parent widget.
    event->accept();
}

void CMouseCalibrationDlg::TakeSample(QPoint raw)
{
    // Samples queued before the receiver was removed can still arrive after the last one; without
    // this test they would be written past the end of m_raw.
    if (m_count >= kTargets)
        return;
    // A press too close to the last accepted one is taken for the same touch, such as a bounce or
    // a held finger, and the target stays where it is. The first press has nothing to be compared
    // with.
    if (m_count > 0) {
        const double dx = raw.x() - m_raw[m_count - 1].x();
        const double dy = raw.y() - m_raw[m_count - 1].y();
        if (std::sqrt(dx * dx + dy * dy) < kMinSampleDistance)
            return;
    }
    m_raw[m_count++] = raw;
    // The count has moved on, so the repaint shows the next target, or none after the last.
    update();
    // Finishing also depends on Cancel being disabled, as the constructor leaves it; enabling the
    // button earlier would keep the last press from ending the form.
    if (m_count == kTargets && !m_pCancel->isEnabled()) {
        // Stops further samples before the result message opens.
        if (QWSOXTSHandler* handler = Handler())
            handler->SetRawSampleReceiver(nullptr);
        releaseMouse();
        releaseKeyboard();
        CalculateCalibration();
        ReloadCalibration();
        close();
    }
}

void CMouseCalibrationDlg::paintEvent(QPaintEvent* event)
{
    CBaseDialog::paintEvent(event);
    // With all samples taken there is no target left, and the table must not be read beyond its
    // end.
    if (m_count >= kTargets)
        return;
    const QPoint t = kTargetTable[m_count];
    QPainter painter(this);
    // In the form's own text colour, which its palette makes stand out from
    // its background (the display's yellow on its blue; black on grey).
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // Four arms leave the centre open. For the target at (25, 50) the upper arm ends at y 47 and
    // the lower one starts at y 52, so rows 48 to 51 stay clear.
    painter.drawLine(t.x(), t.y() - kArm, t.x(), t.y() - 3);
    painter.drawLine(t.x(), t.y() + 2, t.x(), t.y() + kArm);
    painter.drawLine(t.x() - kArm, t.y(), t.x() - 3, t.y());
    painter.drawLine(t.x() + 2, t.y(), t.x() + kArm, t.y());
}

// Writes a to f as whole numbers scaled by kDivisor, followed by the divisor itself, so a reader
// can undo the scaling. The casts cut towards zero: a scaled 6.9 becomes 6 and -6.9 becomes -6.
// Seven 32-bit numbers of at most 11 characters, with blanks, line ends and the terminator, need
// 87 bytes, which the buffer holds.
QByteArray CMouseCalibrationDlg::PointercalText(const SCalibrationCoefficients& k)
{
    const float divisor = static_cast<float>(kDivisor);
    char text[128];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d \n\n", static_cast<int>(divisor * k.a),
                  static_cast<int>(divisor * k.b), static_cast<int>(divisor * k.c), static_cast<int>(divisor * k.d),
                  static_cast<int>(divisor * k.e), static_cast<int>(divisor * k.f), kDivisor);
    return QByteArray(text);
}

// Expects all of m_raw to be filled. Leaves the averaged mapping in m_average and its error in
// m_meanSeparation, saves the mapping if the error is acceptable and tells the user the outcome.
void CMouseCalibrationDlg::CalculateCalibration()
{
    // The result message needs the mouse for its button, so no grab may remain at this point.
    releaseMouse();
    releaseKeyboard();
    for (int i = 0; i < kTargets; ++i)
        qDebug("%2d Screen X: %3d Y: %3d   Raw X: %4d  Y: %4d", i + 1, kTargetTable[i].x(), kTargetTable[i].y(),
               m_raw[i].x(), m_raw[i].y());
    qDebug(" ");

    // The additions below need a default-constructed set to start at zero.
    SCalibrationCoefficients sum;
    int good = 0;
    for (int t = 0; t < 8; ++t) {
        if (t == 4)
            qDebug(" ");
        // Each triple picks the same three indexes from the raw samples and from the target table,
        // which pairs every press with the target it was meant for.
        const int* idx = kTriples[t];
        SCalibrationCoefficients fit;
        if (!ComputeCalibrationCoefficients(m_raw[idx[0]].x(), m_raw[idx[0]].y(), m_raw[idx[1]].x(),
                                            m_raw[idx[1]].y(), m_raw[idx[2]].x(), m_raw[idx[2]].y(),
                                            kTargetTable[idx[0]].x(), kTargetTable[idx[0]].y(),
                                            kTargetTable[idx[1]].x(), kTargetTable[idx[1]].y(),
                                            kTargetTable[idx[2]].x(), kTargetTable[idx[2]].y(), fit))
            continue;
        qDebug("Calibration( %1d %1d %1d a: %6.3f, b: %6.3f c: %6.3f, d: %6.3f e: %6.3f f: %6.3f )", idx[0], idx[1],
               idx[2], fit.a, fit.b, fit.c, fit.d, fit.e, fit.f);
        // Counts the triples that could be fitted. If two of the eight are degenerate, the sums
        // are divided by 6 and not by 8.
        ++good;
        sum.a += fit.a;
        sum.b += fit.b;
        sum.c += fit.c;
        sum.d += fit.d;
        sum.e += fit.e;
        sum.f += fit.f;
    }
    m_average = SCalibrationCoefficients();
    // Guards the division; with no usable triple the average keeps its default values.
    if (good > 0) {
        const double n = good;
        m_average.a = static_cast<float>(sum.a / n);
        m_average.b = static_cast<float>(sum.b / n);
        m_average.c = static_cast<float>(sum.c / n);
        m_average.d = static_cast<float>(sum.d / n);
        m_average.e = static_cast<float>(sum.e / n);
        m_average.f = static_cast<float>(sum.f / n);
        qDebug("Calibration( %1d %1d %1d a: %6.3f, b: %6.3f c: %6.3f, d: %6.3f e: %6.3f f: %6.3f ) averaged over %d "
               "values",
               kTriples[7][0], kTriples[7][1], kTriples[7][2], m_average.a, m_average.b, m_average.c, m_average.d,
               m_average.e, m_average.f, good);
    }

    // Tests the average on targets that took no part in the fit: each raw press is mapped to the
    // screen and its distance from the target's centre is added up.
    double total = 0.0;
    for (int k = kFitTargets; k < kTargets; ++k) {
        const float X = static_cast<float>(m_raw[k].x());
        const float Y = static_cast<float>(m_raw[k].y());
        const float fx = m_average.a * X + m_average.b * Y + m_average.c;
        const float fy = m_average.d * X + m_average.e * Y + m_average.f;
        // Cut to whole pixels before comparing, so 149.8 counts as 149. An offset of 3 across and
        // 4 down gives a separation of 5.
        const int x = static_cast<int>(fx);
        const int y = static_cast<int>(fy);
        const int dx = x - kTargetTable[k].x();
        const int dy = y - kTargetTable[k].y();
        const double separation = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        total += separation;
        qDebug("Point %d Screen(%d %d) Calculated(%d %d) separation %d", k, kTargetTable[k].x(), kTargetTable[k].y(),
               x, y, static_cast<int>(separation));
    }
    // The divisor is fixed, so it gives the mean only for four test points; it has to change
    // together with kFitTargets or kTargets.
    m_meanSeparation = total / 4.0;

    // The handler loads the file before the message: the new calibration
    // after a pass, the previous one otherwise.
    if (m_meanSeparation < kMaxMeanSeparation) {
        // Kept for later, so that the reload can come before the message whether or not the write
        // worked.
        const bool written = WriteCalibration();
        ReloadCalibration();
        if (written) {
            CMessageBox::Information(this, tr("You have successfully calibrated your touch screen."), CMessageBox::eOk);
        } else {
            // The previous calibration stays in force: say so rather than
            // claim a success that the next start would not show.
            CMessageBox::Warning(this,
                                 tr("Your screen calibration could not be saved. The previous calibration stays in "
                                    "use."),
                                 CMessageBox::eOk);
        }
        return;
    }
    // Nothing has been written on this path, so the reload restores the calibration that the
    // constructor cleared.
    ReloadCalibration();
    CMessageBox::Warning(this,
                         tr("Your screen calibration failed. The difference between actual and calculated points was "
                            "too large."),
                         CMessageBox::eOk);
}

// Saves m_average and returns true only once the new file has taken the old one's place. The early
// returns leave the old file as it was.
bool CMouseCalibrationDlg::WriteCalibration()
{
    const QString path = Platform::Path(kPointercal);
    CProgramLog::Log(9, "Open File %s", kPointercal);
    // A new file renamed over the old one: a failed or cut-short write
    // leaves the previous calibration whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(5, "Cannot write the touch calibration %s: %s", kPointercal,
                         qPrintable(file.errorString()));
        return false;
    }
    const QByteArray text = PointercalText(m_average);
    // A short write counts as a failure too. The flush brings buffered write errors to light
    // before the commit.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        CProgramLog::Log(5, "Cannot write the touch calibration %s", kPointercal);
        return false;
    }
    CProgramLog::Log(9, "Close File %s", kPointercal);
    // This is the step that replaces the old file; without it QSaveFile discards what was written.
    if (!file.commit()) {
        CProgramLog::Log(5, "Cannot write the touch calibration %s: %s", kPointercal,
                         qPrintable(file.errorString()));
        return false;
    }
    const QString marker = Platform::Path(kMarker);
    // An existing marker is left alone. A missing one is created empty, after its directory, since
    // opening a file does not create directories.
    if (!QFileInfo::exists(marker)) {
        QDir().mkpath(QFileInfo(marker).absolutePath());
        QFile save(marker);
        if (!save.open(QIODevice::WriteOnly))
            CProgramLog::Log(5, "Cannot create %s", kMarker);
    }
    // Reached also when the marker could not be created: that is just logged, because the
    // calibration itself is already in place.
    return true;
}
