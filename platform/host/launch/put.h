// Text for the launch messages, written straight to a descriptor: nothing is
// buffered or allocated, and a failed write is seen.
#pragma once

#include <initializer_list>

namespace host::launch {

// Writes the texts to `fd` one after the other; false once a write fails.
bool put(int fd, std::initializer_list<const char*> texts);

}  // namespace host::launch
