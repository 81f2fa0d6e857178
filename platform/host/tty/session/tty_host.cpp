// The terminal host: the run's start and end, and the host seam's waits, each
// of which shows the screen first. Waiting is poll() on the terminal and on
// the signals' self-pipe, so an idle program costs nothing.
#include "host/tty/session/tty_host.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "host/host.h"
#include "host/launch/door_file.h"
#include "host/tty/input/terminal_input.h"
#include "host/tty/link/terminal_answers.h"
#include "host/tty/output/frame_encoder.h"
#include "host/tty/output/screen_presenter.h"
#include "host/tty/session/held_signals.h"
#include "host/tty/session/host_state.h"
#include "host/tty/session/monotonic_clock.h"
#include "host/tty/session/signals.h"
#include "host/tty/session/standard_output.h"
#include "host/tty/session/terminal_device.h"
#include "host/tty/session/terminal_kind.h"
#include "host/tty/session/terminal_modes.h"
#include "host/tty/session/user_messages.h"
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

// After a stop the terminal is taken again; one that no longer takes raw
// input ends the run.
void resume(TtyHost& host) {
  if (!retake_terminal(host.modes, host.device)) {
    const int error = errno;
    leave_terminal();
    say_cannot_take_terminal(error);
    std::exit(1);
  }
  // The colours the run set were put back as the terminal was given back.
  palette_restore_given_back(host.palette, host.modes);
  presenter_resume(host.presenter, host.device, host.modes);
}

void show(TtyHost& host, bool final_frame = false) {
  // A write that waits on a door's caller gives up where a limit ends the run.
  host.device.limit_at_ms = next_limit_at_ms(host.limits);
  if (take_resume() && !terminal_left())
    resume(host);
  present(host.presenter, host.device, host.modes, host.palette, final_frame);
}

