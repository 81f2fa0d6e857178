#include "pc/standard_output.h"

#include "host/host.h"
#include "pc/ansi_console.h"

namespace pc {

long write_standard_output(std::span<const std::uint8_t> bytes) {
  if (host::stdout_kind() != host::StdoutKind::console)
    return host::write_stdout(bytes);
  ansi_console_write(bytes);
  return static_cast<long>(bytes.size());
}

}  // namespace pc
