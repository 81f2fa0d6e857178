// The PC's blink, kept by the host's clock: blinking text shows 16 frames and
// hides 16 at 70 frames a second; the cursor blinks twice as fast.
#pragma once

#include <cstdint>

namespace host {

// Whether blinking text is in its hidden phase at `ms` on the clock.
bool blink_hidden_at(std::uint64_t ms);

// Milliseconds from `ms` to the next change of that phase, at least 1.
int ms_to_next_blink(std::uint64_t ms);

// The same for the cursor.
bool cursor_hidden_at(std::uint64_t ms);
int ms_to_next_cursor_blink(std::uint64_t ms);

}  // namespace host
