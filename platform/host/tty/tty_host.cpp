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

bool tone_on = false;

// Microseconds to wait at most: `limit_us` (-1: no limit), or less when the
// screen or held input needs attention sooner.
std::int64_t wait_timeout_us(std::int64_t limit_us) {
  const std::uint64_t now = now_ms();
  std::int64_t timeout = limit_us;
  for (int t : {presenter_timeout_ms(now), input_timeout_ms(now)}) {
    if (t >= 0 && (timeout < 0 || std::int64_t{t} * 1000 < timeout))
      timeout = std::int64_t{t} * 1000;
  }
  return timeout;
}

// Where the last wait was to end. A wait that follows it closely counts
// from there, so that the host's oversleeping and the program's own work
// between its waits do not add up over a fade of many short steps: the run
// keeps the PC's clock.
std::uint64_t wait_end_us = 0;
constexpr std::uint64_t clock_catch_up_us = 10'000;

void wait_ms(std::uint32_t ms) {
  const std::uint64_t start = now_us();
  const std::uint64_t from = start - wait_end_us < clock_catch_up_us ? wait_end_us : start;
  wait_end_us = from + std::uint64_t{ms} * 1000;
  for (;;) {
    const std::uint64_t now = now_us();
    if (now >= wait_end_us)
      return;
    pump(wait_timeout_us(static_cast<std::int64_t>(wait_end_us - now)));
    present();
  }
}

void wait_for_answers() {
  const std::uint64_t give_up = now_us() + query_wait_ms * 1000;
  while (!terminal_answered() && now_us() < give_up)
    pump(static_cast<std::int64_t>(give_up - now_us()));
}

// In a run that keeps its screen, the shell's prompt comes on the row where
// the program left the cursor, as on DOS, at the terminal's first column; a
// line the program left half written is ended first.
void leave_at_program_cursor() {
  char bytes[32];
  char* p = put_text(bytes, "\x1b[");
  p = put_number(p, static_cast<unsigned>(terminal_row_of_pc_cursor()));
  p = put_text(p, pc::machine().cursor_column == 0 ? "H" : "H\r\n");
  leave_terminal_at(bytes, static_cast<std::size_t>(p - bytes));
}

}  // namespace

int run(void (*entry)(), EndScreen end_screen) {
  if (!open_terminal() || !start_terminal_modes(end_screen == EndScreen::restore)) {
    say_no_terminal();
    return 1;
  }
  const TerminalKind kind = terminal_kind_from_environment();
  if (!kind.places_cursor) {
    say_cannot_place_cursor(std::getenv("TERM"));
    return 1;
  }
  classify_standard_output();
  pc::power_on();
  start_input();
  start_presenter(kind);
  install_signal_handlers();
  take_terminal();
  ask_terminal(kind.asks_modes);
  wait_for_answers();
  measure_terminal();

  entry();
  host::terminate(0);
}

}  // namespace host::tty

namespace host {

void delay(std::uint32_t ms) {
  tty::present();
  tty::wait_ms(ms);
}

void poll_input() {
  tty::present();
  tty::pump(0);
}

void wait_for_input() {
  for (;;) {
    tty::present();
    if (pc::key_waiting())
      return;
    tty::pump(tty::wait_timeout_us(-1));
  }
}

void palette_written() {
  tty::present();
  tty::wait_ms(tty::dac_block_write_ms);
}

void sound(std::uint16_t) {
  tty::present();
  if (!tty::tone_on) {
    tty::tone_on = true;
    tty::write_terminal("\a", 1);
  }
}

void no_sound() {
  tty::tone_on = false;
}

void report(std::string_view line) {
  tty::keep_report(line);
}

void terminate(int exit_code) {
  tty::present(true);
  tty::take_frame_answers();
  // The end of the run: the last screen as the program left it, then the
  // terminal as it was.
  const sigset_t set = tty::handled_signal_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  tty::leave_at_program_cursor();
  tty::say_kept_report();
  std::exit(exit_code);
}

}  // namespace host
