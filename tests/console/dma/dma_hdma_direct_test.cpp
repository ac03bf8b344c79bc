// HDMA tables and indirect data in cartridge ROM and work RAM: the table
// entries and units read where the bytes are move the same bytes and leave
// the channels, the bus, work RAM and the DSP-1's clock as the byte-by-byte
// bus reads do. Random channel programs on the three plain boards, line by
// line over a few frames, with the work-RAM port now and then writing into
// the tables and channels switched on and off in the middle of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/dsp1.h"
#include "console/dma/dma.h"
#include "console/dma/dma_internal.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/scene_rng.h"
#include "support/snes_console.h"

namespace {

using testkit::CartBuilder;
using testkit::CartMap;
using testkit::Rng;

// FNV-1a, 64 bits.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  void bytes(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
};

// Registers HDMA may write here whose effect can be read back: scrolls,
// Mode 7, CGRAM and VRAM ports, windows, layers, colour math, and the
// work-RAM port.
const uint8_t kTargets[] = {0x0D, 0x0F, 0x1B, 0x1D, 0x21, 0x18, 0x26, 0x2C, 0x30, 0x31, 0x32, 0x80};

// Where a table or indirect data may lie: ROM of the board, work RAM
// through banks $7E/$7F, or the low work RAM mirror ($0000-$1FFF of banks
// $00-$3F and $80-$BF).
enum class Where { kRom, kWram, kLowMirror };

// A SNES address where `room` bytes follow within the bank, away from the
// internal header and from the work RAM the port log takes; now and then
// the bytes end at the last address of the bank (of the mirror).
uint32_t address_for(CartMap map, Where where, Rng &rng, int room) {
  uint32_t bank, lo, end;
  switch (where) {
    case Where::kWram:
      bank = rng.one_in(2) ? 0x7E : 0x7F;
      lo = bank == 0x7E ? 0x8000 : 0x0000;
      end = 0x10000;
      break;
    case Where::kLowMirror:
      bank = (rng.next() % 0x40) | (rng.one_in(2) ? 0x80 : 0x00);
      lo = 0x0000;
      end = 0x2000;
      break;
    default:
      if (map == CartMap::LoRom) {
        bank = (1 + rng.next() % 7) | (rng.one_in(2) ? 0x80 : 0x00);
        lo = 0x8000;
      } else {
        bank = (1 + rng.next() % 7) | (rng.one_in(2) ? 0xC0 : 0x40);
        lo = 0x0000;
      }
      end = 0x10000;
      break;
  }
  const uint32_t last = end - (uint32_t)room;
  const uint32_t a = rng.one_in(6) ? last : lo + rng.next() % (last - lo + 1);
  return bank << 16 | a;
}

// Work RAM offset of a work RAM address of address_for.
uint32_t wram_offset(uint32_t addr) {
  const uint32_t bank = addr >> 16;
  return bank == 0x7E || bank == 0x7F ? (addr & 0x1FFFF) : (addr & 0x1FFF);
}

struct Program {
  std::vector<uint8_t> image;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> wram;  // offset, bytes
  uint32_t port = 0x6000;  // where the work-RAM port starts
  uint8_t hdmaen = 0;
  // HDMAEN written again before line `line` of frame 1 (no write when the
  // line is past the frame).
  int hdmaen_line = 1000;
  uint8_t hdmaen_then = 0;
  // The channels' registers for frames 0-1, and the ones written before
  // frame 2, whose tables lie elsewhere.
  struct Channel {
    uint8_t dmap, b_adr, bank, ind_bank;
    uint16_t adr;
  } ch[2][8];
};

Program random_program(CartMap map, uint32_t seed) {
  Rng rng{seed};
  CartBuilder b = map == CartMap::DspHiRom ? CartBuilder::dsp_hirom()
                  : map == CartMap::LoRom  ? CartBuilder::lorom()
                                           : CartBuilder::hirom();
  Program p;
  auto place = [&](Where where, const std::vector<uint8_t> &bytes) {
    const uint32_t at = address_for(map, where, rng, (int)bytes.size());
    if (where == Where::kRom) b.place(at, bytes);
    else p.wram.push_back({wram_offset(at), bytes});
    return at;
  };
  auto pick_where = [&] {
    const uint32_t r = rng.next() % 4;
    return r < 2 ? Where::kRom : r == 2 ? Where::kWram : Where::kLowMirror;
  };
  for (int n = 0; n < 16; n++) {
    const int c = n & 7;
    if (n < 8 && !rng.one_in(3)) p.hdmaen |= (uint8_t)(1 << c);
    Program::Channel &ch = p.ch[n >> 3][c];
    ch.dmap = (uint8_t)((rng.next() & 7) | (rng.one_in(3) ? 0x40 : 0));
    ch.b_adr = kTargets[rng.next() % (sizeof kTargets)];
    // The table: entries of 1-40 lines, repeat or not, until 230 lines are
    // covered, then $00; indirect data elsewhere, its bank that of the last
    // entry's data, which serves them all. Some tables are mostly entries of
    // one line each, as per-line tables in ROM come.
    std::vector<uint8_t> table;
    const int unit = transferLength[ch.dmap & 7];
    const Where data_where = pick_where();
    const bool per_line = rng.one_in(2);
    for (int lines = 0; lines < 230;) {
      const int count = per_line && !rng.one_in(8) ? 1 : 1 + (int)(rng.next() % 40);
      const bool repeat = rng.one_in(2);
      table.push_back((uint8_t)(count | (repeat ? 0x80 : 0)));
      const int units = repeat ? count : 1;
      std::vector<uint8_t> bytes;
      for (int i = 0; i < units * unit; i++) bytes.push_back((uint8_t)rng.next());
      if (ch.dmap & 0x40) {
        const uint32_t at = place(data_where, bytes);
        table.push_back((uint8_t)at);
        table.push_back((uint8_t)(at >> 8));
        ch.ind_bank = (uint8_t)(at >> 16);
      } else {
        table.insert(table.end(), bytes.begin(), bytes.end());
      }
      lines += count;
    }
    table.push_back(0);
    const uint32_t at = place(pick_where(), table);
    ch.bank = (uint8_t)(at >> 16);
    ch.adr = (uint16_t)at;
  }
  // Now and then the work-RAM port starts inside a table or its data, so
  // that bytes written through it land where HDMA reads next.
  if (!p.wram.empty() && rng.one_in(2)) {
    const auto &w = p.wram[rng.next() % p.wram.size()];
    p.port = w.first + rng.next() % (uint32_t)w.second.size();
  }
  if (rng.one_in(2)) {
    p.hdmaen_line = (int)(rng.next() % 225);
    p.hdmaen_then = (uint8_t)(p.hdmaen ^ rng.next());
  }
  p.image = b.build();
  return p;
}

