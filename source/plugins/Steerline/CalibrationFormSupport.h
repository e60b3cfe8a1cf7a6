#ifndef PLUGINS_STEERLINE_CALIBRATIONFORMSUPPORT_H
#define PLUGINS_STEERLINE_CALIBRATIONFORMSUPPORT_H

// The frame every calibration form shares: named after its class when it
// was made without a name, fixed at 640 x 480, its caption in the window
// title and the title bar, Cancel at the bottom left and OK at the bottom
// right (128 x 48), which end the form with Rejected and Accepted.

#include <QString>

class CBaseDialog;
class QPushButton;

namespace CalibrationForm {

struct SButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

SButtons SetUp(CBaseDialog* form, const char* className, const QString& caption);

} // namespace CalibrationForm

#endif
