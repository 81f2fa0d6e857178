#include "host/tty/screen_presenter.h"

#include <sys/ioctl.h>

#include <cstring>

#include "host/screen/blink_clock.h"
#include "host/tty/monotonic_clock.h"
#include "host/tty/renderer.h"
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
int columns = 0;
int rows = 0;
bool too_small = false;
bool notice_shown = false;
bool blink_active = false;

// Appends the decimal digits of `value` (not negative).
void put_number(char* text, std::size_t& length, int value) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (k > 0)
    text[length++] = digits[--k];
}

void show_notice() {
  constexpr char head[] =
      "\x1b[0m\x1b[?25l\x1b[H\x1b[2JTerminal too small.\r\nNeeds 80 x 25,\r\nnow ";
  char text[sizeof head + 32];
  std::memcpy(text, head, sizeof head - 1);
  std::size_t length = sizeof head - 1;
  put_number(text, length, columns);
  std::memcpy(text + length, " x ", 3);
  length += 3;
  put_number(text, length, rows);
  text[length++] = '.';
  write_terminal(text, length);
  notice_shown = true;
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
  too_small = columns < pc::screen_columns || rows < pc::screen_rows;
  notice_shown = false;
  renderer.traits.exact_fit = columns == pc::screen_columns && rows == pc::screen_rows;
  renderer_invalidate(renderer);
}

void follow_resize() {
  if (take_resize())
    measure_terminal();
}

bool screen_hidden() {
  return too_small;
}

void present(bool final_frame) {
  if (take_resume() && !terminal_left()) {
    retake_terminal();
    measure_terminal();
  }
  follow_resize();
  if (too_small) {
    if (!notice_shown)
      show_notice();
    return;
  }
  image_from_machine(image, !final_frame && blink_hidden_at(now_ms()));
  // The programs test for keys far more often than they change the screen.
  if (renderer.valid && std::memcmp(&image, &shown_image, sizeof image) == 0)
    return;
  blink_active = image_has_blink(image);
  if (render_frame(renderer, image) > 0)
    write_terminal(renderer.out + renderer.start, renderer.size);
  shown_image = image;
}

int presenter_timeout_ms(std::uint64_t now) {
  return blink_active ? ms_to_next_blink(now) : -1;
}

}  // namespace host::tty
