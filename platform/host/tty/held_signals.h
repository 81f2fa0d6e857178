// The signals whose handlers touch the terminal, and a scope in which they
// wait, so that a handler's restore never lands inside an escape sequence or
// a half-built restore.
#pragma once

#include <signal.h>

namespace host::tty {

inline constexpr int handled_signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                          SIGTSTP, SIGCONT, SIGWINCH};

inline sigset_t handled_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : handled_signals)
    sigaddset(&set, s);
  return set;
}

class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = handled_signal_set();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace host::tty
