/*
 * Builds and runs a fixed 640 by 480 form whose three overlaid pages show what one steering
 * controller, vehicle or implement, reports, and let the operator nudge, tune, override and engage
 * it. The constructor lays out the widgets and ends in init(); SetController() must follow, since
 * it picks the controller, subscribes to the bus and asks for the configurations. Bus messages
 * arrive as Qt events through customEvent() and kMessageMap, are matched to the chosen controller
 * and end in small Set functions that write the readings. Operator input goes the other way, as
 * commands and events published on the bus. The last reported states are kept in members, so that
 * a report can be compared with the one before it. On closing, destroy() switches the override
 * off, sends the configured nudge step and unsubscribes.
 */
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/MessageMap.h"
#include "core/GUI/ReadOnlyDial.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/GUI/ReadOnlySlider.h"
#include "core/Guidance/GPSData.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/Steerline/SteerlineControlPanel.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

// Which page is showing, kept outside any one form and written through SetPageFlags(). They are
// atomic, so a read from another thread is well defined; all three are false while no form is
// open.
std::atomic<bool> CVehicleDiagnosticsDialog::s_bGuidancePage{false};
std::atomic<bool> CVehicleDiagnosticsDialog::s_bSteeringPage{false};
std::atomic<bool> CVehicleDiagnosticsDialog::s_bDetailsPage{false};

namespace {

// A pressure the controller reports in psi, in the driver's units.
QString PressureText(float psi)
{
    // The reading is converted to metric first and the formatter then turns it into the driver's
    // unit, so the controller's psi are never printed directly.
    return CUnitsTranslation::Units().FormatPressure(CUnitsConverter::ToMetric(eKiloPascals, psi), 1);
}

// A speed the controller reports in metres per second, in the driver's units.
QString SpeedText(float metresPerSecond)
{
    // The formatter is given kilometres per hour: 10 m/s goes in as 36.
    constexpr double kKphPerMetrePerSecond = 3.6;
    return CUnitsTranslation::Units().FormatSpeed(static_cast<double>(metresPerSecond) * kKphPerMetrePerSecond,
                                                  CUnitsConverter::kSpeedDecimals);
}

// The aggressiveness as the slider's percentage: 0.5 is 100 %.
QString AggressivenessText(double aggressiveness)
{
    // Shifts the stored 0.0 to 1.0 up by fifty points: 0.0 reads 50 %, 0.5 reads 100 % and 1.0
    // reads 150 %.
    return CUnitsTranslation().FormatValue(static_cast<int>(aggressiveness * 100.0 + 50.0), ePercent, 0);
}

// The cross-track error in the unit of the history's scale and the nudge
// steps beside it: whole centimetres in metric, feet and inches, or inches
// to the tenth where the driver reads decimal feet (the scale and the steps
// are in inches there).
QString CrossTrackText(float metres)
{
    // A garbled error reads as the converter reads one.
    if (!std::isfinite(metres) || std::fabs(metres) > 1.0e6f)
        return CUnitsTranslation::FormatFieldLength(metres);
    // The bound of 1.0e6 above also keeps the rounding below in range: a million metres is 1.0e8
    // centimetres, which still fits a 32-bit long.
    const double m = metres;
    switch (PreferenceAccess::UnitsSystem()) {
    // Rounded first, so that an error under half a step reads 0, never -0.
    case 0: return QString::asprintf("%ld cm", std::lround(m * 100.0));
    case 1: return CUnitsTranslation::FormatFieldLength(m);
    default:
        // Rounded to a tenth of an inch before printing. An error of -0.001 m is about -0.04
        // inches and rounds to -0.0; adding 0.0 turns that into plain 0.0, so no minus sign is
        // printed.
        return QString::asprintf("%.1f\"", std::round(m * 12.0 * CUnitsConverter::kFeetPerMetre * 10.0) / 10.0 + 0.0);
    }
}

// Ties each bus message to its handler for customEvent(). Both steering messages share
// OnSXEvent(), which tells the controllers apart by the message's source. The handlers cast the
// message to the type that belongs to its entry, so a wrong pairing here would read the wrong
// structure.
const TMessageMapEntry<CVehicleDiagnosticsDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CVehicleDiagnosticsDialog::OnSXEvent},
    {kImplementSteeringInfoMessage, &CVehicleDiagnosticsDialog::OnSXEvent},
    {kGPSDataMessage, &CVehicleDiagnosticsDialog::OnGPSData},
    {kNavDataMessage, &CVehicleDiagnosticsDialog::OnNavData},
};

// The operator commands the steering manager engages and disengages on.
constexpr int kAutoGuideOn = 3;
// Sent by onButtonEngage() as the subtype of a kCoreUIMessage, like the value above it.
constexpr int kAutoGuideOff = 5;

// Compared with the second status word in SetEngageState(). Ready alone is not enough to offer
// engaging: the reason for no automatic steering must be 0 as well.
constexpr int kSystemReady = 2;
// The commanded angle of a guidance record that never read it.
constexpr float kAngleNeverRead = 500.0f;
constexpr int kSystemEngaged = 3;

// Makes a button of the form's one size, owned by its parent, with x and y counted from the
// parent's corner. It takes no keyboard focus, so a press does not move the focus. With toggle set
// the button holds a checked state, which the page selector, the nudge steps and the override read
// back.
QPushButton* FrameButton(QWidget* parent, const char* name, int x, int y, bool toggle)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 128, 48);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(toggle);
    return button;
}

// Gives the three pages one and the same rectangle, so they lie on top of each other. Exactly one
// may be shown at a time; init() sets that up and ShowPage() keeps it.
QGroupBox* PageBox(QWidget* parent, const char* name)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(10, 40, 460, 430);
    return box;
}

// A detail box's title in the largest font, from the page's 16 pixels down,
// that the box shows whole: the style's least width for the title (its
// margins included) within the box's width. Its captions and values keep
// their own font.
void FitDetailTitle(QGroupBox* box)
{
    // The lower bound of the search. When not even this size fits, the loop ends with the box left
    // at 10 pixels. The labels inside keep their size because init() sets their font explicitly,
    // and Qt does not pass a parent's font over an explicit one.
    constexpr int kSmallestTitlePixels = 10; // the form's own small font
    QFont font = kFontHelvetica16;
    for (int pixels = font.pixelSize(); pixels >= kSmallestTitlePixels; --pixels) {
        font.setPixelSize(pixels);
        box->setFont(font);
        if (box->minimumSizeHint().width() <= box->width())
            return;
    }
}

// Red for a number above 0, grey for 0 and for the -1 that init() uses before the first report.
void SetBackground(QPushButton* button, int number)
{
    button->setStyleSheet(number > 0 ? QStringLiteral("background-color: rgb(255,0,0);")
                                     : QStringLiteral("background-color: rgb(153,153,153);"));
}


// The two nudge steps in the chosen units: 36 and 12 inches, or 100 and
// 10 centimetres.
// The inches with the inch mark, as the cross-track error beside them.
void ShowNudgeSteps(QPushButton* large, QPushButton* small)
{
    // System 0 is metric, any other value shows inches. SetNudgeDistance() makes the same choice
    // when it computes the metres, and the two must stay in step, or the button would name a
    // different step from the one sent.
    if (PreferenceAccess::UnitsSystem() != 0) {
        large->setText(QString::asprintf("%d\"", 36));
        small->setText(QString::asprintf("%d\"", 12));
    } else {
        large->setText(QString::asprintf("%d cm", 100));
        small->setText(QString::asprintf("%d cm", 10));
    }
}

} // namespace

