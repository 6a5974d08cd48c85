// Signals that must not end the process abruptly. SIGTERM and SIGINT only set a flag that the
// game, demo and sim loops check, so they leave through the normal path that flushes the store;
// a second one ends the process at once. SIGXFSZ is ignored, so a write past a file-size limit
// fails and is reported like any other.
#pragma once

namespace furrow {

// Installs the handlers; call once at the start of main.
void InstallProcessSignals();
// The signal that asked the process to stop (SIGTERM, SIGINT), or 0.
int StopSignal();
inline bool StopRequested() {
    return StopSignal() != 0;
}

}  // namespace furrow