// Microseconds to wait at most: `limit_us` (-1: no limit), or less when the
// screen or held input needs attention sooner.
std::int64_t wait_timeout_us(const TtyHost& host, std::int64_t limit_us) {
  const std::uint64_t now = now_ms();
  std::int64_t timeout = limit_us;
  for (int t : {presenter_timeout_ms(host.presenter, now), decoder_timeout_ms(host.decoder, now),
                limits_timeout_ms(host.limits, now)}) {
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

// In a run that keeps its screen, the shell's prompt comes on the row where
// the program left the cursor, as on DOS, at the terminal's first column; a
// line the program left half written is ended first.
void leave_at_program_cursor(const TtyHost& host) {
  char bytes[placement_capacity];
  char* p = put_text(bytes, "\x1b[");
  p = put_number(p, static_cast<unsigned>(terminal_row_of_pc_cursor(host.presenter)));
  p = put_text(p, pc::machine().cursor_column == 0 ? "H" : "H\r\n");
  leave_terminal_at({bytes, static_cast<std::size_t>(p - bytes)});
}

// The end of the run: the last screen as the program left it, then the
// terminal as it was, and what the user is to be told after.
[[noreturn]] void finish(TtyHost& host, int exit_code, std::string_view farewell) {
  show(host, true);
  // The terminal is given back once the answers still on their way are in.
  const sigset_t set = handled_signal_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  leave_at_program_cursor(host);
  write_all(host.device.fd, farewell);
  say_kept_report(host.report, host.device);
  std::exit(exit_code);
}

// A limit of the caller's that is reached ends the run, the caller told
// why; a caller that took nothing of the screen for the stall limit, or
// whose call is gone, ends it as a call that drops.
void end_at_limits(TtyHost& host) {
  const LimitReached reached = limit_reached(host.limits, now_ms());
  if (reached != LimitReached::none) {
    char line[limit_line_capacity];
    finish(host, 0, {line, limit_line(host.limits, reached, line)});
  }
  if (!host.door || host.device.delivery == Delivery::all)
    return;
  if (host.device.delivery == Delivery::stalled)
    say_caller_stalled(host.device, caller_stall_ms / 1000);
  end_by_signal(SIGHUP);
}

// Waits as pump() does, within the caller's limits.
void wait_within_limits(TtyHost& host, std::int64_t timeout_us) {
  end_at_limits(host);
  pump(host, timeout_us);
  end_at_limits(host);
}

// What the terminal reads when the command line says.
std::optional<Charset> named_charset(launch::CharsetChoice choice) {
  switch (choice) {
    case launch::CharsetChoice::cp437:
      return Charset::cp437;
    case launch::CharsetChoice::utf8:
      return Charset::utf8;
    case launch::CharsetChoice::terminal:
      break;
  }
  return std::nullopt;
}

// The idle limit in minutes, -1 for none: the command line's, 0 there being
// none; else a door's own.
int idle_minutes(const launch::Request& request, bool door) {
  if (request.idle_minutes == 0)
    return -1;
  if (request.idle_minutes > 0)
    return request.idle_minutes;
  return door ? static_cast<int>(launch::default_door_idle_minutes) : -1;
}

// A door caller's minutes: the drop file's, or the command line's where that
// gives fewer (a BBS may write the same number for every call).
int minutes_left(const launch::Request& request, const launch::DoorFile& door) {
  const auto left = static_cast<int>(door.minutes_left);
  return request.most_minutes >= 0 && request.most_minutes < left ? request.most_minutes : left;
}

void wait_ms(TtyHost& host, std::uint32_t ms) {
  const std::uint64_t start = now_us();
  const std::uint64_t from =
      start - host.wait_end_us < clock_catch_up_us ? host.wait_end_us : start;
  host.wait_end_us = from + std::uint64_t{ms} * 1000;
  for (;;) {
    const std::uint64_t now = now_us();
    if (now >= host.wait_end_us)
      return;
    wait_within_limits(host,
                       wait_timeout_us(host, static_cast<std::int64_t>(host.wait_end_us - now)));
    show(host);
  }
}

void wait_for_answers(TtyHost& host) {
  const std::uint64_t give_up = host.asked_at_us + start_answers_due_us;
  while (host.start_up_answers < host.answers_due_at_start && now_us() < give_up)
    pump(host, static_cast<std::int64_t>(give_up - now_us()));
}

}  // namespace

int run(void (*entry)(), EndScreen end_screen, const launch::Request& request) {
  launch::DoorFile door{};
  const bool is_door = request.door_file != nullptr;
  if (!ignore_broken_pipes()) {  // before the first byte to a caller who may be gone
    say_cannot_take_terminal(errno);
    return 1;
  }
  if (is_door && !launch::read_door_file(program_invocation_short_name, request.door_file, door))
    return launch::exit_bad_door_file;
  TtyHost host;
  host.door = is_door;
  const std::optional<Charset> named = named_charset(request.charset);
  host.charset_named = named.has_value();
  const TerminalKind kind = is_door ? door_caller_kind(named.value_or(Charset::cp437))
                                    : terminal_kind_from_environment(named);
  if (!(is_door ? open_door(host.device, door) : open_terminal(host.device)) ||
      !start_terminal_modes(host.modes, host.device, end_screen == EndScreen::restore,
                            kind.charset == Charset::utf8)) {
    say_no_terminal();
    return 1;
  }
  if (is_door && !door.ansi) {
    say_needs_ansi(host.device);
    return 1;
  }
  if (!kind.places_cursor) {
    say_cannot_place_cursor(std::getenv("TERM"));
    return 1;
  }
  // A caller's screen is the console, wherever the BBS sent standard output.
  host.stdout_kind = is_door ? StdoutKind::console : classify_standard_output();
  host.limits = session_limits(now_ms(), is_door ? minutes_left(request, door) : -1,
                               idle_minutes(request, is_door));
  pc::power_on();
  decoder_reset(host.decoder);
  decoder_set_charset(host.decoder, kind.charset);
  start_presenter(host.presenter, kind);
  running = &host;
  if (!install_signal_handlers() || !take_terminal(host.modes, host.device)) {
    say_cannot_take_terminal(errno);
    return 1;
  }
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
  tty::wait_within_limits(*running, 0);
}

void wait_for_input() {
  for (;;) {
    tty::show(*running);
    if (pc::key_waiting())
      return;
    tty::wait_within_limits(*running, tty::wait_timeout_us(*running, -1));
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
  tty::finish(*running, exit_code, {});
}

}  // namespace host
