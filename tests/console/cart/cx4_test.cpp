// CX4 chip: clock conversion and credit, the console-CPU register window,
// the chip's bus, instruction cache, DMA, suspension, halting and its
// interrupt request, the run ring, the save block, and the board through
// the cartridge.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/cx4.h"
#include "console/saveload.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/cart_fixture.h"
#include "support/cx4_rig.h"

namespace {

using testkit::CartBuilder;
using testkit::Cx4Rig;
using testkit::cx4_rom_address;

constexpr uint16_t kNop = 0x0000;
constexpr uint16_t kHalt = 0xFC00;
uint16_t jmp(uint8_t to) { return (uint16_t)(0x0800 | to); }

// NOP / JMP 0 forever: every two instructions cost 1 + 3 clocks.
struct LoopRig : Cx4Rig {
  LoopRig() {
    place(0, {kNop, jmp(0)});
    io(0x7F50, 0x00);  // no wait states: the cache load costs 512 clocks
    start(cx4_rom_address(0));
  }
  // Clocks the chip has been given so far, from what it did and still owes.
  int64_t clocks_given() const {
    const uint64_t n = c()->instructions_executed;
    return 512 + (int64_t)((n + 1) / 2 + 3 * (n / 2)) + c()->clock;
  }
};

TEST(Cx4Clock, OneSecondOfMasterClockIsExactlyTwentyMillionChipClocks) {
  const uint64_t second = 21477272;
  std::mt19937 rng(5);
  std::vector<std::vector<uint64_t>> splits;
  splits.push_back({second});
  splits.push_back({1, 2, 3, second - 6});
  std::vector<uint64_t> uneven;
  uint64_t left = second;
  while (left) {
    const uint64_t n = std::min<uint64_t>(left, 1 + rng() % 9000);
    uneven.push_back(n);
    left -= n;
  }
  splits.push_back(uneven);
  for (size_t k = 0; k < splits.size(); k++) {
    SCOPED_TRACE(k);
    LoopRig r;
    for (uint64_t step : splits[k]) r.run(step);
    EXPECT_EQ(r.clocks_given(), 20000000);
    EXPECT_EQ(r.c()->clock_remainder, 0u);
    EXPECT_FALSE(r.c()->io.halt);
  }
  // The credit of a tiny step is carried, not lost: 93 master clocks give
  // 86 chip clocks with a remainder.
  LoopRig r;
  for (int i = 0; i < 1000; i++) r.run(93);
  EXPECT_EQ(r.clocks_given(), 93000ll * 20000000 / 21477272);
}

TEST(Cx4Clock, SyncBackwardsDoesNothingAndAnIdleChipBanksNoCredit) {
  LoopRig r;
  r.run(100000);
  const uint64_t done = r.c()->instructions_executed;
  cx4_sync(r.c(), r.master);      // not later
  cx4_sync(r.c(), r.master - 50);  // earlier: remembered, nothing run
  EXPECT_EQ(r.c()->instructions_executed, done);
  EXPECT_EQ(r.c()->last_master, r.master - 50);

  Cx4Rig idle;
  idle.run(1000000);
  EXPECT_EQ(idle.c()->clock, 0);
  EXPECT_EQ(idle.c()->instructions_executed, 0u);
  // A program started afterwards gets only the credit of later syncs.
  idle.place(0, {kHalt});
  idle.start(cx4_rom_address(0));
  idle.run(1);
  EXPECT_TRUE(idle.c()->io.halt);
  EXPECT_LT(idle.c()->clock, 0);  // the cache load is still owed
}

TEST(Cx4Io, RegisterWindow) {
  Cx4Rig r;
  struct Case {
    uint16_t addr;
    uint8_t write, read;
  } cases[] = {
      {0x7F40, 0x12, 0x12}, {0x7F42, 0x34, 0x34}, {0x7F43, 0x56, 0x56}, {0x7F44, 0x78, 0x78},
      {0x7F49, 0x9A, 0x9A}, {0x7F4B, 0xBC, 0xBC}, {0x7F4C, 0xFF, 0x03}, {0x7F4E, 0xFF, 0x7F},
      {0x7F50, 0xFF, 0x77}, {0x7F51, 0xFE, 0x00}, {0x7F52, 0x03, 0x01}, {0x7F60, 0xAB, 0xAB},
      {0x7F7F, 0xCD, 0xCD}, {0x7F80, 0x11, 0x11}, {0x7FAF, 0x22, 0x22}, {0x7FC1, 0x33, 0x33},
      {0x7FB0, 0x44, 0x00}, {0x7FF0, 0x55, 0x00}, {0x7C00, 0x66, 0x00}, {0x7F58, 0x00, 0x00},
  };
  for (const Case &k : cases) {
    cx4_write(r.c(), k.addr, k.write);
    EXPECT_EQ(cx4_read(r.c(), k.addr), k.read) << std::hex << k.addr;
  }
  // The general registers: three bytes each, $7FC0 mirrors $7F80.
  EXPECT_EQ(r.c()->r.regs[0] & 0xFF, 0x11u);
  EXPECT_EQ(r.c()->r.regs[15] >> 16, 0x22u);
  EXPECT_EQ(cx4_read(r.c(), 0x7F81), 0x33);
  // The I/O window repeats every 1 KiB inside the $6C00 and $7C00 areas.
  EXPECT_EQ(cx4_read(r.c(), 0x6F60), 0xAB);
  EXPECT_EQ(cx4_read(r.c(), 0x7B60), r.c()->data_ram[0xB60]);

  // Data RAM: $6000-$6BFF and its mirror $7000-$7BFF; nothing outside.
  cx4_write(r.c(), 0x6BFF, 0x5A);
  EXPECT_EQ(cx4_read(r.c(), 0x7BFF), 0x5A);
  EXPECT_EQ(cx4_ram_ptr(r.c(), 0x016BFF), r.c()->data_ram + 0xBFF);
  EXPECT_EQ(cx4_ram_ptr(r.c(), 0x006C00), nullptr);
  EXPECT_EQ(cx4_ram_ptr(r.c(), 0x005FFF), nullptr);
  EXPECT_EQ(cx4_read(r.c(), 0x5FFF), 0);
  EXPECT_EQ(cx4_read(r.c(), 0x8000), 0);
  cx4_write(r.c(), 0x8000, 1);
}

TEST(Cx4Io, StatusAndControl) {
  Cx4Rig r;
  Cx4 *c = r.c();
  EXPECT_EQ(r.io(0x7F5E), 0x00);  // halted and idle
  r.io(0x7F59, 0);  // suspend for 128 clocks
  EXPECT_EQ(c->io.suspend_duration, 128);
  c->r.i = 1;
  EXPECT_EQ(r.io(0x7F53), 0x03);  // suspend_enable | i << 1
  EXPECT_EQ(r.io(0x7F58), 0x00);
  EXPECT_EQ(r.io(0x7F5A), 0x00);
  c->irq_pending = 1;
  r.io(0x7F5E, 0);  // clears i, not the request
  EXPECT_EQ(c->r.i, 0);
  EXPECT_EQ(cx4_irq_pending(c), 1);
  r.io(0x7F5D, 0);  // resume
  EXPECT_EQ(c->io.suspend_enable, 0);
  r.io(0x7F51, 0x01);  // disabling the interrupt clears it
  EXPECT_EQ(cx4_irq_pending(c), 0);
  r.io(0x7F51, 0x00);

  // Starting: $7F4F while halted takes cache_pb and the value; while running
  // it only stores cache_pc.
  r.place(0, {kNop, kNop, jmp(0)});
  r.io(0x7F50, 0);
  r.start(cx4_rom_address(0), 0x0000, 1);
  EXPECT_EQ(c->io.halt, 0);
  EXPECT_EQ(c->r.pc, 1);
  EXPECT_EQ(r.io(0x7F5F) & 0xC0, 0x40);  // running
  r.run(10000);
  const uint8_t pc = c->r.pc;
  const uint16_t pb = c->r.pb;
  r.io(0x7F4D, 0x22);
  r.io(0x7F4F, 0x80);
  EXPECT_EQ(c->io.cache_pc, 0x80);
  EXPECT_EQ(c->r.pc, pc);
  EXPECT_EQ(c->r.pb, pb);
  EXPECT_EQ(cx4_run_ring_count(c), 1u);
  // Stop.
  r.io(0x7F53, 0);
  EXPECT_EQ(c->io.halt, 1);
}

TEST(Cx4Dma, CopiesWithWaitStatesAndAReadOnlyPairLocks) {
  Cx4Rig r;
  Cx4 *c = r.c();
  r.io(0x7F50, 0x21);  // ROM wait 2, RAM wait 1
  r.io24(0x7F40, cx4_rom_address(0x100));
  r.io(0x7F43, 16);
  r.io(0x7F44, 0);
  r.io24(0x7F45, 0x006010);  // data RAM $010
  EXPECT_EQ(c->io.dma_enable, 1);
  EXPECT_TRUE(cx4_owns_bus(c));
  EXPECT_EQ(r.io(0x7F53), 0xC0);
  r.run(10000);
  EXPECT_EQ(c->io.dma_enable, 0);
  EXPECT_EQ(memcmp(c->data_ram + 0x10, r.rom.data() + 0x100, 16), 0);
  EXPECT_EQ(cx4_wait(c, 0x008000), 3u);
  EXPECT_EQ(cx4_wait(c, 0xC00000), 3u);
  EXPECT_EQ(cx4_wait(c, 0x700000), 2u);
  EXPECT_EQ(cx4_wait(c, 0x006000), 1u);

  // ROM to ROM: the chip locks, keeps the DMA enabled and owns the bus.
  r.io24(0x7F40, 0x008000);
  r.io24(0x7F45, 0xC00000);
  r.run(10000);
  EXPECT_EQ(cx4_locked(c), 1);
  EXPECT_EQ(c->io.dma_enable, 1);
  EXPECT_EQ(r.io(0x7F53) & 0x80, 0x80);
  r.run(10000);
  EXPECT_EQ(cx4_locked(c), 1);
  // Stop releases it for good.
  r.io(0x7F53, 0);
  r.run(10000);
  EXPECT_EQ(cx4_locked(c), 0);
  EXPECT_FALSE(cx4_owns_bus(c));
  EXPECT_EQ(r.io(0x7F53), 0x00);
}

TEST(Cx4Dma, BatteryRamToBatteryRamLocksToo) {
  Cx4Rig r(1u << 20, 0x8000);
  r.io24(0x7F40, 0x700000);
  r.io(0x7F43, 1);
  r.io24(0x7F45, 0x710000);
  r.run(1000);
  EXPECT_EQ(cx4_locked(r.c()), 1);
  // Battery RAM to data RAM and back goes through.
  r.io(0x7F53, 0);
  r.sram[0x1234] = 0x99;
  r.io24(0x7F40, 0x701234);
  r.io24(0x7F45, 0x006000);
  r.run(1000);
  EXPECT_EQ(r.c()->data_ram[0], 0x99);
}

TEST(Cx4Cache, PagesLocksAndTheEndOfAPage) {
  // A fresh start loads the program into the page not in use (page 1) and
  // halts, raising the interrupt, when the program counter leaves it.
  {
    Cx4Rig r;
    Cx4 *c = r.c();
    r.place(0, std::vector<uint16_t>(256, kNop));
    r.io(0x7F50, 0);
    r.start(0x008000);
    ASSERT_TRUE(r.run_to_halt());
    EXPECT_EQ(c->io.cache_page, 1);
    EXPECT_EQ(c->io.cache_address[1], 0x008000u);
    EXPECT_EQ(c->instructions_executed, 256u);
    EXPECT_EQ(cx4_irq_pending(c), 1);
    EXPECT_EQ(c->r.i, 1);
  }

  // A preload ($7F48 while halted) fills the other page without running it.
  // Started there, the program runs off the end of page 0 and goes on with
  // the page register as program bank, in the page that is free.
  {
    Cx4Rig r;
    Cx4 *c = r.c();
    std::vector<uint16_t> first(256, kNop);
    first[0] = 0x6702;  // p = 2: the next page is 2 * 512 bytes on
    r.place(0x0000, first);
    r.place(0x0400, {kNop, kNop, kHalt});
    r.io(0x7F50, 0);
    r.io24(0x7F49, 0x008000);
    r.io(0x7F48, 1);
    EXPECT_EQ(c->io.cache_enable, 1);
    r.run(100000);
    EXPECT_EQ(c->io.cache_enable, 0);
    EXPECT_EQ(c->io.cache_page, 0);
    EXPECT_EQ(c->program_ram[0][0], 0x6702);
    EXPECT_EQ(c->instructions_executed, 0u);
    r.start(0x008000);
    ASSERT_TRUE(r.run_to_halt());
    EXPECT_EQ(c->r.pb, 2);
    EXPECT_EQ(c->io.cache_address[0], 0x008400u);  // page 1 was "next", page 0 was free
    EXPECT_EQ(c->instructions_executed, 256u + 3);
  }

  // With page 1 locked the end of page 0 halts.
  {
    Cx4Rig r;
    Cx4 *c = r.c();
    r.place(0, std::vector<uint16_t>(256, kNop));
    r.io24(0x7F49, 0x008000);
    r.io(0x7F48, 1);
    r.run(100000);
    r.io(0x7F4C, 0x02);
    r.start(0x008000);
    ASSERT_TRUE(r.run_to_halt());
    EXPECT_EQ(c->instructions_executed, 256u);
    EXPECT_EQ(c->io.cache_page, 1);
  }

  // Both pages locked and the program elsewhere: the start halts at once,
  // without the interrupt while it is disabled.
  {
    Cx4Rig r;
    r.io(0x7F4C, 0x03);
    r.io(0x7F51, 0x01);
    r.start(cx4_rom_address(0x8000));
    r.run(1000);
    EXPECT_TRUE(r.c()->io.halt);
    EXPECT_EQ(r.c()->instructions_executed, 0u);
    EXPECT_EQ(cx4_irq_pending(r.c()), 0);
    EXPECT_EQ(r.c()->r.i, 0);
  }
}

TEST(Cx4Suspend, ForAFixedTimeOrUntilResumed) {
  Cx4Rig r;
  r.io(0x7F56, 0);  // 32 clocks
  r.run(1000);
  EXPECT_EQ(r.c()->io.suspend_enable, 0);
  r.io(0x7F55, 0);  // until resumed
  r.run(100000);
  EXPECT_EQ(r.c()->io.suspend_enable, 1);
  EXPECT_EQ(r.c()->clock, 0);
  r.io(0x7F5D, 0);
  EXPECT_EQ(r.c()->io.suspend_enable, 0);
}

TEST(Cx4Bus, ChipSideDecoding) {
  Cx4Rig r(1u << 20, 0x2000);
  Cx4 *c = r.c();
  EXPECT_EQ(cx4_bus_read(c, 0x018123), r.rom[0x8123]);
  EXPECT_EQ(cx4_bus_read(c, 0x818123), r.rom[0x8123]);
  EXPECT_EQ(cx4_bus_read(c, 0xC18123), r.rom[0x8123]);
  EXPECT_EQ(cx4_bus_read(c, 0x400000), 0);  // banks $40-$6F below the battery banks
  cx4_bus_write(c, 0x018123, 0);
  EXPECT_NE(r.rom[0x8123], 0);
  cx4_bus_write(c, 0x700005, 0x42);
  EXPECT_EQ(r.sram[5], 0x42);
  EXPECT_EQ(cx4_bus_read(c, 0x702005), 0x42);  // 8 KiB of battery RAM repeat
  cx4_bus_write(c, 0x3F6001, 0x17);
  EXPECT_EQ(c->data_ram[1], 0x17);
  cx4_bus_write(c, 0x007F60, 0x23);  // its own vector registers
  EXPECT_EQ(c->io.vector[0], 0x23);
  EXPECT_EQ(cx4_bus_read(c, 0x406001), 0);  // bank bit 22 set: not the window

  // Without ROM or battery RAM the bus reads 0 and drops writes.
  Cx4 *bare = cx4_create(nullptr, 0, nullptr, 0);
  EXPECT_EQ(cx4_bus_read(bare, 0x008000), 0);
  EXPECT_EQ(cx4_bus_read(bare, 0x700000), 0);
  cx4_bus_write(bare, 0x700000, 1);
  cx4_destroy(bare);
}

TEST(Cx4RunRing, KeepsTheNewestStartsOldestFirst) {
  Cx4Rig r;
  Cx4 *c = r.c();
  for (uint32_t i = 0; i < 5000; i++) {
    r.io(0x7F4D, (uint8_t)i);
    r.io(0x7F4F, (uint8_t)(i >> 3));
    r.io(0x7F53, 0);  // halt again
  }
  EXPECT_EQ(cx4_run_ring_count(c), 5000u);
  std::vector<Cx4RunEntry> out(5000);
  EXPECT_EQ(cx4_run_ring_copy(c, out.data(), 5000), 4096u);
  EXPECT_EQ(out[0].sequence, 5000u - 4096);
  EXPECT_EQ(out[4095].sequence, 4999u);
  EXPECT_EQ(out[4095].cache_pb, 4999 & 0xFF);
  EXPECT_EQ(out[4095].cache_pc, (uint8_t)(4999 >> 3));
  EXPECT_EQ(cx4_run_ring_copy(c, out.data(), 2), 2u);
  EXPECT_EQ(out[0].sequence, 4998u);
  EXPECT_EQ(cx4_run_ring_copy(c, nullptr, 2), 0u);
  EXPECT_EQ(cx4_run_ring_copy(c, out.data(), 0), 0u);
}

TEST(Cx4Life, ResetKeepsTheDataRomAndTheLogs) {
  Cx4Rig r;
  Cx4 *c = r.c();
  r.io(0x7F4F, 0);
  r.io(0x6000, 0x77);
  c->hirom_mapping = 1;
  insn_rdrom(c, 5);
  cx4_reset(c);
  EXPECT_EQ(c->data_ram[0], 0);
  EXPECT_EQ(c->io.halt, 1);
  EXPECT_EQ(c->io.wait_rom, 3);
  EXPECT_EQ(c->io.wait_ram, 3);
  EXPECT_EQ(c->io.single_rom, 1);
  EXPECT_EQ(c->hirom_mapping, 1);
  EXPECT_EQ(c->data_rom[1], 0x800000u);
  EXPECT_EQ(cx4_firmware_loaded(c), 1);
  EXPECT_EQ(cx4_run_ring_count(c), 1u);
  EXPECT_EQ(cx4_rdrom_hits(c), 1u);

  // A null record is accepted everywhere.
  cx4_reset(nullptr);
  cx4_sync(nullptr, 5);
  cx4_write(nullptr, 0x6000, 1);
  EXPECT_EQ(cx4_read(nullptr, 0x6000), 0);
  EXPECT_FALSE(cx4_owns_bus(nullptr));
  EXPECT_EQ(cx4_irq_pending(nullptr), 0);
  EXPECT_EQ(cx4_load_firmware(nullptr, nullptr), 0);
  EXPECT_EQ(cx4_instructions_executed(nullptr), 0u);
  uint32_t lo = 9, hi = 9;
  cx4_rdrom_index_range(nullptr, &lo, &hi);
  EXPECT_EQ(lo + hi, 0u);
  cx4_destroy(nullptr);
}

std::vector<uint8_t> save_block(Cx4 *c) {
  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  cx4_saveload(c, &count.s);
  std::vector<uint8_t> block(count.position);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), true);
  cx4_saveload(c, &ms.s);
  return block;
}

