#include "appform/application_driver.h"
#include "host/tty/tty_host.h"

int main() {
  return host::tty::run(appform::entry, host::tty::EndScreen::restore);
}
