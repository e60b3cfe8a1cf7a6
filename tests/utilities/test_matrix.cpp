// The small matrix: products, identity, equality, Euler rotations, and the
// safe results (with a warning) of sizes that do not fit.

#include "utilities/Matrix.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A Qt message handler is a plain function pointer with no object attached, so the texts have to
// be collected in a global.
std::vector<std::string> g_warnings;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { g_warnings.push_back(text.toStdString()); }

// Counts the consistency warnings given while it lives.
struct SWarnings
{
    // Installs the handler and empties the list, so every guard starts its count at zero. Guards
    // must end in reverse order of creation, since each puts back the handler it found.
    SWarnings() : previous(qInstallMessageHandler(&Collect)) { g_warnings.clear(); }
    ~SWarnings() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// Takes the values row by row: in a 2 x 3 matrix, m[1][0] reads values[1 * 3 + 0], the fourth
// value. The list must hold at least rows * columns values, as its index is not checked.
Matrix<double> Make(int rows, int columns, const std::vector<double>& values)
{
    Matrix<double> m(rows, columns, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m[r][c] = values[static_cast<std::size_t>(r * columns + c)];
    return m;
}

} // namespace

TEST(Matrix, ProductsOfFittingSizes)
{
    struct SCase
    {
        const char* name;
        Matrix<double> a, b, expected;
    };
    // In the first case the top left element is 1*7 + 2*9 + 3*11 = 58 and the bottom right one 4*8
    // + 5*10 + 6*12 = 154. Small whole numbers are exact in a double, so the results can be
    // compared with ==.
    const SCase cases[] = {
        {"2x3 by 3x2", Make(2, 3, {1, 2, 3, 4, 5, 6}), Make(3, 2, {7, 8, 9, 10, 11, 12}),
         Make(2, 2, {58, 64, 139, 154})},
        {"row by column", Make(1, 3, {1, -2, 3}), Make(3, 1, {4, 5, 6}), Make(1, 1, {12})},
        {"column by row", Make(2, 1, {2, 3}), Make(1, 2, {-1, 4}), Make(2, 2, {-2, 8, -3, 12})},
        {"not commutative", Make(2, 2, {0, 1, 0, 0}), Make(2, 2, {0, 0, 1, 0}), Make(2, 2, {1, 0, 0, 0})},
    };
    for (const SCase& k : cases) {
        // A guard for each case, so that a warning is reported under the name of the case that
        // caused it.
        SWarnings warnings;
        const Matrix<double> product = k.a * k.b;
        EXPECT_EQ(product.Rows(), k.expected.Rows()) << k.name;
        EXPECT_EQ(product.Columns(), k.expected.Columns()) << k.name;
        EXPECT_TRUE(product == k.expected) << k.name;
        EXPECT_TRUE(g_warnings.empty()) << k.name;
    }
    // The identity leaves a product unchanged, from either side.
    Matrix<double> identity;
    identity.Identity(3);
    const Matrix<double> m = Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(identity * m == m);
    EXPECT_TRUE(m * identity == m);
    EXPECT_FALSE(identity == m);
}

TEST(Matrix, EqualityNeedsSameSizeAndEveryElement)
{
    EXPECT_TRUE(Make(2, 2, {1, 2, 3, 4}) == Make(2, 2, {1, 2, 3, 4}));
    // Equality has no tolerance: a difference of 1e-7 in one element is enough.
    EXPECT_FALSE(Make(2, 2, {1, 2, 3, 4}) == Make(2, 2, {1, 2, 3, 4.0000001}));
    EXPECT_FALSE(Matrix<double>(2, 3, 0.0) == Matrix<double>(3, 2, 0.0));
    // Both hold four zeros, so only the shape can tell them apart.
    EXPECT_FALSE(Matrix<double>(1, 4, 0.0) == Matrix<double>(2, 2, 0.0));
}

TEST(Matrix, MisfitsWarnAndGiveSafeResults)
{
    // One guard spans the whole test, so the warnings of all the misfits below add up for the
    // final count.
    SWarnings warnings;
    // Product of mismatched inner sizes: right shape, all zero.
    const Matrix<double> product = Make(2, 3, {1, 1, 1, 1, 1, 1}) * Make(2, 2, {1, 1, 1, 1});
    EXPECT_EQ(product.Rows(), 2);
    EXPECT_EQ(product.Columns(), 2);
    EXPECT_TRUE(product == Matrix<double>(2, 2, 0.0));
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("ASSERT"), std::string::npos);

    // Reads and writes outside the storage touch nothing inside it.
    Matrix<double> m = Make(2, 2, {1, 2, 3, 4});
    // The three writes miss in different ways: the row too large, the column too large in a valid
    // row, and both negative.
    m[5][0] = 99.0;
    m[0][7] = 99.0;
    m[-1][-1] = 99.0;
    EXPECT_TRUE(m == Make(2, 2, {1, 2, 3, 4}));
    const Matrix<double>& c = m;
    EXPECT_EQ(c[9][9], 0.0);
    // Row 1 is valid, but column 2 would be the fifth element of four when counted row by row.
    EXPECT_EQ(c[1][2], 0.0);

    // Copy of another size: the overlap only.
    Matrix<double> small = Make(2, 2, {0, 0, 0, 0});
    small.CopyFrom(Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(small == Make(2, 2, {1, 2, 4, 5}));

    // Euler rotation refuses a matrix that is not 3 x 3 and angles that are not three.
    Matrix<double> wrong = Make(2, 2, {1, 2, 3, 4});
    // The angles are three here, so only the 2 x 2 shape can be the reason to refuse; below it is
    // the other way round.
    EXPECT_FALSE(wrong.FromEuler321(Vector<double>(3, 0.0)));
    EXPECT_TRUE(wrong == Make(2, 2, {1, 2, 3, 4}));
    // Filled with 7.0 so that even a partly written rotation would show.
    Matrix<double> right(3, 3, 7.0);
    EXPECT_FALSE(right.FromEuler321(Vector<double>(2, 0.0)));
    EXPECT_TRUE(right == Matrix<double>(3, 3, 7.0));
    // One product, three writes, two reads, one copy and two rotations make nine misfits. The
    // bound is a minimum, so a misfit may warn more than once.
    EXPECT_GE(g_warnings.size(), 9u);
}

TEST(Matrix, EulerRotationsAreTheAxisTurns)
{
    constexpr double kHalfPi = 1.57079632679489661923;
    struct SCase
    {
        const char* name;
        double yaw, pitch, roll;
        std::vector<double> expected;
    };
    // The matrices turn the axes, not the vector: yaw 90 takes (1, 0, 0) to (0, -1, 0). The last
    // case fixes the order, the roll matrix times the yaw matrix; the other order would give a
    // first row of 0 0 1 instead of 0 1 0.
    const SCase cases[] = {
        {"none", 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"yaw 90", kHalfPi, 0, 0, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {"pitch 90", 0, kHalfPi, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {"roll 90", 0, 0, kHalfPi, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {"yaw then roll", kHalfPi, 0, kHalfPi, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const SCase& k : cases) {
        Vector<double> angles(3);
        angles[0] = k.yaw;
        angles[1] = k.pitch;
        angles[2] = k.roll;
        Matrix<double> m(3, 3, 0.0);
        ASSERT_TRUE(m.FromEuler321(angles)) << k.name;
        // kHalfPi is rounded, so its cosine is about 6e-17 and not 0; hence the tolerance.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[r][c], k.expected[static_cast<std::size_t>(r * 3 + c)], 1e-12)
                    << k.name << " [" << r << "][" << c << "]";
    }
}
