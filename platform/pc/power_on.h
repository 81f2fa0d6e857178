// The PC switched on: every part of it at its power-on state, each reset by
// the part that owns it.
#pragma once

namespace pc {

// The display as reset_display() leaves it, an empty keyboard buffer, the
// console driver and the DOS file table at their start values.
void power_on();

}  // namespace pc
