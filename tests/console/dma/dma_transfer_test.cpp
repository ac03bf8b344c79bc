// General DMA and HDMA through the console bus: bytes taken from work RAM
// arrive at PPU registers, VRAM, CGRAM and the work-RAM port.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "support/snes_console.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DmaTransfer : public testkit::SnesConsoleTest {
 protected:
  void SetUp() override {
    testkit::SnesConsoleTest::SetUp();
    ASSERT_TRUE(dma_unit_built());
    ASSERT_NE(snes->ppu, nullptr);
    ppu = snes->ppu;
  }

  // Programs channel c through its CPU registers.
  void setup(int c, uint8_t dmap, uint8_t b_adr, uint32_t src, uint16_t size) {
    const uint16_t base = (uint16_t)(0x4300 | c << 4);
    snes_write(snes, base + 0, dmap);
    snes_write(snes, base + 1, b_adr);
    snes_write(snes, base + 2, (uint8_t)src);
    snes_write(snes, base + 3, (uint8_t)(src >> 8));
    snes_write(snes, base + 4, (uint8_t)(src >> 16));
    snes_write(snes, base + 5, (uint8_t)size);
    snes_write(snes, base + 6, (uint8_t)(size >> 8));
  }
  void put(uint32_t wram, const Bytes &bytes) { memcpy(g_ram + wram, bytes.data(), bytes.size()); }
  void wram_port(uint32_t a) {
    snes_write(snes, 0x2181, (uint8_t)a);
    snes_write(snes, 0x2182, (uint8_t)(a >> 8));
    snes_write(snes, 0x2183, (uint8_t)(a >> 16));
  }
  Bytes wram(uint32_t a, size_t n) { return Bytes(g_ram + a, g_ram + a + n); }
  // The VRAM port as a byte sink for transfers from work RAM (which cannot
  // reach work RAM's own port): bytes to $18 land in the low bytes of
  // successive words from `word` on.
  void vram_low_port(uint16_t word) {
    snes_write(snes, 0x2115, 0x00);
    snes_write(snes, 0x2116, (uint8_t)word);
    snes_write(snes, 0x2117, (uint8_t)(word >> 8));
  }
  Bytes vram_low(uint16_t word, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; i++) b.push_back((uint8_t)ppu->vram[(word + i) & 0x7FFF]);
    return b;
  }

  Ppu *ppu = nullptr;
};

TEST_F(DmaTransfer, ModeOneToVramPortAlternatesAndRestartsPerTransfer) {
  put(0x0100, {0x11, 0x22, 0x33, 0x44});
  snes_write(snes, 0x2115, 0x80);
  snes_write(snes, 0x2116, 0x00);
  snes_write(snes, 0x2117, 0x10);
  setup(0, 0x01, 0x18, 0x7E0100, 3);  // $18, $19, $18
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(ppu->vram[0x1000], 0x2211);
  EXPECT_EQ(ppu->vram[0x1001], 0x0033);
  EXPECT_EQ(ppu->vram_addr, 0x1001);
  EXPECT_EQ(dma().channel[0].a_adr, 0x0103);
  EXPECT_EQ(dma().channel[0].size, 0);
  EXPECT_EQ(dma().dma_busy, 0);

  // The next transfer on the channel starts again with $18.
  snes_write(snes, 0x4305, 1);
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(ppu->vram[0x1001], 0x0044);
  EXPECT_EQ(ppu->vram_addr, 0x1001);
}

TEST_F(DmaTransfer, ModePatternsReachTheirRegisters) {
  // Four bytes to TM..TSW ($212C-$212F); each register keeps the last byte
  // its offset received.
  const struct { uint8_t mode; Bytes regs; } cases[] = {
      {0, {4, 0, 0, 0}}, {1, {3, 4, 0, 0}}, {2, {4, 0, 0, 0}}, {3, {2, 4, 0, 0}},
      {4, {1, 2, 3, 4}}, {5, {3, 4, 0, 0}}, {6, {4, 0, 0, 0}}, {7, {2, 4, 0, 0}},
  };
  put(0x0200, {1, 2, 3, 4});
  for (const auto &c : cases) {
    for (uint16_t r = 0x212C; r <= 0x212F; r++) snes_write(snes, r, 0);
    setup(2, c.mode, 0x2C, 0x7E0200, 4);
    snes_write(snes, 0x420B, 0x04);
    EXPECT_EQ((Bytes{ppu->tm, ppu->ts, ppu->tmw, ppu->tsw}), c.regs) << "mode " << int(c.mode);
  }
}

