// Input from the terminal: waiting for it, decoding it into keys for the
// PC's keyboard buffer, the signal keys, and the answers to the host's queries.
#pragma once

#include <cstdint>

#include "host/tty/session/host_state.h"

namespace host::tty {

// Waits up to `timeout_us` microseconds (-1: without end) for input or a
// signal, and takes whatever input there is.
void pump(TtyHost& host, std::int64_t timeout_us);

}  // namespace host::tty
