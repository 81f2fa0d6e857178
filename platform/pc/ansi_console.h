// The DOS console device with its ANSI driver: bytes written to the console
// are drawn into the text buffer at the BIOS cursor, in the driver's own
// colour, as DOS and its ANSI driver handle them.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// One DOS write to the console. A character 26 ends this write; an escape
// sequence cut by the end of one write goes on in the next.
void ansi_console_write(std::span<const std::uint8_t> bytes);

// The driver's own attribute (07h at power-on).
std::uint8_t ansi_console_attribute();

// Back to the power-on state of the driver.
void ansi_console_reset();

}  // namespace pc
