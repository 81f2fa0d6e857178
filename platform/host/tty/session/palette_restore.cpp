/*
 * Keeps the restore bytes held by the terminal modes in step with the colours the run has set: new
 * colours or another form re-encode them all, and giving the colours back empties them.
 */
#include "host/tty/session/palette_restore.h"

namespace host::tty {
namespace {

void build(const PaletteRestore& restore, TerminalModes& modes) {
  char bytes[palette_restore_capacity];
  const char* end = put_palette_restore(bytes, restore.user, restore.set, restore.form);
  restore_palette_with(modes, {bytes, static_cast<std::size_t>(end - bytes)});
}

}  // namespace

void palette_restore_add(PaletteRestore& restore, TerminalModes& modes, std::uint16_t colours) {
  // With set 0b0011, adding 0b0010 brings no new bit and returns here; 0b0110 does, and rebuilds.
  if ((colours & ~restore.set) == 0)
    return;
  restore.set |= colours;
  build(restore, modes);
}

void palette_restore_use_form(PaletteRestore& restore, TerminalModes& modes, PaletteForm form) {
  restore.form = form;
  build(restore, modes);
}

void palette_restore_given_back(PaletteRestore& restore, TerminalModes& modes) {
  restore.set = 0;
  restore_palette_with(modes, {});
}

}  // namespace host::tty
