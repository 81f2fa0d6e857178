// A browser's key event as the PC's keyboard would have given it: the BIOS
// key value, through the key table every host shares. Needs no browser, so
// that tests run it natively.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::web {

// What a keydown event says: `key` (the DOM key value: a character, or a
// name such as "ArrowUp") and `code` (the physical key, such as "Numpad8" or
// "KeyQ"), both as UTF-8, and which modifiers were held.
struct BrowserKey {
  std::string_view key;
  std::string_view code;
  bool shift, alt, ctrl;
};

// The BIOS key value, or 0 when the PC's keyboard has no such key: a
// character outside code page 437, a dead key, a modifier on its own.
std::uint16_t bios_key_of(const BrowserKey& event);

}  // namespace host::web
