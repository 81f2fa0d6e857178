// What the PC's keyboard gives for each key with Shift, Ctrl or Alt held: the
// one table through which every host turns its own key events into BIOS key
// values.
#pragma once

#include <cstdint>

namespace pc {

// Modifier bits as xterm numbers them (its modifier parameter less one).
enum Modifier : unsigned { shift = 1, alt = 2, ctrl = 4 };

// The keys that type no character of their own.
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
};

std::uint16_t named_key_value(NamedKey key, unsigned modifiers);

// A keypad digit with Num Lock on; 0 with Ctrl or Alt, which type none.
std::uint16_t keypad_digit_value(int digit, unsigned modifiers);
// The keypad's operator keys by the character they type (. / * - +); 0 for
// any other character.
std::uint16_t keypad_operator_value(char op);

// A character key, given as the character it types unshifted, or as typed,
// with the modifiers held (Shift applied here to an unshifted ASCII key).
// Answers 0 where the PC gives nothing: a character outside code page 437,
// Ctrl or Alt with a character outside ASCII, Ctrl with a key that has no
// control code.
std::uint16_t character_key_value(char32_t c, unsigned modifiers);

}  // namespace pc
