/*
 * Drives a touch keypad that edits one number at a time. SetDouble or SetInt stores the value and
 * calls SetupDisplay, which keeps the magnitude in m_value or m_intValue and leaves the sign to
 * the sign keys. Limits and values are held in base units, while m_unitCode names the unit the
 * text is written in; onChangeUnits converts between the two. Changes to the text run the range
 * checks that enable OK and the digit keys. After OK the caller reads GetDouble or GetInt, which
 * also settle m_changed; an untouched value comes back from the stored figure, not from the
 * rounded text.
 */
#include "core/GUI/NumberKeyboard.h"

#include "utilities/AreEqual.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FocusToggleLineEdit.h"
#include "utilities/NullValue.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/NumberFormat.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// As m_unitCode this means the text is already in the value's own unit: integers and kinds without
// unit keys stay on it, and BaseFromDisplay hands such a figure back unconverted.
const int kUnset = -1;
// Square metres per hectare: areas travel in square metres, the keypad
// shows hectares or acres.
const double kSquareMetresPerHectare = 10000.0;
// A result this close to zero is zero.
const double kZeroTolerance = 1e-10;

// Sized in pixels, like the fixed geometry of the keys, so that text and keys keep their
// proportions whatever the screen's dots per inch.
QFont Font(int pixels, bool bold)
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Keys take no focus, so a tap leaves it in the entry line, and none turns itself into the default
// button, which is reserved for OK. The geometry holds for keys placed directly on the form; a
// layout overrides it for the digits and the point.
QPushButton* MakeKey(QWidget* parent, const char* name, int x, int y, int w, int h, bool toggle)
{
    auto* key = new QPushButton(parent);
    key->setObjectName(QString::fromLatin1(name));
    key->setGeometry(x, y, w, h);
    key->setCheckable(toggle);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    return key;
}

// A number typed on the keys; an empty text or a lone point counts as 0.
double ParseEntry(const QString& text, bool* ok)
{
    const QString t = text.simplified();
    if (t.isEmpty() || t == QLatin1String(".")) {
        *ok = true;
        return 0.0;
    }
    QString number = t;
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number.toDouble(ok);
}

// For callers with no use for the error: text that doesn't parse counts as 0, so they must not
// depend on telling the two apart.
double ParseOrZero(const QString& text)
{
    bool ok = false;
    const double v = ParseEntry(text, &ok);
    return ok ? v : 0.0;
}

