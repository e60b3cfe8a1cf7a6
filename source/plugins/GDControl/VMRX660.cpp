/*
 * Names a valve module with two interface types and builds its three setup steps. PrepareSetup
 * stores the code that getInterfaceName switches on.
 */
#include "plugins/GDControl/VMRX660.h"

#include <QCoreApplication>

QString CVMRX660::getInterfaceName()
{
    switch (m_interfaceType) {
    case 1:
        return QCoreApplication::translate("CVMRX660", "Custom PT");
    case 2:
        return QCoreApplication::translate("CVMRX660", "Custom PWM");
    default:
        return QCoreApplication::translate("CVMRX660", "N/A");
    }
}

QString CVMRX660::getModelName()
{
    return QCoreApplication::translate("CVMRX660", "RX660");
}

QStringList CVMRX660::getInterfaceNames()
{
    return QStringList() << QCoreApplication::translate("CVMRX660", "Custom PT")
                         << QCoreApplication::translate("CVMRX660", "Custom PWM");
}

bool CVMRX660::PrepareSetup(int type, std::vector<SSetupStep>& steps)
{
    // The setup list's index 0 and 1 are the module's codes 1 and 2.
    const int code = (type >= -1 && type <= 1) ? type + 1 : 1;
    // Type 0 gives code 1, "Custom PT", and type 1 gives code 2. Type -1 gives code 0, shown as
    // "N/A", while an out-of-range type such as 5 falls back to 1.
    m_interfaceType = code;
    const auto k = static_cast<std::uint8_t>(code);
    steps = {Step(0, k), Step(1, k), Step(14, 135)};
    return true;
}
