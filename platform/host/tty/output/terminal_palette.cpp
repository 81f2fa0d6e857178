#include "host/tty/output/terminal_palette.h"

#include <initializer_list>
#include <span>

#include "host/tty/output/frame_encoder.h"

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

// The fewest digits, two at least and the same for all three components,
// in which the colour is said exactly; four, the closest, when no count is
// exact for all.
int fewest_digits(const PaletteColour& colour) {
  for (int digits = 2; digits < 4; ++digits) {
    bool exact = true;
    for (int k = 0; k < 3; ++k) {
      const std::uint64_t scaled = std::uint64_t{colour.value[k]} * most_of(digits);
      exact = exact && scaled % most_of(colour.digits[k]) == 0;
    }
    if (exact)
      return digits;
  }
  return 4;
}

char* put_hex(char* p, std::uint32_t value, int digits) {
  constexpr char hex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    *p++ = hex[(value >> shift) & 0xF];
  return p;
}

// A component in `digits` digits, rounded where it is not exact.
std::uint32_t scaled_to(std::uint16_t value, int from_digits, int digits) {
  const std::uint64_t from = most_of(from_digits);
  return static_cast<std::uint32_t>((std::uint64_t{value} * most_of(digits) + from / 2) / from);
}

// "rgb:R/G/B" in as few digits as say the colour, two at least: some
// terminals (mlterm) take no fewer.
char* put_colour(char* p, const PaletteColour& colour) {
  const int digits = fewest_digits(colour);
  p = put_text(p, "rgb:");
  for (int k = 0; k < 3; ++k) {
    if (k > 0)
      *p++ = '/';
    p = put_hex(p, scaled_to(colour.value[k], colour.digits[k], digits), digits);
  }
  return p;
}

PaletteColour colour_of_rgb(const std::uint8_t rgb[3]) {
  return {{rgb[0], rgb[1], rgb[2]}, {2, 2, 2}};
}

// The pairs of one set: "INDEX;rgb:..." joined by ';'.
struct Pair {
  int index;
  PaletteColour colour;
};

// The pairs in `form`: several in an OSC 4, or each in its own. Several
// are at most seven, fifteen parameters with the 4: alacritty's parser
// drops a sequence of more than sixteen whole.
constexpr std::size_t most_pairs_in_sequence = 7;

char* put_pairs(char* p, std::span<const Pair> pairs, PaletteForm form) {
  const std::size_t in_sequence = form == PaletteForm::single ? 1 : most_pairs_in_sequence;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const bool first = i % in_sequence == 0;
    p = put_text(p, first ? "\x1b]4;" : ";");
    p = put_number(p, static_cast<unsigned>(pairs[i].index));
    *p++ = ';';
    p = put_colour(p, pairs[i].colour);
    if (i + 1 == pairs.size() || (i + 1) % in_sequence == 0)
      p = put_text(p, "\x1b\\");
  }
  return p;
}

// Whether the terminal's answer is the colour of `rgb`, 8 bits a component.
bool shows(const PaletteColour& colour, const std::uint8_t rgb[3]) {
  for (int k = 0; k < 3; ++k) {
    if (colour.digits[k] == 0 || scaled_to(colour.value[k], colour.digits[k], 2) != rgb[k])
      return false;
  }
  return true;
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

char* put_palette(char* p, const std::uint8_t rgb[16][3], std::uint16_t colours, PaletteForm form) {
  Pair pairs[16];
  std::size_t count = 0;
  for (std::uint8_t c = 0; c < 16; ++c) {
    if ((colours >> c & 1) != 0)
      pairs[count++] = {terminal_index(c), colour_of_rgb(rgb[c])};
  }
  return put_pairs(p, {pairs, count}, form);
}

// The probe's colours of `probes` set in `form`, then asked in one sequence.
char* put_probe_step(char* p, std::span<const ProbeColour> probes, PaletteForm form) {
  Pair pairs[probe_count];
  std::size_t count = 0;
  for (const ProbeColour& probe : probes)
    pairs[count++] = {probe.index, colour_of_rgb(probe.rgb)};
  p = put_pairs(p, {pairs, count}, form);
  p = put_text(p, "\x1b]4;");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0)
      *p++ = ';';
    p = put_number(p, probes[i].index);
    p = put_text(p, ";?");
  }
  return put_text(p, "\x1b\\");
}

char* put_palette_probe(char* p) {
  const std::span<const ProbeColour> probes(probe_colours);
  p = put_probe_step(p, probes.first(1), PaletteForm::single);
  return put_probe_step(p, probes.subspan(1), PaletteForm::several);
}

void take_palette_answer(UserPalette& user, ProbeAnswers& probe, int index,
                         const PaletteColour& colour) {
  const auto bit = static_cast<std::uint16_t>(1u << index);
  if ((user.answered & bit) == 0) {
    user.colours[index] = colour;
    user.answered = static_cast<std::uint16_t>(user.answered | bit);
  } else if (probe.count < probe_count && probe_colours[probe.count].index == index) {
    probe.colours[probe.count++] = colour;
  }
}

bool probed_form(const ProbeAnswers& probe, PaletteForm& form) {
  const auto showed = [&](std::size_t i) {
    return i < probe.count && shows(probe.colours[i], probe_colours[i].rgb);
  };
  if (showed(1) && showed(2))
    form = PaletteForm::several;
  else if (showed(0))
    form = PaletteForm::single;
  else
    return false;
  return true;
}

char* put_palette_restore(char* p, const UserPalette& palette, std::uint16_t colours,
                          PaletteForm form) {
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
  Pair pairs[16];
  std::size_t count = 0;
  for (int i = 0; i < 16; ++i) {
    if ((colours & palette.answered) >> i & 1)
      pairs[count++] = {i, palette.colours[i]};
  }
  return put_pairs(p, {pairs, count}, form);
}

}  // namespace host::tty