TEST_F(DmaTransfer, ChannelsRunInAscendingOrder) {
  put(0x0300, {0xAA});
  put(0x0301, {0xBB});
  put(0x0302, {0xCC});
  vram_low_port(0x0100);
  setup(6, 0x00, 0x18, 0x7E0302, 1);
  setup(1, 0x00, 0x18, 0x7E0300, 1);
  setup(3, 0x00, 0x18, 0x7E0301, 1);
  snes_write(snes, 0x420B, 0x4A);
  EXPECT_EQ(vram_low(0x0100, 3), (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(DmaTransfer, SizeZeroMovesWholeBank) {
  for (uint32_t i = 0; i < 0x10000; i++) g_ram[i] = (uint8_t)(i * 7 + 3);
  // Low and high bytes of every VRAM word: the whole bank fills VRAM.
  snes_write(snes, 0x2115, 0x80);
  snes_write(snes, 0x2116, 0x00);
  snes_write(snes, 0x2117, 0x00);
  setup(0, 0x01, 0x18, 0x7E0000, 0);
  uint64_t before = g_cpu.master;
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(g_cpu.master - before, 12u + 524296u);
  EXPECT_EQ(ppu->vram_addr, 0x8000u);  // 32768 words
  uint32_t first_wrong = 0x10000;
  for (uint32_t i = 0; i < 0x10000 && first_wrong == 0x10000; i++)
    if ((uint8_t)(ppu->vram[i / 2] >> (i & 1 ? 8 : 0)) != g_ram[i]) first_wrong = i;
  EXPECT_EQ(first_wrong, 0x10000u);
  EXPECT_EQ(dma().channel[0].a_adr, 0x0000);  // wrapped within the bank
  EXPECT_EQ(dma().channel[0].a_bank, 0x7E);
}

TEST_F(DmaTransfer, MdmaenZeroMovesNothing) {
  wram_port(0x10000);
  setup(0, 0x00, 0x80, 0x7E0000, 5);
  uint64_t before = g_cpu.master;
  snes_write(snes, 0x420B, 0x00);
  EXPECT_EQ(g_cpu.master - before, 12u);
  EXPECT_EQ(snes->wram_port_addr, 0x10000u);
  EXPECT_EQ(dma().dma_busy, 0);
  EXPECT_EQ(dma().channel[0].size, 5);
}

TEST_F(DmaTransfer, FixedAndDecrementingSources) {
  put(0x0000, {0x10, 0x20});
  g_ram[0xFFFF] = 0x30;
  g_ram[0xFFFE] = 0x40;
  const struct { const char *name; uint8_t dmap; uint16_t start; Bytes out; uint16_t end; } cases[] = {
      {"fixed", 0x08, 0x0001, {0x20, 0x20, 0x20, 0x20}, 0x0001},
      {"fixed wins over decrement", 0x18, 0x0000, {0x10, 0x10, 0x10, 0x10}, 0x0000},
      {"decrement wraps in the bank", 0x10, 0x0001, {0x20, 0x10, 0x30, 0x40}, 0xFFFD},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vram_low_port(0x0200);
    setup(0, c.dmap, 0x18, 0x7E0000 | c.start, 4);
    snes_write(snes, 0x420B, 0x01);
    EXPECT_EQ(vram_low(0x0200, 4), c.out);
    EXPECT_EQ(dma().channel[0].a_adr, c.end);
    EXPECT_EQ(dma().channel[0].a_bank, 0x7E);
  }
}

TEST_F(DmaTransfer, FromBReadsBusWritesMemory) {
  // CGRAM read back through $213B into work RAM.
  ppu->cgram[4] = 0xFFFF;
  ppu->cgram[5] = 0x1234;
  snes_write(snes, 0x2121, 4);
  setup(5, 0x80, 0x3B, 0x7E0400, 4);
  snes_write(snes, 0x420B, 0x20);
  EXPECT_EQ(wram(0x0400, 4), (Bytes{0xFF, 0x7F, 0x34, 0x12}));
  EXPECT_EQ(ppu->cgram_addr, 6);
}

// Work RAM cannot answer both buses at once: a general DMA between work RAM
// on the A bus and WMDATA on the B bus does not reach the port. A to B
// writes nothing there and the port keeps its address; B to A writes the
// byte last on the bus (the MDMAEN byte that started the transfer). The
// channel steps and counts as for any transfer.
TEST_F(DmaTransfer, WorkRamAndItsOwnPortDoNotMeet) {
  const struct {
    const char *name;
    uint32_t a;
    bool conflict;
  } cases[] = {
      {"bank $7E", 0x7E0400, true},        {"bank $7F", 0x7F0400, true},
      {"low mirror in bank $00", 0x000400, true}, {"low mirror's last byte, bank $80", 0x801FFC, true},
      {"low mirror in bank $3F", 0x3F0000, true}, {"cartridge bank $C0", 0xC00400, false},
      {"bank $00 above the mirror", 0x002000, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 4; i++) {
      const uint32_t a = c.a + i;
      const uint8_t bank = (uint8_t)(a >> 16);
      if (bank == 0x7E || bank == 0x7F || (uint16_t)a < 0x2000)
        g_ram[bank >= 0x7E ? a & 0x1FFFF : a & 0x1FFF] = (uint8_t)(0x10 + i);
    }
    memset(g_ram + 0x10800, 0xEE, 8);

    // A to B.
    wram_port(0x10800);
    Bytes expected_port(8, 0xEE);
    if (!c.conflict)
      for (uint32_t i = 0; i < 4; i++) expected_port[i] = snes_read(snes, c.a + i);
    setup(6, 0x00, 0x80, c.a, 4);
    snes_write(snes, 0x420B, 0x40);
    EXPECT_EQ(wram(0x10800, 8), expected_port);
    EXPECT_EQ(snes->wram_port_addr, c.conflict ? 0x10800u : 0x10804u);
    EXPECT_EQ(dma().channel[6].a_adr, (uint16_t)(c.a + 4));
    EXPECT_EQ(dma().channel[6].size, 0);

    // B to A, onto work RAM only.
    if (!c.conflict) continue;
    wram_port(0x10800);
    setup(6, 0x80, 0x80, c.a, 4);
    snes_write(snes, 0x420B, 0x40);
    const uint8_t bank = (uint8_t)(c.a >> 16);
    const uint32_t at = bank >= 0x7E ? c.a & 0x1FFFF : c.a & 0x1FFF;
    EXPECT_EQ(wram(at, 4), Bytes(4, 0x40)) << "the MDMAEN byte, not the port's $EE";
    EXPECT_EQ(snes->wram_port_addr, 0x10800u);
  }
  // The CPU's own accesses to the port are not affected.
  wram_port(0x10800);
  snes_write(snes, 0x2180, 0x5A);
  EXPECT_EQ(g_ram[0x10800], 0x5A);
  EXPECT_EQ(snes->wram_port_addr, 0x10801u);
}

TEST_F(DmaTransfer, StepCountOfTheTransferLoop) {
  // Idle steps before the first byte (16 / 2), three after each byte (6 / 2),
  // four more after a channel's last byte (8 / 2), then one step that finds
  // no channel.
  const struct { uint8_t enable; uint16_t size0, size1; int steps; } cases[] = {
      {0x01, 1, 0, 8 + 1 + 7 + 1},
      {0x01, 2, 0, 8 + (1 + 3) + (1 + 7) + 1},
      {0x03, 1, 1, 8 + (1 + 7) + (1 + 7) + 1},
  };
  for (auto c : cases) {
    Dma &d = dma();
    setup(0, 0x08, 0xFF, 0x7E0000, c.size0);
    setup(1, 0x08, 0xFF, 0x7E0000, c.size1);
    d.dma_wait = 0;
    dma_startDma(&d, c.enable, false);
    int steps = 0;
    while (dma_cycle(&d)) steps++;
    EXPECT_EQ(steps, c.steps) << int(c.enable) << " " << c.size0;
    EXPECT_EQ(d.dma_wait, 0);
    EXPECT_EQ(d.dma_busy, 0);
  }
}

TEST_F(DmaTransfer, VramNotifyHookSeesVramTransfers) {
  struct Call { uint8_t bank; uint16_t adr, vram, count; };
  static std::vector<Call> calls;
  calls.clear();
  dma_set_vram_notify_hook([](uint8_t bank, uint16_t adr, uint16_t vram, uint16_t count) {
    calls.push_back({bank, adr, vram, count});
  });
  snes_write(snes, 0x2116, 0x00);
  snes_write(snes, 0x2117, 0x30);
  setup(0, 0x01, 0x18, 0x7E1234, 8);
  setup(1, 0x00, 0x22, 0x7E0000, 2);  // CGRAM: not reported
  setup(2, 0x00, 0x19, 0x7E5678, 1);
  snes_write(snes, 0x420B, 0x07);
  dma_set_vram_notify_hook(nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].bank, 0x7E);
  EXPECT_EQ(calls[0].adr, 0x1234);
  EXPECT_EQ(calls[0].vram, 0x3000);  // before the transfer moved it
  EXPECT_EQ(calls[0].count, 8);
  EXPECT_EQ(calls[1].adr, 0x5678);
  EXPECT_EQ(calls[1].vram, 0x3000);
}

TEST_F(DmaTransfer, UnitResetDropsTheVramNotifyHook) {
  static int calls;
  calls = 0;
  dma_set_vram_notify_hook([](uint8_t, uint16_t, uint16_t, uint16_t) { calls++; });
  setup(0, 0x01, 0x18, 0x7E1234, 8);
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(calls, 1);
  dma_unit_reset();
  setup(0, 0x01, 0x18, 0x7E1234, 8);
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(calls, 1);
}

// --- The A bus and the console's own registers ----------------------------
// The A-bus side of a transfer does not reach $2100-$21FF, $4200-$421F and
// $4300-$437F in banks $00-$3F and $80-$BF: a read there gives the byte last
// on the bus (for a transfer's first byte, the enable byte that started it)
// and a write does nothing.

struct ABusCase {
  uint32_t addr;
  bool blocked;
};
const ABusCase kABusCases[] = {
    {0x001FFF, false}, {0x0020FF, false}, {0x002100, true},  {0x002134, true},  {0x002180, true},
    {0x0021FF, true},  {0x002200, false}, {0x0041FF, false}, {0x004200, true},  {0x00420B, true},
    {0x004210, true},  {0x00421F, true},  {0x004220, false}, {0x004300, true},  {0x004305, true},
    {0x00437F, true},  {0x004380, false}, {0x80420B, true},  {0xBF2100, true},  {0x3F4300, true},
    {0x404210, false}, {0x7E2100, false}, {0x7E4210, false},
};

TEST_F(DmaTransfer, ABusReadsOfConsoleRegistersGiveOpenBus) {
  g_ram[0x1FFF] = 0x5B;
  g_ram[0x2100] = 0x5C;
  g_ram[0x4210] = 0x5D;
  for (const ABusCase &c : kABusCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.addr);
    snes->nmi_flag = 1;
    snes->irq_flag = 1;
    ppu->vram[0x0300] = ppu->vram[0x0301] = 0x00EE;
    const uint8_t plain = c.blocked ? 0 : snes_read(snes, c.addr);
    vram_low_port(0x0300);
    setup(7, 0x08, 0x18, c.addr, 2);  // fixed: the same address twice, to the VRAM port
    snes_write(snes, 0x420B, 0x80);
    const uint8_t want = c.blocked ? 0x80 : plain;
    EXPECT_EQ(vram_low(0x0300, 2), (Bytes{want, want}));
    EXPECT_EQ(snes->nmi_flag, 1) << "RDNMI was read";
    EXPECT_EQ(snes->irq_flag, 1) << "TIMEUP was read";
    EXPECT_EQ(ppu->vram_addr, 0x0302u) << "only the B side reached the VRAM port";
  }
}

TEST_F(DmaTransfer, ABusWritesOfConsoleRegistersDoNothing) {
  for (const ABusCase &c : kABusCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.addr);
    const uint8_t bank = (uint8_t)(c.addr >> 16);
    const bool wram_bank = bank == 0x7E || bank == 0x7F;
    const bool to_wram = wram_bank || (!(bank & 0x40) && (uint16_t)c.addr < 0x2000);
    uint8_t &wram_byte = g_ram[wram_bank ? c.addr & 0x1FFFF : c.addr & 0x1FFF];
    if (to_wram) wram_byte = 0;
    // MPYL = M7A x the high byte of M7B = 1 x $C3, read on the B side.
    snes_write(snes, 0x211B, 0x01);
    snes_write(snes, 0x211B, 0x00);
    snes_write(snes, 0x211C, 0xC3);
    setup(6, 0x80, 0x34, c.addr, 1);
    Bytes want(0x80);
    for (uint16_t r = 0; r < 0x80; r++) want[r] = dma_read(&dma(), (uint16_t)(0x4300 + r));
    const uint16_t next = (uint16_t)(c.addr + 1);
    want[0x62] = (uint8_t)next, want[0x63] = (uint8_t)(next >> 8), want[0x65] = 0;  // address stepped, count done
    const uint8_t inidisp = ppu->inidisp, nmi = snes->nmi_enabled;
    snes_write(snes, 0x420B, 0x40);
    for (uint16_t r = 0; r < 0x80; r++) EXPECT_EQ(dma_read(&dma(), (uint16_t)(0x4300 + r)), want[r]) << r;
    EXPECT_EQ(ppu->inidisp, inidisp);
    EXPECT_EQ(snes->nmi_enabled, nmi);
    EXPECT_EQ(dma().dma_busy, 0);
    if (to_wram) {
      EXPECT_EQ(wram_byte, 0xC3);
    }
  }
}

