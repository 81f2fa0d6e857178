// Writes the byte stream of menu design 1 or 2 to standard output, for the
// end-to-end test that compares a redirected run's output with it.
#include <cstdio>
#include <cstring>

#include "menu_art.h"

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "1") != 0 && std::strcmp(argv[1], "2") != 0)) {
    std::fprintf(stderr, "usage: menu_stream_dump 1|2\n");
    return 2;
  }
  const menu_art::Design& design = argv[1][0] == '1' ? menu_art::design_1 : menu_art::design_2;
  for (const std::string_view piece : design.pieces)
    std::fwrite(piece.data(), 1, piece.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
