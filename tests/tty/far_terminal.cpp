#include "far_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/host.h"
#include "host/tty/output/terminal_palette.h"
#include "osc_palette.h"
#include "time_scale.h"

namespace host::tty {
namespace {

std::uint64_t clock_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

void set_dac_level(const pc::DacRegister (&full)[pc::dac_registers], int level, int levels) {
  for (int i = 0; i < 64; ++i)
    pc::machine().dac[i] = {static_cast<std::uint8_t>(full[i].red * level / levels),
                            static_cast<std::uint8_t>(full[i].green * level / levels),
                            static_cast<std::uint8_t>(full[i].blue * level / levels)};
  host::palette_written();
}

bool FarTerminal::start(void (*program)(), EndScreen end_screen) {
  // Raw as the user's own termios, which the host puts back, so that what
  // it leaves unread can be read whole.
  winsize size{25, 80, 0, 0};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, nullptr, &raw, &size) != 0)
    return false;
  pid_ = fork();
  if (pid_ == 0) {
    const rlimit no_core{0, 0};  // Ctrl+\\ ends the run as SIGQUIT does, with no core
    setrlimit(RLIMIT_CORE, &no_core);
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    _exit(run(program, end_screen));
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  return pid_ > 0;
}

FarTerminal::~FarTerminal() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0)
    close(master_);
  if (slave_ >= 0)
    close(slave_);
}

// Bytes the host wrote, read at `now_us`: they leave at the link's rate once
// those before them have, and arrive the delay after.
void FarTerminal::take(std::uint64_t now_us) {
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n <= 0)
      return;
    const auto count = static_cast<std::uint64_t>(n);
    std::uint64_t leaves = now_us;
    if (bytes_per_s != 0) {
      const std::uint64_t from = link_free_us_ > now_us ? link_free_us_ : now_us;
      const std::uint64_t waiting = (from - now_us) * bytes_per_s / 1'000'000;
      if (waiting + count > most_in_link)
        most_in_link = waiting + count;
      leaves = from + count * 1'000'000 / bytes_per_s;
      link_free_us_ = leaves;
    }
    on_way_.push_back({leaves + delay_us, std::string(bytes, count)});
  }
}

// The colours an OSC 4 ending at `end` asks, as the screen holds them once
// it has read the bytes up to there, the sets before them included.
std::string FarTerminal::colour_answers(const std::string& text, std::size_t end) {
  show(end);
  std::string answer;
  osc_palette::for_each_pair(text, [&](int index, const std::string& spec) {
    if (spec == "?" && index >= 0 && index < 16)
      answer +=
          "\x1b]4;" + std::to_string(index) + ";" + screen.colour_answer(index) + colour_answer_end;
  });
  return answer;
}

// The queries among the bytes that arrived at `at_us`, answered the delay
// later; the screen reads the bytes up to each, so that a cursor position
// is the one the query found, and a colour the one set before it.
void FarTerminal::answer_queries(std::uint64_t at_us) {
  const std::string attributes = "\x1b[c";
  const std::string position = "\x1b[6n";
  const std::string colours = "\x1b]4;";
  for (;;) {
    const std::size_t escape = arrived.find('\x1b', scanned_);
    if (escape == std::string::npos) {
      scanned_ = arrived.size();
      break;
    }
    const std::string rest = arrived.substr(escape, colours.size());
    bool may_be_one = false;
    for (const std::string& query : {attributes, position, colours})
      may_be_one = may_be_one || (rest.size() < query.size() && query.rfind(rest, 0) == 0);
    if (may_be_one) {
      scanned_ = escape;  // the start of one, the rest to come
      break;
    }
    scanned_ = escape + 1;
    std::string answer;
    if (rest.rfind(attributes, 0) == 0) {
      ++queries;
      answer = "\x1b[?62;22c";
    } else if (rest.rfind(position, 0) == 0) {
      show(escape + position.size());
      int row = 0;
      int column = 0;
      screen.cursor(row, column);
      answer = !cursor_position.empty()
                   ? cursor_position
                   : "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
    } else if (rest == colours) {
      const std::size_t end = arrived.find("\x1b\\", escape);
      if (end == std::string::npos) {
        scanned_ = escape;  // the rest of the string to come
        break;
      }
      if (answers_colours)
        answer = colour_answers(arrived.substr(escape + 2, end - escape - 2), end + 2);
    }
    if (!answer.empty())
      answers_.push_back({at_us + delay_us, answer});
  }
  show(arrived.size());
}

