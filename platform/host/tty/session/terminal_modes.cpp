#include "host/tty/session/terminal_modes.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/tty/output/frame_encoder.h"
#include "host/tty/session/held_signals.h"
#include "host/tty/session/monotonic_clock.h"

namespace host::tty {
namespace {

struct ModeBytes {
  std::string_view set;
  std::string_view undo;
};

// Set in this order, undone in reverse.
constexpr ModeBytes mode_bytes[] = {
    {"\x1b[?1049h", "\x1b[?1049l"},
    {"\x1b[?7l\x1b[?2004h\x1b[?25l", "\x1b[?2004l\x1b[?7h\x1b[?25h"},
    {"\x1b[>1u", "\x1b[<u"},
    {"\x1b[?1036h", "\x1b[?1036l"},
    {"\x1b[?33h", "\x1b[?33l"},
    {"", "\x1b[H\x1b[2J"},
};
static_assert(std::size(mode_bytes) == terminal_mode_count);

// The colours the picture left are dropped before anything else.
constexpr std::string_view colours_back = "\x1b[0m";

// The bytes of one side of the table, every mode in force.
constexpr std::size_t all_modes_bytes(std::string_view ModeBytes::*side) {
  std::size_t size = 0;
  for (const ModeBytes& mode : mode_bytes)
    size += (mode.*side).size();
  return size;
}

// What puts the terminal back holds all that could be in force, and a
// placement of the cursor after it, so nothing of it is ever cut.
constexpr std::size_t undo_capacity =
    colours_back.size() + palette_restore_capacity + all_modes_bytes(&ModeBytes::undo);
constexpr std::size_t restore_capacity = undo_capacity + placement_capacity;

struct Awaited {
  std::atomic<int> count{0};
  std::atomic<std::uint64_t> overdue_at_us{0};
};

// What gives the terminal back, on every way out: global because the signal
// handlers write it, and written only with the signals held off.
struct Restore {
  int fd = -1;
  bool has_termios = false;
  termios saved{};                  // the user's
  volatile sig_atomic_t taken = 0;  // the terminal is in the run's modes
  std::atomic<bool> left{false};
  bool keeps_screen = false;  // the run keeps its last picture
  char bytes[restore_capacity] = {};
  std::size_t undo_length = 0;  // bytes up to the cursor's placement
  std::size_t length = 0;       // with it
  // The answers to the host's queries still on their way, the start's and
  // the frames', and when the last of each is overdue.
  Awaited start_answers;
  Awaited frame_answers;
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

Restore restore;

// The buffers are sized for all they may take (see the capacities above);
// text that would still overflow one is left out whole, never cut into a
// broken sequence.
void append(char* buffer, std::size_t& length, std::size_t capacity, std::string_view text) {
  if (length + text.size() <= capacity) {
    text.copy(buffer + length, text.size());
    length += text.size();
  }
}

bool in_force(const TerminalModes& modes, TerminalMode mode) {
  return modes.in_force[static_cast<std::size_t>(mode)];
}

// A run that neither uses the alternate screen nor clears its own keeps its
// last picture.
bool keeps_screen(const TerminalModes& modes) {
  return !in_force(modes, TerminalMode::alternate_screen) &&
         !in_force(modes, TerminalMode::cleared_at_end);
}

// The one place that says what puts the terminal back.
void build_restore_bytes(const TerminalModes& modes) {
  const SignalsHeld held(handled_signal_set());
  std::size_t length = 0;
  append(restore.bytes, length, sizeof restore.bytes, colours_back);
  append(restore.bytes, length, sizeof restore.bytes,
         {modes.palette_undo, modes.palette_undo_length});
  for (std::size_t i = terminal_mode_count; i-- > 0;) {
    if (modes.in_force[i])
      append(restore.bytes, length, sizeof restore.bytes, mode_bytes[i].undo);
  }
  restore.undo_length = length;
  restore.keeps_screen = keeps_screen(modes);
  if (restore.keeps_screen) {  // the picture's last row, then a new line below it
    char below[placement_capacity];
    char* p = put_text(below, "\x1b[");
    p = put_number(p, static_cast<unsigned>(modes.picture_bottom));
    p = put_text(p, ";1H\r\n");
    append(restore.bytes, length, sizeof restore.bytes,
           {below, static_cast<std::size_t>(p - below)});
  }
  restore.length = length;
}

// tcsetattr, again where a signal cut it short. Async-signal-safe.
bool set_termios(int fd, int when, const termios& t) {
  int result = 0;
  do
    result = tcsetattr(fd, when, &t);
  while (result != 0 && errno == EINTR);
  return result == 0;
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

// Reads the terminal until the answers awaited are in, or overdue; drops
// all else. Only device attributes answers are awaited, ESC [ ? ... c (or
// CTerm's ESC [ = ... c), and what comes before them is answered already.
// Async-signal-safe, so not the key decoder, which knows the same answers
// (its emit_reply) among all else a terminal sends: an answer of another
// form taken there is to be counted here too.
void take_awaited_answers() {
  int left_to_take =
      restore.start_answers.count.exchange(0) + restore.frame_answers.count.exchange(0);
  const std::uint64_t start_until = restore.start_answers.overdue_at_us.load();
  const std::uint64_t frame_until = restore.frame_answers.overdue_at_us.load();
  const std::uint64_t until = start_until > frame_until ? start_until : frame_until;
  enum { other, escape, csi, attributes } state = other;
  while (left_to_take > 0) {
    const std::uint64_t now = now_us();
    if (now >= until)
      return;
    pollfd ready{restore.fd, POLLIN, 0};
    char bytes[256];
    if (poll(&ready, 1, static_cast<int>((until - now + 999) / 1000)) <= 0)
      return;
    const ssize_t n = read(restore.fd, bytes, sizeof bytes);
    if (n <= 0)
      return;
    for (ssize_t i = 0; i < n && left_to_take > 0; ++i) {
      const char b = bytes[i];
      if (b == '\x1b')
        state = escape;
      else if (state == escape)
        state = b == '[' ? csi : other;
      else if (state == csi)
        state = b == '?' || b == '=' ? attributes : other;
      else if (state == attributes && b == 'c')
        state = other, --left_to_take;
      else if (state == attributes && !(b == ';' || (b >= '0' && b <= '9')))
        state = other;
    }
  }
}

// A terminal's answers are taken in before its termios goes back; a door's
// caller has no shell for them to reach.
void give_back(std::string_view bytes) {
  if (!restore.taken)
    return;
  write_all(restore.fd, bytes);
  if (restore.has_termios) {
    take_awaited_answers();
    // Also drops unread input. Should it fail, nothing better is left to
    // try on the way out.
    set_termios(restore.fd, TCSAFLUSH, restore.saved);
  }
  restore.taken = 0;
}

std::string_view restore_bytes() {
  return {restore.bytes, restore.length};
}

}  // namespace

bool start_terminal_modes(TerminalModes& modes, const TerminalDevice& device, bool screen_back,
                          bool alternate_screen) {
  if (device.has_termios && tcgetattr(device.fd, &restore.saved) != 0)
    return false;
  restore.fd = device.fd;
  restore.has_termios = device.has_termios;
  modes.raw = raw_from(restore.saved);
  modes.in_force[static_cast<std::size_t>(TerminalMode::alternate_screen)] =
      screen_back && alternate_screen;
  modes.in_force[static_cast<std::size_t>(TerminalMode::cleared_at_end)] =
      screen_back && !alternate_screen;
  modes.in_force[static_cast<std::size_t>(TerminalMode::pc_page)] = true;
  build_restore_bytes(modes);
  return true;
}

void clear_instead_of_alternate_screen(TerminalModes& modes) {
  auto& alternate = modes.in_force[static_cast<std::size_t>(TerminalMode::alternate_screen)];
  if (!alternate)
    return;
  alternate = false;
  modes.in_force[static_cast<std::size_t>(TerminalMode::cleared_at_end)] = true;
  build_restore_bytes(modes);
}

bool take_terminal(const TerminalModes& modes, const TerminalDevice& device) {
  const SignalsHeld held(handled_signal_set());
  if (device.has_termios && !set_termios(device.fd, TCSANOW, modes.raw))
    return false;
  char bytes[all_modes_bytes(&ModeBytes::set)];
  std::size_t length = 0;
  for (std::size_t i = 0; i < terminal_mode_count; ++i) {
    if (modes.in_force[i])
      append(bytes, length, sizeof bytes, mode_bytes[i].set);
  }
  write_all(device.fd, {bytes, length});
  restore.taken = 1;
  return true;
}

bool retake_terminal(const TerminalModes& modes, const TerminalDevice& device) {
  if (!restore.taken)
    return take_terminal(modes, device);
  const SignalsHeld held(handled_signal_set());
  return !device.has_termios || set_termios(device.fd, TCSANOW, modes.raw);
}

void turn_on_mode(TerminalModes& modes, const TerminalDevice& device, TerminalMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  if (modes.in_force[i])
    return;
  modes.in_force[i] = true;
  write_terminal(device, mode_bytes[i].set);
  build_restore_bytes(modes);
}

bool run_keeps_screen(const TerminalModes& modes) {
  return keeps_screen(modes);
}

void restore_palette_with(TerminalModes& modes, std::string_view bytes) {
  modes.palette_undo_length = 0;
  append(modes.palette_undo, modes.palette_undo_length, sizeof modes.palette_undo, bytes);
  build_restore_bytes(modes);
}

void await_answers(int count, std::uint64_t overdue_at_us) {
  restore.frame_answers.overdue_at_us.store(overdue_at_us);
  restore.frame_answers.count.store(count);
}

void await_start_answers(int count, std::uint64_t overdue_at_us) {
  restore.start_answers.overdue_at_us.store(overdue_at_us);
  restore.start_answers.count.store(count);
}

void set_picture_bottom(TerminalModes& modes, int row) {
  if (row == modes.picture_bottom)
    return;
  modes.picture_bottom = row;
  build_restore_bytes(modes);
}

void give_terminal_back() {
  give_back(restore_bytes());
}

void leave_terminal() {
  if (!restore.left.exchange(true))
    give_back(restore_bytes());
}

void leave_terminal_at(std::string_view placement) {
  if (restore.left.exchange(true))
    return;
  if (!restore.keeps_screen) {
    give_back(restore_bytes());
    return;
  }
  char bytes[restore_capacity];
  std::size_t n = 0;
  append(bytes, n, sizeof bytes, {restore.bytes, restore.undo_length});
  append(bytes, n, sizeof bytes, placement);
  give_back({bytes, n});
}

bool terminal_left() {
  return restore.left.load();
}

}  // namespace host::tty