// Lays out the widgets at fixed positions, then sets the texts, then connects the buttons and
// sliders, then calls init(). The order matters: init() reads the window title that
// languageChange() sets and uses nearly every widget made here. No controller is chosen yet, so
// the form shows placeholders until SetController() runs and reports come in.
CVehicleDiagnosticsDialog::CVehicleDiagnosticsDialog(QWidget* parent, const char* name, bool modal,
                                                     Qt::WindowFlags flags)
    : CSteeringDialog(parent, name, modal, flags)
{
    // Falls back to the class name only when the caller gave none.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CVehicleDiagnosticsDialog"));
    // Equal least and greatest sizes fix the form, which the absolute geometry below relies on.
    setMinimumSize(640, 480);
    setMaximumSize(640, 480);
    QFont font = this->font();
    font.setPixelSize(10);
    setFont(font);

    // The pages are created before their contents, since the widgets below name them as parents
    // and are owned by them.
    groupBoxGuidance = PageBox(this, "groupBoxGuidance");
    groupBoxSteering = PageBox(this, "groupBoxSteering");
    groupBoxDetails = PageBox(this, "groupBoxDetails");
    // Eight detail boxes, four to a row, each with its raw and scaled value.
    for (int i = 0; i < kDetailSlots; ++i) {
        // Slot i sits in column i % 4 and row i / 4. Slot 5, for instance, is column 1 of row 1,
        // at x = 4 + 113 = 117 and y = 8 + 150 = 158.
        SDetailSlot& slot = m_Details[i];
        const QString n = QString::number(i + 1);
        slot.box = new QGroupBox(groupBoxDetails);
        slot.box->setObjectName(QStringLiteral("groupBoxDetail") + n);
        slot.box->setGeometry(4 + (i % 4) * 113, 8 + (i / 4) * 150, 109, 142);
        // Captures the slot by reference, which holds because the lambda is used only within this
        // pass of the loop.
        auto label = [&](const QString& name, int y) {
            auto* l = new QLabel(slot.box);
            l->setObjectName(name);
            l->setGeometry(4, y, 101, 26);
            return l;
        };
        slot.rawCaption = label(QStringLiteral("textLabelDetail") + n + QStringLiteral("Raw"), 24);
        slot.rawValue = label(QStringLiteral("textLabelDetailDataRaw") + n, 52);
        slot.scaledCaption = label(QStringLiteral("textLabelDetail") + n + QStringLiteral("Scaled"), 80);
        slot.scaledValue = label(QStringLiteral("textLabelDetailDataScaled") + n, 108);
        // Without this the label would not paint its own background, and the red or blue that
        // ShowFlag() puts in the palette would not be seen.
        slot.scaledValue->setAutoFillBackground(true);
        // Stays hidden until a platform record gives the slot an item in FillDetails().
        slot.box->hide();
    }
    // Sits under the two rows of detail boxes, the lower of which ends at 158 + 142 = 300.
    groupBoxSystem = new QGroupBox(groupBoxDetails);
    groupBoxSystem->setObjectName(QStringLiteral("groupBoxSystem"));
    groupBoxSystem->setGeometry(4, 306, 448, 120);
    {
        auto label = [&](const QString& name, const QString& text, int x, int y, int w) {
            auto* l = new QLabel(text, groupBoxSystem);
            l->setObjectName(name);
            l->setGeometry(x, y, w, 20);
            return l;
        };
        const char* const axes[3] = {"X", "Y", "Z"};
        // Table 0 is the accelerometer and table 1 the gyro, side by side. Their labels share two
        // arrays at table * 3 + axis, so accelerometer X, Y, Z are 0 to 2 and gyro X, Y, Z are 3
        // to 5. The four IMU setters near the end of the class count on this layout.
        for (int table = 0; table < 2; ++table) {
            const int x = 4 + table * 224;
            // The suffix keeps the object names of the second table's headings apart from the
            // first's.
            const QString suffix = table == 0 ? QString() : QStringLiteral("_2");
            label(QStringLiteral("textLabel12") + suffix, tr("IMU"), x, 4, 70);
            label(QStringLiteral("textLabel13") + suffix, tr("Raw"), x + 72, 4, 72);
            label(QStringLiteral("textLabel14") + suffix, tr("Scaled"), x + 146, 4, 74);
            const QString kind = table == 0 ? QStringLiteral("Acc") : QStringLiteral("Gyro");
            for (int a = 0; a < 3; ++a) {
                const QString name = QStringLiteral("textLabel") + kind + QLatin1String(axes[a]);
                const int y = 26 + a * 22;
                label(name, kind + QLatin1Char(' ') + QLatin1String(axes[a]), x, y, 70);
                m_pImuRaw[table * 3 + a] = label(name + QStringLiteral("Raw"), tr("n/a"), x + 72, y, 72);
                m_pImuScaled[table * 3 + a] = label(name + QStringLiteral("Scaled"), tr("n/a"), x + 146, y, 74);
            }
        }
        label(QStringLiteral("textLabelVehicleVoltage"), tr("Vehicle"), 4, 94, 70);
        textLabelVehicleVoltageRaw = label(QStringLiteral("textLabelVehicleVoltageRaw"), tr("n/a"), 76, 94, 90);
    }

    // Makes a bar that starts at 0. QProgressBar ignores a value outside its range, so the number
    // of steps given here decides which readings move the bar.
    auto bar = [](QWidget* parent, const char* name, const QRect& geometry, int steps, bool text) {
        auto* progress = new QProgressBar(parent);
        progress->setObjectName(QString::fromLatin1(name));
        progress->setGeometry(geometry);
        progress->setRange(0, steps);
        progress->setValue(0);
        progress->setTextVisible(text);
        return progress;
    };
    // Makes an empty label at a given place; its text comes from languageChange() or from the Set
    // functions.
    auto readout = [](QWidget* parent, const char* name, const QRect& geometry) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(geometry);
        return label;
    };
    textLabel8 = new QLabel(groupBoxGuidance);
    textLabel8->setObjectName(QStringLiteral("textLabel8"));
    textLabel8->setGeometry(10, 214, 80, 28);
    textLabelSpeed = new QLabel(groupBoxGuidance);
    textLabelSpeed->setObjectName(QStringLiteral("textLabelSpeed"));
    textLabelSpeed->setGeometry(80, 214, 100, 28);
    auto guidanceLabel = [&](const char* name, int x, int y, int width) {
        return readout(groupBoxGuidance, name, QRect(x, y, width, 28));
    };
    // Takes its offset from SetXTE(), but only while it is enabled.
    m_pLightbar = new CLightbarWidget(groupBoxGuidance, "cLightBarXTE");
    m_pLightbar->setGeometry(10, 20, 310, 32);
    textLabelXTELabel = guidanceLabel("textLabelXTELabel", 10, 54, 140);
    textLabelXTE = guidanceLabel("textLabelXTE", 150, 54, 90);
    // Heading error and roll on two dials that only show, in the warning
    // colour, with their readouts underneath.
    m_pHeadingErrorDial = new CReadOnlyDial(-180, 180, 30, 0, groupBoxGuidance, "headingErrorDial");
    m_pHeadingErrorDial->setGeometry(10, 80, 100, 90);
    m_pHeadingErrorDial->setNotchTarget(30.0);
    m_pRollDial = new CReadOnlyDial(-30, 30, 10, 0, groupBoxGuidance, "rollDial");
    m_pRollDial->setGeometry(120, 80, 100, 90);
    m_pRollDial->setNotchTarget(10.0);
    for (CReadOnlyDial* dial : {m_pHeadingErrorDial, m_pRollDial}) {
        // The dials show reports and must not be turned by hand; SetHeadingError() and SetRoll()
        // move them.
        dial->SetReadOnly(true);
        dial->setNotchesVisible(true);
        QPalette palette = dial->palette();
        // Only the active colour group is changed, so a disabled dial falls back to the greyed
        // colours of its disabled group. That is how the heading error dial shows that it is not
        // live.
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(255, 64, 0));
        palette.setColor(QPalette::Active, QPalette::Button, QColor(255, 64, 0));
        dial->setPalette(palette);
    }
    // The captions a little above their readouts: their texts must not touch.
    textLabelHeadingErrorLabel = guidanceLabel("textLabelHeadingErrorLabel", 10, 162, 110);
    textLabelHeadingError = guidanceLabel("textLabelHeadingError", 10, 188, 110);
    textLabel7_3 = guidanceLabel("textLabel7_3", 120, 162, 100);
    textLabelRoll = guidanceLabel("textLabelRoll", 120, 188, 100);
    textLabel6_3 = guidanceLabel("textLabel6_3", 10, 242, 70);
    textLabelHeading = guidanceLabel("textLabelHeading", 80, 242, 100);
    textLabel10 = guidanceLabel("textLabel10", 180, 242, 70);
    textLabelVehicleDirection = guidanceLabel("textLabelVehicleDirection", 250, 242, 80);
    // The longest quality word with two-digit satellites ("HP Unconverged,
    // 24 sats"), up to the aggressiveness slider.
    textLabelGPSStatus = guidanceLabel("textLabelGPSStatus", 180, 214, 188);
    textLabelPPSLED = guidanceLabel("textLabelPPSLED", 240, 54, 24);
    textLabelPPSActive = guidanceLabel("textLabelPPSActive", 268, 54, 60);
    pushButtonNudgeLeft = FrameButton(groupBoxGuidance, "pushButtonNudgeLeft", 10, 290, false);
    pushButtonNudgeRight = FrameButton(groupBoxGuidance, "pushButtonNudgeRight", 150, 290, false);
    textLabelNudgeIncrement = new QLabel(groupBoxGuidance);
    textLabelNudgeIncrement->setObjectName(QStringLiteral("textLabelNudgeIncrement"));
    textLabelNudgeIncrement->setGeometry(10, 340, 200, 20);
    FormWidgets::TallEnough(textLabelNudgeIncrement);
    // The two step buttons are checkable and act as a pair: SetNudgeDistance() checks one and
    // unchecks the other.
    pushButtonNudgeDistance1 = FrameButton(groupBoxGuidance, "pushButtonNudgeDistance1", 10, 364, true);
    pushButtonNudgeDistance2 = FrameButton(groupBoxGuidance, "pushButtonNudgeDistance2", 150, 364, true);
    textLabel3 = new QLabel(groupBoxGuidance);
    textLabel3->setObjectName(QStringLiteral("textLabel3"));
    textLabel3->setGeometry(330, 20, 120, 24);
    sliderSteeringAggressiveness = new QSlider(Qt::Vertical, groupBoxGuidance);
    sliderSteeringAggressiveness->setObjectName(QStringLiteral("sliderSteeringAggressiveness"));
    sliderSteeringAggressiveness->setGeometry(370, 50, 40, 220);
    // The slider runs against the stored value: aggressiveness is (150 - value) / 100. Value 100
    // is 0.5, value 150 is 0.0 and value 50 is 1.0. SetAggressiveness() and
    // onSliderAggrValueChanged() both convert with this 150, so a change of range must reach them
    // too.
    sliderSteeringAggressiveness->setRange(50, 150);
    sliderSteeringAggressiveness->setSingleStep(5);
    sliderSteeringAggressiveness->setPageStep(5);
    sliderSteeringAggressiveness->setTickPosition(QSlider::TicksBothSides);
    sliderSteeringAggressiveness->setTickInterval(10);
    textLabelAggrValue = new QLabel(groupBoxGuidance);
    textLabelAggrValue->setObjectName(QStringLiteral("textLabelAggrValue"));
    textLabelAggrValue->setGeometry(360, 276, 80, 24);
    // The history of the cross-track error between the dials and the
    // aggressiveness, its scale underneath.
    textLabelXTEHistory = guidanceLabel("textLabelXTEHistory", 226, 82, 140);
    textLabelXTEHistory->setFixedHeight(16);
    // A button serves as the picture frame, so that a tap on the history can switch the guidance
    // controls. Its icon is as large as the button itself, and the style below drops padding and
    // border so that the picture fills it.
    pushButtonXTEHistory = new QPushButton(groupBoxGuidance);
    pushButtonXTEHistory->setObjectName(QStringLiteral("pushButtonXTEHistory"));
    pushButtonXTEHistory->setGeometry(232, 98, 120, 90);
    pushButtonXTEHistory->setFocusPolicy(Qt::NoFocus);
    pushButtonXTEHistory->setIconSize(pushButtonXTEHistory->size());
    pushButtonXTEHistory->setStyleSheet(QStringLiteral("padding: 0px; border: none;"));
    textLabelXTEHistoryMin = guidanceLabel("textLabelXTEHistoryMin", 226, 188, 56);
    textLabelXTEHistoryMid = guidanceLabel("textLabelXTEHistoryMid", 286, 188, 12);
    textLabelXTEHistoryMax = guidanceLabel("textLabelXTEHistoryMax", 306, 188, 56);
    textLabelXTEHistoryMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The caption and the scale are as wide as the picture: small print.
    QFont historyFont = kFontHelvetica16;
    // init() leaves these four labels out of its font list, so the small size set here stays.
    historyFont.setPixelSize(12);
    for (QLabel* label : {textLabelXTEHistory, textLabelXTEHistoryMin, textLabelXTEHistoryMid, textLabelXTEHistoryMax})
        label->setFont(historyFont);
    pushButtonCreateABLine = FrameButton(groupBoxGuidance, "pushButtonCreateABLine", 290, 304, false);
    // Nothing here can be pressed before a controller reports that it steers; OnStatus() then
    // enables all but the last through EnableGuidanceControls().
    for (QWidget* widget : std::initializer_list<QWidget*>{
             pushButtonNudgeLeft, pushButtonNudgeRight, pushButtonNudgeDistance1, pushButtonNudgeDistance2,
             textLabelXTEHistory, textLabelXTEHistoryMin, textLabelXTEHistoryMid, textLabelXTEHistoryMax,
             pushButtonCreateABLine})
        widget->setEnabled(false);

    groupBoxAngleYawRate = new QGroupBox(groupBoxSteering);
    groupBoxAngleYawRate->setObjectName(QStringLiteral("groupBoxAngleYawRate"));
    groupBoxAngleYawRate->setGeometry(10, 20, 440, 84);
    textLabel6 = readout(groupBoxAngleYawRate, "textLabel6", QRect(8, 18, 70, 24));
    textLabel7 = readout(groupBoxAngleYawRate, "textLabel7", QRect(8, 48, 70, 24));
    // Desired above, measured below; neither follows the finger.
    m_pDesiredSlider = new CReadOnlySlider(-60, 60, 10, 0, Qt::Horizontal, groupBoxAngleYawRate, "sliderDesired");
    m_pDesiredSlider->setGeometry(80, 20, 250, 21);
    m_pDesiredSlider->setTickPosition(QSlider::TicksAbove);
    // Both sliders start with 60 to either side. A platform record for turn rate steering and the
    // safety configuration replace that range later.
    m_pActualSlider = new CReadOnlySlider(-60, 60, 10, 0, Qt::Horizontal, groupBoxAngleYawRate, "sliderActual");
    m_pActualSlider->setGeometry(80, 50, 250, 21);
    m_pActualSlider->setTickPosition(QSlider::TicksBelow);
    // The two sliders are set up alike, so that equal values stand one above the other and can be
    // compared by eye.
    for (CReadOnlySlider* slider : {m_pDesiredSlider, m_pActualSlider}) {
        slider->setSingleStep(10);
        slider->SetReadOnly(true);
        slider->setTickInterval(5);
    }
    textLabelCmdAngleYawRate = readout(groupBoxAngleYawRate, "textLabelCmdAngleYawRate", QRect(336, 18, 96, 24));
    textLabelMeasAngleYawRate = readout(groupBoxAngleYawRate, "textLabelMeasAngleYawRate", QRect(336, 48, 96, 24));
    textLabelTurnDirection = readout(groupBoxSteering, "textLabelTurnDirection", QRect(240, 172, 210, 24));
    groupBoxPressure = new QGroupBox(groupBoxSteering);
    groupBoxPressure->setObjectName(QStringLiteral("groupBoxPressure"));
    // Hidden by OnPlatform() unless the reported steering system is type 2.
    groupBoxPressure->setGeometry(10, 108, 220, 166);
    // Desired pressures left and right on the top row, measured below, each
    // row under its own caption: four bars alone do not say which is which.
    textLabel6_2 = readout(groupBoxPressure, "textLabel6_2", QRect(8, 20, 194, 20));
    // The bar counts in the controller's own unit, 0 to 300 psi, whatever units the driver has
    // chosen; only the label under it is converted.
    progressBarCmdPressure1 = bar(groupBoxPressure, "progressBarCmdPressure1", QRect(8, 42, 94, 20), 300, false);
    progressBarCmdPressure2 = bar(groupBoxPressure, "progressBarCmdPressure2", QRect(108, 42, 94, 20), 300, false);
    textLabelCmdPressure1 = readout(groupBoxPressure, "textLabelCmdPressure1", QRect(8, 64, 94, 24));
    textLabelCmdPressure2 = readout(groupBoxPressure, "textLabelCmdPressure2", QRect(108, 64, 94, 24));
    textLabel7_2 = readout(groupBoxPressure, "textLabel7_2", QRect(8, 90, 194, 20));
    progressBarMeasPressure1 = bar(groupBoxPressure, "progressBarMeasPressure1", QRect(8, 112, 94, 20), 300, false);
    progressBarMeasPressure2 = bar(groupBoxPressure, "progressBarMeasPressure2", QRect(108, 112, 94, 20), 300, false);
    textLabelMeasPressure1 = readout(groupBoxPressure, "textLabelMeasPressure1", QRect(8, 134, 94, 24));
    textLabelMeasPressure2 = readout(groupBoxPressure, "textLabelMeasPressure2", QRect(108, 134, 94, 24));
    textLabel1_2 = readout(groupBoxSteering, "textLabel1_2", QRect(240, 116, 90, 22));
    // The first bar belongs to the right and the second to the left, which SetPWM() relies on when
    // it names the turn.
    progressBarPWM1 = bar(groupBoxSteering, "progressBarPWM1", QRect(330, 116, 120, 22), 100, true);
    textLabel2 = readout(groupBoxSteering, "textLabel2", QRect(240, 142, 90, 22));
    progressBarPWM2 = bar(groupBoxSteering, "progressBarPWM2", QRect(330, 142, 120, 22), 100, true);
    textLabelCmdOverride = new QLabel(groupBoxSteering);
    textLabelCmdOverride->setObjectName(QStringLiteral("textLabelCmdOverride"));
    textLabelCmdOverride->setGeometry(10, 280, 300, 24);
    sliderOverrideSteeringAngle = new QSlider(Qt::Horizontal, groupBoxSteering);
    sliderOverrideSteeringAngle->setObjectName(QStringLiteral("sliderOverrideSteeringAngle"));
    sliderOverrideSteeringAngle->setGeometry(10, 306, 300, 40);
    // Holds until the safety configuration arrives and OnSXEvent() sets the range from its limit.
    sliderOverrideSteeringAngle->setRange(-50, 50);
    sliderOverrideSteeringAngle->setPageStep(5);
    sliderOverrideSteeringAngle->setTickPosition(QSlider::TicksBelow);
    sliderOverrideSteeringAngle->setTickInterval(10);
    textLabelSteeringAngleOverride = new QLabel(groupBoxSteering);
    textLabelSteeringAngleOverride->setObjectName(QStringLiteral("textLabelSteeringAngleOverride"));
    textLabelSteeringAngleOverride->setGeometry(320, 312, 130, 28);
    // Its checked state is the one record of whether the override is on: SetOverrideAngle() reads
    // it before sending and OnGuidance() before choosing the desired angle.
    pushButtonEnableOverride = FrameButton(groupBoxSteering, "pushButtonEnableOverride", 10, 360, true);
    pushButtonResetOverrideAngle = FrameButton(groupBoxSteering, "pushButtonResetOverrideAngle", 150, 360, false);

    // The selector stays visible beside all three pages.
    groupBoxSelectDiagnostics = new QGroupBox(this);
    groupBoxSelectDiagnostics->setObjectName(QStringLiteral("groupBoxSelectDiagnostics"));
    groupBoxSelectDiagnostics->setGeometry(478, 40, 152, 330);
    pushButtonGuidance = FrameButton(groupBoxSelectDiagnostics, "pushButtonGuidance", 12, 24, true);
    pushButtonSteering = FrameButton(groupBoxSelectDiagnostics, "pushButtonSteering", 12, 76, true);
    pushButtonDetails = FrameButton(groupBoxSelectDiagnostics, "pushButtonDetails", 12, 128, true);
    auto* line3 = new QFrame(groupBoxSelectDiagnostics);
    line3->setObjectName(QStringLiteral("line3"));
    line3->setGeometry(12, 180, 128, 8);
    line3->setFrameShape(QFrame::HLine);
    pushButtonViewFaultLog = FrameButton(groupBoxSelectDiagnostics, "pushButtonViewFaultLog", 12, 192, false);
    pushButtonAckWarning = FrameButton(groupBoxSelectDiagnostics, "pushButtonAckWarning", 12, 244, false);
    // Tall enough for its caption's two lines inside the frame.
    pushButtonAckWarning->resize(128, 54);
    buttonOK = FrameButton(this, "buttonOK", 490, 420, false);

    // Must come before init(), which copies the window title into m_Caption.
    languageChange();
    // The buttons are connected by clicked(), which setChecked() does not emit, so the form can
    // change their state without calling its own handlers. The sliders are connected by
    // valueChanged(), which setValue() does emit; the setters therefore block that signal.
    connect(buttonOK, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonOK);
    connect(pushButtonGuidance, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonGuidance);
    connect(pushButtonDetails, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonDetails);
    connect(pushButtonSteering, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonSteering);
    connect(pushButtonViewFaultLog, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonViewFaultLog);
    connect(pushButtonAckWarning, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonAckWarning);
    connect(pushButtonResetOverrideAngle, &QPushButton::clicked, this,
            &CVehicleDiagnosticsDialog::onButtonResetOverrideSteeringAngle);
    connect(sliderOverrideSteeringAngle, &QSlider::valueChanged, this,
            &CVehicleDiagnosticsDialog::onSteeringSliderOverrideAngleValueChanged);
    connect(pushButtonEnableOverride, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonEnableOverride);
    connect(sliderSteeringAggressiveness, &QSlider::valueChanged, this,
            &CVehicleDiagnosticsDialog::onSliderAggrValueChanged);
    connect(pushButtonNudgeLeft, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonNudgeLeft);
    connect(pushButtonNudgeRight, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonNudgeRight);
    connect(pushButtonNudgeDistance1, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonNudgeDistance1);
    connect(pushButtonNudgeDistance2, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonNudgeDistance2);
    connect(pushButtonXTEHistory, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonXTEHistory);
    connect(pushButtonCreateABLine, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonCreateAPlusLine);
    // Last, because it works on the finished widgets.
    init();
}

