// A small dense matrix of numbers, for the handful of 3 x 3 rotations the
// display needs. Rows are `Vector`s. Size mismatches are reported on the
// consistency-check channel and the operation carries on with a safe result
// (an element read outside the storage gives a shared zero, a product of
// mismatched sizes stays all zero, an assignment of another size copies the
// overlap), so a caller's slip never crashes the display.

#ifndef UTILITIES_MATRIX_H
#define UTILITIES_MATRIX_H

#include "utilities/ProgramLog.h"

#include <cmath>
#include <vector>

template <typename T>
class Vector
{
public:
    Vector() = default;
    explicit Vector(int count, T fill = T()) : m_data(count > 0 ? static_cast<std::size_t>(count) : 0, fill) {}

    int Count() const { return static_cast<int>(m_data.size()); }

    T& operator[](int i)
    {
        if (i < 0 || i >= Count()) {
            PELVAN_ASSERT(i >= 0 && i < Count());
            m_spare = T();
            return m_spare;
        }
        return m_data[static_cast<std::size_t>(i)];
    }
    const T& operator[](int i) const
    {
        static const T zero = T();
        if (i < 0 || i >= Count()) {
            PELVAN_ASSERT(i >= 0 && i < Count());
            return zero;
        }
        return m_data[static_cast<std::size_t>(i)];
    }

    bool operator==(const Vector& other) const { return m_data == other.m_data; }
    bool operator!=(const Vector& other) const { return !(*this == other); }

private:
    std::vector<T> m_data;
    T m_spare = T();
};

template <typename T>
class Matrix
{
public:
    Matrix() = default;
    Matrix(int rows, int columns, T fill = T())
        : m_columns(columns > 0 ? columns : 0), m_rows(rows > 0 ? static_cast<std::size_t>(rows) : 0, Vector<T>(columns, fill))
    {
    }

    int Rows() const { return static_cast<int>(m_rows.size()); }
    int Columns() const { return m_columns; }
    bool SameSize(const Matrix& other) const { return Rows() == other.Rows() && Columns() == other.Columns(); }

    // Becomes the n x n identity.
    void Identity(int n)
    {
        *this = Matrix(n, n, T());
        for (int i = 0; i < n; ++i)
            m_rows[static_cast<std::size_t>(i)][i] = T(1);
    }

    Vector<T>& operator[](int i)
    {
        if (i < 0 || i >= Rows()) {
            PELVAN_ASSERT(i >= 0 && i < Rows());
            m_spare = Vector<T>(m_columns);
            return m_spare;
        }
        return m_rows[static_cast<std::size_t>(i)];
    }
    const Vector<T>& operator[](int i) const
    {
        if (i < 0 || i >= Rows()) {
            PELVAN_ASSERT(i >= 0 && i < Rows());
            return m_spare;
        }
        return m_rows[static_cast<std::size_t>(i)];
    }

    // Element-wise copy of the overlap when the sizes differ (reported).
    void CopyFrom(const Matrix& other)
    {
        if (!SameSize(other)) {
            PELVAN_ASSERT(SameSize(other));
            for (int r = 0; r < Rows() && r < other.Rows(); ++r)
                for (int c = 0; c < Columns() && c < other.Columns(); ++c)
                    (*this)[r][c] = other[r][c];
            return;
        }
        m_rows = other.m_rows;
    }

    // rows(this) x columns(other); all zero when the inner sizes differ.
    Matrix operator*(const Matrix& other) const
    {
        Matrix result(Rows(), other.Columns(), T());
        if (Columns() != other.Rows()) {
            PELVAN_ASSERT(Columns() == other.Rows());
            return result;
        }
        for (int r = 0; r < Rows(); ++r)
            for (int c = 0; c < other.Columns(); ++c) {
                T sum = T();
                for (int k = 0; k < Columns(); ++k)
                    sum += (*this)[r][k] * other[k][c];
                result[r][c] = sum;
            }
        return result;
    }

    bool operator==(const Matrix& other) const { return SameSize(other) && m_rows == other.m_rows; }
    bool operator!=(const Matrix& other) const { return !(*this == other); }

    // Rotation of Euler angles 3-2-1 (yaw, pitch, roll in radians, elements
    // 0, 1, 2). Leaves the matrix unchanged unless it is 3 x 3 and the
    // angles are three.
    bool FromEuler321(const Vector<T>& angles)
    {
        if (Rows() != 3 || Columns() != 3) {
            PELVAN_ASSERT(Rows() == 3 && Columns() == 3);
            return false;
        }
        if (angles.Count() != 3) {
            PELVAN_ASSERT(angles.Count() == 3);
            return false;
        }
        const T sy = std::sin(angles[0]), cy = std::cos(angles[0]);
        const T sp = std::sin(angles[1]), cp = std::cos(angles[1]);
        const T sr = std::sin(angles[2]), cr = std::cos(angles[2]);
        Matrix& m = *this;
        m[0][0] = cp * cy;
        m[0][1] = cp * sy;
        m[0][2] = -sp;
        m[1][0] = sr * sp * cy - cr * sy;
        m[1][1] = cr * cy + sr * sp * sy;
        m[1][2] = sr * cp;
        m[2][0] = cr * sp * cy + sr * sy;
        m[2][1] = cr * sp * sy - sr * cy;
        m[2][2] = cr * cp;
        return true;
    }

private:
    int m_columns = 0;
    std::vector<Vector<T>> m_rows;
    Vector<T> m_spare;
};

#endif
