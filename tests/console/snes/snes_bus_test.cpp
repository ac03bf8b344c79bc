// Console record: reset, start-up, the console-bus and B-bus decoders, the
// CPU registers $4200-$421F, the work-RAM port and the MDMAEN cost.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/audio/apu.h"
#include "console/cart/cart.h"
#include "console/cpu/snes_cpu.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/snes_console.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// Tests go through snes_read and snes_write for what a program would see, and set or inspect the
// fields of snes directly for state that the bus does not show.
class SnesBus : public testkit::SnesConsoleTest {
 protected:
  // Writes go out strictly in list order, which matters where the last write starts an operation
  // on values latched by the earlier ones.
  void write_regs(const Writes &writes) {
    for (auto [addr, val] : writes) snes_write(snes, addr, val);
  }
  // C++ does not fix which of the two reads runs first, so use this only on registers whose reads
  // change nothing.
  uint16_t read16(uint16_t lo) { return (uint16_t)(snes_read(snes, lo) | snes_read(snes, lo + 1) << 8); }
};

// Each field is first set to something other than its reset value, so a reset that skips one fails
// here instead of passing by luck.
TEST_F(SnesBus, ResetPutsTheConsoleInItsKnownState) {
  snes->irq_count = 7;
  snes->irq_late_count = 3;
  snes->hdma_beam_disabled = 1;
  snes->nmi_flag = snes->irq_flag = 1;
  snes->wram_port_addr = 0x12345;
  snes->apu_catchup = 9.5;
  // The last byte of work RAM is the probe: a clear that stops short of the full 128 KB would
  // leave it at $AA.
  g_ram[0x1FFFF] = 0xAA;
  snes_reset(snes, true);

  EXPECT_EQ(snes_read(snes, 0x4214), 0x01);
  EXPECT_EQ(snes_read(snes, 0x4215), 0x01);
  // $4216/7 together read $FE01, which is 255 * 255, the same value the largest product gives
  // below.
  EXPECT_EQ(snes_read(snes, 0x4216), 0x01);
  EXPECT_EQ(snes_read(snes, 0x4217), 0xFE);
  EXPECT_EQ(snes->multiply_a, 0xFF);
  EXPECT_EQ(snes->dividend, 0xFFFF);
  EXPECT_EQ(snes->h_timer, 0x1FF);
  EXPECT_EQ(snes->v_timer, 0x1FF);
  EXPECT_EQ(snes->wram_port_addr, 0u);
  EXPECT_EQ(snes->nmi_flag | snes->irq_flag, 0);
  EXPECT_EQ(snes->apu_catchup, 0.0);
  EXPECT_EQ(g_ram[0x1FFFF], 0);
  // The diagnostics and the HDMA switch survive a reset.
  EXPECT_EQ(snes->irq_count, 7u);
  EXPECT_EQ(snes->irq_late_count, 3u);
  EXPECT_EQ(snes->hdma_beam_disabled, 1);

  // The reset above cleared this byte, so it is marked again to show that passing false leaves
  // work RAM alone.
  g_ram[0x1FFFF] = 0xAA;
  snes_reset(snes, false);
  EXPECT_EQ(g_ram[0x1FFFF], 0xAA);
}

struct MathCase {
  const char *name;
  Writes writes;
  uint16_t quotient, product_or_remainder;  // $4214/5, $4216/7
};

