// Text as the bytes it is made of: the PC's console, standard output and
// files take bytes, and a program's texts are code page 437 characters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace pc
