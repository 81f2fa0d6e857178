// The terminal host: the run's start and end, and the host seam's waits, each
// of which shows the screen first. Waiting is poll() on the terminal and on
// the signals' self-pipe, so an idle program costs nothing.
#include "host/tty/tty_host.h"

#include <signal.h>

#include <cstdlib>
#include <initializer_list>

#include "host/host.h"
#include "host/tty/frame_encoder.h"
#include "host/tty/held_signals.h"
#include "host/tty/host_state.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/screen_presenter.h"
#include "host/tty/signals.h"
#include "host/tty/standard_output.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_input.h"
#include "host/tty/terminal_kind.h"
#include "host/tty/terminal_modes.h"
#include "host/tty/terminal_queries.h"
#include "host/tty/user_messages.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::tty {
namespace {

// How long a block write of the VGA DAC took on a PC of the time; a fade with
// no step delay of its own still shows each step for this long.
constexpr std::uint32_t dac_block_write_ms = 1;

// The run's state, for the host seam's functions: they are chosen at link
// time and take no argument that could carry it.
TtyHost* running = nullptr;

void show(TtyHost& host, bool final_frame = false) {
  present(host.presenter, host.device, host.modes, final_frame);
}

// Microseconds to wait at most: `limit_us` (-1: no limit), or less when the
// screen or held input needs attention sooner.
std::int64_t wait_timeout_us(const TtyHost& host, std::int64_t limit_us) {
  const std::uint64_t now = now_ms();
  std::int64_t timeout = limit_us;
  for (int t : {presenter_timeout_ms(host.presenter, now), decoder_timeout_ms(host.decoder, now)}) {
    if (t >= 0 && (timeout < 0 || std::int64_t{t} * 1000 < timeout))
      timeout = std::int64_t{t} * 1000;
  }
  return timeout;
}

// A wait that follows the last one closely counts from where that one was to
// end, so that the host's oversleeping and the program's own work between its
// waits do not add up over a fade of many short steps: the run keeps the PC's
// clock.
constexpr std::uint64_t clock_catch_up_us = 10'000;

void wait_ms(TtyHost& host, std::uint32_t ms) {
  const std::uint64_t start = now_us();
  const std::uint64_t from =
      start - host.wait_end_us < clock_catch_up_us ? host.wait_end_us : start;
  host.wait_end_us = from + std::uint64_t{ms} * 1000;
  for (;;) {
    const std::uint64_t now = now_us();
    if (now >= host.wait_end_us)
      return;
    pump(host, wait_timeout_us(host, static_cast<std::int64_t>(host.wait_end_us - now)));
    show(host);
  }
}

void wait_for_answers(TtyHost& host) {
  const std::uint64_t give_up = now_us() + query_wait_ms * 1000;
  while (!host.device_answered && now_us() < give_up)
    pump(host, static_cast<std::int64_t>(give_up - now_us()));
}

// In a run that keeps its screen, the shell's prompt comes on the row where
// the program left the cursor, as on DOS, at the terminal's first column; a
// line the program left half written is ended first.
void leave_at_program_cursor(const TtyHost& host) {
  char bytes[32];
  char* p = put_text(bytes, "\x1b[");
  p = put_number(p, static_cast<unsigned>(terminal_row_of_pc_cursor(host.presenter)));
  p = put_text(p, pc::machine().cursor_column == 0 ? "H" : "H\r\n");
  leave_terminal_at({bytes, static_cast<std::size_t>(p - bytes)});
}

}  // namespace

int run(void (*entry)(), EndScreen end_screen) {
  TtyHost host;
  if (!open_terminal(host.device) ||
      !start_terminal_modes(host.modes, host.device, end_screen == EndScreen::restore)) {
    say_no_terminal();
    return 1;
  }
  const TerminalKind kind = terminal_kind_from_environment();
  if (!kind.places_cursor) {
    say_cannot_place_cursor(std::getenv("TERM"));
    return 1;
  }
  host.stdout_kind = classify_standard_output();
  pc::power_on();
  decoder_reset(host.decoder);
  start_presenter(host.presenter, kind);
  running = &host;
  install_signal_handlers();
  take_terminal(host.modes, host.device);
  ask_terminal(host, kind.asks_modes);
  wait_for_answers(host);
  measure_terminal(host.presenter, host.device, host.modes);

  entry();
  host::terminate(0);
}

}  // namespace host::tty

namespace host {

using tty::running;

void delay(std::uint32_t ms) {
  tty::show(*running);
  tty::wait_ms(*running, ms);
}

void poll_input() {
  tty::show(*running);
  tty::pump(*running, 0);
}

void wait_for_input() {
  for (;;) {
    tty::show(*running);
    if (pc::key_waiting())
      return;
    tty::pump(*running, tty::wait_timeout_us(*running, -1));
  }
}

void palette_written() {
  tty::show(*running);
  tty::wait_ms(*running, tty::dac_block_write_ms);
}

void sound(std::uint16_t) {
  tty::show(*running);
  if (!running->tone_on) {
    running->tone_on = true;
    tty::write_terminal(running->device, "\a");
  }
}

void no_sound() {
  running->tone_on = false;
}

void report(std::string_view line) {
  tty::keep_report(running->report, line);
}

StdoutKind stdout_kind() {
  return running->stdout_kind;
}

void terminate(int exit_code) {
  tty::TtyHost& host = *running;
  tty::show(host, true);
  tty::take_frame_answers(host);
  // The end of the run: the last screen as the program left it, then the
  // terminal as it was.
  const sigset_t set = tty::handled_signal_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  tty::leave_at_program_cursor(host);
  tty::say_kept_report(host.report, host.device);
  std::exit(exit_code);
}

}  // namespace host
