#include "game/StopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t signalled = 0;

void Note(int signal) {
    signalled = 1;
    // The next one is the system's: a run that does not end stops anyway.
    std::signal(signal, SIG_DFL);
}

}  // namespace

void CatchStopSignals() {
    std::signal(SIGINT, Note);
    std::signal(SIGTERM, Note);
}

bool StopSignalled() {
    return signalled != 0;
}
