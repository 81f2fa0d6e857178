// The terminal host. All terminal I/O goes through /dev/tty, so the viewer's
// standard output can be redirected while screen and keyboard stay on the
// terminal. Waiting is poll() on the terminal and on a self-pipe that the
// signal handlers write to, so a resize or a resume is never missed and an
// idle program costs nothing.
#include "host/tty/tty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/tty/key_decoder.h"
#include "host/tty/renderer.h"
#include "host/tty/terminal_kind.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

// How long a block write of the VGA DAC took on a PC of the time; a fade with
// no step delay of its own still shows each step for this long.
constexpr std::uint32_t dac_block_write_ms = 1;
// How long the start waits for the terminal to answer its queries.
constexpr int query_wait_ms = 200;
// The PC's blink: 16 frames on, 16 off, at 70 frames a second.
constexpr std::uint64_t blink_frames = 16;
constexpr std::uint64_t frames_per_second = 70;

constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
// Crashes, and the limits that end a run as a crash does.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,
                                 SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU};

struct Host {
  int fd = -1;
  termios saved{};
  termios raw{};
  EndScreen end_screen = EndScreen::keep;
  StdoutKind stdout_kind = StdoutKind::file;
  bool kitty = false;
  bool meta_escape = false;  // the run turned on xterm's ESC prefix for Alt
  bool device_answered = false;
  bool tone_on = false;
  bool too_small = false;
  bool notice_shown = false;
  bool blink_active = false;
  int columns = 0;
  int rows = 0;
  KeyDecoder decoder{};
};

Host host_state;
Renderer renderer;
ScreenImage image;
ScreenImage shown_image;  // what the renderer last drew, while renderer.valid

// Shared with the signal handlers.
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t taken = 0;  // the terminal is in the run's modes
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
std::atomic<bool> finished{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// What puts the terminal back, ready before any signal can need it.
char leave_bytes[128];
std::size_t leave_length = 0;

std::uint64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

void write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : handled_signals)
    sigaddset(&set, s);
  return set;
}

// Writes to the terminal with the signals held off, so that a signal's
// restore never lands inside an escape sequence.
void write_terminal(const char* bytes, std::size_t count) {
  const sigset_t set = handled_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  write_all(host_state.fd, bytes, count);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  const std::size_t n = std::strlen(text);
  if (length + n <= capacity) {
    std::memcpy(buffer + length, text, n);
    length += n;
  }
}

// The modes the run sets, undone by leave_bytes in reverse.
std::size_t enter_bytes(char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  if (host_state.end_screen == EndScreen::restore)
    append(buffer, length, capacity, "\x1b[?1049h");
  append(buffer, length, capacity, "\x1b[?7l\x1b[?2004h\x1b[?25l");
  if (host_state.kitty)
    append(buffer, length, capacity, "\x1b[>1u");
  if (host_state.meta_escape)
    append(buffer, length, capacity, "\x1b[?1036h");
  return length;
}

