// Address mapping of each board kind: ROM and battery-RAM windows, the
// DSP-1 register windows, writes, coprocessor synchronisation and the
// cartridge's saved block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/dsp1.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "support/cart_builder.h"
#include "support/cart_fixture.h"

using testkit::CartBuilder;
using testkit::CartFixture;

namespace {

// Picks where a row's expected byte comes from. kZero marks addresses that must read 0 and have no
// ROM pointer.
enum class Src { kZero, kRom, kSram };

// One probe of the address map: a CPU address and the place it must land. The index counts from
// the start of the chosen array and is ignored for kZero rows.
struct MapRow {
  uint8_t bank;
  uint16_t addr;
  Src src;
  uint32_t index;  // ROM offset or battery-RAM index
};

// The i >> 8 term makes 256-byte pages differ: index 0 gives 1, while index 0x100 gives 2 because
// 256 * 13 adds nothing to the low byte. Without it, landing a whole page off would go unseen.
uint8_t sram_byte(uint32_t i) { return (uint8_t)(i * 13 + (i >> 8) + 1); }

// Loads the image and gives the battery RAM distinct bytes.
void load_board(CartFixture &f, CartBuilder b) {
  // The pattern has to be in the builder before build() makes the image. The builder came by
  // value, so the caller's copy is untouched.
  testkit::fill_pattern(b);
  // A fatal assertion returns from this helper alone; the calling test carries on with its next
  // line.
  ASSERT_TRUE(f.load(b.build())) << f.out;
  // The loop is bounded by the size the load chose, so a board without battery RAM is left alone.
  for (uint32_t i = 0; i < f.cart->sram_size; i++) f.cart->sram[i] = sram_byte(i);
}

// Every row: the byte cart_read gives, and the ROM pointer for ROM rows
// (null for everything else).
void check_rows(CartFixture &f, const std::vector<MapRow> &rows, const char *board) {
  // Expected bytes come from the cartridge's own arrays, so the rows state positions and not
  // values. Each index is checked against the array size before use, and a bad one ends the whole
  // table.
  for (const MapRow &r : rows) {
    uint8_t expected = 0;
    if (r.src == Src::kRom) {
      ASSERT_LT(r.index, f.cart->rom_size);
      expected = f.cart->rom[r.index];
    } else if (r.src == Src::kSram) {
      ASSERT_LT(r.index, f.cart->sram_size);
      expected = f.cart->sram[r.index];
    }
    // The label names the failing row, for example "DSP LoROM $70:1234", since the assertion
    // itself sits in a shared loop.
    char where[64];
    snprintf(where, sizeof(where), "%s $%02X:%04X", board, r.bank, r.addr);
    EXPECT_EQ(cart_read(f.cart, r.bank, r.addr), expected) << where;
    // Comparing the pointer as well as the byte catches a wrong offset that happens to hold the
    // same value.
    uint8_t *p = cart_getRomPtr(f.cart, r.bank, r.addr);
    if (r.src == Src::kRom)
      EXPECT_EQ(p, f.cart->rom + r.index) << where;
    else
      EXPECT_EQ(p, nullptr) << where;
  }
}

// ROM rows follow (bank & $3F) << 16 | addr, wrapped to the image size: $C5:1234 gives 0x051234,
// and $BF:8000 gives 0x3F8000, which wraps to 0x078000 in 512 KiB. Battery RAM starts at $6000 of
// its banks and wraps at 2 KiB, so $A0:7FFF is 0x1FFF & 0x7FF = 0x7FF.
TEST(CartMap, DspHiRomWindows) {
  CartFixture f;
  load_board(f, CartBuilder::dsp_hirom());
  ASSERT_EQ(f.cart->kind, kCartDspHiRom);
  ASSERT_EQ(f.cart->sram_size, 2048u);
  check_rows(f,
             {
                 {0x40, 0x0000, Src::kRom, 0x000000},
                 {0xC0, 0x8000, Src::kRom, 0x008000},
                 {0x00, 0x8000, Src::kRom, 0x008000},
                 {0x80, 0xFFFF, Src::kRom, 0x00FFFF},
                 {0xC5, 0x1234, Src::kRom, 0x051234},
                 {0x40, 0x6000, Src::kRom, 0x006000},
                 {0x08, 0x8000, Src::kRom, 0x008000},  // bank 8 mirrors bank 0 in 512 KiB
                 {0xBF, 0x8000, Src::kRom, 0x078000},
                 {0x30, 0x6000, Src::kSram, 0x000},
                 {0x30, 0x6800, Src::kSram, 0x000},  // 2 KiB repeat through the window
                 {0x30, 0x67FF, Src::kSram, 0x7FF},
                 {0x3F, 0x6123, Src::kSram, 0x123},
                 {0xA0, 0x7FFF, Src::kSram, 0x7FF},
                 {0x20, 0x4000, Src::kZero, 0},
                 {0x20, 0x5FFF, Src::kZero, 0},
                 {0x00, 0x5FFF, Src::kZero, 0},
                 {0x7E, 0x6000, Src::kZero, 0},
                 {0x7F, 0x8000, Src::kZero, 0},
             },
             "DSP HiROM");
}

// ROM rows follow bank << 15 | (addr & $7FFF), wrapped to 1 MiB: $41:0000 gives 0x208000, which
// wraps to 0x008000. Battery RAM shows up both at $6000-$7FFF of the $20 and $A0 groups and in the
// low half of bank $70, where $1234 & 0x7FF gives 0x234.
TEST(CartMap, DspLoRomWindows) {
  CartFixture f;
  load_board(f, CartBuilder::lorom(1 << 20).cart_type(0x03).ram_size_byte(1));
  ASSERT_EQ(f.cart->kind, kCartDspLoRom);
  ASSERT_EQ(f.cart->sram_size, 2048u);
  check_rows(f,
             {
                 {0x00, 0x8000, Src::kRom, 0x000000},
                 {0x80, 0x8000, Src::kRom, 0x000000},
                 {0x01, 0x8000, Src::kRom, 0x008000},
                 {0x41, 0x0000, Src::kRom, 0x008000},
                 {0x40, 0x6000, Src::kRom, 0x006000},
                 {0x20, 0x6000, Src::kSram, 0x000},
                 {0x30, 0x6800, Src::kSram, 0x000},
                 {0xBF, 0x7FFF, Src::kSram, 0x7FF},
                 {0x70, 0x0000, Src::kSram, 0x000},
                 {0x70, 0x1234, Src::kSram, 0x234},
                 {0xF0, 0x0000, Src::kSram, 0x000},
                 {0x20, 0x4000, Src::kZero, 0},
                 {0x7E, 0x8000, Src::kZero, 0},
             },
             "DSP LoROM");
  // The two battery windows share one array, so a write through either must land in it. The second
  // takes off the window base: $6006 - $6000 is index 6.
  cart_write(f.cart, 0x70, 0x0005, 0x5A);
  EXPECT_EQ(f.cart->sram[5], 0x5A);
  cart_write(f.cart, 0x20, 0x6006, 0x6B);
  EXPECT_EQ(f.cart->sram[6], 0x6B);
}

// Battery RAM fills the low half of banks $70 and up, wrapping at 8 KiB, while the high half stays
// ROM. Banks $7E and $7F read zero but $FF still reaches battery RAM, so the work-RAM exclusion
// depends on the full bank number, before the top bit is dropped for mirroring.
TEST(CartMap, LoRomWithBatteryRam) {
  CartFixture f;
  load_board(f, CartBuilder::lorom(1 << 20).cart_type(0x02).ram_size_byte(3));
  ASSERT_EQ(f.cart->kind, kCartLoRom);
  ASSERT_EQ(f.cart->sram_size, 8192u);
  check_rows(f,
             {
                 {0x70, 0x0000, Src::kSram, 0x0000},
                 {0xF0, 0x0000, Src::kSram, 0x0000},
                 {0x71, 0x0000, Src::kSram, 0x0000},
                 {0x70, 0x1FFF, Src::kSram, 0x1FFF},
                 {0x7D, 0x0010, Src::kSram, 0x0010},
                 {0xFF, 0x7FFF, Src::kSram, 0x1FFF},
                 {0x70, 0x8000, Src::kRom, 0x080000},  // $70 << 15, within 1 MiB
                 {0x00, 0x8000, Src::kRom, 0x000000},
                 {0x00, 0xFFFF, Src::kRom, 0x007FFF},
                 {0x40, 0x0000, Src::kRom, 0x000000},
                 {0xC1, 0x0000, Src::kRom, 0x008000},
                 {0x00, 0x7FFF, Src::kZero, 0},
                 {0x00, 0x6000, Src::kZero, 0},
                 {0x7E, 0x0000, Src::kZero, 0},
                 {0x7E, 0x8000, Src::kZero, 0},
                 {0x7F, 0xFFFF, Src::kZero, 0},
             },
             "LoROM+RAM");
  // Writing through one bank and reading through its mirror, in both directions, shows that $70
  // and $F0 share storage instead of keeping separate copies.
  cart_write(f.cart, 0x70, 0x0000, 0x3C);
  EXPECT_EQ(cart_read(f.cart, 0xF0, 0x0000), 0x3C);
  cart_write(f.cart, 0xF0, 0x0001, 0x4D);
  EXPECT_EQ(cart_read(f.cart, 0x70, 0x0001), 0x4D);
  // ROM, work-RAM banks and the low area never take writes.
  std::vector<uint8_t> rom_before(f.cart->rom, f.cart->rom + f.cart->rom_size);
  // Taken after the two mirror writes, so those changes are part of the baseline.
  std::vector<uint8_t> sram_before(f.cart->sram, f.cart->sram + f.cart->sram_size);
  cart_write(f.cart, 0x00, 0x8000, 0xEE);
  cart_write(f.cart, 0x7E, 0x0000, 0xEE);
  // The high half of a battery bank is ROM, so this write must be dropped and not wrapped into
  // battery RAM.
  cart_write(f.cart, 0x70, 0x8000, 0xEE);
  cart_write(f.cart, 0x00, 0x6000, 0xEE);
  EXPECT_EQ(memcmp(rom_before.data(), f.cart->rom, rom_before.size()), 0);
  EXPECT_EQ(memcmp(sram_before.data(), f.cart->sram, sram_before.size()), 0);
}

// With no battery RAM the low half of bank $70 falls through to ROM: $F0:1234 becomes $70 << 15
// plus $1234, or 0x381234, which wraps to 0x081234 in 1 MiB. Bank $7E stays unmapped either way.
TEST(CartMap, LoRomWithoutBatteryRamReadsRomInSramBanks) {
  CartFixture f;
  load_board(f, CartBuilder::lorom(1 << 20));
  check_rows(f,
             {
                 {0x70, 0x0000, Src::kRom, 0x080000},
                 {0xF0, 0x1234, Src::kRom, 0x081234},
                 {0x7E, 0x8000, Src::kZero, 0},
             },
             "LoROM");
}

// On the plain HiROM board the $6000 window also covers banks $00 and $80, which the DSP board
// gives to its registers. The 8 KiB of RAM fills the window exactly, so $80:7FFF is the last byte,
// 0x1FFF.
TEST(CartMap, HiRomBatteryRam) {
  CartFixture with, without;
  load_board(with, CartBuilder::hirom().cart_type(0x02).ram_size_byte(3));
  load_board(without, CartBuilder::hirom());
  ASSERT_EQ(with.cart->sram_size, 8192u);
  check_rows(with,
             {
                 {0x20, 0x6000, Src::kSram, 0x0000},
                 {0x30, 0x6000, Src::kSram, 0x0000},
                 {0x00, 0x6000, Src::kSram, 0x0000},
                 {0x80, 0x7FFF, Src::kSram, 0x1FFF},
                 {0x40, 0x6000, Src::kRom, 0x006000},
                 {0x20, 0x8000, Src::kRom, 0x008000},  // bank $20 mirrors bank 0 in 512 KiB
             },
             "HiROM+RAM");
  // Bank $21 adds no offset of its own: the index is $6001 - $6000 = 1, the same byte that bank
  // $20 would reach.
  cart_write(with.cart, 0x21, 0x6001, 0x77);
  EXPECT_EQ(with.cart->sram[1], 0x77);
  // Without battery RAM this window reads zero and does not fall through to ROM, unlike the LoROM
  // battery banks.
  check_rows(without, {{0x20, 0x6000, Src::kZero, 0}, {0x20, 0x8000, Src::kRom, 0x008000}}, "HiROM");
}

// The DSP-1 data register answers $6000-$6FFF and the status register
// $7000-$7FFF of banks $00-$1F and $80-$9F.
TEST(CartMap, DspRegisterWindowsReachTheDsp1) {
  CartFixture f;
  load_board(f, CartBuilder::dsp_hirom());
  Dsp1 *dsp = f.cart->dsp1;
  ASSERT_NE(dsp, nullptr);
  // The addresses sit on the corners of the two windows, with some inside, so a bank or address
  // bound that is off by one shows up.
  struct Case {
    uint8_t bank;
    uint16_t addr;
    bool status;
  } cases[] = {
      {0x00, 0x6000, false}, {0x9F, 0x6FFF, false}, {0x1F, 0x6800, false}, {0x80, 0x6000, false},
      {0x00, 0x7000, true},  {0x9F, 0x7FFF, true},  {0x10, 0x7ABC, true},
  };
  for (const Case &c : cases) {
    // The counter keeps running across cases, so it is sampled afresh before each read. A rise of
    // exactly one shows that the access reached the chip once and was not repeated.
    uint64_t reads = dsp1_host_reads(dsp);
    uint8_t v = cart_read(f.cart, c.bank, c.addr);
    EXPECT_EQ(dsp1_host_reads(dsp), reads + 1) << std::hex << (int)c.bank << ":" << c.addr;
    // Needs the real DSP-1: after reset the status register reads $84 (the
    // request-for-master bit and 8-bit transfers); an idle data register
    // reads something else.
    if (c.status)
      EXPECT_EQ(v, 0x84) << std::hex << (int)c.bank << ":" << c.addr;
    else
      EXPECT_NE(v, 0x84) << std::hex << (int)c.bank << ":" << c.addr;
    // Register addresses must give no direct pointer, since reading through one would bypass the
    // chip.
    EXPECT_EQ(cart_getRomPtr(f.cart, c.bank, c.addr), nullptr);
  }
  // Outside those banks the same addresses are battery RAM or ROM.
  uint64_t reads = dsp1_host_reads(dsp);
  // Banks $20 and $A0 come right after the register banks $1F and $9F, and $40 is a full ROM bank.
  // None of these reads may move the chip's counter.
  cart_read(f.cart, 0x20, 0x6000);
  cart_read(f.cart, 0x40, 0x7000);
  cart_read(f.cart, 0xA0, 0x7000);
  EXPECT_EQ(dsp1_host_reads(dsp), reads);

  // Data-register writes reach the chip; nothing else on the board changes.
  std::vector<uint8_t> sram_before(f.cart->sram, f.cart->sram + f.cart->sram_size);
  // Sampled before the writes so the checks below count from here: two data writes add 2, and the
  // status write must leave the total there.
  uint64_t writes = dsp1_host_writes(dsp);
  cart_write(f.cart, 0x00, 0x6000, 0x00);
  cart_write(f.cart, 0x9F, 0x6FFF, 0x00);
  EXPECT_EQ(dsp1_host_writes(dsp), writes + 2);
  cart_write(f.cart, 0x00, 0x7000, 0x00);  // the status register takes no writes
  EXPECT_EQ(dsp1_host_writes(dsp), writes + 2);
  EXPECT_EQ(memcmp(sram_before.data(), f.cart->sram, sram_before.size()), 0);
}

TEST(CartMap, DspBoardWritesSyncTheDsp1EvenOutsideItsWindows) {
  CartFixture f;
  load_board(f, CartBuilder::dsp_hirom());
  std::vector<uint8_t> rom_before(f.cart->rom, f.cart->rom + f.cart->rom_size);
  std::vector<uint8_t> sram_before(f.cart->sram, f.cart->sram + f.cart->sram_size);
  uint64_t writes = dsp1_host_writes(f.cart->dsp1);

  // The cartridge follows the console's master clock unless given another source, so setting it
  // here decides the time the chip is brought up to.
  f.snes.master_clock = 123456;
  // Bank $7E maps to nothing on this board, so the clock catch-up is the one effect expected. The
  // write counter and both memories must stay as they were.
  cart_write(f.cart, 0x7E, 0x6000, 0x99);
  EXPECT_EQ(f.cart->dsp1->synced_master, 123456u);
  EXPECT_EQ(dsp1_host_writes(f.cart->dsp1), writes);
  EXPECT_EQ(memcmp(rom_before.data(), f.cart->rom, rom_before.size()), 0);
  EXPECT_EQ(memcmp(sram_before.data(), f.cart->sram, sram_before.size()), 0);

  // Reads synchronise too, to whichever clock the cartridge follows.
  uint64_t cpu_clock = 200000;
  // The source is held as a pointer, so cpu_clock has to stay alive until the source is changed
  // again.
  cart_set_master_clock_source(f.cart, &cpu_clock);
  cart_read(f.cart, 0xC0, 0x0000);
  EXPECT_EQ(f.cart->dsp1->synced_master, 200000u);
  cart_set_master_clock_source(f.cart, nullptr);  // no clock: time 0
  // The recorded time drops from 200000 to 0, so it follows the current source even backwards and
  // does not keep the highest value seen.
  cart_read(f.cart, 0xC0, 0x0000);
  EXPECT_EQ(f.cart->dsp1->synced_master, 0u);
}

TEST(CartMap, DspBatteryRamTakesWritesThroughItsWindow) {
  CartFixture f;
  load_board(f, CartBuilder::dsp_hirom());
  // Index 0 is then read back at $6800 and at $B0:7000: offsets 0x800 and 0x1000 both wrap to 0 in
  // 2 KiB.
  cart_write(f.cart, 0x30, 0x6000, 0x11);
  EXPECT_EQ(cart_read(f.cart, 0x30, 0x6800), 0x11);
  EXPECT_EQ(cart_read(f.cart, 0xB0, 0x7000), 0x11);
  cart_write(f.cart, 0xBF, 0x7FFF, 0x22);
  EXPECT_EQ(f.cart->sram[0x7FF], 0x22);
  // The LoROM battery banks are not battery RAM on this board.
  cart_write(f.cart, 0x70, 0x0003, 0x33);
  // load_board left 3 * 13 + 1 = 0x28 here, so 0x33 could only come from the write above.
  EXPECT_NE(f.cart->sram[3], 0x33);
}

// Each board creates its own chip and no other; a kind without a chip or
// an unknown kind maps no ROM and its accesses touch nothing.
TEST(CartMap, EachBoardCreatesItsChip) {
  std::vector<uint8_t> rom(256 << 10);
  // Setting the low bit keeps ROM bytes from being zero, so a read of 0 further down cannot be a
  // ROM byte that happens to be 0.
  for (size_t i = 0; i < rom.size(); i++) rom[i] = testkit::pattern_byte(i) | 1;
  // The flags say which chip pointers must be non-null after the load. The final row uses 9 as the
  // unknown kind.
  struct Case {
    int kind;
    bool superfx, cx4, dsp1, sa1, sdd1;
  } cases[] = {
      {kCartNone, 0, 0, 0, 0, 0},    {kCartLoRom, 0, 0, 0, 0, 0},   {kCartHiRom, 0, 0, 0, 0, 0},
      {kCartSuperFx, 1, 0, 0, 0, 0}, {kCartCx4, 0, 1, 0, 0, 0},     {kCartDspLoRom, 0, 0, 1, 0, 0},
      {kCartDspHiRom, 0, 0, 1, 0, 0}, {kCartSa1, 0, 0, 0, 1, 0},    {kCartSdd1, 0, 0, 0, 0, 1},
      {9, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The cartridge keeps a pointer to this object, so it is declared first and outlives the
    // cart_free at the end of the pass.
    Snes snes{};
    Cart *cart = cart_init(&snes);
    // Load a different board first: the new load must drop its chip.
    cart_load(cart, c.kind == kCartSa1 ? kCartSuperFx : kCartSa1, rom.data(), (uint32_t)rom.size(), 8192);
    // The first load used SA-1, or Super FX when SA-1 itself is under test, so this one always
    // changes the board and a leftover chip would fail a check below.
    cart_load(cart, c.kind, rom.data(), (uint32_t)rom.size(), 8192);
    EXPECT_EQ(cart->superfx != nullptr, c.superfx) << "kind " << c.kind;
    EXPECT_EQ(cart->cx4 != nullptr, c.cx4) << "kind " << c.kind;
    EXPECT_EQ(cart->dsp1 != nullptr, c.dsp1) << "kind " << c.kind;
    EXPECT_EQ(cart->sa1 != nullptr, c.sa1) << "kind " << c.kind;
    EXPECT_EQ(cart->sdd1 != nullptr, c.sdd1) << "kind " << c.kind;
    if (c.kind == kCartNone || c.kind == 9) {
      EXPECT_EQ(cart_read(cart, 0x00, 0x8000), 0) << "kind " << c.kind;
      EXPECT_EQ(cart_getRomPtr(cart, 0x00, 0x8000), nullptr) << "kind " << c.kind;
      cart_write(cart, 0x00, 0x8000, 0xEE);
      // Even a board that maps nothing still holds the image it was given, so the dropped write
      // can be checked against it.
      EXPECT_EQ(memcmp(cart->rom, rom.data(), rom.size()), 0) << "kind " << c.kind;
    }
    // Sync, reset and free run for every kind, including those with no chip, where the chip
    // pointers are null. Returning normally is the whole check.
    cart_sync_coprocessors(cart, 1000);
    cart_reset(cart);
    cart_free(cart);
  }
}

// The cartridge keeps a block it is handed and copies one it is lent; a
// load from its own ROM keeps those bytes. Blocks it cannot keep are freed
// (the sanitized build reports a leak otherwise).
TEST(CartMap, RomBlockIsKeptOrCopied) {
  std::vector<uint8_t> rom(64 << 10);
  for (size_t i = 0; i < rom.size(); i++) rom[i] = testkit::pattern_byte(i);
  Snes snes{};
  Cart *cart = cart_init(&snes);

  // The block comes from malloc because ownership passes to the cartridge; the test must not free
  // it afterwards.
  uint8_t *block = static_cast<uint8_t *>(malloc(rom.size()));
  memcpy(block, rom.data(), rom.size());
  cart_load_taking_rom(cart, kCartLoRom, block, (uint32_t)rom.size(), 0);
  EXPECT_EQ(cart->rom, block);
  EXPECT_EQ(cart->rom_size, rom.size());
  // LoROM maps $00:8000 to offset 0, so the first byte of the block is expected.
  EXPECT_EQ(cart_read(cart, 0x00, 0x8000), rom[0]);

  // The source is the cartridge's own buffer, so it must be copied before the old block is
  // released. Reversing that order would read freed memory.
  cart_load(cart, kCartHiRom, cart->rom, cart->rom_size, 2048);
  EXPECT_NE(cart->rom, block);
  ASSERT_EQ(cart->rom_size, rom.size());
  // Compared with the separate vector, because the first block is no longer the test's to read.
  EXPECT_EQ(memcmp(cart->rom, rom.data(), rom.size()), 0);
  EXPECT_EQ(cart->sram_size, 2048u);

  // The cartridge's own block handed back stays where it is.
  uint8_t *own = cart->rom;
  // Here the incoming pointer equals the one already held. Releasing the old ROM before adopting
  // the new would destroy the block being handed over.
  cart_load_taking_rom(cart, kCartLoRom, own, cart->rom_size, 0);
  EXPECT_EQ(cart->rom, own);
  EXPECT_EQ(memcmp(cart->rom, rom.data(), rom.size()), 0);

  // A block of size 0 is freed and leaves no ROM; so is one without a cartridge.
  cart_load_taking_rom(cart, kCartLoRom, static_cast<uint8_t *>(malloc(16)), 0, 0);
  // A load of size 0 also drops the ROM from the load before it, so pointer and size are cleared
  // together.
  EXPECT_EQ(cart->rom, nullptr);
  EXPECT_EQ(cart->rom_size, 0u);
  // Ownership passes even when there is no cartridge to receive the block, so the caller never has
  // to free it after this call.
  cart_load_taking_rom(nullptr, kCartLoRom, static_cast<uint8_t *>(malloc(16)), 16, 0);
  cart_free(cart);
}

// Reads fall back to 0 and the pointer lookup to null. The remaining calls return nothing, so
// coming back from them is the test.
TEST(CartMap, NullCartIsHarmless) {
  EXPECT_EQ(cart_read(nullptr, 0, 0x8000), 0);
  EXPECT_EQ(cart_getRomPtr(nullptr, 0, 0x8000), nullptr);
  cart_write(nullptr, 0, 0x8000, 1);
  cart_sync_coprocessors(nullptr, 5);
  cart_note_cpu_bus(nullptr, 1, 2);
  cart_reset(nullptr);
  cart_free(nullptr);
}

TEST(CartMap, NotesTheCpuBusAddress) {
  Snes snes{};
  Cart *cart = cart_init(&snes);
  EXPECT_EQ(cart->snes, &snes);
  // The clock is followed by address and not copied at start-up, so later changes to
  // snes.master_clock are seen without another call.
  EXPECT_EQ(cart->master_clock_source, &snes.master_clock);
  cart_note_cpu_bus(cart, 0xC1, 0x2345);
  // Bank and address pack into 24 bits: 0xC1 << 16 | 0x2345 is 0xC12345.
  EXPECT_EQ(cart->cpu_bus_addr, 0xC12345u);
  cart_free(cart);
}

// The saved block: battery RAM, then the DSP-1's own block.
TEST(CartSaveLoad, RoundTripsBatteryRamAndTheDsp1) {
  CartFixture f;
  load_board(f, CartBuilder::dsp_hirom());
  cart_write(f.cart, 0x00, 0x6000, 0x00);  // give the DSP-1 some state

  MemorySaveLoadStream count;
  // This first pass has no buffer and only measures: position still advances, which gives the size
  // to allocate.
  memory_sli_init(&count, nullptr, 0, true);
  cart_saveload(f.cart, &count.s);
  // A total above the battery RAM size shows that the chip's state is in the block too.
  ASSERT_GT(count.position, (uint64_t)f.cart->sram_size);

  // Sized exactly to the measured count, so a real pass that wrote more than the measuring pass
  // would not fit.
  std::vector<uint8_t> block(count.position);
  MemorySaveLoadStream save;
  memory_sli_init(&save, block.data(), block.size(), true);
  cart_saveload(f.cart, &save.s);
  ASSERT_FALSE(save.error);
  // Battery RAM has to come first in the block, in index order and with nothing ahead of it.
  for (uint32_t i = 0; i < f.cart->sram_size; i++) EXPECT_EQ(block[i], sram_byte(i));

  // Takes a copy of raw bytes, so the snapshots stay fixed while the live state is wiped and
  // reloaded.
  auto bytes_of = [](const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return std::vector<uint8_t>(b, b + n);
  };
  std::vector<uint8_t> sram_saved = bytes_of(f.cart->sram, f.cart->sram_size);
  std::vector<uint8_t> regs_saved = bytes_of(&f.cart->dsp1->regs, sizeof(Dsp1Regs));
  std::vector<uint8_t> hle_saved = bytes_of(&f.cart->dsp1->hle, sizeof(Dsp1Hle));
  // Both halves of the state are cleared before loading. Without this, a load that restored
  // nothing would still match the snapshots.
  memset(f.cart->sram, 0, f.cart->sram_size);
  cart_reset(f.cart);

  MemorySaveLoadStream load;
  memory_sli_init(&load, block.data(), block.size(), false);
  cart_saveload(f.cart, &load.s);
  ASSERT_FALSE(load.error);
  // Loading must consume the block to its last byte; stopping short would mean the save and load
  // paths disagree on the layout.
  EXPECT_EQ(load.position, block.size());
  EXPECT_EQ(memcmp(f.cart->sram, sram_saved.data(), sram_saved.size()), 0);
  EXPECT_EQ(bytes_of(&f.cart->dsp1->regs, sizeof(Dsp1Regs)), regs_saved);
  EXPECT_EQ(bytes_of(&f.cart->dsp1->hle, sizeof(Dsp1Hle)), hle_saved);
}

}  // namespace