// The transfers a cartridge can aim at the DMA unit itself, reading MPYL
// ($2134) on the B side: each ends after its own bytes. (They used to start
// the same DMA again from inside itself until the stack ran out, or rewrite
// their own count for ever.)
TEST_F(DmaTransfer, TransfersOntoTheirOwnRegistersEnd) {
  const struct { const char *name; uint8_t dmap; uint32_t a; uint16_t size; uint8_t mpyl; } cases[] = {
      {"B to A onto MDMAEN", 0x80, 0x00420B, 1, 0x01},
      {"B to A onto MDMAEN, 300 bytes", 0x80, 0x00420B, 300, 0x01},
      {"fixed B to A onto its own count", 0x88, 0x004305, 3, 0x02},
      {"fixed B to A onto its own count, high byte", 0x88, 0x804306, 2, 0x01},
      {"fixed B to A onto HDMAEN", 0x88, 0x00420C, 4, 0x01},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // MPYL = M7A x the high byte of M7B = 1 x mpyl.
    snes_write(snes, 0x211B, 0x01);
    snes_write(snes, 0x211B, 0x00);
    snes_write(snes, 0x211C, c.mpyl);
    ASSERT_EQ(snes_readBBus(snes, 0x34), c.mpyl);
    setup(0, c.dmap, 0x34, c.a, c.size);
    Dma &d = dma();
    dma_startDma(&d, 0x01, false);
    long steps = 0;
    while (dma_cycle(&d) && steps < 100000) steps++;
    EXPECT_EQ(steps, 8 + 4L * c.size + 4 + 1);
    EXPECT_EQ(d.dma_busy, 0);
    EXPECT_EQ(d.channel[0].size, 0);
    EXPECT_EQ(d.channel[0].a_adr, (uint16_t)(c.dmap & 0x08 ? c.a : c.a + c.size));
    EXPECT_FALSE(d.channel[0].hdma_active);
  }
  // Through MDMAEN as a program writes it: one transfer's cost, nothing more.
  setup(0, 0x80, 0x34, 0x00420B, 1);
  const uint64_t before = g_cpu.master;
  snes_write(snes, 0x420B, 0x01);
  EXPECT_EQ(g_cpu.master - before, 12u + 8 * 2);
  EXPECT_EQ(dma().dma_busy, 0);
}

