#include "plugins/PDControl/MasterSwitchDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QThread>

namespace {

CMasterSwitchDialog* g_current = nullptr;

CKelto* FindManager()
{
    return dynamic_cast<CKelto*>(PluginServices::FindProductController(CPDController::kProductControlType));
}

} // namespace

CMasterSwitchDialog::CMasterSwitchDialog(QWidget* parent, int button1, int button2)
    : CMasterSwitchDialog(parent, button1, button2, FindManager())
{
}

CMasterSwitchDialog::CMasterSwitchDialog(QWidget* parent, int button1, int button2, CKelto* manager)
    : CMessageBox(parent,
                  QCoreApplication::translate("CMessageBox", "Please turn OFF the master switch before proceeding."),
                  eWarning, button1, button2),
      m_pManager(manager), m_endCode(button2)
{
    setObjectName("CMasterSwitchDialog");
}

CMasterSwitchDialog::~CMasterSwitchDialog()
{
    if (g_current == this)
        g_current = m_pOuter;
}

CMasterSwitchDialog* CMasterSwitchDialog::Current()
{
    return g_current;
}

bool CMasterSwitchDialog::IsSwitchOn() const
{
    // Without a manager nobody can report the switch: it counts as off, so
    // the caller goes on instead of waiting for ever.
    return m_pManager && m_pManager->IsMasterSwitchOn();
}

int CMasterSwitchDialog::Exec()
{
    if (!m_pManager)
        CProgramLog::Log(eLogWarning, "Master switch box: no product-control manager, the switch counts as off");
    m_loopLevel = QThread::currentThread()->loopLevel() + 1;
    int result = 0;
    if (g_current != this) {
        m_pOuter = g_current;
        g_current = this;
    }
    while (IsSwitchOn() && result != m_endCode)
        result = exec();
    if (g_current == this)
        g_current = m_pOuter;
    return result;
}

bool CMasterSwitchDialog::HandleEvent(QEvent* event)
{
    const auto* master = event ? dynamic_cast<const CMasterSwitchEvent*>(event) : nullptr;
    if (!master)
        return false;
    if (!master->m_on && isVisible() && QThread::currentThread()->loopLevel() == m_loopLevel)
        Close();
    return true;
}

void CMasterSwitchDialog::Close()
{
    done(1);
}
