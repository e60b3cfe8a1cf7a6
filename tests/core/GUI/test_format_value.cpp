// The text of a value for each dialog-entry kind: rounding of whole numbers,
// the unset and absurd values, decimals, unit labels in metric and imperial
// units, the label prefixes, and translated units that carry a percent sign.

#include "core/GUI/UnitsTranslation.h"

#include "utilities/NullValue.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include <string>

namespace {

// Gives UTF-8 bytes, so results compare directly with the expected std::string texts and gtest
// prints them readably when a row fails.
std::string S(const QString& text)
{
    return text.toStdString();
}

// The degree sign in UTF-8. It stays a separate constant because a hex escape takes in every hex
// digit after it: a "C" or "F" written straight behind it would be read as part of the escape.
const std::string kDegree = "\xC2\xB0";

} // namespace

TEST(FormatValue, TableOfKinds)
{
    CUnitsConverter metric(0);
    CUnitsConverter imperial(1);
    struct Case
    {
        double value;
        int kind;
        // Not used by every kind: 12.4 as eIntegerOnly with 2 decimals still gives "12", and
        // 123.456 as ePulsesPerDistance gives "123".
        int decimals;
        bool metricUnits;
        std::string text;
    };
    // Halves round away from zero (12.5 to 13, -2.5 to -3), and -0.4 gives "0" without a minus
    // sign. 3e20 does not fit a 64-bit integer, so whole numbers must not pass through one. -1e38
    // is still written out, while 2e38 and -2e38 count as absent. Plain imperial values are
    // divided by the unit's size (68.94757 kPa / 6.894757 = 10 psi), but rates per unit are
    // multiplied: 100 pulses per 100 m over 400 ft, or 121.92 m, make 122, and 924.6 per 10 L
    // times 3.78541 makes 3500 per 10 gal.
    const Case cases[] = {
        {12.4, eIntegerOnly, 2, true, "12"},
        {12.5, eIntegerOnly, 2, true, "13"},
        {-3.0, eIntegerOnly, 2, true, "-3"},
        {-2.5, eIntegerOnly, 2, true, "-3"},
        {-0.4, eIntegerOnly, 0, true, "0"},
        {3e20, eIntegerOnly, 0, true, "300000000000000000000"},
        {89.6, eMinutes, 0, true, "90 min"},
        {kFPLNullDouble, eSpeed, 1, true, "n/a"},
        {2e38, eDecimal, 1, true, "n/a"},
        {-2e38, eDecimal, 1, true, "n/a"},
        {-1e38, eDecimal, 0, true, "-99999999999999997748809823456034029568"},
        {12.3456, eDegrees, 3, true, "12.346" + kDegree},
        {123.456, ePulsesPerDistance, 2, true, "123 pul/100m"},
        {100.0, ePulsesPerDistance, 2, false, "122 pul/400ft"},
        {1.5, eDecimal, 2, true, "1.50"},
        {7.24, eSeconds, 1, true, "7.2 s"},
        {250.0, eMilliseconds, 0, true, "250 ms"},
        {12.5, eVolume, 2, true, "12.50 L"},
        {37.8541, eVolume, 1, false, "10.0 gal"},
        {100.0, ePressure, 1, true, "100.0 kPa"},
        {68.94757, ePressure, 1, false, "10.0 psi"},
        {16.093472186960724, eSpeed, 1, false, "10.0 mph"},
        {42.0, ePercent, 0, true, "42 %"},
        {20.0, eTemperature, 1, true, "20.0 " + kDegree + "C"},
        {20.0, eTemperature, 1, false, "68.0 " + kDegree + "F"},
        {12.5, eVolumePerMinute, 1, true, "12.5 L/min"},
        {50.0, eFrequency, 0, true, "50 Hz"},
        {12.5, ePulsesPerVolume, 2, true, "12.50 pul/L"},
        // A flowmeter's constant: pulses per 10 litres, or per 10 US gallons.
        {924.6, ePulsesPerTenVolumes, 0, true, "925 pul/10 L"},
        {924.6, ePulsesPerTenVolumes, 0, false, "3500 pul/10 gal"},
        {3.2, eMillivoltsPerPressure, 2, true, "3.20 mV/kPa"},
        {1.0, eMillivoltsPerPressure, 2, false, "6.89 mV/psi"},
        {2.0, ePerVolume, 1, true, "2.0 L"},
        {540.0, eRpm, 0, true, "540 rpm"},
        {360.0, ePulsesPerRevolution, 0, true, "360 pul/rev"},
        {80.0, eSeedRate, 1, true, "80.0 kS/ha"},
        {150.0, eMassPerArea, 0, true, "150 kg/ha"},
        {45.3592, eMass, 1, false, "100.0 lbs"},
        {1000.0, eMassPerHour, 0, true, "1000 kg/hr"},
        {0.8, eDensity, 2, true, "0.80 kg/L"},
        {5.0, eThousandSeeds, 1, true, "5.0 kS"},
        {12.5, eDistance, 2, true, "12.50 m"},
        {31.0, eVolume, 0, true, "31 L"},
        {1.0, eThousandSeeds, 40, true, "1.000000000000000 kS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " value " + std::to_string(c.value));
        const CUnitsTranslation t(c.metricUnits ? &metric : &imperial);
        EXPECT_EQ(S(t.FormatValue(c.value, c.kind, c.decimals)), c.text);
    }
}

TEST(FormatValue, KindOutsideTheTableIsNotAvailableAndReported)
{
    CUnitsConverter metric(0);
    const CUnitsTranslation t(&metric);
    // Static because the handler below must be a lambda without captures to convert to Qt's
    // function pointer; cleared since a static keeps its text if the test is repeated in one
    // process.
    static QString warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings += message + '\n'; });
    // One kind just past the numeric range and one named kind that has no numeric text.
    const QString resultPastTheLast = t.FormatValue(1.0, kLastNumericEntry + 1, 0);
    const QString result2 = t.FormatValue(1.0, eTextWithBackslash, 0);
    // The handler is process-wide, so the former one goes back before anything is checked.
    qInstallMessageHandler(previous);
    EXPECT_EQ(S(resultPastTheLast), "n/a");
    EXPECT_EQ(S(result2), "n/a");
    // One report for each call. The report must not be fatal, or the first call would end the
    // process.
    EXPECT_EQ(warnings.count("ASSERT: \"0\""), 2) << S(warnings);
}

