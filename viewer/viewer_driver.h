// The viewer's main routine: the interface prompt, then the title, the menu
// of the chosen design, the selection loop and the credits.
#pragma once

#include <cstdint>

namespace viewer {

// 1 for menu interface 1, 0 for menu interface 2, set on the prompt.
extern std::uint8_t interface_flag;
// The last character read on the interface prompt.
extern std::uint8_t prompt_key;

// The program. Sets every piece of state to its load-time value first, so
// that it can be run again in one process; ends through end_program.
[[noreturn]] void run_viewer();

}  // namespace viewer
