#include "pc/key_table.h"

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace pc {
namespace {

constexpr std::uint8_t shift_of(char c) {
  constexpr const char* plain = "1234567890-=[];'`\\,./";
  constexpr const char* shifted = "!@#$%^&*()_+{}:\"~|<>?";
  if (c >= 'a' && c <= 'z')
    return static_cast<std::uint8_t>(c - 'a' + 'A');
  for (int i = 0; plain[i] != 0; ++i) {
    if (plain[i] == c)
      return static_cast<std::uint8_t>(shifted[i]);
  }
  return static_cast<std::uint8_t>(c);
}

// Plain, with Shift, with Ctrl and with Alt, in the order of NamedKey.
constexpr std::uint16_t named_values[][4] = {
    {key::up, key::up, 0x8D00, 0x9800},                // up
    {key::down, key::down, 0x9100, 0xA000},            // down
    {key::left, key::left, 0x7300, 0x9B00},            // left
    {key::right, key::right, 0x7400, 0x9D00},          // right
    {key::home, key::home, 0x7700, 0x9700},            // home
    {key::end, key::end, 0x7500, 0x9F00},              // end
    {key::page_up, key::page_up, 0x8400, 0x9900},      // page_up
    {key::page_down, key::page_down, 0x7600, 0xA100},  // page_down
    {key::insert, key::insert, 0x9200, 0xA200},        // insert
    {key::del, key::del, 0x9300, 0xA300},              // del
    {key::f1, 0x5400, 0x5E00, 0x6800},                 // f1
    {key::f2, 0x5500, 0x5F00, 0x6900},                 // f2
    {key::f3, 0x5600, 0x6000, 0x6A00},                 // f3
    {key::f4, 0x5700, 0x6100, 0x6B00},                 // f4
    {key::f5, 0x5800, 0x6200, 0x6C00},                 // f5
    {key::f6, 0x5900, 0x6300, 0x6D00},                 // f6
    {key::f7, 0x5A00, 0x6400, 0x6E00},                 // f7
    {key::f8, 0x5B00, 0x6500, 0x6F00},                 // f8
    {key::f9, 0x5C00, 0x6600, 0x7000},                 // f9
    {key::f10, 0x5D00, 0x6700, 0x7100},                // f10
    {key::f11, 0x8700, 0x8900, 0x8B00},                // f11
    {key::f12, 0x8800, 0x8A00, 0x8C00},                // f12
    {key::tab, key::shift_tab, 0x9400, 0xA500},        // tab
    {key::enter, key::enter, 0x1C0A, 0x1C00},          // enter
    {key::escape, key::escape, key::escape, 0x0100},   // escape
    {key::backspace, key::backspace, 0x0E7F, 0x0E00},  // backspace
};

// The keypad's digits share their scan codes with the cursor keys on them.
constexpr std::uint8_t keypad_digit_scans[] = {
    scan::insert,   scan::end,   scan::down, scan::page_down, scan::left,
    scan::keypad_5, scan::right, scan::home, scan::up,        scan::page_up};

std::uint16_t alt_character_value(char ch) {
  if (ch >= '1' && ch <= '9')
    return key_value(static_cast<std::uint8_t>(0x78 + ch - '1'), 0);
  if (ch == '0' || ch == ')')
    return 0x8100;
  if (ch == '-' || ch == '_')
    return 0x8200;
  if (ch == '=' || ch == '+')
    return 0x8300;
  if (ch == ' ')
    return 0x3920;
  return alt_key(ch);
}

std::uint16_t ctrl_character_value(char ch) {
  const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  if (lower >= 'a' && lower <= 'z')
    return key_value(scan_code_of_character(lower), static_cast<std::uint8_t>(lower - 'a' + 1));
  switch (lower) {
    case '[':
    case '{':
      return 0x1A1B;
    case ']':
    case '}':
      return 0x1B1D;
    case '2':
    case '@':
      return 0x0300;
    case '6':
    case '^':
      return 0x071E;
    case '-':
    case '_':
      return 0x0C1F;
    case ' ':
      return 0x3920;
    default:
      return 0;
  }
}

}  // namespace

std::uint16_t named_key_value(NamedKey key, unsigned modifiers) {
  const auto& values = named_values[static_cast<int>(key)];
  if (modifiers & alt)
    return values[3];
  if (modifiers & ctrl)
    return values[2];
  if (modifiers & shift)
    return values[1];
  return values[0];
}

std::uint16_t keypad_digit_value(int digit, unsigned modifiers) {
  if (digit < 0 || digit > 9 || (modifiers & (alt | ctrl)) != 0)
    return 0;
  return key_value(keypad_digit_scans[digit], static_cast<std::uint8_t>('0' + digit));
}

std::uint16_t keypad_operator_value(char op) {
  switch (op) {
    case '.':
      return key_value(scan::del, '.');
    case '/':
      return typed_key('/');  // the keypad's slash gives the main key's scan code
    case '*':
      return key_value(scan::keypad_multiply, '*');
    case '-':
      return key_value(scan::keypad_minus, '-');
    case '+':
      return key_value(scan::keypad_plus, '+');
    default:
      return 0;
  }
}

std::uint16_t character_key_value(char32_t c, unsigned modifiers) {
  if (c >= 0x80) {
    if (modifiers & (alt | ctrl))
      return 0;
    const int code = unicode_to_cp437(c);
    return code >= 0 ? static_cast<std::uint16_t>(code) : 0;
  }
  if (c < 0x20 || c == 0x7F)
    return 0;
  char ch = static_cast<char>(c);
  if (modifiers & shift)
    ch = static_cast<char>(shift_of(ch));
  if (modifiers & alt)
    return alt_character_value(ch);
  if (modifiers & ctrl)
    return ctrl_character_value(ch);
  return typed_key(ch);
}

}  // namespace pc
