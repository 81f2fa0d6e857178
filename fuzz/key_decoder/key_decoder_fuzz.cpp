// Terminal input of any shape, in reads of any size at any times: the decoder
// never crashes, and whatever it was given it comes back to typing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/tty/input/key_decoder.h"
#include "pc/byte_view.h"
#include "pc/keyboard.h"

namespace {

struct Seen {
  std::uint16_t last_key;
  std::size_t keys;
};

// Counts the keys into `seen`, and keeps the last.
auto sink(Seen& seen) {
  return [&seen](host::tty::DecodedInput input) {
    if (input.kind == host::tty::InputKind::key) {
      seen.last_key = input.key;
      ++seen.keys;
    }
  };
}

void feed(host::tty::KeyDecoder& d, const char* text, std::size_t n, std::uint64_t at, Seen& s) {
  host::tty::decoder_feed(d, pc::bytes_of({text, n}), at, sink(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::tty::KeyDecoder decoder;
  host::tty::decoder_reset(decoder);
  Seen seen{0, 0};
  std::uint64_t now = 0;
  std::size_t i = 0;
  // Each read: a length byte (low 5 bits + 1) and a time step (high 3 bits,
  // in units of 20 ms), then that many bytes.
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = (control & 0x1F) + 1u;
    now += (control >> 5) * 20u;
    host::tty::decoder_expire(decoder, now, sink(seen));
    const std::size_t n = length < size - i ? length : size - i;
    host::tty::decoder_feed(decoder, {data + i, n}, now, sink(seen));
    i += n;
    const int timeout = host::tty::decoder_timeout_ms(decoder, now);
    if (timeout > static_cast<int>(host::tty::longest_wait_ms))
      std::abort();
  }
  if (seen.keys > size)  // never more keys than bytes
    std::abort();
  // Whatever came before, an end of paste and a pause bring typing back.
  feed(decoder, "\x1b[201~", 6, now, seen);
  now += host::tty::longest_wait_ms;
  host::tty::decoder_expire(decoder, now, sink(seen));
  if (host::tty::decoder_timeout_ms(decoder, now) != -1)
    std::abort();
  const std::size_t before = seen.keys;
  feed(decoder, "a", 1, now, seen);
  if (seen.keys != before + 1 || seen.last_key != pc::typed_key('a'))
    std::abort();
  return 0;
}
