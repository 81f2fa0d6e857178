// The terminal host's standard output, which the viewer may redirect: what
// it is is judged once, at the start, and host::stdout_kind() answers that.
#pragma once

#include "host/host.h"

namespace host::tty {

StdoutKind classify_standard_output();

}  // namespace host::tty
