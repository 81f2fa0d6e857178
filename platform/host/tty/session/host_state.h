// The terminal host's whole run state in one object, which the run owns and
// hands to the parts that act on more than their own piece of it. Only what
// the signal handlers must reach lives outside it (signals, terminal_modes).
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/tty/input/key_decoder.h"
#include "host/tty/output/screen_presenter.h"
#include "host/tty/session/palette_restore.h"
#include "host/tty/session/session_limits.h"
#include "host/tty/session/terminal_device.h"
#include "host/tty/session/terminal_modes.h"
#include "host/tty/session/user_messages.h"

namespace host::tty {

struct TtyHost {
  TerminalDevice device;  // where all terminal I/O goes
  TerminalModes modes;
  KeyDecoder decoder;
  ScreenPresenter presenter;
  PaletteRestore palette;  // what gives the user's colours back
  // The start-up queries: when they were asked, their bytes, how long the
  // first one's answer took, how many of their device attributes answers
  // are due (one more where the colours were probed) and how many came; and
  // what the terminal answered for the probe's colours.
  std::uint64_t asked_at_us = 0;
  std::uint64_t asked_bytes = 0;
  std::uint64_t round_trip_us = 0;
  int answers_due_at_start = 0;
  int start_up_answers = 0;
  ProbeAnswers palette_probe{};
  // The signal a key typed asks for (Ctrl+C, Ctrl+\, Ctrl+Z), or 0: acted on
  // once the rest of what came with it is decoded, so that the answers in it
  // are counted in.
  int key_signal = 0;
  StdoutKind stdout_kind = StdoutKind::file;
  KeptReport report;
  bool tone_on = false;
  // Where the last wait was to end (see wait_ms in tty_host.cpp).
  std::uint64_t wait_end_us = 0;
  bool door = false;           // the run is a BBS door, its user a caller
  bool charset_named = false;  // the command line said what the terminal reads
  SessionLimits limits;
};

}  // namespace host::tty
