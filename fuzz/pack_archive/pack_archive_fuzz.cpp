// The pack source (libarchive's, or the page's zip reader) on any bytes as
// an archive: opened, listed, its first and last files read again. Whatever
// the bytes, no crash, no hang, no read past a bound, and every file handed
// on within piece_limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "../scratch_directory.h"
#include "pack/pack_source.h"

namespace {

struct Seen {
  std::uint32_t files;
  std::uint32_t last_place;
};

void count(const pack::Entry& entry, std::span<const std::uint8_t> bytes, void* context) {
  auto& seen = *static_cast<Seen*>(context);
  if (bytes.size() > pack::piece_limit || entry.name.length > pack::name_capacity)
    std::abort();
  for (std::size_t i = 0; i < entry.name.length; ++i) {
    const auto byte = static_cast<std::uint8_t>(entry.name.text[i]);
    if (byte < 0x20 || byte == 0x7F)
      std::abort();  // a control code would act on the console
  }
  ++seen.files;
  seen.last_place = entry.place;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = fuzz_support::scratch_directory("pack_archive_fuzz") / "pack";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  pack::Problem problem{};
  if (!pack::open_pack(path.c_str(), problem))
    return 0;
  Seen seen{};
  pack::list_pack(count, &seen, problem);
  if (seen.files > pack::entry_limit)
    std::abort();
  if (seen.files > 0) {
    pack::read_entry(0);
    pack::read_entry(seen.last_place);
  }
  pack::close_pack();
  return 0;
}
