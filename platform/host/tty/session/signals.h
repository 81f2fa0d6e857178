// The run's signals. Ending signals and crashes give the terminal back and
// end the run as the signal would; Ctrl+Z gives it back and stops; a resume
// or a resize is noted and wakes the wait, through a self-pipe that the
// waiting poll() watches, so neither is ever missed.
#pragma once

namespace host::tty {

// False where one of them could not be installed: the run would not give
// the terminal back on that way out.
bool install_signal_handlers();

// A write to a pipe or socket whose reader is gone fails instead of killing
// the run; set before the run's first byte. False where it cannot be.
bool ignore_broken_pipes();

// The read end of the self-pipe, and emptying it once woken.
int wake_fd();
void drain_wake();

// Whether a resize, or a resume after a stop, came since the last ask.
bool take_resize();
bool take_resume();

// Ends the run as `sig` would, the terminal given back first.
[[noreturn]] void end_by_signal(int sig);

}  // namespace host::tty
