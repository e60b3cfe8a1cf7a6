#ifndef PLUGINS_GDDESIGN_AUTOFITSETUPDIALOG_H
#define PLUGINS_GDDESIGN_AUTOFITSETUPDIALOG_H

// The survey setup form: the relative positions and whether they are used,
// the re-bench choice, the survey point density, the survey height source
// and the cut/fill colour range, all operator preferences. OK stores them.

#include "core/GUI/BaseDialog.h"

class CNumberEdit;
class QComboBox;
class QLabel;
class QPushButton;

class AutoFitSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit AutoFitSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);

public slots:
    void onOkClick();
    void languageChange();

private:
    void init();

    QLabel* heightModeLabel;
    QComboBox* heightMode;
    QLabel* relativeHeightsLabel;
    QPushButton* relativeHeightsEnabled;
    QLabel* relativeXLabel;
    CNumberEdit* relativeX;
    QLabel* relativeYLabel;
    CNumberEdit* relativeY;
    QLabel* relativeZLabel;
    CNumberEdit* relativeZ;
    QLabel* forceRebenchLabel;
    QComboBox* forceRebench;
    QLabel* densityLabel;
    QComboBox* surveyPointDensity;
    QLabel* colourRangeLabel;
    CNumberEdit* colourRange;
    QPushButton* okButton;
};

#endif
