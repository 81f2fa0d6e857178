// Inside the runtime: the start of the runtime forgets any channel left open
// by an earlier run on the same machine.
#pragma once

namespace crt::detail {

void forget_open_channels();

}  // namespace crt::detail
