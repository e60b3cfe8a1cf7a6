#ifndef PLUGINS_SYSTEM_SYSTEMDIAGNOSTICSDIALOG_H
#define PLUGINS_SYSTEM_SYSTEMDIAGNOSTICSDIALOG_H

// The display's hardware at work, opened modally by the System plugin's
// Diagnostics: for now the free memory and the data card's free space,
// read again once a second, and the OK button.

#include "core/GUI/BaseDialog.h"

#include <QTimer>

class QLabel;
class QPushButton;

class SystemDiagnosticsDialog : public CBaseDialog
{
public:
    static constexpr int kRefreshMs = 1000;

    explicit SystemDiagnosticsDialog(QWidget* parent = nullptr);

    QLabel* MemoryLabel() const { return m_pMemory; }
    QLabel* CardLabel() const { return m_pCard; }
    QPushButton* OkButton() const { return m_pOk; }

    // The readings again (the refresh timer's slot).
    void timerHandler();

private:
    QLabel* m_pMemory;
    QLabel* m_pCard;
    QPushButton* m_pOk;
    QTimer m_timer;
};

#endif