// --- HDMA -------------------------------------------------------------------
// HDMA to WMDATA ($2180): every byte moved lands at the work-RAM port, so
// the port address counts the bytes.

class HdmaTransfer : public DmaTransfer {
 protected:
  // Runs lines first..last and returns the lines on which bytes moved.
  std::vector<int> run_lines(int first, int last) {
    std::vector<int> moved;
    for (int line = first; line <= last; line++) {
      uint32_t before = snes->wram_port_addr;
      dma_doHdma(&dma());
      if (snes->wram_port_addr != before) moved.push_back(line);
    }
    return moved;
  }
};

TEST_F(HdmaTransfer, LineCounterBytes) {
  const struct { const char *name; Bytes table; std::vector<int> lines; Bytes out; } cases[] = {
      {"$05 moves on one line of five", {0x05, 0xA1, 0x01, 0xB1, 0x00}, {0, 5}, {0xA1, 0xB1}},
      {"$85 moves on all five", {0x85, 1, 2, 3, 4, 5, 0x00}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}},
      {"$80 moves once then waits 127", {0x80, 0xC1, 0x01, 0xC2, 0x00}, {0, 128}, {0xC1, 0xC2}},
      {"$00 ends the table", {0x00, 0xEE, 0x01, 0xEE}, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    put(0x1000, c.table);
    wram_port(0x10000);
    memset(g_ram + 0x10000, 0, 16);
    setup(0, 0x00, 0x80, 0x7E1000, 0);
    snes_write(snes, 0x420C, 0x01);
    dma_initHdma(&dma());
    EXPECT_EQ(dma().hdma_init_pending, 0);
    EXPECT_EQ(run_lines(0, 224), c.lines);
    EXPECT_EQ(wram(0x10000, c.out.size()), c.out);
    EXPECT_TRUE(dma().channel[0].terminated);
    snes_write(snes, 0x420C, 0x00);
  }
}

