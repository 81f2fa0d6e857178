#include "host/scripted/scripted_host.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pc/keyboard.h"
#include "pc/power_on.h"

namespace host::scripted {
namespace {

constexpr std::uint64_t default_time_limit_ms = 10 * 60 * 1000;
// A program that tests for keys this often without letting any time pass
// would spin for ever on a real PC too.
constexpr unsigned long idle_poll_limit = 100'000;

// How a run ends: thrown by terminate() and caught by run().
struct ProgramEnded {
  int exit_code;
};

struct ScheduledKey {
  std::uint64_t at_ms;
  std::uint16_t key;
};

struct Script {
  std::uint64_t now_ms = 0;
  std::uint64_t time_limit_ms = default_time_limit_ms;
  std::vector<ScheduledKey> keys;
  std::size_t next_key = 0;
  unsigned long idle_polls = 0;
  std::vector<Frame> frames;
  std::vector<Tone> tones;
  bool tone_on = false;
  StdoutKind stdout_kind = StdoutKind::console;
  std::string stdout_bytes;
  std::size_t stdout_limit = 0;
  int stdout_error = 0;
  bool stdout_fails = false;
  std::vector<std::string> reports;
};

// The test's script, all of the host's state in one object. It outlives each
// run (keys and standard output are set before one, frames and tones read
// after it), and the program a test runs is a plain routine, as are the
// host seam's functions, so the script is the test process's one.
Script script;

std::string describe_time() {
  return " at " + std::to_string(script.now_ms) + " ms";
}

void deliver_due_keys() {
  while (script.next_key < script.keys.size() &&
         script.keys[script.next_key].at_ms <= script.now_ms) {
    // A full buffer keeps the rest of the script waiting, as a typist would.
    if (!pc::push_key(script.keys[script.next_key].key))
      break;
    ++script.next_key;
  }
}

bool same_picture(const Frame& frame, const pc::Machine& m) {
  return std::equal(frame.cells.begin(), frame.cells.end(), m.text_buffer) &&
         std::equal(frame.dac.begin(), frame.dac.end(), m.dac) &&
         frame.cursor_row == m.cursor_row && frame.cursor_column == m.cursor_column &&
         frame.cursor_shape == m.cursor_shape && frame.blink_enabled == m.blink_enabled;
}

void present() {
  const pc::Machine& m = pc::machine();
  if (!script.frames.empty() && same_picture(script.frames.back(), m))
    return;
  Frame frame;
  frame.time_ms = script.now_ms;
  std::copy(m.text_buffer, m.text_buffer + pc::text_buffer_size, frame.cells.begin());
  std::copy(m.dac, m.dac + pc::dac_registers, frame.dac.begin());
  frame.cursor_row = m.cursor_row;
  frame.cursor_column = m.cursor_column;
  frame.cursor_shape = m.cursor_shape;
  frame.blink_enabled = m.blink_enabled;
  script.frames.push_back(frame);
}

void advance_to(std::uint64_t time_ms) {
  if (time_ms > script.time_limit_ms)
    throw std::runtime_error("the program ran past the time limit of " +
                             std::to_string(script.time_limit_ms) + " ms" + describe_time());
  script.now_ms = std::max(script.now_ms, time_ms);
  script.idle_polls = 0;
}

}  // namespace

std::string Frame::text(int row, int column, int length) const {
  std::string result;
  for (int i = 0; i < length; ++i)
    result += static_cast<char>(character(row, column + i));
  return result;
}

void reset() {
  script = Script{};
}

void schedule_key(std::uint64_t at_ms, std::uint16_t key) {
  // Keys keep their order: one scheduled earlier than the last waits for it.
  const std::uint64_t last = script.keys.empty() ? 0 : script.keys.back().at_ms;
  script.keys.push_back({std::max(at_ms, last), key});
}

void type_keys(std::initializer_list<std::uint16_t> keys) {
  for (std::uint16_t key : keys)
    schedule_key(script.now_ms, key);
}

std::uint64_t now_ms() {
  return script.now_ms;
}

void set_time_limit(std::uint64_t limit_ms) {
  script.time_limit_ms = limit_ms;
}

Outcome run(void (*entry)()) {
  script.frames.clear();
  script.tones.clear();
  script.tone_on = false;
  // A run stopped for spinning must not leave its count to the next one.
  script.idle_polls = 0;
  pc::power_on();
  try {
    entry();
  } catch (const ProgramEnded& ended) {
    return {ended.exit_code, script.now_ms};
  }
  // Falling off the end of the program is a normal end with code 0.
  present();
  return {0, script.now_ms};
}

const std::vector<Frame>& frames() {
  return script.frames;
}

const Frame& last_frame() {
  if (script.frames.empty())
    throw std::logic_error("no frame has been shown yet");
  return script.frames.back();
}

const std::vector<Tone>& tones() {
  return script.tones;
}

void set_stdout(StdoutKind kind) {
  script.stdout_kind = kind;
}

void fail_stdout_after(std::size_t limit, int error) {
  script.stdout_fails = true;
  script.stdout_limit = limit;
  script.stdout_error = error;
}

const std::string& stdout_bytes() {
  return script.stdout_bytes;
}

const std::vector<std::string>& reports() {
  return script.reports;
}

}  // namespace host::scripted

namespace host {

using scripted::script;

void delay(std::uint32_t ms) {
  scripted::present();
  scripted::advance_to(script.now_ms + ms);
  scripted::deliver_due_keys();
}

void poll_input() {
  scripted::present();
  scripted::deliver_due_keys();
  if (++script.idle_polls > scripted::idle_poll_limit)
    throw std::runtime_error("the program tests for keys without letting time pass" +
                             scripted::describe_time());
}

void wait_for_input() {
  scripted::present();
  scripted::deliver_due_keys();
  while (!pc::key_waiting()) {
    if (script.next_key == script.keys.size())
      throw std::runtime_error("the program waits for a key, but the script holds no more" +
                               scripted::describe_time());
    scripted::advance_to(script.keys[script.next_key].at_ms);
    scripted::deliver_due_keys();
  }
}

void palette_written() {
  scripted::present();
}

void sound(std::uint16_t hz) {
  no_sound();
  script.tones.push_back({hz, script.now_ms, script.now_ms});
  script.tone_on = true;
}

void no_sound() {
  if (!script.tone_on)
    return;
  script.tones.back().off_ms = script.now_ms;
  script.tone_on = false;
}

void report(std::string_view line) {
  script.reports.emplace_back(line);
}

void terminate(int exit_code) {
  scripted::present();
  throw scripted::ProgramEnded{exit_code};
}

StdoutKind stdout_kind() {
  return script.stdout_kind;
}

long write_stdout(std::span<const std::uint8_t> bytes) {
  const std::size_t count = bytes.size();
  std::size_t allowed = count;
  if (script.stdout_fails) {
    const std::size_t room = script.stdout_limit > script.stdout_bytes.size()
                                 ? script.stdout_limit - script.stdout_bytes.size()
                                 : 0;
    if (count > room) {
      if (script.stdout_error != 0)
        return -script.stdout_error;
      allowed = room;
    }
  }
  script.stdout_bytes.append(reinterpret_cast<const char*>(bytes.data()), allowed);
  return static_cast<long>(allowed);
}

}  // namespace host