// Worked values: $12 * $34 is 18 * 52 = 936 = $03A8, $1234 / $10 is $0123 remainder 4, and 100 / 7
// is 14 remainder 2. Division by zero gives the quotient $FFFF and hands back the dividend as
// remainder.
TEST_F(SnesBus, MultiplyAndDivideUnit) {
  const std::vector<MathCase> cases = {
      {"product", {{0x4202, 0x12}, {0x4203, 0x34}}, 0x0101, 0x03A8},
      {"largest product", {{0x4202, 0xFF}, {0x4203, 0xFF}}, 0x0101, 0xFE01},
      {"multiplicand is latched", {{0x4202, 0x03}, {0x4203, 0x04}, {0x4203, 0x05}}, 0x0101, 15},
      {"quotient and remainder", {{0x4204, 0x34}, {0x4205, 0x12}, {0x4206, 0x10}}, 0x0123, 0x0004},
      {"divide by one", {{0x4204, 0xFF}, {0x4205, 0xFF}, {0x4206, 0x01}}, 0xFFFF, 0x0000},
      {"divide by zero", {{0x4204, 0xCD}, {0x4205, 0xAB}, {0x4206, 0x00}}, 0xFFFF, 0xABCD},
      {"division replaces the product", {{0x4202, 9}, {0x4203, 9}, {0x4204, 100}, {0x4205, 0}, {0x4206, 7}}, 14, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The $0101 expected beside every product is the quotient's reset value, which a
    // multiplication does not touch. Resetting for each case keeps an earlier division from
    // showing through, whatever the order of the table.
    snes_reset(snes, true);
    write_regs(c.writes);
    EXPECT_EQ(read16(0x4214), c.quotient);
    EXPECT_EQ(read16(0x4216), c.product_or_remainder);
  }
}

// Bit 4 enables the H-IRQ, bit 5 the V-IRQ, bit 7 the NMI and bit 0 the automatic read. $4E sets
// just the other four bits. There is no reset between cases, so $4E following $B1 also shows that
// a write switches enables off as well as on.
TEST_F(SnesBus, NmitimenBits) {
  struct Case {
    uint8_t value, h, v, nmi, auto_joy;
  };
  const Case cases[] = {
      {0x10, 1, 0, 0, 0}, {0x20, 0, 1, 0, 0}, {0x80, 0, 0, 1, 0}, {0x01, 0, 0, 0, 1},
      {0xB1, 1, 1, 1, 1}, {0x4E, 0, 0, 0, 0}, {0x00, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "value $" << std::hex << int(c.value));
    snes_write(snes, 0x4200, c.value);
    EXPECT_EQ(snes->h_irq_enabled, c.h);
    EXPECT_EQ(snes->v_irq_enabled, c.v);
    EXPECT_EQ(snes->nmi_enabled, c.nmi);
    EXPECT_EQ(snes->auto_joy_enabled, c.auto_joy);
  }
}

// One IRQ enable left on is enough to keep a raised flag; it drops once both are off. The
// automatic read's timer follows bit 0 of the same write in the same way.
TEST_F(SnesBus, NmitimenClearsPendingIrqAndStopsTheAutomaticRead) {
  snes->irq_flag = 1;
  snes->auto_joy_timer = 1000;
  snes_write(snes, 0x4200, 0x21);  // V-IRQ kept, automatic read kept
  EXPECT_EQ(snes->irq_flag, 1);
  EXPECT_EQ(snes->auto_joy_timer, 1000);
  snes_write(snes, 0x4200, 0x80);  // both IRQ enables and the read off
  EXPECT_EQ(snes->irq_flag, 0);
  EXPECT_EQ(snes->auto_joy_timer, 0);
}

// NMITIMEN bit 7 going on while RDNMI is set signals the NMI at the
// write's clock (taken after the next instruction), each time it goes on.
TEST_F(SnesBus, EnablingTheNmiWithTheFlagSetRaisesIt) {
  // The raised column is loaded into nmi_raised and expected back unchanged. The last case shows
  // that it does not hold back the signal.
  const struct {
    const char *name;
    uint8_t flag, raised, enabled_before, written, pending;
  } cases[] = {
      {"off to on, flag set", 1, 0, 0, 0x80, 1},
      {"with the IRQ and automatic read bits", 1, 0, 0, 0xB1, 1},
      {"flag clear", 0, 0, 0, 0x80, 0},
      {"already on", 1, 0, 1, 0x80, 0},
      {"written off", 1, 0, 0, 0x31, 0},
      {"the flag risen before in this vertical blank", 1, 1, 0, 0x80, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    // The earlier enable is written before nmi_flag is set. In the other order this write would
    // itself be an off-to-on change with the flag up, and the "already on" case would start with
    // an NMI pending.
    snes_write(snes, 0x4200, c.enabled_before ? 0x80 : 0x00);
    snes->nmi_flag = c.flag;
    snes->nmi_raised = c.raised;
    // Zeroed so that 1234 can only have come from the write under test.
    snes->nmi_signal_clock = 0;
    g_cpu.master = 1234;
    snes_write(snes, 0x4200, c.written);
    EXPECT_EQ(snes->nmi_pending, c.pending);
    if (c.pending) {
      EXPECT_EQ(snes->nmi_signal_clock, 1234u);
    }
    EXPECT_EQ(snes->nmi_raised, c.raised);
    EXPECT_EQ(snes->nmi_flag, c.flag) << "RDNMI stays for the handler to read";
  }
  // Off and on again after one was taken: a second NMI.
  snes_reset(snes, true);
  snes->nmi_flag = 1;
  snes_write(snes, 0x4200, 0x80);
  // No CPU runs here to take the NMI, so the test clears the pending mark by hand. nmi_flag stays
  // set, which is what lets the second enable signal again.
  snes->nmi_pending = 0;  // taken
  snes_write(snes, 0x4200, 0x00);
  // A clock different from the 1234 used above, so a stale signal time would fail.
  g_cpu.master = 2000;
  snes_write(snes, 0x4200, 0x80);
  EXPECT_EQ(snes->nmi_pending, 1);
  EXPECT_EQ(snes->nmi_signal_clock, 2000u);
}

TEST_F(SnesBus, StatusReadsReportAndClearTheirFlags) {
  snes->nmi_flag = 1;
  // Bit 7 is the flag and the read clears it; the low bits stay at 2, so the second read gives
  // $02.
  EXPECT_EQ(snes_read(snes, 0x4210), 0x82);
  EXPECT_EQ(snes_read(snes, 0x4210), 0x02);
  snes->irq_flag = 1;
  // The flag rose at clock 0. At clock 3 a read reports it without clearing it; at clock 4 the
  // window has closed, so the first read still returns $80 but clears it and the next returns 0.
  snes->irq_fire_clock = 0;
  g_cpu.master = 3;
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80);
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80) << "a read in the 4 clocks after the flag rose leaves it up";
  g_cpu.master = 4;
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80);
  EXPECT_EQ(snes_read(snes, 0x4211), 0x00);
  // Write-only and unused registers read 0, also in a mirror bank.
  snes_write(snes, 0x4202, 0x55);
  for (uint32_t addr : {0x4200u, 0x4202u, 0x420Bu, 0x420Fu, 0x804207u}) {
    EXPECT_EQ(snes_read(snes, addr), 0) << std::hex << addr;
  }
  EXPECT_EQ(snes_readReg(snes, 0x4000), 0);
  EXPECT_EQ(snes_readReg(snes, 0x4015), 0);
  EXPECT_EQ(snes_read(snes, 0x804210), 0x02);
}

