#include "host/tty/terminal_queries.h"

#include "host/tty/screen_presenter.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_modes.h"

namespace host::tty {
namespace {

bool device_answered = false;

}  // namespace

void ask_terminal() {
  constexpr char queries[] = "\x1b[?2026$p\x1b[?1036$p\x1b[?u\x1b[c";
  write_terminal(queries, sizeof queries - 1);
}

bool take_answer(DecodedInput input) {
  switch (input.kind) {
    case InputKind::sync_supported:
      use_synchronized_output();
      return true;
    case InputKind::sync_unsupported:
      return true;
    case InputKind::kitty_keyboard:
      turn_on_mode(TerminalMode::kitty_keyboard);
      return true;
    case InputKind::meta_sends_8bit:
      // Alt+letter must come as ESC and the letter, as it does elsewhere,
      // not as a letter with an accent.
      turn_on_mode(TerminalMode::meta_escape);
      return true;
    case InputKind::device_attributes:
      device_answered = true;
      return true;
    default:
      return false;
  }
}

bool terminal_answered() {
  return device_answered;
}

}  // namespace host::tty
