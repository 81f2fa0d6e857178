/*
 * Calls pc::call_interrupt with hand-filled registers and checks what comes back in them and what
 * changed in the one shared pc::machine(). The high byte of AX picks the function, and a buffer,
 * where one is needed, travels in the address field. The fixture resets the scripted host and
 * powers the machine on before each test, so no test sees another's screen, palette or keys. Many
 * calls start from registers or flags holding the opposite of the expected answer, so a call that
 * does nothing fails.
 */
#include "pc/interrupts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

using pc::Registers;

// The address is compared as a pointer only; a change in the bytes it leads to has to be checked
// apart.
bool same(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.flags == b.flags &&
         a.address == b.address;
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    pc::power_on();
  }
};

TEST_F(Interrupts, VideoCursorShapeAndPosition) {
  pc::Machine& m = pc::machine();
  // The initialisers stand in the order AX, BX, CX, DX, flags, address.
  Registers set_shape{0x0100, 0, 0x2000, 0, 0, nullptr};
  pc::call_interrupt(0x10, set_shape);
  EXPECT_EQ(m.cursor_shape, 0x2000);

  Registers set_position{0x0200, 0x0000, 0, 0x0C22, 0, nullptr};  // row 12, column 34
  pc::call_interrupt(0x10, set_position);
  EXPECT_EQ(m.cursor_row, 12);
  EXPECT_EQ(m.cursor_column, 34);

  // CX and DX start as 0xFFFF, so both answers must really be written by the call.
  Registers read{0x0300, 0, 0xFFFF, 0xFFFF, 0, nullptr};
  pc::call_interrupt(0x10, read);
  EXPECT_EQ(read.dx, 0x0C22);
  EXPECT_EQ(read.cx, 0x2000);

  // Another page is not shown; the cursor of page 0 stays.
  Registers other_page{0x0200, 0x0100, 0, 0x0101, 0, nullptr};
  pc::call_interrupt(0x10, other_page);
  EXPECT_EQ(m.cursor_row, 12);
  EXPECT_EQ(m.cursor_column, 34);

  // A place off the screen never leaves the cursor off it.
  Registers off_screen{0x0200, 0x0000, 0, 0x6464, 0, nullptr};
  // 0x6464 asks for row 100, column 100. Only the bounds are checked, so clamping the place and
  // ignoring the call both pass.
  pc::call_interrupt(0x10, off_screen);
  EXPECT_LT(m.cursor_row, 25);
  EXPECT_LT(m.cursor_column, 80);
}

TEST_F(Interrupts, DacBlockWriteAndRead) {
  pc::Machine& m = pc::machine();
  std::uint8_t table[3 * 3] = {0x10, 0x20, 0x30, 0x3F, 0x00, 0x01, 0xFF, 0x41, 0x80};
  // BX is the first register, CX the number of registers, and the table holds three bytes for
  // each: red, green, blue.
  Registers write{0x1012, 0x0014, 3, 0, 0, table};
  const std::size_t frames_before = host::scripted::frames().size();
  pc::call_interrupt(0x10, write);
  EXPECT_EQ(m.dac[0x14], (pc::DacRegister{0x10, 0x20, 0x30}));
  EXPECT_EQ(m.dac[0x15], (pc::DacRegister{0x3F, 0x00, 0x01}));
  // The last triple went in as 0xFF, 0x41, 0x80; masked with 0x3F these are 0x3F, 0x01, 0x00.
  EXPECT_EQ(m.dac[0x16], (pc::DacRegister{0x3F, 0x01, 0x00}));  // six bits kept
  EXPECT_EQ(m.dac[0x17], (pc::DacRegister{0x2A, 0x3F, 0x2A}));  // past the block: untouched
  EXPECT_EQ(m.dac[0x13], (pc::DacRegister{0x00, 0x3F, 0x2A}));
  EXPECT_GT(host::scripted::frames().size(), frames_before);  // the new palette was shown

  std::uint8_t read_back[4 * 3];
  // 0xEE does not fit in six bits, so it cannot be mistaken for a colour; the fourth triple must
  // keep it, as only three registers are read.
  std::memset(read_back, 0xEE, sizeof read_back);
  // Starts one register before the block written above, so the answer mixes a power-on value with
  // two new ones.
  Registers read{0x1017, 0x0013, 3, 0, 0, read_back};
  pc::call_interrupt(0x10, read);
  const std::uint8_t expected[4 * 3] = {0x00, 0x3F, 0x2A, 0x10, 0x20, 0x30,
                                        0x3F, 0x00, 0x01, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<std::uint8_t>(read_back, read_back + 12),
            std::vector<std::uint8_t>(expected, expected + 12));

  // A fade over all 256 registers, as the viewer does it, round-trips.
  std::vector<std::uint8_t> all(256 * 3);
  // Values stay within 0 to 63, so the six-bit mask loses nothing and the arrays can be compared
  // whole.
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<std::uint8_t>(i % 64);
  // A count of 256 needs all of CX: its low byte alone is 0.
  Registers write_all{0x1012, 0, 256, 0, 0, all.data()};
  pc::call_interrupt(0x10, write_all);
  std::vector<std::uint8_t> got(256 * 3);
  Registers read_all{0x1017, 0, 256, 0, 0, got.data()};
  pc::call_interrupt(0x10, read_all);
  EXPECT_EQ(got, all);
}

