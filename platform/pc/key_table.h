// What the PC's keyboard gives for each key with Shift, Ctrl or Alt held: the
// one table through which every host turns its own key events (a terminal's
// sequences, a browser's key events) into BIOS key values.
#pragma once

#include <cstdint>

namespace pc {

// Modifier bits as xterm numbers them (its modifier parameter less one).
namespace modifier {
inline constexpr unsigned shift = 1;
inline constexpr unsigned alt = 2;
inline constexpr unsigned ctrl = 4;
}  // namespace modifier

// The keys that type no character, those whose value the modifiers change in
// ways of their own, and the keypad.
enum class NamedKey : std::uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  tab,
  enter,
  escape,
  backspace,
  keypad_0,
  keypad_1,
  keypad_2,
  keypad_3,
  keypad_4,
  keypad_5,
  keypad_6,
  keypad_7,
  keypad_8,
  keypad_9,
  keypad_decimal,
  keypad_divide,
  keypad_multiply,
  keypad_minus,
  keypad_plus,
};

// F1 to F12 by number; `n` from 1 to 12.
constexpr NamedKey function_key(unsigned n) {
  return static_cast<NamedKey>(static_cast<unsigned>(NamedKey::f1) + n - 1);
}

// The value of `key` with the `modifiers` held; 0 where the BIOS gives none.
std::uint16_t named_key_value(NamedKey key, unsigned modifiers);

// The value of the key that types `c`, with the `modifiers` held: an ASCII
// character given as typed (Shift then shifts it again, as a kitty key's
// unshifted character is given), any other by its code page 437 code, with no
// key of its own. 0 where the keyboard has no such key: control characters,
// characters outside code page 437, Ctrl or Alt with a non-ASCII character.
std::uint16_t character_key_value(char32_t c, unsigned modifiers);

// The value of a character typed with nothing held, which may as well have
// been Alt with a key: a terminal whose Alt sets the top bit of the key's
// character (xterm unless told otherwise, and so behind a multiplexer or
// mosh, which pass no telling on) sends Alt+q as U+00F1, "ñ". Such a value
// holds both: the character as character_key_value() gives it (0 where code
// page 437 has none), and the scan code of that Alt key. A field that takes
// text takes the character; a screen that takes none reads the key through
// alt_reading(). Any other character's value is character_key_value()'s.
std::uint16_t typed_character_value(char32_t c);

// A key as a screen that takes no text reads it: a character that may have
// been an Alt key, as that Alt key; any other key as it is.
std::uint16_t alt_reading(std::uint16_t key);

}  // namespace pc