TEST_F(HdmaTransfer, FrameStartReloadsTable) {
  put(0x1000, {0x81, 0x5A, 0x00});
  wram_port(0x10000);
  setup(0, 0x00, 0x80, 0x7E1000, 0);
  snes_write(snes, 0x420C, 0x01);
  for (int frame = 0; frame < 2; frame++) {
    dma_initHdma(&dma());
    EXPECT_EQ(run_lines(0, 224), (std::vector<int>{0})) << frame;
  }
  EXPECT_EQ(wram(0x10000, 2), (Bytes{0x5A, 0x5A}));
}

TEST_F(HdmaTransfer, IndirectTakesDataFromIndirectBank) {
  put(0x1000, {0x02, 0x00, 0x20, 0x81, 0x00, 0x30, 0x00, 0xEE, 0xEE});
  put(0x12000, {0xD0, 0xD1});  // $7F:2000
  put(0x13000, {0xE0, 0xE1});  // $7F:3000
  wram_port(0x00500);
  // Mode 2 (two bytes to one register); from-B, fixed and decrement are
  // ignored by HDMA.
  setup(3, 0x40 | 0x80 | 0x08 | 0x10 | 0x02, 0x80, 0x7E1000, 0);
  snes_write(snes, 0x4337, 0x7F);
  snes_write(snes, 0x420C, 0x08);
  dma_initHdma(&dma());
  EXPECT_EQ(dma().channel[3].size, 0x2000);
  EXPECT_EQ(dma().channel[3].table_adr, 0x1003);
  EXPECT_EQ(run_lines(0, 10), (std::vector<int>{0, 2}));
  EXPECT_EQ(wram(0x0500, 4), (Bytes{0xD0, 0xD1, 0xE0, 0xE1}));
  EXPECT_EQ(dma().channel[3].size, 0x3002);
  // The $00 that ends the table is followed by no address bytes.
  EXPECT_TRUE(dma().channel[3].terminated);
  EXPECT_EQ(dma().channel[3].table_adr, 0x1007);
}

