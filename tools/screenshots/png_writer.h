// A PNG file of 8-bit RGB pixels, compressed with zlib.
#pragma once

#include <cstdint>
#include <string>

namespace screenshots {

// The PNG of a `width` x `height` picture given as RGBA bytes (alpha is
// dropped).
std::string png_of_rgba(const std::uint8_t* rgba, int width, int height);

}  // namespace screenshots