// The clean-up runs here, while the members and the widgets still exist, and not in the base
// class, whose destructor runs after they are gone.
CVehicleDiagnosticsDialog::~CVehicleDiagnosticsDialog()
{
    destroy();
}

// Sets the fixed captions and also puts placeholders into several readings, so a call resets those
// until the next report. The constructor calls it once, before init().
void CVehicleDiagnosticsDialog::languageChange()
{
    setWindowTitle(tr("Vehicle Diagnostics"));
    groupBoxSelectDiagnostics->setTitle(tr("Select"));
    pushButtonGuidance->setText(tr("Guidance"));
    pushButtonSteering->setText(tr("Steering"));
    pushButtonDetails->setText(tr("Details"));
    pushButtonViewFaultLog->setText(tr("View Fault Log"));
    pushButtonAckWarning->setText(tr("View\nWarning"));
    buttonOK->setText(tr("OK"));
    groupBoxGuidance->setTitle(QString());
    groupBoxSteering->setTitle(QString());
    groupBoxPressure->setTitle(tr("Valve Pressure"));
    textLabel1_2->setText(tr("PWM Right"));
    textLabel2->setText(tr("PWM Left"));
    textLabel6->setText(tr("Desired"));
    textLabel7->setText(tr("Actual"));
    textLabel6_2->setText(tr("Desired"));
    textLabel7_2->setText(tr("Actual"));
    groupBoxDetails->setTitle(QString());
    for (int i = 0; i < kDetailSlots; ++i) {
        // Only a placeholder; FillDetails() replaces it with the item's name before the box is
        // shown.
        m_Details[i].box->setTitle(QStringLiteral("Detail%1").arg(i + 1));
        m_Details[i].rawCaption->setText(tr("Raw"));
        m_Details[i].scaledCaption->setText(tr("Scaled"));
        m_Details[i].rawValue->setText(tr("n/a"));
        m_Details[i].scaledValue->setText(tr("n/a"));
    }
    textLabel3->setText(tr("Aggressiveness"));
    // Matches the middle of the slider; SetController() replaces it with the stored preference.
    textLabelAggrValue->setText(AggressivenessText(0.5));
    textLabel8->setText(tr("Speed"));
    textLabel6_3->setText(tr("Heading"));
    textLabel10->setText(tr("Direction"));
    textLabelPPSActive->setText(tr("1 PPS"));
    textLabelHeadingErrorLabel->setText(tr("Heading Error"));
    textLabel7_3->setText(tr("Roll"));
    textLabelXTELabel->setText(tr("Cross Track Error"));
    textLabelSpeed->setText(QStringLiteral("0.0"));
    pushButtonNudgeLeft->setText(tr("<< Nudge Left"));
    pushButtonNudgeRight->setText(tr("Nudge Right >>"));
    textLabelNudgeIncrement->setText(tr("Nudge Increment"));
    ShowNudgeSteps(pushButtonNudgeDistance1, pushButtonNudgeDistance2);
    textLabelXTEHistory->setText(tr("Cross Track Error History"));
    // Replaced in init(), where SetXTEHistoryScale() writes the first real scale.
    textLabelXTEHistoryMin->setText(QStringLiteral("-0\""));
    textLabelXTEHistoryMid->setText(QStringLiteral("0"));
    textLabelXTEHistoryMax->setText(QStringLiteral("+0\""));
    pushButtonCreateABLine->setText(tr("Create A+ Line"));
    textLabelCmdOverride->setText(tr("Steering Command Override"));
    pushButtonEnableOverride->setText(tr("Enable"));
    pushButtonResetOverrideAngle->setText(tr("Reset"));
}

