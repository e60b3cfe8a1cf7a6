#ifndef PLUGINS_STEERLINE_STEERLINECALTRACKWIDTHDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALTRACKWIDTHDIALOG_H

// The form of the distance between the centres of the vehicle's tracks: one
// field in the operator's distance unit, metres in and out. OK after an
// entry hands the new spacing back (Accepted); otherwise the form ends as
// Rejected. The field takes only spacings above 0.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QLabel;
class QPushButton;

class CSteerlineCalTrackWidthDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalTrackWidthDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalTrackWidthDialog() override;

    virtual void setTrackSpacing(float value);
    virtual float trackSpacing() const { return m_TrackSpacing; }

    // Metres.
    static constexpr double kNarrowest = 0.01;
    static constexpr double kWidest = 20.0;

public slots:
    void onButtonOK();
    void onButtonClose();
    virtual void languageChange();

private:
    void init();
    void destroy();

    QLabel* textLabel7 = nullptr;
    QWidget* lineEditTrackWidth = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonOK = nullptr;

    float m_TrackSpacing = 0.0f;
    CLineEditX* m_TrackSpacingEdit = nullptr;
};

#endif
