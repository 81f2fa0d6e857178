// A small square picture as the files a browser takes for a site's icon: a
// Windows icon of 32-bit bitmaps at whole multiples of its size, and an SVG
// of its pixels as squares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace favicon {

struct Picture {
  int size;                           // pixels a side
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row from the top left
};

// The .ico file: the picture at each of `scales` (each scaled picture at most
// 256 pixels a side), opaque.
std::string ico_of(const Picture& picture, const std::vector<int>& scales);

// The .svg file: the picture's most common colour as the ground, each other
// colour one path of its pixels, drawn with crisp edges at any size.
std::string svg_of(const Picture& picture);

}  // namespace favicon
