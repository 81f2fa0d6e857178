#include "host/tty/output/screen_presenter.h"

#include <cstring>

#include "host/screen/blink_clock.h"
#include "host/tty/input/key_decoder.h"
#include "host/tty/output/frame_encoder.h"
#include "host/tty/session/held_signals.h"
#include "host/tty/session/monotonic_clock.h"
#include "host/tty/session/signals.h"

namespace host::tty {
namespace {

void show_notice(ScreenPresenter& presenter, const TerminalDevice& device) {
  char text[160];
  char* end = put_text(text, "\x1b[0m\x1b[?25l\x1b[H\x1b[2JTerminal too small.\r\nNeeds 80 x ");
  end = put_number(end, static_cast<unsigned>(fewest_rows));
  end = put_text(end, ",\r\nnow ");
  end = put_number(end, static_cast<unsigned>(presenter.columns));
  end = put_text(end, " x ");
  end = put_number(end, static_cast<unsigned>(presenter.rows));
  end = put_text(end, ".");
  write_terminal(device, {text, static_cast<std::size_t>(end - text)});
  presenter.notice_shown = true;
}

// The image as the view shows it.
const ScreenImage& image_in_view(ScreenPresenter& presenter, const ScreenImage& full) {
  if (presenter.view.rows == pc::screen_rows)
    return full;
  presenter.hidden =
      hidden_row({full.cells, full.cursor_row, full.cursor_visible}, presenter.hidden);
  presenter.view_image = full;
  leave_row_out(presenter.view_image, presenter.hidden);
  return presenter.view_image;
}

// The image to send next: the oldest fade step kept, or a fade's end kept
// back, else the screen as it stands when the terminal does not show it
// yet; null when nothing is to send.
const ScreenImage* next_to_send(ScreenPresenter& presenter) {
  if (const auto* rgb = fade_steps_oldest(presenter.fade_steps)) {
    presenter.step_image = presenter.shown_image;
    std::memcpy(presenter.step_image.rgb, rgb, sizeof presenter.step_image.rgb);
    return &presenter.step_image;
  }
  if (const ScreenImage* end = fade_end_waiting(presenter.fade_ends))
    return end;
  if (!presenter.renderer.valid ||
      std::memcmp(&presenter.image, &presenter.shown_image, sizeof presenter.image) != 0)
    return &presenter.image;
  return nullptr;
}

// A frame that sets colours has them added to what gives them back before
// it goes.
void note_frame_colours(const ScreenPresenter& presenter, TerminalModes& modes,
                        PaletteRestore& palette) {
  std::uint16_t set = 0;
  for (std::uint8_t c = 0; c < 16; ++c) {
    if ((presenter.renderer.palette_set >> c & 1) != 0)
      set = static_cast<std::uint16_t>(set | 1u << terminal_index(c));
  }
  palette_restore_add(palette, modes, set);
}

// The bytes a fade step from `from` to the image takes: as the last one
// did, or before one went, where the terminal's colours are set, those
// that change; 0 when not known.
std::uint64_t fade_step_bytes(const ScreenPresenter& presenter, const std::uint8_t (*from)[3]) {
  if (presenter.step_bytes != 0)
    return presenter.step_bytes;
  if (!presenter.renderer.traits.palette)
    return 0;
  std::uint16_t changed = 0;
  for (int c = 0; c < 16; ++c) {
    if (std::memcmp(presenter.image.rgb[c], from[c], sizeof from[c]) != 0)
      changed = static_cast<std::uint16_t>(changed | 1u << c);
  }
  char sequence[palette_capacity];
  return static_cast<std::uint64_t>(put_palette(sequence, presenter.image.rgb, changed,
                                                presenter.renderer.traits.palette_form) -
                                    sequence) +
         attributes_query_size;
}

// Keeps the image as a fade step where it changes the palette alone while
// the link is busy or steps wait before it, the link carries such steps
// about as fast as they come (fade_steps_carried; the first kept carries
// all that changed since the screen went, once), and no fade's end waits;
// else any steps kept are dropped, and the screen goes as it stands when it
// can.
void keep_fade_step(ScreenPresenter& presenter, std::uint64_t now) {
  const ScreenImage& before = presenter.shown_image;
  const auto* newest = fade_steps_newest(presenter.fade_steps);
  const auto* last_rgb = newest != nullptr ? newest : before.rgb;
  if (!presenter.renderer.valid || !same_cells_and_cursor(presenter.image, before) ||
      presenter.image.blink_hidden != before.blink_hidden ||
      std::memcmp(presenter.image.rgb, last_rgb, sizeof presenter.image.rgb) == 0)
    return;
  const std::uint64_t between = now - presenter.last_step_us;
  // A program sets a step's colours in several writes: those right after
  // a step kept are part of it.
  if (between < fade_step_writes_us && fade_end_waiting(presenter.fade_ends) == nullptr &&
      fade_steps_amend_newest(presenter.fade_steps, presenter.image.rgb))
    return;
  presenter.last_step_us = now;
  if (presenter.fade_steps.count == 0 && presenter.pacing.ready(now))
    return;
  const std::uint64_t bytes = fade_step_bytes(presenter, last_rgb);
  if (fade_end_waiting(presenter.fade_ends) != nullptr || bytes == 0 ||
      (presenter.fade_steps.count > 0 && !fade_steps_carried(presenter.pacing, bytes, between)) ||
      !fade_steps_keep(presenter.fade_steps, presenter.image.rgb, now))
    fade_steps_reset(presenter.fade_steps);
}

// Writes the frame of `size` bytes at `out`, which has room for the query
// after it; answers the bytes written. A query is awaited from the moment it
// goes. It goes in one write with its frame, so that a link that carries
// writes in packets of its own (ssh) carries the two as one.
std::uint64_t write_frame(ScreenPresenter& presenter, const TerminalDevice& device, char* out,
                          std::uint64_t size, bool final_frame) {
  const SignalsHeld held(handled_signal_set());
  static_assert(attributes_query_size <= frame_suffix);
  const bool query = !final_frame && presenter.pacing.wants_query(now_us());
  if (query) {
    std::memcpy(out + size, attributes_query, attributes_query_size);
    size += attributes_query_size;
  }
  write_terminal(device, {out, static_cast<std::size_t>(size)});
  presenter.pacing.sent(size, query, now_us());
  publish_answers_awaited(presenter);
  return size;
}

void send(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes,
          PaletteRestore& palette, const ScreenImage& next, bool final_frame) {
  presenter.blink_active = image_has_blink(next);
  const bool palette_alone =
      presenter.renderer.valid && same_cells_and_cursor(next, presenter.shown_image);
  const std::uint64_t bytes = render_frame(presenter.renderer, image_in_view(presenter, next));
  note_frame_colours(presenter, modes, palette);
  if (bytes > 0) {
    Renderer& renderer = presenter.renderer;
    const std::uint64_t sent =
        write_frame(presenter, device, renderer.out + renderer.start, bytes, final_frame);
    if (palette_alone)
      presenter.step_bytes = sent;
  }
  presenter.shown_image = next;
  if (&next == fade_end_waiting(presenter.fade_ends))
    fade_end_sent(presenter.fade_ends);
}

// The oldest `n` steps kept, in one write where they fit the presenter's
// room for them, each write followed by the query.
void send_steps(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes,
                PaletteRestore& palette, int n) {
  constexpr std::size_t room = sizeof presenter.steps_out - frame_suffix;
  std::size_t gathered = 0;
  std::uint64_t in_write = 0;
  const auto write_gathered = [&] {
    if (gathered > 0)
      presenter.step_bytes =
          write_frame(presenter, device, presenter.steps_out, gathered, false) / in_write;
    gathered = 0;
    in_write = 0;
  };
  for (int k = 0; k < n; ++k) {
    const ScreenImage& step = *next_to_send(presenter);
    Renderer& renderer = presenter.renderer;
    const std::size_t bytes = render_frame(renderer, image_in_view(presenter, step));
    note_frame_colours(presenter, modes, palette);
    if (gathered + bytes > room)
      write_gathered();
    if (bytes > room) {
      presenter.step_bytes =
          write_frame(presenter, device, renderer.out + renderer.start, bytes, false);
    } else if (bytes > 0) {
      std::memcpy(presenter.steps_out + gathered, renderer.out + renderer.start, bytes);
      gathered += bytes;
      ++in_write;
    }
    presenter.shown_image = step;
    fade_steps_sent(presenter.fade_steps, now_us());
  }
  write_gathered();
}

// A run that keeps its last picture leaves it in colours of its own, not in
// the terminal's sixteen, which the end gives back to the user: it is drawn
// again in them, however long the link takes, when the run ends as it
// should, so that the screen that stays is the PC's; a run ended at once by
// a key only where the link takes it within this time. A terminal of
// sixteen colours has none of its own to draw it in.
constexpr std::uint64_t end_at_once_redraw_us = 100'000;

enum class EndRedraw { however_long, at_once };

bool draw_end_in_own_colours(ScreenPresenter& presenter, const TerminalDevice& device,
                             const TerminalModes& modes, const ScreenImage& last,
                             EndRedraw redraw) {
  const ColourDepth depth = presenter.renderer.traits.depth;
  if (!presenter.renderer.traits.palette || depth == ColourDepth::ansi16 ||
      depth == ColourDepth::ansi_bbs || !run_keeps_screen(modes) || !presenter.view.fits)
    return false;
  Renderer& end = presenter.end_renderer;
  end = presenter.renderer;
  end.traits.palette = false;
  end.sgr_fg = no_colour;
  end.sgr_bg = no_colour;
  const std::size_t bytes = render_frame(end, image_in_view(presenter, last));
  if (redraw == EndRedraw::at_once && presenter.pacing.transfer_us(bytes) > end_at_once_redraw_us)
    return false;
  write_terminal(device, {end.out + end.start, end.size});
  return true;
}

}  // namespace

const TerminalTraits& presenter_traits(const ScreenPresenter& presenter) {
  return presenter.renderer.traits;
}

void presenter_use_charset(ScreenPresenter& presenter, const TerminalKind& kind) {
  TerminalTraits& traits = presenter.renderer.traits;
  traits.depth = kind.depth;
  traits.encode_glyph = glyph_encoding(kind.charset);
  traits.line_feed_keeps_column = kind.line_feed_keeps_column;
  traits.erase_keeps_cursor = kind.erase_keeps_cursor;
  // Frames drawn before were in the other character set.
  renderer_invalidate(presenter.renderer);
}

void presenter_use_bright_backgrounds(ScreenPresenter& presenter) {
  presenter.renderer.traits.bright_backgrounds = true;
}

void presenter_use_synchronized_output(ScreenPresenter& presenter) {
  // Large frames are bracketed from now on, so they never tear.
  presenter.renderer.traits.synchronized_output = true;
}

void presenter_use_repeat(ScreenPresenter& presenter) {
  presenter.renderer.traits.repeat = true;
}

bool presenter_use_palette(ScreenPresenter& presenter, PaletteForm form) {
  // A BBS terminal's sixteen colours are SGR's bold and blink, not 90-97.
  if (presenter.renderer.traits.depth == ColourDepth::ansi_bbs)
    return false;
  presenter.renderer.traits.palette = true;
  presenter.renderer.traits.palette_form = form;
  renderer_invalidate(presenter.renderer);
  return true;
}

void presenter_link_timed(ScreenPresenter& presenter, std::uint64_t round_trip_us,
                          std::uint64_t asked_bytes, std::uint64_t took_us) {
  presenter.pacing.start(round_trip_us, asked_bytes, took_us);
}

void presenter_frame_answered(ScreenPresenter& presenter, std::uint64_t now) {
  presenter.pacing.answered(now);
}

std::uint32_t presenter_escape_wait_ms(const ScreenPresenter& presenter) {
  return escape_wait_for_link(presenter.pacing.jitter_us(), presenter.pacing.bytes_per_s());
}

void publish_answers_awaited(const ScreenPresenter& presenter) {
  await_answers(presenter.pacing.answers_awaited(), presenter.pacing.answers_overdue_at());
}

void start_presenter(ScreenPresenter& presenter, const TerminalKind& kind) {
  TerminalTraits traits{kind.depth, kind.erase_fills_colour, false, false,
                        glyph_encoding(kind.charset)};
  traits.line_feed_keeps_column = kind.line_feed_keeps_column;
  traits.erase_keeps_cursor = kind.erase_keeps_cursor;
  renderer_reset(presenter.renderer, traits);
  presenter.pacing.reset();
  fade_ends_reset(presenter.fade_ends);
  fade_steps_reset(presenter.fade_steps);
}

void measure_terminal(ScreenPresenter& presenter, const TerminalDevice& device,
                      TerminalModes& modes) {
  if (!terminal_size(device, presenter.columns, presenter.rows)) {
    // A terminal that does not say is taken to be large enough.
    presenter.columns = pc::screen_columns;
    presenter.rows = pc::screen_rows;
  }
  presenter.view = view_in(presenter.columns, presenter.rows);
  presenter.notice_shown = false;
  presenter.renderer.traits.exact_fit =
      presenter.columns == pc::screen_columns && presenter.rows == presenter.view.rows;
  renderer_place(presenter.renderer, presenter.view.top, presenter.view.left, presenter.view.rows);
  renderer_invalidate(presenter.renderer);
  set_picture_bottom(modes, presenter.view.top + presenter.view.rows);
}

void presenter_resume(ScreenPresenter& presenter, const TerminalDevice& device,
                      TerminalModes& modes) {
  presenter.pacing.resume();
  fade_steps_reset(presenter.fade_steps);
  publish_answers_awaited(presenter);
  measure_terminal(presenter, device, modes);
}

void follow_resize(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes) {
  if (take_resize())
    measure_terminal(presenter, device, modes);
}

bool screen_hidden(const ScreenPresenter& presenter) {
  return !presenter.view.fits;
}

void present(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes,
             PaletteRestore& palette, bool final_frame) {
  follow_resize(presenter, device, modes);
  if (!presenter.view.fits) {
    if (!presenter.notice_shown)
      show_notice(presenter, device);
    return;
  }
  image_from_machine(presenter.image, !final_frame && blink_hidden_at(now_ms()));
  // Where nothing blinks, the phase of blinking is no change of the screen.
  if (presenter.image.blink_hidden && !image_has_blink(presenter.image))
    presenter.image.blink_hidden = false;
  if (final_frame) {
    // The last picture goes at once, and stands for the fades' ends and steps kept.
    fade_ends_reset(presenter.fade_ends);
    fade_steps_reset(presenter.fade_steps);
    if (!draw_end_in_own_colours(presenter, device, modes, presenter.image,
                                 EndRedraw::however_long) &&
        next_to_send(presenter) != nullptr)
      send(presenter, device, modes, palette, presenter.image, true);
    return;
  }
  fade_ends_take(presenter.fade_ends, presenter.image, presenter.shown_image);
  keep_fade_step(presenter, now_us());
  // The programs test for keys far more often than they change the screen.
  // While the terminal has not taken the last frame the screen waits, and
  // then goes as it stands by then, or as the next fade step kept.
  presenter.frame_held = false;
  while (const ScreenImage* next = next_to_send(presenter)) {
    const std::uint64_t now = now_us();
    presenter.frame_held =
        !presenter.pacing.ready(now) ||
        (next == &presenter.step_image && now < fade_steps_due_us(presenter.fade_steps));
    publish_answers_awaited(presenter);
    if (presenter.frame_held)
      return;
    if (next == &presenter.step_image)
      send_steps(
          presenter, device, modes, palette,
          fade_steps_per_write(presenter.fade_steps, presenter.pacing, presenter.step_bytes));
    else
      send(presenter, device, modes, palette, *next, false);
  }
}

void show_end_in_own_colours(ScreenPresenter& presenter, const TerminalDevice& device,
                             const TerminalModes& modes) {
  draw_end_in_own_colours(presenter, device, modes, presenter.shown_image, EndRedraw::at_once);
}

int presenter_timeout_ms(const ScreenPresenter& presenter, std::uint64_t now) {
  int timeout = presenter.blink_active ? ms_to_next_blink(now) : -1;
  if (presenter.frame_held) {
    std::uint64_t wait_us = presenter.pacing.wait_us(now * 1000);
    const std::uint64_t due = fade_steps_due_us(presenter.fade_steps);
    if (due > now * 1000 && due - now * 1000 > wait_us)
      wait_us = due - now * 1000;
    const auto wait = static_cast<int>((wait_us + 999) / 1000);
    if (timeout < 0 || wait < timeout)
      timeout = wait;
  }
  return timeout;
}

int terminal_row_of_pc_cursor(const ScreenPresenter& presenter) {
  const int row = pc::machine().cursor_row;
  const int pc_row = row < pc::screen_rows ? row : pc::screen_rows - 1;
  return presenter.view.top +
         view_row(pc_row, presenter.view.rows == pc::screen_rows ? -1 : presenter.hidden) + 1;
}

}  // namespace host::tty
