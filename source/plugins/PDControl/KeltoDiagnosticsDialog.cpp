/*
 * Runs a fixed-size form that shows a controller's live state: channel rates, implement state,
 * speed, supply voltages and one chosen group of sensors. setKeltoController() starts the work: it
 * switches the manager into diagnostics mode, asks it for the chosen sensor group and starts the
 * refresh timer. On a tick updateDiagnosticValues() copies one snapshot into m_view, and the
 * display methods draw from that copy without going back to the manager. The combo box index
 * decides both which sensor data is requested and which method fills the sensor list, so the two
 * switches and the combo's texts have to keep the same order. destroy() ends the reporting and
 * stops the timer.
 */
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"

#include "plugins/PDControl/KeltoErrorHistory.h"
#include "plugins/PDControl/KeltoSubscriptions.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/ProductKinds.h"
#include "plugins/PDControl/SpeedSources.h"

#include "core/Preferences/PreferenceAccess.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

// Indexed directly by a hopper's levelState, so displayHopperInfo() checks for 0..3 before it
// looks here. The macro merely marks the texts for translation; the lookup happens in Tr() when a
// text is shown.
const char* const g_hopperLevelTexts[4] = {
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "0 - OK"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "1 - Empty"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "2 - Error"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "3 - Undefined"),
};

// The combo box is filled in this order, and updateSensorSelection() and displaySensorInfo()
// switch on the resulting index. Moving an entry means moving the cases in both.
const char* const g_sensorKindTexts[4] = {
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "Hopper"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "Pressure"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "RPM"),
    QT_TRANSLATE_NOOP("KeltoDiagnosticsDialog", "Liquid Pressure"),
};

namespace {

// The context has to match the one in the QT_TRANSLATE_NOOP tables above, or their texts would be
// looked up in vain and appear untranslated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoDiagnosticsDialog", text);
}

// The value the manager holds for "not reported yet".
constexpr double kUnsetValue = 1e308;
// Supply limits; the limits themselves are in range.
constexpr double kSensorVoltsLow = 7.5;
constexpr double kSensorVoltsHigh = 8.5;
// Applies to both signs: a ground reading alarms above 1.5 V and below -1.5 V.
constexpr double kGroundVoltsLimit = 1.5;
// Used to place the 5 psi threshold in pressureText(), not to convert the value shown.
constexpr double kKiloPascalsPerPsi = 6.894757;
// Has to equal the number of captions set in init() and of cells built for a row in
// displayChannelInfo().
constexpr int kChannelColumns = 8;
constexpr int kFirstColumnWidth = 35;
// A rate text longer than this is an unset or absurd value.
constexpr int kLongestRateText = 20;
// A supply voltage out of its range: black on a red face. Red text stands
// out barely 1.5:1 from the form's blue; black on the red over 5:1.
const QColor kAlarmFace(255, 0, 0);
const QColor kAlarmText(0, 0, 0);

// Paints or removes the red face behind a label. It changes the background role alone, so the text
// colour set beforehand by setLableStyleText() survives.
void ShowAlarmFace(QLabel* label, bool alarm)
{
    if (!label)
        return;
    // Without an alarm the label takes back its parent's background colour; a label without a
    // parent falls back on its own.
    const QWidget* behind = label->parentWidget() ? label->parentWidget() : label;
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, alarm ? kAlarmFace : behind->palette().color(QPalette::Window));
    label->setPalette(palette);
    // A QLabel does not paint its Window colour unless auto-fill is on, so this switch is what
    // makes the red face visible and lets the form show through again afterwards.
    label->setAutoFillBackground(alarm);
}

// The units the form formats speed and pressure in.
const CUnitsConverter& Units()
{
    static const CUnitsConverter fallback;
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    return units ? *units : fallback;
}

// A voltage with six significant digits and its unit, as the labels start.
QString Volts(double volts)
{
    // Trailing zeros are dropped by the 'g' format: 12.0 gives "12" and 12.34567 gives "12.3457".
    return WithUnitName(QString::number(volts, 'g', 6), u"V");
}

