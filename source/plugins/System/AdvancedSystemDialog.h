#ifndef PLUGINS_SYSTEM_ADVANCEDSYSTEMDIALOG_H
#define PLUGINS_SYSTEM_ADVANCEDSYSTEMDIALOG_H

// Two engineering settings, opened from the system diagnostics form: the
// program log's threshold (entries "1" to "9" stand for 6 to 14) and
// whether the swaths' control points are drawn on the map.

#include "core/GUI/BaseDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

class CAdvancedSystemDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // Entry k of the level box is the threshold k + kLowestLevel.
    static constexpr int kLowestLevel = 6;
    static constexpr int kLevels = 9;

    explicit CAdvancedSystemDialog(QWidget* parent = nullptr, const char* name = nullptr);

    QComboBox* LogLevelBox() const { return m_pLogLevel; }
    QComboBox* SwathPointsBox() const { return m_pSwathPoints; }

public slots:
    void buttonOK_clicked();
    void buttonCancel_clicked();
    virtual void languageChange();

private:
    QLabel* m_pLogLevelLabel;
    QComboBox* m_pLogLevel;
    QLabel* m_pSwathPointsLabel;
    QComboBox* m_pSwathPoints;
    QPushButton* m_pCancel;
    QPushButton* m_pOk;
};

#endif
