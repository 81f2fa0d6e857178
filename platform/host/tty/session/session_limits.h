// How long a door's caller may stay: the minutes the BBS gave, and an idle
// limit, each ending the run once it is reached. Times are milliseconds of
// the run's clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tty {

inline constexpr std::uint64_t no_limit = ~std::uint64_t{0};

struct SessionLimits {
  std::uint64_t ends_at_ms = no_limit;  // when the caller's time is up
  std::uint64_t idle_ms = no_limit;     // the longest time without a key
  std::uint64_t last_key_ms = 0;
};

enum class LimitReached { none, time, idle };

// Limits from `now_ms`: `minutes_left` and `idle_minutes`, each -1 for none.
SessionLimits session_limits(std::uint64_t now_ms, int minutes_left, int idle_minutes);

// A key came at `now_ms`.
void limits_key(SessionLimits& limits, std::uint64_t now_ms);

// Which limit `now_ms` has reached, and milliseconds from it to the next one
// (-1 when there is none).
LimitReached limit_reached(const SessionLimits& limits, std::uint64_t now_ms);
std::uint64_t next_limit_at_ms(const SessionLimits& limits);  // no_limit when there is none
int limits_timeout_ms(const SessionLimits& limits, std::uint64_t now_ms);

// The line the caller gets when a limit ends the run, with its line end;
// answers its length.
inline constexpr std::size_t limit_line_capacity = 64;
std::size_t limit_line(const SessionLimits& limits, LimitReached reached, char* out);

}  // namespace host::tty
