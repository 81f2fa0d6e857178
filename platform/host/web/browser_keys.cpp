#include "host/web/browser_keys.h"

#include <optional>

#include "pc/cp437.h"
#include "pc/key_table.h"

namespace host::web {
namespace {

using pc::NamedKey;

struct NamedDomKey {
  std::string_view name;
  NamedKey key;
};

// The DOM's names for the keys that type no character.
constexpr NamedDomKey dom_key_names[] = {
    {"ArrowUp", NamedKey::up},     {"ArrowDown", NamedKey::down},
    {"ArrowLeft", NamedKey::left}, {"ArrowRight", NamedKey::right},
    {"Home", NamedKey::home},      {"End", NamedKey::end},
    {"PageUp", NamedKey::page_up}, {"PageDown", NamedKey::page_down},
    {"Insert", NamedKey::insert},  {"Delete", NamedKey::del},
    {"F1", NamedKey::f1},          {"F2", NamedKey::f2},
    {"F3", NamedKey::f3},          {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},          {"F6", NamedKey::f6},
    {"F7", NamedKey::f7},          {"F8", NamedKey::f8},
    {"F9", NamedKey::f9},          {"F10", NamedKey::f10},
    {"F11", NamedKey::f11},        {"F12", NamedKey::f12},
    {"Tab", NamedKey::tab},        {"Enter", NamedKey::enter},
    {"Escape", NamedKey::escape},  {"Backspace", NamedKey::backspace},
};

// The keypad by its physical key, for the keys that type a character there
// (with Num Lock off its keys come named as the cursor keys).
constexpr NamedDomKey keypad_codes[] = {
    {"Numpad0", NamedKey::keypad_0},
    {"Numpad1", NamedKey::keypad_1},
    {"Numpad2", NamedKey::keypad_2},
    {"Numpad3", NamedKey::keypad_3},
    {"Numpad4", NamedKey::keypad_4},
    {"Numpad5", NamedKey::keypad_5},
    {"Numpad6", NamedKey::keypad_6},
    {"Numpad7", NamedKey::keypad_7},
    {"Numpad8", NamedKey::keypad_8},
    {"Numpad9", NamedKey::keypad_9},
    {"NumpadDecimal", NamedKey::keypad_decimal},
    {"NumpadDivide", NamedKey::keypad_divide},
    {"NumpadMultiply", NamedKey::keypad_multiply},
    {"NumpadSubtract", NamedKey::keypad_minus},
    {"NumpadAdd", NamedKey::keypad_plus},
};

bool find(const NamedDomKey* table, std::size_t count, std::string_view name, NamedKey& key) {
  for (std::size_t i = 0; i < count; ++i) {
    if (table[i].name == name) {
      key = table[i].key;
      return true;
    }
  }
  return false;
}

// The one character `text` holds, or -1 when it holds none or more.
long single_character(std::string_view text) {
  if (text.empty())
    return -1;
  std::size_t end = 0;
  const std::optional<char32_t> character = pc::next_utf8_character(text, end);
  return character && end == text.size() ? static_cast<long>(*character) : -1;
}

// With Alt (Option on a Mac) the key value may be a character of another
// layer; the physical key says which letter or digit was meant.
long character_of_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return code[3] - 'A' + 'a';
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5];
  return -1;
}

}  // namespace

std::uint16_t bios_key_of(const BrowserKey& event) {
  const unsigned modifiers = (event.shift ? pc::modifier::shift : 0) |
                             (event.alt ? pc::modifier::alt : 0) |
                             (event.ctrl ? pc::modifier::ctrl : 0);
  NamedKey named{};
  const long character = single_character(event.key);
  if (character >= 0 && find(keypad_codes, std::size(keypad_codes), event.code, named))
    return pc::named_key_value(named, modifiers);
  if (find(dom_key_names, std::size(dom_key_names), event.key, named))
    return pc::named_key_value(named, modifiers);
  if (character < 0)
    return 0;
  long typed = character;
  if (event.alt) {
    const long meant = character_of_code(event.code);
    if (meant >= 0)
      typed = meant;
  }
  // The key value already has Shift in it.
  return pc::character_key_value(static_cast<char32_t>(typed), modifiers & ~pc::modifier::shift);
}

}  // namespace host::web
