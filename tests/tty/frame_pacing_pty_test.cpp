// The terminal host on a pseudo-terminal whose far side the test plays, a
// terminal that answers the queries after frames at once, late, or never:
// the frames that go, and the screen the run ends on, read by libvterm.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/tty/renderer.h"
#include "host/tty/tty_host.h"
#include "pc/machine.h"
#include "vterm_screen.h"

namespace host::tty {
namespace {

constexpr int steps = 20;
constexpr std::uint32_t step_ms = 20;

void draw_step(int step) {
  char text[16];
  std::snprintf(text, sizeof text, "step %02d", step);
  for (int i = 0; text[i] != 0; ++i)
    pc::put_cell(0, i, static_cast<std::uint8_t>(text[i]), 0x07);
}

// The program: a counter drawn step by step, the screen of each step shown
// for step_ms.
void counting_program() {
  for (int step = 0; step < steps; ++step) {
    draw_step(step);
    host::delay(step_ms);
  }
}

ScreenImage step_image(int step) {
  pc::power_on();
  draw_step(step);
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

enum class Answers {
  none,      // not even the start-up query
  at_once,   // every query as it arrives, as a local terminal does
  held,      // the start-up query; the frames' only once the last step shows
  start_up,  // the start-up query only
};

struct Played {
  std::string steps_seen;  // a letter for each step the screen showed, in order
  int frame_queries = 0;
  std::string last_screen_mismatch;
  bool exited_cleanly = false;
};

Played play_terminal(Answers answers) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    _exit(host::tty::run(counting_program, host::tty::EndScreen::keep));
  }
  Played played;
  if (pid < 0)
    return played;
  ScreenImage images[steps];
  for (int step = 0; step < steps; ++step)
    images[step] = step_image(step);
  const ScreenImage& last = images[steps - 1];
  VtermScreen screen;
  std::string out;
  std::size_t scanned = 0;
  int queries = 0;
  int held = 0;
  constexpr char answer[] = "\x1b[?62;22c";
  auto reply = [&] { (void)!write(master, answer, sizeof answer - 1); };
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10'000) <= 0)
      break;  // the run hangs: it is killed below
    char bytes[4096];
    const ssize_t n = read(master, bytes, sizeof bytes);
    if (n <= 0) {
      if (n < 0 && errno == EINTR)
        continue;
      break;  // the program has ended
    }
    out.append(bytes, static_cast<std::size_t>(n));
    screen.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    for (int step = 0; step < steps; ++step) {
      const char letter = static_cast<char>('a' + step);
      if (screen.mismatch(images[step], ColourDepth::direct).empty() &&
          (played.steps_seen.empty() || played.steps_seen.back() != letter))
        played.steps_seen += letter;
    }
    for (std::size_t at; (at = out.find("\x1b[c", scanned)) != std::string::npos;) {
      scanned = at + 3;
      const bool start_up = queries++ == 0;
      if ((start_up && answers != Answers::none) || (!start_up && answers == Answers::at_once))
        reply();
      else if (!start_up && answers == Answers::held)
        ++held;
    }
    if (held > 0 && screen.mismatch(last, ColourDepth::direct).empty()) {
      for (; held > 0; --held)
        reply();
    }
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  played.frame_queries = queries - 1;
  played.last_screen_mismatch = screen.mismatch(last, ColourDepth::direct);
  played.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return played;
}

TEST(FramePacingOnAPty, FramesWaitForTheTerminalAndTheRunEndsOnTheLastScreen) {
  struct Case {
    Answers answers;
    const char* steps_seen;
    int frame_queries;  // -1: some, but fewer than the frames
  };
  constexpr const char* every_step = "abcdefghijklmnopqrst";
  // A terminal that does not answer gets every frame, with no query after
  // it, as before pacing; one that answers at once, as a local one does,
  // gets every step and a query now and then; one that holds its answers
  // gets the first step and then the last, however many came between; one
  // that answers no frame is waited for only so long.
  for (const Case c : {Case{Answers::none, every_step, 0}, Case{Answers::at_once, every_step, -1},
                       Case{Answers::held, "at", 1}, Case{Answers::start_up, "at", 1}}) {
    SCOPED_TRACE(static_cast<int>(c.answers));
    const Played played = play_terminal(c.answers);
    EXPECT_TRUE(played.exited_cleanly);
    EXPECT_EQ(played.steps_seen, c.steps_seen);
    if (c.frame_queries >= 0) {
      EXPECT_EQ(played.frame_queries, c.frame_queries);
    } else {
      EXPECT_GT(played.frame_queries, 0);
      EXPECT_LT(played.frame_queries, steps);
    }
    EXPECT_EQ(played.last_screen_mismatch, "");
  }
}

}  // namespace
}  // namespace host::tty
