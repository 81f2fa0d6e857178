#include "host/tty/session/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "host/tty/session/held_signals.h"
#include "host/tty/session/terminal_modes.h"
#include "pc/dos.h"

namespace host::tty {
namespace {

// Crashes, and the limits that end a run as a crash does.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,
                                 SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU};

// Global, as the handlers reach them: the self-pipe they wake the wait by,
// and what they note for it.
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

void wake() {
  const char byte = 1;
  const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Lets `sig` do what it does by default: answers the set holding it, to
// block it again should the process go on.
sigset_t raise_with_default_action(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  return set;
}

[[noreturn]] void die_by(int sig) {
  raise_with_default_action(sig);
  _exit(128 + sig);
}

bool install(int sig, void (*handler)(int));

void on_suspend(int) {
  const int saved_errno = errno;
  if (!terminal_left()) {
    give_terminal_back();
    const sigset_t set = raise_with_default_action(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // The same call as at the start, which succeeded.
    install(SIGTSTP, on_suspend);
    continued = 1;
    wake();
  }
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  continued = 1;
  wake();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  resized = 1;
  wake();
  errno = saved_errno;
}

// The handlers run on a stack of their own, so that a crash by stack
// overflow still gives the terminal back.
alignas(16) char handler_stack[64 * 1024];

bool install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  // One handler at a time: a signal arriving during another's restore waits.
  action.sa_mask = handled_signal_set();
  for (int s : fatal_signals)
    sigaddset(&action.sa_mask, s);
  return sigaction(sig, &action, nullptr) == 0;
}

bool ignore(int sig) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(sig, &ignore, nullptr) == 0;
}

// Reads and clears a flag that a handler sets.
bool take(volatile sig_atomic_t& flag) {
  if (!flag)
    return false;
  flag = 0;
  return true;
}

}  // namespace

bool install_signal_handlers() {
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    wake_pipe[0] = wake_pipe[1] = -1;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  bool installed = sigaltstack(&stack, nullptr) == 0;
  for (int s : ending_signals)
    installed = install(s, end_by_signal) && installed;
  for (int s : fatal_signals)
    installed = install(s, end_by_signal) && installed;
  installed = install(SIGTSTP, on_suspend) && installed;
  installed = install(SIGCONT, on_continue) && installed;
  installed = install(SIGWINCH, on_resize) && installed;
  // A size limit gives a short write, not a kill.
  return ignore(SIGXFSZ) && installed;
}

bool ignore_broken_pipes() {
  return ignore(SIGPIPE);  // a closed pipe gives an error, not a kill
}

int wake_fd() {
  return wake_pipe[0];
}

void drain_wake() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool take_resize() {
  return take(resized);
}

bool take_resume() {
  return take(continued);
}

void end_by_signal(int sig) {
  leave_terminal();
  pc::dos::remove_replacements();  // no half-written file outlives the run
  die_by(sig);
}

}  // namespace host::tty
