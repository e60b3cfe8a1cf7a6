#include "utilities/TextBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixed(double value, int decimals)
{
    char text[64];
    const int n = FormatFixedDecimals(text, static_cast<int>(sizeof text), value, decimals);
    return n < 0 ? std::string("<none>") : std::string(text, static_cast<std::size_t>(n));
}

std::string QtText(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value).toStdString();
}

} // namespace

// The fixed-decimal writer must give QString::asprintf's text to the
// character: halves round away from zero there (0.125 -> "0.13", where the C
// library writes "0.12"), and a negative zero has no sign.
TEST(TextBuilder, FixedDecimalsWriteWhatQStringWrites)
{
    std::vector<double> values = {0.0,       -0.0,      0.5,       1.5,        2.5,       -2.5,      0.125,
                                  -0.125,    0.0625,    1.0625,    0.375,      123456.5,  1e-7,      -1e-7,
                                  -0.0001,   -0.0004,   0.0005,    0.9995,     9.9995,    99.95,     0.05,
                                  1e15,      -1e15,     4503599627370495.5,     9007199254740991.0,
                                  5e-324,    2.2250738585072014e-308, 146.12345678, -34.2,    1.0 / 3.0};
    // Halves at every scale the formats use, and numbers next to them.
    for (int d = 0; d <= 9; ++d)
        for (int k = -40; k <= 40; ++k) {
            const double half = (k + 0.5) / std::pow(10.0, d);
            values.push_back(half);
            values.push_back(std::nextafter(half, 0.0));
            values.push_back(std::nextafter(half, 1e300));
        }
    std::mt19937_64 random(88);
    std::uniform_real_distribution<double> exponent(-12.0, 15.5);
    std::uniform_int_distribution<int> dyadic(0, 1 << 20);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, exponent(random)) * ((i & 1) ? -1.0 : 1.0);
        values.push_back(v);
        values.push_back(dyadic(random) / 1024.0);
    }
    int compared = 0;
    for (const double v : values)
        for (int d = 0; d <= 9; ++d) {
            if (std::fabs(v) >= 9007199254740992.0)
                continue;
            ASSERT_EQ(QtText(v, d), Fixed(v, d)) << "value " << v << " with " << d << " decimals";
            ++compared;
        }
    EXPECT_GT(compared, 400000);
}

// Out of its range the writer declines and the builder asks Qt: the text is
// still Qt's.
TEST(TextBuilder, FixedDecimalsOutsideTheRangeComeFromQt)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int decimals;
    } cases[] = {{inf, 2}, {-inf, 1}, {std::nan(""), 3}, {1e300, 2}, {-9007199254740992.0, 0}, {1.5, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ("<none>", Fixed(c.value, c.decimals));
        CTextBuilder b;
        b.AppendFixed(c.value, c.decimals);
        EXPECT_EQ(QString::asprintf("%.*f", c.decimals, c.value), b.ToString()) << c.value;
    }
    // Too small a buffer is refused, not overrun.
    char small[3];
    EXPECT_EQ(-1, FormatFixedDecimals(small, 3, 12.5, 1));
    EXPECT_EQ(3, FormatFixedDecimals(small, 3, 1.5, 1));
}

TEST(TextBuilder, BuildsEditsAndSpillsPastItsInlineRoom)
{
    CTextBuilder b;
    b.AppendInt(-42);
    b.Append(QLatin1Char(' '));
    b.AppendLatin1("m\xb2");
    b.Append(QString::fromUtf8("\xc2\xb0"));
    EXPECT_EQ(QString::fromUtf8("-42 m\xc2\xb2\xc2\xb0"), b.ToString());
    b.Insert(0, QLatin1Char('~'));
    b.Truncate(4);
    EXPECT_EQ(QStringLiteral("~-42"), b.ToString());
    b.AppendInt(std::numeric_limits<long long>::min());
    EXPECT_EQ(QStringLiteral("~-42-9223372036854775808"), b.ToString());

    // Past the inline room the text goes on in a QString, unchanged.
    QString expected;
    b.Clear();
    for (int i = 0; i < 100; ++i) {
        b.AppendInt(i);
        b.Append(QLatin1Char(','));
        expected += QString::number(i) + ',';
    }
    EXPECT_EQ(expected, b.ToString());
    b.Insert(5, QLatin1Char('!'));
    expected.insert(5, '!');
    b.Truncate(200);
    expected.truncate(200);
    EXPECT_EQ(expected, b.ToString());
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
}

// CopyInto writes over the target's own buffer when it may: the data pointer
// stays, and a shared target is left alone by its other owner.
TEST(TextBuilder, CopyIntoReusesAnUnsharedBuffer)
{
    QString target = QStringLiteral("a longer first text").toUpper();
    const QChar* buffer = target.constData();
    CTextBuilder::CopyInto(target, u"12.345 m");
    EXPECT_EQ(QStringLiteral("12.345 m"), target);
    EXPECT_EQ(buffer, target.constData());

    const QString other = target;
    CTextBuilder::CopyInto(target, u"7.5 m");
    EXPECT_EQ(QStringLiteral("7.5 m"), target);
    EXPECT_EQ(QStringLiteral("12.345 m"), other);

    QString empty;
    CTextBuilder::CopyInto(empty, u"");
    EXPECT_TRUE(empty.isNull());
}