// A channel's rate in the display unit, or the raw value in the channel's
// own unit when it does not make a sensible number.
QString RateText(double value, const CUnit& channelUnit, const CUnit& displayUnit)
{
    // Converts first and judges the result afterwards, since a finite rate can still overflow in
    // the conversion. An unset rate of 1e308 that comes out infinite or longer than 20 characters
    // is shown unconverted as "1e+308" with the channel's own unit.
    const double shown = channelUnit.Convert(displayUnit, value);
    QString text = kFormat2Dp3Sig.Format(shown);
    // Removes a decimal point left without digits behind it, so that "150." reads "150".
    if (text.endsWith('.'))
        text.chop(1);
    if (std::isfinite(shown) && text.size() <= kLongestRateText)
        return WithUnitName(text, QString::fromLatin1(displayUnit.GetName()));
    return WithUnitName(QString::number(value, 'g', 6), QString::fromLatin1(channelUnit.GetName()));
}

// The display unit of a channel type's rates (the unit without a name for
// a type that has no rate).
CUnit DisplayUnit(int channelType)
{
    // Lets just the five types that have a rate reach GetDisplayRateUnit(); other values, -1 among
    // them, get kUnitNone.
    switch (channelType) {
    case ProductKinds::eChannelSeed:
    case ProductKinds::eChannelGranularSeed:
    case ProductKinds::eChannelLiquid:
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: return CKelto::GetDisplayRateUnit(channelType);
    default: return kUnitNone;
    }
}

// The group's icon, read from its file once.
const QIcon& SensorIcon(int kind)
{
    // The array's order is its own, not that of the sensor kinds, so the switch below does the
    // matching. Being local, the icons are loaded at the first call and not at program start. An
    // unknown kind gets the hopper icon.
    static const QIcon icons[] = {QIcon(CPDSensor::GetTypeIcon(CPDSensor::eHopperLevel)),
                                  QIcon(CPDSensor::GetTypeIcon(CPDSensor::eRpm)),
                                  QIcon(CPDSensor::GetTypeIcon(CPDSensor::ePressure)),
                                  QIcon(CPDSensor::GetTypeIcon(CPDSensor::eLiquidPressure))};
    switch (kind) {
    case CPDSensor::eRpm: return icons[1];
    case CPDSensor::ePressure: return icons[2];
    case CPDSensor::eLiquidPressure: return icons[3];
    default: return icons[0];
    }
}

// Values other than 0 and 1 count as not known, so a state that has not been reported is not
// mistaken for raised.
QString ImplementText(int workState)
{
    switch (workState) {
    case 0: return Tr("Raised");
    case 1: return Tr("Down");
    default: return Tr("Unknown");
    }
}

// The list's width inside its frame, less a vertical scroll bar.
int ListRoom(const QTreeWidget* list)
{
    // The scroll bar's width is taken off whether or not the bar is showing, so columns sized to
    // this room still fit when one appears.
    return list->width() - 2 * list->frameWidth() -
           list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

// Columns from `first` on each as wide as its caption needs, the room the
// columns before them leave shared out among them.
void ShareTheRest(QTreeWidget* list, int first)
{
    QHeaderView* columns = list->header();
    const int count = list->columnCount();
    // Nothing is left to share, and the division below would be by zero. displayChannelInfo() gets
    // here with first = 8 once it has fitted columns 1 to 7.
    if (first >= count)
        return;
    int room = ListRoom(list);
    for (int c = 0; c < first; ++c)
        room -= list->columnWidth(c);
    int needed = 0;
    for (int c = first; c < count; ++c)
        needed += columns->sectionSizeHint(c);
    // With 565 pixels of room and seven captions needing 420, the spare 145 gives 20 pixels to a
    // column and the last 5 stay unused. When the captions need more than the room, the share is 0
    // and they keep their full width, even if the list then has to scroll sideways.
    const int share = std::max(0, room - needed) / (count - first);
    for (int c = first; c < count; ++c)
        list->setColumnWidth(c, columns->sectionSizeHint(c) + share);
}

// A column as wide as its widest text and a blank on either side: the
// columns are centred, so two neighbours' values stay two blanks apart.
void FitColumn(QTreeWidget* list, int column)
{
    // Starting from the contents again keeps the two blanks from adding up when the same column is
    // fitted on later refreshes.
    list->resizeColumnToContents(column);
    const int blank = QFontMetrics(list->font()).horizontalAdvance(QLatin1Char(' '));
    list->setColumnWidth(column, list->columnWidth(column) + 2 * blank);
}

} // namespace

