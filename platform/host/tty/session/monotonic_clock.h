// The host's clock: milliseconds (and microseconds) that only go forward.
#pragma once

#include <time.h>

#include <cstdint>

namespace host::tty {

inline std::uint64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

inline std::uint64_t now_ms() {
  return now_us() / 1000u;
}

}  // namespace host::tty