// Puts the form in its state before any report: the Guidance page open, engage and guidance
// controls disabled, readings at zero or blank. The Send functions return while GetController() is
// 0, so the setters can be used here without a command going out.
void CVehicleDiagnosticsDialog::init()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             buttonOK, pushButtonAckWarning, pushButtonDetails, pushButtonViewFaultLog, pushButtonGuidance,
             pushButtonSteering, groupBoxSelectDiagnostics, groupBoxDetails, groupBoxSteering, groupBoxAngleYawRate,
             groupBoxPressure, groupBoxGuidance, pushButtonResetOverrideAngle, pushButtonEnableOverride,
             pushButtonNudgeLeft, pushButtonXTEHistory, pushButtonNudgeRight, pushButtonNudgeDistance1,
             pushButtonNudgeDistance2, pushButtonCreateABLine})
        widget->setFont(kFontHelvetica16);
    // A detail box's title may take a smaller font than its readings.
    for (SDetailSlot& slot : m_Details) {
        // The box gets its font before its labels. FitDetailTitle() may shrink the box's font
        // later, and the labels keep the one set on them here.
        slot.box->setFont(kFontHelvetica16);
        for (QLabel* label : {slot.rawCaption, slot.scaledCaption, slot.rawValue, slot.scaledValue})
            label->setFont(kFontHelvetica16);
    }
    // A first report whose status word is not 0 then counts as a change, and OnStatus() enables or
    // disables the controls for it.
    m_nLastSystemState = 0;
    m_nLastControllerState = 0;
    m_Caption = windowTitle();

    pushButtonGuidance->setChecked(true);
    groupBoxGuidance->show();
    pushButtonDetails->setChecked(false);
    pushButtonSteering->setChecked(false);
    groupBoxDetails->hide();
    groupBoxSteering->hide();
    SetTitle(m_Caption + " - " + tr("Guidance"));
    // ShowPage() uncheckes and hides whatever these two point to without testing them, so they
    // must be set before the first page button is pressed.
    m_pCurrentButton = pushButtonGuidance;
    m_pCurrentBox = groupBoxGuidance;

    // One engage button on each of the Guidance and Steering pages, at the same place; the Details
    // page has none. Both are kept in the same state, and onButtonEngage() finds out which was
    // pressed from the page that is open.
    m_pEngageGuidance = new CEngageButton(groupBoxGuidance, "engageButtonGuidance");
    m_pEngageSteering = new CEngageButton(groupBoxSteering, "engageButtonSteering");
    for (CEngageButton* button : {m_pEngageGuidance, m_pEngageSteering}) {
        button->setGeometry(350, 360, 64, 64);
        connect(button, &CEngageButton::clicked, this, &CVehicleDiagnosticsDialog::onButtonEngage);
    }

    // The -1 differs from 0, so even a first report of fault 0 or warning 0 is taken as a change
    // in OnStatus(). That first fault number is what makes the fault log available.
    SetFaultNumber(-1);
    SetWarningNumber(-1);
    // Must follow SetFaultNumber(), which enables this button whatever the number is.
    pushButtonViewFaultLog->setEnabled(false);
    pushButtonAckWarning->setEnabled(false);
    SetEngageState(0, true, 0);
    EnableGuidanceControls(false);
    SetSpeed(0.0f);
    // Disabled before their values are set below. SetHeadingError() and SetXTE() write only to
    // enabled widgets, so their zeros are dropped and both readings stay blank instead of claiming
    // an error of 0.
    EnableXTE(false);
    EnableHeadingError(false);
    SetHeadingError(0.0f);
    SetRoll(0.0f);
    SetHeading(0.0f);
    SetVehicleDirection(2);
    SetXTE(0.0f);
    // The bar itself follows from the start, until the controller first
    // reports a steering state.
    m_pLightbar->SetLedCount(23);
    m_pLightbar->SetActive(true);
    m_pLightbar->setEnabled(true);
    // The scale is in lamps per metre: a spacing of 0.25 gives 4, so an error of 0.5 m becomes
    // offset 2 in SetXTE(). Without preferences or with a spacing that is not positive it is 0,
    // which avoids the division and leaves the offset at 0.
    const double spacing = g_pPreferences ? g_pPreferences->m_innerLEDSpacing.Get() : 0.0;
    m_fLightbarScale = spacing > 0.0 ? static_cast<float>(1.0 / spacing) : 0.0f;
    // Both pictures must be loaded before SetPPSLed() below, which copies one of them into the
    // label.
    m_GreyLed = Pictures::Load(QStringLiteral("grey_led.png"));
    m_GreenLed = Pictures::Load(QStringLiteral("green_led.png"));
    SetPPSLed(false);
    SetGPSStatus(0, 0);
    // Never enabled: the button has no effect.
    pushButtonCreateABLine->setEnabled(false);
    pushButtonCreateABLine->hide();
    // The 1 m (36 in) step; the controller is told once the selector is set.
    SetNudgeDistance(true);
    // Until the first drawing the scale shows the chosen step: 100 cm either side in metric, 36
    // inches otherwise.
    SetXTEHistoryScale(m_fNudgeIncrement);
    // As large as the button, which DrawXTEHistory() relies on when it takes its measures from the
    // button. A new QPixmap holds undefined pixels, so the rectangle below has to cover all of it.
    m_XTEHistoryPicture = QPixmap(pushButtonXTEHistory->size());
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // icon is made from it.
        QPainter painter(&m_XTEHistoryPicture);
        painter.setBrush(QColor(170, 170, 255));
        painter.drawRect(0, 0, m_XTEHistoryPicture.width() - 1, m_XTEHistoryPicture.height() - 1);
    }
    pushButtonXTEHistory->setIcon(QIcon(m_XTEHistoryPicture));
    std::fill(std::begin(m_XTEHistory), std::end(m_XTEHistory), 0.0f);
    // The index is the place the next error goes to, which in a full ring is also the oldest one.
    m_nXTEHistoryIndex = 0;
    // Replaces the interval of 10 set in the constructor.
    sliderOverrideSteeringAngle->setTickInterval(5);
    // Off from the start; with no selector yet nothing is sent.
    EnableOverride(false);
    // Matches the page opened above.
    SetPageFlags(true, false, false);
}

// Undoes what the form did on the bus. It is called from the destructor, so it runs however the
// dialog was closed.
void CVehicleDiagnosticsDialog::destroy()
{
    // The controller stops any override this form may have started.
    if (GetController() != 0) {
        SendOverrideOff();
        // The controller gets back the configured step, whatever this form
        // sent it.
        SendNudgeIncrement(g_pPreferences ? g_pPreferences->m_nudgeIncrement.Get() : 0.0);
    }
    // With all three false, no page counts as open once the form is gone.
    SetPageFlags(false, false, false);
    // Unsubscribes only what SetController() subscribed, and clears the flag so that a second call
    // does nothing here.
    if (m_bSubscribed) {
        Unsubscribe(kSteeringInfoMessage);
        Unsubscribe(kImplementSteeringInfoMessage);
        Unsubscribe(kGPSDataMessage);
        Unsubscribe(kNavDataMessage);
        m_bSubscribed = false;
    }
}

// These are three separate stores. On a change from Steering to Guidance another thread can for a
// moment see both set, and on the way back neither, so a reader must not count on exactly one
// being true.
void CVehicleDiagnosticsDialog::SetPageFlags(bool guidance, bool steering, bool details)
{
    s_bGuidancePage = guidance;
    s_bSteeringPage = steering;
    s_bDetailsPage = details;
}

// Chooses the controller and starts the traffic with it. The base class takes the number first,
// because the steps below read it back through GetController(). A second call changes the number
// and the titles and then stops, since the subscriptions are already in place.
void CVehicleDiagnosticsDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    m_Caption = (controller == eSteeringPurposeVehicle ? tr("Vehicle Controller") : tr("Implement Controller")) +
                " " + tr("Setup");
    setWindowTitle(m_Caption);
    SetTitle(m_Caption + " - " + tr("Guidance"));
    if (m_bSubscribed)
        return;
    // Subscribed before the requests at the end are published, so that the answers find the form
    // listening.
    m_bSubscribed = true;
    Subscribe(kImplementSteeringInfoMessage);
    Subscribe(kSteeringInfoMessage);
    Subscribe(kGPSDataMessage);
    Subscribe(kNavDataMessage);
    // Now that a controller is set, the step that init() chose is really sent.
    UpdateNudgeButtons();
    // Each controller has its own stored aggressiveness. Without preferences the slider stays
    // where it is.
    if (g_pPreferences)
        SetAggressiveness(static_cast<float>(
            controller == eSteeringPurposeVehicle ? g_pPreferences->m_steerlineControllerSteeringAggressiveness.Get()
                                                  : g_pPreferences->m_implementControllerSteeringAggressiveness.Get()));
    // Of the four answers, the platform configuration sets up the Steering and Details pages and
    // the safety configuration sets the slider ranges. OnSXEvent() drops the other two.
    for (int id : {eSX_RequestPlatformConfigurationInfo, eSX_RequestHardwareConfigurationInfo,
                   eSX_RequestSoftwareConfigurationInfo, eSX_RequestSafetyConfigurationInfo})
        Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, id, controller));
}

// Lets both engage buttons mirror the run screen's button, or act on their own when given null.
// While they follow, SetEngageState() leaves them alone and onButtonEngage() sends nothing, so
// that one press is not handled twice.
void CVehicleDiagnosticsDialog::FollowEngageButton(CEngageButton* runScreenButton)
{
    m_bEngageFollows = runScreenButton != nullptr;
    for (CEngageButton* button : {m_pEngageGuidance, m_pEngageSteering}) {
        button->Follow(runScreenButton);
        // Whether a press does anything is the run screen's button's to say.
        if (runScreenButton)
            button->setEnabled(true);
    }
}

// Shows the form modally and returns the dialog's result. The form lives on the stack, so its
// destructor, and with it the clean-up on the bus, has run before the caller goes on.
int CVehicleDiagnosticsDialog::Run(QWidget* parent, int selector, CEngageButton* runScreenButton)
{
    CVehicleDiagnosticsDialog form;
    form.FollowEngageButton(runScreenButton);
    // Any selector other than the implement's is treated as the vehicle's, so the controller is
    // never left unset.
    form.SetController(selector == eSteeringPurposeImplement ? eSteeringPurposeImplement : eSteeringPurposeVehicle);
    // Placed over the top left corner of the caller's window; without a parent the position is
    // left to the window system.
    if (QWidget* window = parent ? parent->window() : nullptr)
        form.move(window->frameGeometry().topLeft());
    CProgramLog::Log(eLogDetail, "Vehicle Diagnostics opened for controller %d", form.GetController());
    return form.exec();
}

