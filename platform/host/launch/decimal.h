// A count written as decimal digits alone, as the command line's options and
// a drop file's lines give one.
#pragma once

#include <string_view>

namespace host::launch {

// The value of `digits`; false when there are none, when anything else is
// among them, or when the value is above `largest`.
inline bool read_decimal(std::string_view digits, unsigned largest, unsigned& value) {
  if (digits.empty())
    return false;
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return false;
    const auto digit = static_cast<unsigned>(c - '0');
    if (value > (largest - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace host::launch