// The order matters: languageChange() writes to the widgets buildWidgets() creates, and init()
// then replaces the placeholder captions and fills the combo box. No manager is attached yet, so
// nothing is polled until setKeltoController() is called.
KeltoDiagnosticsDialog::KeltoDiagnosticsDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoDiagnosticsDialog", false)
{
    setFixedSize(640, 480);
    buildWidgets();
    languageChange();
    connect(okButton, &QPushButton::clicked, this, &KeltoDiagnosticsDialog::onOkClick);
    // textActivated is sent for a choice made by the user, not for setCurrentIndex(), so filling
    // the combo box in init() does not run the slot.
    connect(comboSensor, &QComboBox::textActivated, this, &KeltoDiagnosticsDialog::comboSensor_activated);
    connect(viewFaultLogButton, &QPushButton::clicked, this, &KeltoDiagnosticsDialog::onViewFaultLogClick);
    init();
}

// Ends the reporting along with the dialog. A manager handed over earlier must therefore still
// exist when the dialog is destroyed.
KeltoDiagnosticsDialog::~KeltoDiagnosticsDialog()
{
    destroy();
}

void KeltoDiagnosticsDialog::buildWidgets()
{
    // Plain text keeps Qt from reading a value that contains markup characters as rich text.
    auto label = [this](QWidget* parent, const char* objectName, int x, int y, int w, int h) {
        auto* l = new QLabel(parent);
        l->setObjectName(objectName);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, h);
        return l;
    };
    const int top = kTitleHeight + 6;
    labelWSMT_2 = label(this, "labelWSMT_2", 10, top, 150, 24);
    labelWSMT = label(this, "labelWSMT", 160, top, 470, 24);
    labelFirmwareID_2 = label(this, "labelFirmwareID_2", 10, top + 26, 150, 24);
    labelFirmwareID = label(this, "labelFirmwareID", 160, top + 26, 470, 24);

    listChannels = new QTreeWidget(this);
    listChannels->setObjectName("listChannels");
    // Tall enough for its header and four channel rows in the display's
    // style, so the last channel stands whole without a scroll bar.
    listChannels->setGeometry(10, top + 54, 620, 130);
    listChannels->setRootIsDecorated(false);
    listChannels->setSelectionMode(QAbstractItemView::NoSelection);
    listChannels->setFocusPolicy(Qt::NoFocus);

    // The channel list ends at top + 184, which leaves a gap of 4 pixels above the lower half.
    const int lower = top + 188;
    labelImplement = label(this, "labelImplement", 10, lower, 140, 24);
    labelImplementVal = label(this, "labelImplementVal", 150, lower, 240, 24);
    labelSpeed_2 = label(this, "labelSpeed_2", 10, lower + 26, 140, 24);
    labelSpeed = label(this, "labelSpeed", 150, lower + 26, 250, 24);
    labelSensorStatus = label(this, "labelSensorStatus", 10, lower + 54, 140, 28);
    comboSensor = new QComboBox(this);
    comboSensor->setObjectName("comboSensor");
    comboSensor->setGeometry(150, lower + 54, 200, 28);

    listSensor = new QTreeWidget(this);
    listSensor->setObjectName("listSensor");
    // The height is worked out from the bottom edge: the list and the voltage group both end at y
    // = 414, 6 pixels above the buttons at 420. Moving the upper rows thus shrinks these two
    // instead of pushing them over the buttons.
    listSensor->setGeometry(10, lower + 86, 390, 414 - (lower + 86));
    listSensor->setRootIsDecorated(false);
    listSensor->setSelectionMode(QAbstractItemView::NoSelection);
    listSensor->setFocusPolicy(Qt::NoFocus);

    groupBox26 = new QGroupBox(this);
    groupBox26->setObjectName("groupBox26");
    groupBox26->setGeometry(410, lower, 220, 414 - lower);
    const int rowPitch = 34;
    // Positions from here on are relative to the group box, not to the dialog.
    labelSolenVolt_2 = label(groupBox26, "labelSolenVolt_2", 10, 28, 90, 26);
    labelSolenVolt = label(groupBox26, "labelSolenVolt", 100, 28, 110, 26);
    labelECUVolt_2 = label(groupBox26, "labelECUVolt_2", 10, 28 + rowPitch, 90, 26);
    labelECUVolt = label(groupBox26, "labelECUVolt", 100, 28 + rowPitch, 110, 26);
    labelSensorVolt_2 = label(groupBox26, "labelSensorVolt_2", 10, 28 + 2 * rowPitch, 90, 26);
    labelSensorVolt = label(groupBox26, "labelSensorVolt", 100, 28 + 2 * rowPitch, 110, 26);
    labelGroundVolt_2 = label(groupBox26, "labelGroundVolt_2", 10, 28 + 3 * rowPitch, 90, 26);
    labelGroundVolt = label(groupBox26, "labelGroundVolt", 100, 28 + 3 * rowPitch, 110, 26);

    viewFaultLogButton = new QPushButton(this);
    viewFaultLogButton->setObjectName("viewFaultLogButton");
    viewFaultLogButton->setGeometry(10, 420, 170, 50);
    okButton = new QPushButton(this);
    okButton->setObjectName("okButton");
    okButton->setGeometry(510, 420, 120, 50);
    okButton->setDefault(true);

    // Created idle; setKeltoController() starts it. As a child of the dialog it outlives the
    // destructor's body, so destroy() can still stop it there.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName("refreshTimer");
}

