// The text of xterm's palette control as a terminal reads it, for the
// terminals that link_relay and the tests play: OSC 4 is pairs of a colour's
// index and what to do with it, "?" to ask, or rgb:R/G/B to set it, each
// component 1 to 4 hex digits, a fraction of the most they can hold.
#pragma once

#include <cstdlib>
#include <string>

namespace osc_palette {

// Calls pair(index, spec) for each pair of "4;INDEX;SPEC;INDEX;SPEC..."; false
// when the text is no OSC 4.
template <typename Pair>
bool for_each_pair(const std::string& text, Pair pair) {
  if (text.compare(0, 2, "4;") != 0)
    return false;
  std::size_t at = 2;
  while (at < text.size()) {
    const std::size_t semicolon = text.find(';', at);
    if (semicolon == std::string::npos)
      break;
    std::size_t next = text.find(';', semicolon + 1);
    if (next == std::string::npos)
      next = text.size();
    pair(std::atoi(text.substr(at, semicolon - at).c_str()),
         text.substr(semicolon + 1, next - semicolon - 1));
    at = next + 1;
  }
  return true;
}

// An rgb:R/G/B component: its value and the most its digits hold.
struct Component {
  unsigned long value;
  unsigned long most;
};

// The components of rgb:R/G/B; false when the text names no colour of that form.
inline bool read_rgb(const std::string& spec, Component (&components)[3]) {
  if (spec.compare(0, 4, "rgb:") != 0)
    return false;
  std::size_t at = 4;
  for (int k = 0; k < 3; ++k) {
    const std::size_t end = k < 2 ? spec.find('/', at) : spec.size();
    if (end == std::string::npos || end == at || end - at > 4)
      return false;
    const std::string digits = spec.substr(at, end - at);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    components[k] = {std::strtoul(digits.c_str(), nullptr, 16), (1ul << (4 * digits.size())) - 1};
    at = end + 1;
  }
  return true;
}

}  // namespace osc_palette
