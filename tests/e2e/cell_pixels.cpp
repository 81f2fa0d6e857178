// Reads the colours of a terminal's cells from a screenshot of the X screen
// in xwd's format (`xwd -root -silent`), for the tests in real terminal
// emulators:
//
//   cell_pixels check LEFT TOP WIDTH HEIGHT CELL...   with the image on standard input
//       CELL is ROW,COLUMN,BACKGROUND,FOREGROUND (rows and columns from 1,
//       colours RRGGBB, FOREGROUND - for none): the cell's box is WIDTH by
//       HEIGHT pixels at LEFT + (COLUMN-1)*WIDTH, TOP + (ROW-1)*HEIGHT. Its
//       background is the colour of most of its pixels, its foreground the
//       pixel farthest from that (a glyph's fully covered pixel, however its
//       edges are smoothed). Says each cell that differs by more than 2 in a
//       component; status 1 if any does.
//   cell_pixels box RRGGBB      with the image on standard input
//       prints "x y width height", the smallest box that holds every pixel
//       of that colour; status 1 when there is none.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Colour = std::uint32_t;  // 0xRRGGBB

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;
  Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t big_endian(const std::string& data, std::size_t at) {
  if (at + 4 > data.size())
    throw std::runtime_error("the image ends in its header");
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k)
    v = v << 8 | static_cast<std::uint8_t>(data[at + k]);
  return v;
}

int shift_of(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// A true-colour image of 24 or 32 bits a pixel, as xwd writes an X screen of
// depth 24: a header of big-endian words, the colour map, then the rows.
Image read_xwd(const std::string& data) {
  enum {
    header_size,
    pixmap_format = 2,
    pixmap_width = 4,
    pixmap_height,
    byte_order = 7,
    bits_per_pixel = 11,
    bytes_per_line,
    red_mask = 14,
    green_mask,
    blue_mask,
    ncolors = 19,
  };
  const auto word = [&](int field) {
    return big_endian(data, 4 * static_cast<std::size_t>(field));
  };
  constexpr std::uint32_t z_pixmap = 2;
  const std::uint32_t bits = word(bits_per_pixel);
  if (word(pixmap_format) != z_pixmap || (bits != 24 && bits != 32))
    throw std::runtime_error("not a true-colour image of 24 or 32 bits a pixel");
  Image image;
  image.width = static_cast<int>(word(pixmap_width));
  image.height = static_cast<int>(word(pixmap_height));
  const std::size_t line = word(bytes_per_line);
  const std::size_t start = word(header_size) + 12 * std::size_t{word(ncolors)};
  if (data.size() < start + line * image.height || line * 8 < std::size_t{bits} * image.width)
    throw std::runtime_error("the image is cut short");
  const std::uint32_t masks[3] = {word(red_mask), word(green_mask), word(blue_mask)};
  const bool lsb_first = word(byte_order) == 0;
  const std::size_t bytes = bits / 8;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = start + y * line + x * bytes;
      std::uint32_t raw = 0;
      for (std::size_t k = 0; k < bytes; ++k) {
        const std::uint32_t b = static_cast<std::uint8_t>(data[at + k]);
        raw |= lsb_first ? b << (8 * k) : b << (8 * (bytes - 1 - k));
      }
      Colour c = 0;
      for (const std::uint32_t mask : masks)
        c = c << 8 | (((raw & mask) >> shift_of(mask)) & 0xFF);
      image.pixels.push_back(c);
    }
  }
  return image;
}

int component(Colour c, int k) {
  return static_cast<int>(c >> (16 - 8 * k) & 0xFF);
}

int distance(Colour a, Colour b) {
  int most = 0;
  for (int k = 0; k < 3; ++k)
    most = std::max(most, std::abs(component(a, k) - component(b, k)));
  return most;
}

Colour parse_colour(const std::string& text) {
  std::size_t used = 0;
  const unsigned long v = std::stoul(text, &used, 16);
  if (text.size() != 6 || used != 6)
    throw std::invalid_argument("not a colour RRGGBB: " + text);
  return static_cast<Colour>(v);
}

std::string hex(Colour c) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c));
  return text;
}

struct Look {
  Colour background;
  Colour foreground;  // the background where nothing is drawn on it
};

Look look_of(const Image& image, int left, int top, int width, int height) {
  std::map<Colour, int> counts;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      ++counts[image.at(x, y)];
  Look look{};
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      look.background = colour;
    }
  }
  look.foreground = look.background;
  for (const auto& entry : counts) {
    if (distance(entry.first, look.background) > distance(look.foreground, look.background))
      look.foreground = entry.first;
  }
  return look;
}

int check(const Image& image, char** args, int count) {
  if (count < 4)
    throw std::invalid_argument("check needs LEFT TOP WIDTH HEIGHT");
  const int left = std::stoi(args[0]), top = std::stoi(args[1]);
  const int width = std::stoi(args[2]), height = std::stoi(args[3]);
  constexpr int tolerance = 2;
  int differing = 0;
  for (int i = 4; i < count; ++i) {
    const std::string cell = args[i];
    const std::size_t a = cell.find(','), b = cell.find(',', a + 1), c = cell.find(',', b + 1);
    if (c == std::string::npos)
      throw std::invalid_argument("a cell is ROW,COLUMN,BACKGROUND,FOREGROUND, not " + cell);
    const int row = std::stoi(cell.substr(0, a)), column = std::stoi(cell.substr(a + 1, b - a - 1));
    const int x = left + (column - 1) * width, y = top + (row - 1) * height;
    if (row < 1 || column < 1 || x + width > image.width || y + height > image.height)
      throw std::invalid_argument("cell " + cell + " is outside the image");
    const Look look = look_of(image, x, y, width, height);
    const std::string foreground = cell.substr(c + 1);
    const bool bad_background =
        distance(look.background, parse_colour(cell.substr(b + 1, 6))) > tolerance;
    const bool bad_foreground =
        foreground != "-" && distance(look.foreground, parse_colour(foreground)) > tolerance;
    if (bad_background || bad_foreground) {
      std::cout << "cell " << row << "," << column << ": background " << hex(look.background)
                << ", foreground "
                << (look.foreground == look.background ? "none" : hex(look.foreground))
                << "; expected " << cell.substr(b + 1) << "\n";
      ++differing;
    }
  }
  return differing == 0 ? 0 : 1;
}

int box(const Image& image, const std::string& colour_text) {
  const Colour colour = parse_colour(colour_text);
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == colour) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0)
    return 1;
  std::cout << x0 << " " << y0 << " " << x1 - x0 + 1 << " " << y1 - y0 + 1 << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 3)
      throw std::invalid_argument("usage: cell_pixels check|box ARGS... < image.xwd");
    const std::string data{std::istreambuf_iterator<char>(std::cin), {}};
    const Image image = read_xwd(data);
    const std::string mode = argv[1];
    if (mode == "check")
      return check(image, argv + 2, argc - 2);
    if (mode == "box" && argc == 3)
      return box(image, argv[2]);
    throw std::invalid_argument("usage: cell_pixels check|box ARGS... < image.xwd");
  } catch (const std::exception& e) {
    std::cerr << "cell_pixels: " << e.what() << "\n";
    return 2;
  }
}
