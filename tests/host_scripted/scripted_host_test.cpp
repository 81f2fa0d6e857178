/*
 * Runs small programs against a host whose keys, time limit and standard output the test sets, and
 * checks what the host recorded. A test queues its input first, then hands `run` a plain function
 * that plays the program; the outcome gives the exit code and end time, while frames and tones are
 * read afterwards from host::scripted. That record outlives a single run, so the fixture resets it
 * before each test.
 */
#include "host/scripted/scripted_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

using host::scripted::frames;
using host::scripted::run;

// The program functions take and return nothing, so the keys they get come out through this
// global.
std::vector<std::uint16_t> keys_read;

void read_two_keys_then_end() {
  keys_read.push_back(pc::wait_key());
  keys_read.push_back(pc::wait_key());
  host::terminate(3);
}

void wait_for_a_key() {
  pc::wait_key();
}

void delay_forever() {
  for (;;)
    host::delay(1000);
}

void spin_on_key_test() {
  for (;;)
    host::poll_input();
}

class ScriptedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    keys_read.clear();
  }
};

TEST_F(ScriptedHost, KeysArriveAtTheirTimesAndTheExitCodeIsReported) {
  host::scripted::schedule_key(250, pc::key::enter);
  host::scripted::schedule_key(100, pc::key::escape);  // scheduled later: keeps its place
  const auto outcome = run(read_two_keys_then_end);
  EXPECT_EQ(outcome.exit_code, 3);
  // Escape was due at 100 but stands behind Enter, due at 250. The second wait therefore ends at
  // once and the clock stays at 250.
  EXPECT_EQ(outcome.end_ms, 250U);
  EXPECT_EQ(keys_read, (std::vector<std::uint16_t>{pc::key::enter, pc::key::escape}));
}

TEST_F(ScriptedHost, WaitingForAMissingKeyFailsInsteadOfHanging) {
  EXPECT_THROW(run(wait_for_a_key), std::runtime_error);
}

void poll_once_then_end() {
  host::poll_input();
  host::terminate(4);
}

TEST_F(ScriptedHost, RunsPastTheTimeLimitOrSpinningWithoutTimeAreStopped) {
  host::scripted::set_time_limit(5000);
  EXPECT_THROW(run(delay_forever), std::runtime_error);
  // Polling does not advance the clock, so the limit of 5000 ms cannot end this one; the count of
  // idle polls does.
  EXPECT_THROW(run(spin_on_key_test), std::runtime_error);
  // The next run in the same script starts with a clean count of idle polls.
  EXPECT_EQ(run(poll_once_then_end).exit_code, 4);
}

void draw_then_delay() {
  host::delay(10);  // blank screen shown at 0
  host::delay(10);  // unchanged: no new frame
  pc::put_cell(0, 0, 'A', 0x1F);
  host::delay(5);  // shown at 20
  pc::machine().dac[0] = {63, 0, 0};
  host::palette_written();  // shown at 25
  host::terminate(0);
}

TEST_F(ScriptedHost, LogsAFrameOnlyWhenThePictureChanged) {
  const auto outcome = run(draw_then_delay);
  // The three delays alone make up the time: 10 + 10 + 5.
  EXPECT_EQ(outcome.end_ms, 25U);
  ASSERT_EQ(frames().size(), 3U);
  EXPECT_EQ(frames()[0].time_ms, 0U);
  EXPECT_EQ(frames()[0].character(0, 0), ' ');
  EXPECT_EQ(frames()[1].time_ms, 20U);
  EXPECT_EQ(frames()[1].text(0, 0, 2), "A ");
  EXPECT_EQ(frames()[1].attribute(0, 0), 0x1F);
  EXPECT_EQ(frames()[2].dac[0], (pc::DacRegister{63, 0, 0}));
}

void beep_twice() {
  host::sound(2000);
  host::delay(30);
  host::sound(440);
  host::delay(10);
  host::no_sound();
  host::no_sound();
}

TEST_F(ScriptedHost, RecordsTonesAndAProgramFallingOffItsEndEndsWithZero) {
  const auto outcome = run(beep_twice);
  EXPECT_EQ(outcome.exit_code, 0);
  ASSERT_EQ(host::scripted::tones().size(), 2U);
  EXPECT_EQ(host::scripted::tones()[0].hz, 2000);
  // The second `sound` ends the first tone at 30 ms. The second `no_sound` finds silence and adds
  // no tone.
  EXPECT_EQ(host::scripted::tones()[0].off_ms, 30U);
  EXPECT_EQ(host::scripted::tones()[1].on_ms, 30U);
  EXPECT_EQ(host::scripted::tones()[1].off_ms, 40U);
}

TEST_F(ScriptedHost, StandardOutputFailsAfterItsLimit) {
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  host::scripted::set_stdout(host::StdoutKind::file);
  host::scripted::fail_stdout_after(6, 0);
  EXPECT_EQ(host::write_stdout(bytes), 4);
  EXPECT_EQ(host::write_stdout(bytes), 2);
  EXPECT_EQ(host::scripted::stdout_bytes(), "abcdab");
  // The limit counts the six bytes already written, so not even one more fits, and the error 5
  // comes back negated.
  host::scripted::fail_stdout_after(6, 5);
  EXPECT_EQ(host::write_stdout({bytes, 1}), -5);
  EXPECT_EQ(host::stdout_kind(), host::StdoutKind::file);
}

}  // namespace