bool load_block(Cx4 *c, std::vector<uint8_t> block) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), false);
  cx4_saveload(c, &ms.s);
  return ms.error == 0;
}

TEST(Cx4SaveBlock, RoundTripLayoutAndDamage) {
  LoopRig a;
  a.run(123457);
  a.io(0x6005, 0x66);
  a.io(0x7F62, 0x44);
  const std::vector<uint8_t> block = save_block(a.c());
  ASSERT_EQ(block.size(), 4337u);
  EXPECT_EQ(block[1024 + 5], 0x66);                // data RAM follows program RAM
  EXPECT_EQ(block[1024 + 3072 + 112 + 4 + 2], 0x44);  // vector 2 in the I/O block

  // Load into another chip; both then run on identically.
  LoopRig b;
  ASSERT_TRUE(load_block(b.c(), block));
  EXPECT_EQ(save_block(b.c()), block);
  b.c()->last_master = a.c()->last_master;
  b.master = a.master;
  a.run(5000);
  b.run(5000);
  EXPECT_EQ(save_block(b.c()), save_block(a.c()));

  // A short block is refused by the stream.
  std::vector<uint8_t> cut(block.begin(), block.end() - 1);
  EXPECT_FALSE(load_block(b.c(), cut));

  // The master clock of the last sync travels on its own.
  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  EXPECT_EQ(cx4_saveload_clock(a.c(), &count.s), &count.s);
  EXPECT_EQ(count.position, 8u);
}