TEST_F(SnesBus, TimerRegistersAreNineBits) {
  // Only bit 0 of each high byte counts: $FF over $55 gives $155, while $FE over $34 gives $034.
  write_regs({{0x4207, 0x55}, {0x4208, 0xFF}, {0x4209, 0x34}, {0x420A, 0xFE}});
  EXPECT_EQ(snes->h_timer, 0x155);
  EXPECT_EQ(snes->v_timer, 0x034);
  // A low-byte write keeps bit 8.
  write_regs({{0x4208, 0x01}, {0x4207, 0x00}});
  EXPECT_EQ(snes->h_timer, 0x100);
}

TEST_F(SnesBus, VtimeWriteBehindTheBeamIsCounted) {
  struct Case {
    const char *name;
    uint8_t nmitimen;
    uint16_t line;
    uint8_t vtime;
    uint32_t counted;
  };
  const Case cases[] = {
      {"line already passed", 0x20, 100, 50, 1},
      {"line ahead", 0x20, 100, 150, 0},
      {"current line", 0x20, 100, 100, 0},
      {"V-IRQ disabled", 0x10, 100, 50, 0},
      {"in vertical blank", 0x20, 230, 50, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    // Zeroed by hand so that each case counts its own write alone, without relying on the reset to
    // clear the diagnostics.
    snes->vtime_behind_count = 0;
    snes->vtime_behind_position = 0;
    snes_write(snes, 0x4200, c.nmitimen);
    snes_write(snes, 0x420A, 0);
    snes->v_pos = c.line;
    snes_write(snes, 0x4209, c.vtime);
    EXPECT_EQ(snes->vtime_behind_count, c.counted);
    EXPECT_EQ(snes->vtime_behind_position, c.counted ? (uint32_t)c.line << 16 | c.vtime : 0u);
  }
}

TEST_F(SnesBus, WorkRamAnswersInItsBanksAndTheLowMirror) {
  struct Case {
    uint32_t addr;
    int offset;  // -1: not work RAM
  };
  const Case cases[] = {
      {0x7E0010, 0x10},  {0x7EFFFF, 0xFFFF}, {0x7F0000, 0x10000}, {0x7FFFFF, 0x1FFFF}, {0x000000, 0},
      {0x001FFF, 0x1FFF}, {0x3F1234, 0x1234}, {0x800123, 0x123},   {0xBF1FFF, 0x1FFF},  {0x002000, -1},
      {0x400010, -1},    {0x7D0010, -1},     {0xC00010, -1},      {0xFF1FFF, -1},
  };
  uint8_t val = 0x40;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "address $" << std::hex << c.addr);
    // Clearing the RAM and changing the value for each case keeps a byte left by an earlier
    // address from passing for this one.
    memset(g_ram, 0, sizeof(g_ram));
    val++;
    snes_write(snes, c.addr, val);
    if (c.offset >= 0) {
      EXPECT_EQ(g_ram[c.offset], val);
      EXPECT_EQ(snes_read(snes, c.addr), val);
    } else {
      // These are the two places a decoder that ignored the bank would most likely hit. For
      // $7D0010 they are offsets $00010 and $10010.
      EXPECT_EQ(g_ram[c.addr & 0xFFFF], 0);
      EXPECT_EQ(g_ram[c.addr & 0x1FFFF], 0);
    }
  }
}