// Qt delivers custom events in the thread the form belongs to, so the handlers behind the map may
// touch widgets directly.
void CVehicleDiagnosticsDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Sorts the steering reports by subtype and hands each record on. A message from the other
// controller is dropped, while source 0 is accepted for either. Every record pointer is tested
// before use, so a message without a record changes nothing.
void CVehicleDiagnosticsDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (!message)
        return;
    // The cast rests on kMessageMap, which sends only the two steering messages here. The casts
    // below rest on the subtype in the same way.
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (info->m_Source != GetController() && info->m_Source != 0)
        return;
    switch (message->m_SubType) {
    // Both status subtypes carry the same record and are treated alike.
    case eSX_StatusInfo:
    case eSX_StatusInfo2:
        if (const auto& record = static_cast<const SSX_StatusInfoMessage*>(info)->m_pRecord)
            OnStatus(*record);
        return;
    case eSX_PlatformConfigurationInfo:
        if (const auto& record = static_cast<const SSX_PlatformConfigurationInfoMessage*>(info)->m_pRecord)
            OnPlatform(*record);
        return;
    case eSX_GuidanceInfo:
        if (const auto& record = static_cast<const SSX_GuidanceInfoMessage*>(info)->m_pRecord)
            OnGuidance(*record);
        return;
    case eSX_SensorHydraulicsInfo:
        if (const auto& record = static_cast<const SSX_SensorHydraulicsInfoMessage*>(info)->m_pRecord) {
            // Kept for the Details page, which shows scaled values from this record. Storing it
            // does not redraw that page; the next raw sensor report does.
            m_Hydraulics = *record;
            OnPPSCount(record->m_PPSIntCount);
            SetVehicleVoltage(record->m_SystemVoltage);
            SetPWM(record->m_PWM1, record->m_PWM2);
            SetActualPressures(record->m_PumpPressureLeft, record->m_PumpPressureRight);
            // With turn rate steering the actual value is the yaw rate from OnGuidance(); writing
            // the wheel angle here would make one slider jump between two quantities.
            if (!IsTurnRateSteering())
                SetActual(record->m_MeasSteeringAngle);
        }
        return;
    case eSX_IMUDataInfo:
        if (const auto& record = static_cast<const SSX_IMUDataInfoMessage*>(info)->m_pRecord) {
            // Gyro X, Y, Z then accelerometer X, Y, Z, in volts and scaled.
            const float* v = record->m_Raw;
            const float* s = record->m_Scaled;
            // The gyro comes first in the record but second in the label arrays, so the indices
            // here and in the setters differ on purpose of layout, not order of axes.
            SetGyroVoltages(v[0], v[1], v[2]);
            SetAccelerometerVoltages(v[3], v[4], v[5]);
            SetTurnRates(s[0], s[1], s[2]);
            SetAccelerations(s[3], s[4], s[5]);
        }
        return;
    case eSX_RawSensorInfo:
        if (const auto& record = static_cast<const SSX_RawSensorInfoMessage*>(info)->m_pRecord) {
            // This is the report that redraws the Details page, joining these raw values with the
            // hydraulics record last stored.
            m_RawSensors = *record;
            RefreshDetails();
        }
        return;
    case eSX_SafetyConfigurationInfo:
        if (const auto& record = static_cast<const SSX_SafetyConfigurationInfoMessage*>(info)->m_pRecord) {
            // The test below is written so that a NaN fails it too, since every comparison with
            // NaN is false.
            const float limit = record->m_msn;
            // A garbled limit must not turn into an undefined conversion.
            if (!(limit >= 0.0f && limit < 1000.0f))
                return;
            // A narrower range makes QSlider pull its value inside and emit valueChanged(). The
            // signal is not blocked here, so while the override is on the reduced angle also goes
            // to the controller and the readout.
            sliderOverrideSteeringAngle->setRange(OverrideLimitLow(limit), OverrideLimitHigh(limit));
            for (QSlider* slider : std::initializer_list<QSlider*>{m_pDesiredSlider, m_pActualSlider})
                slider->setRange(OverrideLimitLow(limit), OverrideLimitHigh(limit));
        }
        return;
    default:
        // The hardware, software and operations configurations are taken
        // and dropped; the page readings are not shown yet.
        return;
    }
}

// Takes speed and heading only from the receiver whose data source equals the chosen controller.
// Values that are not finite or equal the null mark are skipped, so the last good reading stays.
void CVehicleDiagnosticsDialog::OnGPSData(SThreadedMessagePtr message)
{
    const auto* fix = static_cast<const SGPSDataMessage*>(message.get());
    if (!fix || !fix->m_pGPSData || fix->m_pGPSData->m_DataSource != GetController())
        return;
    // The fix is divided by 3.6 because SetSpeed() takes metres per second; SpeedText() multiplies
    // it back for the formatter.
    const double speed = fix->m_pGPSData->m_Speed;
    if (std::isfinite(speed) && speed != kFPLNullDouble)
        SetSpeed(static_cast<float>(speed / 3.6));
    // Radians to degrees: pi / 2 reads 90.0.
    const double heading = fix->m_pGPSData->m_Heading;
    if (std::isfinite(heading) && heading != kFPLNullDouble)
        SetHeading(static_cast<float>(heading * 57.29577951308232));
}

void CVehicleDiagnosticsDialog::SetHeading(float degrees)
{
    textLabelHeading->setText(QString::asprintf("%6.1f ", static_cast<double>(degrees)) + QStringLiteral("deg"));
}

// Numbers other than 1, 2 and 3 read as Unknown. The words are looked up under an empty
// translation context instead of the class's own, so tr() would not find the same entries.
void CVehicleDiagnosticsDialog::SetVehicleDirection(int direction)
{
    const char* word = "Unknown";
    if (direction == 1)
        word = "Forward";
    else if (direction == 2)
        word = "Stopped";
    else if (direction == 3)
        word = "Reverse";
    textLabelVehicleDirection->setText(QCoreApplication::translate("", word));
}

void CVehicleDiagnosticsDialog::SetSpeed(float metresPerSecond)
{
    textLabelSpeed->setText(SpeedText(metresPerSecond));
}

// Shows a stored value without acting on it. It is rounded to a whole hundredth first: 0.37 puts
// the slider at 150 - 37 = 113 and reads 87 %. Unlike a move by the operator it is not snapped to
// steps of 5.
void CVehicleDiagnosticsDialog::SetAggressiveness(float aggressiveness)
{
    const double rounded = static_cast<int>(static_cast<double>(aggressiveness) * 100.0 + 0.5) / 100.0;
    {
        // Unblocked, this move would run onSliderAggrValueChanged(), which would snap the value,
        // write it to the preferences and announce it as the operator's.
        const QSignalBlocker blocker(sliderSteeringAggressiveness);
        sliderSteeringAggressiveness->setValue(static_cast<int>(150.0 - rounded * 100.0));
    }
    textLabelAggrValue->setText(AggressivenessText(rounded));
}

// Takes a move by the operator: snaps it, stores it for the chosen controller and announces it. A
// drag to 108 snaps to 105, which stores 0.45.
void CVehicleDiagnosticsDialog::onSliderAggrValueChanged(int value)
{
    // Snapped to a multiple of 5 (5k - 1 .. 5k + 3 give 5k).
    int snapped = static_cast<int>((value + 1.25) / 5.0) * 5;
    // Snapping may step past an end of the range, so the result is held inside it before it is
    // used for the stored value.
    snapped = std::max(sliderSteeringAggressiveness->minimum(), std::min(sliderSteeringAggressiveness->maximum(), snapped));
    {
        // Putting the slider on the snapped value would otherwise call this same slot again.
        const QSignalBlocker blocker(sliderSteeringAggressiveness);
        sliderSteeringAggressiveness->setValue(snapped);
    }
    const double aggressiveness = (150 - snapped) * 0.01;
    const bool vehicle = GetController() == eSteeringPurposeVehicle;
    // Stored before the event goes out: the event carries no value, so whoever handles it has to
    // find the new one already in the preferences.
    if (g_pPreferences) {
        if (vehicle)
            g_pPreferences->m_steerlineControllerSteeringAggressiveness.Set(aggressiveness);
        else
            g_pPreferences->m_implementControllerSteeringAggressiveness.Set(aggressiveness);
    }
    textLabelAggrValue->setText(AggressivenessText(aggressiveness));
    if (GetController() == 0)
        return;
    Publish(std::make_shared<SThreadedMessage>(kOperationEventMessage,
                                               vehicle ? CSteerlineControlPanel::kVehicleAggressivenessEvent
                                                       : CSteerlineControlPanel::kImplementAggressivenessEvent));
}

// Checks one step button, unchecks the other and works out the step in metres. It sends nothing;
// UpdateNudgeButtons() does that, which lets init() use this function before a controller is set.
void CVehicleDiagnosticsDialog::SetNudgeDistance(bool large)
{
    const bool imperial = PreferenceAccess::UnitsSystem() != 0;
    pushButtonNudgeDistance1->setChecked(large);
    pushButtonNudgeDistance2->setChecked(!large);
    // There are 12 * 3.28083333333 = 39.37 inches to the metre, so 36 inches are 0.9144 m and 12
    // inches 0.3048 m.
    if (imperial)
        m_fNudgeIncrement = static_cast<float>((large ? 36.0 : 12.0) / (12.0 * 3.28083333333));
    else
        m_fNudgeIncrement = large ? 1.0f : 0.1f;
}

// Writes the button texts again and tells the controller the step last chosen.
void CVehicleDiagnosticsDialog::UpdateNudgeButtons()
{
    ShowNudgeSteps(pushButtonNudgeDistance1, pushButtonNudgeDistance2);
    SendNudgeIncrement(static_cast<double>(m_fNudgeIncrement));
}

// Sends the step in metres, whatever units are displayed. destroy() also uses it, to send the
// configured step.
void CVehicleDiagnosticsDialog::SendNudgeIncrement(double metres)
{
    if (GetController() == 0)
        return;
    SSX_NudgeIncrementChangedCommand command;
    command.m_dIncrement = metres;
    Publish(std::make_shared<SSX_CommandMessage<SSX_NudgeIncrementChangedCommand>>(eSX_NudgeIncrementChangedCommand,
                                                                                   command, GetController()));
}

// The button has already toggled when clicked() arrives. Pressing the step that is already chosen
// unchecks it, so this selects the small step, and the pair works as a switch.
void CVehicleDiagnosticsDialog::onButtonNudgeDistance1()
{
    SetNudgeDistance(pushButtonNudgeDistance1->isChecked());
    UpdateNudgeButtons();
}

// The mirror of the handler above: this button ending unchecked means the large step.
void CVehicleDiagnosticsDialog::onButtonNudgeDistance2()
{
    SetNudgeDistance(!pushButtonNudgeDistance2->isChecked());
    UpdateNudgeButtons();
}

// The event names the side and the controller but no distance; the step was sent ahead by
// SendNudgeIncrement().
void CVehicleDiagnosticsDialog::onButtonNudgeLeft()
{
    if (!pushButtonNudgeLeft->isEnabled())
        return;
    Publish(std::make_shared<SThreadedMessage>(kOperationEventMessage, GetController() == eSteeringPurposeVehicle
                                                                           ? CSteerlineControlPanel::kVehicleNudgeLeftEvent
                                                                           : CSteerlineControlPanel::kImplementNudgeLeftEvent));
}

// As the left nudge, with the event for the other side.
void CVehicleDiagnosticsDialog::onButtonNudgeRight()
{
    if (!pushButtonNudgeRight->isEnabled())
        return;
    Publish(std::make_shared<SThreadedMessage>(kOperationEventMessage,
                                               GetController() == eSteeringPurposeVehicle
                                                   ? CSteerlineControlPanel::kVehicleNudgeRightEvent
                                                   : CSteerlineControlPanel::kImplementNudgeRightEvent));
}

// One navigation message carries a fix for the vehicle and one for the implement. The one that
// belongs to the chosen controller is shown; when it is null the last status stays.
void CVehicleDiagnosticsDialog::OnNavData(SThreadedMessagePtr message)
{
    const auto* nav = static_cast<const SNavDataMessage*>(message.get());
    if (!nav)
        return;
    // Only a reference is taken, which is valid because the message is held for the whole call.
    const std::shared_ptr<const SGPSData>& fix =
        GetController() == eSteeringPurposeVehicle ? nav->m_pVehicleGPSData : nav->m_pImplementGPSData;
    if (fix)
        SetGPSStatus(fix->m_GPSQuality, fix->m_NumSatellites);
}

void CVehicleDiagnosticsDialog::SetGPSStatus(int quality, int count)
{
    // The fix's quality and its satellites, each said in words.
    QString text;
    // Fills the text it is given; when that stays empty the label says there is no GPS. The
    // satellite count is added either way, so the form starts out with 0 sats.
    CGPSStatusAssociation().GetQualityText(quality, text);
    if (text.isEmpty())
        text = tr("No GPS");
    textLabelGPSStatus->setText(text + ", " + tr("%1 sats").arg(count));
}

void CVehicleDiagnosticsDialog::SetPPSLed(bool on)
{
    textLabelPPSLED->setPixmap(on ? m_GreenLed : m_GreyLed);
}

// Called for each hydraulics report. From a grey LED, counts of 7, 8, 9, 9 give green, grey, green
// and then grey.
void CVehicleDiagnosticsDialog::OnPPSCount(int count)
{
    // A count that moves blinks the LED; one that stops leaves it grey.
    if (count != m_nLastPPSCount) {
        // The flag is true when the LED is off, which is why it is inverted for SetPPSLed().
        m_nLastPPSCount = count;
        m_bPPSBlink = !m_bPPSBlink;
    } else {
        m_bPPSBlink = true;
    }
    SetPPSLed(!m_bPPSBlink);
}

