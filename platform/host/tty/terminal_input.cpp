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
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_queries.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

KeyDecoder decoder{};

[[noreturn]] void end_by_key(int signal_number) {
  take_frame_answers();
  end_by_signal(signal_number);
}

void on_input(void*, DecodedInput input) {
  switch (input.kind) {
    case InputKind::key:
      // The notice hides the screen: a key typed at it would act on what
      // the user cannot see.
      if (!screen_hidden())
        pc::push_key(input.key);
      return;
    case InputKind::interrupt:
      end_by_key(SIGINT);
    case InputKind::quit:
      end_by_key(SIGQUIT);
    case InputKind::suspend:
      take_frame_answers();
      raise(SIGTSTP);
      return;
    default:
      take_answer(input);
      return;
  }
}

[[noreturn]] void hang_up() {
  end_by_signal(SIGHUP);
}

void read_input() {
  std::uint8_t bytes[4096];
  for (;;) {
    const ssize_t n = read(terminal_fd(), bytes, sizeof bytes);
    if (n > 0) {
      decoder_feed(decoder, bytes, static_cast<std::size_t>(n), now_ms(), on_input, nullptr);
      if (static_cast<std::size_t>(n) < sizeof bytes)
        return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      hang_up();  // end of file or an error: the terminal has gone
    }
  }
}

}  // namespace

void start_input() {
  decoder_reset(decoder);
}

void pump(std::int64_t timeout_us) {
  pollfd fds[2] = {{terminal_fd(), POLLIN, 0}, {wake_fd(), POLLIN, 0}};
  const timespec timeout{static_cast<time_t>(timeout_us / 1'000'000),
                         static_cast<long>(timeout_us % 1'000'000 * 1000)};
  const int n = ppoll(fds, 2, timeout_us < 0 ? nullptr : &timeout, nullptr);
  if (n > 0) {
    if (fds[1].revents & POLLIN)
      drain_wake();
    // Taken up before the input that came with it, so that keys typed at
    // the notice are known to be.
    follow_resize();
    if (fds[0].revents & POLLIN)
      read_input();
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
      hang_up();
  }
  decoder_expire(decoder, now_ms(), on_input, nullptr);
}

void take_frame_answers() {
  // A decoder of its own, as this may be called from within the other's
  // feeding; what else comes meanwhile is dropped.
  KeyDecoder late{};
  decoder_reset(late);
  auto count_answer = [](void*, DecodedInput input) {
    if (input.kind == InputKind::device_attributes)
      frame_answered();
  };
  while (const int due_ms = frame_answers_due_ms(now_ms())) {
    pollfd ready{terminal_fd(), POLLIN, 0};
    std::uint8_t bytes[512];
    if (poll(&ready, 1, due_ms) <= 0)
      return;
    const ssize_t n = read(terminal_fd(), bytes, sizeof bytes);
    if (n <= 0)
      return;
    decoder_feed(late, bytes, static_cast<std::size_t>(n), now_ms(), count_answer, nullptr);
  }
}

void set_escape_wait(std::uint32_t wait_ms) {
  decoder_set_escape_wait(decoder, wait_ms);
}

int input_timeout_ms(std::uint64_t now) {
  return decoder_timeout_ms(decoder, now);
}

}  // namespace host::tty
