#ifndef PLUGINS_PDCONTROL_KELTOERRORHISTORY_H
#define PLUGINS_PDCONTROL_KELTOERRORHISTORY_H

// The product-control fault log, newest entry first; Clear empties it
// through the plugin that keeps it.

#include "core/GUI/BaseDialog.h"

class CKeltoPlugin;
class QListWidget;
class QPushButton;

class KeltoErrorHistory : public CBaseDialog
{
    Q_OBJECT

public:
    // plugin: the one that keeps the log (Clear goes through it).
    explicit KeltoErrorHistory(QWidget* parent = nullptr, const char* name = nullptr, CKeltoPlugin* plugin = nullptr);

    QListWidget* GetList() const { return m_pList; }

public slots:
    void onDoneClick();
    void onClearClick();
    void languageChange();

private:
    void fillList();

    CKeltoPlugin* m_pPlugin = nullptr;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pDone = nullptr;
    QPushButton* m_pClear = nullptr;
};

#endif