// Follows the controller's state with the engage buttons and the live readings. Comparing with the
// last report keeps the enabling to actual changes. The first report after a press of Engage is
// dropped whole, its warning and fault numbers included; being compared by value, these are picked
// up from the next report.
void CVehicleDiagnosticsDialog::OnStatus(const SSX_StatusInfo& status)
{
    if (m_bEngagePending) {
        // The report may predate the command: it must not undo the button.
        m_bEngagePending = false;
        // Forgetting the last state makes the next report count as a change if its word is not 0,
        // so the button and the controls are brought in line again.
        m_nLastControllerState = 0;
        return;
    }
    const int steering = status.m_StatusWord0;
    const int system = status.m_StatusWord1;
    const bool steeringChanged = steering != m_nLastControllerState;
    // Clears the remembered system state too, so that one which has not changed still reaches the
    // engage buttons below.
    if (steeringChanged)
        m_nLastSystemState = 0;
    if (steering == kSX_Steering) {
        if (system != m_nLastSystemState)
            SetEngageState(system, false, status.m_NoAutoReason);
        // Done only on the change into steering. Repeating it with each report would undo the
        // operator's own switching of the guidance controls through onButtonXTEHistory().
        if (steeringChanged) {
            EnableXTE(true);
            EnableHeadingError(true);
            EnableGuidanceControls(true);
        }
    } else {
        // While the controller does not steer, the buttons are disabled with each report; the
        // second argument overrules the system state.
        SetEngageState(system, true, status.m_NoAutoReason);
        if (steeringChanged) {
            EnableXTE(false);
            EnableHeadingError(false);
            EnableGuidanceControls(false);
        }
    }
    // Stored only after the comparisons above have used the old value.
    m_nLastControllerState = steering;
    // Numbers are passed on only when they change, which spares setting the style sheet again with
    // each report.
    if (status.m_WarningNumber != m_nLastWarning)
        SetWarningNumber(status.m_WarningNumber);
    if (status.m_FaultNumber != m_nLastFault)
        SetFaultNumber(status.m_FaultNumber);
}

// Turns the reported state into the look of both engage buttons. State 3 shows engaged, state 2
// with reason 0 shows ready, and anything else, such as state 2 with reason 4, shows that engaging
// is not possible.
void CVehicleDiagnosticsDialog::SetEngageState(int systemState, bool disable, int noAuto)
{
    // Stored ahead of the early return, so OnStatus() can compare states even while the buttons
    // follow another one.
    m_nLastSystemState = systemState;
    // The run screen's button, which these follow, is kept right by its
    // plugin from the same reports.
    if (m_bEngageFollows)
        return;
    for (CEngageButton* button : {m_pEngageGuidance, m_pEngageSteering}) {
        if (disable) {
            button->setEnabled(false);
            continue;
        }
        // A button that shows it cannot engage is still enabled; only the disable flag greys it.
        button->setEnabled(true);
        int state = CEngageButton::CANNOT_ENGAGE;
        if (systemState == kSystemEngaged)
            state = CEngageButton::ENGAGED;
        else if (systemState == kSystemReady && noAuto == 0)
            state = CEngageButton::NOT_ENGAGED;
        button->SetVehicleState(state);
    }
}

// Colours and enables the button and remembers the number for the comparison in OnStatus(). The
// log can be opened even at fault 0, since it is enabled whatever the number.
void CVehicleDiagnosticsDialog::SetFaultNumber(int number)
{
    SetBackground(pushButtonViewFaultLog, number);
    pushButtonViewFaultLog->setEnabled(true);
    m_nLastFault = number;
}

// The number is remembered for onButtonAckWarning(), which sends it back to the controller.
void CVehicleDiagnosticsDialog::SetWarningNumber(int number)
{
    SetBackground(pushButtonAckWarning, number);
    // Only a warning the controller reports can be shown again.
    pushButtonAckWarning->setEnabled(number > 0);
    m_nLastWarning = number;
}

// The flag kept here also decides whether AddXTEHistory() redraws the picture. The picture button
// itself is not in the list, so it can still be pressed to switch the controls on again.
void CVehicleDiagnosticsDialog::EnableGuidanceControls(bool enable)
{
    // The nudge increment's caption stays readable, as the other captions.
    m_bGuidanceControls = enable;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             pushButtonNudgeLeft, pushButtonNudgeRight, pushButtonNudgeDistance1, pushButtonNudgeDistance2,
             textLabelXTEHistory, textLabelXTEHistoryMin, textLabelXTEHistoryMid, textLabelXTEHistoryMax})
        widget->setEnabled(enable);
    pushButtonCreateABLine->setEnabled(false);
}

// Turns the steering override on or off and resets the angle to 0 in both cases, so no angle from
// an earlier use comes back. Switching off sends the disable command; switching on sends the
// angle, which is what enables the override.
void CVehicleDiagnosticsDialog::EnableOverride(bool enable)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{sliderOverrideSteeringAngle, pushButtonResetOverrideAngle,
                                                           textLabelSteeringAngleOverride, textLabelCmdOverride})
        widget->setEnabled(enable);
    // Must be set before SetOverrideAngle(), which reads this button to decide whether to send.
    // When turning off, that call then resets only the slider and the readout.
    pushButtonEnableOverride->setChecked(enable);
    if (!enable)
        SendOverrideOff();
    // On: the controller is sent angle 0 at once.
    SetOverrideAngle(0, true);
}

// The one place where the override angle changes. It stores the angle, which OnGuidance() shows as
// the desired one, and sends it only while the override is on. updateSlider is false when the
// slider itself brought the value.
void CVehicleDiagnosticsDialog::SetOverrideAngle(int degrees, bool updateSlider)
{
    m_nOverrideAngle = degrees;
    if (updateSlider) {
        // The form's own move is not the operator's: no second command.
        const QSignalBlocker blocker(sliderOverrideSteeringAngle);
        sliderOverrideSteeringAngle->setValue(degrees);
    }
    textLabelSteeringAngleOverride->setText(QString::asprintf("%6.1f deg", static_cast<double>(degrees)));
    if (pushButtonEnableOverride->isChecked())
        SendOverrideAngle(degrees);
}

// The enable command carries the angle, so the same command both starts the override and moves it.
void CVehicleDiagnosticsDialog::SendOverrideAngle(int degrees)
{
    if (GetController() == 0)
        return;
    SSX_SteeringAngleOverrideCommand command;
    command.m_fAngle = static_cast<float>(degrees);
    Publish(std::make_shared<SSX_CommandMessage<SSX_SteeringAngleOverrideCommand>>(
        eSX_SteeringAngleOverrideEnableCommand, command, GetController()));
}

// Needs no angle, only the controller it is meant for. init() also reaches it through
// EnableOverride(), where the missing controller stops it.
void CVehicleDiagnosticsDialog::SendOverrideOff()
{
    if (GetController() == 0)
        return;
    Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_SteeringAngleOverrideDisableCommand,
                                                        GetController()));
}

// Rounds the negative limit to the nearest 5. Integer division cuts toward zero, so 32 gives -34 /
// 5 * 5 = -30 and 33 gives -35 / 5 * 5 = -35. The caller has already limited the value to 0 up to
// 1000, which keeps the cast defined.
int CVehicleDiagnosticsDialog::OverrideLimitLow(float limit)
{
    return (static_cast<int>(-limit) - 2) / 5 * 5;
}

// The mirror of the low limit: 32 gives 30 and 33 gives 35. A limit under 3 gives 0 at both ends.
int CVehicleDiagnosticsDialog::OverrideLimitHigh(float limit)
{
    return (static_cast<int>(limit) + 2) / 5 * 5;
}

// The button has already toggled, so its state is what the operator asks for.
void CVehicleDiagnosticsDialog::onButtonEnableOverride()
{
    EnableOverride(pushButtonEnableOverride->isChecked());
}

// Back to 0 degrees without leaving the override: while it is on, the 0 is sent at once.
void CVehicleDiagnosticsDialog::onButtonResetOverrideSteeringAngle()
{
    if (pushButtonResetOverrideAngle->isEnabled())
        SetOverrideAngle(0, true);
}

// The slider already stands at this value, so it is not set again.
void CVehicleDiagnosticsDialog::onSteeringSliderOverrideAngleValueChanged(int value)
{
    SetOverrideAngle(value, false);
}

// Adapts the Steering page to the reported steering system and fills the Details page. The type is
// stored first because IsTurnRateSteering() reads it, here and for every later report.
void CVehicleDiagnosticsDialog::OnPlatform(const SSX_PlatformConfigurationInfo& platform)
{
    m_Platform = platform;
    m_nSteeringSystemType = platform.m_vtt;
    const int type = m_nSteeringSystemType;
    if (IsTurnRateSteering()) {
        groupBoxAngleYawRate->setTitle(QCoreApplication::translate("", "Turn Rate"));
        // The safety configuration sets these two ranges as well, so the report that comes last
        // decides.
        m_pDesiredSlider->setRange(-30, 30);
        m_pActualSlider->setRange(-30, 30);
        textLabelTurnDirection->hide();
        // Of the turn rate types only type 2 shows the valve pressures.
        groupBoxPressure->setVisible(type == 2);
    } else {
        groupBoxAngleYawRate->setTitle(QCoreApplication::translate("", "Steering Angle"));
        groupBoxPressure->hide();
        textLabelTurnDirection->show();
    }
    // Uses the record stored at the top, both for the list of items and for the flags that leave
    // items out.
    FillDetails();
}

// Switches pages. Button and box must belong together, since both are remembered and undone as a
// pair at the next switch.
void CVehicleDiagnosticsDialog::ShowPage(QPushButton* button, QGroupBox* box, const QString& name)
{
    SetTitle(m_Caption + " - " + name);
    // The old page is taken down before the new one is put up. When the open page's button is
    // pressed again, old and new are the same, and this order leaves it checked and visible.
    m_pCurrentButton->setChecked(false);
    m_pCurrentBox->hide();
    m_pCurrentButton = button;
    m_pCurrentBox = box;
    button->setChecked(true);
    box->show();
    SetPageFlags(box == groupBoxGuidance, box == groupBoxSteering, box == groupBoxDetails);
}

void CVehicleDiagnosticsDialog::onButtonGuidance()
{
    ShowPage(pushButtonGuidance, groupBoxGuidance, tr("Guidance"));
}

void CVehicleDiagnosticsDialog::onButtonSteering()
{
    ShowPage(pushButtonSteering, groupBoxSteering, tr("Steering"));
}

void CVehicleDiagnosticsDialog::onButtonDetails()
{
    ShowPage(pushButtonDetails, groupBoxDetails, tr("Details"));
}

// Ends the exec() in Run() with the accepted result; the clean-up follows when the form is
// destroyed.
void CVehicleDiagnosticsDialog::onButtonOK()
{
    accept();
}

// Asks for automatic steering on or off according to the state the button has just taken. The
// message names no controller.
void CVehicleDiagnosticsDialog::onButtonEngage()
{
    // A button that follows the run screen's handed the press to it; that
    // button's plugin asks for the engage or disengage.
    if (m_bEngageFollows)
        return;
    // The button changed its own state on release, before clicked().
    CEngageButton* button = pushButtonGuidance->isChecked() ? m_pEngageGuidance : m_pEngageSteering;
    // Engaged here means that this press asked for it, not that the controller has confirmed it.
    if (button->GetVehicleState() == CEngageButton::ENGAGED) {
        CProgramLog::Log(eLogDetail, "Button: %s", "Engage");
        Publish(std::make_shared<SThreadedMessage>(kCoreUIMessage, kAutoGuideOn));
    } else {
        CProgramLog::Log(eLogDetail, "Button: %s", "Disengage");
        Publish(std::make_shared<SThreadedMessage>(kCoreUIMessage, kAutoGuideOff));
    }
    // Makes OnStatus() drop the next report, which may still show the state before the press.
    m_bEngagePending = true;
}

