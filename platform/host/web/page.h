// The page around the module: the JavaScript functions the web host calls
// (web/page/page.js provides them) for the screen, time, keys and sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/web/browser_keys.h"

namespace host::web::page {

double now_ms();

// Puts a raster of RGBA pixels on the page's canvas.
void show(const std::uint8_t* rgba, int width, int height);

// Hands the page the screen's text (UTF-8, a line feed between rows) and
// which rows hold a bar (bit r for row r), for its screen reader's region.
void show_text(const char* text, std::size_t length, std::uint32_t marked_rows);

// A row that scrolled off the top, as text, kept in the reader's page above
// the screen's rows; and a new page, which the screen filled anew begins.
void keep_text(const char* text, std::size_t length);
void begin_text_page();

// Suspend the program (its stack is saved) and let the page run: for `ms`,
// or until a key is typed or `timeout_ms` has passed (-1: no time-out).
void sleep(int ms);
void wait_for_key(int timeout_ms);

// The oldest key typed and not yet taken; false when there is none. The
// event's strings are copied into the buffers, which `event` points into.
struct KeyBuffers {
  char key[32];
  char code[32];
};
bool take_key(KeyBuffers& buffers, BrowserKey& event);

void tone(int hz);
void silence();

// The program has ended with `exit_code`: the page says so, and the
// program stays suspended for good, its last screen showing.
[[noreturn]] void end(int exit_code);

// The program cannot start: the page says why (`problem`, one line of
// UTF-8, which follows the name of what it was given to open), and the
// program stays suspended for good.
[[noreturn]] void refuse(const char* problem);

}  // namespace host::web::page