TEST_F(HdmaTransfer, TwoByteUnitsReachScrollRegister) {
  // BG1HOFS pairs per line through HDMA mode 2 (both bytes to $210D).
  put(0x1000, {0x82, 0x34, 0x01, 0x78, 0x02, 0x00});
  setup(1, 0x02, 0x0D, 0x7E1000, 0);
  snes_write(snes, 0x420C, 0x02);
  dma_initHdma(&dma());
  dma_doHdma(&dma());
  EXPECT_EQ(ppu->hofs[0], 0x134);
  dma_doHdma(&dma());
  EXPECT_EQ(ppu->hofs[0], 0x278);
}

TEST_F(HdmaTransfer, ChannelEnabledMidFrameStartsOnNextLine) {
  put(0x1000, {0x83, 7, 8, 9, 0x00});
  wram_port(0x10000);
  setup(4, 0x00, 0x80, 0x7E1000, 0);
  dma_initHdma(&dma());
  EXPECT_TRUE(run_lines(0, 49).empty());
  snes_write(snes, 0x420C, 0x10);
  EXPECT_EQ(dma().hdma_init_pending, 0x10);
  // Line 50 loads the first entry, line 51 moves its first unit.
  EXPECT_EQ(run_lines(50, 60), (std::vector<int>{51, 52, 53}));
  EXPECT_EQ(dma().hdma_init_pending, 0);
  EXPECT_EQ(wram(0x10000, 3), (Bytes{7, 8, 9}));

  // Writing HDMAEN again with the channel already on does not restart it.
  snes_write(snes, 0x420C, 0x10);
  EXPECT_EQ(dma().hdma_init_pending, 0);
  // Off stops it at once.
  dma_initHdma(&dma());
  snes_write(snes, 0x420C, 0x00);
  EXPECT_TRUE(run_lines(0, 10).empty());
}