// Rebuilt whenever the modes change, with the signals held off.
void build_leave_bytes() {
  const sigset_t set = handled_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  std::size_t length = 0;
  append(leave_bytes, length, sizeof leave_bytes, "\x1b[0m");
  if (host_state.meta_escape)
    append(leave_bytes, length, sizeof leave_bytes, "\x1b[?1036l");
  if (host_state.kitty)
    append(leave_bytes, length, sizeof leave_bytes, "\x1b[<u");
  append(leave_bytes, length, sizeof leave_bytes, "\x1b[?2004l\x1b[?7h\x1b[?25h");
  if (host_state.end_screen == EndScreen::restore)
    append(leave_bytes, length, sizeof leave_bytes, "\x1b[?1049l");
  else  // below the picture, where the shell's prompt may follow
    append(leave_bytes, length, sizeof leave_bytes, "\x1b[25;1H\r\n");
  leave_length = length;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe: write() and tcsetattr() only.
void give_back_terminal(const char* bytes, std::size_t length) {
  if (!taken)
    return;
  write_all(host_state.fd, bytes, length);
  tcsetattr(host_state.fd, TCSAFLUSH, &host_state.saved);  // also drops unread input
  taken = 0;
}

void restore_once() {
  if (finished.exchange(true))
    return;
  give_back_terminal(leave_bytes, leave_length);
}

void wake() {
  const char byte = 1;
  const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Lets `sig` do what it does by default: answers the set holding it, to
// block it again should the process go on.
sigset_t raise_with_default_action(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  return set;
}

[[noreturn]] void die_by(int sig) {
  raise_with_default_action(sig);
  _exit(128 + sig);
}

void on_ending_signal(int sig) {
  restore_once();
  die_by(sig);
}

void install(int sig, void (*handler)(int));

void on_suspend(int) {
  const int saved_errno = errno;
  if (!finished.load()) {
    give_back_terminal(leave_bytes, leave_length);
    const sigset_t set = raise_with_default_action(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &set, nullptr);
    install(SIGTSTP, on_suspend);
    continued = 1;
    wake();
  }
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  continued = 1;
  wake();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  resized = 1;
  wake();
  errno = saved_errno;
}

// The handlers run on a stack of their own, so that a crash by stack
// overflow still gives the terminal back.
alignas(16) char handler_stack[64 * 1024];

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  // One handler at a time: a signal arriving during another's restore waits.
  sigemptyset(&action.sa_mask);
  for (int s : handled_signals)
    sigaddset(&action.sa_mask, s);
  for (int s : fatal_signals)
    sigaddset(&action.sa_mask, s);
  sigaction(sig, &action, nullptr);
}

void install_handlers() {
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  install(SIGTERM, on_ending_signal);
  install(SIGHUP, on_ending_signal);
  install(SIGINT, on_ending_signal);
  install(SIGQUIT, on_ending_signal);
  for (int s : fatal_signals)
    install(s, on_ending_signal);
  install(SIGTSTP, on_suspend);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_resize);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);  // a size limit gives a short write, not a kill
  sigaction(SIGPIPE, &ignore, nullptr);  // a closed pipe gives an error, not a kill
}

