/*
 * Turns measured values into display text with the unit label of the chosen system.
 * SystemConverter picks the converter in a fixed order: an active preview, the system's own
 * converter, then a local one built from the preference. An object keeps the converter it found
 * when constructed, while Units, FormatLength and WriteLength look it up on each call. WriteValue
 * writes the simple kinds straight into a text builder and leaves the others to FormatValue.
 */
#include "core/GUI/UnitsTranslation.h"

#include "utilities/NullValue.h"
#include "utilities/NumberFormat.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/ProgramLog.h"
#include "utilities/TextBuilder.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace {

// Larger magnitudes are no reading of anything on the vehicle.
const double kLargestShown = 1e38;
// The decimals a caller may ask for; more only make long strings.
const int kMostDecimals = 15;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CUnitsTranslation", text);
}

// The converter of the innermost live CPreviewUnits, or null. It is not owned here; the preview
// object deletes it.
std::atomic<const CUnitsConverter*> s_pPreview{nullptr};

const CUnitsConverter* SystemConverter()
{
    // The acquire load pairs with the release store in CPreviewUnits, so a reader that sees the
    // pointer also sees the converter fully set up.
    if (const CUnitsConverter* preview = s_pPreview.load(std::memory_order_acquire))
        return preview;
    if (const CUnitsConverter* converter = PreferenceAccess::UnitsConverter())
        return converter;
    // Before the system object has made its converter: the units preference.
    // Applied again only when the preference changed: applying makes every
    // label anew, and texts are made on each status tick.
    static CUnitsConverter fallback;
    // Stays -1 until the preference has first been applied to the fallback converter.
    static int appliedSystem = -1;
    static bool appliedKnots = false;
    const int system = PreferenceAccess::UnitsSystem();
    const bool knots = PreferenceAccess::SpeedInKnots();
    if (system != appliedSystem || knots != appliedKnots) {
        PreferenceAccess::ApplyUnitsPreference(fallback);
        appliedSystem = system;
        appliedKnots = knots;
    }
    return &fallback;
}

// The whole number nearest to the value, halves away from zero, as text.
// Printed from the double, so no value overflows an int on the way; adding
// 0.0 turns a rounded -0 into 0.
QString NearestWhole(double value)
{
    return QString::asprintf("%.0f", std::round(value) + 0.0);
}

QString Number(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

// "12.50 L" becomes "12.50 pul/L": the prefix goes after the blank that ends
// the number.
QString InsertLabelPrefix(QString text, const QString& prefix)
{
    // Skips digits, points and minus signs, then inserts after the first other character. In
    // "12.50 L" that is the blank at index 5, so the prefix goes in at index 6. A text made only
    // of number characters comes back unchanged.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-')) {
            text.insert(i + 1, prefix);
            break;
        }
    }
    return text;
}

} // namespace

// Switches the units for as long as the object lives. It saves the previous preview and number
// format, so previews can nest, provided they are destroyed in reverse order.
CUnitsTranslation::CPreviewUnits::CPreviewUnits(int unitsSystem)
    : m_pPrevious(s_pPreview.load()), m_previousFormatUnits(GetNumberFormatUnits()), m_pConverter(new CUnitsConverter)
{
    // 0 and 1 are kept and any other number becomes 2, so both 5 and -1 select system 2.
    const int system = unitsSystem == 0 ? 0 : (unitsSystem == 1 ? 1 : 2);
    m_pConverter->SetUnitsSystem(system, PreferenceAccess::SpeedInKnots());
    SetNumberFormatUnits(system);
    // Published last, once the converter has its units.
    s_pPreview.store(m_pConverter, std::memory_order_release);
}

CUnitsTranslation::CPreviewUnits::~CPreviewUnits()
{
    // The pointer is put back before the converter is deleted, so later lookups cannot find it. A
    // CUnitsTranslation constructed during the preview still holds that converter and must not be
    // used after this.
    s_pPreview.store(m_pPrevious, std::memory_order_release);
    SetNumberFormatUnits(m_previousFormatUnits);
    delete m_pConverter;
}

// The converter is looked up once, here; an existing object does not follow a preview that starts
// later.
CUnitsTranslation::CUnitsTranslation() : m_pConverter(SystemConverter()) {}

// Null means the same lookup as the default constructor. A converter passed in must outlive this
// object, which keeps only the pointer.
CUnitsTranslation::CUnitsTranslation(const CUnitsConverter* converter)
    : m_pConverter(converter ? converter : SystemConverter())
{
}

QString CUnitsTranslation::FormatInt(int value)
{
    return QString::asprintf("%d", value);
}

const CUnitsConverter& CUnitsTranslation::Units()
{
    return *SystemConverter();
}

QString CUnitsTranslation::FormatLength(double metres)
{
    // Goes through Units(), so it follows the converter in force now and not the one the object
    // was built with.
    return Units().FormatLength(metres, CUnitsConverter::eAutoUnits, false);
}

