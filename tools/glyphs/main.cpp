// Build-time tool: the glyph atlas of the PC's screen, code page 437 in 8x16
// cells, checked whole and written as C++.
//
//   glyph_atlas_tool <console font .psf> <drawn glyphs .txt> <output .cpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "drawn_glyphs.h"
#include "glyph_atlas.h"
#include "psf_font.h"

namespace {

bool read_bytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream input(path, std::ios::binary);
  if (!input)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(input), {});
  return !input.bad();
}

int fail(const std::string& path, const std::string& what) {
  std::cerr << "glyph_atlas_tool: " << path << ": " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: glyph_atlas_tool <font.psf> <drawn_glyphs.txt> <output.cpp>\n";
    return 2;
  }
  std::vector<std::uint8_t> font_bytes, drawn_bytes;
  if (!read_bytes(argv[1], font_bytes))
    return fail(argv[1], "cannot be read");
  if (!read_bytes(argv[2], drawn_bytes))
    return fail(argv[2], "cannot be read");
  glyphs::PsfFont font;
  if (std::string error = glyphs::read_psf(font_bytes, font); !error.empty())
    return fail(argv[1], error);
  std::map<char32_t, glyphs::Glyph> drawn;
  if (std::string error =
          glyphs::read_drawn_glyphs({drawn_bytes.begin(), drawn_bytes.end()}, drawn);
      !error.empty())
    return fail(argv[2], error);
  glyphs::Atlas atlas{};
  if (std::string error = glyphs::build_atlas(drawn, font, atlas); !error.empty())
    return fail(argv[1], error);
  const std::string temporary = std::string(argv[3]) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << glyphs::atlas_source(atlas);
    if (!out.flush())
      return fail(temporary, "cannot be written");
  }
  std::error_code error;
  std::filesystem::rename(temporary, argv[3], error);
  return error ? fail(argv[3], error.message()) : 0;
}
