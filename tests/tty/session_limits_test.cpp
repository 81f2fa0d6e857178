/*
 * Checks the clock arithmetic that ends a caller's run, and the line that tells the caller why.
 * Limits are given in minutes and judged in milliseconds. The current time is passed in as a
 * number, so whole minutes are tested without waiting.
 */
#include "host/tty/session/session_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace host::tty {
namespace {

TEST(SessionLimits, TheCallersTimeAndTheIdleLimitEndTheRun) {
  SessionLimits limits = session_limits(1000, 2, 1);  // two minutes left, one idle
  EXPECT_EQ(limit_reached(limits, 60'999), LimitReached::none);
  // The wait runs to the nearer limit: idle at 1000 + 60'000 = 61'000, well before the time limit
  // at 121'000.
  EXPECT_EQ(limits_timeout_ms(limits, 1000), 60'000);
  EXPECT_EQ(limit_reached(limits, 61'000), LimitReached::idle);
  // Keys put the idle limit off; the time left stays.
  limits_key(limits, 50'000);
  limits_key(limits, 100'000);
  EXPECT_EQ(limit_reached(limits, 120'999), LimitReached::none);
  // The key at 100'000 put the idle limit at 160'000, so the time limit is now nearer: 121'000 -
  // 110'000. Once it has passed, the wait is 0, not negative.
  EXPECT_EQ(limits_timeout_ms(limits, 110'000), 11'000);
  EXPECT_EQ(limit_reached(limits, 121'000), LimitReached::time);
  EXPECT_EQ(limits_timeout_ms(limits, 130'000), 0);
}

TEST(SessionLimits, WithoutLimitsTheRunGoesOn) {
  SessionLimits limits = session_limits(1000, -1, -1);
  EXPECT_EQ(limit_reached(limits, 1'000'000'000'000), LimitReached::none);
  // A minus limit is no limit, and with neither set there is no deadline to wait for: -1, not 0.
  EXPECT_EQ(limits_timeout_ms(limits, 5000), -1);
  limits = session_limits(1000, 0, -1);  // no time left at all
  EXPECT_EQ(limit_reached(limits, 1000), LimitReached::time);
}

TEST(SessionLimits, TheCallerIsToldWhy) {
  char line[limit_line_capacity];
  const SessionLimits one = session_limits(0, 30, 1);
  const SessionLimits five = session_limits(0, 30, 5);
  EXPECT_EQ(std::string(line, limit_line(one, LimitReached::time, line)),
            "\r\nYour time is up.\r\n");
  EXPECT_EQ(std::string(line, limit_line(one, LimitReached::idle, line)),
            "\r\nNo key for 1 minute: back to the BBS.\r\n");
  EXPECT_EQ(std::string(line, limit_line(five, LimitReached::idle, line)),
            "\r\nNo key for 5 minutes: back to the BBS.\r\n");
}

}  // namespace
}  // namespace host::tty
