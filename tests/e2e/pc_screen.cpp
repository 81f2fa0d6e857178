// The PC's screen that a run of a program shows after some keys, from the
// scripted host, for the tests in a real terminal to hold a terminal's screen
// against:
//
//   pc_screen show  litview|appform DIR KEY...   prints its 25 rows as text
//   pc_screen check litview|appform DIR KEY...   reads `tmux capture-pane -p -e`
//       of a terminal showing it (its first 25 rows) on standard input, and
//       says each cell whose character or colour differs; status 1 if any does
//
// DIR is the run's current directory. Each KEY is MS:NAME, the key arriving
// at MS milliseconds of virtual time: a character, or up, down, enter, esc,
// space, tab. The screen is the one shown five seconds after the last key.
// Colours are compared as a 16-colour terminal shows them: the PC's sixteen
// in the terminal's own order (blue 4, cyan 6, brown 3, and so on), bright
// ones 8 up, each PC colour its own colour on the screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appform/application_driver.h"
#include "host/scripted/scripted_host.h"
#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "viewer_driver.h"

namespace {

namespace scripted = host::scripted;
constexpr int rows = pc::screen_rows;
constexpr int columns = pc::screen_columns;

std::uint16_t key_named(const std::string& name) {
  static const struct {
    const char* name;
    std::uint16_t key;
  } named[] = {{"up", pc::key::up},      {"down", pc::key::down},   {"enter", pc::key::enter},
               {"esc", pc::key::escape}, {"space", pc::key::space}, {"tab", pc::key::tab}};
  for (const auto& n : named) {
    if (name == n.name)
      return n.key;
  }
  if (name.size() == 1)
    return pc::typed_key(name[0]);
  throw std::invalid_argument("unknown key " + name);
}

// Runs the program on the keys; answers the time of the screen wanted.
std::uint64_t run(void (*entry)(), char** keys, int count) {
  scripted::reset();
  std::uint64_t last = 0;
  for (int i = 0; i < count; ++i) {
    const std::string token = keys[i];
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos)
      throw std::invalid_argument("a key is MS:NAME, not " + token);
    last = std::stoull(token.substr(0, colon));
    scripted::schedule_key(last, key_named(token.substr(colon + 1)));
  }
  const std::uint64_t shot = last + 5000;
  scripted::set_time_limit(shot + 1000);
  try {
    scripted::run(entry);
  } catch (const std::runtime_error&) {  // out of keys or time: the frames up to then count
  }
  return shot;
}

const scripted::Frame& frame_at(std::uint64_t t) {
  const scripted::Frame* found = &scripted::frames().front();
  for (const scripted::Frame& frame : scripted::frames())
    if (frame.time_ms <= t)
      found = &frame;
  return *found;
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// A cell as a terminal shows it: its character, and its colours in the
// terminal's sixteen (-1 where the foreground does not show, or not known).
struct Cell {
  char32_t character = U' ';
  int fg = -1;
  int bg = -1;
  bool blinks = false;  // shown only half the time
};

using Screen = std::vector<std::vector<Cell>>;

// The terminal's index of the PC colour a cell shows, through the palette
// and the DAC the frame had; -1 for a colour that is none of the sixteen.
int terminal_index(const scripted::Frame& frame, std::uint8_t colour) {
  constexpr std::uint8_t vga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  constexpr int terminal_order[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const pc::DacRegister& c = frame.dac[pc::machine().attribute_palette[colour]];
  for (int i = 0; i < 16; ++i) {
    if (c.red == vga[i][0] && c.green == vga[i][1] && c.blue == vga[i][2])
      return terminal_order[i];
  }
  return -1;
}

Screen pc_screen(const scripted::Frame& frame) {
  Screen screen(rows, std::vector<Cell>(columns));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::uint8_t code = frame.character(r, c);
      const std::uint8_t attribute = frame.attribute(r, c);
      Cell& cell = screen[r][c];
      cell.fg = terminal_index(frame, attribute & 0x0F);
      cell.bg = terminal_index(frame, (attribute >> 4) & 0x07);
      cell.blinks = (attribute & 0x80) != 0;
      if (pc::cp437_blank(code) || cell.fg == cell.bg)
        cell.fg = -1;
      else
        cell.character = pc::cp437_to_unicode(code);
    }
  }
  return screen;
}

