/*
 * Keeps a mounting as a 3 x 3 matrix and finds its number by comparing it with a table of 24
 * matrices. The table is generated from quarter turns, and the first angles that yield a matrix
 * are kept for it, so the search order settles the numbers, pictures and reported angles.
 * SetEulerAngles() and the rotations change the matrix and then call GetPictureName(), which snaps
 * it and updates the number.
 */
#include "plugins/Steerline/ControllerOrientation.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

Matrix<double> FromRows(const double (&rows)[3][3])
{
    Matrix<double> m(3, 3, 0.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rows[r][c];
    return m;
}

// Rounds every element to -1, 0 or 1, taking out the sines' and cosines'
// rounding noise.
void Snap(Matrix<double>& m)
{
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Columns(); ++c) {
            double& e = m[r][c];
            // A tilt of 0.5 degrees about one axis (sine 0.0087) still snaps onto the axes; one of
            // 1 degree (0.0175) leaves an extra 1 or -1 in a row and matches no table entry.
            e = e < -0.01 ? -1.0 : e > 0.01 ? 1.0 : 0.0;
        }
}

struct SOrientationTables
{
    Matrix<double> matrices[CControllerOrientation::kOrientationCount];
    double angles[CControllerOrientation::kOrientationCount][3] = {}; // yaw, pitch, roll (radians)
    // The one extra place holds the picture for kNonOrthogonal.
    QString pictures[CControllerOrientation::kOrientationCount + 1];
    Matrix<double> up, down, left, right, clockwise, anticlockwise;

    SOrientationTables()
    {
        // Candidate angles and their quarter turns, in search order.
        const double candidates[4] = {0.0, kPi, kPi / 2, -kPi / 2};
        // The same angles as they appear in the picture names: yaw -90 alone is quarter turn 3 and
        // gives "ilvar_3_0_0.png".
        const int quarters[4] = {0, 2, 1, 3};
        int count = 0;
        // Yaw runs fastest, so numbers 0 to 3 are the four yaw turns without pitch or roll.
        // Another loop order would renumber the orientations.
        for (int r = 0; r < 4; ++r)
            for (int p = 0; p < 4; ++p)
                for (int y = 0; y < 4; ++y) {
                    // Roll 90 with pitch 180 repeats roll 270 with yaw
                    // turned by 180; leaving it out gives 20 to 23 their
                    // roll-270 angles.
                    if (r == 2 && p == 1)
                        continue;
                    Vector<double> euler(3);
                    euler[0] = candidates[y];
                    euler[1] = candidates[p];
                    euler[2] = candidates[r];
                    Matrix<double> m(3, 3, 0.0);
                    m.FromEuler321(euler);
                    Snap(m);
                    bool known = false;
                    // Different angles can give the same matrix: roll 180 equals yaw 180 with
                    // pitch 180, which was found earlier and stays. Exact comparison works because
                    // both sides are snapped.
                    for (int i = 0; i < count && !known; ++i)
                        known = matrices[i] == m;
                    if (known || count >= CControllerOrientation::kOrientationCount)
                        continue;
                    matrices[count] = m;
                    angles[count][0] = euler[0];
                    angles[count][1] = euler[1];
                    angles[count][2] = euler[2];
                    pictures[count] = QStringLiteral("ilvar_%1_%2_%3.png").arg(quarters[y]).arg(quarters[p]).arg(quarters[r]);
                    ++count;
                }
        PELVAN_ASSERT(count == CControllerOrientation::kOrientationCount);
        pictures[CControllerOrientation::kNonOrthogonal] = QStringLiteral("non_orthogonal.png");

        // Each pair is a matrix and its transpose, so a turn up followed by a turn down leads back
        // to the start.
        up = FromRows({{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}});
        down = FromRows({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}});
        left = FromRows({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}});
        right = FromRows({{1, 0, 0}, {0, 0, 1}, {0, -1, 0}});
        clockwise = FromRows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
        anticlockwise = FromRows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    }
};

// Built once, on first use, and never written again: every orientation, on
// any thread, reads the same tables.
const SOrientationTables& Tables()
{
    static const SOrientationTables tables;
    return tables;
}

} // namespace

CControllerOrientation::CControllerOrientation()
{
    (void)Tables();
    // Matches the initial m_nIndex of 0, as the search begins with all angles zero.
    m_Matrix.Identity(3);
}

void CControllerOrientation::SetEulerAngles(float yaw, float pitch, float roll)
{
    Vector<double> euler(3);
    euler[0] = static_cast<double>(yaw) / 180.0 * kPi;
    euler[1] = static_cast<double>(pitch) / 180.0 * kPi;
    euler[2] = static_cast<double>(roll) / 180.0 * kPi;
    m_Matrix.FromEuler321(euler);
    (void)GetPictureName();
}

void CControllerOrientation::GetEulerAngles(float& yaw, float& pitch, float& roll) const
{
    if (m_nIndex < 0 || m_nIndex >= kOrientationCount)
        return;
    float degrees[3];
    for (int i = 0; i < 3; ++i) {
        // These are the table's angles, not the ones once set: roll 180 alone comes back as yaw
        // 180, pitch 180, roll 0.
        degrees[i] = static_cast<float>(Tables().angles[m_nIndex][i] * 180.0 / kPi);
        // Brings the table's -90 to 270.
        if (degrees[i] < 0.0f)
            degrees[i] += 360.0f;
    }
    yaw = degrees[0];
    pitch = degrees[1];
    roll = degrees[2];
}

QString CControllerOrientation::GetPictureName()
{
    // Snapping the member itself keeps rounding errors from adding up over many turns, but it also
    // loses the exact angles of a tilted mounting.
    Snap(m_Matrix);
    const SOrientationTables& tables = Tables();
    m_nIndex = kNonOrthogonal;
    for (int i = 0; i < kOrientationCount; ++i)
        if (tables.matrices[i] == m_Matrix) {
            m_nIndex = i;
            break;
        }
    return tables.pictures[m_nIndex];
}

void CControllerOrientation::Rotate(const Matrix<double>& by)
{
    // The order of the factors matters, as rotations do not commute. A non-orthogonal matrix stays
    // so under quarter turns; SetEulerAngles() is the way back to one of the 24.
    m_Matrix = m_Matrix * by;
    (void)GetPictureName();
}

void CControllerOrientation::RotateUp() { Rotate(Tables().up); }
void CControllerOrientation::RotateDown() { Rotate(Tables().down); }
void CControllerOrientation::RotateLeft() { Rotate(Tables().left); }
void CControllerOrientation::RotateRight() { Rotate(Tables().right); }
void CControllerOrientation::RotateClockwise() { Rotate(Tables().clockwise); }
void CControllerOrientation::RotateAnticlockwise() { Rotate(Tables().anticlockwise); }