// A $2180 write stores at the port address and then steps it by one. From $1FFFF the first byte
// lands at the end of RAM, the second at offset 0, and the address ends at 1.
TEST_F(SnesBus, WorkRamPortWrapsAt17Bits) {
  snes_write(snes, 0x2181, 0xFF);
  snes_write(snes, 0x2182, 0xFF);
  snes_write(snes, 0x2183, 0xFF);  // only bit 0 counts
  EXPECT_EQ(snes->wram_port_addr, 0x1FFFFu);
  snes_write(snes, 0x2180, 0x11);
  snes_write(snes, 0x2180, 0x22);
  EXPECT_EQ(g_ram[0x1FFFF], 0x11);
  EXPECT_EQ(g_ram[0x00000], 0x22);
  EXPECT_EQ(snes->wram_port_addr, 1u);

  // Crossing into bank $7F carries into bit 16.
  snes->wram_port_addr = 0x0FFFF;
  snes_write(snes, 0x2180, 0x33);
  snes_write(snes, 0x2180, 0x44);
  EXPECT_EQ(g_ram[0x0FFFF], 0x33);
  EXPECT_EQ(g_ram[0x10000], 0x44);
  EXPECT_EQ(snes->wram_port_addr, 0x10001u);

  // Each address byte replaces only its own bits.
  snes_write(snes, 0x2183, 0x00);
  snes_write(snes, 0x2182, 0x34);
  snes_write(snes, 0x2181, 0x56);
  EXPECT_EQ(snes->wram_port_addr, 0x03456u);
  // Only bit 16 changes here; the lower 16 bits keep the $3456 just written.
  snes_write(snes, 0x2183, 0x01);
  EXPECT_EQ(snes->wram_port_addr, 0x13456u);
}

TEST_F(SnesBus, WorkRamPortReads) {
  g_ram[0x1FFFF] = 0xA1;
  g_ram[0x00000] = 0xB2;
  snes->wram_port_addr = 0x1FFFF;
  EXPECT_EQ(snes_read(snes, 0x2180), 0xA1);
  // Bank $80 shares the one port address, which the read before it has already stepped from $1FFFF
  // to 0.
  EXPECT_EQ(snes_read(snes, 0x802180), 0xB2);
  EXPECT_EQ(snes->wram_port_addr, 1u);
  // The address registers and the rest of the B bus above $2180 read 0
  // and leave the port alone.
  for (uint16_t a : {0x2181, 0x2182, 0x2183, 0x2184, 0x21FF}) {
    EXPECT_EQ(snes_read(snes, a), 0) << std::hex << a;
    // The cast drops the $21 page, leaving the one-byte address that the B bus takes.
    EXPECT_EQ(snes_readBBus(snes, (uint8_t)a), 0) << std::hex << a;
  }
  EXPECT_EQ(snes->wram_port_addr, 1u);
  // B-bus access as DMA makes it.
  snes_writeBBus(snes, 0x80, 0x77);
  EXPECT_EQ(g_ram[1], 0x77);
  // The write stepped the port to 2, so it is set back to read the same byte.
  snes->wram_port_addr = 1;
  EXPECT_EQ(snes_readBBus(snes, 0x80), 0x77);
}