void FarTerminal::show(std::size_t end) {
  // libvterm 0.1.4 garbles a UTF-8 character split across two feeds, as a
  // read may split one: the bytes of one not yet whole wait for the rest.
  std::size_t lead = end;
  while (lead > shown_ && end - lead < 3 &&
         (static_cast<unsigned char>(arrived[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead > shown_) {
    const auto first = static_cast<unsigned char>(arrived[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (end - (lead - 1) < length)
      end = lead - 1;
  }
  if (end <= shown_)
    return;
  screen.feed(std::string_view(arrived).substr(shown_, end - shown_));
  shown_ = end;
}

void FarTerminal::deliver(std::uint64_t now_us) {
  while (!on_way_.empty() && on_way_.front().at_us <= now_us) {
    arrived += on_way_.front().bytes;
    answer_queries(on_way_.front().at_us);
    on_way_.pop_front();
  }
  while (!answers_.empty() && answers_.front().at_us <= now_us) {
    const std::string& bytes = answers_.front().bytes;
    if (bytes.find("\x1b[?62;22c") != std::string::npos)
      ++queries_answered;
    (void)!write(master_, bytes.data(), bytes.size());
    answers_.pop_front();
  }
}

bool FarTerminal::play_until(const std::function<bool()>& done, double timeout_s) {
  const std::uint64_t give_up =
      clock_us() + static_cast<std::uint64_t>(timeout_s * test_time_scale() * 1e6);
  for (;;) {
    const std::uint64_t now = clock_us();
    deliver(now);
    if (done())
      return true;
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
      ended_ = true;
      take(clock_us());  // what it wrote before it ended
    }
    if ((ended_ && on_way_.empty()) || now >= give_up)
      return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 1) > 0)
      take(clock_us());
  }
}

int FarTerminal::play_to_end(double timeout_s) {
  play_until([] { return false; }, timeout_s);
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
    return -1;
  }
  return status_;
}

void FarTerminal::type(const std::string& bytes) {
  const std::uint64_t at = clock_us() + delay_us;
  auto later = answers_.begin();
  while (later != answers_.end() && later->at_us <= at)
    ++later;
  answers_.insert(later, {at, bytes});
}

void FarTerminal::type_with_next_answer(const std::string& bytes) {
  if (answers_.empty())
    type(bytes);
  else
    answers_.front().bytes += bytes;
}

void FarTerminal::signal(int signal_number) {
  kill(pid_, signal_number);
}

std::string FarTerminal::left_for_shell() {
  // The answers still on their way reach the terminal's input as they come,
  // and a mark after them, which the shell's side gets once they are all there.
  constexpr char mark = '\x1f';
  answers_.push_back({0, std::string(1, mark)});
  for (const Timed& answer : answers_)
    (void)!write(master_, answer.bytes.data(), answer.bytes.size());
  answers_.clear();
  std::string left;
  const std::uint64_t give_up = clock_us() + static_cast<std::uint64_t>(20e6 * test_time_scale());
  while (left.empty() || left.back() != mark) {
    pollfd ready{slave_, POLLIN, 0};
    if (clock_us() >= give_up || poll(&ready, 1, 100) < 0)
      return left + " (the mark never came)";
    char bytes[256];
    for (ssize_t n; (n = read(slave_, bytes, sizeof bytes)) > 0;)
      left.append(bytes, static_cast<std::size_t>(n));
  }
  left.pop_back();
  return left;
}

}  // namespace host::tty
