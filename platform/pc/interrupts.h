// Software interrupts of the emulated PC: BIOS video (10h), FOSSIL keyboard
// functions (14h), BIOS keyboard (16h) and DOS (21h).
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t carry_flag = 0x0001;
inline constexpr std::uint16_t zero_flag = 0x0040;

// The register record of a software interrupt call. `address` stands for the
// far pointer a call passes in DS:DX or ES:DX (a DAC table, a file name, a
// write buffer): the emulated PC has no real-mode memory, so the caller's
// table is reached by its host address.
struct Registers {
  std::uint16_t ax;
  std::uint16_t bx;
  std::uint16_t cx;
  std::uint16_t dx;
  std::uint16_t flags;
  std::uint8_t* address;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  bool carry() const { return (flags & carry_flag) != 0; }
};

// Issues interrupt `number` with the registers in `regs` and leaves the
// results there. A function the emulated PC does not know changes nothing.
void call_interrupt(std::uint8_t number, Registers& regs);

}  // namespace pc
