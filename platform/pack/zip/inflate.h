// The zip reader's inflate: raw deflate data read from an open file. On the
// page it is the browser's own (DecompressionStream), elsewhere zlib's.
#pragma once

#include <cstdint>
#include <span>

namespace pack::zip {

// Inflates the `size` bytes of deflate data at `offset` of the open file
// `fd` into `out`, stopping once `out` is full, so that data which expands
// without end costs no more. The bytes made, or -1 when the data is damaged
// or cut short.
long inflate_raw(int fd, std::uint64_t offset, std::uint64_t size, std::span<std::uint8_t> out);

}  // namespace pack::zip
