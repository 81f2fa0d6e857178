// Build-time tool: the web edition's icon, an M in the colours of the
// programs' highlight bar, drawn by the glyph renderer the page uses.
//
//   favicon_tool <output directory>    writes favicon.ico and icon.svg
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/screen/screen_raster.h"
#include "icon_files.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

constexpr std::uint8_t bar_attribute = 0x1F;  // bright white on blue
constexpr int icon_size = host::cell_height;

// The glyph between two blank cells of the bar, cut square about its middle.
favicon::Picture draw_icon() {
  pc::power_on();
  pc::put_cell(0, 0, ' ', bar_attribute);
  pc::put_cell(0, 1, 'M', bar_attribute);
  pc::put_cell(0, 2, ' ', bar_attribute);
  std::vector<std::uint8_t> rgba(host::raster_bytes);
  host::draw_screen(rgba.data(), {false, true});
  favicon::Picture picture{icon_size, {}};
  const int left = host::cell_width + host::cell_width / 2 - icon_size / 2;
  for (int y = 0; y < icon_size; ++y) {
    for (int x = 0; x < icon_size; ++x) {
      const std::uint8_t* p =
          &rgba[(static_cast<std::size_t>(y) * host::raster_width + left + x) * 4];
      picture.pixels.push_back(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
  }
  return picture;
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (out.flush())
    return true;
  std::cerr << "favicon_tool: " << path.string() << ": cannot be written\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: favicon_tool <output directory>\n";
    return 2;
  }
  const std::filesystem::path output = argv[1];
  const favicon::Picture icon = draw_icon();
  // 16, 32 and 48 pixels: the tab, the bookmarks, the desktop.
  return write_file(output / "favicon.ico", favicon::ico_of(icon, {1, 2, 3})) &&
                 write_file(output / "icon.svg", favicon::svg_of(icon))
             ? 0
             : 1;
}
