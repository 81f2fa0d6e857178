#include "host/tty/input/terminal_charset.h"

namespace host::tty {
namespace {

struct StandIn {
  std::uint8_t code;
  std::uint8_t drawn_as;
};

// The control codes a code page 437 terminal acts on (CTerm's NUL, BEL, BS,
// HT, LF, FF, CR and ESC; ANSI.SYS's are among them), and the glyph each is
// drawn with instead.
constexpr StandIn stand_ins[] = {
    {0x00, ' '},   // blank
    {0x07, 0xF9},  // bullet: the small bullet
    {0x08, 0xDB},  // inverse bullet: the full block
    {0x09, 'o'},   // circle
    {0x0A, 0xDB},  // inverse circle: the full block
    {0x0C, 0x0B},  // female sign: the male sign
    {0x0D, 0x0E},  // note: the double note
    {0x1B, 0x11},  // left arrow: the left pointer
};

pc::Utf8Glyph cp437_glyph(std::uint8_t code) {
  for (const StandIn& s : stand_ins) {
    if (s.code == code)
      return {{static_cast<char>(s.drawn_as)}, 1};
  }
  return {{static_cast<char>(code)}, 1};
}

}  // namespace

GlyphEncoding glyph_encoding(Charset charset) {
  return charset == Charset::cp437 ? cp437_glyph : pc::cp437_to_utf8;
}

}  // namespace host::tty
