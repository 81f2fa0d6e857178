#include "pack_catalogue.h"

#include <algorithm>
#include <cstring>

#include "sauce/sauce.h"

namespace viewer::packs {

PackEntry pack_entries[pack_catalogue_capacity];
std::uint16_t pack_entry_count;
char pack_description[description_capacity];
std::uint16_t pack_description_length;
pack::Problem pack_listing_problem;

namespace {

constexpr std::string_view piece_extensions[] = {"ANS", "ASC", "TXT", "NFO",
                                                 "DIZ", "ICE", "LIT", "BIN"};
constexpr std::string_view diz_name = "FILE_ID.DIZ";
constexpr std::string_view info_extension = "NFO";

// Where the description came from, so that FILE_ID.DIZ wins over an info
// file and of two info files the first by name does.
enum class DescriptionSource { none, info_file, file_id };
DescriptionSource description_source;
pack::ShownName description_path;

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

// Name order as DOS lists it, but for the folder separator, which sorts
// first, so that a folder's files follow its name.
bool before(std::string_view a, std::string_view b) {
  const auto key = [](char c) { return c == '\\' ? '\1' : fold(c); };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return static_cast<unsigned char>(key(x)) < static_cast<unsigned char>(key(y));
  });
}

std::string_view file_part(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view extension_of(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : file.substr(dot + 1);
}

void keep_description(const pack::Entry& entry, std::span<const std::uint8_t> bytes,
                      std::string_view path) {
  const std::string_view file = file_part(path);
  const bool file_id = file.size() == path.size() && same_folded(file, diz_name);
  const bool info = same_folded(extension_of(file), info_extension);
  if (entry.state != pack::EntryState::readable || (!file_id && !info))
    return;
  const DescriptionSource source =
      file_id ? DescriptionSource::file_id : DescriptionSource::info_file;
  if (source < description_source ||
      (source == description_source &&
       !before(path, {description_path.text, description_path.length})))
    return;
  description_source = source;
  description_path = entry.name;
  const sauce::SauceRecord record = sauce::read_sauce(bytes);
  pack_description_length =
      static_cast<std::uint16_t>(std::min(record.content_length, description_capacity));
  std::memcpy(pack_description, bytes.data(), pack_description_length);
}

void take(const pack::Entry& entry, std::span<const std::uint8_t> bytes, void*) {
  const std::string_view path(entry.name.text, entry.name.length);
  keep_description(entry, bytes, path);
  if (!is_piece_name(path) || pack_entry_count >= pack_catalogue_capacity)
    return;
  PackEntry& listed = pack_entries[pack_entry_count++];
  listed.place = entry.place;
  listed.path = entry.name;
  listed.state = entry.state;
  const std::string_view file = file_part(path);
  const std::string_view extension = extension_of(file);
  assign_shown(
      listed.base_name,
      file.substr(0, extension.empty() ? file.size() : file.size() - extension.size() - 1));
  const sauce::SauceRecord record = sauce::read_sauce(bytes);
  assign_shown(listed.title, record.present && record.title[0] != '\0' ? record.title : file);
  assign_shown(listed.author, record.author[0] != '\0' ? record.author : record.group);
  if (entry.state == pack::EntryState::encrypted)
    assign_shown(listed.author, "(encrypted)");
  else if (entry.state == pack::EntryState::unreadable)
    assign_shown(listed.author, "(unreadable)");
}

}  // namespace

bool is_piece_name(std::string_view path) {
  const std::string_view extension = extension_of(file_part(path));
  return extension.empty() ||
         std::any_of(std::begin(piece_extensions), std::end(piece_extensions),
                     [&](std::string_view known) { return same_folded(extension, known); });
}

void clear_pack_catalogue() {
  pack_entry_count = 0;
  pack_description_length = 0;
  pack_listing_problem = {};
  description_source = DescriptionSource::none;
  description_path = {};
}

void fill_pack_catalogue() {
  clear_pack_catalogue();
  pack::list_pack(take, nullptr, pack_listing_problem);
  std::sort(pack_entries, pack_entries + pack_entry_count,
            [](const PackEntry& a, const PackEntry& b) {
              return before({a.path.text, a.path.length}, {b.path.text, b.path.length});
            });
}

}  // namespace viewer::packs