// Sets the fixed captions and empties the value labels, which the next refresh fills again. The
// "Column 1" headers are placeholders that init() overwrites, so init() has to run after this.
void KeltoDiagnosticsDialog::languageChange()
{
    setWindowTitle(Tr("Kelto Diagnostics"));
    labelWSMT_2->setText(Tr("WSMT Type:"));
    labelWSMT->clear();
    labelFirmwareID_2->setText(Tr("Firmware Version:"));
    labelFirmwareID->clear();
    listChannels->setHeaderLabels(QStringList() << Tr("Column 1"));
    labelImplement->setText(Tr("Implement State:"));
    labelImplementVal->clear();
    labelSpeed_2->setText(Tr("Speed:"));
    labelSpeed->clear();
    labelSensorStatus->setText(Tr("Sensor Status:"));
    listSensor->setHeaderLabels(QStringList() << Tr("Column 1"));
    groupBox26->setTitle(Tr("Voltages(V)"));
    labelSolenVolt_2->setText(Tr("Solenoid"));
    labelECUVolt_2->setText(Tr("ECU"));
    labelSensorVolt_2->setText(Tr("Sensor"));
    labelGroundVolt_2->setText(Tr("Ground"));
    for (QLabel* value : {labelSolenVolt, labelECUVolt, labelSensorVolt, labelGroundVolt})
        value->setText(Tr("0 V"));
    viewFaultLogButton->setText(Tr("View Fault Log"));
    okButton->setText(Tr("OK"));
}

void KeltoDiagnosticsDialog::init()
{
    // Must be null before the first setKeltoController() call, which would otherwise try to end
    // the reporting of a previous manager.
    m_pKelto = nullptr;
    SetTitle("Multi-Application Control Diagnostics");

    QStringList captions;
    captions << Tr("CH") << Tr("Target") << Tr("Actual") << Tr("Raw Rate") << Tr("RPM") << Tr("PWM")
             << Tr("Pulse Count") << Tr("Freq(Hz)");
    listChannels->setColumnCount(kChannelColumns);
    listChannels->setHeaderLabels(captions);
    listChannels->setColumnWidth(0, kFirstColumnWidth);
    QTreeWidgetItem* header = listChannels->headerItem();
    for (int c = 0; c < kChannelColumns; ++c)
        header->setTextAlignment(c, Qt::AlignCenter);
    listChannels->header()->setSectionsClickable(false);
    listChannels->header()->setSectionsMovable(false);
    // A stretched last section would override the widths that ShareTheRest() hands out.
    listChannels->header()->setStretchLastSection(false);
    // Every caption whole and every column in view: each column as wide as
    // its caption needs, the room left over shared out among them.
    ShareTheRest(listChannels, 1);

    listSensor->setColumnCount(2);
    listSensor->setHeaderLabels(QStringList() << QString() << QString());
    listSensor->setHeaderHidden(true);
    listSensor->header()->setStretchLastSection(false);
    // Column 0 follows the sensor names by itself. Column 1 cannot be dragged and gets its width
    // from adjustSensorInfoColumnWidth().
    listSensor->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    listSensor->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    listSensor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    comboSensor->clear();
    for (const char* text : g_sensorKindTexts)
        comboSensor->addItem(Tr(text));
    comboSensor->setCurrentIndex(0);

    connect(m_refreshTimer, &QTimer::timeout, this, &KeltoDiagnosticsDialog::updateDiagnosticValues);
}

