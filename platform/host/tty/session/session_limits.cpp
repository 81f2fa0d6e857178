/*
 * Turns limits given in minutes into times on the run's clock and compares them with the time
 * passed in. The end of the caller's time stays fixed, while the idle end is worked out from the
 * last key whenever it is asked for, so a key moves it on.
 */
#include "host/tty/session/session_limits.h"

#include "host/tty/output/frame_encoder.h"

namespace host::tty {
namespace {

constexpr std::uint64_t minute_ms = 60'000;

std::uint64_t idle_ends_at(const SessionLimits& limits) {
  // Adding to no_limit, the largest value, would wrap: a last key at 5000 would give 4999, already
  // past.
  return limits.idle_ms == no_limit ? no_limit : limits.last_key_ms + limits.idle_ms;
}

std::uint64_t minutes_ms(int minutes) {
  // Zero minutes is a real limit, reached at once; only a negative count means none.
  return minutes < 0 ? no_limit : static_cast<std::uint64_t>(minutes) * minute_ms;
}

}  // namespace

SessionLimits session_limits(std::uint64_t now_ms, int minutes_left, int idle_minutes) {
  const std::uint64_t left = minutes_ms(minutes_left);
  return {left == no_limit ? no_limit : now_ms + left, minutes_ms(idle_minutes), now_ms};
}

void limits_key(SessionLimits& limits, std::uint64_t now_ms) {
  limits.last_key_ms = now_ms;
}

LimitReached limit_reached(const SessionLimits& limits, std::uint64_t now_ms) {
  // Tested first, so time wins when both limits have passed.
  if (now_ms >= limits.ends_at_ms)
    return LimitReached::time;
  if (now_ms >= idle_ends_at(limits))
    return LimitReached::idle;
  return LimitReached::none;
}

std::uint64_t next_limit_at_ms(const SessionLimits& limits) {
  const std::uint64_t idle_end = idle_ends_at(limits);
  return idle_end < limits.ends_at_ms ? idle_end : limits.ends_at_ms;
}

int limits_timeout_ms(const SessionLimits& limits, std::uint64_t now_ms) {
  const std::uint64_t next = next_limit_at_ms(limits);
  if (next == no_limit)
    return -1;
  constexpr std::uint64_t longest_wait_ms = 1'000'000'000;  // poll() takes an int
  // The subtraction is unsigned, so a limit already past must give 0 here instead of wrapping to a
  // huge wait.
  const std::uint64_t wait = next > now_ms ? next - now_ms : 0;
  return static_cast<int>(wait < longest_wait_ms ? wait : longest_wait_ms);
}

std::size_t limit_line(const SessionLimits& limits, LimitReached reached, char* out) {
  char* p = out;
  if (reached == LimitReached::time) {
    p = put_text(p, "\r\nYour time is up.\r\n");
  } else {
    const auto minutes = static_cast<unsigned>(limits.idle_ms / minute_ms);
    p = put_text(p, "\r\nNo key for ");
    p = put_number(p, minutes);
    p = put_text(p, minutes == 1 ? " minute" : " minutes");
    p = put_text(p, ": back to the BBS.\r\n");
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace host::tty
