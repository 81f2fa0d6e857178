// The CRC-32 that zip records of each file, to tell damaged data.
#pragma once

#include <cstdint>
#include <span>

namespace pack::zip {

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace pack::zip