void take_terminal() {
  const sigset_t set = handled_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  tcsetattr(host_state.fd, TCSANOW, &host_state.raw);
  char bytes[64];
  const std::size_t length = enter_bytes(bytes, sizeof bytes);
  write_all(host_state.fd, bytes, length);
  taken = 1;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void update_size() {
  winsize size{};
  if (ioctl(host_state.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    host_state.columns = size.ws_col;
    host_state.rows = size.ws_row;
  } else {  // a terminal that does not say is taken to be large enough
    host_state.columns = pc::screen_columns;
    host_state.rows = pc::screen_rows;
  }
  host_state.too_small =
      host_state.columns < pc::screen_columns || host_state.rows < pc::screen_rows;
  host_state.notice_shown = false;
  renderer.traits.exact_fit =
      host_state.columns == pc::screen_columns && host_state.rows == pc::screen_rows;
  renderer_invalidate(renderer);
}

[[noreturn]] void end_by_signal(int sig) {
  restore_once();
  die_by(sig);
}

void on_input(void*, DecodedInput input) {
  switch (input.kind) {
    case InputKind::key:
      // The notice hides the screen: a key typed at it would act on what
      // the user cannot see.
      if (!host_state.too_small)
        pc::push_key(input.key);
      return;
    case InputKind::interrupt:
      end_by_signal(SIGINT);
    case InputKind::quit:
      end_by_signal(SIGQUIT);
    case InputKind::suspend:
      raise(SIGTSTP);
      return;
    case InputKind::sync_supported:
      renderer.traits.synchronized_output = true;
      return;
    case InputKind::sync_unsupported:
      return;
    case InputKind::kitty_keyboard:
      if (!host_state.kitty) {
        host_state.kitty = true;
        write_terminal("\x1b[>1u", 5);
        build_leave_bytes();
      }
      return;
    case InputKind::meta_sends_8bit:
      // Alt+letter must come as ESC and the letter, as it does elsewhere,
      // not as a letter with an accent.
      if (!host_state.meta_escape) {
        host_state.meta_escape = true;
        write_terminal("\x1b[?1036h", 8);
        build_leave_bytes();
      }
      return;
    case InputKind::device_attributes:
      host_state.device_answered = true;
      return;
  }
}

[[noreturn]] void hang_up() {
  end_by_signal(SIGHUP);
}

void read_input() {
  std::uint8_t bytes[4096];
  for (;;) {
    const ssize_t n = read(host_state.fd, bytes, sizeof bytes);
    if (n > 0) {
      decoder_feed(host_state.decoder, bytes, static_cast<std::size_t>(n), now_ms(), on_input,
                   nullptr);
      if (static_cast<std::size_t>(n) < sizeof bytes)
        return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      hang_up();  // end of file or an error: the terminal has gone
    }
  }
}

// Taken up before the input that came with it, so that keys typed at the
// notice are known to be.
void follow_resize() {
  if (resized) {
    resized = 0;
    update_size();
  }
}

// Waits up to `timeout_ms` (-1: without end) for input or a signal, and
// takes whatever input there is.
void pump(int timeout_ms) {
  pollfd fds[2] = {{host_state.fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  const int n = poll(fds, 2, timeout_ms);
  if (n > 0) {
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(wake_pipe[0], drain, sizeof drain) > 0) {
      }
    }
    follow_resize();
    if (fds[0].revents & POLLIN)
      read_input();
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
      hang_up();
  }
  decoder_expire(host_state.decoder, now_ms(), on_input, nullptr);
}

std::uint64_t blink_frame(std::uint64_t ms) {
  return ms * frames_per_second / 1000;
}

bool blink_hidden_at(std::uint64_t ms) {
  return (blink_frame(ms) / blink_frames) % 2 == 1;
}

int ms_to_next_blink(std::uint64_t ms) {
  const std::uint64_t next_phase = (blink_frame(ms) / blink_frames + 1) * blink_frames;
  const std::uint64_t at = (next_phase * 1000 + frames_per_second - 1) / frames_per_second;
  return at > ms ? static_cast<int>(at - ms) : 1;
}

int wait_timeout(int limit_ms) {
  const std::uint64_t now = now_ms();
  int timeout = limit_ms;
  auto take_min = [&](int t) {
    if (t >= 0 && (timeout < 0 || t < timeout))
      timeout = t;
  };
  if (host_state.blink_active)
    take_min(ms_to_next_blink(now));
  take_min(decoder_timeout_ms(host_state.decoder, now));
  return timeout;
}

void show_notice() {
  char text[200];
  std::size_t length = 0;
  append(text, length, sizeof text, "\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  append(text, length, sizeof text, "Terminal too small.\r\nNeeds 80 x 25,\r\nnow ");
  char number[16];
  int n = 0;
  auto put = [&](int v) {
    char digits[12];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (k > 0)
      number[n++] = digits[--k];
  };
  put(host_state.columns);
  number[n++] = ' ';
  number[n++] = 'x';
  number[n++] = ' ';
  put(host_state.rows);
  number[n++] = '.';
  number[n] = 0;
  append(text, length, sizeof text, number);
  write_terminal(text, length);
  host_state.notice_shown = true;
}

// After a stop. A suspend gave the terminal back, so it is taken again; a
// stop that could not be caught (SIGSTOP) left the run's modes set, and
// entering them twice would push the keyboard mode and save the user's
// cursor a second time, so only the termios, which the shell may have
// changed meanwhile, is set again.
void retake_terminal() {
  if (taken) {
    const sigset_t set = handled_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    tcsetattr(host_state.fd, TCSANOW, &host_state.raw);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  } else {
    take_terminal();
  }
  update_size();
}

void present(bool final_frame = false) {
  if (continued) {
    continued = 0;
    if (!finished.load())
      retake_terminal();
  }
  follow_resize();
  if (host_state.too_small) {
    if (!host_state.notice_shown)
      show_notice();
    return;
  }
  // The last frame stays after the run, so blinking text is left visible.
  image_from_machine(image, !final_frame && blink_hidden_at(now_ms()));
  // The programs test for keys far more often than they change the screen.
  if (renderer.valid && std::memcmp(&image, &shown_image, sizeof image) == 0)
    return;
  host_state.blink_active = image_has_blink(image);
  if (render_frame(renderer, image) > 0)
    write_terminal(renderer.out + renderer.start, renderer.size);
  shown_image = image;
}

void wait_ms(std::uint32_t ms) {
  const std::uint64_t deadline = now_ms() + ms;
  for (;;) {
    const std::uint64_t now = now_ms();
    if (now >= deadline)
      return;
    pump(wait_timeout(static_cast<int>(deadline - now)));
    present();
  }
}

void detect_terminal() {
  const TerminalKind kind = terminal_kind_from_environment();
  renderer_reset(renderer, TerminalTraits{kind.depth, kind.erase_fills_colour, false, false});
}

// Standard output is the console when it is this session's controlling
// terminal, which /dev/tty stands for.
StdoutKind classify_stdout() {
  struct stat out {};
  if (fstat(STDOUT_FILENO, &out) != 0)
    return StdoutKind::file;
  if (!S_ISCHR(out.st_mode))
    return StdoutKind::file;
  if (isatty(STDOUT_FILENO) && tcgetsid(STDOUT_FILENO) == getsid(0))
    return StdoutKind::console;
  return StdoutKind::device;
}

void say_no_terminal() {
  const char* name = program_invocation_short_name;
  write_all(STDERR_FILENO, name, std::strlen(name));
  constexpr char text[] = ": needs a terminal, and /dev/tty cannot be opened\n";
  write_all(STDERR_FILENO, text, sizeof text - 1);
}

}  // namespace

int run(void (*entry)(), EndScreen end_screen) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || tcgetattr(fd, &host_state.saved) != 0) {
    if (fd >= 0)
      close(fd);
    say_no_terminal();
    return 1;
  }
  host_state.fd = fd;
  host_state.end_screen = end_screen;
  host_state.stdout_kind = classify_stdout();
  pc::power_on();
  decoder_reset(host_state.decoder);
  detect_terminal();

  termios raw = host_state.saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  host_state.raw = raw;

  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  build_leave_bytes();
  install_handlers();
  take_terminal();
  // Synchronized output, whether Alt+key comes with an ESC prefix (xterm),
  // the kitty keyboard protocol, and the device attributes that every
  // terminal answers, so that the answers are known to be complete when that
  // last one comes.
  constexpr char queries[] = "\x1b[?2026$p\x1b[?1036$p\x1b[?u\x1b[c";
  write_terminal(queries, sizeof queries - 1);
  const std::uint64_t give_up = now_ms() + query_wait_ms;
  while (!host_state.device_answered && now_ms() < give_up)
    pump(static_cast<int>(give_up - now_ms()));
  update_size();

  entry();
  host::terminate(0);
}

}  // namespace host::tty

