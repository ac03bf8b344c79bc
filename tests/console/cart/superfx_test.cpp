/*
 * Tests the GSU core, its S-CPU registers, its save block and its place in the cartridge. Most
 * tests put a few opcodes in the rig's ROM, set registers while the chip is stopped, start it at
 * an R15 value, run it to STOP and compare registers, flags, RAM or the record itself. Timing
 * tests call the sync or single-step functions instead, so that the clock credit can be read after
 * a known amount of work. The save tests share two helpers, one going through the stream and one
 * reading the record's bytes, and compare their results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/superfx.h"
#include "console/cart/superfx_internal.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "machine/snapshot.h"
#include "support/gsu_program.h"

namespace {

using namespace testkit::gsu;
using testkit::GsuRig;

// Two passes over the same function: with a null buffer the stream only counts, then the counted
// size is allocated and written.
std::vector<uint8_t> save_block(SuperFx *s) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, nullptr, 0, true);
  superfx_saveload(s, &ms.s);
  std::vector<uint8_t> buf(ms.position);
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  superfx_saveload(s, &ms.s);
  EXPECT_EQ(ms.error, 0);
  return buf;
}

// Works only while the saved fields lie in one run from r onwards, in block order and without
// pointers among them. A field added inside that run changes the block, and the size constant has
// to follow.
std::vector<uint8_t> record_block(const SuperFx *s) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&s->r);
  return std::vector<uint8_t>(p, p + kSuperFxSaveBlockSize);
}

TEST(SuperFx, NullRecordIsHarmless) {
  superfx_sync(nullptr, 100);
  superfx_reset(nullptr);
  superfx_destroy(nullptr);
  superfx_saveload(nullptr, nullptr);
  superfx_cpu_write_io(nullptr, 0x301F, 1);
  superfx_cpu_write_ram(nullptr, 0, 1);
  EXPECT_EQ(superfx_cpu_read_io(nullptr, 0x3030), 0);
  EXPECT_EQ(superfx_cpu_read_rom(nullptr, 0), 0);
  // The last argument is the value returned when the RAM does not answer.
  EXPECT_EQ(superfx_cpu_read_ram(nullptr, 0, 0x5A), 0x5A);
}

TEST(SuperFx, DefaultsAfterCreateAndReset) {
  GsuRig g;
  SuperFx *s = g.sfx();
  // The first pass sees a newly created record, the second one that was used and then reset. The
  // register write and the start at the end of the first pass give the reset something to clear.
  for (int pass = 0; pass < 2; pass++) {
    EXPECT_EQ(s->vcr, 4);
    EXPECT_EQ(s->prefetch, kNop);
    // $FFFF is the row number of a pixel cache that holds no row.
    EXPECT_EQ(s->pixel_cache[0].tile_row, 0xFFFF);
    EXPECT_EQ(s->pixel_cache[1].tile_row, 0xFFFF);
    EXPECT_EQ(s->sfr, 0);
    // The masks are size - 1: 256 KiB of ROM and 64 KiB of RAM.
    EXPECT_EQ(s->rom_mask, 0x3FFFFu);
    EXPECT_EQ(s->ram_mask, 0xFFFFu);
    EXPECT_EQ(g.read(0x303B), 4);
    g.set_reg(3, 0x1234);
    g.start(0x8000);
    superfx_reset(s);
    EXPECT_EQ(g.reg(3), 0) << "reset clears the registers";
    EXPECT_EQ(s->cart_rom, g.rom().data()) << "and keeps the bindings";
  }
}

// The argument is an absolute master clock. The difference from the last one is added to the
// credit, and an instruction runs only while the credit is above 5.
TEST(SuperFx, SyncSpendsOnlyCreditAboveFiveClocks) {
  GsuRig g;
  SuperFx *s = g.sfx();
  g.place(0x8000, {kNop, kNop, kNop, kNop, kStop});
  g.start(0x8000);
  superfx_sync(s, 5);
  EXPECT_EQ(s->trace_count, 0u) << "5 clocks of credit run nothing";
  EXPECT_EQ(s->clock, 5);
  superfx_sync(s, 3);
  // Going from 5 back to 3 must not give a negative or huge difference. The new value becomes the
  // base for the next call.
  EXPECT_EQ(s->clock, 0) << "a clock from the past drops the credit";
  EXPECT_EQ(s->last_master, 3u);
  // 8 - 3 = 5 clocks, again not enough; the call with 9 adds the sixth, which the fetch then
  // spends.
  superfx_sync(s, 8);
  EXPECT_EQ(s->trace_count, 0u);
  superfx_sync(s, 9);
  EXPECT_EQ(s->trace_count, 1u) << "6 clocks: one instruction (an uncached fetch at the slow clock)";
  EXPECT_EQ(s->clock, 0);
}

// Clocks of one instruction step, from the opcode fetch it makes.
TEST(SuperFx, FetchCosts) {
  // An uncached fetch takes 6 clocks, or 5 at the fast speed. Behind a ROM buffer load it first
  // waits as long again (12 or 10), and a cache line fill is 16 such reads (96 or 80).
  struct Case {
    const char *name;
    uint8_t clsr;
    bool cached;
    bool line_valid;
    bool rom_pending;
    int64_t cost;
  } cases[] = {
      {"uncached, slow", 0, false, false, false, 6},     {"uncached, fast", 1, false, false, false, 5},
      {"uncached behind a ROM load, slow", 0, false, false, true, 12},
      {"uncached behind a ROM load, fast", 1, false, false, true, 10},
      {"cached, slow", 0, true, true, false, 2},          {"cached, fast", 1, true, true, false, 1},
      {"line fill, slow", 0, true, false, false, 96},     {"line fill, fast", 1, true, false, false, 80},
  };
  for (const Case &c : cases) {
    GsuRig g;
    SuperFx *s = g.sfx();
    g.place(0x8000, {kNop, kNop, kNop, kNop});
    g.write(0x3039, c.clsr);
    g.start(0x8000);
    if (c.cached) {
      s->cbr = 0x8000;
      s->cache_valid[0] = c.line_valid;
    }
    if (c.rom_pending) g.set_reg(14, 0x8000);  // starts a ROM buffer load
    // The step is called without any credit, so the clock may go below 0; only the difference
    // counts.
    const int64_t before = s->clock;
    superfx_execute_one(s);
    EXPECT_EQ(before - s->clock, c.cost) << c.name;
    if (c.cached && !c.line_valid) {
      EXPECT_EQ(s->cache_valid[0], 1) << c.name;
      EXPECT_EQ(memcmp(s->cache, g.rom().data(), 16), 0) << c.name;
    }
  }
}

// Each case gives registers and flags before the run, and registers and flags expected after it.
// Flags outside flag_mask are not compared, so a mask of 0 checks registers only.
TEST(SuperFx, InstructionResults) {
  struct Case {
    const char *name;
    Bytes code;
    std::vector<std::pair<int, uint16_t>> regs;  // before
    uint16_t sfr_before;
    std::vector<std::pair<int, uint16_t>> want;
    uint16_t flag_mask;
    uint16_t flags;
  };
  const uint16_t all = kSfxZ | kSfxCy | kSfxS | kSfxOv;
  // CY after a subtraction means no borrow, so SBC with CY clear gives 5 - 1 - 1 = 3. LMULT: $1234
  // * $5678 = $06260060, split into R1 and R4. The LOOP body is at $8005, after 2 bytes of IBT and
  // 3 of IWT. LINK #4 at $8000 puts $8001 + 4 = $8005 in R11, just past the IWT and the NOP in its
  // delay slot; the routine at $8010 returns there.
  const Case cases[] = {
      {"MERGE of $F0F0 sets Z", {kMerge, kStop}, {{7, 0xF012}, {8, 0xF034}}, 0, {{0, 0xF0F0}}, all, all},
      {"MERGE of 0 clears every flag", {kMerge, kStop}, {{7, 0x00FF}, {8, 0x00FF}}, 0, {{0, 0}}, all, 0},
      {"DIV2 of $FFFF gives 0", {from(1), to(2), kAlt1, kAsr, kStop}, {{1, 0xFFFF}}, 0, {{2, 0}}, kSfxZ, kSfxZ},
      {"ASR of $FFFF gives $FFFF", {from(1), to(2), kAsr, kStop}, {{1, 0xFFFF}}, 0, {{2, 0xFFFF}}, kSfxS | kSfxCy,
       kSfxS | kSfxCy},
      {"ADD overflows", {with(1), add(2), kStop}, {{1, 0x7FFF}, {2, 1}}, 0, {{1, 0x8000}}, all, kSfxOv | kSfxS},
      {"ADD carries", {with(1), add(2), kStop}, {{1, 0xFFFF}, {2, 1}}, 0, {{1, 0}}, all, kSfxCy | kSfxZ},
      {"ADC #n adds the carry", {with(1), kAlt3, add(2), kStop}, {{1, 5}}, kSfxCy, {{1, 8}}, kSfxCy, 0},
      {"SUB borrows", {with(1), sub(2), kStop}, {{1, 0}, {2, 1}}, 0, {{1, 0xFFFF}}, all, kSfxS},
      {"SBC takes the borrow", {with(1), kAlt1, sub(2), kStop}, {{1, 5}, {2, 1}}, 0, {{1, 3}}, kSfxCy, kSfxCy},
      {"SUB #n", {with(1), kAlt2, sub(3), kStop}, {{1, 10}}, 0, {{1, 7}}, kSfxCy, kSfxCy},
      {"CMP keeps the register", {with(1), kAlt3, sub(2), kStop}, {{1, 5}, {2, 5}}, 0, {{1, 5}}, kSfxZ | kSfxCy,
       kSfxZ | kSfxCy},
      {"BIC #n", {with(1), kAlt3, and_(3), kStop}, {{1, 0x00FF}}, 0, {{1, 0x00FC}}, kSfxZ, 0},
      {"XOR", {with(1), kAlt1, or_(2), kStop}, {{1, 0x0FF0}, {2, 0x0F0F}}, 0, {{1, 0x00FF}}, kSfxS, 0},
      {"MULT is signed 8 x 8", {with(1), mult(2), kStop}, {{1, 0x00FE}, {2, 3}}, 0, {{1, 0xFFFA}}, kSfxS, kSfxS},
      {"UMULT is unsigned", {with(1), kAlt1, mult(2), kStop}, {{1, 0x00FE}, {2, 3}}, 0, {{1, 0x02FA}}, kSfxS, 0},
      {"FMULT keeps the high word", {with(1), kFmult, kStop}, {{1, 0x4000}, {6, 0x4000}}, 0, {{1, 0x1000}}, 0, 0},
      {"LMULT puts the low word in R4", {with(1), kAlt1, kFmult, kStop}, {{1, 0x1234}, {6, 0x5678}}, 0,
       {{1, 0x0626}, {4, 0x0060}}, kSfxCy, 0},
      {"SWAP", {with(1), kSwap, kStop}, {{1, 0x1234}}, 0, {{1, 0x3412}}, 0, 0},
      {"SEX", {with(1), kSex, kStop}, {{1, 0x0080}}, 0, {{1, 0xFF80}}, kSfxS, kSfxS},
      {"LOB", {with(1), kLob, kStop}, {{1, 0x12F0}}, 0, {{1, 0x00F0}}, kSfxS, kSfxS},
      {"HIB", {with(1), kHib, kStop}, {{1, 0xF012}}, 0, {{1, 0x00F0}}, kSfxS, kSfxS},
      {"LSR", {with(1), kLsr, kStop}, {{1, 3}}, 0, {{1, 1}}, kSfxCy | kSfxS, kSfxCy},
      {"ROR takes the carry", {with(1), kRor, kStop}, {{1, 2}}, kSfxCy, {{1, 0x8001}}, kSfxCy | kSfxS, kSfxS},
      {"ROL gives bit 15 to the carry", {with(1), kRol, kStop}, {{1, 0x8001}}, 0, {{1, 0x0002}}, kSfxCy, kSfxCy},
      {"NOT", {with(1), kNot, kStop}, {{1, 0x00FF}}, 0, {{1, 0xFF00}}, kSfxS, kSfxS},
      {"INC and DEC", {inc(3), inc(3), dec(4), kStop}, {}, 0, {{3, 2}, {4, 0xFFFF}}, 0, 0},
      {"IBT sign-extends", cat({ibt(3, -2), {kStop}}), {}, 0, {{3, 0xFFFE}}, 0, 0},
      {"MOVE", {with(1), to(5), kStop}, {{1, 0xBEEF}}, 0, {{5, 0xBEEF}}, 0, 0},
      {"MOVES takes OV from bit 7", {with(5), from(1), kStop}, {{1, 0x0080}}, 0, {{5, 0x0080}}, kSfxOv, kSfxOv},
      {"LOOP runs its body R12 times",
       cat({ibt(12, 3), iwt(13, 0x8005), {inc(0), kLoop, kNop, kStop}}), {}, 0, {{0, 3}, {12, 0}}, kSfxZ, kSfxZ},
      {"a taken branch runs its delay slot", {0x05, 0x02, inc(1), inc(2), kStop}, {}, 0, {{1, 1}, {2, 0}}, 0, 0},
      {"BEQ not taken", {0x09, 0x02, inc(1), inc(2), kStop}, {}, 0, {{1, 1}, {2, 1}}, 0, 0},
      {"LINK and JMP return",
       cat({{link(4)}, iwt(15, 0x8010), {kNop, inc(3), kStop}, Bytes(9, kNop), {inc(2), jmp(11), kNop}}), {}, 0,
       {{2, 1}, {3, 1}, {11, 0x8005}}, 0, 0},
  };
  for (const Case &c : cases) {
    GsuRig g;
    g.place(0x8000, c.code);
    for (auto [n, v] : c.regs) g.set_reg(n, v);
    // Has to come before the start: a write to $3030 with G clear stops the chip. It reaches the
    // low byte of SFR, where the four flags are.
    g.write(0x3030, (uint8_t)c.sfr_before);
    g.start(0x8000);
    // A program that never reaches STOP fails here, before its registers are compared.
    ASSERT_TRUE(g.run()) << c.name;
    for (auto [n, v] : c.want) EXPECT_EQ(g.reg(n), v) << c.name << ": R" << n;
    EXPECT_EQ(g.sfx()->sfr & c.flag_mask, c.flags) << c.name;
  }
}

TEST(SuperFx, RamStoresLoadsAndRomBuffer) {
  GsuRig g;
  g.rom()[0x8005] = 0xA7;  // bank 1, $8005
  // ALT3 GETC is ROMB, which takes the bank from R0. It has to precede the write to R14, because
  // that write starts the buffer load from the bank selected at that moment.
  g.place(0x8000, cat({iwt(1, 0x0100), iwt(0, 0xBEEF), {stw(1), to(3), ldw(1)}, sm(0, 0x0200), lm(4, 0x0200),
                       ibt(0, 0x55), {kSbk}, ibt(0, 1), {kAlt3, kGetc}, iwt(14, 0x8005), {to(5), kGetb}, {kStop}}));
  g.start(0x8000);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(g.ram()[0x100], 0xEF);
  EXPECT_EQ(g.ram()[0x101], 0xBE);
  EXPECT_EQ(g.reg(3), 0xBEEF);
  EXPECT_EQ(g.reg(4), 0xBEEF);
  // SM left $EF and $BE at $0200 and LM read them back from there, so SBK replaces both bytes with
  // $0055.
  EXPECT_EQ(g.ram()[0x200], 0x55) << "SBK stores at the last RAM address";
  EXPECT_EQ(g.ram()[0x201], 0x00);
  EXPECT_EQ(g.sfx()->rombr, 1);
  EXPECT_EQ(g.reg(5), 0xA7) << "GETB waits for the ROM buffer of bank 1";
}

// A diagonal line of 16 pixels in colour 3, 2 bits per pixel, height 128.
TEST(SuperFx, PlotDrawsALineIntoTheFrameBuffer) {
  GsuRig g;
  g.write(0x3038, 0);     // screen base 0
  g.write(0x303A, 0x00);  // 2 bits per pixel, 128 lines
  // PLOT advances R1 itself and INC advances R2, which makes the diagonal. The bytes before PLOT
  // number 2 + 1 + 2 + 2 + 2 + 3 = 12, hence $800C in R13. Both registers end at 16 and are
  // stepped back so that RPIX reads the last pixel; RPIX also writes the cached pixels to RAM.
  g.place(0x8000, cat({ibt(0, 3), {kColor}, ibt(1, 0), ibt(2, 0), ibt(12, 16), iwt(13, 0x800C),
                       {kPlot, inc(2), kLoop, kNop, dec(1), dec(2), kAlt1, kPlot, kStop}}));
  g.start(0x8000);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(g.reg(1), 15);
  std::vector<uint8_t> want(512, 0);
  // Colour 3 sets the same bit in both plane bytes of a row. For i = 3 that is $10 in bytes 6 and
  // 7 and, in tile 17, in bytes 278 and 279.
  for (int i = 0; i < 8; i++) {
    // Tile 0 rows 0-7, then tile 17 (x / 8 = 1 gives 16, y / 8 = 1 adds 1).
    want[2 * i] = want[2 * i + 1] = (uint8_t)(0x80 >> i);
    want[17 * 16 + 2 * i] = want[17 * 16 + 2 * i + 1] = (uint8_t)(0x80 >> i);
  }
  EXPECT_EQ(std::vector<uint8_t>(g.ram().begin(), g.ram().begin() + 512), want);
  EXPECT_EQ(g.reg(0), 3) << "RPIX reads back the last pixel, (15, 15)";
}

TEST(SuperFx, PlotFillsThePixelCachesBeforeRam) {
  GsuRig g;
  g.write(0x303A, 0x01);  // 4 bits per pixel
  // R1 and R2 are still 0, so the eight pixels fill exactly one tile row. No ninth pixel and no
  // RPIX follows, which leaves the row in the secondary cache.
  g.place(0x8000, cat({ibt(0, 5), {kColor}, ibt(12, 8), iwt(13, 0x8008), {kPlot, kLoop, kNop, kStop}}));
  g.start(0x8000);
  ASSERT_TRUE(g.run());
  SuperFx *s = g.sfx();
  EXPECT_EQ(s->pixel_cache[1].pending, 0xFF) << "a full row moves to the secondary cache";
  EXPECT_EQ(s->pixel_cache[0].pending, 0);
  EXPECT_EQ(s->pixel_cache[1].tile_row, 0);
  EXPECT_EQ(std::count(g.ram().begin(), g.ram().end(), 0), (long)g.ram().size()) << "nothing reached RAM yet";

  // Colour 0 is transparent unless plot option bit 0 is set: R1 moves only.
  g.place(0x8100, cat({ibt(0, 0), {kColor}, ibt(1, 40), {kPlot, kStop}}));
  g.start(0x8100);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(g.reg(1), 41);
  // Column 40 lies in another tile, so a pixel drawn there would have changed the row number.
  EXPECT_EQ(s->pixel_cache[0].tile_row, 0) << "no new row started for a transparent pixel";
  EXPECT_EQ(s->pixel_cache[0].pending, 0);
}

TEST(SuperFx, StopRaisesTheInterruptUntil3031IsRead) {
  GsuRig g;
  g.place(0x8000, {inc(1), kStop});
  g.place(0x8010, {inc(2), kStop});
  g.start(0x8000);
  ASSERT_TRUE(g.run());
  SuperFx *s = g.sfx();
  EXPECT_EQ(s->irq_line, 1);
  // This read comes first because reading $3030 leaves the interrupt flag alone; the flag is still
  // set for the read of $3031 below.
  EXPECT_EQ(g.read(0x3030) & kSfxG, 0);
  EXPECT_EQ(g.read(0x3031) & 0x80, 0x80);
  EXPECT_EQ(s->irq_line, 0) << "reading $3031 clears it";
  EXPECT_EQ(g.read(0x3031) & 0x80, 0);

  // A new start from the stopped chip runs from the new R15.
  g.write(0x3037, 0x80);  // interrupt masked
  g.start(0x8010);
  ASSERT_TRUE(g.run());
  // Still 1: the second start ran the code at $8010 and not the first program again.
  EXPECT_EQ(g.reg(1), 1);
  EXPECT_EQ(g.reg(2), 1);
  EXPECT_EQ(s->irq_line, 0) << "masked by the configuration register";
  EXPECT_EQ(s->last_start_r15, 0x8010);
}

TEST(SuperFx, RunningChipHidesRomAndRamFromTheCpu) {
  GsuRig g;
  SuperFx *s = g.sfx();
  g.rom()[4] = 0xAA;
  g.ram()[4] = 0xBB;
  // These bits give ROM and RAM to the GSU, but they take effect only while G is set, as the next
  // two reads show.
  g.write(0x303A, 0x18);  // RON and RAN
  EXPECT_EQ(superfx_cpu_read_rom(s, 4), 0xAA) << "stopped: plain ROM";
  EXPECT_EQ(superfx_cpu_read_ram(s, 4, 0x11), 0xBB);
  g.place(0x8000, {0x05, 0xFE, kNop});  // BRA to itself
  g.start(0x8000);
  // A running chip answers ROM reads with fixed bytes chosen by the low address bits, $04 for an
  // address ending in 4 and $0C for one ending in E, so that the S-CPU still finds usable
  // interrupt vectors.
  EXPECT_EQ(superfx_cpu_read_rom(s, 4), 0x04);
  EXPECT_EQ(superfx_cpu_read_rom(s, 0x1E), 0x0C);
  // The read returns the caller's third argument, not the $BB in RAM.
  EXPECT_EQ(superfx_cpu_read_ram(s, 4, 0x11), 0x11);
  superfx_cpu_write_ram(s, 5, 0x77);
  EXPECT_EQ(g.ram()[5], 0x77) << "S-CPU writes always land";

  // Clearing G through $3030 gives the bus back, drops the cache base and
  // the cache.
  s->cbr = 0x8000;
  s->cache_valid[3] = 1;
  // The base and the valid flag were set by hand just before, so the zeros below come from this
  // write.
  g.write(0x3030, 0);
  EXPECT_EQ(superfx_cpu_read_rom(s, 4), 0xAA);
  EXPECT_EQ(s->cbr, 0);
  EXPECT_EQ(s->cache_valid[3], 0);
}

TEST(SuperFx, CacheWindowAndRegisterFile) {
  GsuRig g;
  SuperFx *s = g.sfx();
  for (int i = 0; i < 16; i++) g.write((uint16_t)(0x3120 + i), (uint8_t)(0x40 + i));
  EXPECT_EQ(s->cache[0x20], 0x40);
  EXPECT_EQ(s->cache_valid[2], 1) << "the write of the line's last byte marks it valid";
  EXPECT_EQ(s->cache_valid[1], 0);
  EXPECT_EQ(g.read(0x312F), 0x4F);
  // Masks of the write-only registers; $3036 and $303B take no writes.
  g.write(0x3034, 0xFF);
  // Writing $FF to each register shows which bits it keeps.
  g.write(0x3037, 0xFF);
  g.write(0x3039, 0xFF);
  g.write(0x303A, 0xFF);
  g.write(0x3033, 0xFF);
  g.write(0x303B, 0x00);
  EXPECT_EQ(s->pbr, 0x7F);
  EXPECT_EQ(s->cfgr, 0xA0);
  EXPECT_EQ(s->clsr, 1);
  EXPECT_EQ(s->scmr, 0x3F);
  EXPECT_EQ(s->bramr, 1);
  EXPECT_EQ(g.read(0x303B), 4);
  EXPECT_EQ(g.read(0x3037), 0) << "write-only registers read 0";
  EXPECT_EQ(s->cache_valid[2], 0) << "a program bank write flushes the cache";
  g.set_reg(5, 0xA55A);
  EXPECT_EQ(g.read(0x300A), 0x5A);
  EXPECT_EQ(g.read(0x300B), 0xA5);
  // $3400 + $0B and $300B both give $00B after the mask, the high byte of R5.
  EXPECT_EQ(g.read(0x3400 + 0x0B), 0xA5) << "decoded by address & $3FF";
}

TEST(SuperFx, SaveBlockRoundTrips) {
  GsuRig g;
  g.write(0x303A, 0x01);
  // The two plots leave pixels waiting in a cache and the write to R14 starts a ROM load, so the
  // block holds more than reset values.
  g.place(0x8000, cat({ibt(0, 9), {kColor}, ibt(1, 3), {kPlot, kPlot}, iwt(14, 0x8001), {kStop}}));
  g.start(0x8000);
  ASSERT_TRUE(g.run());
  const std::vector<uint8_t> saved = save_block(g.sfx());
  ASSERT_EQ(saved.size(), kSuperFxSaveBlockSize);
  EXPECT_EQ(saved, record_block(g.sfx()));
  // The literal offsets pin the layout of the block. Moving a field would keep the round trip
  // working but make older blocks unreadable.
  EXPECT_EQ(saved[77], 4) << "vcr";
  EXPECT_EQ(saved[64] | saved[65] << 8, g.sfx()->sfr);
  EXPECT_EQ(saved[688], 1) << "irq_line";

  GsuRig other;
  MemorySaveLoadStream ms;
  std::vector<uint8_t> buf = saved;
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  superfx_saveload(other.sfx(), &ms.s);
  EXPECT_EQ(ms.error, 0);
  // The second rig starts from reset values, so equal bytes mean that each saved field was
  // restored.
  EXPECT_EQ(record_block(other.sfx()), saved);
  EXPECT_EQ(other.sfx()->cart_rom, other.rom().data()) << "bindings are not part of the block";
}

TEST(SuperFx, DamagedSaveBlocksAreRefusedOrBounded) {
  GsuRig g;
  std::vector<uint8_t> good = save_block(g.sfx());

  // Cut short: the stream fails and the record stays as it was.
  {
    MemorySaveLoadStream ms;
    memory_sli_init(&ms, good.data(), good.size() - 1, false);
    // The good block was taken while R1 was 0, so a load that copied even part of it before
    // failing would show in R1.
    g.set_reg(1, 0x1111);
    const std::vector<uint8_t> before = record_block(g.sfx());
    superfx_saveload(g.sfx(), &ms.s);
    EXPECT_EQ(ms.error, 1);
    EXPECT_EQ(record_block(g.sfx()), before);
  }
  // Not a GSU's block: the version register is not 4.
  {
    std::vector<uint8_t> bad = good;
    bad[77] = 0;
    // A changed R0 makes it visible if anything is copied before the version is checked.
    bad[0] = 0x99;
    MemorySaveLoadStream ms;
    memory_sli_init(&ms, bad.data(), bad.size(), false);
    const std::vector<uint8_t> before = record_block(g.sfx());
    superfx_saveload(g.sfx(), &ms.s);
    EXPECT_EQ(record_block(g.sfx()), before);
  }
  // Indices out of range are held inside what the chip can address.
  struct Field {
    const char *name;
    size_t offset;
    uint8_t value;
  } fields[] = {{"src_reg", 84, 0xFF},    {"dst_reg", 85, 0x40},      {"rambr", 68, 0xFF},
                {"pbr", 66, 0xFF},        {"rom_wait", 91, 0x7F},     {"ram_wait", 99, 0x7F},
                {"scmr", 73, 0xFF},       {"cache_valid", 620, 0xFF}, {"primary row", 649, 0xF0},
                {"secondary pending", 662, 0xFF}};
  std::vector<uint8_t> bad = good;
  // Register numbers keep their low four bits, so $FF becomes 15 and $40 becomes 0. Any nonzero
  // valid flag becomes 1, and a pixel row beyond the frame buffer becomes $FFFF, none.
  for (const Field &f : fields) bad[f.offset] = f.value;
  bad[660] = bad[661] = 0xFF;  // secondary row "none" with pending pixels
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, bad.data(), bad.size(), false);
  superfx_saveload(g.sfx(), &ms.s);
  SuperFx *s = g.sfx();
  EXPECT_EQ(s->src_reg, 15);
  EXPECT_EQ(s->dst_reg, 0);
  EXPECT_EQ(s->rambr, 1);
  EXPECT_EQ(s->pbr, 0x7F);
  EXPECT_LE(s->rom_wait, 6u);
  EXPECT_LE(s->ram_wait, 6u);
  EXPECT_EQ(s->scmr, 0x3F);
  EXPECT_EQ(s->cache_valid[5], 1);
  EXPECT_EQ(s->pixel_cache[0].tile_row, 0xFFFF);
  // Pixels without a row have no place in RAM, so their pending bits are dropped.
  EXPECT_EQ(s->pixel_cache[1].pending, 0);
  // And the chip runs from there.
  g.place(0x8000, {kPlot, kAlt1, kPlot, kStop});
  g.start(0x8000, 0);
  // PLOT and RPIX go through the pixel caches and the screen mode just restored, so bad values
  // there would show as a run that does not end.
  EXPECT_TRUE(g.run());
}

// The board as the cartridge maps it.
TEST(SuperFx, CartridgeKind3) {
  std::vector<uint8_t> rom(0x40000);
  // The page number is added because i * 7 alone repeats every 256 bytes. Offsets $0123 and $8123
  // now hold $F6 and $76, so a wrong bank shows.
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7 + (i >> 8));
  Snes snes{};
  Cart *cart = cart_init(&snes);
  cart_load(cart, kCartSuperFx, rom.data(), (uint32_t)rom.size(), 0x10000);
  ASSERT_NE(cart->superfx, nullptr);
  SuperFx *s = cart->superfx;
  EXPECT_EQ(s->cart_rom, cart->rom);
  EXPECT_EQ(s->cart_sram, cart->sram);
  EXPECT_EQ(cart_read(cart, 0x00, 0x8000), rom[0]);
  EXPECT_EQ(cart_read(cart, 0x81, 0x8123), rom[0x8123]) << "LoROM offset of bank 1";
  // Banks $40 and up map ROM in full 64 KiB banks: $C1 is bank 1 of that area, which puts $0010 at
  // $10010.
  EXPECT_EQ(cart_read(cart, 0x40, 0x1234), rom[0x1234]);
  EXPECT_EQ(cart_read(cart, 0xC1, 0x0010), rom[0x10010]);
  EXPECT_EQ(cart_read(cart, 0x00, 0x6000), 0);
  cart_write(cart, 0x71, 0x0002, 0x5C);
  EXPECT_EQ(cart->sram[0x0002], 0x5C) << "64 KiB: bank $71 mirrors $70";
  EXPECT_EQ(cart_read(cart, 0x70, 0x0002), 0x5C);
  cart_write(cart, 0x00, 0x3004, 0x21);
  cart_write(cart, 0x00, 0x3005, 0x43);
  // Each register takes two addresses, low byte first, so R2 is at $3004 and $3005.
  EXPECT_EQ(s->r[2].value, 0x4321);
  EXPECT_EQ(cart_read(cart, 0x80, 0x303B), 4);
  // A direct pointer would bypass the chip, which answers ROM reads differently while it runs;
  // readers have to use cart_read.
  EXPECT_EQ(cart_getRomPtr(cart, 0x00, 0x8000), nullptr);

  // Snapshots carry the GSU block from format version 9 on.
  size_t sizes[2];
  // A counting stream gives the size without a buffer. Version 8 holds the 64 KiB of cartridge RAM
  // alone.
  for (int i = 0; i < 2; i++) {
    snes_saveload_set_version(i == 0 ? 8 : 9);
    MemorySaveLoadStream ms;
    memory_sli_init(&ms, nullptr, 0, true);
    cart_saveload(cart, &ms.s);
    sizes[i] = ms.position;
  }
  // The version is set without naming a console, so it would carry over into later tests.
  snes_saveload_set_version(0);
  EXPECT_EQ(sizes[0], 0x10000u);
  EXPECT_EQ(sizes[1], 0x10000u + kSuperFxSaveBlockSize);

  cart_sync_coprocessors(cart, 1000);
  cart_reset(cart);
  EXPECT_EQ(s->r[2].value, 0);
  // Also ends the life of s, which belongs to the cartridge.
  cart_free(cart);
}

}  // namespace
