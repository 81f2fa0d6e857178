#include "pc/keyboard.h"

#include "host/host.h"
#include "pc/machine.h"

namespace pc {
namespace {

KeyboardBuffer& buffer() {
  return machine().keyboard;
}

}  // namespace

bool push_key(std::uint16_t key) {
  KeyboardBuffer& b = buffer();
  if (b.count == keyboard_capacity)
    return false;
  b.keys[(b.head + b.count) % keyboard_capacity] = key;
  ++b.count;
  return true;
}

bool key_waiting() {
  return buffer().count != 0;
}

std::uint16_t peek_key() {
  return buffer().keys[buffer().head];
}

std::uint16_t take_key() {
  KeyboardBuffer& b = buffer();
  const std::uint16_t key = b.keys[b.head];
  b.head = (b.head + 1) % keyboard_capacity;
  --b.count;
  return key;
}

void clear_keys() {
  buffer().head = 0;
  buffer().count = 0;
}

std::uint16_t wait_key() {
  while (!key_waiting())
    host::wait_for_input();
  return take_key();
}

}  // namespace pc
