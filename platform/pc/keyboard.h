// The BIOS keyboard: its key values, and the buffer they wait in. Keys enter
// from the host and leave through interrupt 16h (and the FOSSIL keyboard
// functions on 14h).
#pragma once

#include <cstdint>

namespace pc {

// A key value as the BIOS gives it: the key's scan code high, its character
// low; a key that types no character gives 0 there.
constexpr std::uint16_t key_value(std::uint8_t scan_code, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan_code << 8 | character);
}
constexpr std::uint8_t scan_code_of(std::uint16_t key) {
  return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t character_of(std::uint16_t key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}

// Scan codes of the keys that type no printable character. The keypad's
// digits share theirs with the cursor keys printed on them.
namespace scan {
inline constexpr std::uint8_t escape = 0x01;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t keypad_multiply = 0x37;
inline constexpr std::uint8_t space = 0x39;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t keypad_minus = 0x4A;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t keypad_5 = 0x4C;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t keypad_plus = 0x4E;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
}  // namespace scan

// The US keyboard's rows of character keys: what each key types unshifted and
// shifted, and the scan code of the row's first key.
struct CharacterRow {
  const char* plain;
  const char* shifted;
  std::uint8_t first_scan_code;
};
inline constexpr CharacterRow character_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

// The scan code of the key that types an ASCII character, shifted symbols on
// the scan code of their key; 0 when no key types it.
constexpr std::uint8_t scan_code_of_character(char c) {
  switch (c) {
    case ' ':
      return scan::space;
    case '\x1b':
      return scan::escape;
    case '\b':
      return scan::backspace;
    case '\t':
      return scan::tab;
    case '\r':
      return scan::enter;
    default:
      break;
  }
  for (const CharacterRow& row : character_rows) {
    for (int i = 0; row.plain[i] != 0; ++i) {
      if (row.plain[i] == c || row.shifted[i] == c)
        return static_cast<std::uint8_t>(row.first_scan_code + i);
    }
  }
  return 0;
}

// The character on the key that types `c` as the row's `from` characters, as
// the row's `to` characters; `c` itself when no key types it so.
constexpr char on_same_key(char c, const char* CharacterRow::*from, const char* CharacterRow::*to) {
  for (const CharacterRow& row : character_rows) {
    for (int i = 0; (row.*from)[i] != 0; ++i) {
      if ((row.*from)[i] == c)
        return (row.*to)[i];
    }
  }
  return c;
}

// What the key that types `c` types with Shift held; `c` itself when that key
// has no other character or `c` is already shifted.
constexpr char shifted_character(char c) {
  return on_same_key(c, &CharacterRow::plain, &CharacterRow::shifted);
}

// What the key that types `c` types with nothing held.
constexpr char unshifted_character(char c) {
  return on_same_key(c, &CharacterRow::shifted, &CharacterRow::plain);
}

// The key value of a character typed on its key with nothing else held.
constexpr std::uint16_t typed_key(char c) {
  return key_value(scan_code_of_character(c), static_cast<std::uint8_t>(c));
}

// Alt with the letter or symbol key that types `c`: its scan code alone (the
// top row's digits, minus and equals give values of their own).
constexpr std::uint16_t alt_key(char c) {
  return key_value(scan_code_of_character(c), 0);
}

namespace key {
inline constexpr std::uint16_t escape = typed_key('\x1b');
inline constexpr std::uint16_t enter = typed_key('\r');
inline constexpr std::uint16_t tab = typed_key('\t');
inline constexpr std::uint16_t shift_tab = key_value(scan::tab, 0);
inline constexpr std::uint16_t backspace = typed_key('\b');
inline constexpr std::uint16_t space = typed_key(' ');
inline constexpr std::uint16_t up = key_value(scan::up, 0);
inline constexpr std::uint16_t down = key_value(scan::down, 0);
inline constexpr std::uint16_t left = key_value(scan::left, 0);
inline constexpr std::uint16_t right = key_value(scan::right, 0);
inline constexpr std::uint16_t home = key_value(scan::home, 0);
inline constexpr std::uint16_t end = key_value(scan::end, 0);
inline constexpr std::uint16_t page_up = key_value(scan::page_up, 0);
inline constexpr std::uint16_t page_down = key_value(scan::page_down, 0);
inline constexpr std::uint16_t insert = key_value(scan::insert, 0);
inline constexpr std::uint16_t del = key_value(scan::del, 0);
inline constexpr std::uint16_t f1 = key_value(scan::f1, 0);
inline constexpr std::uint16_t f2 = key_value(scan::f2, 0);
inline constexpr std::uint16_t f3 = key_value(scan::f3, 0);
inline constexpr std::uint16_t f4 = key_value(scan::f4, 0);
inline constexpr std::uint16_t f5 = key_value(scan::f5, 0);
inline constexpr std::uint16_t f6 = key_value(scan::f6, 0);
inline constexpr std::uint16_t f7 = key_value(scan::f7, 0);
inline constexpr std::uint16_t f8 = key_value(scan::f8, 0);
inline constexpr std::uint16_t f9 = key_value(scan::f9, 0);
inline constexpr std::uint16_t f10 = key_value(scan::f10, 0);
inline constexpr std::uint16_t f11 = key_value(scan::f11, 0);
inline constexpr std::uint16_t f12 = key_value(scan::f12, 0);
// The keypad's digits with Num Lock on, and its operators.
inline constexpr std::uint16_t keypad_8 = key_value(scan::up, '8');
inline constexpr std::uint16_t keypad_2 = key_value(scan::down, '2');
inline constexpr std::uint16_t keypad_decimal = key_value(scan::del, '.');
inline constexpr std::uint16_t keypad_divide = typed_key('/');
inline constexpr std::uint16_t keypad_multiply = key_value(scan::keypad_multiply, '*');
inline constexpr std::uint16_t keypad_minus = key_value(scan::keypad_minus, '-');
inline constexpr std::uint16_t keypad_plus = key_value(scan::keypad_plus, '+');
}  // namespace key

// Appends a key; false when the buffer is full and the key is dropped.
bool push_key(std::uint16_t key);
bool key_waiting();
// The oldest key without removing it; only when key_waiting().
std::uint16_t peek_key();
// Removes and returns the oldest key; only when key_waiting().
std::uint16_t take_key();
void clear_keys();

// Blocking read as BIOS function 00h does it: asks the host for input until a
// key is there, then removes it.
std::uint16_t wait_key();

}  // namespace pc
