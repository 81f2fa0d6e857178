#include "png_writer.h"

#include <zlib.h>

#include <vector>

namespace screenshots {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((v >> shift) & 0xFF);
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::string& out, const char type[4], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

}  // namespace

std::string png_of_rgba(const std::uint8_t* rgba, int width, int height) {
  // Each line starts with its filter type, 0: the bytes as they are.
  std::vector<std::uint8_t> lines;
  lines.reserve(static_cast<std::size_t>(height) * (1 + width * 3));
  for (int y = 0; y < height; ++y) {
    lines.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
      lines.insert(lines.end(), p, p + 3);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(lines.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, lines.data(),
            static_cast<uLong>(lines.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  // 8 bits, RGB, deflate, the one filter method, not interlaced.
  header.append("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace screenshots