TEST_F(SnesBus, RegistersOfOtherUnitsAreReachedInEveryLowBank) {
  // DMA channel registers.
  snes_write(snes, 0x804325, 0x34);
  // The two halves of the size go in through different banks and must meet in the same channel.
  snes_write(snes, 0x004326, 0x12);
  EXPECT_EQ(dma().channel[2].size, 0x1234);
  EXPECT_EQ(snes_read(snes, 0x3F4325), 0x34);
  // Audio ports: $2140-$217F read the unit's output ports, four times over.
  if (snes->apu) {
    snes->apu->out_ports[1] = 0x5C;
    // $2141, $217D and B-bus address $45 all have 1 in their low two bits, so all three reach
    // output port 1.
    EXPECT_EQ(snes_read(snes, 0x2141), 0x5C);
    EXPECT_EQ(snes_read(snes, 0x80217D), 0x5C);
    EXPECT_EQ(snes_readBBus(snes, 0x45), 0x5C);
  }
}

// The write costs 12 clocks, plus 8 for each selected channel and 8 for each byte it moves. Five
// bytes on channel 3 cost 8 + 40 = 48, and a size of 0 costs 8 + 8 * 65536 = 8 * 65537.
TEST_F(SnesBus, MdmaenChargesItsWholeCostInsideTheWrite) {
  struct Case {
    const char *name;
    uint8_t enable;
    std::vector<std::pair<int, uint16_t>> sizes;  // channel, size
    uint64_t cost;
  };
  const std::vector<Case> cases = {
      {"no channel", 0x00, {}, 12},
      {"one byte", 0x01, {{0, 1}}, 12 + 16},
      {"size 0 is 65536 bytes", 0x01, {{0, 0}}, 12 + 8 * 65537},
      {"two channels", 0x09, {{0, 0}, {3, 5}, {4, 100}}, 12 + 8 * 65537 + 48},
      {"unselected channels cost nothing", 0x80, {{0, 0}, {7, 2}}, 12 + 24},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    place_beam(0, 0);
    Dma &d = dma();
    // Every channel gets a non-zero size, so charging for one that is not selected would show up
    // in the cost.
    for (auto &ch : d.channel) {
      ch = DmaChannel{};
      ch.b_adr = 0xFF;  // $21FF: nothing answers there
      ch.a_bank = 0x7E;
      ch.fixed = true;
      ch.size = 1;
    }
    for (auto [ch, size] : c.sizes) d.channel[ch].size = size;
    snes_write(snes, 0x420B, c.enable);
    EXPECT_EQ(g_cpu.master, c.cost);
    // The beam followed the charge before the transfer.
    EXPECT_EQ(snes->master_clock, c.cost);
    EXPECT_EQ(snes->v_pos, c.cost % 357368 / 1364);
    EXPECT_EQ(snes->h_pos, c.cost % 1364);
  }
}

TEST_F(SnesBus, MdmaenWithTheBeamHeldChargesOnlyTheCpu) {
  dma().channel[0].size = 10;
  snes_beam_hold(1);
  snes_write(snes, 0x420B, 0x01);
  snes_beam_hold(0);
  // Ten bytes on one channel cost 8 + 80 = 88 clocks on top of the 12. The CPU clock takes them
  // while the held beam and its clock stay at 0.
  EXPECT_EQ(g_cpu.master, 12u + 88u);
  EXPECT_EQ(snes->master_clock, 0u);
  EXPECT_EQ(snes->h_pos, 0);
}

TEST_F(SnesBus, HdmaenIsRemembered) {
  snes_write(snes, 0x420C, 0x5A);
  EXPECT_EQ(g_quellforge_last_hdmaen, 0x5A);
  // A second write of 0 shows that the value is replaced, not merged with the bits before it.
  snes_write(snes, 0x420C, 0x00);
  EXPECT_EQ(g_quellforge_last_hdmaen, 0x00);
}

TEST_F(SnesBus, HdmaBeamSwitch) {
  // The field stores the opposite of the argument as a plain 0 or 1; any non-zero value, 2 and -1
  // included, counts as enabled.
  const std::pair<int, int> cases[] = {{1, 0}, {0, 1}, {2, 0}, {-1, 0}};
  for (auto [enabled, disabled] : cases) {
    snes_set_hdma_beam_enabled(snes, enabled);
    EXPECT_EQ(snes->hdma_beam_disabled, disabled) << enabled;
  }
}