// HDMA tables and data on the CPU's registers, run by the beam through a
// frame: every read there gives the HDMAEN byte, and none reaches $4210 or
// $4212 (whose read syncs the beam and used to run the same HDMA line again
// from inside itself until the stack ran out).
TEST_F(HdmaTransfer, TablesAndDataOnConsoleRegistersGiveOpenBus) {
  const struct { const char *name; int channel; uint8_t dmap; uint32_t table; Bytes out; } cases[] = {
      // Line counters and data all read $01; the table runs into $4220,
      // which is cartridge space (0 here), after eight entries.
      {"direct table at $4210", 0, 0x00, 0x004210, Bytes(8, 0x01)},
      {"direct table at $80:4212", 0, 0x00, 0x804212, Bytes(7, 0x01)},
      // A table in work RAM whose data address is $00:4212.
      {"indirect data at $4212", 3, 0x42, 0x7E1000, {0x08, 0x08}},
  };
  put(0x1000, {0x81, 0x12, 0x42, 0x00});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wram_port(0x10000);
    memset(g_ram + 0x10000, 0xEE, 16);
    setup(c.channel, c.dmap, 0x80, c.table, 0);
    snes_write(snes, (uint16_t)(0x4307 | c.channel << 4), 0x00);  // indirect bank
    snes_write(snes, 0x420C, (uint8_t)(1 << c.channel));
    snes->nmi_flag = 1;
    place_beam(261, 0);
    g_cpu.master = snes->master_clock + 1364 + 225 * 1364;
    snes_sync_master_clock(snes, g_cpu.master);
    EXPECT_EQ(snes->v_pos, 225);
    EXPECT_EQ(wram(0x10000, c.out.size() + 1), [&] {
      Bytes b = c.out;
      b.push_back(0xEE);
      return b;
    }());
    EXPECT_EQ(snes->nmi_flag, 1) << "RDNMI was read";
    snes_write(snes, 0x420C, 0x00);
  }
}

TEST_F(HdmaTransfer, PrimeRepeatsCurrentEntryWithoutAdvancing) {
  put(0x1000, {0x02, 0x66, 0x01, 0x77, 0x00});
  wram_port(0x10000);
  setup(0, 0x00, 0x80, 0x7E1000, 0);
  snes_write(snes, 0x420C, 0x01);
  dma_initHdma(&dma());
  DmaChannel before = dma().channel[0];
  dma_primeHdmaFirstLine(&dma());
  EXPECT_EQ(wram(0x10000, 1), (Bytes{0x66}));
  EXPECT_EQ(memcmp(&before, &dma().channel[0], sizeof before), 0);
  EXPECT_EQ(run_lines(0, 3), (std::vector<int>{0, 2}));
  EXPECT_EQ(wram(0x10000, 3), (Bytes{0x66, 0x66, 0x77}));
}

}  // namespace
