// The viewer on the web page, reading the pack the module carries.
#include "host/web/web_host.h"
#include "viewer_driver.h"

int main() {
  host::web::run(viewer::run_viewer, "/pack");
}
