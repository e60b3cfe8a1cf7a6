/*
 * Describes a valve module with a single interface type, 0, and an empty list of setup steps.
 * PrepareSetup fixes m_interfaceType, which getInterfaceName later turns into the name shown.
 */
#include "plugins/GDControl/VMCATMT.h"

#include "utilities/ProgramLog.h"

#include <QCoreApplication>

QString CVMCATMT::getInterfaceName()
{
    return m_interfaceType == 0 ? QCoreApplication::translate("CVMCATMT", "CATMT DC")
                                : QCoreApplication::translate("CVMCATMT", "N/A");
}

QString CVMCATMT::getModelName()
{
    return QCoreApplication::translate("CVMCATMT", "CAT_MT");
}

QStringList CVMCATMT::getInterfaceNames()
{
    return QStringList() << QCoreApplication::translate("CVMCATMT", "CAT MT DC");
}

bool CVMCATMT::setValveInverted(bool inverted)
{
    CProgramLog::Log(eLogInfo, "CVMCATMT::setValveInverted(%d)", inverted ? 1 : 0);
    setInverted(inverted);
    return true;
}

bool CVMCATMT::PrepareSetup(int type, std::vector<SSetupStep>& steps)
{
    (void)type;
    // The requested type is ignored, so getInterfaceName gives "CATMT DC" after any setup.
    m_interfaceType = 0;
    steps.clear(); // nothing to set up: only its software is asked for
    requestSoftwareId();
    return true;
}
