// The terminal host's standard output, which the viewer may redirect: what
// it is is judged once, at the start, and host::stdout_kind() answers it.
#pragma once

namespace host::tty {

void classify_standard_output();

}  // namespace host::tty
