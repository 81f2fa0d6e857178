#include "pc/power_on.h"

#include "pc/ansi_console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

void power_on() {
  reset_display();
  clear_keys();
  ansi_console_reset();
  dos::reset();
}

}  // namespace pc
