#ifndef PLUGINS_SYSTEM_SYSTEMFORMS_H
#define PLUGINS_SYSTEM_SYSTEMFORMS_H

// The system forms the configuration screen and the debug plugin open, in
// their least form: the choice of plugins and the debug form's hopper
// test. Each is run modally.

#include "core/GUI/BaseDialog.h"

class CPlugin;
class CPluginManager;
class QLabel;
class QListWidget;
class QPushButton;

// The choice of the active plugins: two lists, inactive and active, with
// "Add >" and "< Remove" between them. Each move writes the plugin's "active"
// at once (the plugins take it when the system next starts); the hint line
// says why a plugin cannot be added or why the selection cannot be closed.
class SelectPluginsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit SelectPluginsDialog(CPluginManager* manager);

    QListWidget* GetInactiveList() const { return m_pInactive; }
    QListWidget* GetActiveList() const { return m_pActive; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetAddButton() const { return m_pAdd; }
    QPushButton* GetRemoveButton() const { return m_pRemove; }
    QLabel* GetHints() const { return m_pHints; }

public slots:
    void onOkClick();
    void onActiveSelected();
    void onInactiveSelected();
    void onAddClick();
    void onRemoveClick();
    void updateLists();
    void languageChange();

private:
    CPlugin* Find(int type) const;
    // The "active" of the plugin's node as edited here (false when the
    // plugin or its node is missing).
    bool IsSelected(int type) const;
    void SetSelected(QListWidget* list, bool active);
    void ShowHint(const QString& text, Qt::Alignment alignment);

    CPluginManager* m_pManager;
    QListWidget* m_pInactive;
    QListWidget* m_pActive;
    QPushButton* m_pOk;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QLabel* m_pInactiveLabel;
    QLabel* m_pActiveLabel;
    QLabel* m_pHints;
};


#endif
