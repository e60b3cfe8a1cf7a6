#ifndef PLUGINS_SYSTEM_SYSTEMFORMS_H
#define PLUGINS_SYSTEM_SYSTEMFORMS_H

// The system forms the configuration screen and the debug plugin open, in
// their least form: the choice of plugins and the debug form's hopper
// test. Each is run modally.

#include "core/GUI/BaseDialog.h"

class CPluginManager;
class QListWidget;

// One checkable entry per plugin that may be chosen; OK makes the checked
// ones active (the "active" of each plugin's node, read again when the
// system starts), Cancel changes nothing.
class SelectPluginsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit SelectPluginsDialog(CPluginManager* manager);
    QListWidget* GetPluginList() const { return m_pList; }

public slots:
    void onOkClick();

private:
    CPluginManager* m_pManager;
    QListWidget* m_pList;
};


#endif