TEST(FormatValue, IntegerTextIsPlainDecimal)
{
    EXPECT_EQ(S(CUnitsTranslation::FormatInt(-42)), "-42");
    EXPECT_EQ(S(CUnitsTranslation::FormatInt(2147483647)), "2147483647");
}

namespace {
// A translation that puts printf directives into the unit texts.
class CPercentTranslator : public QTranslator
{
public:
    // The base class counts as empty until a file is loaded; this one has texts without a file.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string means "no translation here", so Qt goes on to the source text.
        if (QByteArray(context) != "CUnitsTranslation")
            return QString();
        const QByteArray s(source);
        // "/min" and "pul/" are fragments joined to a volume unit, so the directives land behind
        // the "L" in one label and before it in the other.
        if (s == "rpm" || s == "pul/rev" || s == "kS" || s == "/min" || s == "pul/")
            return QStringLiteral("%s%n%%");
        return QString();
    }
};
} // namespace

TEST(FormatValue, TranslatedUnitNeverBecomesPartOfTheFormat)
{
    CPercentTranslator translator;
    QCoreApplication::installTranslator(&translator);
    CUnitsConverter metric(0);
    const CUnitsTranslation t(&metric);
    // Used as a printf format, the unit would make %s and %n take arguments that were never passed
    // and shrink %% to one sign; both signs must survive.
    EXPECT_EQ(S(t.FormatValue(540.0, eRpm, 0)), "540 %s%n%%");
    EXPECT_EQ(S(t.FormatValue(12.0, ePulsesPerRevolution, 1)), "12.0 %s%n%%");
    EXPECT_EQ(S(t.FormatValue(5.0, eThousandSeeds, 0)), "5 %s%n%%");
    EXPECT_EQ(S(t.FormatValue(2.0, eVolumePerMinute, 0)), "2 L%s%n%%");
    EXPECT_EQ(S(t.FormatValue(2.0, ePulsesPerVolume, 0)), "2 %s%n%%L");
    // Later tests expect the untranslated units.
    QCoreApplication::removeTranslator(&translator);
}