class HdmaDirect : public testkit::SnesConsoleTest {
 protected:
  void TearDown() override {
    dma_set_hdma_direct(true);
    testkit::SnesConsoleTest::TearDown();
  }

  // Loads the program's image, runs three frames of HDMA with the clock
  // moving between lines, and returns one digest per line of what the line
  // left behind.
  std::vector<uint64_t> run(const Program &p, bool direct) {
    dma_set_hdma_direct(direct);
    snes_reset(snes, true);
    testkit::CapturedOutput captured;
    const bool loaded = snes_loadRom(snes, p.image.data(), (int32_t)p.image.size());
    captured.err();
    captured.out();
    EXPECT_TRUE(loaded);
    Dma &d = dma();
    auto program_channels = [&](int set) {
      for (int c = 0; c < 8; c++) {
        const Program::Channel &ch = p.ch[set][c];
        const uint16_t base = (uint16_t)(0x4300 | c << 4);
        snes_write(snes, base + 0, ch.dmap);
        snes_write(snes, base + 1, ch.b_adr);
        snes_write(snes, base + 2, (uint8_t)ch.adr);
        snes_write(snes, base + 3, (uint8_t)(ch.adr >> 8));
        snes_write(snes, base + 4, ch.bank);
        snes_write(snes, base + 7, ch.ind_bank);
      }
    };
    program_channels(0);
    for (const auto &w : p.wram) {
      for (size_t i = 0; i < w.second.size(); i++) g_ram[(w.first + i) & 0x1FFFF] = w.second[i];
    }
    snes_write(snes, 0x2181, (uint8_t)p.port);
    snes_write(snes, 0x2182, (uint8_t)(p.port >> 8));
    snes_write(snes, 0x2183, (uint8_t)(p.port >> 16));
    snes_write(snes, 0x420C, p.hdmaen);
    std::vector<uint64_t> lines;
    uint64_t master = 1000;
    for (int frame = 0; frame < 3; frame++) {
      if (frame == 2) program_channels(1);
      dma_initHdma(&d);
      for (int line = 0; line < 225; line++) {
        if (frame == 1 && line == p.hdmaen_line) snes_write(snes, 0x420C, p.hdmaen_then);
        master += 1364;
        snes->master_clock = master;
        dma_doHdma(&d);
        Digest g;
        const Ppu *ppu = snes->ppu;
        g.bytes(&ppu->inidisp, kPpuRegBlockSize);
        g.value(ppu->vram_addr), g.value(ppu->cgram_addr), g.value(ppu->cgram_second);
        g.bytes(ppu->cgram, sizeof ppu->cgram);
        g.bytes(ppu->vram, 0x800 * 2);
        g.value(snes->wram_port_addr);
        g.bytes(g_ram + (snes->wram_port_addr & 0x1FFFF & ~0xFFu), 0x100);
        if (line == 224) g.bytes(g_ram, 0x20000);
        g.value(d.open_bus);
        for (const DmaChannel &ch : d.channel) {
          g.value(ch.table_adr), g.value(ch.size), g.value(ch.rep_count);
          g.value(ch.do_transfer), g.value(ch.terminated);
        }
        if (snes->cart->dsp1) g.value(snes->cart->dsp1->synced_master), g.value(snes->cart->dsp1->clock_remainder);
        lines.push_back(g.h);
      }
    }
    return lines;
  }
};

TEST_F(HdmaDirect, DirectReadsMoveWhatTheBusReadsMove) {
  const struct {
    const char *name;
    CartMap map;
  } boards[] = {{"DSP-1 HiROM", CartMap::DspHiRom}, {"LoROM", CartMap::LoRom}, {"HiROM", CartMap::HiRom}};
  for (const auto &board : boards) {
    for (uint32_t seed = 1; seed <= 12; seed++) {
      const Program p = random_program(board.map, seed * 7919 + (uint32_t)board.map);
      const std::vector<uint64_t> bus = run(p, false), direct = run(p, true);
      ASSERT_EQ(bus.size(), direct.size());
      for (size_t i = 0; i < bus.size(); i++)
        ASSERT_EQ(bus[i], direct[i]) << board.name << " seed " << seed << ": frame " << i / 225 << " line "
                                     << i % 225;
    }
  }
}

}  // namespace
