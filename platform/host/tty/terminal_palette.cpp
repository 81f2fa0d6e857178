#include "host/tty/terminal_palette.h"

#include <initializer_list>

#include "host/tty/frame_encoder.h"

namespace host::tty {
namespace {

constexpr std::uint32_t most_of(int digits) {
  return (1u << (4 * digits)) - 1;
}

int hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads a decimal number of at most two digits from text[at, end).
bool read_index(const std::uint8_t* text, std::size_t& at, std::size_t end, int& index) {
  index = 0;
  const std::size_t first = at;
  while (at < end && text[at] >= '0' && text[at] <= '9' && at - first < 2)
    index = index * 10 + (text[at++] - '0');
  return at > first;
}

// The fewest digits, the same for all three components, in which the colour
// is said exactly, or 0 when no count suits them all.
int fewest_digits(const PaletteColour& colour) {
  for (int digits = 1; digits <= 4; ++digits) {
    bool exact = true;
    for (int k = 0; k < 3; ++k) {
      const std::uint64_t scaled = std::uint64_t{colour.value[k]} * most_of(digits);
      exact = exact && scaled % most_of(colour.digits[k]) == 0;
    }
    if (exact)
      return digits;
  }
  return 0;
}

char* put_hex(char* p, std::uint32_t value, int digits) {
  constexpr char hex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    *p++ = hex[(value >> shift) & 0xF];
  return p;
}

// "rgb:R/G/B" in as few digits as say the colour exactly.
char* put_colour(char* p, const PaletteColour& colour) {
  const int digits = fewest_digits(colour);
  p = put_text(p, "rgb:");
  for (int k = 0; k < 3; ++k) {
    if (k > 0)
      *p++ = '/';
    if (digits == 0) {  // components of counts no one count suits, as they came
      p = put_hex(p, colour.value[k], colour.digits[k]);
    } else {
      const std::uint64_t scaled =
          std::uint64_t{colour.value[k]} * most_of(digits) / most_of(colour.digits[k]);
      p = put_hex(p, static_cast<std::uint32_t>(scaled), digits);
    }
  }
  return p;
}

char* put_pair(char* p, bool first, int index, const PaletteColour& colour) {
  if (!first)
    *p++ = ';';
  p = put_number(p, static_cast<unsigned>(index));
  *p++ = ';';
  return put_colour(p, colour);
}

}  // namespace

bool parse_palette_answer(const std::uint8_t* text, std::size_t length, int& index,
                          PaletteColour& colour) {
  constexpr char head[] = "4;";
  constexpr char model[] = "rgb:";
  std::size_t at = 0;
  for (const char c : {head[0], head[1]}) {
    if (at >= length || text[at++] != c)
      return false;
  }
  if (!read_index(text, at, length, index) || index >= 16 || at >= length || text[at++] != ';')
    return false;
  for (std::size_t k = 0; k < sizeof model - 1; ++k) {
    if (at >= length || text[at++] != model[k])
      return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && (at >= length || text[at++] != '/'))
      return false;
    std::uint32_t value = 0;
    int digits = 0;
    for (int d; at < length && (d = hex_digit(text[at])) >= 0; ++at) {
      if (++digits > 4)
        return false;
      value = value << 4 | static_cast<std::uint32_t>(d);
    }
    if (digits == 0)
      return false;
    colour.value[k] = static_cast<std::uint16_t>(value);
    colour.digits[k] = static_cast<std::uint8_t>(digits);
  }
  return at == length;
}

PaletteColour colour_of_dac(const std::uint8_t rgb[3]) {
  PaletteColour colour{};
  for (int k = 0; k < 3; ++k) {
    // The 8-bit intensity is 255/63 of the component, rounded down, so that
    // rounding 63/255 of it gives the component back.
    const unsigned component = (rgb[k] * 63u + 127u) / 255u;
    colour.value[k] = static_cast<std::uint16_t>(component * (most_of(3) / 63));
    colour.digits[k] = 3;
  }
  return colour;
}

char* put_palette(char* p, const std::uint8_t rgb[16][3], std::uint16_t colours) {
  if (colours == 0)
    return p;
  p = put_text(p, "\x1b]4;");
  bool first = true;
  for (std::uint8_t c = 0; c < 16; ++c) {
    if ((colours >> c & 1) == 0)
      continue;
    p = put_pair(p, first, terminal_index(c), colour_of_dac(rgb[c]));
    first = false;
  }
  return put_text(p, "\x1b\\");
}

char* put_palette_restore(char* p, const UserPalette& palette, std::uint16_t colours) {
  if (colours == 0)
    return p;
  p = put_text(p, "\x1b]104");
  for (int i = 0; i < 16; ++i) {
    if ((colours >> i & 1) != 0) {
      *p++ = ';';
      p = put_number(p, static_cast<unsigned>(i));
    }
  }
  p = put_text(p, "\x1b\\");
  const std::uint16_t known = colours & palette.answered;
  if (known == 0)
    return p;
  p = put_text(p, "\x1b]4;");
  bool first = true;
  for (int i = 0; i < 16; ++i) {
    if ((known >> i & 1) == 0)
      continue;
    p = put_pair(p, first, i, palette.colours[i]);
    first = false;
  }
  return put_text(p, "\x1b\\");
}

}  // namespace host::tty
