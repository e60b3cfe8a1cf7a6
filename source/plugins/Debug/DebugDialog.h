#ifndef PLUGINS_DEBUG_DEBUGDIALOG_H
#define PLUGINS_DEBUG_DEBUGDIALOG_H

// The debug form: the hopper test's duration and start, a font test page,
// and a disabled page for the implement's springiness.

#include "core/GUI/BaseDialog.h"

class CNumberEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

class DebugDialog : public CBaseDialog
{
    Q_OBJECT

public:
    DebugDialog(QWidget* parent = nullptr, const char* name = nullptr);

    // Minutes of the duration list's row.
    static int MinutesOfRow(int row);

    QComboBox* DurationBox() const { return m_pDuration; }
    QPushButton* StartButton() const { return m_pStart; }
    QStackedWidget* Pages() const { return m_pStack; }

public slots:
    void init();
    void onOkClick();
    void onTest1Click();
    void onTest2Click();
    void onTest3Click();
    void onTest4Click();
    void onTest5Click();
    void start_clicked();
    void languageChange();

private:
    QPushButton* m_pTest[5] = {};
    QPushButton* m_pOk = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QLabel* m_pWarning = nullptr;
    QLabel* m_pDurationLabel = nullptr;
    QComboBox* m_pDuration = nullptr;
    QPushButton* m_pStart = nullptr;
    QLabel* m_pHopperNote = nullptr;
    QLabel* m_pFontLabels[8] = {};
    QLabel* m_pSpringinessLabel = nullptr;
    CNumberEdit* m_pSpringiness = nullptr;
};

#endif
