// Any bytes as a piece file, read line by line through the emulated DOS:
// every line, and every end-of-file answer between them, must be what a
// plain reading of DOS text gives (lines end at LF or CR LF, a character 26
// ends the text, a line keeps its first 255 characters), wherever the
// reader's blocks happen to split the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../scratch_directory.h"
#include "crt/crt.h"
#include "host/scripted/scripted_host.h"

namespace {

constexpr std::size_t line_capacity = 255;

struct ExpectedLine {
  std::string text;
  bool at_end_after;
};

// The lines of DOS text, one byte at a time. Its own paths are no news to
// the fuzzer, which is to find the reader's.
__attribute__((no_sanitize("coverage"))) std::vector<ExpectedLine> plain_reading(
    std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<ExpectedLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::string line;
    while (at < text.size()) {
      const char byte = text[at++];
      if (byte == '\n')
        break;
      if (byte == '\r' && at < text.size() && text[at] == '\n') {
        ++at;
        break;
      }
      if (line.size() < line_capacity)
        line += byte;
    }
    lines.push_back({line, at == text.size()});
  }
  return lines;
}

// The piece, in the scratch directory that is the current one while a run
// lasts: pieces are read from the current directory alone.
constexpr char piece_file[] = "piece.lit";

crt::TextChannel channel;
crt::ShortString line;
const std::vector<ExpectedLine>* expected_lines;

void read_and_compare() {
  crt::console_start();
  crt::text_open_read(channel, piece_file);
  if (crt::text_eof(channel) != expected_lines->empty())
    std::abort();
  for (const ExpectedLine& expected : *expected_lines) {
    crt::text_read_line(channel, line);
    if (line.view() != expected.text || crt::text_eof(channel) != expected.at_end_after)
      std::abort();
  }
  // The end stays the end, and a read there gives an empty line.
  crt::text_read_line(channel, line);
  if (!line.empty() || !crt::text_eof(channel))
    std::abort();
  crt::text_close(channel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_support::InWorkspace workspace("piece_reader_fuzz");
  std::FILE* file = std::fopen(piece_file, "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    std::abort();
  const std::vector<ExpectedLine> expected =
      plain_reading({reinterpret_cast<const char*>(data), size});
  expected_lines = &expected;
  host::scripted::reset();
  if (host::scripted::run(read_and_compare).exit_code != 0)
    std::abort();
  return 0;
}
