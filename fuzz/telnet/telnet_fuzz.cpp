// A door caller's bytes of any shape, in reads of any size: the telnet layer
// never crashes, never gives more typing than it was given bytes nor answers
// longer than its bound, and answers only in whole commands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/tty/session/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::tty::Telnet telnet;
  std::uint8_t opening[host::tty::telnet_opening_capacity];
  host::tty::telnet_open(telnet, opening);
  std::size_t i = 0;
  // Each read: a length byte (low 6 bits + 1), then that many bytes.
  while (i < size) {
    const std::size_t length = (data[i++] & 0x3F) + 1u;
    const std::size_t n = length < size - i ? length : size - i;
    std::uint8_t typed[64];
    std::uint8_t answers[64 + host::tty::telnet_answers_extra];
    std::size_t answers_size = 0;
    const std::size_t typed_size =
        host::tty::telnet_receive(telnet, data + i, n, typed, answers, answers_size);
    if (typed_size > n || answers_size > n + host::tty::telnet_answers_extra ||
        answers_size % 3 != 0)
      std::abort();
    for (std::size_t a = 0; a < answers_size; a += 3) {
      if (answers[a] != 255 || answers[a + 1] < 251)
        std::abort();
    }
    // What goes back out is at most twice as long.
    char escaped[2 * 64];
    if (host::tty::telnet_escape(telnet, reinterpret_cast<const char*>(data + i), n, escaped) >
        2 * n)
      std::abort();
    i += n;
  }
  return 0;
}
