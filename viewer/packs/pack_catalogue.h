// The catalogue of another pack than the built-in one, made from its files:
// every piece the PC could show, in name order, each by its base name, its
// SAUCE title and author (the group where there is no author, the file name
// where there is no record); and the pack's own description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack/pack_source.h"

namespace viewer::packs {

// A text cut to the cells of its list field.
template <std::size_t Cells>
struct FieldText {
  std::uint8_t length;
  char text[Cells];

  std::string_view view() const { return {text, length}; }
};

// Fills `field` with `text` cut to its cells, every control code as '?', so
// that the text shows and never acts on the console.
template <std::size_t Cells>
void assign_shown(FieldText<Cells>& field, std::string_view text) {
  field.length = static_cast<std::uint8_t>(text.size() < Cells ? text.size() : Cells);
  for (std::size_t i = 0; i < field.length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    field.text[i] = byte < 0x20 || byte == 0x7F ? '?' : text[i];
  }
}

struct PackEntry {
  std::uint32_t place;  // in the pack source
  pack::ShownName path;
  pack::EntryState state;
  FieldText<10> base_name;
  FieldText<22> title;
  FieldText<16> author;
};

inline constexpr std::size_t pack_catalogue_capacity = pack::entry_limit;
// The description's bytes kept: more than its rows on the menu can show.
inline constexpr std::size_t description_capacity = 4096;

extern PackEntry pack_entries[pack_catalogue_capacity];
extern std::uint16_t pack_entry_count;
extern char pack_description[description_capacity];
extern std::uint16_t pack_description_length;
// Why the listing stopped before the pack's end; empty when it did not.
extern pack::Problem pack_listing_problem;

// Whether a file of this name is one the PC could show: by its extension
// (.ANS .ASC .TXT .NFO .DIZ .ICE .LIT .BIN, in any case) or by having none.
bool is_piece_name(std::string_view path);

// Empties the catalogue: the state at load time.
void clear_pack_catalogue();
// Lists the open pack into the catalogue, sorted by name.
void fill_pack_catalogue();

}  // namespace viewer::packs
