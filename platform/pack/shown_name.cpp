#include "pack/shown_name.h"

#include <cstdint>
#include <optional>

#include "pc/cp437.h"

namespace pack {

ShownName shown_name(std::string_view utf8) {
  while (utf8.substr(0, 2) == "./")
    utf8.remove_prefix(2);
  ShownName name{};
  std::size_t index = 0;
  while (index < utf8.size() && name.length < name_capacity) {
    const std::optional<char32_t> character = pc::next_utf8_character(utf8, index);
    int code = '?';
    if (!character) {
      ++index;  // one byte that is not UTF-8
    } else if (*character == '/') {
      code = '\\';
    } else if (*character >= 0x20 && *character != 0x7F) {
      code = pc::unicode_to_cp437(*character);
      // The code page's glyphs for 1 to 31 are control codes to the console.
      if (code < 0x20 || code == 0x7F)
        code = '?';
    }
    name.text[name.length++] = static_cast<char>(code);
  }
  return name;
}

}  // namespace pack
