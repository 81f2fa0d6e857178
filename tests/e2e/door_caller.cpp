// A caller of a door for the tests, with libvterm as its terminal: calls
// 127.0.0.1:PORT by telnet and plays a BBS terminal there, reading code page
// 437 and answering as SyncTERM does, while the test drives it by lines on
// standard input:
//
//   door_caller PORT
//     keys TEXT   types TEXT, UTF-8, as code page 437; \r, \t, \e and \\ stand
//                 for CR, Tab, ESC and \ itself
//     screen      prints the screen's 25 rows as `tmux capture-pane -p -e`
//                 does (each colour change as SGR 38;5;N and 48;5;N), then "."
//     hang up     drops the call and ends
//
// It ends when standard input does; the screen stays after the door ends the call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "pc/cp437.h"

namespace {

constexpr int rows = 25;
constexpr int columns = 80;
constexpr unsigned char iac = 255;

struct Caller {
  int socket = -1;
  VTerm* vt = nullptr;
  bool bright_backgrounds = false;  // the blink attribute gives them, as SyncTERM's mode does
  // Telnet: where a command stands across reads.
  enum class Telnet { data, command, option, subnegotiation, subnegotiation_iac } telnet{};
  std::string pending;  // a CSI sequence being read, for the modes libvterm does not know
};

void send_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t written = write(fd, p, n);
    if (written <= 0)
      return;
    p += written;
    n -= static_cast<std::size_t>(written);
  }
}

// libvterm's answers go to the door, its device attributes as SyncTERM's.
void on_output(const char* s, std::size_t length, void* user) {
  auto& caller = *static_cast<Caller*>(user);
  const std::string answer(s, length);
  if (answer.rfind("\x1b[?", 0) == 0 && answer.back() == 'c') {
    const std::string cterm = "\x1b[=67;84;101;114;109;1;332c";
    send_all(caller.socket, cterm.data(), cterm.size());
    return;
  }
  send_all(caller.socket, s, length);
}

// SyncTERM's mode 33 makes blinking cells' backgrounds bright; libvterm
// keeps the blink, which the screen then shows as that.
void note_mode(Caller& caller, unsigned char b) {
  if (b == 0x1b) {
    caller.pending = "\x1b";
  } else if (!caller.pending.empty()) {
    caller.pending += static_cast<char>(b);
    if (b >= 0x40 && caller.pending.size() > 2) {
      if (caller.pending == "\x1b[?33h")
        caller.bright_backgrounds = true;
      else if (caller.pending == "\x1b[?33l")
        caller.bright_backgrounds = false;
      caller.pending.clear();
    }
  }
}

// The door's bytes: telnet's commands taken out, code page 437 made UTF-8
// for libvterm.
void receive(Caller& caller, const unsigned char* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    switch (caller.telnet) {
      case Caller::Telnet::data:
        if (b == iac) {
          caller.telnet = Caller::Telnet::command;
          continue;
        }
        break;
      case Caller::Telnet::command:
        if (b == iac) {
          caller.telnet = Caller::Telnet::data;
          break;  // a doubled 255 is the byte
        }
        caller.telnet = b == 250   ? Caller::Telnet::subnegotiation
                        : b >= 251 ? Caller::Telnet::option
                                   : Caller::Telnet::data;
        continue;
      case Caller::Telnet::option:
        caller.telnet = Caller::Telnet::data;
        continue;
      case Caller::Telnet::subnegotiation:
        if (b == iac)
          caller.telnet = Caller::Telnet::subnegotiation_iac;
        continue;
      case Caller::Telnet::subnegotiation_iac:
        caller.telnet = b == 240 ? Caller::Telnet::data : Caller::Telnet::subnegotiation;
        continue;
    }
    note_mode(caller, b);
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      const pc::Utf8Glyph glyph = pc::cp437_to_utf8(b);
      text.append(reinterpret_cast<const char*>(glyph.bytes), glyph.length);
    }
  }
  vterm_input_write(caller.vt, text.data(), text.size());
}

// One of the sixteen, or -1 for the default and any other.
int colour_index(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16 ? colour.indexed.idx : -1;
}

void print_screen(const Caller& caller) {
  VTermScreen* screen = vterm_obtain_screen(caller.vt);
  for (int row = 0; row < rows; ++row) {
    std::string line;
    int fg = -2;
    int bg = -2;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, {row, column}, &cell);
      const int cell_fg = colour_index(cell.fg);
      int cell_bg = colour_index(cell.bg);
      if (caller.bright_backgrounds && cell.attrs.blink && cell_bg >= 0 && cell_bg < 8)
        cell_bg += 8;
      if (cell_fg != fg || cell_bg != bg) {
        line += "\x1b[0";
        if (cell_fg >= 0)
          line += ";38;5;" + std::to_string(cell_fg);
        if (cell_bg >= 0)
          line += ";48;5;" + std::to_string(cell_bg);
        line += "m";
        fg = cell_fg;
        bg = cell_bg;
      }
      char32_t c = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      char utf8[4];
      int n = 0;
      if (c < 0x80) {
        utf8[n++] = static_cast<char>(c);
      } else if (c < 0x800) {
        utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
        utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
      }
      line.append(utf8, static_cast<std::size_t>(n));
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf(".\n");
  std::fflush(stdout);
}

// What typing `text` sends: its escapes, and its characters in code page 437.
std::string typed(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      out += next == 'r' ? '\r' : next == 't' ? '\t' : next == 'e' ? '\x1b' : next;
      i += 2;
      continue;
    }
    const std::optional<char32_t> c = pc::next_utf8_character(text, i);
    const int code = c ? pc::unicode_to_cp437(*c) : -1;
    if (!c)
      ++i;
    if (code >= 0)
      out += static_cast<char>(code);
  }
  return out;
}

// Acts on one line of the test's; false once the call is to end.
bool command(Caller& caller, const std::string& line) {
  if (line.rfind("keys ", 0) == 0) {
    const std::string keys = typed(line.substr(5));
    send_all(caller.socket, keys.data(), keys.size());
  } else if (line == "screen") {
    print_screen(caller);
  } else if (line == "hang up") {
    return false;
  } else {
    std::fprintf(stderr, "door_caller: unknown command '%s'\n", line.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: door_caller PORT\n");
    return 2;
  }
  Caller caller;
  caller.socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(caller.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("door_caller: connect");
    return 2;
  }
  caller.vt = vterm_new(rows, columns);
  vterm_set_utf8(caller.vt, 1);
  vterm_output_set_callback(caller.vt, on_output, &caller);
  vterm_state_set_bold_highbright(vterm_obtain_state(caller.vt), 1);
  VTermScreen* screen = vterm_obtain_screen(caller.vt);
  vterm_screen_reset(screen, 1);
  std::string line;
  bool call_on = true;
  for (;;) {
    pollfd fds[2] = {{call_on ? caller.socket : -1, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
      continue;
    if (fds[0].revents != 0) {
      unsigned char bytes[4096];
      const ssize_t n = read(caller.socket, bytes, sizeof bytes);
      if (n > 0)
        receive(caller, bytes, static_cast<std::size_t>(n));
      else
        call_on = false;
    }
    if (fds[1].revents != 0) {
      char c = 0;
      if (read(STDIN_FILENO, &c, 1) != 1)
        break;
      if (c != '\n') {
        line += c;
      } else if (!command(caller, line)) {
        break;
      } else {
        line.clear();
      }
    }
  }
  vterm_free(caller.vt);
  close(caller.socket);
  return 0;
}
