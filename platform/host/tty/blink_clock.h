// The PC's blink, kept by the host's clock: 16 frames on and 16 off at 70
// frames a second.
#pragma once

#include <cstdint>

namespace host::tty {

// Whether blinking text is in its hidden phase at `ms` on the clock.
bool blink_hidden_at(std::uint64_t ms);

// Milliseconds from `ms` to the next change of phase, at least 1.
int ms_to_next_blink(std::uint64_t ms);

}  // namespace host::tty
