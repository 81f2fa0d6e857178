// The signals whose handlers touch the terminal. They are held off (see
// host/signals_held.h) wherever a handler's restore must not land: inside an
// escape sequence or a half-built restore.
#pragma once

#include <signal.h>

#include "host/signals_held.h"

namespace host::tty {

inline constexpr int handled_signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                          SIGTSTP, SIGCONT, SIGWINCH};
// Those of them that end the run.
inline constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

inline sigset_t handled_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : handled_signals)
    sigaddset(&set, s);
  return set;
}

}  // namespace host::tty
