// A scope in which signals wait: a handler that looks at state two steps
// make together never runs between the two. For the hosts' signal handlers
// and for the DOS layer, whose half-written files they remove.
#pragma once

#include <signal.h>

namespace host {

class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& held) { sigprocmask(SIG_BLOCK, &held, &old_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Every signal there is.
inline sigset_t every_signal() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace host
