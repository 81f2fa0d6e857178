// The browser's key events as BIOS key values, as the terminal gives them.
#include "host/web/browser_keys.h"

#include <gtest/gtest.h>

#include "pc/keyboard.h"

namespace {

using host::web::bios_key_of;
using host::web::BrowserKey;

struct Case {
  const char* what;
  BrowserKey event;
  std::uint16_t value;
};

TEST(BrowserKeys, BecomeTheBiosValuesOfTheSameKeys) {
  const Case cases[] = {
      {"a letter", {"a", "KeyA", false, false, false}, pc::typed_key('a')},
      {"a capital", {"A", "KeyA", true, false, false}, pc::typed_key('A')},
      {"a shifted symbol", {"!", "Digit1", true, false, false}, pc::typed_key('!')},
      {"space", {" ", "Space", false, false, false}, pc::key::space},
      {"Ctrl+A", {"a", "KeyA", false, false, true}, 0x1E01},
      {"Alt+Q", {"q", "KeyQ", false, true, false}, pc::alt_key('q')},
      {"Alt+Q as a Mac's Option types it",
       {"\xC5\x93", "KeyQ", false, true, false},
       pc::alt_key('q')},
      {"Alt+Shift+N", {"N", "KeyN", true, true, false}, pc::alt_key('n')},
      {"Escape", {"Escape", "Escape", false, false, false}, pc::key::escape},
      {"Enter", {"Enter", "Enter", false, false, false}, pc::key::enter},
      {"the keypad's Enter", {"Enter", "NumpadEnter", false, false, false}, pc::key::enter},
      {"Tab", {"Tab", "Tab", false, false, false}, pc::key::tab},
      {"Shift+Tab", {"Tab", "Tab", true, false, false}, pc::key::shift_tab},
      {"Backspace", {"Backspace", "Backspace", false, false, false}, pc::key::backspace},
      {"F10", {"F10", "F10", false, false, false}, pc::key::f10},
      {"Shift+F1", {"F1", "F1", true, false, false}, 0x5400},
      {"up", {"ArrowUp", "ArrowUp", false, false, false}, pc::key::up},
      {"Page Down", {"PageDown", "PageDown", false, false, false}, pc::key::page_down},
      {"keypad 8 with Num Lock", {"8", "Numpad8", false, false, false}, pc::key::keypad_8},
      {"keypad 2 with Num Lock", {"2", "Numpad2", false, false, false}, pc::key::keypad_2},
      {"keypad 8 without Num Lock", {"ArrowUp", "Numpad8", false, false, false}, pc::key::up},
      {"keypad plus", {"+", "NumpadAdd", false, false, false}, pc::key::keypad_plus},
      {"a code page 437 letter", {"\xC3\xA9", "KeyE", false, false, false}, 0x0082},
      {"outside code page 437", {"\xE2\x82\xAC", "KeyE", false, false, false}, 0},
      {"two characters", {"ab", "KeyA", false, false, false}, 0},
      {"a dead key", {"Dead", "Quote", false, false, false}, 0},
      {"a modifier alone", {"Shift", "ShiftLeft", true, false, false}, 0},
      {"broken UTF-8", {"\xC3", "KeyE", false, false, false}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bios_key_of(c.event), c.value) << c.what;
}

}  // namespace
