#include "plugins/GDControl/VMRX655.h"

#include <QCoreApplication>

QString CVMRX655::getInterfaceName()
{
    switch (m_interfaceType) {
    case 0:
        return QCoreApplication::translate("CVMRX655", "CASE DC");
    case 1:
    case 3:
        return QCoreApplication::translate("CVMRX655", "John Deere DC");
    case 2:
        return QCoreApplication::translate("CVMRX655", "John Deere A/L DC");
    default:
        return QCoreApplication::translate("CVMRX655", "N/A");
    }
}

QString CVMRX655::getModelName()
{
    return QCoreApplication::translate("CVMRX655", "RX655");
}

QStringList CVMRX655::getInterfaceNames()
{
    return QStringList() << QCoreApplication::translate("CVMRX655", "CASE DC")
                         << QCoreApplication::translate("CVMRX655", "JOHN DEER DC");
}

bool CVMRX655::PrepareSetup(int type, std::vector<SSetupStep>& steps)
{
    m_interfaceType = (type >= 0 && type <= 3) ? type : 0;
    const auto t = static_cast<std::uint8_t>(m_interfaceType);
    // The second parameter is answered with its own echo by the modules
    // seen so far; older ones answer it like the first, which counts too.
    SSetupStep second = Step(15, t);
    second.acks.push_back({kSetupTag, 14, 0, 0});
    steps = {Step(14, t), second, Step(8, 135)};
    return true;
}
