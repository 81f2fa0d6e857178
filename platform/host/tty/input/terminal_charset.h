// The character set the terminal reads: UTF-8 for today's terminals, code
// page 437 bytes for BBS terminals, SyncTERM and its kin. Each cell's glyph
// goes out in it; typed bytes come in in it.
#pragma once

#include <cstdint>

#include "host/tty/output/cell_look.h"

namespace host::tty {

enum class Charset : std::uint8_t { utf8, cp437 };

// How glyphs go to a terminal that reads `charset`. A code page 437 terminal
// draws most control codes as their glyphs, but acts on a few; those are
// drawn as the nearest glyph it draws.
GlyphEncoding glyph_encoding(Charset charset);

}  // namespace host::tty
