#ifndef LIBS_CAN_CANDEVICELINK_H
#define LIBS_CAN_CANDEVICELINK_H

// The board's CAN character devices and CAN clock (platform/CanDevice.h)
// behind the frame functions' device table and clock (libs/j1939/CanFrame.h).
// The CAN manager sets the table up with these; tests may too.

#include "libs/j1939/CanFrame.h"

namespace Platform {
class CanDevice;
}

// Puts the device into the table for its bus (null: none), with the
// platform's clock as the frame functions' clock.
void CanSetDevice(int bus, Platform::CanDevice* device);
// The platform device in the table for the bus, null when there is none.
Platform::CanDevice* CanGetDevice(int bus);
// Installs the platform's clock and restarts the 16-bit time at 0.
void CanStartClock();

#endif