// Undoes setKeltoController(): diagnostics mode goes off, the sensor group goes back to 0 and the
// timer stops. Clearing the pointer makes a second call harmless, and a tick that still arrives
// returns at once.
void KeltoDiagnosticsDialog::destroy()
{
    if (m_pKelto) {
        m_pKelto->SetDiagnosticsMode(false);
        m_pKelto->SelectSensorData(0);
    }
    m_pKelto = nullptr;
    if (m_refreshTimer)
        m_refreshTimer->stop();
}

void KeltoDiagnosticsDialog::setKeltoController(CKelto* kelto)
{
    // The sensor counts are read from the configuration at this point and kept; the periodic
    // refresh does not read them again.
    m_moduleTotals = CKeltoConfig().GetModuleTotals();
    // A second manager handed over ends the reporting of the first.
    if (m_pKelto && m_pKelto != kelto) {
        // Has to come before m_pKelto is overwritten, as the old manager cannot be reached
        // afterwards. Handing over the same manager again skips this, so its reporting is not
        // interrupted.
        m_pKelto->SetDiagnosticsMode(false);
        m_pKelto->SelectSensorData(0);
    }
    m_pKelto = kelto;
    // The timer runs even with a null manager, in which case its ticks return early. Nothing is
    // drawn here, so the first values appear after one interval.
    m_refreshTimer->start(kRefreshMs);
    if (m_pKelto)
        m_pKelto->SetDiagnosticsMode(true);
    // Comes after the new pointer is stored, so that the request for the group now chosen in the
    // combo box reaches the new manager.
    updateSensorSelection();
}

void KeltoDiagnosticsDialog::updateSensorSelection()
{
    // Stays 0 when the combo box has no valid index, the same value destroy() passes to end the
    // selection.
    int group = 0;
    switch (comboSensor->currentIndex()) {
    case 0: group = CKeltoSubscriptions::eHopperDataElement; break;
    case 1: group = CKeltoSubscriptions::ePressureDataElement; break;
    case 2: group = CKeltoSubscriptions::eRPMDataElement; break;
    case 3: group = CKeltoSubscriptions::eLiquidPressureDataElement; break;
    default: break;
    }
    if (m_pKelto)
        m_pKelto->SelectSensorData(group);
}

// Takes a snapshot at once so that the list changes with the choice and does not wait for the next
// tick. The text argument is ignored because it is translated; the index decides. Without a
// manager the last snapshot is drawn.
void KeltoDiagnosticsDialog::comboSensor_activated(const QString&)
{
    updateSensorSelection();
    if (m_pKelto)
        m_view = m_pKelto->GetDiagnosticsSnapshot();
    displaySensorInfo();
}

