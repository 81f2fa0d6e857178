// The far side of a pseudo-terminal played as a terminal behind a link: the
// terminal host runs in a child on the near side; what it writes reaches the
// terminal at the link's rate, a set delay after it was read, and the
// terminal answers its queries (device attributes, the cursor's position,
// and its sixteen colours where it is one that answers for them) that delay
// later again. What arrived is kept, and read by libvterm.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "host/tty/session/tty_host.h"
#include "pc/machine.h"
#include "vterm_screen.h"

namespace host::tty {

// The PC's first 64 DAC registers at `level` of `levels` of `full`, the
// palette written, as a fade's step sets them.
void set_dac_level(const pc::DacRegister (&full)[pc::dac_registers], int level, int levels);

struct FarTerminal {
  // How the terminal and its link behave, set before start().
  bool answers_colours = false;  // answers OSC 4 queries, as xterm does, with the colours it shows
  std::string colour_answer_end = "\x1b\\";  // how its answers end: urxvt's are ended by ESC alone
  // The answer to each cursor position query, where it is not the cursor's
  // place on libvterm's screen.
  std::string cursor_position;
  std::uint64_t delay_us = 0;     // each way
  std::uint64_t bytes_per_s = 0;  // the link's rate towards the terminal, 0: at once

  // Runs `program` on the host in a child, on a terminal of 80x25.
  bool start(void (*program)(), EndScreen end_screen);

  // Plays the terminal until `done()` holds, the child ends, or `timeout_s`
  // times LITPACK_TEST_TIME_SCALE passes; answers whether `done()` came to hold.
  bool play_until(const std::function<bool()>& done, double timeout_s = 20);
  // Plays it until the child has ended and its bytes have all arrived;
  // answers its wait status, -1 if it had to be killed.
  int play_to_end(double timeout_s = 20);

  // What the terminal types, reaching the host the delay later; or with the
  // next answer on its way, so that the host reads both at once.
  void type(const std::string& bytes);
  void type_with_next_answer(const std::string& bytes);
  void signal(int signal_number);

  // Whether an answer is on its way to the host.
  bool answer_on_its_way() const { return !answers_.empty(); }

  // What typing the terminal sent that no one has read: once the child has
  // ended, what the shell would get.
  std::string left_for_shell();

  std::string arrived;  // every byte the terminal got, in order
  int queries = 0;      // the device attributes queries that arrived
  int queries_answered = 0;
  std::size_t most_in_link = 0;  // the most bytes that were ever on their way
  VtermScreen screen;

  ~FarTerminal();

 private:
  struct Timed {
    std::uint64_t at_us;
    std::string bytes;
  };
  void take(std::uint64_t now_us);
  void answer_queries(std::uint64_t at_us);
  std::string colour_answers(const std::string& text, std::size_t end);
  void show(std::size_t end);  // gives `screen` what arrived up to `end`
  void deliver(std::uint64_t now_us);

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // held open, so that what was typed and never read stays there
  bool ended_ = false;
  int status_ = 0;
  std::deque<Timed> on_way_;   // towards the terminal
  std::deque<Timed> answers_;  // towards the host
  std::uint64_t link_free_us_ = 0;
  std::size_t scanned_ = 0;  // of `arrived`, for queries
  std::size_t shown_ = 0;    // of `arrived`, given to `screen`
};

}  // namespace host::tty
