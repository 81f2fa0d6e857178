// The zip reader's inflate on the page: the browser's own
// DecompressionStream, awaited while the program is suspended as for a
// delay. The compressed data is read from the module's file in blocks, and
// the reading stops once `out` is full.
#include <emscripten.h>

#include "pack/zip/inflate.h"

// clang-format off
EM_ASYNC_JS(double, litpack_inflate_raw, (int fd, double offset, double size, std::uint8_t* out,
                                          double room), {
  const block_size = 65536;
  const stream = FS.getStream(fd);
  const inflater = new DecompressionStream('deflate-raw');
  const writer = inflater.writable.getWriter();
  const reader = inflater.readable.getReader();
  const feeding = (async () => {
    for (let at = 0; at < size;) {
      const block = new Uint8Array(Math.min(block_size, size - at));
      const got = FS.read(stream, block, 0, block.length, offset + at);
      if (got <= 0)
        throw new Error('cut short');
      await writer.write(block.subarray(0, got));
      at += got;
    }
    await writer.close();
  })();
  let made = 0;
  try {
    while (made < room) {
      const {done, value} = await reader.read();
      if (done)
        break;
      const taken = Math.min(value.length, room - made);
      HEAPU8.set(value.subarray(0, taken), out + made);
      made += taken;
    }
    if (made >= room) {
      reader.cancel().catch(() => {});
      feeding.catch(() => {});
    } else {
      await feeding;
    }
    return made;
  } catch (e) {
    feeding.catch(() => {});
    return -1;
  }
});
// clang-format on

namespace pack::zip {

long inflate_raw(int fd, std::uint64_t offset, std::uint64_t size, std::span<std::uint8_t> out) {
  return static_cast<long>(litpack_inflate_raw(fd, static_cast<double>(offset),
                                               static_cast<double>(size), out.data(),
                                               static_cast<double>(out.size())));
}

}  // namespace pack::zip
