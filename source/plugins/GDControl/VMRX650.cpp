/*
 * Names a valve module with one interface type and supplies its single setup step. PrepareSetup
 * stores type 0 whatever was requested, and getInterfaceName answers "N/A" for any other stored
 * value.
 */
#include "plugins/GDControl/VMRX650.h"

#include <QCoreApplication>

QString CVMRX650::getInterfaceName()
{
    return m_interfaceType == 0 ? QCoreApplication::translate("CVMRX650", "SAUER DANF")
                                : QCoreApplication::translate("CVMRX650", "N/A");
}

QString CVMRX650::getModelName()
{
    return QCoreApplication::translate("CVMRX650", "RX650");
}

QStringList CVMRX650::getInterfaceNames()
{
    return QStringList() << QCoreApplication::translate("CVMRX650", "SAUER DANFOSS");
}

bool CVMRX650::PrepareSetup(int type, std::vector<SSetupStep>& steps)
{
    (void)type; // one interface only
    m_interfaceType = 0;
    steps = {Step(8, 135)};
    return true;
}
