// What the run asks the terminal at the start: whether it brackets frames
// (synchronized output), whether xterm's Alt+key comes with an ESC prefix,
// whether it speaks the kitty keyboard protocol; then the device attributes,
// which every terminal answers, so that the answers are known to be complete
// when that last one comes.
#pragma once

#include "host/tty/host_state.h"
#include "host/tty/key_decoder.h"

namespace host::tty {

// How long the start waits for the answers.
inline constexpr int query_wait_ms = 200;

// Asks the device attributes; before them, with `modes`, the three modes.
void ask_terminal(TtyHost& host, bool modes);

// Takes up an answer; what is not one is dropped.
void take_answer(TtyHost& host, DecodedInput input);

}  // namespace host::tty