TEST(Cx4SaveBlock, RestoredIndexesAndCreditAreBounded) {
  LoopRig a;
  a.run(1000);
  std::vector<uint8_t> block = save_block(a.c());
  uint8_t *io = block.data() + 1024 + 3072 + 112;
  io[41] = 0xFF;                          // cache_page
  io[36] = 0xFF;                          // wait_rom
  memset(io + 56, 0xFF, 2);               // cache_pb
  uint8_t *regs = block.data() + 1024 + 3072;
  regs[0] = regs[1] = 0xFF;               // pb
  memset(regs + 8, 0xFF, 4);              // a
  int64_t credit = INT64_MAX / 2;
  memcpy(block.data() + 4337 - 12, &credit, 8);  // clock
  ASSERT_TRUE(load_block(a.c(), block));
  EXPECT_EQ(a.c()->io.cache_page, 1);
  EXPECT_EQ(a.c()->io.wait_rom, 7);
  EXPECT_EQ(a.c()->io.cache_pb, 0x7FFF);
  EXPECT_EQ(a.c()->r.pb, 0x7FFF);
  EXPECT_EQ(a.c()->r.a, 0xFFFFFFu);
  EXPECT_LE(a.c()->clock, 0);
  // And the chip runs on from there (a bounded sync, inside its arrays).
  a.run(10000);
  EXPECT_GT(a.c()->instructions_executed, 0u);
}