// SGR parameters as tmux writes them in a capture: the sixteen colours in
// either form, 256 colours, resets; the rest (bold, blink) left alone.
void take_sgr(const std::vector<int>& p, int& fg, int& bg) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      fg = bg = -1;
    } else if (v >= 30 && v <= 37) {
      fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      fg = v - 90 + 8;
    } else if (v >= 40 && v <= 47) {
      bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      bg = v - 100 + 8;
    } else if (v == 39) {
      fg = -1;
    } else if (v == 49) {
      bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? fg : bg) = p[i + 2] < 16 ? p[i + 2] : -1;
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      (v == 38 ? fg : bg) = -1;
      i += 4;
    }
  }
}

Screen captured_screen(std::istream& in) {
  Screen screen(rows, std::vector<Cell>(columns));
  int fg = -1, bg = -1;
  std::string line;
  for (int r = 0; r < rows && std::getline(in, line); ++r) {
    int c = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t j = i + 2;
        std::vector<int> p(1, 0);
        for (; j < line.size() && (line[j] < 0x40 || line[j] > 0x7E); ++j) {
          if (line[j] == ';' || line[j] == ':')
            p.push_back(0);
          else if (line[j] >= '0' && line[j] <= '9')
            p.back() = p.back() * 10 + (line[j] - '0');
        }
        if (j < line.size() && line[j] == 'm')
          take_sgr(p, fg, bg);
        i = j + 1;
        continue;
      }
      std::size_t at = i;
      const std::optional<char32_t> ch = pc::next_utf8_character(line, at);
      i = at > i ? at : i + 1;
      if (c < columns)
        screen[r][c++] = Cell{ch.value_or(U'?'), fg, bg, false};
    }
    for (; c < columns; ++c)  // tmux leaves out the blanks at a line's end
      screen[r][c] = Cell{U' ', fg, bg, false};
  }
  return screen;
}

std::string row_text(const Screen& screen, int r) {
  std::string text;
  for (const Cell& cell : screen[r])
    text += utf8(cell.character);
  return text;
}

int check(const Screen& pc, const Screen& shown) {
  int differences = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& want = pc[r][c];
      const Cell& got = shown[r][c];
      const bool blank = got.character == U' ';
      const bool character_ok =
          got.character == want.character || (want.blinks && blank && want.fg >= 0);
      const bool fg_ok = want.fg < 0 || blank || got.fg == want.fg;
      if (character_ok && fg_ok && got.bg == want.bg)
        continue;
      if (++differences <= 20) {
        std::printf(
            "row %d column %d: the PC shows '%s' in %d on %d, the terminal '%s' in %d on %d\n",
            r + 1, c + 1, utf8(want.character).c_str(), want.fg, want.bg,
            utf8(got.character).c_str(), got.fg, got.bg);
      }
    }
  }
  if (differences > 0) {
    std::printf("%d cells differ. The PC's screen, then the terminal's:\n", differences);
    for (int r = 0; r < rows; ++r)
      std::printf("%s | %s\n", row_text(pc, r).c_str(), row_text(shown, r).c_str());
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "show") != 0 && std::strcmp(argv[1], "check") != 0) ||
      (std::strcmp(argv[2], "litview") != 0 && std::strcmp(argv[2], "appform") != 0)) {
    std::fprintf(stderr, "usage: pc_screen show|check litview|appform DIR MS:KEY...\n");
    return 2;
  }
  if (chdir(argv[3]) != 0) {
    std::perror(argv[3]);
    return 2;
  }
  try {
    const std::uint64_t shot =
        run(std::strcmp(argv[2], "litview") == 0 ? viewer::run_viewer : appform::entry, argv + 4,
            argc - 4);
    const Screen pc = pc_screen(frame_at(shot));
    if (std::strcmp(argv[1], "show") == 0) {
      for (int r = 0; r < rows; ++r)
        std::printf("%s\n", row_text(pc, r).c_str());
      return 0;
    }
    return check(pc, captured_screen(std::cin));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pc_screen: %s\n", e.what());
    return 2;
  }
}
