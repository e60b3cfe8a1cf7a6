// How the steering controller box is mounted: one of the 24 axis-aligned
// orientations, turned by the orientation form's six buttons or set from
// yaw, pitch and roll. A rotation that is none of the 24 is "non-orthogonal"
// (number 24). A plain value class: it needs no GUI application.

#ifndef PLUGINS_STEERLINE_CONTROLLERORIENTATION_H
#define PLUGINS_STEERLINE_CONTROLLERORIENTATION_H

#include "utilities/Matrix.h"

#include <QString>

class CControllerOrientation
{
public:
    static constexpr int kOrientationCount = 24;
    static constexpr int kNonOrthogonal = 24;

    CControllerOrientation(); // the identity, number 0

    // Degrees; sets the rotation and derives the number.
    void SetEulerAngles(float yaw, float pitch, float roll);
    // Degrees 0, 90, 180 or 270 of the orientation; the outputs are left
    // as they are for a non-orthogonal one.
    void GetEulerAngles(float& yaw, float& pitch, float& roll) const;
    // The picture of the orientation ("non_orthogonal.png" for none of
    // the 24); snaps the rotation and refreshes the number.
    QString GetPictureName();

    void RotateUp();
    void RotateDown();
    void RotateLeft();
    void RotateRight();
    void RotateClockwise();
    void RotateAnticlockwise();

    bool IsSelected() const { return m_nIndex != kNonOrthogonal; }
    int Index() const { return m_nIndex; }

private:
    void Rotate(const Matrix<double>& by);

    int m_nIndex = 0;
    Matrix<double> m_Matrix;
};

#endif
