#ifndef TESTS_PLUGINS_RUNCOMMANDS_RUNCOMMANDSDEMO_H
#define TESTS_PLUGINS_RUNCOMMANDS_RUNCOMMANDSDEMO_H

class CCanHub;
class PtyPeer;

namespace RunCommandsDemo {
// The levelling demo's bus, made before the system object; null otherwise.
extern CCanHub* g_hub;
// The demo's peer end of its serial port (P4 for the receiver and the
// steering controller, P5 for the blade's receiver), linked at the port's
// device before the system object opens it.
extern PtyPeer* g_pty;
} // namespace RunCommandsDemo

#endif
