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
#include <cstring>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/tty/output/renderer.h"
#include "host/tty/link/terminal_answers.h"
#include "host/tty/session/tty_host.h"
#include "pc/machine.h"
#include "pc/power_on.h"
#include "time_scale.h"
#include "vterm_screen.h"

namespace host::tty {
namespace {

constexpr int steps = 20;
constexpr std::uint32_t step_ms = 20;

// A whole screen a step: the step's number over rows of shades that change
// from step to step, so that each frame is as large as a fade's.
void draw_step(int step) {
  for (int row = 1; row < pc::screen_rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, step % 2 == 0 ? 0xB0 : 0xB1, 0x07);
  char text[16];
  std::snprintf(text, sizeof text, "step %02d", step);
  for (int i = 0; text[i] != 0; ++i)
    pc::put_cell(0, i, static_cast<std::uint8_t>(text[i]), 0x07);
}

// The program: screens drawn step by step, each shown for step_ms.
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
  start_up,  // the start-up queries only
  // the start-up query; then Ctrl+C while a frame's answer is held, and the
  // answer a while later
  interrupted,
};

// Where the next large frame in `out` from `from` ends: with the cursor shown
// again, or its synchronized update closed; npos when none has ended yet.
std::size_t frame_end(const std::string& out, std::size_t from) {
  std::size_t end = std::string::npos;
  for (const char* marker : {"\x1b[?25h", "\x1b[?2026l"}) {
    const std::size_t at = out.find(marker, from);
    if (at != std::string::npos && (end == std::string::npos || at + std::strlen(marker) < end))
      end = at + std::strlen(marker);
  }
  return end;
}

struct Played {
  std::string steps_seen;  // a letter for each step the screen showed, in order
  int frame_queries = 0;
  std::string last_screen_mismatch;
  bool exited_cleanly = false;
  int end_signal = 0;               // the signal the run ended by, 0 for an exit
  bool ended_after_answer = false;  // the held answer went before the run ended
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
  std::size_t fed = 0;     // the bytes of `out` that the screen has read
  std::size_t frames = 0;  // where the next frame's end is looked for
  // The screen read up to `end` of `out`: which step it shows, if any.
  auto look_at = [&](std::size_t end) {
    if (end > fed) {
      screen.feed(std::string_view(out).substr(fed, end - fed));
      fed = end;
    }
    for (int step = 0; step < steps; ++step) {
      const char letter = static_cast<char>('a' + step);
      if (screen.mismatch(images[step], ColourDepth::direct).empty() &&
          (played.steps_seen.empty() || played.steps_seen.back() != letter))
        played.steps_seen += letter;
    }
  };
  std::size_t scanned = 0;
  int queries = 0;
  int held = 0;
  constexpr char answer[] = "\x1b[?62;22c";
  auto reply = [&] { (void)!write(master, answer, sizeof answer - 1); };
  bool interrupt_sent = false;
  bool answered_late = false;
  // Only a run that hangs is silent for this long. A terminal whose first
  // answer was slow, as on a busy machine, is taken as remote and as slow as
  // that answer allows until frames' answers tell its rate: after an answer
  // of a tenth of a second, as slow as a modem, and the run may wait some 50 s
  // at its end for the answer to a large frame.
  const int hang_ms = static_cast<int>(60'000 * test_time_scale());
  for (;;) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, interrupt_sent && held > 0 ? 200 : hang_ms);
    if (ready == 0 && interrupt_sent && held > 0) {
      for (; held > 0; --held)
        reply();
      answered_late = true;
      continue;
    }
    if (ready <= 0)
      break;  // the run hangs: it is killed below
    char bytes[4096];
    const ssize_t n = read(master, bytes, sizeof bytes);
    if (n <= 0) {
      if (n < 0 && errno == EINTR)
        continue;
      played.ended_after_answer = answered_late;
      break;  // the program has ended
    }
    out.append(bytes, static_cast<std::size_t>(n));
    for (std::size_t at; (at = out.find("\x1b[c", scanned)) != std::string::npos;) {
      scanned = at + 3;
      const bool start_up = queries++ < start_up_answers;
      if ((start_up && answers != Answers::none) || (!start_up && answers == Answers::at_once))
        reply();
      else if (!start_up && (answers == Answers::held || answers == Answers::interrupted))
        ++held;
    }
    // The answers go first, as soon as the queries come, before the screen
    // is looked at: after each large frame, and after a small one at the end
    // of what came, so that a read that took several frames at once, on a
    // busy machine, still shows each.
    for (std::size_t end; (end = frame_end(out, frames)) != std::string::npos; frames = end)
      look_at(end);
    look_at(out.size());
    if (answers == Answers::interrupted && held > 0 && !interrupt_sent) {
      (void)!write(master, "\x03", 1);
      interrupt_sent = true;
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
  played.frame_queries = queries - start_up_answers;
  played.last_screen_mismatch = screen.mismatch(last, ColourDepth::direct);
  played.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  played.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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

TEST(FramePacingOnAPty, CtrlCWaitsForTheAnswersOnTheirWaySoThatTheShellNeverGetsThem) {
  const Played played = play_terminal(Answers::interrupted);
  EXPECT_EQ(played.end_signal, SIGINT);
  EXPECT_TRUE(played.ended_after_answer);
}

}  // namespace
}  // namespace host::tty
