#include "pc/key_table.h"

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace pc {
namespace {

// Each named key's value plain, with Shift, with Ctrl and with Alt; where
// more are held, Alt counts before Ctrl and Ctrl before Shift.
struct NamedKeyValues {
  std::uint16_t plain, with_shift, with_ctrl, with_alt;
};

constexpr NamedKeyValues named_key_values[] = {
    {key::up, key::up, 0x8D00, 0x9800},
    {key::down, key::down, 0x9100, 0xA000},
    {key::left, key::left, 0x7300, 0x9B00},
    {key::right, key::right, 0x7400, 0x9D00},
    {key::home, key::home, 0x7700, 0x9700},
    {key::end, key::end, 0x7500, 0x9F00},
    {key::page_up, key::page_up, 0x8400, 0x9900},
    {key::page_down, key::page_down, 0x7600, 0xA100},
    {key::insert, key::insert, 0x9200, 0xA200},
    {key::del, key::del, 0x9300, 0xA300},
    {key::f1, 0x5400, 0x5E00, 0x6800},
    {key::f2, 0x5500, 0x5F00, 0x6900},
    {key::f3, 0x5600, 0x6000, 0x6A00},
    {key::f4, 0x5700, 0x6100, 0x6B00},
    {key::f5, 0x5800, 0x6200, 0x6C00},
    {key::f6, 0x5900, 0x6300, 0x6D00},
    {key::f7, 0x5A00, 0x6400, 0x6E00},
    {key::f8, 0x5B00, 0x6500, 0x6F00},
    {key::f9, 0x5C00, 0x6600, 0x7000},
    {key::f10, 0x5D00, 0x6700, 0x7100},
    {key::f11, 0x8700, 0x8900, 0x8B00},
    {key::f12, 0x8800, 0x8A00, 0x8C00},
    {key::tab, key::shift_tab, 0x9400, 0xA500},
    {key::enter, key::enter, 0x1C0A, 0x1C00},
    {key::escape, key::escape, key::escape, 0x0100},
    {key::backspace, key::backspace, 0x0E7F, 0x0E00},
    // The keypad's digits with Num Lock on: the digit on the scan code of the
    // cursor key printed on it; nothing with Ctrl or Alt.
    {key_value(scan::insert, '0'), key_value(scan::insert, '0'), 0, 0},
    {key_value(scan::end, '1'), key_value(scan::end, '1'), 0, 0},
    {key::keypad_2, key::keypad_2, 0, 0},
    {key_value(scan::page_down, '3'), key_value(scan::page_down, '3'), 0, 0},
    {key_value(scan::left, '4'), key_value(scan::left, '4'), 0, 0},
    {key_value(scan::keypad_5, '5'), key_value(scan::keypad_5, '5'), 0, 0},
    {key_value(scan::right, '6'), key_value(scan::right, '6'), 0, 0},
    {key_value(scan::home, '7'), key_value(scan::home, '7'), 0, 0},
    {key::keypad_8, key::keypad_8, 0, 0},
    {key_value(scan::page_up, '9'), key_value(scan::page_up, '9'), 0, 0},
    // The keypad's operators, the same whatever is held.
    {key::keypad_decimal, key::keypad_decimal, key::keypad_decimal, key::keypad_decimal},
    {key::keypad_divide, key::keypad_divide, key::keypad_divide, key::keypad_divide},
    {key::keypad_multiply, key::keypad_multiply, key::keypad_multiply, key::keypad_multiply},
    {key::keypad_minus, key::keypad_minus, key::keypad_minus, key::keypad_minus},
    {key::keypad_plus, key::keypad_plus, key::keypad_plus, key::keypad_plus},
};
static_assert(std::size(named_key_values) == static_cast<std::size_t>(NamedKey::keypad_plus) + 1);

struct ScanTable {
  std::uint8_t scan_code[128];
};

constexpr ScanTable make_scan_table() {
  ScanTable table{};
  for (int c = 0x20; c < 0x7F; ++c)
    table.scan_code[c] = scan_code_of_character(static_cast<char>(c));
  return table;
}

// Looked up for every key typed, so worked out once.
constexpr ScanTable scans = make_scan_table();

// Alt with a character key: the top row's digits, minus and equals give
// values of their own, the others their scan code alone.
std::uint16_t alt_value(char c) {
  constexpr std::uint8_t alt_1 = 0x78;
  if (c >= '1' && c <= '9')
    return key_value(static_cast<std::uint8_t>(alt_1 + c - '1'), 0);
  switch (unshifted_character(c)) {
    case '0':
      return key_value(alt_1 + 9, 0);
    case '-':
      return key_value(alt_1 + 10, 0);
    case '=':
      return key_value(alt_1 + 11, 0);
    case ' ':
      return key::space;
    default:
      return scans.scan_code[static_cast<unsigned char>(c)] != 0 ? alt_key(c) : 0;
  }
}

// Ctrl with a character key: the letters give their control character, a
// few symbols theirs, the others nothing.
std::uint16_t ctrl_value(char c) {
  const char key = unshifted_character(c);
  const std::uint8_t scan_code = scans.scan_code[static_cast<unsigned char>(key)];
  if (key >= 'a' && key <= 'z')
    return key_value(scan_code, static_cast<std::uint8_t>(key - 'a' + 1));
  switch (key) {
    case '[':
      return key_value(scan_code, 0x1B);
    case ']':
      return key_value(scan_code, 0x1D);
    case '6':
      return key_value(scan_code, 0x1E);
    case '-':
      return key_value(scan_code, 0x1F);
    case '2':
      return key_value(scan_code, 0);
    case ' ':
      return key::space;
    default:
      return 0;
  }
}

// The characters a top-bit Alt gives: the printable keys' own with the top
// bit set, U+00A1 to U+00FE. Alt+Space's, U+00A0, is the no-break space.
constexpr char32_t top_bit = 0x80;
constexpr char32_t first_top_bit_alt = top_bit + '!';
constexpr char32_t last_top_bit_alt = top_bit + '~';

}  // namespace

std::uint16_t named_key_value(NamedKey key, unsigned modifiers) {
  const NamedKeyValues& values = named_key_values[static_cast<std::size_t>(key)];
  if (modifiers & modifier::alt)
    return values.with_alt;
  if (modifiers & modifier::ctrl)
    return values.with_ctrl;
  if (modifiers & modifier::shift)
    return values.with_shift;
  return values.plain;
}

std::uint16_t character_key_value(char32_t c, unsigned modifiers) {
  if (c >= 0x80) {
    if (modifiers & (modifier::alt | modifier::ctrl))
      return 0;
    const int code = unicode_to_cp437(c);
    return code >= 0 ? static_cast<std::uint16_t>(code) : 0;
  }
  if (c < 0x20 || c == 0x7F)
    return 0;
  char typed = static_cast<char>(c);
  if (modifiers & modifier::shift)
    typed = shifted_character(typed);
  if (modifiers & modifier::alt)
    return alt_value(typed);
  if (modifiers & modifier::ctrl)
    return ctrl_value(typed);
  return key_value(scans.scan_code[static_cast<unsigned char>(typed)],
                   static_cast<std::uint8_t>(typed));
}

std::uint16_t typed_character_value(char32_t c) {
  const std::uint16_t typed = character_key_value(c, 0);
  if (c < first_top_bit_alt || c > last_top_bit_alt)
    return typed;
  // An Alt key of a printable character has character 0: the two fit in one value.
  const std::uint16_t alt = alt_value(static_cast<char>(c - top_bit));
  return key_value(scan_code_of(alt), character_of(typed));
}

std::uint16_t alt_reading(std::uint16_t key) {
  // None of these values is a key of the keyboard's own.
  for (char32_t c = first_top_bit_alt; c <= last_top_bit_alt; ++c) {
    if (key == typed_character_value(c))
      return key_value(scan_code_of(key), 0);
  }
  return key;
}

}  // namespace pc
