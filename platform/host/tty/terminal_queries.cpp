#include "host/tty/terminal_queries.h"

#include <cstdint>

#include "host/tty/frame_pacing.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/screen_presenter.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_input.h"
#include "host/tty/terminal_modes.h"

namespace host::tty {
namespace {

bool device_answered = false;
std::uint64_t asked_at_us = 0;

}  // namespace

void ask_terminal(bool modes) {
  constexpr char mode_queries[] = "\x1b[?2026$p\x1b[?1036$p\x1b[?u";
  asked_at_us = now_us();
  if (modes)
    write_terminal(mode_queries, sizeof mode_queries - 1);
  write_terminal(attributes_query, attributes_query_size);
}

void take_answer(DecodedInput input) {
  switch (input.kind) {
    case InputKind::sync_supported:
      use_synchronized_output();
      break;
    case InputKind::kitty_keyboard:
      turn_on_mode(TerminalMode::kitty_keyboard);
      break;
    case InputKind::meta_sends_8bit:
      // Alt+letter must come as ESC and the letter, as it does elsewhere,
      // not as a letter with an accent.
      turn_on_mode(TerminalMode::meta_escape);
      break;
    case InputKind::device_attributes:
      // The time the answer took tells a local terminal from a remote one;
      // later answers are to the frames' queries.
      if (device_answered)
        frame_answered();
      else
        pace_by_answers(now_us() - asked_at_us);
      set_escape_wait(escape_wait_for_pacing());
      device_answered = true;
      break;
    default:  // sync_unsupported, and what is no answer
      break;
  }
}

bool terminal_answered() {
  return device_answered;
}

}  // namespace host::tty