// Leaves the label alone when its text is the same, as it is for many values from one tick to the
// next.
void KeltoDiagnosticsDialog::setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void KeltoDiagnosticsDialog::updateDiagnosticValues()
{
    if (!m_pKelto)
        return;
    // One copy serves the whole refresh, so the labels and both lists show the same moment.
    m_view = m_pKelto->GetDiagnosticsSnapshot();

    setTextIfChanged(labelWSMT, CKelto::GetSystemModelName(m_view.systemModel));

    // Without a master module the label keeps the text it had.
    if (m_view.hasMasterModule) {
        // The minor number is padded to two digits: 3 and 5 give "3.05". A software version of
        // 1.12 makes it "3.05, 1.12", while one of 0.0 is left out.
        QString text = QString::asprintf("%d.%.2d", m_view.firmwareMajor, m_view.firmwareMinor);
        if (m_view.softwareMajor + m_view.softwareMinor > 0)
            text += ", " + QString::asprintf("%d.%.2d", m_view.softwareMajor, m_view.softwareMinor);
        setTextIfChanged(labelFirmwareID, text);
    }

    // The unset marker is 1e308 itself, so the strict comparison sends it to "N/A". A speed source
    // of 255 stands for an unknown source and is not looked up by name.
    if (m_view.groundSpeed < kUnsetValue) {
        const QString source = m_view.speedSource == 255 ? Tr("Source unknown") : SpeedSourceName(m_view.speedSource);
        setTextIfChanged(labelSpeed, Units().FormatSpeed(m_view.groundSpeed, CUnitsConverter::kSpeedDecimals) + "  (" + source + ")");
    } else {
        setTextIfChanged(labelSpeed, Tr("N/A"));
    }

    setTextIfChanged(labelImplementVal, ImplementText(m_view.workState));
    setTextIfChanged(labelSolenVolt, Volts(m_view.solenoidVoltage));
    setTextIfChanged(labelECUVolt, Volts(m_view.ecuVoltage));

    updateSensorVoltText(m_view.sensorVoltage);
    updateGroundVoltText(m_view.groundVoltage);

    displayChannelInfo();
    displaySensorInfo();
}

// The ECU voltage label serves as the model for normal style because no method here gives it alarm
// colours. Reading the style from the label being updated would keep its bold font after the alarm
// had passed.
void KeltoDiagnosticsDialog::getOriginalStyle(QFont& font, QColor& color)
{
    font = labelECUVolt->font();
    color = labelECUVolt->palette().color(QPalette::WindowText);
}

// Works on a copy of the label's own palette, so roles other than the text colour stay as they
// were.
void KeltoDiagnosticsDialog::setLableStyleText(QLabel* label, QString text, const QFont& font, const QColor& color)
{
    if (!label)
        return;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setText(text);
}

// Starts from the normal style on each call, so an alarm clears itself once the voltage is back in
// range. 7.5 and 8.5 V are normal; 7.4 V turns bold black on red, and so does a reading of 0.
void KeltoDiagnosticsDialog::updateSensorVoltText(double volts)
{
    QFont font;
    QColor color;
    getOriginalStyle(font, color);
    const bool alarm = volts > kSensorVoltsHigh || volts < kSensorVoltsLow;
    if (alarm) {
        font.setBold(true);
        color = kAlarmText;
    }
    setLableStyleText(labelSensorVolt, Volts(volts), font, color);
    ShowAlarmFace(labelSensorVolt, alarm);
}

// Works like updateSensorVoltText(), but with a range centred on zero: -1.6 V alarms, 1.5 V does
// not.
void KeltoDiagnosticsDialog::updateGroundVoltText(double volts)
{
    QFont font;
    QColor color;
    getOriginalStyle(font, color);
    const bool alarm = volts > kGroundVoltsLimit || volts < -kGroundVoltsLimit;
    if (alarm) {
        font.setBold(true);
        color = kAlarmText;
    }
    setLableStyleText(labelGroundVolt, Volts(volts), font, color);
    ShowAlarmFace(labelGroundVolt, alarm);
}

// Deletes the rows but keeps the header. Column 0 is left with no width, so displayChannelInfo()
// sets it again straight afterwards; in the sensor list it resizes to its contents.
void KeltoDiagnosticsDialog::clearList(QTreeWidget* list)
{
    if (!list)
        return;
    list->clear();
    list->setColumnWidth(0, 0);
}

