// Text as the bytes it is made of: the PC's console, standard output and
// files take bytes, and a program's texts are code page 437 characters; and
// numbers as the PC's files hold them, the low byte first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::uint16_t little_endian_16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t little_endian_32(const std::uint8_t* bytes) {
  return little_endian_16(bytes) | std::uint32_t{little_endian_16(bytes + 2)} << 16;
}

}  // namespace pc
