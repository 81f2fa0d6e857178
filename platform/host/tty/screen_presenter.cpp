#include "host/tty/screen_presenter.h"

#include <sys/ioctl.h>

#include <cstring>

#include "host/screen/blink_clock.h"
#include "host/tty/fade_ends.h"
#include "host/tty/frame_encoder.h"
#include "host/tty/frame_pacing.h"
#include "host/tty/key_decoder.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/renderer.h"
#include "host/tty/screen_view.h"
#include "host/tty/signals.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_modes.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

Renderer renderer;
ScreenImage image;
ScreenImage shown_image;  // what the renderer last drew, while renderer.valid
ScreenImage view_image;   // the image as a 24-row view shows it
int columns = 0;
int rows = 0;
ScreenView view{0, 0, pc::screen_rows, true};
int hidden = pc::screen_rows - 1;  // the row a 24-row view leaves out
bool notice_shown = false;
bool blink_active = false;
FramePacing pacing;
bool frame_held = false;  // the screen changed while the link was busy
FadeEnds fade_ends;

void show_notice() {
  char text[160];
  char* p = put_text(text, "\x1b[0m\x1b[?25l\x1b[H\x1b[2JTerminal too small.\r\nNeeds 80 x ");
  p = put_number(p, static_cast<unsigned>(fewest_rows));
  p = put_text(p, ",\r\nnow ");
  p = put_number(p, static_cast<unsigned>(columns));
  p = put_text(p, " x ");
  p = put_number(p, static_cast<unsigned>(rows));
  p = put_text(p, ".");
  write_terminal(text, static_cast<std::size_t>(p - text));
  notice_shown = true;
}

// The image as the view shows it.
const ScreenImage& image_in_view(const ScreenImage& full) {
  if (view.rows == pc::screen_rows)
    return full;
  hidden = hidden_row({full.cells, full.cursor_row, full.cursor_visible}, hidden);
  view_image = full;
  leave_row_out(view_image, hidden);
  return view_image;
}

// The image to send next: a fade's end kept back, else the screen as it
// stands when the terminal does not show it yet; null when nothing is to send.
const ScreenImage* next_to_send() {
  if (const ScreenImage* end = fade_end_waiting(fade_ends))
    return end;
  if (!renderer.valid || std::memcmp(&image, &shown_image, sizeof image) != 0)
    return &image;
  return nullptr;
}

void send(const ScreenImage& next, bool final_frame) {
  blink_active = image_has_blink(next);
  std::uint64_t bytes = render_frame(renderer, image_in_view(next));
  if (bytes > 0) {
    write_terminal(renderer.out + renderer.start, renderer.size);
    const std::uint64_t now = now_us();
    const bool query = !final_frame && pacing_wants_query(pacing, now);
    if (query) {
      write_terminal(attributes_query, attributes_query_size);
      bytes += attributes_query_size;
    }
    pacing_sent(pacing, bytes, query, now);
  }
  shown_image = next;
  if (&next == fade_end_waiting(fade_ends))
    fade_end_sent(fade_ends);
}

}  // namespace

void start_presenter(const TerminalKind& kind) {
  renderer_reset(renderer, TerminalTraits{kind.depth, kind.erase_fills_colour, false, false});
  pacing_reset(pacing);
  fade_ends_reset(fade_ends);
}

void pace_by_answers(std::uint64_t round_trip_us) {
  pacing_start(pacing, round_trip_us);
}

void frame_answered() {
  pacing_answered(pacing, now_us());
}

std::uint32_t escape_wait_for_pacing() {
  return escape_wait_for_link(pacing.jitter_us, pacing.bytes_per_s);
}

void use_synchronized_output() {
  renderer.traits.synchronized_output = true;
}

void measure_terminal() {
  winsize size{};
  if (ioctl(terminal_fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  } else {  // a terminal that does not say is taken to be large enough
    columns = pc::screen_columns;
    rows = pc::screen_rows;
  }
  view = view_in(columns, rows);
  notice_shown = false;
  renderer.traits.exact_fit = columns == pc::screen_columns && rows == view.rows;
  renderer_place(renderer, view.top, view.left, view.rows);
  renderer_invalidate(renderer);
  set_picture_bottom(view.top + view.rows);
}

void follow_resize() {
  if (take_resize())
    measure_terminal();
}

bool screen_hidden() {
  return !view.fits;
}

void present(bool final_frame) {
  if (take_resume() && !terminal_left()) {
    retake_terminal();
    measure_terminal();
  }
  follow_resize();
  if (!view.fits) {
    if (!notice_shown)
      show_notice();
    return;
  }
  image_from_machine(image, !final_frame && blink_hidden_at(now_ms()));
  fade_ends_take(fade_ends, image, shown_image);
  // The programs test for keys far more often than they change the screen.
  // While the terminal has not taken the last frame the screen waits, and
  // then goes as it stands by then; the final frame goes at once.
  frame_held = false;
  while (const ScreenImage* next = next_to_send()) {
    frame_held = !final_frame && !pacing_ready(pacing, now_us());
    if (frame_held)
      return;
    send(*next, final_frame);
  }
}

int presenter_timeout_ms(std::uint64_t now) {
  int timeout = blink_active ? ms_to_next_blink(now) : -1;
  if (frame_held) {
    const auto wait = static_cast<int>((pacing_wait_us(pacing, now * 1000) + 999) / 1000);
    if (timeout < 0 || wait < timeout)
      timeout = wait;
  }
  return timeout;
}

int frame_answers_due_ms(std::uint64_t now) {
  const std::uint64_t overdue = pacing_answers_overdue_at(pacing);
  return overdue > now * 1000 ? static_cast<int>((overdue - now * 1000 + 999) / 1000) : 0;
}

int terminal_row_of_pc_cursor() {
  const int row = pc::machine().cursor_row;
  const int pc_row = row < pc::screen_rows ? row : pc::screen_rows - 1;
  return view.top + view_row(pc_row, view.rows == pc::screen_rows ? -1 : hidden) + 1;
}

}  // namespace host::tty