// Only asks for the faults to be shown; the form displays no list itself.
void CVehicleDiagnosticsDialog::onButtonViewFaultLog()
{
    Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_RequestShowFaults,
                                                        GetController()));
}

void CVehicleDiagnosticsDialog::onButtonAckWarning()
{
    // Holds off both 0 and the starting -1, neither of which is a warning that could be shown.
    if (m_nLastWarning <= 0)
        return;
    SSX_PostWarningRequest request;
    request.m_nWarning = m_nLastWarning;
    Publish(std::make_shared<SSX_CommandMessage<SSX_PostWarningRequest>>(eSX_PostWarningRequest, request,
                                                                          GetController()));
}

namespace {

// Values handed to a bar are cut toward zero, as every integer readout.
int Cut(float value)
{
    // 12.9 becomes 12 and -12.9 becomes -12. A NaN, an infinity or a size of a million and more
    // becomes 0, because casting a float that does not fit an int is undefined.
    return std::isfinite(value) && std::fabs(value) < 1.0e6f ? static_cast<int>(value) : 0;
}

} // namespace

// The bars get whole numbers, but the direction compares the values as they came: 10.2 against
// 10.6 shows two equal bars and still reads Turning Left. Equal values, and a NaN on either side,
// read No Steering.
void CVehicleDiagnosticsDialog::SetPWM(float pwm1, float pwm2)
{
    progressBarPWM1->setValue(Cut(pwm1));
    progressBarPWM2->setValue(Cut(pwm2));
    if (pwm1 > pwm2)
        textLabelTurnDirection->setText(tr("Turning Right"));
    else if (pwm2 > pwm1)
        textLabelTurnDirection->setText(tr("Turning Left"));
    else
        textLabelTurnDirection->setText(tr("No Steering"));
}

// Types 2, 3 and 7 steer by turn rate, all others by wheel angle. The answer decides the unit of
// both sliders' texts, where the actual value comes from and how OnPlatform() sets up the page. It
// holds only as far as a platform record has arrived.
bool CVehicleDiagnosticsDialog::IsTurnRateSteering() const
{
    return m_nSteeringSystemType == 2 || m_nSteeringSystemType == 3 || m_nSteeringSystemType == 7;
}

// Spreads one guidance record over the Guidance and Steering pages. With turn rate steering it
// supplies both the desired and the actual value; otherwise only the desired angle, as the actual
// one comes with the hydraulics report.
void CVehicleDiagnosticsDialog::OnGuidance(const SSX_GuidanceInfo& guidance)
{
    if (IsTurnRateSteering()) {
        SetDesired(guidance.ROCmdYawRate);
        SetActual(guidance.ROFiltYawRate);
    } else if (pushButtonEnableOverride->isChecked()) {
        // The controller is steering to the operator's angle.
        SetDesired(static_cast<float>(m_nOverrideAngle));
    } else if (guidance.ROCmdSteeringAngle != kAngleNeverRead) {
        // Reached only when the angle was really read; otherwise the last desired value stays.
        SetDesired(guidance.ROCmdSteeringAngle);
    }
    SetDesiredPressures(guidance.ROCmdPressureLeft, guidance.ROCmdPressureRight);
    SetVehicleDirection(guidance.ROVehDirection);
    SetHeadingError(guidance.ROHeadingError);
    SetRoll(guidance.ROFiltRoll);
    // Written to the label and lightbar only while those are enabled, whereas the history below
    // records the error either way.
    SetXTE(static_cast<float>(guidance.ROXTE));
    AddXTEHistory(static_cast<float>(guidance.ROXTE));
}

void CVehicleDiagnosticsDialog::onButtonXTEHistory()
{
    // The operator may switch the guidance controls off and on again, but
    // only while the controller steers.
    if (m_nLastControllerState == kSX_Steering)
        EnableGuidanceControls(!m_bGuidanceControls);
}

void CVehicleDiagnosticsDialog::onButtonCreateAPlusLine()
{
    // The button is never enabled: creating a line from here is not offered.
}

// Stores an error in the ring on every call, but redraws only at each index divisible by 3 and
// only while the guidance controls are on. Errors recorded meanwhile appear with the next drawing.
void CVehicleDiagnosticsDialog::AddXTEHistory(float metres)
{
    // A garbled error is kept as none rather than spoiling the scale.
    m_XTEHistory[m_nXTEHistoryIndex] = std::isfinite(metres) ? metres : 0.0f;
    // After the step the index points at the oldest error, which is where DrawXTEHistory() starts.
    if (++m_nXTEHistoryIndex >= kXTEHistorySize)
        m_nXTEHistoryIndex = 0;
    if (m_XTEHistoryPicture.isNull() || !m_bGuidanceControls || m_nXTEHistoryIndex % 3 != 0)
        return;
    DrawXTEHistory();
    // The icon holds its own copy of the picture, so it must be set again after each drawing. The
    // painter has ended by then, as it is local to DrawXTEHistory().
    pushButtonXTEHistory->setIcon(QIcon(m_XTEHistoryPicture));
}

// Repaints the whole picture: background, centre line, a line an inch to either side and one mark
// for each stored error. The width stands for twice the largest recent error, so the scale changes
// from drawing to drawing and its labels are written along with it.
void CVehicleDiagnosticsDialog::DrawXTEHistory()
{
    const int w = pushButtonXTEHistory->width();
    const int h = pushButtonXTEHistory->height();
    const int centre = w / 2;
    QPainter painter(&m_XTEHistoryPicture);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(170, 170, 255));
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.drawLine(centre, 0, centre, h);
    // The scale follows the newest ten errors, never under 5 inches.
    float largest = 0.0f;
    // Walks back from the newest error, which lies just before the index; from index 0 it wraps to
    // the last place.
    for (int i = 1, j = m_nXTEHistoryIndex; i <= 10; ++i) {
        j = j == 0 ? kXTEHistorySize - 1 : j - 1;
        largest = std::max(largest, std::fabs(m_XTEHistory[j]));
    }
    if (largest < 0.127f)
        largest = 0.127f;
    // Whole pixels only; what the division leaves over stays free at the top.
    const int rowHeight = h / kXTEHistorySize;
    // Half the picture is the largest error. On a picture 120 wide with 0.2 m as the largest, a
    // metre is 120 / 0.4 = 300 pixels.
    const float perMetre = largest > 0.0f ? static_cast<float>(w) / (2.0f * largest) : 0.0f;
    SetXTEHistoryScale(largest);
    // In that example an inch is 7.62 pixels, cut to 7.
    const int inch = static_cast<int>(std::fabs(perMetre * 0.0254f));
    painter.drawLine(centre + inch, 0, centre + inch, h);
    painter.drawLine(centre - inch, 0, centre - inch, h);
    // Oldest at the bottom, newest at the top; errors to the right of the
    // line (positive) are drawn left of the centre, as the driver sees them.
    painter.setBrush(Qt::red);
    int y = h;
    // Starts at the index, the oldest error, and wraps round once through the ring.
    for (int i = 0, j = m_nXTEHistoryIndex; i < kXTEHistorySize; ++i, j = (j + 1) % kXTEHistorySize) {
        // The distance below is limited to the picture's width before the cast, so a huge error
        // still converts to a defined int and simply falls outside.
        const float v = m_XTEHistory[j];
        // Older errors than the newest ten may lie far off the picture.
        const int off = static_cast<int>(std::min(std::fabs(v * perMetre), static_cast<float>(w)));
        const int x = v >= 0.0f ? centre - off : centre + off;
        // A mark 4 pixels wide, centred on x, with a pixel left between the rows.
        painter.drawRect(x - 2, y - rowHeight, 4, rowHeight - 1);
        // Moves up one row, but never so far that the next mark would start above the picture.
        y = std::max(y - rowHeight, rowHeight);
    }
}

// Labels the ends of the history with the same distance, negative on the left and positive on the
// right. The limit of 1.0e6 m keeps both conversions inside an int: it is about 3.9e7 inches or
// 1.0e8 cm.
void CVehicleDiagnosticsDialog::SetXTEHistoryScale(float metres)
{
    // Kept to what a label can say: a garbled scale must not overflow.
    const double m = std::isfinite(metres) ? std::min(std::fabs(static_cast<double>(metres)), 1.0e6) : 0.0;
    textLabelXTEHistoryMid->setText(QStringLiteral("0"));
    if (PreferenceAccess::UnitsSystem() != 0) {
        // Inches are rounded to the nearest by the 0.5, while centimetres below are cut. The
        // smallest scale of 0.127 m therefore reads 5 inches, but 12 cm.
        const double inches = 12.0 * 3.28083333333;
        textLabelXTEHistoryMin->setText(QString::asprintf("%d\"", static_cast<int>(-(m * inches + 0.5))));
        textLabelXTEHistoryMax->setText(QString::asprintf("%d\"", static_cast<int>(m * inches + 0.5)));
    } else {
        textLabelXTEHistoryMin->setText(QString::asprintf("%d cm", static_cast<int>(m * -100.0)));
        textLabelXTEHistoryMax->setText(QString::asprintf("%d cm", static_cast<int>(m * 100.0)));
    }
}

// Writes to each widget only while it is enabled, so a disabled one keeps its last reading,
// greyed. Whether the page is visible does not matter: a hidden page is kept up to date.
void CVehicleDiagnosticsDialog::SetXTE(float metres)
{
    if (textLabelXTE->isEnabled())
        textLabelXTE->setText(CrossTrackText(metres));
    if (m_pLightbar->isEnabled()) {
        // Metres times lamps per metre; Cut() then drops the fraction, so an error smaller than
        // one spacing gives offset 0.
        const float position = m_fLightbarScale * metres;
        // A garbled error must not become an undefined conversion.
        if (std::isfinite(position) && std::fabs(position) < 1.0e6f)
            m_pLightbar->SetPrimaryOffset(Cut(position));
    }
}

void CVehicleDiagnosticsDialog::EnableXTE(bool enable)
{
    // The caption stays readable: the grey of a disabled text stands out
    // under 4:1 from the form. Its reading shows whether it is live.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pLightbar, textLabelXTE})
        widget->setEnabled(enable);
}

// Tested separately for dial and text, as in SetXTE(). The dial takes whole degrees, the text
// shows tenths: -3.7 sets the dial to -3 and reads -3.7.
void CVehicleDiagnosticsDialog::SetHeadingError(float degrees)
{
    if (m_pHeadingErrorDial->isEnabled())
        m_pHeadingErrorDial->setValue(Cut(degrees));
    if (textLabelHeadingError->isEnabled())
        textLabelHeadingError->setText(QString::asprintf("%6.1f deg", static_cast<double>(degrees)));
}

// The caption is left out, as with the cross-track error, so it stays readable.
void CVehicleDiagnosticsDialog::EnableHeadingError(bool enable)
{
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_pHeadingErrorDial, textLabelHeadingError})
        widget->setEnabled(enable);
}

// Not tied to steering: the roll is shown with every guidance record.
void CVehicleDiagnosticsDialog::SetRoll(float degrees)
{
    m_pRollDial->setValue(Cut(degrees));
    textLabelRoll->setText(QString::asprintf("%6.1f deg", static_cast<double>(degrees)));
}

// The slider holds whole numbers and stops at the ends of its range, while the text gives the
// value as reported. With a range of 30, a value of 42.5 puts the slider at 30 and still reads
// 42.5.
void CVehicleDiagnosticsDialog::SetDesired(float value)
{
    m_pDesiredSlider->setValue(Cut(value));
    textLabelCmdAngleYawRate->setText(AngleOrTurnRate(value));
}

