#include "host/tty/link/terminal_answers.h"

#include <cstdint>

#include "host/tty/output/screen_presenter.h"
#include "host/tty/output/terminal_palette.h"
#include "host/tty/session/monotonic_clock.h"
#include "host/tty/session/palette_restore.h"
#include "host/tty/session/terminal_device.h"
#include "host/tty/session/terminal_kind.h"
#include "host/tty/session/terminal_modes.h"

namespace host::tty {
namespace {

// Whether the terminal repeats a glyph (REP): a glyph written at the start
// of the second row and repeated once leaves the cursor in the row's third
// column where it does, in its second where it does not. The glyph is one
// of three bytes, as the boxes and blocks are, since some terminals (tmux
// 3.3) repeat only ASCII; a blank one, the braille cell without dots. Not
// the first row, whose reports read as F3 with Shift or Alt. The first
// frame erases the screen, the two glyphs with it.
constexpr std::string_view repeat_query = "\x1b[2H\xe2\xa0\x80\x1b[b\x1b[6n";
constexpr std::uint16_t repeat_query_row = 2;
constexpr std::uint16_t column_after_repeat = 3;

// SyncTERM's terminal: a BBS terminal, whatever its environment said, unless
// the command line said otherwise; its blink attribute is made the bright
// backgrounds' bit, as a PC's could be.
void use_cterm(TtyHost& host) {
  const TerminalTraits& traits = presenter_traits(host.presenter);
  if (!host.charset_named && host.decoder.charset != Charset::cp437) {
    const TerminalKind kind =
        with_charset({true, traits.depth, traits.erase_fills_colour, false, host.decoder.charset},
                     Charset::cp437);
    presenter_use_charset(host.presenter, kind);
    decoder_set_charset(host.decoder, kind.charset);
    clear_instead_of_alternate_screen(host.modes);
  }
  if (traits.depth == ColourDepth::ansi_bbs) {
    turn_on_mode(host.modes, host.device, TerminalMode::bright_backgrounds);
    presenter_use_bright_backgrounds(host.presenter);
  }
}

// A terminal of one row would report its first, which reads as a key.
bool has_repeat_query_row(const TerminalDevice& device) {
  int columns = 0;
  int rows = 0;
  return !terminal_size(device, columns, rows) || rows >= repeat_query_row;
}

// All sixteen colours answered while the start waits: whether and how they
// can be set is asked next, the probe's colours to be given back from now
// on, and the device attributes after it, one more answer due at the start,
// tell when its answers are all in.
void probe_palette(TtyHost& host) {
  const bool probed = host.answers_due_at_start > start_up_answers;
  if (host.palette.user.answered != 0xFFFF || probed ||
      now_us() - host.asked_at_us >= start_answers_due_us)
    return;
  palette_restore_add(host.palette, host.modes, probed_colours);
  char probe[palette_probe_capacity];
  write_terminal(host.device, {probe, static_cast<std::size_t>(put_palette_probe(probe) - probe)});
  write_terminal(host.device, {attributes_query, attributes_query_size});
  ++host.answers_due_at_start;
  publish_start_answers(host);
}

// The probe's answers are in: the run draws in the terminal's colours where
// it showed them set.
void take_probe(TtyHost& host) {
  PaletteForm form{};
  if (probed_form(host.palette_probe, form) && presenter_use_palette(host.presenter, form))
    palette_restore_use_form(host.palette, host.modes, form);
}

}  // namespace

void publish_start_answers(const TtyHost& host) {
  await_start_answers(host.answers_due_at_start - host.start_up_answers,
                      host.asked_at_us + start_answers_due_us);
}

void ask_terminal(TtyHost& host, bool modes) {
  constexpr std::string_view mode_queries = "\x1b[?2026$p\x1b[?1036$p\x1b[?u";
  const std::string_view attributes{attributes_query, attributes_query_size};
  host.asked_at_us = now_us();
  write_terminal(host.device, attributes);
  host.asked_bytes = 2 * attributes.size();
  if (modes) {
    write_terminal(host.device, mode_queries);
    write_terminal(host.device, {palette_query, palette_query_size});
    host.asked_bytes += mode_queries.size() + palette_query_size;
    if (has_repeat_query_row(host.device)) {
      write_terminal(host.device, repeat_query);
      host.asked_bytes += repeat_query.size();
    }
  }
  write_terminal(host.device, attributes);
  host.answers_due_at_start = start_up_answers;
  publish_start_answers(host);
}

void take_answer(TtyHost& host, DecodedInput input) {
  switch (input.kind) {
    case InputKind::sync_supported:
      // Large frames are bracketed from now on, so they never tear.
      presenter_use_synchronized_output(host.presenter);
      break;
    case InputKind::kitty_keyboard:
      turn_on_mode(host.modes, host.device, TerminalMode::kitty_keyboard);
      break;
    case InputKind::meta_sends_8bit:
      // Alt+letter must come as ESC and the letter, as it does elsewhere,
      // not as a letter with an accent.
      turn_on_mode(host.modes, host.device, TerminalMode::meta_escape);
      break;
    case InputKind::palette_colour:
      if (host.start_up_answers < host.answers_due_at_start) {
        take_palette_answer(host.palette.user, host.palette_probe, input.colour_index,
                            input.colour);
        probe_palette(host);
      }
      break;
    case InputKind::cursor_position:
      if (host.start_up_answers < host.answers_due_at_start &&
          input.cursor.row == repeat_query_row && input.cursor.column == column_after_repeat)
        presenter_use_repeat(host.presenter);
      break;
    case InputKind::cterm_attributes:
      if (host.start_up_answers < host.answers_due_at_start)
        use_cterm(host);
      [[fallthrough]];
    case InputKind::device_attributes: {
      // The time the first answer took, with no other query's bytes before
      // it, is the link's round trip, which tells a local terminal from a
      // remote one, and frames wait for the terminal to take the ones
      // before; after the second, the answers are to the frames' queries.
      // A lone ESC waits on the link as the answers show it. The probe's
      // answer, where it went, comes after the second and before any frame's.
      const int answer = host.start_up_answers;
      if (answer == 0) {
        host.round_trip_us = now_us() - host.asked_at_us;
      } else if (answer == 1) {
        presenter_link_timed(host.presenter, host.round_trip_us, host.asked_bytes,
                             now_us() - host.asked_at_us);
      } else if (answer < host.answers_due_at_start) {
        take_probe(host);
      } else {
        presenter_frame_answered(host.presenter, now_us());
      }
      if (answer < host.answers_due_at_start) {
        ++host.start_up_answers;
        publish_start_answers(host);
      }
      publish_answers_awaited(host.presenter);
      decoder_set_escape_wait(host.decoder, presenter_escape_wait_ms(host.presenter));
      break;
    }
    default:  // sync_unsupported, and what is no answer
      break;
  }
}

}  // namespace host::tty
