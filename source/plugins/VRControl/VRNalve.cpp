/*
 * Re-initialises the driver by clearing its upload flag, and always succeeds.
 */
#include "plugins/VRControl/VRNalve.h"

bool CVRNalve::Init()
{
    m_uploading.store(false);
    return true;
}
