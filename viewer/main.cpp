#include "host/tty/tty_host.h"
#include "viewer_driver.h"

int main() {
  return host::tty::run(viewer::run_viewer, host::tty::EndScreen::keep);
}
