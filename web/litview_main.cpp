// The viewer on the web page: the pack the module carries, or another that
// the page hands it as its one argument (picked, dropped or beside the site),
// read by the same pack source, catalogue and list as in the terminal.
#include "host/web/page.h"
#include "host/web/web_host.h"
#include "pack/pack_source.h"
#include "pack_menu.h"
#include "pack_viewer.h"
#include "viewer_driver.h"

int main(int argc, char** argv) {
  if (argc < 2)
    host::web::run(viewer::run_viewer, "/pack");
  pack::Problem problem{};
  if (!pack::open_pack(argv[1], problem))
    host::web::page::refuse(problem.text);
  viewer::packs::set_pack_name(argv[1]);
  host::web::run(viewer::packs::run_pack_viewer, "/pack");
}
