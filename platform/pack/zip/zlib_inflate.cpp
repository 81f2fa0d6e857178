// The zip reader's inflate where zlib is at hand: its tests and its fuzz
// target, built natively.
#include <unistd.h>
#include <zlib.h>

#include "pack/zip/inflate.h"

namespace pack::zip {
namespace {

constexpr std::size_t block_size = 64 * 1024;

// Holds one zlib stream for a single run; nothing resets it for a second.
class Inflater {
 public:
  // Negative window bits mean raw deflate, with no zlib header or checksum around it.
  Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready_)
      inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  long run(int fd, std::uint64_t offset, std::uint64_t size, std::span<std::uint8_t> out) {
    if (!ready_)
      return -1;
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    std::uint8_t block[block_size];
    int status = Z_OK;
    while (status != Z_STREAM_END && stream_.avail_out > 0) {
      // Refills only once zlib has used up the block: 100000 bytes arrive as 65536 and then 34464,
      // if no read falls short.
      if (stream_.avail_in == 0) {
        if (size == 0)
          return -1;  // cut short
        const std::size_t want = size < block_size ? static_cast<std::size_t>(size) : block_size;
        const ssize_t got = ::pread(fd, block, want, static_cast<off_t>(offset));
        if (got <= 0)
          return -1;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
        stream_.next_in = block;
        stream_.avail_in = static_cast<uInt>(got);
      }
      // There is both input and room here, so zlib can always make progress and any other status
      // is an error.
      status = inflate(&stream_, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END)
        return -1;
    }
    return static_cast<long>(out.size() - stream_.avail_out);
  }

 private:
  // Zeroed, so zlib uses its default allocators and the first pass of the loop has to read a
  // block.
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

long inflate_raw(int fd, std::uint64_t offset, std::uint64_t size, std::span<std::uint8_t> out) {
  Inflater inflater;
  return inflater.run(fd, offset, size, out);
}

}  // namespace pack::zip
