#include "host/tty/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/key_decoder.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/screen_presenter.h"
#include "host/tty/signals.h"
#include "host/tty/terminal_queries.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

[[noreturn]] void end_by_key(TtyHost& host, int signal_number) {
  take_frame_answers(host);
  end_by_signal(signal_number);
}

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
      end_by_key(host, SIGINT);
    case InputKind::quit:
      end_by_key(host, SIGQUIT);
    case InputKind::suspend:
      if (host.door)  // a caller has no shell to suspend to
        return;
      take_frame_answers(host);
      raise(SIGTSTP);
      return;
    default:
      take_answer(host, input);
      return;
  }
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

void take_frame_answers(TtyHost& host) {
  // A decoder of its own, as this may be called from within the other's
  // feeding; what else comes meanwhile is dropped.
  KeyDecoder late{};
  decoder_reset(late);
  decoder_set_charset(late, host.decoder.charset);
  auto count_answer = [&host](DecodedInput input) {
    if (is_device_attributes(input.kind))
      pacing_answered(host.presenter.pacing, now_us());
  };
  while (const int due_ms = frame_answers_due_ms(host.presenter, now_ms())) {
    pollfd ready{host.device.in, POLLIN, 0};
    std::uint8_t bytes[512];
    if (poll(&ready, 1, due_ms) <= 0)
      return;
    const long n = read_terminal(host.device, bytes, sizeof bytes);
    if (n < 0)
      return;
    decoder_feed(late, {bytes, static_cast<std::size_t>(n)}, now_ms(), count_answer);
  }
}

}  // namespace host::tty
