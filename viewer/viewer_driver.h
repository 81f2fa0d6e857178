// The viewer's main routine: the interface prompt, then the title, the menu
// of the chosen design, the selection loop and the credits.
#pragma once

namespace viewer {

// The program. Sets every piece of state to its load-time value first, so
// that it can be run again in one process; ends through end_program.
[[noreturn]] void run_viewer();

}  // namespace viewer