TEST_F(SnesBus, SanitizingALoadedBlock) {
  struct Case {
    uint32_t port;
    uint16_t h, v;
    uint32_t want_port;
    uint16_t want_h, want_v;
  };
  // The port address is masked to 17 bits, so $20000 becomes 0, while the beam position is clamped
  // to its last valid value, so 1364 becomes 1363 and 262 becomes 261.
  const Case cases[] = {
      {0x1FFFF, 1363, 261, 0x1FFFF, 1363, 261},
      {0x20000, 1364, 262, 0x00000, 1363, 261},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0x1FFFF, 1363, 261},
      {0x12345, 0, 0, 0x12345, 0, 0},
  };
  for (const auto &c : cases) {
    snes->wram_port_addr = c.port;
    snes->h_pos = c.h;
    snes->v_pos = c.v;
    snes_sanitize_loaded_state(snes);
    EXPECT_EQ(snes->wram_port_addr, c.want_port);
    EXPECT_EQ(snes->h_pos, c.want_h);
    EXPECT_EQ(snes->v_pos, c.want_v);
  }
  // After repair the beam keeps to its grid.
  snes->h_pos = 1363;
  snes->v_pos = 261;
  // From the last clock of the last line, the first step wraps both counters to 0 and the second
  // moves to clock 1.
  EXPECT_EQ(snes_advance_beam(snes, 2), 2u);
  EXPECT_EQ(snes->v_pos, 0);
  EXPECT_EQ(snes->h_pos, 1);
  // A null console must be accepted; returning at all is the check.
  snes_sanitize_loaded_state(nullptr);
}

// The trace switch is read once per process, so each case runs in a fresh
// child process with the switch set there.
TEST(SnesRegisterTrace, LinesAndLimits) {
  // This style runs the test program again for each child instead of continuing from a fork, so
  // the switch is read anew there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Builds a console without the fixture, runs the body with stderr captured, and reports the
  // number of printed lines as the exit status. A status carries only 8 bits on POSIX systems, so
  // cases must stay below 256 lines.
  auto run = [](auto body) {
    setenv("QUELLFORGE_REG_TRACE", "1", 1);
    g_cpu = CpuState{};
    g_cpu.ram = g_ram;
    Snes *snes = snes_init(g_ram);
    snes_reset(snes, true);
    Dma own{};
    if (!snes->dma) snes->dma = &own;
    // These settings are what the [DMA_TRIG] pattern below expects to see printed: bAdr $FF,
    // source 7E:1234 and size 2.
    for (auto &ch : snes->dma->channel) {
      ch = DmaChannel{};
      ch.b_adr = 0xFF;
      ch.a_bank = 0x7E;
      ch.a_adr = 0x1234;
      ch.size = 2;
    }
    testkit::CapturedOutput captured(testkit::kStderr);
    body(snes);
    std::string err = captured.err();
    // EXPECT_EXIT matches its pattern against the child's stderr, so the captured text has to be
    // written out again.
    fputs(err.c_str(), stderr);
    size_t lines = 0;
    for (char ch : err) lines += ch == '\n';
    exit((int)lines);
  };
  EXPECT_EXIT(run([](Snes *s) { snes_write(s, 0x4200, 0xB1); }), testing::ExitedWithCode(1),
              "\\[CPU_W\\] \\$4200=\\$B1 \\(NMI=1 IRQ_h=1 IRQ_v=1 AJR=1\\)");
  EXPECT_EXIT(run([](Snes *s) {
                // Five more writes than get printed: the trace of $4200 stops after 20 lines.
                for (int i = 0; i < 25; i++) snes_write(s, 0x4200, 0x10);
              }),
              testing::ExitedWithCode(20), "IRQ_h=1 IRQ_v=0 AJR=0");
  // Writes of 0 print nothing and do not use up the 30 writes.
  EXPECT_EXIT(run([](Snes *s) {
                snes_write(s, 0x420B, 0);
                // $21 selects channels 0 and 5, so each write prints two lines. Thirty writes give
                // the 60 expected, and the 31st prints nothing.
                for (int i = 0; i < 31; i++) snes_write(s, 0x420B, 0x21);
              }),
              testing::ExitedWithCode(60), "\\[DMA_TRIG\\] ch5 bAdr=\\$FF src=7E:1234 size=\\$0002");
}

