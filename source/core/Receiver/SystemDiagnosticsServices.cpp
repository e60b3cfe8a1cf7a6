/*
 * Fills the diagnostics form's table of calls with lambdas that look up the port manager at each
 * use and do nothing, or return null, when there is none.
 */
#include "core/Receiver/SystemDiagnosticsServices.h"

#include "core/PortThread.h"
#include "core/Receiver/RawSerialDataDialog.h"
#include "core/System.h"
#include "plugins/System/SystemDiagnosticsDialog.h"

namespace SystemDiagnosticsServices {

void Install(CPortManager* fixed)
{
    // Only the pointer is captured, so a manager passed in must live until Uninstall replaces the
    // calls with an empty table.
    auto ports = [fixed] { return fixed ? fixed : CSystem::getPortManager(); };
    SystemDiagnosticsDialog::SCalls calls;
    calls.setPortMonitor = [ports](int port, IPortMonitor* monitor) {
        CPortManager* manager = ports();
        if (CPortThread* thread = manager ? manager->GetPortThread(port, true) : nullptr)
            thread->SetMonitor(monitor);
    };
    calls.canPort = [ports](int bus) -> CanPort* {
        CPortManager* manager = ports();
        return manager ? manager->GetCANStack(bus) : nullptr;
    };
    calls.runRawView = [](int port) {
        CRawSerialDataDialog view(nullptr);
        view.monitorPort(port);
        view.exec();
    };
    SystemDiagnosticsDialog::SetCalls(calls);
}

void Uninstall()
{
    SystemDiagnosticsDialog::SetCalls(SystemDiagnosticsDialog::SCalls());
}

} // namespace SystemDiagnosticsServices
