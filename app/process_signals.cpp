#include "app/process_signals.h"

#include <unistd.h>

#include <csignal>

namespace furrow {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    // A second press of Ctrl-C means "now": the first one's orderly exit is not awaited.
    if (stopSignal != 0) _exit(128 + signal);
    stopSignal = signal;
}

}  // namespace

void InstallProcessSignals() {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a sim blocked reading its script from standard input wakes up and stops.
    stop.sa_flags = 0;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() {
    return stopSignal;
}

}  // namespace furrow
