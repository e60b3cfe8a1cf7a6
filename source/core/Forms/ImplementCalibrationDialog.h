#ifndef CORE_FORMS_IMPLEMENTCALIBRATIONDIALOG_H
#define CORE_FORMS_IMPLEMENTCALIBRATIONDIALOG_H

// The menu of the implement's calibrations: "Flow Calibration" (only while
// the boom controller regulates the rate, valve type not 10), "Valve
// Calibration" and "Pressure Calibration". A click on an item runs that
// calibration's form modally; the forms live with the boom controller's
// plugin, above this library, and are made through the makers it installs.

#include "core/GUI/BaseDialog.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class ImplementCalibrationDialog : public CBaseDialog
{
    Q_OBJECT

public:
    enum ECalibration { eFlowCalibration = 0, eValveCalibration = 1, ePressureCalibration = 2, eCalibrationKinds };
    static constexpr int kSectionOnlyValveType = 10;

    // Makes the form of one calibration without a parent (the caller runs
    // it modally and deletes it); null when it cannot be made.
    using FormMaker = QDialog* (*)();
    static void SetFormMaker(ECalibration kind, FormMaker maker);

    explicit ImplementCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr);

    QListWidget* GetCalibrationItems() const { return calibrationItems; }
    QPushButton* GetOkButton() const { return okButton; }
    // The calibration an item stands for (-1 for none or an unknown item).
    static int KindOf(const QListWidgetItem* item);

public slots:
    void onCalibrationItemClick(QListWidgetItem* item);
    void languageChange();

private:
    void FillItems();

    QListWidget* calibrationItems;
    QPushButton* okButton;
};

#endif