// Fed by the hydraulics report for wheel angles and by OnGuidance() for turn rates, never by both
// for one steering type.
void CVehicleDiagnosticsDialog::SetActual(float value)
{
    m_pActualSlider->setValue(Cut(value));
    textLabelMeasAngleYawRate->setText(AngleOrTurnRate(value));
}

QString CVehicleDiagnosticsDialog::AngleOrTurnRate(float value) const
{
    // Degrees of the steering angle, or degrees a second of the turn rate, as
    // the roll and the IMU's rates beside them are written.
    return QString::asprintf(IsTurnRateSteering() ? "%6.1f d/s" : "%6.1f deg", static_cast<double>(value));
}

// The bars take the psi as reported and the texts the driver's unit, so a bar's length does not
// depend on the chosen units.
void CVehicleDiagnosticsDialog::SetDesiredPressures(float left, float right)
{
    progressBarCmdPressure1->setValue(Cut(left));
    progressBarCmdPressure2->setValue(Cut(right));
    textLabelCmdPressure1->setText(PressureText(left));
    textLabelCmdPressure2->setText(PressureText(right));
}

// As the desired pressures, but from the hydraulics report instead of the guidance record.
void CVehicleDiagnosticsDialog::SetActualPressures(float left, float right)
{
    progressBarMeasPressure1->setValue(Cut(left));
    progressBarMeasPressure2->setValue(Cut(right));
    textLabelMeasPressure1->setText(PressureText(left));
    textLabelMeasPressure2->setText(PressureText(right));
}

// ---- details page ----------------------------------------------------------

namespace {

// Indexed by the item number in the platform record, so the order must not change and a new item
// needs its name at its own place. FillDetails() passes over blank names. A name alone shows
// nothing: item 14 has one, but no case in SetDetailItem(), and gets no box. The macro only marks
// the text for translation; DetailItemName() translates it, with the class name as context.
const char* const kDetailItemNames[CVehicleDiagnosticsDialog::kDetailItems] = {
    "", "", "", "", "",
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Steering Angle"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Wheel Speed"),
    "",
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Engine RPM"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Manual Override"),
    "",
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Pressure Right"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Pressure Left"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Gear Lever"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Implement Position"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Gear Lever"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Steering Fault"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Output Balance"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Remote Engage"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Gear Lever"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Gear Lever"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Neutral Sense"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Neutral Sense"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Manual Override"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "OPS Switch"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Steering Fault"),
    "", "",
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Steering Angle"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Manual Override"),
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Manual Override"),
    "", "", "",
    QT_TRANSLATE_NOOP("CVehicleDiagnosticsDialog", "Steering Angle"),
};

// The format must take exactly one floating-point value, since asprintf() cannot check what it is
// given.
QString Reading(const char* format, float value)
{
    return QString::asprintf(format, static_cast<double>(value));
}

// A flag in the scaled value label: red when set, blue when not. A set
// flag's word is black: the form's yellow does not stand out from the red
// (3.7:1), black does (5.3:1); a clear flag keeps the box's own colour.
void ShowFlag(QLabel* label, bool on, const QString& onText, const QString& offText)
{
    label->setText(on ? onText : offText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, on ? QColor(255, 0, 0) : QColor(50, 82, 143));
    // The clear flag's text colour comes from the parent box, because the label's own palette may
    // still hold the black of a flag that was set before.
    const QWidget* box = label->parentWidget();
    palette.setColor(QPalette::WindowText,
                     on ? QColor(Qt::black) : (box ? box->palette() : label->palette()).color(QPalette::WindowText));
    label->setPalette(palette);
}

} // namespace

// Numbers outside the table give an empty name, so a garbled item cannot read past its end.
QString CVehicleDiagnosticsDialog::DetailItemName(int item)
{
    if (item < 0 || item >= kDetailItems)
        return QString();
    return tr(kDetailItemNames[item]);
}

// Writes one item into the four labels of a slot, the raw value from the raw sensor record and the
// scaled one from the hydraulics record. It returns false when this platform does not show the
// item, and FillDetails() then gives the slot to the next one. Before the first reports it shows
// what the stored records start with.
bool CVehicleDiagnosticsDialog::SetDetailItem(int item, QLabel* rawCaption, QLabel* scaledCaption, QLabel* rawValue,
                                              QLabel* scaledValue)
{
    // Set afresh each time, because a slot may have held a steering angle before, whose caption
    // can be Angle.
    rawCaption->setText(tr("Raw"));
    scaledCaption->setText(tr("Scaled"));
    const SSX_RawSensorInfo& r = m_RawSensors;
    const SSX_SensorHydraulicsInfo& h = m_Hydraulics;
    const QString active = tr("Active"), notActive = tr("Not Active"), none = tr("n/a");
    // A value other than 0 in these platform fields takes the items concerned off the page.
    const bool wheelSpeedOff = m_Platform.m_lso != 0;
    const bool gearLeverOff = m_Platform.m_vde != 0;
    switch (item) {
    // Several item numbers lead to the same reading; here and in the groups below they differ only
    // in the number the platform lists.
    case 5:
    case 28:
    case 34:
        rawValue->setText(Reading("%6.1f V", r.m_SteeringAngle));
        scaledValue->setText(Reading("%6.1f deg", h.m_MeasSteeringAngle));
        if (m_Platform.m_sge != 0)
            scaledCaption->setText(tr("Angle"));
        return true;
    case 6:
        if (wheelSpeedOff)
            return false;
        rawValue->setText(Reading("%6.1f Hz", r.m_WheelSpeed));
        // Formatted by the same function as the Guidance page's speed, so both use the driver's
        // units.
        scaledValue->setText(SpeedText(h.m_WheelSpeed));
        return true;
    case 8:
        rawValue->setText(Reading("%6.1f Hz", r.m_EngineRPM));
        scaledValue->setText(Reading("%6.1f rpm", h.m_EngineRPM));
        return true;
    case 9:
    case 23:
    case 29:
    case 30:
        rawValue->setText(Reading("%6.1f V", r.m_ManualOverride));
        ShowFlag(scaledValue, h.m_ManualOverride != 0, active, notActive);
        return true;
    case 11:
        rawValue->setText(Reading("%6.1f V", r.m_PumpPressureRight));
        scaledValue->setText(PressureText(h.m_PumpPressureRight));
        return true;
    case 12:
        rawValue->setText(Reading("%6.1f V", r.m_PumpPressureLeft));
        scaledValue->setText(PressureText(h.m_PumpPressureLeft));
        return true;
    case 13:
    case 15:
    case 19:
    case 20: {
        if (gearLeverOff)
            return false;
        rawValue->setText(Reading("%6.1f V", r.m_GearLever));
        // Only the low byte is the lever's code; bits above it are dropped.
        const int code = h.m_GearLever & 0xff;
        scaledValue->setText(code == 1 ? tr("Forward") : code == 2 ? tr("Neutral") : code == 3 ? tr("Reverse")
                                                                                             : tr("Unknown"));
        return true;
    }
    case 16:
        // Gets its box all the same, so the operator sees that the platform lists the item.
        rawValue->setText(tr("Not Supported"));
        scaledValue->setText(none);
        return true;
    case 17:
        rawValue->setText(Reading("%6.1f V", r.m_OutputBalance));
        scaledValue->setText(none);
        return true;
    case 18:
        rawValue->setText(Reading("%6.1f V", r.m_RemoteEngageSwitch));
        ShowFlag(scaledValue, h.m_RemoteEngageSwitch != 0, active, notActive);
        return true;
    case 21:
    case 22:
        // The neutral sense goes by the same platform field as the wheel speed, so the two appear
        // and vanish together.
        if (wheelSpeedOff)
            return false;
        rawValue->setText(none);
        ShowFlag(scaledValue, h.m_NeutralSense != 0, tr("In Neutral"), tr("Not Neutral"));
        return true;
    case 24:
        rawValue->setText(Reading("%6.1f V", r.m_OpsSwitch));
        ShowFlag(scaledValue, h.m_OpsSwitch != 0, active, notActive);
        return true;
    case 25:
        rawValue->setText(Reading("%6.1f V", r.m_SteeringFaultAnalog));
        scaledValue->setText(none);
        return true;
    // Items without a case are refused here, even when the table has a name for them.
    default:
        return false;
    }
}

// Gives the detail boxes to the items of the platform record, in its order. j moves on only when
// an item is really shown, so a refused one leaves no gap: for items 5, 6, 8 with the wheel speed
// off, 5 takes the first box and 8 the second.
void CVehicleDiagnosticsDialog::FillDetails()
{
    int j = 0;
    for (const std::int32_t item : m_Platform.m_ei) {
        // Items beyond the eight boxes are not shown.
        if (j >= kDetailSlots)
            break;
        if (item < 1 || item >= kDetailItems || DetailItemName(item).isEmpty())
            continue;
        SDetailSlot& slot = m_Details[j];
        // Written before it is known whether the item can be shown. If not, the next item
        // overwrites it, or the loop at the end clears it.
        slot.item = item;
        slot.box->setTitle(DetailItemName(item));
        // After the title, because the least width it measures depends on the text.
        FitDetailTitle(slot.box);
        if (SetDetailItem(item, slot.rawCaption, slot.scaledCaption, slot.rawValue, slot.scaledValue)) {
            slot.box->show();
            ++j;
        }
    }
    // A record listing fewer items than the last one leaves no box of the
    // last one behind.
    for (; j < kDetailSlots; ++j) {
        // Item 0 marks a free slot, which RefreshDetails() passes over.
        m_Details[j].item = 0;
        m_Details[j].box->hide();
    }
}

// Writes new values into the slots that FillDetails() assigned, without moving or hiding boxes.
// Before the first platform record there is nothing to refresh.
void CVehicleDiagnosticsDialog::RefreshDetails()
{
    for (SDetailSlot& slot : m_Details)
        if (slot.item != 0)
            SetDetailItem(slot.item, slot.rawCaption, slot.scaledCaption, slot.rawValue, slot.scaledValue);
}

// The accelerometer's labels are the first three of the raw array.
void CVehicleDiagnosticsDialog::SetAccelerometerVoltages(float x, float y, float z)
{
    for (int i = 0; i < 3; ++i)
        m_pImuRaw[i]->setText(Reading("%5.2f V", i == 0 ? x : i == 1 ? y : z));
}

// The same three places in the scaled array, in g.
void CVehicleDiagnosticsDialog::SetAccelerations(float x, float y, float z)
{
    for (int i = 0; i < 3; ++i)
        m_pImuScaled[i]->setText(Reading("%5.2f g", i == 0 ? x : i == 1 ? y : z));
}

// The gyro's labels follow the accelerometer's, hence the offset of 3.
void CVehicleDiagnosticsDialog::SetGyroVoltages(float x, float y, float z)
{
    for (int i = 0; i < 3; ++i)
        m_pImuRaw[3 + i]->setText(Reading("%5.2f V", i == 0 ? x : i == 1 ? y : z));
}

// Degrees per second, at the gyro's places in the scaled array.
void CVehicleDiagnosticsDialog::SetTurnRates(float x, float y, float z)
{
    for (int i = 0; i < 3; ++i)
        m_pImuScaled[3 + i]->setText(Reading("%5.2f d/s", i == 0 ? x : i == 1 ? y : z));
}

// Comes with the hydraulics report, not with the IMU's, although it is shown in the same box.
void CVehicleDiagnosticsDialog::SetVehicleVoltage(float volts)
{
    textLabelVehicleVoltageRaw->setText(Reading("%6.1f V", volts));
}
