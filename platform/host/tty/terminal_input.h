// Input from the terminal: waiting for it, decoding it into keys for the
// PC's keyboard buffer, the signal keys, and the answers to the host's queries.
#pragma once

#include <cstdint>

namespace host::tty {

void start_input();

// Waits up to `timeout_ms` (-1: without end) for input or a signal, and
// takes whatever input there is.
void pump(int timeout_ms);

// Milliseconds from `now` until held bytes must be decided, or -1.
int input_timeout_ms(std::uint64_t now);

}  // namespace host::tty