// The first character decides, so "0yes" still means off. The exit status is the number of bytes
// printed, and 0 therefore means silence.
TEST(SnesRegisterTrace, OffWhenTheSwitchStartsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_REG_TRACE", "0yes", 1);
        Snes *snes = snes_init(g_ram);
        snes_reset(snes, true);
        testkit::CapturedOutput captured(testkit::kStderr);
        snes_write(snes, 0x4200, 0x81);
        int printed = (int)captured.err().size();
        snes_free(snes);  // nothing left for the leak checker at exit
        exit(printed);
      },
      testing::ExitedWithCode(0), "");
}

// Start-up through SnesInit.
class SnesStartup : public ::testing::Test {
 protected:
  // The hook carries no pointer to the fixture, so it and its counter are static; SetUp zeroes the
  // counter for each test.
  static void count_init() { s_init_calls++; }
  void SetUp() override {
    s_init_calls = 0;
    info_ = GameInfo{};
    info_.name = "test";
    info_.init = count_init;
    // The previous registration is saved before it is replaced, so that TearDown can put it back.
    saved_ = g_rtl_game_info;
    RtlRegisterGame(&info_);
    RtlSessionReset();
  }
  void TearDown() override {
    // After the rejected ROM test g_snes is null, so this call is also made with a null pointer.
    snes_free(g_snes);
    RtlRegisterGame(saved_);
  }
  static inline int s_init_calls = 0;
  // Registered by address, so it has to live as long as the registration; TearDown swaps it out
  // before the fixture is destroyed.
  GameInfo info_{};
  const GameInfo *saved_ = nullptr;
};

TEST_F(SnesStartup, WithoutRomGivesBatteryRamAndRunsTheInitHook) {
  Snes *snes = SnesInit(nullptr, 0);
  ASSERT_NE(snes, nullptr);
  EXPECT_EQ(g_snes, snes);
  // The globals must point into the very console that was returned, not at copies, since code
  // elsewhere may reach the units by either path.
  EXPECT_EQ(g_snes_cpu, snes->cpu);
  EXPECT_EQ(g_dma, snes->dma);
  EXPECT_EQ(g_ppu, snes->ppu);
  EXPECT_EQ(snes->ram, g_ram);
  EXPECT_EQ(g_cpu.ram, g_ram);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(s_init_calls, 1);
  if (snes->cart) {
    EXPECT_EQ(g_sram, snes->cart->sram);
    EXPECT_EQ(g_sram_size, 2048);
  }
}

TEST_F(SnesStartup, RejectedRomLeavesNoConsoleBehind) {
  std::vector<uint8_t> junk(100, 0xEE);
  EXPECT_EQ(SnesInit(junk.data(), (int32_t)junk.size()), nullptr);
  // A failed start must leave this null, because TearDown frees whatever it points to.
  EXPECT_EQ(g_snes, nullptr);
  EXPECT_EQ(g_snes_cpu, nullptr);
  EXPECT_EQ(s_init_calls, 0);
}

TEST_F(SnesStartup, WithRomResetsAndEntersNativeMode) {
  std::vector<uint8_t> rom = testkit::CartBuilder::dsp_hirom().build();
  g_cpu.master = 999;  // start-up takes the clock afresh
  Snes *snes = SnesInit(rom.data(), (int32_t)rom.size());
  ASSERT_NE(snes, nullptr);
  ASSERT_NE(snes->cart, nullptr);
  EXPECT_EQ(s_init_calls, 1);
  EXPECT_EQ(g_rom, snes->cart->rom);
  EXPECT_EQ(g_sram, snes->cart->sram);
  EXPECT_EQ(g_sram_size, (int32_t)snes->cart->sram_size);
  // Compared with each other and not with a fixed number: what matters is that the beam's clock
  // and the CPU's start out in step.
  EXPECT_EQ(snes->master_clock, g_cpu.master);
  EXPECT_EQ(snes->h_timer, 0x1FF);
  EXPECT_EQ(snes_read(snes, 0x4217), 0xFE);
  ASSERT_NE(g_snes_cpu, nullptr);
  EXPECT_EQ(g_snes_cpu->e, 0);
  EXPECT_EQ(g_snes_cpu->s, 0x01FF);
  EXPECT_EQ(g_snes_cpu->d, 0);
  // Of the status bits only bit 2, interrupt disable on the 65816, is set. With m and x clear in
  // native mode, the accumulator and index registers are 16 bits wide.
  EXPECT_EQ(cpu_getFlags(g_snes_cpu), 0x04);
}

}  // namespace