// "12.500" becomes "12.5", "12.000" becomes "12", "100" stays "100".
void TrimTrailingZeros(QLineEdit* line)
{
    QString text = line->text();
    text.remove(QLatin1Char(' '));
    const int point = text.indexOf(QLatin1Char('.'));
    if (point == 0)
        return;
    // The length test stops the loop at the point, which protects the zeros of the whole part:
    // "100.0" has its point at index 3, loses "0" and then ".", and stops at "100".
    if (point > 0) {
        while (text.size() > point
               && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
            text.chop(1);
    }
    if (text != line->text())
        line->setText(text);
}

// Temperature scales differ by an offset as well as a factor, so their sign has to be applied
// before a conversion. Code that treats other units as plain magnitudes asks this first.
bool IsTemperatureCode(int code)
{
    return code == eCelsius || code == eFahrenheit;
}

// The metric partner of an imperial display code, or -1.
int MetricPartner(int imperialCode)
{
    // The two foot displays are absent because their conversions go through length codes of their
    // own; IsValidDisplayCode lists them separately. A new pair of units needs an entry here, in
    // IsMetricDisplayCode, in UnitsOfKind and in UnitCaptions, or onChangeUnits will refuse it or
    // its keys will lack captions.
    switch (imperialCode) {
    case eMph: return eKph;
    case eAcres: return eHectares;
    case eGallons: return eLitres;
    case ePerGallon: return ePerLitre;
    case ePounds: return eKilograms;
    case eGallonsPerAcre: return eLitresPerHectare;
    case ePsi: return eKiloPascals;
    case ePerPsi: return ePerKiloPascal;
    case eThousandSeedsPerAcre: return eThousandSeedsPerHectare;
    case ePoundsPerAcre: return eKilogramsPerHectare;
    case ePoundsPerHour: return eKilogramsPerHour;
    case ePoundsPerCubicFoot: return eKilogramsPerLitre;
    case eFahrenheit: return eCelsius;
    case ePulsesPer400Feet: return ePulsesPer100Metres;
    default: return kUnset;
    }
}

// For these codes BaseFromDisplay returns the typed figure as it is, except for hectares, which
// its switch handles earlier because areas are stored in square metres.
bool IsMetricDisplayCode(int code)
{
    switch (code) {
    case eMeters:
    case eKph:
    case eHectares:
    case eLitres:
    case ePerLitre:
    case eKilograms:
    case eLitresPerHectare:
    case eKiloPascals:
    case ePerKiloPascal:
    case eThousandSeedsPerHectare:
    case eKilogramsPerHectare:
    case eKilogramsPerHour:
    case eKilogramsPerLitre:
    case eCelsius:
    case ePulsesPer100Metres: return true;
    default: return false;
    }
}

bool IsValidDisplayCode(int code)
{
    return IsMetricDisplayCode(code) || MetricPartner(code) != kUnset
           || code == eImperialFeetAndInches || code == eImperialDecimalFeet
           || code == eCustomUnits;
}

// The unit keys of a kind: the metric and the imperial display code; -1 for
// kinds shown without unit.
struct SKindUnits
{
    int metric;
    int imperial;
};

// Several kinds share a pair of codes, such as the volume and the volume per minute, since the
// conversion factor is the same; their captions still differ in UnitCaptions. Distance names feet
// and inches here, and decimal feet is chosen through its own key.
SKindUnits UnitsOfKind(int kind)
{
    switch (kind) {
    case eDistance: return {eMeters, eImperialFeetAndInches};
    case eArea: return {eHectares, eAcres};
    case eVolume: return {eLitres, eGallons};
    case eVolumePerArea: return {eLitresPerHectare, eGallonsPerAcre};
    case ePressure: return {eKiloPascals, ePsi};
    case eSpeed: return {eKph, eMph};
    case eTemperature: return {eCelsius, eFahrenheit};
    case eVolumePerMinute: return {eLitres, eGallons};
    case ePulsesPerVolume: return {ePerLitre, ePerGallon};
    case eMillivoltsPerPressure: return {ePerKiloPascal, ePerPsi};
    case ePerVolume: return {ePerLitre, ePerGallon};
    case ePulsesPerTenVolumes: return {ePerLitre, ePerGallon};
    case eSeedRate: return {eThousandSeedsPerHectare, eThousandSeedsPerAcre};
    case eMassPerArea: return {eKilogramsPerHectare, ePoundsPerAcre};
    case eMass: return {eKilograms, ePounds};
    case eMassPerHour: return {eKilogramsPerHour, ePoundsPerHour};
    case eDensity: return {eKilogramsPerLitre, ePoundsPerCubicFoot};
    case ePulsesPerDistance: return {ePulsesPer100Metres, ePulsesPer400Feet};
    default: return {kUnset, kUnset};
    }
}

bool HasUnitKeys(int kind)
{
    return UnitsOfKind(kind).metric != kUnset;
}

// The captions of the metric and imperial keys of a kind with units.
void UnitCaptions(int kind, QString& metric, QString& imperial)
{
    // A free function has no tr() of its own; going through NumberKeyboard keeps these texts in
    // that class's translation context. Distance has no case below because SetupDisplay captions
    // its three keys itself.
    auto tr = [](const char* text) { return NumberKeyboard::tr(text); };
    const QChar degree(0x00B0);
    switch (kind) {
    case eArea: metric = tr("hectares"); imperial = tr("acres"); break;
    case eVolume:
    case ePerVolume: metric = tr("Litres"); imperial = tr("US Gallons"); break;
    case eVolumePerArea: metric = tr("L/ha"); imperial = tr("gal/a"); break;
    case ePressure: metric = tr("kPa"); imperial = tr("psi"); break;
    case eSpeed: metric = tr("kph"); imperial = tr("mph"); break;
    case eTemperature:
        metric = tr("Celsius") + QStringLiteral(" (") + degree + QStringLiteral("C)");
        imperial = tr("Fahrenheit") + QStringLiteral(" (") + degree + QStringLiteral("F)");
        break;
    case eVolumePerMinute: metric = tr("L") + tr("/min"); imperial = tr("gal") + tr("/min"); break;
    case ePulsesPerVolume: metric = tr("pul/") + tr("L"); imperial = tr("pul/") + tr("gal"); break;
    case ePulsesPerTenVolumes: metric = tr("pul/10 ") + tr("L"); imperial = tr("pul/10 ") + tr("gal"); break;
    case eMillivoltsPerPressure: metric = tr("mV/") + tr("kPa"); imperial = tr("mV/") + tr("psi"); break;
    case eSeedRate: metric = tr("kS/ha"); imperial = tr("kS/a"); break;
    case eMassPerArea: metric = tr("kg/ha"); imperial = tr("lbs/a"); break;
    case eMass: metric = tr("kg"); imperial = tr("lbs"); break;
    case eMassPerHour: metric = tr("kg/hr"); imperial = tr("lbs/hr"); break;
    case eDensity: metric = tr("kg/L"); imperial = UnitNameAsShown(tr("lbs/ft^3")); break;
    case ePulsesPerDistance: metric = tr("pul/100m"); imperial = tr("pul/400ft"); break;
    default: break;
    }
}

// setChecked emits toggled but not clicked, and the handlers are connected to clicked, so moving a
// key from here doesn't run its handler. Code that wants the effect of a click must call the
// handler as well.
void Check(QPushButton* key, bool on)
{
    if (key->isChecked() != on)
        key->setChecked(on);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

NumberKeyboard::NumberKeyboard(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "NumberKeyboard", false)
{
    // The order matters: the widgets must exist before they get captions, and init comes last
    // because it blanks the custom unit captions that languageChange has just set.
    BuildWidgets();
    languageChange();
    resize(640, 480);

    QPushButton* const* digits = buttonDigit;
    connect(digits[0], &QPushButton::clicked, this, &NumberKeyboard::onButton0);
    connect(digits[1], &QPushButton::clicked, this, &NumberKeyboard::onButton1);
    connect(digits[2], &QPushButton::clicked, this, &NumberKeyboard::onButton2);
    connect(digits[3], &QPushButton::clicked, this, &NumberKeyboard::onButton3);
    connect(digits[4], &QPushButton::clicked, this, &NumberKeyboard::onButton4);
    connect(digits[5], &QPushButton::clicked, this, &NumberKeyboard::onButton5);
    connect(digits[6], &QPushButton::clicked, this, &NumberKeyboard::onButton6);
    connect(digits[7], &QPushButton::clicked, this, &NumberKeyboard::onButton7);
    connect(digits[8], &QPushButton::clicked, this, &NumberKeyboard::onButton8);
    connect(digits[9], &QPushButton::clicked, this, &NumberKeyboard::onButton9);
    connect(buttonPeriod, &QPushButton::clicked, this, &NumberKeyboard::onButtonPeriod);
    connect(buttonClear, &QPushButton::clicked, this, &NumberKeyboard::onButtonClear);
    connect(buttonBackSpace, &QPushButton::clicked, this, &NumberKeyboard::onButtonBackSpace);
    connect(buttonMetric, &QPushButton::clicked, this, &NumberKeyboard::onButtonMetric);
    connect(buttonFeetAndInches, &QPushButton::clicked, this, &NumberKeyboard::onButtonFeetAndInches);
    connect(pushButtonDecimalFeet, &QPushButton::clicked, this,
            &NumberKeyboard::pushButtonDecimalFeet_clicked);
    connect(buttonCustomUnit1, &QPushButton::clicked, this, &NumberKeyboard::onButtonCustomUnit1);
    connect(pushButtonFeet, &QPushButton::clicked, this, &NumberKeyboard::pushButtonFeet_clicked);
    connect(pushButtonInches, &QPushButton::clicked, this, &NumberKeyboard::pushButtonInches_clicked);
    connect(buttonPlus, &QPushButton::clicked, this, &NumberKeyboard::onButtonPlus);
    connect(buttonMinus, &QPushButton::clicked, this, &NumberKeyboard::onButtonMinus);
    connect(buttonOkay, &QPushButton::clicked, this, &NumberKeyboard::buttonOkay_clicked);
    connect(buttonCancel, &QPushButton::clicked, this, &NumberKeyboard::buttonCancel_clicked);
    init();
}

NumberKeyboard::~NumberKeyboard() = default;

void NumberKeyboard::BuildWidgets()
{
    setFocusPolicy(Qt::NoFocus);
    textLabelTitle = new QLabel(this);
    textLabelTitle->setObjectName(QStringLiteral("textLabelTitle"));
    textLabelTitle->setGeometry(0, 0, 640, 32);
    // The prompt shows in the form's title bar, which lies here: this label
    // stays out of its way.
    textLabelTitle->hide();

    txtRange = new QLabel(this);
    txtRange->setObjectName(QStringLiteral("txtRange"));
    txtRange->setGeometry(50, 40, 540, 29);
    txtRange->setAlignment(Qt::AlignCenter);

    buttonClear = MakeKey(this, "buttonClear", 50, 70, 100, 50, false);

    lineEdit = new CFocusToggleLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(180, 70, 130, 50);
    lineEditInches = new CFocusToggleLineEdit(this);
    lineEditInches->setObjectName(QStringLiteral("lineEditInches"));
    lineEditInches->setGeometry(330, 70, 130, 50);
    lineEditInches->setEnabled(false);
    // Both lines are read-only, so characters reach them through AddCharacter and the other key
    // handlers, which keep m_edited and the replace flags in step with the text.
    for (QLineEdit* line : {static_cast<QLineEdit*>(lineEdit), static_cast<QLineEdit*>(lineEditInches)}) {
        line->setFont(Font(30, false));
        line->setFocusPolicy(Qt::ClickFocus);
        line->setReadOnly(true);
    }

    buttonBackSpace = MakeKey(this, "buttonBackSpace", 490, 70, 100, 50, false);
    pushButtonFeet = MakeKey(this, "pushButtonFeet", 180, 120, 130, 40, true);
    pushButtonInches = MakeKey(this, "pushButtonInches", 330, 120, 130, 40, true);
    pushButtonFeet->setFocusPolicy(Qt::StrongFocus);
    pushButtonInches->setFocusPolicy(Qt::StrongFocus);
    pushButtonMeters = MakeKey(this, "pushButtonMeters", 180, 120, 260, 40, false);
    // The unit's tag above the entry: a plain key no touch moves, its
    // caption as readable as any key's (a disabled key's grey, or any text
    // on a held key's hatching, stands out under 4:1).
    pushButtonMeters->setAttribute(Qt::WA_TransparentForMouseEvents);
    pushButtonMeters->setFocusPolicy(Qt::NoFocus);
    buttonMinus = MakeKey(this, "buttonMinus", 32, 180, 160, 50, true);
    buttonPlus = MakeKey(this, "buttonPlus", 32, 236, 160, 50, true);
    // Sign() reads this key alone, so a fresh keypad counts as positive.
    buttonPlus->setChecked(true);

    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("hintLabel"));
    hintLabel->setGeometry(12, 300, 200, 102);
    hintLabel->setWordWrap(true);

    layout17 = new QWidget(this);
    layout17->setObjectName(QStringLiteral("layout17"));
    layout17->setGeometry(220, 170, 200, 250);
    auto* grid = new QGridLayout(layout17);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    for (int d = 0; d < 10; ++d) {
        const QByteArray name = "button" + QByteArray::number(d);
        buttonDigit[d] = MakeKey(layout17, name.constData(), 0, 0, 50, 50, false);
        buttonDigit[d]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Fills three rows from the top: 5 gives row 4 / 3 = 1 and column 4 % 3 = 1, the middle of the
    // block. Zero and the point follow in the fourth row.
    for (int d = 1; d <= 9; ++d)
        grid->addWidget(buttonDigit[d], (d - 1) / 3, (d - 1) % 3);
    grid->addWidget(buttonDigit[0], 3, 1);
    buttonPeriod = MakeKey(layout17, "buttonPeriod", 0, 0, 50, 50, false);
    buttonPeriod->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(buttonPeriod, 3, 2);

    buttonMetric = MakeKey(this, "buttonMetric", 440, 170, 160, 50, true);
    buttonFeetAndInches = MakeKey(this, "buttonFeetAndInches", 440, 226, 160, 50, true);
    pushButtonDecimalFeet = MakeKey(this, "pushButtonDecimalFeet", 440, 280, 160, 50, true);
    pushButtonDecimalFeet->setFocusPolicy(Qt::StrongFocus);
    buttonCustomUnit1 = MakeKey(this, "buttonCustomUnit1", 440, 334, 160, 50, true);
    buttonCustomUnit2 = MakeKey(this, "buttonCustomUnit2", 440, 390, 160, 50, true);
    buttonCancel = MakeKey(this, "buttonCancel", 10, 420, 128, 48, false);

    txtWarningOutOfRange = new QLabel(this);
    txtWarningOutOfRange->setObjectName(QStringLiteral("txtWarningOutOfRange"));
    txtWarningOutOfRange->setGeometry(330, 430, 140, 21);
    txtWarningOutOfRange->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    buttonOkay = MakeKey(this, "buttonOkay", 500, 420, 128, 48, false);
    buttonOkay->setDefault(true);
}

void NumberKeyboard::languageChange()
{
    setWindowTitle(tr("NumberKeyboard"));
    buttonClear->setText(tr("Clear"));
    buttonBackSpace->setText(tr("<<"));
    pushButtonFeet->setText(tr("Feet"));
    pushButtonInches->setText(tr("Inches"));
    pushButtonMeters->setText(tr("Meters"));
    buttonMinus->setText(tr("Left"));
    buttonPlus->setText(tr("Right"));
    hintLabel->setText(tr("Usable to display hints"));
    // setText clears a button's shortcut when the text defines none, so the shortcut has to be set
    // after the caption. The shortcuts let a hardware digit key act as a click, since the entry
    // lines themselves are read-only.
    for (int d = 0; d < 10; ++d) {
        buttonDigit[d]->setText(QString::number(d));
        buttonDigit[d]->setShortcut(QKeySequence(QString::number(d)));
    }
    buttonPeriod->setText(QStringLiteral("."));
    buttonMetric->setText(tr("Metric"));
    // The doubled ampersand shows as one; a single one would mark a shortcut letter.
    buttonFeetAndInches->setText(tr("Feet && Inches"));
    pushButtonDecimalFeet->setText(tr("Decimal Feet"));
    buttonCustomUnit1->setText(tr("CustomUnit1"));
    buttonCustomUnit2->setText(tr("CustomUnit2"));
    buttonCancel->setText(tr("Cancel"));
    buttonOkay->setText(tr("OK"));
}

// Meant to run once, from the constructor. A second run would measure the already doubled entry
// line as the single width and would connect the text slots twice, doubling the checks.
void NumberKeyboard::init()
{
    buttonMetric->setChecked(true);
    lineEditInches->clear();
    m_rangeSet = false;
    // Taken before the line is widened below: 130 pixels is the width beside the inches line, and
    // twice that, 260, the width when the entry stands alone.
    m_lineEditWidth = lineEdit->width();
    m_unitCode = kUnset;
    // A minimum above the maximum stands for "no limits" in the live checks.
    m_rangeMinDisplay = 99999.0;
    m_rangeMaxDisplay = -99999.0;
    m_dialogSignage = 0;
    m_DialogEntryUnits = eDistance;
    m_unitsSystem = 0;
    m_decimals = 0;
    m_rangeDecimals = 0;

    setGeometry(0, 0, 640, 480);

    lineEdit->setReadOnly(true);
    lineEditInches->setReadOnly(true);
    lineEdit->SetButtons(pushButtonFeet, pushButtonInches);
    lineEditInches->SetButtons(pushButtonInches, pushButtonFeet);

    const QFont keys = Font(16, false);
    for (QWidget* w : {static_cast<QWidget*>(buttonMetric), static_cast<QWidget*>(buttonFeetAndInches),
                       static_cast<QWidget*>(pushButtonDecimalFeet), static_cast<QWidget*>(buttonCustomUnit1),
                       static_cast<QWidget*>(buttonCustomUnit2), static_cast<QWidget*>(buttonClear),
                       static_cast<QWidget*>(buttonOkay), static_cast<QWidget*>(buttonCancel),
                       static_cast<QWidget*>(buttonPlus), static_cast<QWidget*>(buttonMinus),
                       static_cast<QWidget*>(hintLabel), static_cast<QWidget*>(pushButtonFeet),
                       static_cast<QWidget*>(pushButtonInches), static_cast<QWidget*>(pushButtonMeters)})
        w->setFont(keys);
    const QFont big = Font(24, true);
    for (QPushButton* digit : buttonDigit)
        digit->setFont(big);
    buttonPeriod->setFont(big);
    buttonBackSpace->setFont(big);
    txtRange->setFont(Font(14, false));
    txtWarningOutOfRange->setFont(Font(14, false));
    buttonOkay->setGeometry(500, 420, 128, 48);
    buttonCancel->setGeometry(10, 420, 128, 48);

    lineEdit->setFixedWidth(2 * m_lineEditWidth);
    lineEdit->setFocus();
    buttonCustomUnit1->setText(QString());
    buttonCustomUnit2->setText(QString());
    buttonCustomUnit1->hide();
    buttonCustomUnit2->hide();
    m_customFactor = 1.0;
    m_customLabel.clear();
    m_feetAndInches = false;
    m_decimalFeet = false;
    // The null double and INT_MAX mark "no value"; GetDouble and GetInt return these markers when
    // nothing usable was entered.
    m_value = kFPLNullDouble;
    m_intValue = INT_MAX;
    m_givenValue = kFPLNullDouble;
    m_givenInt = INT_MAX;
    m_edited = false;
    m_signChanged = false;
    m_entryOk = true;
    m_inchesOk = true;
    m_replaceOnKey = true;
    m_replaceInchesOnKey = true;
    m_hintDefined = false;
    hintLabel->hide();

    connect(lineEdit, &QLineEdit::textChanged, this, &NumberKeyboard::lineEdit_textChanged);
    connect(lineEditInches, &QLineEdit::textChanged, this, &NumberKeyboard::lineEditInches_textChanged);
}

QPushButton* NumberKeyboard::GetDigitKey(int digit) const
{
    return digit >= 0 && digit <= 9 ? buttonDigit[digit] : nullptr;
}

QLineEdit* NumberKeyboard::GetEntryLine() const
{
    return lineEdit;
}

QLineEdit* NumberKeyboard::GetInchesLine() const
{
    return lineEditInches;
}

// True when the operator has deliberately emptied the entry, where the field allows that. A field
// that opened blank and was left alone doesn't count, because m_edited is still false. The inches
// line matters while it is on screen.
bool NumberKeyboard::IsEmptyEntry() const
{
    const auto empty = [](const QLineEdit* line) {
        const QString text = line ? line->text().simplified() : QString();
        return text.isEmpty() || text == QLatin1String(".");
    };
    return m_allowEmpty && m_edited && empty(lineEdit) &&
           (!lineEditInches || !lineEditInches->isVisible() || empty(lineEditInches));
}

// ---------------------------------------------------------------------------
// Opening a value

void NumberKeyboard::SetDouble(double value, int kind, int signage)
{
    // The preference decides how a length opens: 1 gives feet and inches, 2 decimal feet, anything
    // else the general path of SetupDisplay. The value is expected in base units, metres for a
    // length, with its sign.
    const int units = PreferenceAccess::UnitsSystem();
    m_feetAndInches = kind == eDistance && units == 1;
    m_decimalFeet = kind == eDistance && units == 2;
    m_value = value;
    m_givenValue = value;
    m_integerEntry = false;
    m_dialogSignage = signage;
    m_DialogEntryUnits = kind;
    SetupDisplay();
}

// m_value keeps whatever the last SetDouble left in it, so code that may run for an integer must
// go by m_integerEntry or EffectiveKind() and not by m_value alone.
void NumberKeyboard::SetInt(int value, int kind, int signage)
{
    m_feetAndInches = false;
    m_decimalFeet = false;
    m_intValue = value;
    m_givenInt = value;
    m_integerEntry = true;
    m_dialogSignage = signage;
    m_DialogEntryUnits = kind;
    SetupDisplay();
}

// The hint takes the place of the sign keys, starting at the height of the minus key, so the two
// exclude each other. An empty text withdraws the hint, which has to happen before a value with
// sign keys is opened.
void NumberKeyboard::SetHint(const QString& text, int alignment)
{
    m_hintDefined = !text.isEmpty();
    if (!m_hintDefined) {
        hintLabel->hide();
        return;
    }
    const QRect g = hintLabel->geometry();
    hintLabel->setGeometry(g.x(), buttonMinus->y(), g.width(), 200);
    hintLabel->setText(text);
    hintLabel->setAlignment(Qt::Alignment(alignment));
    hintLabel->show();
}

// Brings the shared keypad into a known state for the value just stored: sign keys first, then the
// magnitude, then the unit by way of the unit key handlers, and last the visibility of the keys.
// The sign must be read before fabs removes it.
void NumberKeyboard::SetupDisplay()
{
    m_edited = false;
    m_temperatureExact = false;
    // A value opened afresh is replaced by the first digit, however the
    // last use ended.
    m_replaceOnKey = true;
    m_replaceInchesOnKey = true;
    m_signChanged = false;
    buttonPeriod->show();
    lineEdit->setFixedWidth(2 * m_lineEditWidth);

    // Mode 0 has no sign keys, and Sign() is then plus, so a value opened in that mode comes back
    // as its magnitude. Mode 7 leaves the captions as they are, for a caller that has set its own.
    switch (m_dialogSignage) {
    case 0: buttonPlus->hide(); buttonMinus->hide(); break;
    case 1: buttonPlus->setText(tr("Plus")); buttonMinus->setText(tr("Minus")); break;
    case 2: buttonPlus->setText(tr("Right")); buttonMinus->setText(tr("Left")); break;
    case 3: buttonPlus->setText(tr("Forward")); buttonMinus->setText(tr("Back")); break;
    case 4: buttonPlus->setText(tr("Down")); buttonMinus->setText(tr("Up")); break;
    case 5: buttonPlus->setText(tr("Out")); buttonMinus->setText(tr("In")); break;
    case 6: buttonPlus->setText(tr("Overlap")); buttonMinus->setText(tr("Skip")); break;
    case 7: break;
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN VALUE FOR DIALOG SIGNAGE");
        break;
    }

    if (m_dialogSignage != 0) {
        // Hint and sign keys share one area of the form.
        PELVAN_ASSERT(m_hintDefined == false);
        buttonPlus->show();
        buttonMinus->show();
        // An integer opens with the sign of the integer, a value with its own.
        const double signed_ = m_integerEntry ? static_cast<double>(m_givenInt) : m_value;
        bool negative = signed_ < 0.0;
        // In the forward/back mode a zero opens on Back; in the other modes a zero opens on the
        // plus key.
        if (m_dialogSignage == 3 && signed_ == 0.0)
            negative = true;
        Check(buttonMinus, negative);
        Check(buttonPlus, !negative);
    }

    m_unitCode = kUnset;
    // From here on the stored figures are magnitudes and the keys carry the sign: -2.5 becomes 2.5
    // with the minus key held. The null marker is passed over so that it can still be recognised.
    if (m_value != kFPLNullDouble)
        m_value = std::fabs(m_value);
    // INT_MIN has no positive counterpart in an int, and negating it would overflow, so it is
    // treated as "no value".
    if (m_intValue == INT_MIN)
        m_intValue = INT_MAX;
    else if (m_intValue < 0)
        m_intValue = -m_intValue;

    // An integer is typed without units, whatever kind it measures.
    const int kind = EffectiveKind();
    const double value = m_value == kFPLNullDouble ? 0.0 : m_value;
    // Each handler expects its key to be checked already, as it is after a real click; otherwise
    // ChooseKey would take the call for a second click on the chosen key and do nothing. Passing
    // through metric first clears m_feetAndInches, and the second handler sets it again along with
    // the final unit and widgets.
    if (m_feetAndInches) {
        QString feet;
        QString inches;
        CUnitsConverter::SplitFeetInches(value, feet, inches, 3);
        SetEntryText(lineEdit, feet);
        SetEntryText(lineEditInches, inches);
        lineEdit->setFixedWidth(m_lineEditWidth);
        buttonMetric->setChecked(true);
        onButtonMetric();
        buttonFeetAndInches->setChecked(true);
        onButtonFeetAndInches();
    } else if (m_decimalFeet) {
        SetEntryText(lineEdit, QString::asprintf("%.4f", CUnitsConverter::ToImperial(eLengthFeet, value)));
        buttonMetric->setChecked(true);
        onButtonMetric();
        pushButtonDecimalFeet->setChecked(true);
        pushButtonDecimalFeet_clicked();
    } else {
        if (m_integerEntry)
            SetEntryText(lineEdit, QString::asprintf("%d", m_intValue));
        else if (m_value == kFPLNullDouble)
            SetEntryText(lineEdit, QString());
        else if (kind == eIntegerOnly)
            SetEntryText(lineEdit, QString::asprintf("%.0f", std::round(m_value) + 0.0));
        else
            SetEntryText(lineEdit, QString::asprintf("%.3f", m_value));
        TrimTrailingZeros(lineEdit);
        // The same staged clicks for all the remaining kinds: the imperial side first, then metric
        // if the preference asks for it. The detour loses no precision, because an untouched value
        // is converted from m_value and a temperature from m_temperatureBase rather than from the
        // rounded text.
        buttonFeetAndInches->setChecked(true);
        onButtonFeetAndInches();
        if (PreferenceAccess::UnitsSystem() == 0) {
            buttonMetric->setChecked(true);
            onButtonMetric();
        }
    }

    QWidget* const distanceOnly[] = {lineEditInches, pushButtonFeet, pushButtonInches, pushButtonMeters};
    // Settles which keys belong to the kind, after the handlers above have shown or hidden widgets
    // for the unit. Kinds without units lose the whole unit column, and integers lose the point as
    // well.
    if (kind == eIntegerOnly || (IsNumericEntry(kind) && !HasUnitKeys(kind))) {
        if (kind == eIntegerOnly)
            buttonPeriod->hide();
        buttonMetric->hide();
        buttonFeetAndInches->hide();
        pushButtonDecimalFeet->hide();
        buttonCustomUnit1->hide();
        buttonCustomUnit2->hide();
        for (QWidget* w : distanceOnly)
            w->hide();
    } else if (kind == eDistance) {
        buttonMetric->setText(tr("Metric"));
        buttonFeetAndInches->setText(tr("Feet && Inches"));
        pushButtonDecimalFeet->setText(tr("Decimal Feet"));
        buttonMetric->show();
        buttonFeetAndInches->show();
        pushButtonDecimalFeet->show();
        // An empty caption means that no custom unit has been given through SetCustomUnit.
        buttonCustomUnit1->setVisible(!buttonCustomUnit1->text().isEmpty());
        buttonCustomUnit2->hide();
    } else if (IsNumericEntry(kind)) {
        QString metric;
        QString imperial;
        UnitCaptions(kind, metric, imperial);
        pushButtonFeet->hide();
        pushButtonInches->hide();
        buttonCustomUnit1->hide();
        buttonCustomUnit2->hide();
        lineEditInches->hide();
        pushButtonMeters->hide();
        pushButtonDecimalFeet->hide();
        buttonMetric->setText(metric);
        buttonFeetAndInches->setText(imperial);
        buttonMetric->show();
        buttonFeetAndInches->show();
    } else {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN DIALOG STYLE");
    }
    // The unit switch wrote the length with three or four decimals; this rewrites it with the
    // field's own precision.
    ShowUntouchedLength();
    // The text may be the same as in the last use, in which case textChanged stays silent.
    // Checking explicitly makes OK and the digit keys fit the new value and sign.
    RunLiveChecks();
}

void NumberKeyboard::SetDecimals(int decimals)
{
    m_decimals = decimals;
    ShowUntouchedLength();
    UpdateRangeText(m_unitsSystem);
}

// Decimals for the last figure of a length display, or -1 when the field's precision doesn't
// apply: for other kinds, for custom units and when no decimals were set. Inches get one decimal
// less than metres, so a field with 2 decimals shows 1.23 m but tenths of an inch. A result of 0
// is valid and means whole inches.
int NumberKeyboard::LengthDecimals(int code) const
{
    if (EffectiveKind() != eDistance || m_decimals <= 0)
        return -1;
    switch (code) {
    case eMeters:
    case eImperialDecimalFeet: return m_decimals;
    case eImperialFeetAndInches: return m_decimals - 1;
    default: return -1;
    }
}

// Changes the text and leaves m_value alone. With 2 decimals a length of 1.23456 m shows as
// "1.23", yet OK without typing returns 1.23456. Once the operator has edited, the text is the
// value and must not be rewritten here.
void NumberKeyboard::ShowUntouchedLength()
{
    const int decimals = LengthDecimals(m_unitCode);
    if (decimals < 0 || m_edited || m_value == kFPLNullDouble)
        return;
    if (m_unitCode == eImperialFeetAndInches) {
        QString feet;
        QString inches;
        CUnitsConverter::SplitFeetInches(m_value, feet, inches, decimals);
        SetEntryText(lineEdit, feet);
        SetEntryText(lineEditInches, inches);
        TrimTrailingZeros(lineEditInches);
        return;
    }
    SetEntryText(lineEdit, QString::asprintf("%.*f", decimals, DisplayFromBase(m_unitCode, m_value)));
    TrimTrailingZeros(lineEdit);
}

// Moves a limit to the nearest figure that can be typed at the field's precision, inwards for both
// ends: a lower limit of 0.125 m with 2 decimals rises to 0.13, an upper one falls to 0.12. Inches
// are counted over the whole length, hence the factor 12. The result is in base units again.
double NumberKeyboard::LengthOnGrid(double base, bool up) const
{
    const int decimals = LengthDecimals(m_unitCode);
    if (decimals < 0 || base == kFPLNullDouble)
        return base;
    const bool inches = m_unitCode == eImperialFeetAndInches;
    const double shown = DisplayFromBase(m_unitCode, base) * (inches ? 12.0 : 1.0);
    const double scale = std::pow(10.0, decimals);
    // A figure a rounding error off the grid stays where it is.
    const double steps = up ? std::ceil(shown * scale - 1e-6) : std::floor(shown * scale + 1e-6);
    const double onGrid = steps / scale;
    return inches ? BaseFromDisplay(m_unitCode, 0.0, onGrid) : BaseFromDisplay(m_unitCode, onGrid, 0.0);
}

// Lets the range checks judge an untouched length by its exact value. With a lower limit and a
// value of 1.234 m shown as "1.23", the text alone would look too small and would block OK on a
// value nobody changed.
double NumberKeyboard::CheckedValue(double typed) const
{
    if (m_edited || m_value == kFPLNullDouble || LengthDecimals(m_unitCode) < 0)
        return typed;
    return DisplayFromBase(m_unitCode, m_value) * Sign();
}

// Use this instead of m_DialogEntryUnits wherever the kind decides on conversion, keys or
// formatting; an integer entry would otherwise be treated as a length or an area.
int NumberKeyboard::EffectiveKind() const
{
    return m_integerEntry ? static_cast<int>(eIntegerOnly) : m_DialogEntryUnits;
}

// setText moves the cursor to the end and drops any selection even when the text is the same, so
// an unchanged line is left alone.
void NumberKeyboard::SetEntryText(QLineEdit* line, const QString& text)
{
    if (line->text() != text)
        line->setText(text);
}

// ---------------------------------------------------------------------------
// Keys

CFocusToggleLineEdit* NumberKeyboard::ActiveLine() const
{
    return pushButtonInches->isChecked() ? lineEditInches : lineEdit;
}

// Returns a reference so that callers can clear the flag in place; each line has its own, and
// typing feet leaves the first digit in the inches line free to replace what is there.
bool& NumberKeyboard::ReplaceFlagOf(const QLineEdit* line)
{
    return line == lineEditInches ? m_replaceInchesOnKey : m_replaceOnKey;
}

// The first digit after opening replaces the old figure, later ones are inserted at the cursor.
// With "12" on show, 5 gives "5" and a following 7 gives "57".
void NumberKeyboard::AddCharacter(const QString& key)
{
    QLineEdit* line = ActiveLine();
    bool& replace = ReplaceFlagOf(line);
    QString text = line->text();
    if (replace) {
        text.clear();
        replace = false;
    }
    // A leading zero gives way to the digit: "0" then 5 is "5", "0." stays.
    if (text.startsWith(QLatin1Char('0')) && !text.startsWith(QLatin1String("0.")))
        text.chop(1);
    // If the text was just cleared or has lost its leading zero, the line's cursor belongs to the
    // old text, so the digit goes to the end.
    int cursor = line->cursorPosition();
    if (cursor > text.size() || line->text() != text)
        cursor = text.size();
    text.insert(cursor, key);
    // Must precede setText, which runs the range check at once through textChanged. With m_edited
    // still false CheckedValue would judge a length by the old stored value instead of the new
    // text.
    m_edited = true;
    m_temperatureExact = false;
    line->setText(text);
    line->setCursorPosition(cursor + key.size());
}

// The caption is the character that gets entered, so the digit captions must stay plain digits.
void NumberKeyboard::onButton0() { AddCharacter(buttonDigit[0]->text()); }
void NumberKeyboard::onButton1() { AddCharacter(buttonDigit[1]->text()); }
void NumberKeyboard::onButton2() { AddCharacter(buttonDigit[2]->text()); }
void NumberKeyboard::onButton3() { AddCharacter(buttonDigit[3]->text()); }
void NumberKeyboard::onButton4() { AddCharacter(buttonDigit[4]->text()); }
void NumberKeyboard::onButton5() { AddCharacter(buttonDigit[5]->text()); }
void NumberKeyboard::onButton6() { AddCharacter(buttonDigit[6]->text()); }
void NumberKeyboard::onButton7() { AddCharacter(buttonDigit[7]->text()); }
void NumberKeyboard::onButton8() { AddCharacter(buttonDigit[8]->text()); }
void NumberKeyboard::onButton9() { AddCharacter(buttonDigit[9]->text()); }

void NumberKeyboard::onButtonPeriod()
{
    if (buttonPeriod->isHidden())
        return;
    QLineEdit* line = ActiveLine();
    if (line->text().contains(QLatin1Char('.')))
        return;
    // The point continues the figure on show instead of replacing it: "12" becomes "12.", and the
    // digits after it extend the fraction. A second point in the line was refused above.
    ReplaceFlagOf(line) = false;
    QString text = line->text();
    int cursor = line->cursorPosition();
    if (cursor > text.size())
        cursor = text.size();
    text.insert(cursor, QLatin1Char('.'));
    line->setText(text);
    line->setCursorPosition(cursor + 1);
}

// Without m_allowEmpty a "0" is left behind, which the next digit displaces through the leading
// zero rule in AddCharacter. As there, m_edited is set before the text changes, so that the checks
// see an edited entry.
void NumberKeyboard::onButtonClear()
{
    m_edited = true;
    m_temperatureExact = false;
    const QString cleared = m_allowEmpty ? QString() : QStringLiteral("0");
    lineEdit->setText(cleared);
    lineEditInches->setText(cleared);
}

// Correcting a figure means keeping the rest of it, so both replace flags are dropped and the next
// digit is added to what remains. Removing the last character leaves "0" unless the field may be
// empty.
void NumberKeyboard::onButtonBackSpace()
{
    m_edited = true;
    m_temperatureExact = false;
    m_replaceOnKey = false;
    m_replaceInchesOnKey = false;
    QLineEdit* line = ActiveLine();
    QString text = line->text();
    text.chop(1);
    if (text.isEmpty() && !m_allowEmpty)
        text = QStringLiteral("0");
    line->setText(text);
}

void NumberKeyboard::pushButtonFeet_clicked()
{
    Check(pushButtonInches, false);
    Check(pushButtonFeet, true);
    lineEdit->setFocus();
}

void NumberKeyboard::pushButtonInches_clicked()
{
    Check(pushButtonFeet, false);
    Check(pushButtonInches, true);
    lineEditInches->setFocus();
}

void NumberKeyboard::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // Replacing the old figure rests on m_replaceOnKey, not on selected text, so the line needs no
    // selection.
    lineEdit->deselect();
}

// ---------------------------------------------------------------------------
// Sign keys

double NumberKeyboard::Sign() const
{
    // Without sign keys the state of the hidden plus key is ignored, as it may be left over from
    // an earlier field.
    return (m_dialogSignage == 0 || buttonPlus->isChecked()) ? 1.0 : -1.0;
}

// The sign keys and the unit keys each act as a radio group: a click on the
// key already chosen keeps it chosen and changes nothing (false); otherwise
// the other keys of the group are released and the caller acts on the choice.
bool NumberKeyboard::ChooseKey(QPushButton* chosen, std::initializer_list<QPushButton*> others)
{
    // A checkable button toggles before it emits clicked. A key found unchecked here was therefore
    // the chosen one and has just been released by the click, so it is pressed in again.
    if (!chosen->isChecked()) {
        chosen->setChecked(true);
        return false;
    }
    for (QPushButton* other : others)
        Check(other, false);
    return true;
}

// The stored magnitude stays and m_edited isn't touched; GetDouble and GetInt apply the sign when
// they read. An exact temperature is given up because it was kept with the old sign. The range
// text follows, since modes 2 to 5 show the limits of the chosen side.
void NumberKeyboard::ChooseSign(QPushButton* chosen, QPushButton* other)
{
    if (!ChooseKey(chosen, {other}))
        return;
    m_signChanged = true;
    m_temperatureExact = false;
    RunLiveChecks();
    UpdateRangeText(m_unitsSystem);
    Check(chosen, true);
}

void NumberKeyboard::onButtonPlus()
{
    ChooseSign(buttonPlus, buttonMinus);
}

void NumberKeyboard::onButtonMinus()
{
    ChooseSign(buttonMinus, buttonPlus);
}

// ---------------------------------------------------------------------------
// Unit keys

void NumberKeyboard::onButtonMetric()
{
    if (!ChooseKey(buttonMetric, {buttonFeetAndInches, buttonCustomUnit1, pushButtonDecimalFeet}))
        return;
    // An integer has no unit keys and passes through without a unit change, which leaves
    // m_unitCode at kUnset.
    const int kind = EffectiveKind();
    if (HasUnitKeys(kind))
        onChangeUnits(UnitsOfKind(kind).metric);
    else if (!IsNumericEntry(kind))
        PELVAN_ASSERT(0);
    m_decimalFeet = false;
    m_feetAndInches = false;
    m_inchesOk = true;
    Check(buttonMetric, true);
}

// This key is the imperial key for all kinds with units, whatever its name says:
// SelectImperialUnits turns it into feet and inches for a length, acres for an area, psi for a
// pressure. The flag m_feetAndInches is set for those kinds too, so don't read it as proof of a
// length.
void NumberKeyboard::onButtonFeetAndInches()
{
    if (!ChooseKey(buttonFeetAndInches, {buttonCustomUnit1, buttonMetric, pushButtonDecimalFeet}))
        return;
    m_feetAndInches = true;
    SelectImperialUnits(eImperialFeetAndInches);
    m_decimalFeet = false;
    if (pushButtonInches->isChecked())
        lineEditInches->setFocus();
    Check(buttonFeetAndInches, true);
}

void NumberKeyboard::pushButtonDecimalFeet_clicked()
{
    if (!ChooseKey(pushButtonDecimalFeet, {buttonCustomUnit1, buttonMetric, buttonFeetAndInches}))
        return;
    m_decimalFeet = true;
    m_inchesOk = true;
    SelectImperialUnits(eImperialDecimalFeet);
    m_feetAndInches = false;
    Check(pushButtonDecimalFeet, true);
}

void NumberKeyboard::onButtonCustomUnit1()
{
    if (!ChooseKey(buttonCustomUnit1, {buttonFeetAndInches, pushButtonDecimalFeet, buttonMetric}))
        return;
    onChangeUnits(eCustomUnits);
    Check(buttonCustomUnit1, true);
}

void NumberKeyboard::SelectImperialUnits(int distanceUnit)
{
    const int kind = EffectiveKind();
    if (kind == eDistance)
        onChangeUnits(distanceUnit);
    else if (HasUnitKeys(kind))
        onChangeUnits(UnitsOfKind(kind).imperial);
    else if (!IsNumericEntry(kind))
        PELVAN_ASSERT(0);
}

// Stores how many custom units make a metre. With a unit of 0.5 m the factor is 2, so 3 m shows as
// 6, and a typed 6 divides back to 3 m. A size of 0 falls back to a factor of 1, which keeps
// BaseFromDisplay from dividing by zero.
void NumberKeyboard::SetCustomUnit(const QString& name, double metresPerUnit)
{
    m_customFactor = metresPerUnit == 0.0 ? 1.0 : std::fabs(1.0 / metresPerUnit);
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    // Stands in when the program's converter is not available, so that the label can still be
    // formatted.
    CUnitsConverter fallback(PreferenceAccess::UnitsSystem());
    if (!units)
        units = &fallback;
    m_customLabel = name + QStringLiteral(" (")
                    + units->FormatDistance(metresPerUnit, CUnitsConverter::kLengthDecimals)
                    + QStringLiteral(")");
    buttonCustomUnit1->setText(name);
    buttonCustomUnit1->setVisible(!name.isEmpty());
}

// ---------------------------------------------------------------------------
// Unit conversions of the keypad

double NumberKeyboard::DisplayFromBase(int code, double base) const
{
    // The null marker passes through unconverted, so callers can still test the result for it.
    if (base == kFPLNullDouble)
        return base;
    switch (code) {
    case eHectares: return base / kSquareMetresPerHectare;
    // ToImperial takes the code of the unit wanted and expects its metric partner, so an area is
    // first brought to hectares: 20000 square metres are 2 ha, which show as about 4.94 acres.
    case eAcres: return CUnitsConverter::ToImperial(eAcres, base / kSquareMetresPerHectare);
    case eImperialFeetAndInches:
    case eImperialDecimalFeet: return CUnitsConverter::ToImperial(eLengthFeet, base);
    case eCustomUnits: return base * m_customFactor;
    default: break;
    }
    if (MetricPartner(code) != kUnset)
        return CUnitsConverter::ToImperial(code, base);
    return base;
}

// The inverse of DisplayFromBase. ToMetric is given the code of the metric unit wanted, so acres
// pass through hectares on the way to square metres. The inches count for feet and inches alone: 5
// and 6 give 1.6764 m. A caller with a sign must put it on both figures.
double NumberKeyboard::BaseFromDisplay(int code, double value, double inches) const
{
    switch (code) {
    case kUnset: return value;
    case eImperialFeetAndInches: return CUnitsConverter::FeetInchesToMetres(value, inches);
    case eImperialDecimalFeet: return CUnitsConverter::ToMetric(eLengthMetres, value);
    case eCustomUnits: return value / m_customFactor;
    case eHectares: return value * kSquareMetresPerHectare;
    case eAcres: return CUnitsConverter::ToMetric(eHectares, value) * kSquareMetresPerHectare;
    default: break;
    }
    if (IsMetricDisplayCode(code))
        return value;
    const int metric = MetricPartner(code);
    if (metric != kUnset)
        return CUnitsConverter::ToMetric(metric, value);
    CProgramLog(__LINE__, __FILE__).LogAndAssert("Unknown units value");
    return value;
}

// The value on show in base units, read in the unit m_unitCode still names. An untouched value
// comes from m_value, so switching units back and forth adds no rounding. The sign is wanted for
// temperatures, where it changes the result of the conversion; other kinds convert as magnitudes.
double NumberKeyboard::ShownBaseValue(bool withSign) const
{
    const double sign = withSign ? Sign() : 1.0;
    if (withSign && m_temperatureExact)
        return m_temperatureBase;
    if (!m_edited)
        return m_value == kFPLNullDouble ? m_value : m_value * sign;
    const double v = ParseOrZero(lineEdit->text());
    const double inches = ParseOrZero(lineEditInches->text());
    return BaseFromDisplay(m_unitCode, v * sign, inches * sign);
}

// The live checks compare in the unit on show, so the display limits have to be derived again from
// the base limits whenever m_unitCode changes.
void NumberKeyboard::UpdateDisplayLimits()
{
    if (!m_rangeSet)
        return;
    m_rangeMinDisplay = DisplayFromBase(m_unitCode, m_rangeMinBase);
    m_rangeMaxDisplay = DisplayFromBase(m_unitCode, m_rangeMaxBase);
}

void NumberKeyboard::ApplyUnitCodeWidgets(int code)
{
    // Layout for units typed as one figure: the entry takes the double width, and the tag key
    // names the unit in the place of the feet and inches keys. Units of other kinds fall to the
    // default case, and SetupDisplay hides the length widgets for them.
    auto single = [this](const QString& tag) {
        lineEditInches->setEnabled(false);
        lineEditInches->hide();
        lineEdit->setFixedWidth(2 * m_lineEditWidth);
        if (EffectiveKind() != eIntegerOnly)
            buttonPeriod->show();
        lineEdit->setFocus();
        pushButtonMeters->setText(tag);
        pushButtonMeters->show();
        pushButtonFeet->hide();
        pushButtonInches->hide();
    };
    switch (code) {
    case eMeters: single(tr("Meters")); break;
    case eImperialDecimalFeet: single(tr("Decimal Feet")); break;
    case eCustomUnits:
        lineEditInches->clear();
        single(m_customLabel);
        break;
    case eImperialFeetAndInches:
        pushButtonMeters->hide();
        lineEditInches->setEnabled(true);
        lineEditInches->show();
        pushButtonFeet->show();
        pushButtonInches->show();
        lineEdit->setFixedWidth(m_lineEditWidth);
        lineEdit->deselect();
        lineEditInches->deselect();
        break;
    default: break;
    }
}

// The text is rounded to three decimals, so the exact value is kept beside it until a key changes
// the entry: 20.123 °C shows as 68.221 °F, which would read back as about 20.1228. Setting
// m_edited makes GetDouble take the temperature path, where that value is used.
void NumberKeyboard::ShowTemperature(int code, double baseValue)
{
    m_edited = true;
    m_temperatureBase = baseValue;
    m_temperatureExact = baseValue != kFPLNullDouble;
    const double t = DisplayFromBase(code, baseValue);
    // The sign may flip with the scale: -5 °C is 23 °F, so the keys follow the converted figure
    // and not the base value.
    Check(buttonPlus, t >= 0.0);
    Check(buttonMinus, t < 0.0);
    SetEntryText(lineEdit, QString::asprintf("%.3f", std::fabs(t)));
}

void NumberKeyboard::onChangeUnits(int newCode)
{
    // Once a digit has gone into either line, neither may be wiped by the next one, because the
    // converted text now carries what was typed in both.
    const bool replace = m_replaceOnKey && m_replaceInchesOnKey;
    m_replaceOnKey = replace;
    m_replaceInchesOnKey = replace;
    CProgramLog::Log(eLogVerbose, "NumberKeyboard::onChangeUnits( %d ) previous %d", newCode, m_unitCode);

    if (newCode != m_unitCode) {
        // An unknown code is logged and stored, but the text is not converted for it.
        if (!IsValidDisplayCode(newCode)) {
            m_unitsSystem = 0;
            CProgramLog(__LINE__, __FILE__).LogAndAssert("INVALID UNITS");
            TrimTrailingZeros(lineEdit);
            m_unitCode = newCode;
            UpdateRangeText(m_unitsSystem);
            return;
        }
        // The numbers are those of the units preference: 0 metric, 1 feet and inches, 2 decimal
        // feet. The other imperial units and the custom unit fall under 1.
        if (IsMetricDisplayCode(newCode))
            m_unitsSystem = 0;
        else if (newCode == eImperialDecimalFeet)
            m_unitsSystem = 2;
        else
            m_unitsSystem = 1;

        // The value the text (or, untouched, the value handed in) stands
        // for, read in the unit it is shown in.
        const bool temperature = IsTemperatureCode(newCode);
        // Has to be read before m_unitCode changes, since the text is still in the old unit. A
        // typed 10 in metres is taken as 10 m and then appears as 32 feet 9.701 inches.
        const double base = ShownBaseValue(temperature);
        m_unitCode = newCode;
        // New limits and widgets come before the new text: writing the text fires the checks,
        // which compare with the display limits and ask whether the inches line is shown.
        UpdateDisplayLimits();
        ApplyUnitCodeWidgets(newCode);

        if (temperature) {
            ShowTemperature(newCode, base);
        } else if (newCode == eImperialFeetAndInches) {
            QString feet;
            QString inches;
            // A missing value shows as zero in this layout, while m_value stays null, so OK
            // without typing still returns "no value". In the single-figure units a missing value
            // leaves the text as it was.
            CUnitsConverter::SplitFeetInches(base == kFPLNullDouble ? 0.0 : base, feet, inches, 3);
            SetEntryText(lineEdit, feet);
            SetEntryText(lineEditInches, inches);
            TrimTrailingZeros(lineEditInches);
        } else if (base != kFPLNullDouble) {
            const double shown = DisplayFromBase(newCode, base);
            // Lengths get one decimal more than other kinds, and pulse counts per distance are
            // shown as whole numbers. TrimTrailingZeros then removes what isn't needed.
            int decimals = 3;
            if (newCode == eMeters || newCode == eImperialDecimalFeet)
                decimals = 4;
            else if (newCode == ePulsesPer100Metres || newCode == ePulsesPer400Feet)
                decimals = 0;
            SetEntryText(lineEdit, QString::asprintf("%.*f", decimals, shown));
        }
        TrimTrailingZeros(lineEdit);
        ShowUntouchedLength();
        // Feet and inches are written one after the other, so the checks fired in between saw a
        // mixed pair. This run decides on the finished text.
        RunLiveChecks();
    }
    UpdateRangeText(m_unitsSystem);
}

// ---------------------------------------------------------------------------
// Range

void NumberKeyboard::SetRange(double minimum, double maximum)
{
    // Limits are given in base units and kept that way for GetDouble and the range text; the
    // display copies serve the checks and are converted at once to the unit on show. A minimum
    // above the maximum lifts the limits.
    m_rangeMinBase = minimum;
    m_rangeMaxBase = maximum;
    m_rangeMinDisplay = minimum;
    m_rangeMaxDisplay = maximum;
    m_rangeSet = true;
    UpdateDisplayLimits();
    UpdateRangeText(m_unitsSystem);
    RunLiveChecks();
}

bool NumberKeyboard::IsInRange(double v) const
{
    const double t = 1.0 / std::pow(10.0, m_rangeDecimals + 1);
    return v - m_rangeMinDisplay >= -t && v - m_rangeMaxDisplay <= t;
}

void NumberKeyboard::ShowRangeWarning(bool valid)
{
    txtWarningOutOfRange->setText(valid ? QString() : tr("Out of range !"));
}

// Covers the digits and the point. Clear and backspace stay usable, so a figure that has gone too
// far can be taken back.
void NumberKeyboard::EnableKeys(bool on)
{
    for (QPushButton* digit : buttonDigit)
        digit->setEnabled(on);
    buttonPeriod->setEnabled(on);
}

// The second check returns at once while the inches line is hidden, and the result of the first
// stands. With both lines in use each check reads the pair, so they judge the same value.
void NumberKeyboard::RunLiveChecks()
{
    lineEdit_textChanged(lineEdit->text());
    lineEditInches_textChanged(lineEditInches->text());
}

// Decides after each change whether OK is allowed and whether more digits make sense. With a range
// of 10 to 50, "3" blocks OK but keeps the digits because 35 is within reach, while "60" blocks
// both, since further digits can't make it smaller.
void NumberKeyboard::lineEdit_textChanged(const QString& text)
{
    if (!m_rangeSet)
        return;
    // isVisibleTo asks whether the line would show along with the form. Values are checked before
    // the form is opened, when isVisible would be false for all its children.
    const bool inchesShown = lineEditInches->isVisibleTo(this);
    double v = ParseEntry(text, &m_entryOk);
    double inches = 0.0;
    if (inchesShown) {
        inches = ParseEntry(lineEditInches->text(), &m_inchesOk);
        // The display limits of a length in feet and inches are in feet, so the inches join as a
        // fraction: 5 and 6 make 5.5.
        if (m_inchesOk)
            v += inches / 12.0;
    }
    v = CheckedValue(v * Sign());
    const bool noRange = m_rangeMinDisplay > m_rangeMaxDisplay;
    const bool valid = m_entryOk && (!lineEditInches->isEnabled() || m_inchesOk)
                       && (noRange || IsInRange(v) || (m_rangeMinDisplay == m_rangeMaxDisplay && v == m_rangeMinDisplay));
    buttonOkay->setEnabled(valid);
    ShowRangeWarning(valid);
    if (valid || text.isEmpty()) {
        EnableKeys(true);
        return;
    }
    // Could more digits still bring the value into the range?
    bool grow = m_entryOk
                && (m_rangeMinDisplay >= m_rangeMaxDisplay || (v < 0.0 ? m_rangeMinDisplay <= v : m_rangeMaxDisplay >= v));
    // After the point digits add less and less, so the largest next digit is tried: "9." against a
    // lower limit of 10 gives 9.9, which can't get there, and the digit keys are switched off.
    if (text.contains(QLatin1Char('.'))) {
        double probe = ParseEntry(text + QLatin1Char('9'), &m_entryOk);
        if (inchesShown) {
            const QString inchText = lineEditInches->text();
            if (inchText.contains(QLatin1Char('.'))) {
                bool ok = false;
                const double in = ParseEntry(inchText, &ok);
                m_inchesOk = ok;
                if (ok)
                    probe += in / 12.0;
            } else {
                // The inches can still grow in their whole part, so the probe is lifted above the
                // lower limit and this test doesn't stop the typing.
                probe += m_rangeMinDisplay + 1.0;
            }
        }
        grow = grow && m_rangeMinDisplay < probe;
    }
    EnableKeys(grow);
}

// The counterpart of lineEdit_textChanged for a change in the inches line. It applies the same
// limits in feet but looks at the inches text to decide whether more digits can help.
void NumberKeyboard::lineEditInches_textChanged(const QString& text)
{
    if (!lineEditInches->isVisibleTo(this) || !m_rangeSet)
        return;
    const double inches = ParseEntry(text, &m_inchesOk);
    const QString feetText = lineEdit->text();
    const double feet = ParseEntry(feetText, &m_entryOk);
    const double v = CheckedValue((feet + inches / 12.0) * Sign());
    const bool noRange = m_rangeMinDisplay > m_rangeMaxDisplay;
    const bool valid = m_entryOk && m_inchesOk
                       && (noRange || IsInRange(v) || (m_rangeMinDisplay == m_rangeMaxDisplay && v == m_rangeMinDisplay));
    buttonOkay->setEnabled(valid);
    ShowRangeWarning(valid);
    if (valid || text.isEmpty()) {
        EnableKeys(true);
        return;
    }
    bool grow = m_inchesOk
                && (m_rangeMinDisplay >= m_rangeMaxDisplay || (v < 0.0 ? m_rangeMinDisplay <= v : m_rangeMaxDisplay >= v));
    if (text.contains(QLatin1Char('.'))) {
        double probe = ParseEntry(text + QLatin1Char('9'), &m_inchesOk);
        if (feetText.contains(QLatin1Char('.')))
            probe = probe / 12.0 + feet;
        else
            probe += m_rangeMinDisplay + 1.0;
        grow = grow && m_rangeMinDisplay < probe;
    }
    EnableKeys(grow);
}

// Writes the limits in the unit system on show, which the operator may have switched away from the
// preference; that is why a converter is built here for the given system. It also sets
// m_rangeDecimals, on which the tolerance of IsInRange depends, so it does more than update a
// label.
void NumberKeyboard::UpdateRangeText(int unitsSystem)
{
    if (!m_rangeSet)
        return;
    if (m_rangeMinBase > m_rangeMaxBase)
        return;
    CUnitsConverter units(unitsSystem);
    const CUnitsTranslation translation(&units);
    const int kind = EffectiveKind();

    double lo = kFPLNullDouble;
    double hi = kFPLNullDouble;
    const bool bothSet = m_rangeMinBase != kFPLNullDouble && m_rangeMaxBase != kFPLNullDouble;
    // In these modes the keys name a direction, and the limits shown are magnitudes on the chosen
    // side. A range of -3 to 5 reads 0 to 5 on the plus key and 0 to 3 on the minus key; a range
    // of 2 to 5 leaves 0 to 0 on the minus side.
    if (m_dialogSignage >= 2 && m_dialogSignage <= 5 && bothSet) {
        const double s = Sign();
        if (m_rangeMinBase * m_rangeMaxBase > 0.0) {
            if (m_rangeMaxBase * s > 0.0) {
                lo = std::min(std::fabs(m_rangeMinBase), std::fabs(m_rangeMaxBase));
                hi = std::max(std::fabs(m_rangeMinBase), std::fabs(m_rangeMaxBase));
            } else {
                lo = 0.0;
                hi = 0.0;
            }
        } else {
            lo = 0.0;
            hi = s > 0.0 ? std::fabs(m_rangeMaxBase) : std::fabs(m_rangeMinBase);
        }
    } else {
        lo = m_rangeMinBase;
        hi = m_rangeMaxBase;
    }

    const int upperDecimals = m_decimals > 0 ? m_decimals : 1;
    // Both ends of the range with one precision: the field's, or more where
    // the lower end needs more.
    int decimals = upperDecimals;
    QString lower;
    if (lo != kFPLNullDouble) {
        if (lo == 0.0) {
            m_rangeDecimals = 1;
            lower = translation.FormatValue(0.0, kind, decimals);
        } else {
            const double x = std::fabs(m_unitsSystem != 0 ? m_rangeMinDisplay : lo);
            // Finds how many decimals the lower limit needs, up to five. The small addition keeps
            // a digit from dropping by one through binary rounding. For 0.25 the loop meets 2, 5,
            // 0, 0 and 0; the last digit above zero is the second, so m_rangeDecimals becomes 2.
            double t = x + 0.000005;
            double n = std::trunc(t);
            m_rangeDecimals = 0;
            for (int i = 1; i <= 5; ++i) {
                t = (t - n) * 10.0;
                n = std::trunc(t);
                if (n > 0.0)
                    m_rangeDecimals = i;
            }
            lo = m_rangeMinBase;
            decimals = std::max(decimals, m_rangeDecimals);
            lower = translation.FormatValue(lo, kind, decimals);
        }
    }
    QString upper = hi != kFPLNullDouble ? translation.FormatValue(hi, kind, decimals) : QString();
    // A length with the field's precision: both ends at that precision,
    // each a figure that may be typed and lies within the range.
    if (LengthDecimals(m_unitCode) >= 0 && lo != kFPLNullDouble && hi != kFPLNullDouble) {
        const double loOnGrid = LengthOnGrid(lo, true);
        const double hiOnGrid = LengthOnGrid(hi, false);
        // A range narrower than one step has no figure on the grid: 0.121 to 0.128 with 2 decimals
        // would turn into 0.13 to 0.12. The texts formed above then stay.
        if (loOnGrid <= hiOnGrid) {
            lower = translation.FormatValue(loOnGrid, kind, m_decimals);
            upper = translation.FormatValue(hiOnGrid, kind, m_decimals);
        }
    }
    QString text = lower + QStringLiteral(" ... ") + upper;
    if (text == QLatin1String(" ... ") || m_unitCode == eCustomUnits)
        text.clear();
    else
        text = tr("Range") + QStringLiteral(": ") + text;

    if (kind == ePulsesPerDistance) {
        // The figures follow the unit shown, like the entry they bound.
        if (lo != kFPLNullDouble && hi != kFPLNullDouble) {
            const bool metric = m_unitCode != ePulsesPer400Feet;
            const double shownLo = metric ? lo : DisplayFromBase(ePulsesPer400Feet, lo);
            const double shownHi = metric ? hi : DisplayFromBase(ePulsesPer400Feet, hi);
            text = QString::asprintf("%.0f ... %.0f ", shownLo, shownHi)
                   + (metric ? tr("pul/100m") : tr("pul/400ft"));
        } else {
            text.clear();
        }
    }
    txtRange->setText(text);
}

// ---------------------------------------------------------------------------
// OK, Cancel and the results

void NumberKeyboard::buttonOkay_clicked()
{
    // Must be read first: the loop below writes "0" into empty lines, and accept() takes the form
    // and its inches line off the screen, both of which IsEmptyEntry looks at.
    m_cleared = IsEmptyEntry();
    for (QLineEdit* line : {static_cast<QLineEdit*>(lineEdit), static_cast<QLineEdit*>(lineEditInches)}) {
        if (line->text().isEmpty() || line->text() == QLatin1String("."))
            line->setText(QStringLiteral("0"));
    }
    // The next use of the shared keypad starts with replacement again, as after Cancel.
    m_replaceOnKey = true;
    m_replaceInchesOnKey = true;
    accept();
}

void NumberKeyboard::buttonCancel_clicked()
{
    m_changed = false;
    m_edited = false;
    m_replaceOnKey = true;
    m_replaceInchesOnKey = true;
    reject();
}

// The result in base units with its sign. An untouched value comes from m_value, so display
// rounding doesn't reach the caller, and an untouched null stays null. m_changed is set before the
// limits are applied, so a correction by clamping alone doesn't count as a change by the operator.
// Text that can't be parsed gives the null marker.
double NumberKeyboard::GetDouble()
{
    const double sign = Sign();
    double v = 0.0;
    if (m_edited) {
        bool ok = false;
        v = ParseEntry(lineEdit->text(), &ok);
        if (ok) {
            const double inches = ParseOrZero(lineEditInches->text());
            if (IsTemperatureCode(m_unitCode)) {
                // The sign goes in before the conversion: -4 °F is -20 °C, whereas converting 4 °F
                // and negating the result would give about 15.6 °C. An exact base value already
                // carries its sign.
                v = m_temperatureExact ? m_temperatureBase : BaseFromDisplay(m_unitCode, v * sign, 0.0);
            } else {
                v = BaseFromDisplay(m_unitCode, v, m_unitCode == eImperialFeetAndInches ? inches : 0.0);
                // These units differ by a factor alone, so the sign may follow the conversion.
                // Zero is set apart so that the minus key can't produce a negative zero.
                v = AreEqual(v, 0.0, kZeroTolerance) ? 0.0 : v * sign;
            }
            if (AreEqual(v, 0.0, kZeroTolerance))
                v = 0.0;
        } else {
            v = kFPLNullDouble;
        }
    } else {
        v = m_value;
        if (v != kFPLNullDouble)
            v = AreEqual(v, 0.0, kZeroTolerance) ? 0.0 : v * sign;
    }
    // Compared with the value as handed in, sign and all.
    m_changed = v != m_givenValue;

    // Clamped only into a usable range; an entry that did not convert stays
    // unset rather than becoming a limit.
    if (m_rangeSet && m_rangeMinBase <= m_rangeMaxBase && v != kFPLNullDouble) {
        // Catches entries that passed the check through its tolerance, and untouched values
        // outside the limits.
        if (v < m_rangeMinBase)
            v = m_rangeMinBase;
        if (v > m_rangeMaxBase)
            v = m_rangeMaxBase;
    }
    return v;
}

// INT_MAX means "no value". It is returned for an unset integer and for text that doesn't fit an
// int, such as "3000000000", and it is kept clear of the sign so that callers can recognise it.
int NumberKeyboard::GetInt()
{
    const int sign = Sign() < 0.0 ? -1 : 1;
    int result = m_intValue;
    if (m_edited) {
        bool ok = false;
        const int typed = lineEdit->text().simplified().toInt(&ok, 10);
        result = ok ? typed : INT_MAX;
    }
    // The sign keys hold the sign of an integer too (a magnitude without).
    if (result != INT_MAX)
        result *= sign;
    // Compared with the signed integer handed in, so turning 5 into -5 with the minus key alone
    // counts as a change.
    m_changed = result != m_givenInt;
    return result;
}
