#include "host/tty/input/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/input/key_decoder.h"
#include "host/tty/link/terminal_answers.h"
#include "host/tty/output/screen_presenter.h"
#include "host/tty/session/held_signals.h"
#include "host/tty/session/monotonic_clock.h"
#include "host/tty/session/signals.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

void on_input(TtyHost& host, DecodedInput input) {
  switch (input.kind) {
    case InputKind::key:
      limits_key(host.limits, now_ms());
      // The notice hides the screen: a key typed at it would act on what
      // the user cannot see.
      if (!screen_hidden(host.presenter))
        pc::push_key(input.key);
      return;
    case InputKind::interrupt:
      host.key_signal = SIGINT;
      return;
    case InputKind::quit:
      host.key_signal = host.key_signal != 0 ? host.key_signal : SIGQUIT;
      return;
    case InputKind::suspend:
      if (!host.door)  // a caller has no shell to suspend to
        host.key_signal = host.key_signal != 0 ? host.key_signal : SIGTSTP;
      return;
    default:
      take_answer(host, input);
      return;
  }
}

// Ends the run as the key's signal would, the last picture in colours of
// its own, or suspends it; every way out takes in the answers on their way.
void act_on_key_signal(TtyHost& host) {
  const int signal_number = host.key_signal;
  host.key_signal = 0;
  if (signal_number == SIGTSTP) {
    raise(SIGTSTP);
    return;
  }
  show_end_in_own_colours(host.presenter, host.device, host.modes);
  const sigset_t handled = handled_signal_set();
  sigprocmask(SIG_BLOCK, &handled, nullptr);  // no other signal's restore meanwhile
  end_by_signal(signal_number);
}

[[noreturn]] void hang_up() {
  end_by_signal(SIGHUP);
}

void read_input(TtyHost& host) {
  std::uint8_t bytes[4096];
  const long n = read_terminal(host.device, bytes, sizeof bytes);
  if (n < 0)
    hang_up();
  decoder_feed(host.decoder, {bytes, static_cast<std::size_t>(n)}, now_ms(),
               [&host](DecodedInput input) { on_input(host, input); });
  if (host.key_signal != 0)
    act_on_key_signal(host);
}

}  // namespace

void pump(TtyHost& host, std::int64_t timeout_us) {
  pollfd fds[2] = {{host.device.in, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
  const timespec timeout{static_cast<time_t>(timeout_us / 1'000'000),
                         static_cast<long>(timeout_us % 1'000'000 * 1000)};
  const int n = ppoll(fds, 2, timeout_us < 0 ? nullptr : &timeout, nullptr);
  if (n > 0) {
    if (fds[1].revents & POLLIN)
      drain_wake();
    // Taken up before the input that came with it, so that keys typed at
    // the notice are known to be.
    follow_resize(host.presenter, host.device, host.modes);
    if (fds[0].revents & POLLIN)
      read_input(host);
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
      hang_up();
  }
  decoder_expire(host.decoder, now_ms(), [&host](DecodedInput input) { on_input(host, input); });
}

}  // namespace host::tty
