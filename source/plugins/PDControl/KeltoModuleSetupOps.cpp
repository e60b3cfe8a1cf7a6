// What the module setup form asks of the manager: the modules' statuses,
// records and reported capacities, the master reset and its watch, and the
// pause of the status reports while the module order is read again.
#include "plugins/PDControl/Kelto.h"

#include "libs/can/CanPort.h"
#include "utilities/ProgramLog.h"

void CKelto::StartModuleStatusReporting()
{
    StartModuleStatusSubscription();
}

void CKelto::StopModuleStatusReporting()
{
    StopModuleStatusSubscription();
}

int CKelto::GetModuleStatus(int module)
{
    CKeltoLocker guard(m_mutex);
    if (module < 0 || module >= kModuleCount || !m_modules[module].IsPresent())
        return 255;
    return m_modules[module].m_status;
}

bool CKelto::GetModuleRecord(int module, CKeltoModule& out)
{
    CKeltoLocker guard(m_mutex);
    return GetModule(module, out);
}

int CKelto::GetModuleCapacity(int module, int kind, bool maximum)
{
    CKeltoLocker guard(m_mutex);
    return SumModuleCapability(module, kind, maximum ? 1 : 0);
}

void CKelto::ResetMaster()
{
    StartMasterReset();
}

bool CKelto::IsResetPending()
{
    CKeltoLocker guard(m_mutex);
    return m_masterResetPending && m_masterResetJustSent;
}

void CKelto::EndReset(bool wasReset)
{
    EndMasterReset(wasReset);
    m_masterReset = wasReset;
    CProgramLog::Log(eLogVerbose, wasReset ? "WSMT reset watch ended: the master was reset"
                                           : "WSMT reset watch ended: the master did not go offline");
}

bool CKelto::IsWSMTOnline()
{
    return m_pWSMT && m_pWSMT->IsOnline() && m_commsActive.load();
}
