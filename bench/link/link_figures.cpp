// How the viewer keeps the PC's time on slow links. For each menu design and
// each link (direct; 1 Mbit/s with 50 ms each way; 256 kbit/s with 80 ms;
// 56 kbit/s and 9600 bit/s with 150 ms; 2400 bit/s with 300 ms),
// the real viewer runs behind link_relay, which types "1" or "2" at the
// prompt, Down on the menu once it is still and ESC after it, and captures
// what reached the terminal and when. The capture is read back by libvterm, and each screen it
// showed is matched against the screens of the same run on the scripted host, whose times are the
// PC's own. Printed for each fade: how long it took on the PC and on screen, how many of its steps
// were shown, the bytes sent, and whether the last screen is exact; and at the end, a table of each
// link's whole times and fade steps. A run more on each link and way types Down while the menu
// comes in, halfway through its fade-in on the PC's clock, and tells how long its effect took and
// how many bytes stood between the two: those that came after the key's round trip and before the
// frame that showed it, against the largest frame of the run. The viewer also runs through OpenSSH
// on each link, its server started here for the runs (ssh_server.h), and where the machine has
// mosh, under it on each slowed link, for its figures beside these.
//
//   link_figures [--litview PATH] [--design 1|2] [--link direct|1m|256k|56k|9600|2400]
//                [--via pty|ssh|mosh] [--check]
//
// With --check it is a test: it fails unless every run showed the PC's
// settled screens (the menu ready, the bar moved after Down, the last one),
// and is skipped (77) where a way asked for is not on the machine. The
// relay's waits for a still screen are stretched by LITPACK_TEST_TIME_SCALE.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "capture_format.h"
#include "host/scripted/scripted_host.h"
#include "host/tty/input/key_decoder.h"
#include "host/tty/link/frame_pacing.h"
#include "host/tty/output/renderer.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "ssh_server.h"
#include "viewer_driver.h"
#include "vterm_screen.h"

