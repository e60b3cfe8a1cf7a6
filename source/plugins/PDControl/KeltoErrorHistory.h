#ifndef PLUGINS_PDCONTROL_KELTOERRORHISTORY_H
#define PLUGINS_PDCONTROL_KELTOERRORHISTORY_H

// The product-control fault log: the entries the plugin keeps on the data
// card, newest first, as "<date and time> - <text>". Clear asks first and
// empties the log through the plugin that keeps it; the form itself never
// writes the file.

#include "core/GUI/BaseDialog.h"

class CKeltoPlugin;
class QListWidget;
class QPushButton;

class KeltoErrorHistory : public CBaseDialog
{
    Q_OBJECT

public:
    // plugin: the one that keeps the log; the list is read under its lock
    // and Clear goes through it. Without one the file is read directly and
    // Clear can only warn.
    explicit KeltoErrorHistory(QWidget* parent = nullptr, const char* name = nullptr, CKeltoPlugin* plugin = nullptr);

    QListWidget* GetList() const { return errorHistoryList; }

public slots:
    void onDoneClick();
    void onClearClick();
    void languageChange();

private:
    void fillList();

    CKeltoPlugin* m_pPlugin = nullptr;
    QListWidget* errorHistoryList = nullptr;
    QPushButton* doneButton = nullptr;
    QPushButton* clearButton = nullptr;
};

#endif
