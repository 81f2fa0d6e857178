// Which of the two menu designs the viewer shows, as the interface prompt's
// digit chose it and the switch key changes it.
#pragma once

#include <cstdint>

namespace viewer {

// The values are those the prompt gives: 1 for menu interface 1, and 0, not
// 2, for menu interface 2.
enum class MenuInterface : std::uint8_t { two = 0, one = 1 };

}  // namespace viewer