// Rebuilds the rows from the snapshot on each refresh instead of updating them, so a change in the
// number of channels needs no special handling.
void KeltoDiagnosticsDialog::displayChannelInfo()
{
    clearList(listChannels);
    listChannels->setColumnWidth(0, kFirstColumnWidth);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_view.channelCount; ++i) {
        const CKelto::SDiagnosticsChannel& channel = m_view.channels[i];
        QStringList cells;
        cells << QString::number(channel.index + 1);
        // Each channel on its own: one monitored channel leaves the others'
        // values in view.
        if (channel.type == -1 || channel.monitorOnly) {
            // The word stands in the Target column. With the channel number that makes two cells,
            // and the loop adds six empty ones to reach eight.
            cells << Tr("Disabled");
            for (int c = 2; c < kChannelColumns; ++c)
                cells << QString();
        } else {
            const CUnit shown = DisplayUnit(channel.type);
            // The cells must follow the order of the captions in init(). An unset raw rate is
            // shown as 0.00, since the fixed format would write 1e308 out with more than 300
            // digits.
            cells << RateText(channel.targetRate, channel.rateUnit, shown)
                  << RateText(channel.actualRate, channel.rateUnit, shown)
                  << QString::number(channel.rawRate >= kUnsetValue ? 0.0 : channel.rawRate, 'f', 2)
                  << QString::number(channel.rpm, 'g', 6) << QString::number(channel.pwm, 'g', 6)
                  << QString::number(channel.pulseCount) << QString::number(channel.frequency, 'g', 6);
        }
        auto* row = new QTreeWidgetItem(cells);
        for (int c = 0; c < kChannelColumns; ++c)
            row->setTextAlignment(c, Qt::AlignCenter);
        rows << row;
    }
    // The rows were made without a parent; the list takes ownership of them here and deletes them
    // at the next clearList().
    listChannels->addTopLevelItems(rows);
    int fitted = 0;
    // Fits one column per row, starting at column 1: four channels fit columns 1 to 4 and leave 5
    // to 7 to ShareTheRest(). With no rows, fitted stays 0 and the columns from 1 on share the
    // room. The second condition stops at the last column.
    for (int i = 0; i < rows.size() && i + 1 < kChannelColumns; ++i)
        FitColumn(listChannels, fitted = i + 1);
    // The columns after the fitted ones keep to the room that is left.
    ShareTheRest(listChannels, fitted + 1);
}

void KeltoDiagnosticsDialog::updateChannelUnitDisplay(int which, QString unitText)
{
    // The number picks the caption and is also the column to change, so 1 and 2 have to stay the
    // Target and Actual columns.
    const char* caption = which == 1 ? "Target" : which == 2 ? "Actual" : nullptr;
    if (!caption)
        return;
    const QString text = Tr(caption) + "(" + unitText + ")";
    if (listChannels->headerItem()->text(which) != text)
        listChannels->headerItem()->setText(which, text);
    FitColumn(listChannels, which);
}

// Reads m_view as it stands, so the caller has to refresh the snapshot first.
void KeltoDiagnosticsDialog::displaySensorInfo()
{
    switch (comboSensor->currentIndex()) {
    case 0: displayHopperInfo(); break;
    case 1: displayPressureInfo(); break;
    case 2: displayRPMInfo(); break;
    case 3: displayLiquidPressureInfo(); break;
    default: break;
    }
}

void KeltoDiagnosticsDialog::addSensorRow(const QString& name, const QString& status, int sensorKind)
{
    // Passing the list as parent appends the row and gives the list ownership.
    auto* row = new QTreeWidgetItem(listSensor, QStringList() << name << status);
    row->setIcon(0, SensorIcon(sensorKind));
    row->setTextAlignment(1, Qt::AlignCenter);
}

QString KeltoDiagnosticsDialog::pressureText(int pascals) const
{
    const double kiloPascals = pascals / 1000.0;
    // Small pressures get more decimals. The limit of 5 psi is about 34.5 kPa: 20000 Pa is 20 kPa
    // or 2.9 psi and gets three decimals, 200000 Pa is 29 psi and gets one. The absolute value
    // treats negative readings alike.
    const int decimals = std::fabs(kiloPascals) / kKiloPascalsPerPsi < 5.0 ? 3 : 1;
    return Units().FormatPressure(kiloPascals, decimals);
}

// Shared by the groups whose size comes from the configuration. The callback runs before this
// returns and gives the status for a 0-based sensor; a null string leaves that sensor out, whereas
// an empty one would still make a row.
void KeltoDiagnosticsDialog::fillCountedGroup(int count, const QString& rowName, const QString& noneText, int kind,
                                              const std::function<QString(int)>& status)
{
    clearList(listSensor);
    for (int i = 0; i < count; ++i) {
        // Numbering follows the sensor and not the row: when the second of three is left out, the
        // list shows 1 and 3.
        const QString text = status(i);
        if (!text.isNull())
            addSensorRow(rowName + QString::number(i + 1), text, kind);
    }
    if (count <= 0)
        addSensorRow(noneText, QString(), kind);
    adjustSensorInfoColumnWidth();
}

