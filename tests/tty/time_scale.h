// LITPACK_TEST_TIME_SCALE (default 1): how much longer than usual the
// terminal tests' deadlines are, for a busy or slow machine, as in the
// end-to-end tests.
#pragma once

#include <cstdlib>

namespace host::tty {

inline double test_time_scale() {
  const char* text = std::getenv("LITPACK_TEST_TIME_SCALE");
  const double scale = text != nullptr ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

}  // namespace host::tty