namespace host {

using tty::host_state;

void delay(std::uint32_t ms) {
  tty::present();
  tty::wait_ms(ms);
}

void poll_input() {
  tty::present();
  tty::pump(0);
}

void wait_for_input() {
  for (;;) {
    tty::present();
    if (pc::key_waiting())
      return;
    tty::pump(tty::wait_timeout(-1));
  }
}

void palette_written() {
  tty::present();
  tty::wait_ms(tty::dac_block_write_ms);
}

void sound(std::uint16_t) {
  tty::present();
  if (!host_state.tone_on) {
    host_state.tone_on = true;
    tty::write_terminal("\a", 1);
  }
}

void no_sound() {
  host_state.tone_on = false;
}

void terminate(int exit_code) {
  tty::present(true);
  // The end of the run: the last screen as the program left it, then the
  // terminal as it was.
  const sigset_t set = tty::handled_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  if (!tty::finished.exchange(true)) {
    if (host_state.end_screen == tty::EndScreen::keep) {
      // The shell's prompt comes where the program left the cursor, as on
      // DOS; a line the program left half written is ended first.
      char bytes[160];
      std::size_t length = 0;
      tty::append(bytes, length, sizeof bytes, "\x1b[0m");
      if (host_state.meta_escape)
        tty::append(bytes, length, sizeof bytes, "\x1b[?1036l");
      if (host_state.kitty)
        tty::append(bytes, length, sizeof bytes, "\x1b[<u");
      tty::append(bytes, length, sizeof bytes, "\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[");
      char number[24];
      const pc::Machine& m = pc::machine();
      const int row = m.cursor_row < pc::screen_rows ? m.cursor_row + 1 : pc::screen_rows;
      const int column =
          m.cursor_column < pc::screen_columns ? m.cursor_column + 1 : pc::screen_columns;
      number[0] = static_cast<char>('0' + row / 10);
      number[1] = static_cast<char>('0' + row % 10);
      number[2] = ';';
      number[3] = static_cast<char>('0' + column / 10);
      number[4] = static_cast<char>('0' + column % 10);
      number[5] = 0;
      tty::append(bytes, length, sizeof bytes, number);
      tty::append(bytes, length, sizeof bytes, m.cursor_column == 0 ? "H" : "H\r\n");
      tty::give_back_terminal(bytes, length);
    } else {
      tty::give_back_terminal(tty::leave_bytes, tty::leave_length);
    }
  }
  std::exit(exit_code);
}

StdoutKind stdout_kind() {
  return host_state.stdout_kind;
}

long write_stdout(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    // A full disk or a size limit is a short count, as DOS reports it; any
    // other failure is an error code.
    if (n == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
      return static_cast<long>(done);
    if (done > 0)
      return static_cast<long>(done);
    if (errno == EBADF)
      return -6;  // invalid handle
    return -5;    // access denied
  }
  return static_cast<long>(done);
}

}  // namespace host
