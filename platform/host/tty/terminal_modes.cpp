#include "host/tty/terminal_modes.h"

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstring>

#include "host/tty/frame_encoder.h"
#include "host/tty/held_signals.h"
#include "host/tty/terminal_device.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

struct ModeBytes {
  const char* set;
  const char* undo;
};

// Set in this order, undone in reverse.
constexpr ModeBytes mode_bytes[] = {
    {"\x1b[?1049h", "\x1b[?1049l"},
    {"\x1b[?7l\x1b[?2004h\x1b[?25l", "\x1b[?2004l\x1b[?7h\x1b[?25h"},
    {"\x1b[>1u", "\x1b[<u"},
    {"\x1b[?1036h", "\x1b[?1036l"},
};
constexpr std::size_t mode_count = sizeof mode_bytes / sizeof mode_bytes[0];

// The colours the picture left are dropped before anything else.
constexpr char colours_back[] = "\x1b[0m";

termios saved{};
termios raw{};
bool in_force[mode_count] = {};
int picture_bottom = pc::screen_rows;

// Shared with the signal handlers: written only with the signals held off.
volatile sig_atomic_t taken = 0;  // the terminal is in the run's modes
std::atomic<bool> left{false};
static_assert(std::atomic<bool>::is_always_lock_free);
char restore_bytes[128];
std::size_t undo_length = 0;     // restore_bytes up to the cursor's placement
std::size_t restore_length = 0;  // with it

// A run without the alternate screen keeps its last picture.
bool keeps_screen() {
  return !in_force[static_cast<std::size_t>(TerminalMode::alternate_screen)];
}

void append(char* buffer, std::size_t& length, std::size_t capacity, const char* text,
            std::size_t count) {
  if (length + count <= capacity) {
    std::memcpy(buffer + length, text, count);
    length += count;
  }
}

void append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  append(buffer, length, capacity, text, std::strlen(text));
}

// The one place that says what puts the terminal back.
void build_restore_bytes() {
  const SignalsHeld held(handled_signal_set());
  std::size_t length = 0;
  append(restore_bytes, length, sizeof restore_bytes, colours_back);
  for (std::size_t i = mode_count; i-- > 0;) {
    if (in_force[i])
      append(restore_bytes, length, sizeof restore_bytes, mode_bytes[i].undo);
  }
  undo_length = length;
  if (keeps_screen()) {  // the picture's last row, then a new line below it
    char below[24];
    char* p = put_text(below, "\x1b[");
    p = put_number(p, static_cast<unsigned>(picture_bottom));
    p = put_text(p, ";1H\r\n");
    append(restore_bytes, length, sizeof restore_bytes, below, static_cast<std::size_t>(p - below));
  }
  restore_length = length;
}

termios raw_from(const termios& user) {
  termios t = user;
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

void give_back(const char* bytes, std::size_t length) {
  if (!taken)
    return;
  write_all(terminal_fd(), bytes, length);
  tcsetattr(terminal_fd(), TCSAFLUSH, &saved);  // also drops unread input
  taken = 0;
}

}  // namespace

bool start_terminal_modes(bool alternate_screen) {
  if (tcgetattr(terminal_fd(), &saved) != 0)
    return false;
  raw = raw_from(saved);
  in_force[static_cast<std::size_t>(TerminalMode::alternate_screen)] = alternate_screen;
  in_force[static_cast<std::size_t>(TerminalMode::pc_page)] = true;
  build_restore_bytes();
  return true;
}

void take_terminal() {
  const SignalsHeld held(handled_signal_set());
  tcsetattr(terminal_fd(), TCSANOW, &raw);
  char bytes[64];
  std::size_t length = 0;
  for (std::size_t i = 0; i < mode_count; ++i) {
    if (in_force[i])
      append(bytes, length, sizeof bytes, mode_bytes[i].set);
  }
  write_all(terminal_fd(), bytes, length);
  taken = 1;
}

void retake_terminal() {
  if (!taken) {
    take_terminal();
    return;
  }
  const SignalsHeld held(handled_signal_set());
  tcsetattr(terminal_fd(), TCSANOW, &raw);
}

void turn_on_mode(TerminalMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  if (in_force[i])
    return;
  in_force[i] = true;
  write_terminal(mode_bytes[i].set, std::strlen(mode_bytes[i].set));
  build_restore_bytes();
}

void set_picture_bottom(int row) {
  if (row == picture_bottom)
    return;
  picture_bottom = row;
  build_restore_bytes();
}

void give_terminal_back() {
  give_back(restore_bytes, restore_length);
}

void leave_terminal() {
  if (!left.exchange(true))
    give_back(restore_bytes, restore_length);
}

void leave_terminal_at(const char* placement, std::size_t length) {
  if (left.exchange(true))
    return;
  if (!keeps_screen()) {
    give_back(restore_bytes, restore_length);
    return;
  }
  char bytes[sizeof restore_bytes + 32];
  std::size_t n = 0;
  append(bytes, n, sizeof bytes, restore_bytes, undo_length);
  append(bytes, n, sizeof bytes, placement, length);
  give_back(bytes, n);
}

bool terminal_left() {
  return left.load();
}

}  // namespace host::tty
