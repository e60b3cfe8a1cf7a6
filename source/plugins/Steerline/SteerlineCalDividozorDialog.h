#ifndef PLUGINS_STEERLINE_STEERLINECALDIVIDOZORDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALDIVIDOZORDIALOG_H

// The form of how the DiviDozor wheel sensor is mounted: on the left or the
// right wheel, label up or down, each a pair of toggle buttons of which one
// is on. The hub hands the settings in and reads them back after OK; OK with
// no button pressed ends as Rejected, so the hub writes nothing.

#include "core/GUI/BaseDialog.h"

class QGroupBox;
class QPushButton;

class CSteerlineCalDividozorDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalDividozorDialog(QWidget* parent = nullptr, const char* name = nullptr);

    virtual bool isLeftWheel() const { return m_MountingLocation == 1; }
    virtual bool isLabelUp() const { return m_LabelOrientation == 0; }
    virtual void setLeftWheel(bool value) { setMountingLocation(value ? 1 : 0); }
    virtual void setLabelUp(bool value) { setOrientation(value ? 0 : 1); }

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onButtonLeftWheel();
    void onButtonRightWheel();
    void onButtonLabelUp();
    void onButtonLabelDown();
    void setMountingLocation(int location);
    void setOrientation(int orientation);
    virtual void languageChange();

private:
    void init();

    QGroupBox* groupBoxMountingOptions = nullptr;
    QGroupBox* groupBoxMoutingLocation = nullptr;
    QPushButton* pushButtonLeftWheel = nullptr;
    QPushButton* pushButtonRightWheel = nullptr;
    QGroupBox* groupBoxMountingOrientation = nullptr;
    QPushButton* pushButtonLabelUp = nullptr;
    QPushButton* pushButtonLabelDown = nullptr;
    QPushButton* pushButtonOK = nullptr;
    QPushButton* pushButtonCancel = nullptr;

    int m_MountingLocation = 1;
    int m_LabelOrientation = 0;
    bool m_LocationChanged = false;
    bool m_OrientationChanged = false;
};

#endif
