// The signals whose handlers touch the terminal. They are held off (see
// host/signals_held.h) wherever a handler's restore must not land: inside an
// escape sequence or a half-built restore.
#pragma once

#include <signal.h>

#include "host/signals_held.h"

namespace host::tty {

// The signals that end the run, and those after which it goes on: a stop,
// the resume after it, a resize.
inline constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
inline constexpr int continuing_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

inline sigset_t handled_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : ending_signals)
    sigaddset(&set, s);
  for (int s : continuing_signals)
    sigaddset(&set, s);
  return set;
}

}  // namespace host::tty
