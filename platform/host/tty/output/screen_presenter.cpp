#include "host/tty/output/screen_presenter.h"

#include <cstring>

#include "host/screen/blink_clock.h"
#include "host/tty/output/frame_encoder.h"
#include "host/tty/session/held_signals.h"
#include "host/tty/session/monotonic_clock.h"
#include "host/tty/session/signals.h"

namespace host::tty {
namespace {

void show_notice(ScreenPresenter& p, const TerminalDevice& device) {
  char text[160];
  char* end = put_text(text, "\x1b[0m\x1b[?25l\x1b[H\x1b[2JTerminal too small.\r\nNeeds 80 x ");
  end = put_number(end, static_cast<unsigned>(fewest_rows));
  end = put_text(end, ",\r\nnow ");
  end = put_number(end, static_cast<unsigned>(p.columns));
  end = put_text(end, " x ");
  end = put_number(end, static_cast<unsigned>(p.rows));
  end = put_text(end, ".");
  write_terminal(device, {text, static_cast<std::size_t>(end - text)});
  p.notice_shown = true;
}

// The image as the view shows it.
const ScreenImage& image_in_view(ScreenPresenter& p, const ScreenImage& full) {
  if (p.view.rows == pc::screen_rows)
    return full;
  p.hidden = hidden_row({full.cells, full.cursor_row, full.cursor_visible}, p.hidden);
  p.view_image = full;
  leave_row_out(p.view_image, p.hidden);
  return p.view_image;
}

// The image to send next: the oldest fade step kept, or a fade's end kept
// back, else the screen as it stands when the terminal does not show it
// yet; null when nothing is to send.
const ScreenImage* next_to_send(ScreenPresenter& p) {
  if (const auto* rgb = fade_steps_oldest(p.fade_steps)) {
    p.step_image = p.shown_image;
    std::memcpy(p.step_image.rgb, rgb, sizeof p.step_image.rgb);
    return &p.step_image;
  }
  if (const ScreenImage* end = fade_end_waiting(p.fade_ends))
    return end;
  if (!p.renderer.valid || std::memcmp(&p.image, &p.shown_image, sizeof p.image) != 0)
    return &p.image;
  return nullptr;
}

void give_colours_back_with(const ScreenPresenter& p, TerminalModes& modes) {
  char restore[palette_restore_capacity];
  const char* end =
      put_palette_restore(restore, p.user_palette, p.colours_set, p.renderer.traits.palette_form);
  restore_palette_with(modes, {restore, static_cast<std::size_t>(end - restore)});
}

// A frame that sets colours has them added before it goes.
void note_frame_colours(ScreenPresenter& p, TerminalModes& modes) {
  std::uint16_t set = 0;
  for (std::uint8_t c = 0; c < 16; ++c) {
    if ((p.renderer.palette_set >> c & 1) != 0)
      set = static_cast<std::uint16_t>(set | 1u << terminal_index(c));
  }
  note_colours_set(p, modes, set);
}

// The bytes a fade step from `from` to the image takes: as the last one
// did, or before one went, where the terminal's colours are set, those
// that change; 0 when not known.
std::uint64_t fade_step_bytes(const ScreenPresenter& p, const std::uint8_t (*from)[3]) {
  if (p.step_bytes != 0)
    return p.step_bytes;
  if (!p.renderer.traits.palette)
    return 0;
  std::uint16_t changed = 0;
  for (int c = 0; c < 16; ++c) {
    if (std::memcmp(p.image.rgb[c], from[c], sizeof from[c]) != 0)
      changed = static_cast<std::uint16_t>(changed | 1u << c);
  }
  char sequence[palette_capacity];
  return static_cast<std::uint64_t>(
             put_palette(sequence, p.image.rgb, changed, p.renderer.traits.palette_form) -
             sequence) +
         attributes_query_size;
}

// Keeps the image as a fade step where it changes the palette alone while
// the link is busy or steps wait before it, the link carries such a step in
// less time than the program took since the one before, and no fade's end
// waits; else any steps kept are dropped, and the screen goes as it stands
// when it can.
void keep_fade_step(ScreenPresenter& p, std::uint64_t now) {
  const ScreenImage& before = p.shown_image;
  const auto* newest = fade_steps_newest(p.fade_steps);
  const auto* last_rgb = newest != nullptr ? newest : before.rgb;
  if (!p.renderer.valid || !same_cells_and_cursor(p.image, before) ||
      p.image.blink_hidden != before.blink_hidden ||
      std::memcmp(p.image.rgb, last_rgb, sizeof p.image.rgb) == 0)
    return;
  const std::uint64_t between = now - p.last_step_us;
  p.last_step_us = now;
  if (p.fade_steps.count == 0 && pacing_ready(p.pacing, now))
    return;
  const std::uint64_t bytes = fade_step_bytes(p, last_rgb);
  if (fade_end_waiting(p.fade_ends) != nullptr || bytes == 0 ||
      pacing_transfer_us(p.pacing, bytes) >= between ||
      !fade_steps_keep(p.fade_steps, p.image.rgb, now))
    fade_steps_reset(p.fade_steps);
}

void send(ScreenPresenter& p, const TerminalDevice& device, TerminalModes& modes,
          const ScreenImage& next, bool final_frame) {
  p.blink_active = image_has_blink(next);
  const bool palette_alone = p.renderer.valid && same_cells_and_cursor(next, p.shown_image);
  std::uint64_t bytes = render_frame(p.renderer, image_in_view(p, next));
  note_frame_colours(p, modes);
  if (bytes > 0) {
    // A query is awaited from the moment it goes. It goes in one write with
    // its frame, so that a link that carries writes in packets of its own
    // (ssh) carries the two as one.
    const SignalsHeld held(handled_signal_set());
    static_assert(attributes_query_size <= frame_suffix);
    Renderer& r = p.renderer;
    const bool query = !final_frame && pacing_wants_query(p.pacing, now_us());
    if (query) {
      std::memcpy(r.out + r.start + r.size, attributes_query, attributes_query_size);
      bytes += attributes_query_size;
    }
    write_terminal(device, {r.out + r.start, static_cast<std::size_t>(bytes)});
    const std::uint64_t now = now_us();
    pacing_sent(p.pacing, bytes, query, now);
    publish_answers_awaited(p);
    if (palette_alone)
      p.step_bytes = bytes;
  }
  p.shown_image = next;
  if (&next == &p.step_image)
    fade_steps_sent(p.fade_steps, now_us());
  else if (&next == fade_end_waiting(p.fade_ends))
    fade_end_sent(p.fade_ends);
}

// A run that keeps its last picture leaves it in colours of its own, not in
// the terminal's sixteen, which the end gives back to the user: it is drawn
// again in them, however long the link takes, when the run ends as it
// should, so that the screen that stays is the PC's; a run ended at once by
// a key only where the link takes it within this time. A terminal of
// sixteen colours has none of its own to draw it in.
constexpr std::uint64_t end_at_once_redraw_us = 100'000;

enum class EndRedraw { however_long, at_once };

bool draw_end_in_own_colours(ScreenPresenter& p, const TerminalDevice& device,
                             const TerminalModes& modes, const ScreenImage& last,
                             EndRedraw redraw) {
  const ColourDepth depth = p.renderer.traits.depth;
  if (!p.renderer.traits.palette || depth == ColourDepth::ansi16 ||
      depth == ColourDepth::ansi_bbs || !run_keeps_screen(modes) || !p.view.fits)
    return false;
  Renderer& end = p.end_renderer;
  end = p.renderer;
  end.traits.palette = false;
  end.sgr_fg = no_colour;
  end.sgr_bg = no_colour;
  const std::size_t bytes = render_frame(end, image_in_view(p, last));
  if (redraw == EndRedraw::at_once && pacing_transfer_us(p.pacing, bytes) > end_at_once_redraw_us)
    return false;
  write_terminal(device, {end.out + end.start, end.size});
  return true;
}

}  // namespace

void note_colours_set(ScreenPresenter& p, TerminalModes& modes, std::uint16_t colours) {
  if ((colours & ~p.colours_set) == 0)
    return;
  p.colours_set |= colours;
  give_colours_back_with(p, modes);
}

void use_palette(ScreenPresenter& p, TerminalModes& modes, PaletteForm form) {
  // A BBS terminal's sixteen colours are SGR's bold and blink, not 90-97.
  if (p.renderer.traits.depth == ColourDepth::ansi_bbs)
    return;
  p.renderer.traits.palette = true;
  p.renderer.traits.palette_form = form;
  renderer_invalidate(p.renderer);
  give_colours_back_with(p, modes);
}

void publish_answers_awaited(const ScreenPresenter& p) {
  await_answers(pacing_answers_awaited(p.pacing), pacing_answers_overdue_at(p.pacing));
}

void start_presenter(ScreenPresenter& p, const TerminalKind& kind) {
  TerminalTraits traits{kind.depth, kind.erase_fills_colour, false, false,
                        glyph_encoding(kind.charset)};
  traits.line_feed_keeps_column = kind.line_feed_keeps_column;
  traits.erase_keeps_cursor = kind.erase_keeps_cursor;
  renderer_reset(p.renderer, traits);
  pacing_reset(p.pacing);
  fade_ends_reset(p.fade_ends);
  fade_steps_reset(p.fade_steps);
}

void measure_terminal(ScreenPresenter& p, const TerminalDevice& device, TerminalModes& modes) {
  if (!terminal_size(device, p.columns, p.rows)) {
    // A terminal that does not say is taken to be large enough.
    p.columns = pc::screen_columns;
    p.rows = pc::screen_rows;
  }
  p.view = view_in(p.columns, p.rows);
  p.notice_shown = false;
  p.renderer.traits.exact_fit = p.columns == pc::screen_columns && p.rows == p.view.rows;
  renderer_place(p.renderer, p.view.top, p.view.left, p.view.rows);
  renderer_invalidate(p.renderer);
  set_picture_bottom(modes, p.view.top + p.view.rows);
}

void presenter_resume(ScreenPresenter& p, const TerminalDevice& device, TerminalModes& modes) {
  pacing_resume(p.pacing);
  fade_steps_reset(p.fade_steps);
  p.colours_set = 0;
  restore_palette_with(modes, {});
  publish_answers_awaited(p);
  measure_terminal(p, device, modes);
}

void follow_resize(ScreenPresenter& p, const TerminalDevice& device, TerminalModes& modes) {
  if (take_resize())
    measure_terminal(p, device, modes);
}

bool screen_hidden(const ScreenPresenter& p) {
  return !p.view.fits;
}

void present(ScreenPresenter& p, const TerminalDevice& device, TerminalModes& modes,
             bool final_frame) {
  follow_resize(p, device, modes);
  if (!p.view.fits) {
    if (!p.notice_shown)
      show_notice(p, device);
    return;
  }
  image_from_machine(p.image, !final_frame && blink_hidden_at(now_ms()));
  // Where nothing blinks, the phase of blinking is no change of the screen.
  if (p.image.blink_hidden && !image_has_blink(p.image))
    p.image.blink_hidden = false;
  if (final_frame) {
    // The last picture goes at once, and stands for the fades' ends and steps kept.
    fade_ends_reset(p.fade_ends);
    fade_steps_reset(p.fade_steps);
    if (!draw_end_in_own_colours(p, device, modes, p.image, EndRedraw::however_long) &&
        next_to_send(p) != nullptr)
      send(p, device, modes, p.image, true);
    return;
  }
  fade_ends_take(p.fade_ends, p.image, p.shown_image);
  keep_fade_step(p, now_us());
  // The programs test for keys far more often than they change the screen.
  // While the terminal has not taken the last frame the screen waits, and
  // then goes as it stands by then, or as the next fade step kept.
  p.frame_held = false;
  while (const ScreenImage* next = next_to_send(p)) {
    const std::uint64_t now = now_us();
    p.frame_held = !pacing_ready(p.pacing, now) ||
                   (next == &p.step_image && now < fade_steps_due_us(p.fade_steps));
    publish_answers_awaited(p);
    if (p.frame_held)
      return;
    send(p, device, modes, *next, false);
  }
}

void show_end_in_own_colours(ScreenPresenter& p, const TerminalDevice& device,
                             const TerminalModes& modes) {
  draw_end_in_own_colours(p, device, modes, p.shown_image, EndRedraw::at_once);
}

int presenter_timeout_ms(const ScreenPresenter& p, std::uint64_t now) {
  int timeout = p.blink_active ? ms_to_next_blink(now) : -1;
  if (p.frame_held) {
    std::uint64_t wait_us = pacing_wait_us(p.pacing, now * 1000);
    const std::uint64_t due = fade_steps_due_us(p.fade_steps);
    if (due > now * 1000 && due - now * 1000 > wait_us)
      wait_us = due - now * 1000;
    const auto wait = static_cast<int>((wait_us + 999) / 1000);
    if (timeout < 0 || wait < timeout)
      timeout = wait;
  }
  return timeout;
}

int terminal_row_of_pc_cursor(const ScreenPresenter& p) {
  const int row = pc::machine().cursor_row;
  const int pc_row = row < pc::screen_rows ? row : pc::screen_rows - 1;
  return p.view.top + view_row(pc_row, p.view.rows == pc::screen_rows ? -1 : p.hidden) + 1;
}

}  // namespace host::tty