namespace {

using host::tty::ColourDepth;
using host::tty::VtermScreen;

// The terminal host sends 24-bit colour where the terminal says it has it,
// as link_relay's environment does.
constexpr ColourDepth depth = ColourDepth::direct;
// How long a palette write shows on the terminal host, as on a PC.
constexpr std::uint64_t palette_write_ms = 1;
// When the scripted run types its keys; the relay types them once the
// screen has been still for a while.
constexpr std::uint64_t design_key_ms = 1000;
constexpr std::uint64_t down_key_ms = 5000;  // on the menu, settled by then
constexpr std::uint64_t escape_key_ms = 8000;
// Through ssh or mosh, whose client shows what came only once the whole
// packet or datagram has, nothing arrives while a large frame crosses: a
// still screen is taken as settled only once it has been still for as long
// again as the largest frame of these runs, the menu's picture, takes on
// the link.
constexpr std::uint64_t screen_packet_bytes = 3000;

// LITPACK_TEST_TIME_SCALE (default 1): the times that a busy machine
// stretches, as in the end-to-end tests.
double time_scale() {
  const char* text = std::getenv("LITPACK_TEST_TIME_SCALE");
  const double scale = text != nullptr ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

struct Link {
  const char* name;
  const char* label;
  unsigned rate_bits;
  unsigned delay_ms;
};

constexpr Link links[] = {
    {"direct", "direct", 0, 0},
    {"1m", "1 Mbit/s, 50 ms each way", 1'000'000, 50},
    {"256k", "256 kbit/s, 80 ms each way", 256'000, 80},
    {"56k", "56 kbit/s, 150 ms each way", 56'000, 150},
    {"9600", "9600 bit/s, 150 ms each way", 9'600, 150},
    {"2400", "2400 bit/s, 300 ms each way", 2'400, 300},
};

// How the viewer is reached over the link: on the relay's own terminal,
// through OpenSSH, or under mosh.
enum class Via { pty, ssh, mosh };
constexpr const char* via_names[] = {"", "ssh, ", "mosh, "};

// A screen the PC showed from `pc_ms` on, merged with the ones after it
// that look the same.
struct Look {
  std::string look;
  std::uint64_t pc_ms;
  std::uint64_t time_ms;  // on the scripted host's own clock, which has no time for palette writes
  bool full;              // the palette the run started with
  bool black;             // every colour black
};

// The screens of the scripted run, and the index of the first one after
// each key.
struct Reference {
  std::vector<Look> looks;
  std::size_t after_down = 0;  // the bar moved
  std::size_t after_escape = 0;
  std::uint64_t escape_pc_ms = 0;  // the time of ESC, palette writes before it counted
};

Reference reference_run(int design, std::uint64_t down_ms = down_key_ms) {
  host::scripted::reset();
  host::scripted::schedule_key(design_key_ms, design == 1 ? 0x0231 : 0x0332);
  host::scripted::schedule_key(down_ms, pc::key::down);
  host::scripted::schedule_key(escape_key_ms, pc::key::escape);
  host::scripted::run(viewer::run_viewer);
  const auto& frames = host::scripted::frames();
  const auto saved = frames.front().dac;
  Reference ref;
  std::uint64_t palette_writes = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    if (i > 0 && f.dac != frames[i - 1].dac)
      ++palette_writes;
    pc::Machine& m = pc::machine();
    std::memcpy(m.text_buffer, f.cells.data(), f.cells.size());
    std::memcpy(m.dac, f.dac.data(), sizeof m.dac);
    m.cursor_row = f.cursor_row;
    m.cursor_column = f.cursor_column;
    m.cursor_shape = f.cursor_shape;
    host::tty::ScreenImage image;
    host::tty::image_from_machine(image, false);
    std::string look = VtermScreen::look_of(image, depth);
    const std::uint64_t pc_ms = f.time_ms + palette_writes * palette_write_ms;
    if (!ref.looks.empty() && ref.looks.back().look == look)
      continue;
    if (ref.after_down == 0 && f.time_ms >= down_ms)
      ref.after_down = ref.looks.size();
    if (ref.after_escape == 0 && f.time_ms >= escape_key_ms) {
      ref.after_escape = ref.looks.size();
      ref.escape_pc_ms = escape_key_ms + palette_writes * palette_write_ms;
    }
    bool black = true;
    for (const auto& r : f.dac)
      black = black && r.red == 0 && r.green == 0 && r.blue == 0;
    ref.looks.push_back({std::move(look), pc_ms, f.time_ms, f.dac == saved, black});
  }
  return ref;
}

// The ends of the run's fades, in order: the first look at a full or black
// palette after looks at another, and the last look before each key and at
// the end.
struct Mark {
  const char* name;
  std::size_t look;
};

std::vector<std::size_t> fade_ends_of(const Reference& ref) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i < ref.looks.size(); ++i) {
    const Look& l = ref.looks[i];
    const Look& before = ref.looks[i - 1];
    const bool fade_end = (l.full && !before.full) || (l.black && !before.black);
    const bool last = i + 1 == ref.after_down || i + 1 == ref.looks.size();
    if (fade_end || last)
      ends.push_back(i);
  }
  return ends;
}

std::vector<Mark> marks_of(const Reference& ref) {
  static const char* const names[] = {"prompt faded out", "title flash 1",    "title dark 1",
                                      "title flash 2",    "title dark 2",     "title flash 3",
                                      "title faded out",  "menu faded in",    "menu ready",
                                      "menu faded out",   "credits faded in", "end of the run"};
  const std::vector<std::size_t> ends = fade_ends_of(ref);
  std::vector<Mark> marks;
  const std::size_t count = sizeof names / sizeof names[0];
  if (ends.size() != count)
    throw std::runtime_error("the scripted run shows " + std::to_string(ends.size()) +
                             " fade ends, not " + std::to_string(count));
  for (std::size_t i = 0; i < count; ++i)
    marks.push_back({names[i], ends[i]});
  return marks;
}

// One run behind the relay: when each reference look was first on screen
// (0: never), the keys' times, the bytes after each key, and the last look.
struct Shown {
  std::vector<std::uint64_t> at_us;
  std::vector<std::uint64_t> bytes_at;      // the bytes that had arrived when each look showed
  std::vector<std::size_t> query_ends;      // where each frame's query ended in the bytes
  std::vector<std::uint64_t> arrival_us;    // when each piece of the bytes arrived
  std::vector<std::size_t> arrival_starts;  // and where in the bytes it began
  std::uint64_t design_key_us = 0;
  std::uint64_t down_key_us = 0;
  std::uint64_t escape_key_us = 0;
  std::uint64_t last_byte_us = 0;
  std::uint64_t bytes_to_menu = 0;
  std::uint64_t bytes_to_end = 0;
  std::string last_look;
};

// Whether the machine has mosh, whose runs go beside the viewer's own.
bool have_mosh() {
  return std::system("command -v mosh-server >/dev/null && command -v mosh-client >/dev/null") == 0;
}

// Starts link_relay as the link of a program that talks over UDP (mosh)
// or TCP (ssh), from `listen_port` to `target_port`; answers its process
// once it listens.
pid_t start_socket_link(const Link& link, const char* protocol, int listen_port, int target_port) {
  const std::string rate = std::to_string(link.rate_bits);
  const std::string delay = std::to_string(link.delay_ms);
  const std::string ports = std::to_string(listen_port) + ":" + std::to_string(target_port);
  int said[2];
  if (pipe(said) != 0)
    throw std::runtime_error("cannot start link_relay: no pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(said[1], STDOUT_FILENO);
    close(said[0]);
    close(said[1]);
    execl(LINK_RELAY_PATH, "link_relay", "--rate", rate.c_str(), "--delay", delay.c_str(), protocol,
          ports.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(said[1]);
  char line[16] = "";
  FILE* out = fdopen(said[0], "r");
  const bool listening = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
  if (out != nullptr)
    std::fclose(out);
  if (pid < 0 || !listening)
    throw std::runtime_error(std::string("cannot start link_relay ") + protocol);
  return pid;
}

// mosh-server with the viewer on `port`, waiting for its client; answers
// the session's key. mosh-server starts its command in the home directory,
// so the command goes to the pack's directory itself.
std::string start_mosh_server(const std::string& litview, int port) {
  const std::string command =
      "cd '" LITPACK_PACK_DIR
      "' && TERM=xterm-256color LANG=C.UTF-8 mosh-server new -i 127.0.0.1 "
      "-p " +
      std::to_string(port) + " -- sh -c \"cd '" LITPACK_PACK_DIR "' && COLORTERM=truecolor exec '" +
      litview + "' .\" 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr)
    throw std::runtime_error("cannot start mosh-server");
  char line[256];
  std::string key;
  while (std::fgets(line, sizeof line, out) != nullptr) {
    char found[64];
    if (std::sscanf(line, "MOSH CONNECT %*d %63s", found) == 1)
      key = found;
  }
  pclose(out);
  if (key.empty())
    throw std::runtime_error("mosh-server gave no session: " + command);
  return key;
}

// How long the screen is to have been still before a key goes: `still_ms`,
// stretched as the machine's load asks, and through ssh or mosh as long
// again as the largest frame takes on the link.
int quiet_ms(const Link& link, Via via, std::uint64_t still_ms) {
  std::uint64_t ms = still_ms;
  if (via != Via::pty && link.rate_bits != 0)
    ms += screen_packet_bytes * 8000 / link.rate_bits;
  return static_cast<int>(static_cast<double>(ms) * time_scale());
}

// The keys of a run, in link_relay's key script: the design once the
// screen has been still for a while, Down on the menu, and ESC once the
// screen has settled after it; Down at `down_after_ms` after the design,
// or where that is 0 once the menu has settled. mosh's screen can be still
// longer in the middle of a fade.
std::string key_script(int design, const Link& link, Via via, std::uint64_t down_after_ms) {
  const int settled_ms = quiet_ms(link, via, via == Via::mosh ? 3000 : 1000);
  const std::string down = down_after_ms != 0 ? "+" + std::to_string(down_after_ms)
                                              : "quiet " + std::to_string(settled_ms);
  return "quiet " + std::to_string(quiet_ms(link, via, 500)) + " " + std::to_string(design) + "\n" +
         down + " \\e[B\nquiet " + std::to_string(settled_ms) + " \\e\n";
}

// One run, its capture's file: the viewer behind link_relay, or through
// ssh or under mosh, whose client runs in the relay's terminal with nothing
// between, and whose connection or datagrams cross the link instead, the
// relay typing `keys`.
std::string run_relayed(const std::string& litview, const Link& link, Via via,
                        const litpack_test::SshServer& ssh, const std::string& keys_text) {
  const std::string capture = "/tmp/link_figures_" + std::to_string(getpid()) + ".capture";
  const std::string keys = capture + ".keys";
  if (FILE* k = std::fopen(keys.c_str(), "w")) {
    std::fputs(keys_text.c_str(), k);
    std::fclose(k);
  }
  // Ports of this run's own, as a mosh-server may still hold the last run's,
  // below those the system hands out to connections, which may hold one.
  static int run = 0;
  const int port = 20000 + getpid() % 1500 * 8 + run++ % 4 * 2;
  pid_t socket_link = -1;
  std::string program = "'" + litview + "' .";
  std::string relay_link =
      " --rate " + std::to_string(link.rate_bits) + " --delay " + std::to_string(link.delay_ms);
  if (via == Via::mosh) {
    const std::string key = start_mosh_server(litview, port);
    socket_link = start_socket_link(link, "--udp", port + 1, port);
    program =
        "env MOSH_KEY=" + key + " LANG=C.UTF-8 mosh-client 127.0.0.1 " + std::to_string(port + 1);
    relay_link = "";
  } else if (via == Via::ssh) {
    socket_link = start_socket_link(link, "--tcp", port, ssh.port());
    program = ssh.client_command(
        "cd '" LITPACK_PACK_DIR "' && COLORTERM=truecolor exec '" + litview + "' .", port);
    relay_link = "";
  }
  const std::string command =
      "cd '" LITPACK_PACK_DIR "' && TERM=xterm-256color COLORTERM=truecolor '" +
      std::string(LINK_RELAY_PATH) + "'" + relay_link + " --size 80x25 --capture '" + capture +
      "' --keys '" + keys + "' -- " + program + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::remove(keys.c_str());
  if (socket_link > 0) {
    kill(socket_link, SIGTERM);
    waitpid(socket_link, nullptr, 0);
  }
  if (status != 0)
    throw std::runtime_error("the relayed run failed: " + command);
  return capture;
}

// Where in the bytes that arrived the screen is looked at: where a frame may
// end (after a synchronized update, a frame's query, a palette's new
// values), and where the bytes pause: on a link of no set rate, where a
// read of the program's output ends; else where nothing came for a while,
// as the relay hands on a slow link's bytes a few milliseconds at a time.
std::vector<std::size_t> frame_ends(const std::string& stream,
                                    const std::vector<capture_format::Record>& arrivals,
                                    bool whole_reads) {
  constexpr std::uint64_t pause_us = 20'000;
  std::vector<std::size_t> ends;
  for (const char* end : {"\x1b[?2026l", "\x1b[c", "\x1b\\"}) {
    for (std::size_t at = stream.find(end); at != std::string::npos; at = stream.find(end, at + 1))
      ends.push_back(at + std::strlen(end));
  }
  std::size_t offset = 0;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    offset += arrivals[i].bytes.size();
    const bool last = i + 1 == arrivals.size();
    if (whole_reads || last || arrivals[i + 1].at_us - arrivals[i].at_us >= pause_us)
      ends.push_back(offset);
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

Shown replay(const std::string& capture, const Reference& ref,
             const std::vector<std::size_t>& marks, const Link& link) {
  std::vector<capture_format::Record> records;
  if (!capture_format::read(capture, records))
    throw std::runtime_error("cannot read the capture " + capture);
  std::remove(capture.c_str());
  Shown shown;
  shown.at_us.assign(ref.looks.size(), 0);
  shown.bytes_at.assign(ref.looks.size(), 0);
  // What arrived as one stream, each record's start in it, and the keys.
  std::string stream;
  std::vector<capture_format::Record> arrivals;
  std::vector<std::size_t> starts;
  int keys_typed = 0;
  for (auto& r : records) {
    if (r.kind == capture_format::typed) {
      std::uint64_t* const key_us[] = {&shown.design_key_us, &shown.down_key_us,
                                       &shown.escape_key_us};
      if (keys_typed < 3)
        *key_us[keys_typed++] = r.at_us;
    } else if (r.kind == capture_format::arrived) {
      if (keys_typed == 1)
        shown.bytes_to_menu += r.bytes.size();
      else if (keys_typed == 3)
        shown.bytes_to_end += r.bytes.size();
      shown.last_byte_us = r.at_us;
      starts.push_back(stream.size());
      stream += r.bytes;
      arrivals.push_back(std::move(r));
    }
  }
  // When the byte before `end` arrived.
  const auto arrived_at = [&](std::size_t end) {
    const auto record =
        std::upper_bound(starts.begin(), starts.end(), end - 1) - starts.begin() - 1;
    return arrivals[static_cast<std::size_t>(record)].at_us;
  };
  for (std::size_t at = stream.find(host::tty::attributes_query); at != std::string::npos;
       at = stream.find(host::tty::attributes_query, at + 1))
    shown.query_ends.push_back(at + host::tty::attributes_query_size);
  shown.arrival_starts = starts;
  for (const auto& r : arrivals)
    shown.arrival_us.push_back(r.at_us);
  VtermScreen screen;
  std::size_t next = 0;  // the first look not yet shown
  std::size_t mark = 0;  // the first mark not yet shown
  std::size_t from = 0;
  std::string last;
  for (const std::size_t to : frame_ends(stream, arrivals, link.rate_bits == 0)) {
    screen.feed(std::string_view(stream).substr(from, to - from));
    from = to;
    std::string look = screen.look(depth);
    if (look == last)
      continue;
    last = std::move(look);
    // A screen is one of the looks still to come, up to the next fade end,
    // or the one after when that never showed (a frame that came with the
    // next in one read): the same look comes again later (black, the title
    // at its brightest). Failing that, a link so slow that whole fades were
    // skipped shows a later one.
    const auto mark_look = [&](std::size_t k) {
      return k < marks.size() ? marks[k] : ref.looks.size() - 1;
    };
    const auto find_from = [&](std::size_t first, std::size_t end) {
      for (std::size_t i = first; i <= end; ++i) {
        if (ref.looks[i].look == last)
          return i;
      }
      return ref.looks.size();
    };
    std::size_t found = find_from(next, mark_look(mark + 1));
    if (found == ref.looks.size())
      found = find_from(mark_look(mark + 1) + 1, ref.looks.size() - 1);
    if (found < ref.looks.size()) {
      shown.at_us[found] = arrived_at(to);
      shown.bytes_at[found] = to;
      next = found + 1;
      while (mark < marks.size() && marks[mark] < next)
        ++mark;
    }
  }
  shown.last_look = last;
  return shown;
}

// A run's line in the table at the end.
struct Summary {
  int design;
  const Link* link;
  Via via;
  double menu_s;       // the design key to the menu ready, 0: never shown
  double down_s;       // Down on the settled menu to the bar moved, 0: never shown
  double end_s;        // ESC to the run's last screen, 0: never shown
  double last_byte_s;  // ESC to the last byte that arrived
  std::string menu_fade_in_steps;
  std::uint64_t fade_in_step_bytes;  // the median of the menu's fade-in steps
  std::uint64_t fade_out_step_bytes;
  bool credits_exact;  // the credits' fade-in reached its exact last step
};

// The median of the bytes that came for each step of the fade that ends at
// mark `m`, counting each step shown after another of the same fade: a
// step's own bytes, not those of a screen drawn at black before it.
std::uint64_t median_step_bytes(const std::vector<Mark>& marks, std::size_t m, const Shown& shown) {
  std::vector<std::uint64_t> bytes;
  std::size_t before = 0;  // the last look of the fade shown, 0: none yet
  for (std::size_t i = marks[m - 1].look + 1; i <= marks[m].look; ++i) {
    if (shown.at_us[i] == 0)
      continue;
    if (before != 0)
      bytes.push_back(shown.bytes_at[i] - shown.bytes_at[before]);
    before = i;
  }
  if (bytes.empty())
    return 0;
  std::sort(bytes.begin(), bytes.end());
  return bytes[bytes.size() / 2];
}

Summary print_figures(int design, const Link& link, Via via, const Reference& ref,
                      const std::vector<Mark>& marks, const Shown& shown) {
  std::printf("\ndesign %d, %s%s\n", design, via_names[static_cast<int>(via)], link.label);
  std::printf("  %-22s %8s %10s %7s %8s %12s\n", "from the last to", "PC ms", "screen ms", "ratio",
              "late ms", "steps shown");
  // The keys take a round trip before anything they start can show.
  const std::uint64_t trip_us = 2 * std::uint64_t{link.delay_ms} * 1000;
  std::uint64_t key_pc_ms = design_key_ms;
  double key_screen_us = static_cast<double>(shown.design_key_us + trip_us);
  std::uint64_t pc_from = key_pc_ms;
  double screen_from = key_screen_us;
  std::size_t look_from = 0;
  for (const Mark& m : marks) {
    if (std::strcmp(m.name, "menu faded out") == 0) {
      // A lone ESC is taken as the key once the rest of a sequence could
      // have come over the link, which strays little.
      key_pc_ms = ref.escape_pc_ms;
      const std::uint32_t escape_wait_ms = host::tty::escape_wait_for_link(0, link.rate_bits / 8);
      key_screen_us =
          static_cast<double>(shown.escape_key_us + trip_us + std::uint64_t{escape_wait_ms} * 1000);
      pc_from = key_pc_ms;
      screen_from = key_screen_us;
    }
    const std::uint64_t pc_ms = ref.looks[m.look].pc_ms - pc_from;
    std::size_t steps = 0;
    for (std::size_t i = look_from + 1; i <= m.look; ++i)
      steps += shown.at_us[i] != 0 ? 1 : 0;
    const std::string counted = std::to_string(steps) + "/" + std::to_string(m.look - look_from);
    if (shown.at_us[m.look] == 0) {
      std::printf("  %-22s %8llu %10s %7s %8s %12s\n", m.name,
                  static_cast<unsigned long long>(pc_ms), "not shown", "", "", counted.c_str());
    } else {
      const double at = static_cast<double>(shown.at_us[m.look]);
      const double screen_ms = (at - screen_from) / 1000.0;
      const double late_ms =
          (at - key_screen_us) / 1000.0 - static_cast<double>(ref.looks[m.look].pc_ms - key_pc_ms);
      std::printf("  %-22s %8llu %10.0f %7.2f %8.0f %12s\n", m.name,
                  static_cast<unsigned long long>(pc_ms), screen_ms,
                  pc_ms == 0 ? 0.0 : screen_ms / static_cast<double>(pc_ms), late_ms,
                  counted.c_str());
      screen_from = at;
    }
    pc_from = ref.looks[m.look].pc_ms;
    look_from = m.look;
  }
  // The whole of each part, from the key as typed, the link's round trip in it.
  const auto whole = [&](const char* what, std::uint64_t typed_us, std::uint64_t pc_key_ms,
                         std::size_t look) {
    if (shown.at_us[look] == 0)
      return;
    std::printf("  %s: PC %llu ms, screen %.0f ms after the key was typed\n", what,
                static_cast<unsigned long long>(ref.looks[look].pc_ms - pc_key_ms),
                (static_cast<double>(shown.at_us[look]) - static_cast<double>(typed_us)) / 1000.0);
  };
  whole("key to the menu ready", shown.design_key_us, design_key_ms, ref.after_down - 1);
  whole("Down on the menu to the bar moved", shown.down_key_us, down_key_ms, ref.after_down);
  whole("ESC to the end", shown.escape_key_us, ref.escape_pc_ms, ref.looks.size() - 1);
  std::printf("  bytes sent: key to menu %llu, ESC to the end %llu\n",
              static_cast<unsigned long long>(shown.bytes_to_menu),
              static_cast<unsigned long long>(shown.bytes_to_end));
  std::printf("  ESC to the last byte: %.0f ms\n",
              static_cast<double>(shown.last_byte_us - shown.escape_key_us) / 1000.0);
  std::printf("  last screen exact: %s\n", shown.last_look == ref.looks.back().look ? "yes" : "NO");

  Summary summary{design, &link, via, 0, 0, 0, 0, "", 0, 0, false};
  const std::size_t menu_ready = ref.after_down - 1;
  if (shown.at_us[ref.after_down] != 0)
    summary.down_s = static_cast<double>(shown.at_us[ref.after_down] - shown.down_key_us) / 1e6;
  if (shown.at_us[menu_ready] != 0)
    summary.menu_s = static_cast<double>(shown.at_us[menu_ready] - shown.design_key_us) / 1e6;
  if (shown.at_us.back() != 0)
    summary.end_s = static_cast<double>(shown.at_us.back() - shown.escape_key_us) / 1e6;
  summary.last_byte_s = static_cast<double>(shown.last_byte_us - shown.escape_key_us) / 1e6;
  for (std::size_t m = 1; m < marks.size(); ++m) {
    const std::size_t from = marks[m - 1].look;
    if (std::strcmp(marks[m].name, "menu faded in") == 0) {
      std::size_t steps = 0;
      for (std::size_t i = from + 1; i <= marks[m].look; ++i)
        steps += shown.at_us[i] != 0 ? 1 : 0;
      summary.menu_fade_in_steps =
          std::to_string(steps) + "/" + std::to_string(marks[m].look - from);
      summary.fade_in_step_bytes = median_step_bytes(marks, m, shown);
    }
    if (std::strcmp(marks[m].name, "menu faded out") == 0)
      summary.fade_out_step_bytes = median_step_bytes(marks, m, shown);
    // The run ends on the credits' last step, the cursor then shown, or
    // perhaps with the step itself skipped for the end that shows it.
    if (std::strcmp(marks[m].name, "credits faded in") == 0)
      summary.credits_exact =
          shown.at_us[marks[m].look] != 0 || shown.last_look == ref.looks.back().look;
  }
  std::printf("  bytes a step of the menu's fades: in %llu, out %llu (median)\n",
              static_cast<unsigned long long>(summary.fade_in_step_bytes),
              static_cast<unsigned long long>(summary.fade_out_step_bytes));
  return summary;
}

void print_table(const std::vector<Summary>& summaries) {
  std::printf(
      "\n| design | link | key to menu (PC 2.39 s) | Down on the menu to the bar moved |"
      " ESC to last screen (PC 1.39 s) | ESC to last byte | menu fade-in steps |"
      " bytes a step, menu fade in, out | credits' last step |\n"
      "|---|---|---|---|---|---|---|---|---|\n");
  for (const Summary& s : summaries) {
    char menu[16] = "not shown";
    if (s.menu_s > 0)
      std::snprintf(menu, sizeof menu, "%.2f s", s.menu_s);
    char down[16] = "not shown";
    if (s.down_s > 0)
      std::snprintf(down, sizeof down, "%.2f s", s.down_s);
    char end[16] = "not shown";
    if (s.end_s > 0)
      std::snprintf(end, sizeof end, "%.2f s", s.end_s);
    std::printf("| %d | %s%s | %s | %s | %s | %.2f s | %s | %llu, %llu | %s |\n", s.design,
                via_names[static_cast<int>(s.via)], s.link->label, menu, down, end, s.last_byte_s,
                s.menu_fade_in_steps.c_str(), static_cast<unsigned long long>(s.fade_in_step_bytes),
                static_cast<unsigned long long>(s.fade_out_step_bytes),
                s.credits_exact ? "exact" : "NOT SHOWN");
  }
}

// Down while the menu comes in: how long its effect, the menu as Down left
// it, took to show, and the bytes that stood between: those that came
// after the key's round trip, when what the program wrote after the key
// could first arrive, and before the frame that showed the effect; and the
// largest frame of the run, from one frame's query to the next. Under mosh
// no query reaches the terminal (mosh's own answers them, and sends its
// screen, not the program's frames): its bytes are not told.
struct KeyInFade {
  const Link* link;
  Via via;
  double effect_s;  // 0: never shown
  bool frames_told;
  std::uint64_t standing_bytes;
  std::uint64_t largest_frame_bytes;
};

// When the program, told the design, shows the menu halfway through its
// fade-in, on the scripted host's clock and on the PC's, which counts the
// palette writes.
struct MidFadeIn {
  std::uint64_t time_ms;
  std::uint64_t pc_ms;
};

MidFadeIn mid_menu_fade_in(const Reference& ref, const std::vector<Mark>& marks) {
  MidFadeIn mid{0, 0};
  for (std::size_t m = 1; m < marks.size(); ++m) {
    if (std::strcmp(marks[m].name, "menu faded in") == 0) {
      const Look& from = ref.looks[marks[m - 1].look];
      const Look& to = ref.looks[marks[m].look];
      mid = {(from.time_ms + to.time_ms) / 2, (from.pc_ms + to.pc_ms) / 2};
    }
  }
  return mid;
}

KeyInFade key_in_fade(const Link& link, Via via, const Reference& ref, const Shown& shown) {
  KeyInFade figure{&link, via, 0, !shown.query_ends.empty(), 0, 0};
  const std::size_t effect = ref.after_escape - 1;
  std::size_t before = 0;
  for (const std::size_t end : shown.query_ends) {
    figure.largest_frame_bytes = std::max<std::uint64_t>(figure.largest_frame_bytes, end - before);
    before = end;
  }
  std::printf("\nDown while the menu comes in, %s%s: ", via_names[static_cast<int>(via)],
              link.label);
  if (shown.at_us[effect] == 0) {
    std::printf("the menu as it left it not shown\n");
    return figure;
  }
  figure.effect_s = static_cast<double>(shown.at_us[effect] - shown.down_key_us) / 1e6;
  // The effect's frame begins after the query of the one before it.
  const auto query =
      std::lower_bound(shown.query_ends.begin(), shown.query_ends.end(), shown.bytes_at[effect]);
  const std::size_t frame_start = query == shown.query_ends.begin() ? 0 : *(query - 1);
  const std::uint64_t round_trip_us = 2 * std::uint64_t{link.delay_ms} * 1000;
  const auto piece = std::upper_bound(shown.arrival_us.begin(), shown.arrival_us.end(),
                                      shown.down_key_us + round_trip_us);
  const std::size_t arrived =
      piece == shown.arrival_us.end()
          ? frame_start
          : shown.arrival_starts[static_cast<std::size_t>(piece - shown.arrival_us.begin())];
  figure.standing_bytes = frame_start > arrived ? frame_start - arrived : 0;
  std::printf("the menu as it left it %.2f s after the key", figure.effect_s);
  if (figure.frames_told)
    std::printf(
        "; %llu bytes stood between (came after the key's round trip, before the frame "
        "that showed it), the largest frame %llu",
        static_cast<unsigned long long>(figure.standing_bytes),
        static_cast<unsigned long long>(figure.largest_frame_bytes));
  std::printf("\n");
  return figure;
}

// Each link's figures a line, the ways to it side by side in each cell:
// pty / ssh / mosh, "-" where a way did not run.
void print_link_table(const std::vector<Summary>& summaries, const std::vector<KeyInFade>& keys) {
  const auto seconds = [](double s) {
    char text[16] = "not shown";
    if (s > 0)
      std::snprintf(text, sizeof text, "%.2f", s);
    return std::string(text);
  };
  std::printf(
      "\n| link (pty / ssh / mosh) | menu fade-in steps of 63, design 1 | design 2 |"
      " \"1\" to menu s | ESC to last byte s | Down on the menu to the bar s |"
      " Down while the menu comes in: s (bytes standing; largest frame) |\n"
      "|---|---|---|---|---|---|---|\n");
  for (const Link& link : links) {
    std::string cells[6];
    bool any = false;
    for (const Via via : {Via::pty, Via::ssh, Via::mosh}) {
      const char* const sep = via == Via::pty ? "" : " / ";
      std::string in[6] = {"-", "-", "-", "-", "-", "-"};
      for (const Summary& s : summaries) {
        if (s.link != &link || s.via != via)
          continue;
        any = true;
        in[s.design - 1] = s.menu_fade_in_steps.substr(0, s.menu_fade_in_steps.find('/'));
        if (s.design == 1) {
          in[2] = seconds(s.menu_s);
          in[3] = seconds(s.last_byte_s);
          in[4] = seconds(s.down_s);
        }
      }
      for (const KeyInFade& k : keys) {
        if (k.link == &link && k.via == via)
          in[5] = seconds(k.effect_s) +
                  (k.frames_told ? " (" + std::to_string(k.standing_bytes) + " B; frame " +
                                       std::to_string(k.largest_frame_bytes) + ")"
                                 : "");
      }
      for (int c = 0; c < 6; ++c)
        cells[c] += sep + in[c];
    }
    if (any)
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", link.label, cells[0].c_str(),
                  cells[1].c_str(), cells[2].c_str(), cells[3].c_str(), cells[4].c_str(),
                  cells[5].c_str());
  }
}

// What of the PC's settled screens a run did not show: the menu ready, the
// bar moved after Down, and the last screen; empty when it showed them all.
std::string settled_screens_missed(const Reference& ref, const Shown& shown) {
  std::string missed;
  if (shown.at_us[ref.after_down - 1] == 0)
    missed += " the menu ready;";
  if (shown.at_us[ref.after_down] == 0)
    missed += " the bar moved after Down;";
  if (shown.last_look != ref.looks.back().look)
    missed += " the last screen;";
  return missed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string litview = LITVIEW_PATH;
  std::string only_design;
  std::string only_link;
  std::string only_via;
  bool check = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--check") {
      check = true;
      --i;
    } else if (i + 1 == argc) {
      break;
    } else if (option == "--litview")
      litview = argv[i + 1];
    else if (option == "--design")
      only_design = argv[i + 1];
    else if (option == "--link")
      only_link = argv[i + 1];
    else if (option == "--via")
      only_via = argv[i + 1];
  }
  std::printf(
      "litview %s\n"
      "PC ms: the scripted host's times, with 1 ms a palette write. Screen ms: from\n"
      "the last fade's end on screen, or from the key a round trip after it was typed\n"
      "(and for ESC, the host's wait for the rest of a sequence). Late ms: how far\n"
      "the screen is behind the PC's clock and the link's delay. Steps: the PC's\n"
      "screens shown, of all of them.\n",
      litview.c_str());
  std::vector<Summary> summaries;
  std::vector<KeyInFade> keys_in_fade;
  const auto wanted = [&](const char* via) { return only_via.empty() || only_via == via; };
  const bool with_mosh = wanted("mosh") && have_mosh();
  litpack_test::SshServer ssh;
  const bool with_ssh = wanted("ssh") && litpack_test::SshServer::installed() && ssh.start();
  if (wanted("ssh") && !with_ssh) {
    std::printf("no runs over ssh: %s\n", litpack_test::SshServer::installed()
                                              ? ssh.problem().c_str()
                                              : "OpenSSH is not installed");
    if (check && !only_via.empty())
      return 77;
  }
  bool all_settled = true;
  try {
    for (int design : {1, 2}) {
      if (!only_design.empty() && only_design != std::to_string(design))
        continue;
      const Reference ref = reference_run(design);
      const std::vector<Mark> marks = marks_of(ref);
      const std::vector<std::size_t> ends = fade_ends_of(ref);
      // The runs with Down while the menu comes in, and their screens on the
      // scripted host, the same for every link and way.
      const bool key_in_fade_runs = design == 1 && !check;
      MidFadeIn mid{0, 0};
      Reference mid_ref;
      std::vector<std::size_t> mid_ends;
      if (key_in_fade_runs) {
        mid = mid_menu_fade_in(ref, marks);
        mid_ref = reference_run(design, mid.time_ms);
        mid_ends = fade_ends_of(mid_ref);
      }
      for (const Link& link : links) {
        if (!only_link.empty() && only_link != link.name)
          continue;
        for (const Via via : {Via::pty, Via::ssh, Via::mosh}) {
          if ((via == Via::pty && !wanted("pty")) || (via == Via::ssh && !with_ssh) ||
              (via == Via::mosh && (link.rate_bits == 0 || !with_mosh)))
            continue;
          const Shown shown =
              replay(run_relayed(litview, link, via, ssh, key_script(design, link, via, 0)), ref,
                     ends, link);
          summaries.push_back(print_figures(design, link, via, ref, marks, shown));
          const std::string missed = settled_screens_missed(ref, shown);
          if (!missed.empty()) {
            std::printf("  NOT the PC's settled screens:%s\n", missed.c_str());
            all_settled = false;
          }
          if (key_in_fade_runs) {
            const std::string keys = key_script(design, link, via, mid.pc_ms - design_key_ms);
            keys_in_fade.push_back(key_in_fade(
                link, via, mid_ref,
                replay(run_relayed(litview, link, via, ssh, keys), mid_ref, mid_ends, link)));
          }
          std::fflush(stdout);
        }
      }
    }
    print_table(summaries);
    print_link_table(summaries, keys_in_fade);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "link_figures: %s\n", e.what());
    return 1;
  }
  return check && !all_settled ? 1 : 0;
}
