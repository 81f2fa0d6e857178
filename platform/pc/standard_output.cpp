#include "pc/standard_output.h"

#include "host/host.h"
#include "pc/ansi_console.h"

namespace pc {

long write_standard_output(const std::uint8_t* bytes, std::size_t count) {
  if (host::stdout_kind() != host::StdoutKind::console)
    return host::write_stdout(bytes, count);
  ansi_console_write(bytes, count);
  return static_cast<long>(count);
}

}  // namespace pc
