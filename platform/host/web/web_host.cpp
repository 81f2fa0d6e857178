#include "host/web/web_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/host.h"
#include "host/screen/blink_clock.h"
#include "host/screen/screen_raster.h"
#include "host/web/browser_keys.h"
#include "host/web/page.h"
#include "host/web/screen_text.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::web {
namespace {

// How long a block write of the VGA DAC took on a PC of the time.
constexpr double dac_block_write_ms = 1;
// The program's clock runs ahead of the page's by what sleeps overshoot, and
// makes it up on the next delays; never by more than this, so that a page
// the browser had put to sleep does not race to catch up.
constexpr double most_behind_ms = 100;

// Everything the pixels depend on.
struct Picture {
  std::uint8_t cells[pc::text_buffer_size];
  pc::DacRegister colours[16];
  std::uint8_t cursor_row, cursor_column;
  std::uint16_t cursor_shape;
  BlinkPhase phase;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The run's state, all of it.
struct WebHost {
  Picture shown;  // what the canvas shows, once shown_valid
  bool shown_valid = false;
  std::uint8_t pixels[raster_bytes];
  double program_clock_ms = 0;
};

// The run's state, for the host seam's functions: they are chosen at link
// time and take no argument that could carry it.
WebHost* running = nullptr;

Picture picture_now(bool final_frame) {
  const pc::Machine& m = pc::machine();
  Picture p{};
  std::memcpy(p.cells, m.text_buffer, sizeof p.cells);
  for (int i = 0; i < 16; ++i)
    p.colours[i] = pc::shown_colour(static_cast<std::uint8_t>(i));
  p.cursor_row = m.cursor_row;
  p.cursor_column = m.cursor_column;
  p.cursor_shape = m.cursor_shape;
  const auto now = static_cast<std::uint64_t>(page::now_ms());
  // The last screen stays after the run with its text and cursor showing.
  p.phase.text_hidden = !final_frame && text_blink_shows() && blink_hidden_at(now);
  p.phase.cursor_hidden = !final_frame && cursor_shows() && cursor_hidden_at(now);
  return p;
}

// The screen's text for the page's screen reader, whenever a cell has
// changed; the page reads it out once it has stood a while.
void show_text() {
  ScreenText text;
  read_screen_text(pc::machine().text_buffer, text);
  page::show_text(text.bytes, text.length, text.marked_rows);
}

// A reader's page holds what scrolled off the top since the screen was last
// filled, so that every line of a piece stays there to be read.
void keep_scrolled_row(const std::uint8_t* row_cells) {
  char text[row_text_capacity];
  bool marked = false;
  page::keep_text(text, read_row_text(row_cells, text, marked));
}

void present(WebHost& host, bool final_frame = false) {
  const Picture now = picture_now(final_frame);
  if (host.shown_valid && now == host.shown)
    return;
  const bool cells_changed =
      !host.shown_valid || std::memcmp(now.cells, host.shown.cells, sizeof now.cells) != 0;
  draw_screen(host.pixels, now.phase);
  page::show(host.pixels, raster_width, raster_height);
  if (cells_changed)
    show_text();
  host.shown = now;
  host.shown_valid = true;
}

// Milliseconds until the blink changes what the screen shows, or -1.
int ms_to_next_change() {
  const auto now = static_cast<std::uint64_t>(page::now_ms());
  int next = -1;
  if (text_blink_shows())
    next = ms_to_next_blink(now);
  if (cursor_shows()) {
    const int cursor = ms_to_next_cursor_blink(now);
    next = next < 0 ? cursor : std::min(next, cursor);
  }
  return next;
}

void take_keys() {
  page::KeyBuffers buffers;
  BrowserKey event{};
  while (page::take_key(buffers, event)) {
    const std::uint16_t key = bios_key_of(event);
    if (key != 0)
      pc::push_key(key);
  }
}

// Lets the program's clock move on by `ms`, the page showing the blink
// meanwhile, then takes the keys typed.
void pass_time(WebHost& host, double ms) {
  host.program_clock_ms = std::max(host.program_clock_ms, page::now_ms() - most_behind_ms) + ms;
  for (;;) {
    const double left = host.program_clock_ms - page::now_ms();
    if (left <= 0)
      break;
    int step = static_cast<int>(std::ceil(left));
    const int change = ms_to_next_change();
    if (change >= 0 && change < step)
      step = change;
    page::sleep(step);
    present(host);
  }
  take_keys();
}

}  // namespace

void run(void (*entry)(), const char* directory) {
  // Static, not on the stack: the pixels are far more than the module's stack
  // holds. The run never returns, so it owns it for good.
  static WebHost host;
  running = &host;
  pc::power_on();
  pc::watch_screen({keep_scrolled_row, page::begin_text_page});
  ::mkdir(directory, 0777);
  if (::chdir(directory) != 0)
    host::terminate(1);
  host.program_clock_ms = page::now_ms();
  entry();
  host::terminate(0);
}

}  // namespace host::web

namespace host {

using web::running;

void delay(std::uint32_t ms) {
  web::present(*running);
  web::pass_time(*running, ms);
}

void poll_input() {
  web::present(*running);
  web::take_keys();
}

void wait_for_input() {
  for (;;) {
    web::present(*running);
    web::take_keys();
    if (pc::key_waiting())
      break;
    web::page::wait_for_key(web::ms_to_next_change());
  }
  running->program_clock_ms = web::page::now_ms();
}

void palette_written() {
  web::present(*running);
  web::pass_time(*running, web::dac_block_write_ms);
}

void sound(std::uint16_t hz) {
  web::page::tone(hz);
}

void no_sound() {
  web::page::silence();
}

// Standard output is the page's screen, which shows every line itself.
void report(std::string_view) {}

void terminate(int exit_code) {
  web::present(*running, true);
  web::page::silence();
  web::page::end(exit_code);
}

// The viewer's standard output is the page's screen.
StdoutKind stdout_kind() {
  return StdoutKind::console;
}

long write_stdout(std::span<const std::uint8_t> bytes) {
  return static_cast<long>(bytes.size());
}

}  // namespace host