void CUnitsTranslation::WriteLength(CTextBuilder& out, double metres)
{
    Units().WriteLength(out, metres, CUnitsConverter::eAutoUnits, false);
}

void CUnitsTranslation::WriteValue(CTextBuilder& out, double value, int kind, int decimals) const
{
    // The comparison is negated so that NaN fails it as well: NaN, infinities and the null value
    // all become "n/a".
    if (value == kFPLNullDouble || !(std::fabs(value) <= kLargestShown)) {
        out.Append(Tr("n/a"));
        return;
    }
    // Limited to 0 to 15: -2 becomes 0 and 20 becomes 15.
    const int shown = decimals < 0 ? 0 : (decimals > kMostDecimals ? kMostDecimals : decimals);
    const char* suffix = nullptr;
    // The suffixes must match those in FormatValue, so that a kind reads the same whichever method
    // makes the text. Kinds not listed here go through FormatValue, which applies its own limits
    // to the decimals.
    switch (kind) {
    case eDecimal: suffix = ""; break;
    // The degree sign as a single Latin-1 byte, which is why the suffix is added with
    // AppendLatin1.
    case eDegrees: suffix = "\xb0"; break;
    case eSeconds: suffix = " s"; break;
    case eMilliseconds: suffix = " ms"; break;
    case ePercent: suffix = " %"; break;
    case eFrequency: suffix = " Hz"; break;
    case eSpeed: m_pConverter->WriteSpeed(out, value, shown); return;
    default: out.Append(FormatValue(value, kind, decimals)); return;
    }
    out.AppendFixed(value, shown);
    out.AppendLatin1(suffix);
}

QString CUnitsTranslation::FormatValue(double value, int kind, int decimals) const
{
    if (value == kFPLNullDouble || !(std::fabs(value) <= kLargestShown))
        return Tr("n/a");
    if (decimals < 0)
        decimals = 0;
    else if (decimals > kMostDecimals)
        decimals = kMostDecimals;

    const CUnitsConverter& units = *m_pConverter;
    const QChar degree(0x00B0);
    // Translated unit texts are appended after the number is written, so a
    // translation never becomes part of a format.
    switch (kind) {
    // Whole-number kinds, this one and the minutes, ignore the decimals: 2.5 gives 3 and -2.5
    // gives -3.
    case eIntegerOnly: return NearestWhole(value);
    case eDecimal: return Number(value, decimals);
    case eDistance: return units.FormatDistance(value, decimals);
    case eArea: return units.FormatArea(value, decimals);
    case eVolume: return units.FormatVolume(value, decimals);
    case eDegrees: return Number(value, decimals) + degree;
    case eMinutes: return NearestWhole(value) + QLatin1String(" min");
    case eSeconds: return Number(value, decimals) + QLatin1String(" s");
    case eMilliseconds: return Number(value, decimals) + QLatin1String(" ms");
    case eVolumePerArea: return units.FormatVolumePerArea(value, decimals);
    case ePressure: return units.FormatPressure(value, decimals);
    case eSpeed: return units.FormatSpeed(value, decimals);
    case ePercent: return Number(value, decimals) + QLatin1String(" %");
    case eTemperature: return units.FormatTemperature(value, decimals);
    // The converter formats the amount as a plain volume and the time part is added behind its
    // label, as in "12.50 L/min".
    case eVolumePerMinute: return units.FormatVolume(value, decimals) + Tr("/min");
    case eFrequency: return Number(value, decimals) + QLatin1String(" Hz");
    // The converter scales the value and writes the label; the prefix then goes between number and
    // label, giving "12.50 pul/L".
    case ePulsesPerVolume: return InsertLabelPrefix(units.FormatPerVolume(value, decimals), Tr("pul/"));
    case ePulsesPerTenVolumes: return InsertLabelPrefix(units.FormatPerVolume(value, decimals), Tr("pul/10 "));
    case eMillivoltsPerPressure:
        return InsertLabelPrefix(units.FormatPerPressure(value, decimals), Tr("mV/"));
    case ePerVolume: return units.FormatPerVolume(value, decimals);
    case eRpm: return Number(value, decimals) + QLatin1Char(' ') + Tr("rpm");
    case ePulsesPerRevolution: return Number(value, decimals) + QLatin1Char(' ') + Tr("pul/rev");
    case eSeedRate: return units.FormatSeedRate(value, decimals);
    case eMassPerArea: return units.FormatMassPerArea(value, decimals);
    case eMass: return units.FormatMass(value, decimals);
    case eMassPerHour: return units.FormatMassFlow(value, decimals);
    case eDensity: return units.FormatDensity(value, decimals);
    case eThousandSeeds: return Number(value, decimals) + QLatin1Char(' ') + Tr("kS");
    // Written without decimals, whatever the caller asked for.
    case ePulsesPerDistance: return units.FormatPulsesPerDistance(value, 0);
    default:
        PELVAN_ASSERT(0);
        return Tr("n/a");
    }
}
