#include "host/tty/screen_presenter.h"

#include <sys/ioctl.h>

#include <cstring>

#include "host/screen/blink_clock.h"
#include "host/tty/frame_encoder.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/renderer.h"
#include "host/tty/screen_view.h"
#include "host/tty/signals.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_kind.h"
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
const ScreenImage& image_in_view() {
  if (view.rows == pc::screen_rows)
    return image;
  hidden = hidden_row({image.cells, image.cursor_row, image.cursor_visible}, hidden);
  view_image = image;
  leave_row_out(view_image, hidden);
  return view_image;
}

}  // namespace

void start_presenter() {
  const TerminalKind kind = terminal_kind_from_environment();
  renderer_reset(renderer, TerminalTraits{kind.depth, kind.erase_fills_colour, false, false});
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
  // The programs test for keys far more often than they change the screen.
  if (renderer.valid && std::memcmp(&image, &shown_image, sizeof image) == 0)
    return;
  blink_active = image_has_blink(image);
  if (render_frame(renderer, image_in_view()) > 0)
    write_terminal(renderer.out + renderer.start, renderer.size);
  shown_image = image;
}

int presenter_timeout_ms(std::uint64_t now) {
  return blink_active ? ms_to_next_blink(now) : -1;
}

int terminal_row_of_pc_cursor() {
  const int row = pc::machine().cursor_row;
  const int pc_row = row < pc::screen_rows ? row : pc::screen_rows - 1;
  return view.top + view_row(pc_row, view.rows == pc::screen_rows ? -1 : hidden) + 1;
}

}  // namespace host::tty
