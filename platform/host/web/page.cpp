#include "host/web/page.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(void, litpack_show, (const std::uint8_t* rgba, int width, int height), {
  Module.pageShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, litpack_show_text, (const char* text, std::size_t length, std::uint32_t marked_rows), {
  Module.pageText(UTF8ToString(text, length), marked_rows);
});
EM_JS(void, litpack_keep_text, (const char* text, std::size_t length), {
  Module.pageKeepText(UTF8ToString(text, length));
});
EM_JS(void, litpack_begin_text_page, (), { Module.pageBeginText(); });
EM_ASYNC_JS(void, litpack_sleep, (int ms), {
  await Module.pageSleep(ms);
});
EM_ASYNC_JS(void, litpack_wait_for_key, (int timeout_ms), {
  await Module.pageWaitForKey(timeout_ms);
});
// Answers -1 with no key, else the modifiers: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
EM_JS(int, litpack_take_key, (char* key, int key_size, char* code, int code_size), {
  const e = Module.pageTakeKey();
  if (!e)
    return -1;
  stringToUTF8(e.key, key, key_size);
  stringToUTF8(e.code, code, code_size);
  return (e.shift ? 1 : 0) | (e.alt ? 2 : 0) | (e.ctrl ? 4 : 0);
});
EM_JS(void, litpack_tone, (int hz), { Module.pageTone(hz); });
EM_JS(void, litpack_silence, (), { Module.pageSilence(); });
EM_ASYNC_JS(void, litpack_end, (int exit_code), {
  Module.pageEnded(exit_code);
  await new Promise(() => {});
});
EM_ASYNC_JS(void, litpack_refuse, (const char* problem), {
  Module.pageRefused(UTF8ToString(problem));
  await new Promise(() => {});
});
// clang-format on

namespace host::web::page {

double now_ms() {
  return emscripten_get_now();
}

void show(const std::uint8_t* rgba, int width, int height) {
  litpack_show(rgba, width, height);
}

void show_text(const char* text, std::size_t length, std::uint32_t marked_rows) {
  litpack_show_text(text, length, marked_rows);
}

void keep_text(const char* text, std::size_t length) {
  litpack_keep_text(text, length);
}

void begin_text_page() {
  litpack_begin_text_page();
}

void sleep(int ms) {
  litpack_sleep(ms);
}

void wait_for_key(int timeout_ms) {
  litpack_wait_for_key(timeout_ms);
}

bool take_key(KeyBuffers& buffers, BrowserKey& event) {
  const int modifiers =
      litpack_take_key(buffers.key, sizeof buffers.key, buffers.code, sizeof buffers.code);
  if (modifiers < 0)
    return false;
  event = {buffers.key, buffers.code, (modifiers & 1) != 0, (modifiers & 2) != 0,
           (modifiers & 4) != 0};
  return true;
}

void tone(int hz) {
  litpack_tone(hz);
}

void silence() {
  litpack_silence();
}

void end(int exit_code) {
  litpack_end(exit_code);
  std::abort();  // never resumed
}

void refuse(const char* problem) {
  litpack_refuse(problem);
  std::abort();  // never resumed
}

}  // namespace host::web::page