// The board: kind 4 from the header, the window on the console side, the
// vector override while the chip owns the bus, and the cartridge's block.
TEST(Cx4Board, ThroughTheCartridge) {
  testkit::CartFixture f;
  CartBuilder b = CartBuilder::lorom().cart_type(0xF3).maker(0x33).place_rom(0x7FBF, {0x10});
  b.vector(0xFFEA, 0x8123);
  testkit::CapturedOutput captured(testkit::kStderr);
  ASSERT_TRUE(f.load(b.build())) << f.out;
  const std::string err = captured.err();
  EXPECT_NE(err.find("[cx4] data ROM synthesized from closed forms"), std::string::npos) << err;
  Cart *cart = f.cart;
  ASSERT_EQ(cart->kind, kCartCx4);
  ASSERT_NE(cart->cx4, nullptr);
  Cx4 *c = cart->cx4;
  EXPECT_EQ(cx4_firmware_loaded(c), 1);
  EXPECT_EQ(c->cart_rom, cart->rom);
  EXPECT_EQ(cart->sram_size, 0u);

  cart_write(cart, 0x80, 0x6123, 0x5C);
  EXPECT_EQ(cart_read(cart, 0x00, 0x7123), 0x5C);
  EXPECT_EQ(cart_read(cart, 0x40, 0x6123), cart->rom[(0x40 << 15 | 0x6123) & (cart->rom_size - 1)]);
  EXPECT_EQ(cart_read(cart, 0x00, 0x7F5F), 0x00);

  // The native NMI vector, and the chip's vector registers while it owns the bus.
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFEA), 0x23);
  cart_write(cart, 0x00, 0x7F6A, 0x99);
  cart_write(cart, 0x00, 0x7F55, 0);  // suspended: not owning the bus
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFEA), 0x23);
  cart_write(cart, 0x00, 0x7F5D, 0);
  c->io.dma_enable = 1;  // a DMA in progress
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFEA), 0x99);
  EXPECT_EQ(cart_read(cart, 0x80, 0xFFEA), 0x99);
  EXPECT_EQ(cart_read(cart, 0x01, 0xFFEA), cart->rom[0x8000 + 0x7FEA]);
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFC0), cart_read(cart, 0x00, 0x7F40));
  c->io.dma_enable = 0;

  // Accesses bring the chip up to the master clock.
  f.snes.master_clock = 21477272;
  cart_read(cart, 0x00, 0x8000);
  EXPECT_EQ(c->last_master, 21477272u);

  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  cart_saveload(cart, &count.s);
  EXPECT_EQ(count.position, 4337u);
}

}  // namespace
