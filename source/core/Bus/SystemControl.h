#ifndef CORE_BUS_SYSTEMCONTROL_H
#define CORE_BUS_SYSTEMCONTROL_H

// The two things every layer may ask of the running system, kept below the
// system object so that threads, windows and managers need not reach up to
// it: whether the system is suspended (the threads that poll hardware pause
// while it is), and an orderly shut-down, which is a hardware event on the
// bus that the root window acts on.

namespace SystemControl {

bool IsSuspended();
void SetSuspended(bool suspended);

// Publishes the shutdown request (bus type 12, sub-type 23).
void RequestShutdown();

} // namespace SystemControl

#endif
