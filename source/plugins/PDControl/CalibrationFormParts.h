#ifndef PLUGINS_PDCONTROL_CALIBRATIONFORMPARTS_H
#define PLUGINS_PDCONTROL_CALIBRATIONFORMPARTS_H

// Pieces the product-control calibration forms share: the manager they send
// through, the warning notice they publish, and their widgets' common make.

#include <QRect>

#include <initializer_list>
#include <QString>

class CKelto;
class QLabel;
class QPushButton;
class QDialog;
class QWidget;

namespace CalibrationForm {

// The product-control manager (controller type 6), null when none runs.
CKelto* FindKelto();
// A warning notice for the windows to show; the form does not wait for it.
void PublishWarning(const QString& heading, const QString& text);
QPushButton* Button(QWidget* parent, const char* name, const QRect& place);
QLabel* Label(QWidget* parent, const char* name, const QRect& place, int pixelSize = 0, bool bold = false);
// The instructions frame and the word-wrapped body label inside it.
QLabel* Instructions(QWidget* parent, const QRect& place);
// A form's heading, channel title, instructions and OK (which accepts).
void BuildPlainForm(QDialog* form, const QString& title, QLabel*& description, QLabel*& instructions);
// Value labels: right-aligned, with their placeholder until filled.
void ValueLabels(std::initializer_list<QLabel*> labels);
// The caution frame: the caution picture at its own size (its word as large
// as the text) when asked for, beside the warning in the forms' body size,
// bold; the label of the text. The frame is at least kCautionHeight high.
constexpr int kCautionPixels = 16;
constexpr int kCautionPictureSize = 100;
constexpr int kCautionHeight = kCautionPictureSize + 14;
QLabel* Caution(QWidget* parent, const QRect& place, bool withPicture = true);
QString CautionText();
// Volumes in litres unless the display units say otherwise.
bool MetricVolume();
// The on-screen master switch: hidden while a real one is connected,
// usable only during a run, and on while the run goes and the switch is on.
void UpdateMasterButton(QPushButton* button, CKelto* kelto, bool running);
// The settings group of the current working set is written to its file
// (a calibration result must survive a power cut).
void SaveWorkingSets();

} // namespace CalibrationForm

#endif
