// DOS's standard output: the console itself, or whatever the user redirected
// it to. The one place that says which way its bytes go.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// Answers the count written, short on a full disk or a size limit, or a
// negative DOS error code.
long write_standard_output(std::span<const std::uint8_t> bytes);

}  // namespace pc
