#include "icon_files.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace favicon {
namespace {

void put_u16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// The bitmap the icon holds at one scale: its header (its height counts the
// colour rows and the mask's), the colours bottom row first as blue, green,
// red, alpha, then the 1-bit mask, all clear, its rows padded to 4 bytes.
std::string bitmap_at(const Picture& picture, int scale) {
  const int side = picture.size * scale;
  const std::size_t mask_row_bytes = static_cast<std::size_t>((side + 31) / 32 * 4);
  std::string out;
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(side));
  put_u32(out, static_cast<std::uint32_t>(side * 2));
  put_u16(out, 1);
  put_u16(out, 32);
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(side * side * 4 + mask_row_bytes * side));
  for (int i = 0; i < 4; ++i)
    put_u32(out, 0);
  for (int y = side - 1; y >= 0; --y) {
    for (int x = 0; x < side; ++x) {
      const std::uint32_t rgb =
          picture.pixels[static_cast<std::size_t>(y / scale * picture.size + x / scale)];
      put_u32(out, rgb | 0xFF000000U);
    }
  }
  out.append(mask_row_bytes * side, '\0');
  return out;
}

std::string hex_colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

}  // namespace

std::string ico_of(const Picture& picture, const std::vector<int>& scales) {
  std::vector<std::string> bitmaps;
  for (int scale : scales)
    bitmaps.push_back(bitmap_at(picture, scale));
  std::string out;
  put_u16(out, 0);
  put_u16(out, 1);  // an icon, not a cursor
  put_u16(out, static_cast<unsigned>(bitmaps.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * bitmaps.size());
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const int side = picture.size * scales[i];
    // 0 stands for 256.
    out += static_cast<char>(side & 0xFF);
    out += static_cast<char>(side & 0xFF);
    out.append(2, '\0');  // no palette
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(bitmaps[i].size());
  }
  for (const std::string& bitmap : bitmaps)
    out += bitmap;
  return out;
}

std::string svg_of(const Picture& picture) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t rgb : picture.pixels)
    ++counts[rgb];
  const std::uint32_t ground =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  const std::string side = std::to_string(picture.size);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + side + " " + side +
                    "\" shape-rendering=\"crispEdges\">\n<rect width=\"" + side + "\" height=\"" +
                    side + "\" fill=\"" + hex_colour(ground) + "\"/>\n";
  for (const auto& [rgb, count] : counts) {
    if (rgb == ground)
      continue;
    out += "<path fill=\"" + hex_colour(rgb) + "\" d=\"";
    // Each run of the colour along a row is a rectangle one pixel high.
    for (int y = 0; y < picture.size; ++y) {
      for (int x = 0; x < picture.size;) {
        const auto at = [&](int column) {
          return picture.pixels[static_cast<std::size_t>(y * picture.size + column)];
        };
        if (at(x) != rgb) {
          ++x;
          continue;
        }
        int end = x;
        while (end < picture.size && at(end) == rgb)
          ++end;
        const std::string run = std::to_string(end - x);
        out += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + run + "v1h-" + run + "z";
        x = end;
      }
    }
    out += "\"/>\n";
  }
  return out + "</svg>\n";
}

}  // namespace favicon