void KeltoDiagnosticsDialog::displayHopperInfo()
{
    fillCountedGroup(m_moduleTotals.hoppers, Tr("Hopper Sensor "), Tr("No hopper sensor"), CPDSensor::eHopperLevel,
                     [this](int i) {
                         // Beyond the manager's records the first is read again.
                         const auto& hopper = m_view.hoppers[i < CKelto::kHopperCount ? i : 0];
                         // The null string makes fillCountedGroup() drop the row. The range check
                         // also protects the lookup in the four level texts below.
                         if (hopper.secondCode == 0 || hopper.levelState < 0 || hopper.levelState > 3)
                             return QString();
                         return Tr(g_hopperLevelTexts[hopper.levelState]);
                     });
}

void KeltoDiagnosticsDialog::displayPressureInfo()
{
    fillCountedGroup(m_moduleTotals.pressureSensors, Tr("Pressure Sensor "), Tr("No pressure sensor"),
                     CPDSensor::ePressure, [this](int i) {
                         // The count comes from the configuration and the records from the
                         // snapshot, so an index past the array falls back to record 0 instead of
                         // reading beyond it.
                         const auto& sensor = m_view.pressures[i < CKelto::kPressureSensorCount ? i : 0];
                         return pressureText(sensor.pressure) + ", " +
                                WithUnitName(QString::number(sensor.frequency), Tr("Hz"));
                     });
}

void KeltoDiagnosticsDialog::displayRPMInfo()
{
    // No null string is returned here, so each counted sensor gets a row.
    fillCountedGroup(m_moduleTotals.rpmSensors, Tr("RPM Sensor "), Tr("No RPM sensor"), CPDSensor::eRpm, [this](int i) {
        const auto& sensor = m_view.rpms[i < CKelto::kRpmSensorCount ? i : 0];
        return WithUnitName(QString::number(sensor.rpm), Tr("rpm")) + ", " +
               WithUnitName(QString::number(sensor.frequency), Tr("Hz"));
    });
}

// Not built on fillCountedGroup(), because the configured totals are not used here: the fixed set
// of records is walked and those not enabled are skipped. The "none" row therefore depends on
// whether the list is still empty.
void KeltoDiagnosticsDialog::displayLiquidPressureInfo()
{
    clearList(listSensor);
    for (int i = 0; i < CKelto::kLiquidPressureSensorCount; ++i) {
        const auto& sensor = m_view.liquidPressures[i];
        if (!sensor.enabled)
            continue;
        const QString volts =
            sensor.millivolts < 0 ? Tr("N/A") : WithUnitName(QString::number(sensor.millivolts / 1000.0, 'f', 1), u"V");
        addSensorRow(Tr("Liquid Pressure ") + QString::number(i + 1), pressureText(sensor.pressure) + ", " + volts,
                     CPDSensor::eLiquidPressure);
    }
    if (listSensor->topLevelItemCount() == 0)
        addSensorRow(Tr("No liquid pressure sensor"), QString(), CPDSensor::eLiquidPressure);
    adjustSensorInfoColumnWidth();
}

void KeltoDiagnosticsDialog::adjustSensorInfoColumnWidth()
{
    // Gives column 1 what column 0 leaves, less 5 pixels. It is called after the rows are in,
    // since column 0 is as wide as the names in them. With no room left the old width stays.
    const int width = listSensor->width() - listSensor->columnWidth(0) - 5;
    if (width > 0)
        listSensor->setColumnWidth(1, width);
}

void KeltoDiagnosticsDialog::onViewFaultLogClick()
{
    // The refresh goes on while the fault log is open.
    KeltoErrorHistory history(nullptr, nullptr, m_pPlugin);
    // Blocks this slot but keeps events running until the log is closed; the log is then destroyed
    // as it goes out of scope.
    history.exec();
}

// Stops nothing itself: the timer and the manager's diagnostics mode end in destroy().
void KeltoDiagnosticsDialog::onOkClick()
{
    accept();
}
