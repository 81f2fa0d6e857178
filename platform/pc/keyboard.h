// The BIOS keyboard buffer. Keys enter from the host and leave through
// interrupt 16h (and the FOSSIL keyboard functions on 14h).
#pragma once

#include <cstdint>

namespace pc {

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
