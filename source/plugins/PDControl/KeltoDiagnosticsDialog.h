#ifndef PLUGINS_PDCONTROL_KELTODIAGNOSTICSDIALOG_H
#define PLUGINS_PDCONTROL_KELTODIAGNOSTICSDIALOG_H

// The product-control diagnostics form: once a second the master's model
// and connection as the manager reports them; a button opens the fault log.

#include "core/GUI/BaseDialog.h"

class CKelto;
class CKeltoPlugin;
class QLabel;
class QPushButton;
class QTimer;

class KeltoDiagnosticsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 1000;

    explicit KeltoDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoDiagnosticsDialog() override;

    void setKeltoController(CKelto* kelto);
    CKelto* keltoController() const { return m_pKelto; }
    // The plugin that keeps the fault log.
    void setPlugin(CKeltoPlugin* plugin) { m_pPlugin = plugin; }

public slots:
    void onTimeout();
    void onViewFaultLogClick();
    void onDoneClick();
    void languageChange();

private:
    CKelto* m_pKelto = nullptr;
    CKeltoPlugin* m_pPlugin = nullptr;
    QTimer* m_pTimer = nullptr;
    QLabel* m_pModel = nullptr;
    QLabel* m_pComms = nullptr;
    QPushButton* m_pFaultLog = nullptr;
    QPushButton* m_pDone = nullptr;
};

#endif
