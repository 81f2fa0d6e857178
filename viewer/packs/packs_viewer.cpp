#include "packs_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crt/crt.h"
#include "pack/packs_folder.h"
#include "pack/shown_name.h"
#include "pack_list.h"
#include "pack_menu.h"
#include "pack_viewer.h"

namespace viewer::packs {
namespace {

const char* packs_folder = ".";
const char* packs_folder_shown = ".";
PackEntry pack_files[pack_catalogue_capacity];
char pack_file_names[pack_catalogue_capacity][pack::host_name_capacity];
std::uint16_t pack_file_count;

void take(std::string_view host_name, std::uint64_t size, void*) {
  if (pack_file_count >= pack_catalogue_capacity)
    return;
  const std::uint16_t index = pack_file_count++;
  host_name.copy(pack_file_names[index], host_name.size());
  pack_file_names[index][host_name.size()] = '\0';
  PackEntry& entry = pack_files[index];
  entry = {};
  entry.place = index;
  entry.path = pack::shown_name(host_name);
  const std::string_view shown(entry.path.text, entry.path.length);
  assign_shown(entry.base_name, shown.substr(0, shown.rfind('.')));
  assign_shown(entry.title, shown);
  char kilobytes[16];
  const int length = std::snprintf(kilobytes, sizeof kilobytes, "%llu KB",
                                   static_cast<unsigned long long>((size + 1023) / 1024));
  assign_shown(entry.author, {kilobytes, static_cast<std::size_t>(std::max(length, 0))});
}

void fill_packs() {
  pack_file_count = 0;
  pack::list_packs_in(packs_folder, take, nullptr);
  std::sort(pack_files, pack_files + pack_file_count, [](const PackEntry& a, const PackEntry& b) {
    return std::lexicographical_compare(a.title.text, a.title.text + a.title.length, b.title.text,
                                        b.title.text + b.title.length, [](char x, char y) {
                                          return crt::upper_case(static_cast<std::uint8_t>(x)) <
                                                 crt::upper_case(static_cast<std::uint8_t>(y));
                                        });
  });
}

void draw_packs_menu() {
  clear_pack_catalogue();
  set_pack_name(packs_folder_shown);
  draw_pack_menu();
}

void open_pack(const PackEntry& entry) {
  pack::Problem problem{};
  if (!pack::open_pack_in(packs_folder, pack_file_names[entry.place], problem)) {
    refuse(std::string_view(problem.text).substr(0, 78));
    return;
  }
  set_pack_name(pack_file_names[entry.place]);
  fill_pack_catalogue();
  draw_pack_menu();
  pack_list_loop();
  pack::close_pack();
}

}  // namespace

bool holds_packs(const char* folder) {
  bool any = false;
  pack::list_packs_in(
      folder,
      [](std::string_view, std::uint64_t, void* found) { *static_cast<bool*>(found) = true; },
      &any);
  return any;
}

void set_packs_folder(const char* folder, const char* shown) {
  packs_folder = folder;
  packs_folder_shown = shown;
}

void run_packs_viewer() {
  run_in_own_menu(
      [] {
        fill_packs();
        draw_packs_menu();
      },
      [] {
        list_loop({.entries = pack_files,
                   .count = pack_file_count,
                   .open = open_pack,
                   .draw_menu = draw_packs_menu,
                   .problem = {},
                   .when_empty = "No pack is in this folder."});
      });
}

}  // namespace viewer::packs
