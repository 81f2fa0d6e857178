#include "pc/interrupts.h"

#include <algorithm>
#include <span>

#include "host/host.h"
#include "pc/ansi_console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/standard_output.h"

namespace pc {
namespace {

constexpr std::uint16_t no_key = 0xFFFF;
constexpr std::uint16_t stdout_handle = 1;
constexpr std::uint16_t stderr_handle = 2;
constexpr std::uint16_t error_invalid_access = 12;

void succeed(Registers& regs) {
  regs.flags &= static_cast<std::uint16_t>(~carry_flag);
}

void fail(Registers& regs, std::uint16_t error) {
  regs.ax = error;
  regs.flags |= carry_flag;
}

// A DOS result: the value in AX on success, the error code and carry on failure.
void answer(Registers& regs, std::uint16_t error, std::uint16_t value) {
  if (error != dos::error_none)
    return fail(regs, error);
  regs.ax = value;
  succeed(regs);
}

// The caller's buffer at DS:DX, CX bytes long.
std::span<std::uint8_t> buffer_of(const Registers& regs) {
  return {regs.address, regs.cx};
}

const char* name_of(const Registers& regs) {
  return regs.address != nullptr ? reinterpret_cast<const char*>(regs.address) : "";
}

// Function 10h/12h and 10h/17h: BX first register, CX count, the table three
// bytes (red, green, blue) a register. Register numbers wrap at 256 as the DAC's
// own address register does.
void dac_block(Registers& regs, bool write) {
  if (regs.address == nullptr)
    return;
  DacRegister* dac = machine().dac;
  for (unsigned i = 0; i < regs.cx; ++i) {
    DacRegister& reg = dac[(regs.bx + i) % dac_registers];
    std::uint8_t* entry = regs.address + i * 3;
    if (write) {
      reg = {static_cast<std::uint8_t>(entry[0] & 0x3F), static_cast<std::uint8_t>(entry[1] & 0x3F),
             static_cast<std::uint8_t>(entry[2] & 0x3F)};
    } else {
      entry[0] = reg.red;
      entry[1] = reg.green;
      entry[2] = reg.blue;
    }
  }
  if (write)
    host::palette_written();
}

void video(Registers& regs) {
  Machine& m = machine();
  switch (regs.ah()) {
    case 0x01:
      m.cursor_shape = regs.cx;
      break;
    case 0x02:
      // Page 0 only; a place off the screen is held at its edge so that the
      // cursor always names a cell.
      if (regs.bh() != 0)
        break;
      m.cursor_row = std::min<std::uint8_t>(regs.dh(), screen_rows - 1);
      m.cursor_column = std::min<std::uint8_t>(regs.dl(), screen_columns - 1);
      break;
    case 0x03:
      regs.dx = static_cast<std::uint16_t>(m.cursor_row << 8 | m.cursor_column);
      regs.cx = m.cursor_shape;
      break;
    case 0x10:
      // 03h: BL 1 lets attribute bit 7 blink, 0 makes it a bright background.
      if (regs.al() == 0x03 && regs.bl() <= 1)
        m.blink_enabled = regs.bl() == 1;
      if (regs.al() == 0x12)
        dac_block(regs, true);
      if (regs.al() == 0x17)
        dac_block(regs, false);
      break;
    default:
      break;
  }
}

// The FOSSIL keyboard functions: 0Dh peeks (FFFFh when none waits), 0Eh waits.
void fossil(Registers& regs) {
  switch (regs.ah()) {
    case 0x0D:
      host::poll_input();
      regs.ax = key_waiting() ? peek_key() : no_key;
      break;
    case 0x0E:
      regs.ax = wait_key();
      break;
    default:
      break;
  }
}

void keyboard(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      regs.ax = wait_key();
      break;
    case 0x01:
      host::poll_input();
      if (key_waiting()) {
        regs.ax = peek_key();
        regs.flags &= static_cast<std::uint16_t>(~zero_flag);
      } else {
        regs.flags |= zero_flag;
      }
      break;
    default:
      break;
  }
}

// Handle 1 is standard output and 2 the console, as DOS opens them for a program.
std::uint16_t write_device(std::uint16_t handle, std::span<const std::uint8_t> bytes,
                           std::uint16_t& done) {
  if (handle == stderr_handle) {
    ansi_console_write(bytes);
    done = static_cast<std::uint16_t>(bytes.size());
    return dos::error_none;
  }
  const long written = write_standard_output(bytes);
  if (written < 0)
    return static_cast<std::uint16_t>(-written);
  done = static_cast<std::uint16_t>(written);
  return dos::error_none;
}

void dos_services(Registers& regs) {
  std::uint16_t value = 0;
  std::uint16_t error = dos::error_none;
  switch (regs.ah()) {
    case 0x3D:
      error = (regs.al() & 0x07) != 0 ? error_invalid_access : dos::open_read(name_of(regs), value);
      break;
    case 0x3E:
      error = dos::close(regs.bx);
      break;
    case 0x3F:
      error = regs.address == nullptr ? dos::error_invalid_handle
                                      : dos::read(regs.bx, buffer_of(regs), value);
      break;
    case 0x40:
      if (regs.address == nullptr && regs.cx != 0) {
        error = dos::error_invalid_handle;
      } else if (regs.bx == stdout_handle || regs.bx == stderr_handle) {
        error = write_device(regs.bx, buffer_of(regs), value);
      } else {
        error = dos::write(regs.bx, buffer_of(regs), value);
      }
      break;
    case 0x41:
      error = dos::delete_file(name_of(regs));
      break;
    case 0x43:
      if (regs.al() != 0x01)
        return;
      error = dos::set_attributes(name_of(regs), regs.cx);
      value = regs.ax;
      break;
    case 0x4C:
      host::terminate(regs.al());
    case 0x5B:
      error = dos::create_new(name_of(regs), regs.cx, value);
      break;
    case 0x6D:
      // This DOS's own function, for a file that takes an older one's place
      // only once it is whole: AL 00h creates it (DS:DX the name, CX the
      // attributes; AX the handle), 01h commits it, 02h abandons it (BX the
      // handle).
      if (regs.al() == 0x00) {
        error = dos::create_replacement(name_of(regs), regs.cx, value);
      } else if (regs.al() == 0x01) {
        error = dos::commit_replacement(regs.bx);
      } else if (regs.al() == 0x02) {
        error = dos::abandon_replacement(regs.bx);
      } else {
        return;
      }
      break;
    default:
      return;
  }
  answer(regs, error, value);
}

}  // namespace

void call_interrupt(std::uint8_t number, Registers& regs) {
  switch (number) {
    case 0x10:
      video(regs);
      break;
    case 0x14:
      fossil(regs);
      break;
    case 0x16:
      keyboard(regs);
      break;
    case 0x21:
      dos_services(regs);
      break;
    default:
      break;
  }
}

}  // namespace pc