// Function 10h/03h: BL 0 makes bit 7 a bright background, 1 a blink again;
// other values leave it, and power-on has it blink.
TEST_F(Interrupts, BlinkBitOrBrightBackgrounds) {
  const pc::Machine& m = pc::machine();
  EXPECT_TRUE(m.blink_enabled);
  // The order matters, as each call starts from the state the last one left: BX 2 must keep the
  // false set before it. The final false gives power_on something to undo.
  const struct {
    std::uint16_t bx;
    bool blink_enabled;
  } calls[] = {{0x0000, false}, {0x0002, false}, {0x0001, true}, {0x0000, false}};
  for (const auto& call : calls) {
    Registers regs{0x1003, call.bx, 0, 0, 0, nullptr};
    pc::call_interrupt(0x10, regs);
    EXPECT_EQ(m.blink_enabled, call.blink_enabled) << "BX " << call.bx;
  }
  pc::power_on();
  EXPECT_TRUE(m.blink_enabled);
}

TEST_F(Interrupts, FossilPeekAndWait) {
  Registers peek{0x0D00, 0, 0, 0, 0, nullptr};
  pc::call_interrupt(0x14, peek);
  EXPECT_EQ(peek.ax, 0xFFFF);

  pc::push_key(pc::typed_key('a'));
  pc::push_key(pc::typed_key('b'));
  // The first peek left its answer in AX, so the function number has to be loaded again.
  peek.ax = 0x0D00;
  pc::call_interrupt(0x14, peek);
  EXPECT_EQ(peek.ax, pc::typed_key('a'));
  EXPECT_TRUE(pc::key_waiting());  // still there

  Registers wait{0x0E00, 0, 0, 0, 0, nullptr};
  pc::call_interrupt(0x14, wait);
  EXPECT_EQ(wait.ax, pc::typed_key('a'));
  EXPECT_EQ(pc::peek_key(), pc::typed_key('b'));
}

TEST_F(Interrupts, KeyboardTestSetsZeroFlagWhenEmpty) {
  // The zero flag goes in set, so the call must clear it when a key waits; the empty case below
  // starts with it clear.
  Registers test{0x0100, 0, 0, 0, static_cast<std::uint16_t>(pc::zero_flag | pc::carry_flag),
                 nullptr};
  pc::push_key(pc::key::up);
  pc::call_interrupt(0x16, test);
  EXPECT_EQ(test.flags & pc::zero_flag, 0);
  EXPECT_EQ(test.ax, pc::key::up);
  EXPECT_TRUE(pc::key_waiting());  // function 01h only looks

  Registers take{0x0000, 0, 0, 0, 0, nullptr};
  pc::call_interrupt(0x16, take);
  EXPECT_EQ(take.ax, pc::key::up);
  EXPECT_FALSE(pc::key_waiting());

  Registers empty{0x0100, 0, 0, 0, 0, nullptr};
  pc::call_interrupt(0x16, empty);
  EXPECT_NE(empty.flags & pc::zero_flag, 0);
}

// These stand outside the test because the lambda given to run captures nothing.
std::uint16_t key_read;
std::uint64_t key_read_at;

TEST_F(Interrupts, KeyboardReadWaitsForAKey) {
  // No key waits at first, so the call has to block; reading exactly 400 afterwards shows it
  // returned neither early nor late.
  host::scripted::schedule_key(400, pc::key::escape);
  host::scripted::run([] {
    Registers regs{0x0000, 0, 0, 0, 0, nullptr};
    pc::call_interrupt(0x16, regs);
    key_read = regs.ax;
    key_read_at = host::scripted::now_ms();
  });
  EXPECT_EQ(key_read, pc::key::escape);
  EXPECT_EQ(key_read_at, 400u);
}

TEST_F(Interrupts, UnknownFunctionsChangeNothing) {
  std::uint8_t buffer[4] = {1, 2, 3, 4};
  const struct {
    std::uint8_t number;
    std::uint16_t ax;
  } calls[] = {
      {0x10, 0x0500}, {0x10, 0x1010}, {0x10, 0xFF00}, {0x14, 0x0300},
      {0x16, 0x0200}, {0x16, 0x1000}, {0x21, 0x3000}, {0x21, 0x4300},
      {0x21, 0x6D03}, {0x13, 0x0000}, {0xFF, 0x0100},
  };
  // With a key waiting, a call wrongly taken for a keyboard read would return it in AX and fail
  // the comparison.
  pc::push_key(pc::typed_key('a'));
  for (const auto& c : calls) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.ax));
    Registers regs{c.ax, 0x1234, 0x0002, 0x0506, 0x0002, buffer};
    const Registers before = regs;
    const pc::Machine snapshot = pc::machine();
    pc::call_interrupt(c.number, regs);
    EXPECT_TRUE(same(regs, before));
    EXPECT_EQ(std::memcmp(&snapshot, &pc::machine(), sizeof snapshot), 0);
    EXPECT_EQ(buffer[0], 1);
  }
}

TEST_F(Interrupts, DosWriteToTheConsoleDrawsThroughTheDriver) {
  // All seven bytes count as written, though only "hi" reaches the screen. ANSI colour 31 is red,
  // which is 4 in a PC attribute.
  std::uint8_t text[] = {'\x1b', '[', '3', '1', 'm', 'h', 'i'};
  // BX 1 is the standard output handle. Carry goes in set, so success has to clear it.
  Registers regs{0x4000, 1, sizeof text, 0, pc::carry_flag, text};
  pc::call_interrupt(0x21, regs);
  EXPECT_FALSE(regs.carry());
  EXPECT_EQ(regs.ax, sizeof text);
  EXPECT_EQ(pc::machine().text_buffer[0], 'h');
  EXPECT_EQ(pc::machine().text_buffer[1], 0x04);
  EXPECT_EQ(pc::machine().cursor_column, 2);
}

}  // namespace
