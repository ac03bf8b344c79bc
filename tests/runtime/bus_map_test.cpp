// Address map of the memory bus of translated code: work RAM and its low
// mirror, battery RAM by board, the LoROM open window, ROM and its
// pointers, the speed map and the open-bus byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "console/audio/apu_sync.h"
#include "console/cpu/snes_cpu.h"
#include "runtime/cpu_bus.h"
#include "support/bus_console.h"
#include "support/cart_fixture.h"

namespace {

using testkit::BusConsoleTest;
using testkit::CartBuilder;

// The fixture adds nothing of its own; every test built on it calls start with a cartridge image
// before it touches cpu, cart or image.
class BusMapTest : public BusConsoleTest {};

// g_ram holds both work RAM banks in one flat array, $7E at 0 and $7F at 0x10000. A word at $FFFF
// must not run on through that array: its high byte comes from offset $0000 of the same bank. So
// $7E:FFFF reads 0x11 then 0x22, giving 0x2211, and the 0x33 stored at 0x10000 must not show up.
TEST_F(BusMapTest, WorkRamWordsWrapWithinTheirBank) {
  start(CartBuilder::dsp_hirom());
  g_ram[0xFFFF] = 0x11, g_ram[0x0000] = 0x22, g_ram[0x10000] = 0x33;
  g_ram[0x1FFFF] = 0x44;
  EXPECT_EQ(cpu_read16(cpu, 0x7E, 0xFFFF), 0x2211);
  // The high byte is moved last, so it is the one left on the open bus.
  EXPECT_EQ(cpu->open_bus, 0x22);
  EXPECT_EQ(cpu_read16(cpu, 0x7F, 0xFFFF), 0x3344);

  cpu_write16(cpu, 0x7F, 0xFFFF, 0xBBAA);
  EXPECT_EQ(g_ram[0x1FFFF], 0xAA);
  EXPECT_EQ(g_ram[0x10000], 0xBB);
  EXPECT_EQ(g_ram[0x00000], 0x22);  // bank $7E untouched
  EXPECT_EQ(cpu->open_bus, 0xBB);
}

TEST_F(BusMapTest, LowMirrorEndsAtRegister2000) {
  start(CartBuilder::dsp_hirom());
  g_ram[0x1FFF] = 0xAB;
  g_ram[0x2000] = 0xCD;  // $7E:2000, not reachable through the low mirror
  // The high byte is register $2000: open bus, the low byte just read.
  EXPECT_EQ(cpu_read16(cpu, 0x00, 0x1FFF), 0xABAB);
  // Both bytes still lie inside the mirror here: 0 from $1FFE and 0xAB from $1FFF.
  EXPECT_EQ(cpu_read16(cpu, 0xBF, 0x1FFE), 0xAB00);

  // Only the low byte 0x66 lands in RAM. The high byte 0x55 goes to register $2000, so $7E:2000
  // keeps 0xCD, yet the open bus still ends up holding 0x55.
  cpu_write16(cpu, 0x80, 0x1FFF, 0x5566);
  EXPECT_EQ(g_ram[0x1FFF], 0x66);
  EXPECT_EQ(g_ram[0x2000], 0xCD);
  EXPECT_EQ(cpu->open_bus, 0x55);

  g_ram[0x0123] = 0x77;
  // These are the edges of the two bank ranges that carry the mirror, $00 to $3F and $80 to $BF.
  for (uint8_t bank : {0x00, 0x3F, 0x80, 0xBF}) EXPECT_EQ(cpu_read8(cpu, bank, 0x0123), 0x77) << (int)bank;
  EXPECT_NE(cpu_read8(cpu, 0x40, 0x0123), 0x77);  // cartridge space
}

TEST_F(BusMapTest, LoRomLeavesTheOpenBusAt6000) {
  start(CartBuilder::lorom());
  // The byte is seeded by hand so that the reads below can be told apart from real data. Neither
  // half of the word read moves a new byte, which is why 0x5A appears twice.
  cpu->open_bus = 0x5A;
  EXPECT_EQ(cpu_read8(cpu, 0x00, 0x6000), 0x5A);
  EXPECT_EQ(cpu->open_bus, 0x5A);
  EXPECT_EQ(cpu_read16(cpu, 0x80, 0x7000), 0x5A5A);
  EXPECT_EQ(cpu->open_bus, 0x5A);
}

// One address and the battery RAM offset expected for it; -1 means that no battery RAM answers
// there.
struct SramCase {
  uint8_t bank;
  uint16_t addr;
  int32_t offset;
};

TEST_F(BusMapTest, BatteryRamOffsetsByBoard) {
  // The window spans $6000 to $7FFF and the offset is the address less $6000, so $20:7FFF gives
  // 0x1FFF. The -1 rows step just outside it: banks $40 and $00, then $5FFF and $8000.
  const SramCase dsp[] = {
      {0x30, 0x6002, 0x0002}, {0xB0, 0x6002, 0x0002}, {0x20, 0x7FFF, 0x1FFF}, {0x3F, 0x6000, 0x0000},
      {0x40, 0x6002, -1},     {0x00, 0x6002, -1},     {0x30, 0x5FFF, -1},     {0x30, 0x8000, -1},
  };
  // The header's size byte is a power of two in KiB: 1 << 3 is 8 and 1 << 5 is 32.
  start(CartBuilder::dsp_hirom().ram_size_byte(3));  // 8 KiB
  for (const SramCase &c : dsp) EXPECT_EQ(cpu_sram_offset(c.bank, c.addr), c.offset) << std::hex << (int)c.bank << ":" << c.addr;
  start(CartBuilder::dsp_hirom().ram_size_byte(5));  // 32 KiB: the window still shows 8 KiB of it
  EXPECT_EQ(cpu_sram_offset(0x30, 0x7FFF), 0x1FFF);

  // Here the RAM fills the lower half of banks $70 to $7D, and 8 KiB repeats within it: 0x7FFF &
  // 0x1FFF is 0x1FFF. Bank $7E is excluded because work RAM starts there.
  const SramCase lorom[] = {
      {0x70, 0x0002, 0x0002}, {0xF0, 0x0010, 0x0010}, {0x7D, 0x7FFF, 0x1FFF}, {0x70, 0x8000, -1},
      {0x6F, 0x0000, -1},     {0x7E, 0x0000, -1},
  };
  start(CartBuilder::lorom().ram_size_byte(3).cart_type(0x02));
  for (const SramCase &c : lorom) EXPECT_EQ(cpu_sram_offset(c.bank, c.addr), c.offset) << std::hex << (int)c.bank << ":" << c.addr;

  // Unlike the DSP board, this one also answers in bank $00.
  const SramCase hirom[] = {
      {0x20, 0x6005, 0x0005}, {0xA1, 0x7000, 0x1000}, {0x00, 0x6000, 0x0000}, {0x40, 0x6000, -1},
  };
  start(CartBuilder::hirom().ram_size_byte(3).cart_type(0x02));
  for (const SramCase &c : hirom) EXPECT_EQ(cpu_sram_offset(c.bank, c.addr), c.offset) << std::hex << (int)c.bank << ":" << c.addr;
}

TEST_F(BusMapTest, BatteryRamThroughTheBus) {
  start(CartBuilder::dsp_hirom().ram_size_byte(3));
  cpu_write16(cpu, 0x30, 0x6002, 0xBEEF);
  EXPECT_EQ(g_sram[2], 0xEF);
  EXPECT_EQ(g_sram[3], 0xBE);
  EXPECT_EQ(cpu_read16(cpu, 0x30, 0x6002), 0xBEEF);
  EXPECT_EQ(cpu_read8(cpu, 0xB0, 0x6003), 0xBE);
  // A word at the window's end takes its high byte from ROM.
  g_sram[0x1FFF] = 0x12;
  // The mask reduces a bus address to an offset in the 512 KiB image: 0x308000 & 0x7FFFF is
  // 0x8000.
  EXPECT_EQ(cpu_read16(cpu, 0x30, 0x7FFF), 0x12 | image[0x308000 & 0x7FFFF] << 8);
  // The two halves part ways: 0x34 is stored at the last RAM offset and 0x99 is dropped at the ROM
  // address $30:8000.
  cpu_write16(cpu, 0x30, 0x7FFF, 0x9934);  // the ROM byte stays
  EXPECT_EQ(g_sram[0x1FFF], 0x34);
  EXPECT_EQ(cart->rom[0x308000 & 0x7FFFF], image[0x308000 & 0x7FFFF]);
}

// The same address gives offset 2 while the console exists, as the board table above shows, so -1
// here comes from freeing it.
TEST_F(BusMapTest, NoBatteryRamWithoutConsole) {
  start(CartBuilder::dsp_hirom().ram_size_byte(3));
  snes_free(g_snes);
  EXPECT_EQ(cpu_sram_offset(0x30, 0x6002), -1);
}

TEST_F(BusMapTest, RomReadsAndDroppedStores) {
  CartBuilder b = CartBuilder::dsp_hirom();
  // Byte 0 is set after the pattern, which would otherwise overwrite it. The word read at the
  // image's end below must wrap round to this byte.
  testkit::fill_pattern(b).rom()[0] = 0xA5;
  start(b);
  EXPECT_EQ(cpu_read8(cpu, 0xC0, 0x1234), image[0x1234]);
  EXPECT_EQ(cpu_read8(cpu, 0x00, 0x9000), image[0x9000]);
  EXPECT_EQ(cpu->open_bus, image[0x9000]);
  // Across a bank end the high byte is the next byte of the image; at the
  // image's end it is the first.
  EXPECT_EQ(cpu_read16(cpu, 0xC0, 0xFFFF), image[0xFFFF] | image[0x10000] << 8);
  // $C7:FFFF is offset 0x7FFFF, the last byte of the image.
  EXPECT_EQ(cpu_read16(cpu, 0xC7, 0xFFFF), image[0x7FFFF] | image[0] << 8);
  uint8_t before = cart->rom[0x1234];
  // The complement differs from the old byte in every bit, so a store that got through could not
  // go unnoticed. The word store after it reaches $1234 with its high byte.
  cpu_write8(cpu, 0xC0, 0x1234, (uint8_t)~before);
  cpu_write16(cpu, 0xC0, 0x1233, 0);
  EXPECT_EQ(cart->rom[0x1234], before);
  EXPECT_EQ(RomPtr(0xC01234), cart->rom + 0x1234);
  EXPECT_EQ(SnesRomPtr(0x808000), cart->rom + 0x8000);
}

// The address is noted as bank << 16 | address, whether or not anything answers there. A word
// access leaves the address of its first byte, $7E0100, not that of its second.
TEST_F(BusMapTest, EveryAccessNotesTheBusAddress) {
  start(CartBuilder::dsp_hirom());
  cpu_read8(cpu, 0x12, 0x3456);
  EXPECT_EQ(cart->cpu_bus_addr, 0x123456u);
  cpu_write16(cpu, 0x7E, 0x0100, 1);
  EXPECT_EQ(cart->cpu_bus_addr, 0x7E0100u);
}

// A failed lookup gives callers g_rom instead of null, and leaves its trace in g_fail.
TEST_F(BusMapTest, UnresolvableRomPointerGivesTheFirstRomByte) {
  start(CartBuilder::dsp_hirom());
  // Bank $00 $6000 is the DSP-1 window: no ROM byte there.
  EXPECT_EQ(RomPtr(0x006000), g_rom);
  EXPECT_EQ(cpu_read16(cpu, 0x7E, 0x0000), 0);  // work RAM never asks for a pointer
  EXPECT_EQ(g_fail, 1);
}

// The report switch is read once, so each case runs in a fresh process.
TEST_F(BusMapTest, UnresolvableRomPointerIsReportedOnceWhenAsked) {
  // In this style GoogleTest starts the test program anew for the child, so a switch value already
  // read by an earlier test cannot carry over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  start(CartBuilder::dsp_hirom());
  // The environment variable is set before the child's first RomPtr call. The "<" and ">" markers
  // enclose two failing lookups, and the pattern allows just one report between them, with PB, DB
  // and S taken from g_cpu. The exit code carries the check of the fallback byte back to the
  // parent.
  EXPECT_EXIT(
      {
        g_fail = 0;
        setenv("QUELLFORGE_OFFRAILS_STDERR", "1", 1);
        g_cpu.pb = 0x80;
        g_cpu.db = 0x7E;
        g_cpu.s = 0x01F3;
        fprintf(stderr, "<");
        RomPtr(0x7E1234);  // reported even though the bank is work RAM
        RomPtr(0x006000);  // later ones are silent
        fprintf(stderr, ">");
        exit(*RomPtr(0x006000) == image[0] ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      // \S rather than a bracket class: GoogleTest's own regex on Windows has none.
      "<\\[off-rails-romptr\\] addr=\\$7E1234 PB=\\$80 DB=\\$7E S=\\$01F3 func=\\S+ interp=\\$000000\n>");
}

TEST_F(BusMapTest, UnresolvableRomPointerIsSilentWhenTheSwitchIsZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  start(CartBuilder::dsp_hirom());
  // The variable is present but "0", so its value decides, not its presence. Silence covers only
  // the message: g_fail must still become 1, which the exit code reports.
  EXPECT_EXIT(
      {
        g_fail = 0;
        setenv("QUELLFORGE_OFFRAILS_STDERR", "0", 1);
        fprintf(stderr, "<");
        RomPtr(0x006000);
        fprintf(stderr, ">");
        exit(g_fail == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "<>");
}

// A plain TEST, since this case needs no console at all. With g_rom null as well, the usual
// fallback to the first ROM byte is gone, and RomPtr must still return something readable that
// holds 0.
TEST(BusWithoutCartridge, RomPointerIsNeverNull) {
  ASSERT_EQ(g_snes, nullptr);
  uint8_t *saved = g_rom;
  g_rom = nullptr;
  uint8_t *p = RomPtr(0x008000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 0);
  g_rom = saved;
}

TEST_F(BusMapTest, RegionSpeeds) {
  start(CartBuilder::dsp_hirom());
  // Master clocks expected for one byte access. MEMSEL speeds up only ROM at $80:8000 and above,
  // from 8 to 6; $80:4000 stays at 12 and work RAM at 8. Pairs such as $41FF and $4200 pin the
  // region borders.
  struct Case {
    uint32_t addr;
    uint32_t slow, fast;  // MEMSEL 0, MEMSEL 1
  } cases[] = {
      {0x004000, 12, 12}, {0x0041FF, 12, 12}, {0x004200, 6, 6}, {0x005FFF, 6, 6},   {0x002000, 6, 6},
      {0x003FFF, 6, 6},   {0x001FFF, 8, 8},   {0x006000, 8, 8}, {0x008000, 8, 8},   {0x3FFFFF, 8, 8},
      {0x808000, 8, 6},   {0xBFFFFF, 8, 6},   {0x804000, 12, 12}, {0xC00000, 8, 6}, {0x7E0000, 8, 8},
      {0x400000, 8, 8},
  };
  for (const Case &c : cases) {
    g_memsel = 0;
    EXPECT_EQ(cpu_region_speed(c.addr), c.slow) << std::hex << c.addr;
    g_memsel = 1;
    EXPECT_EQ(cpu_region_speed(c.addr), c.fast) << std::hex << c.addr;
  }
}

TEST_F(BusMapTest, PacedAccessesAddTheirAccessTime) {
  start(CartBuilder::dsp_hirom());
  uint64_t m = cpu->master;
  cpu_read8_paced(cpu, 0x00, 0x4000);
  EXPECT_EQ(cpu->master - m, 12u);
  m = cpu->master;
  // Each byte is charged at its own address, 12 + 6, not twice the speed of the first.
  cpu_read16_paced(cpu, 0x00, 0x41FF);  // $41FF slow, $4200 fast
  EXPECT_EQ(cpu->master - m, 18u);
  m = cpu->master;
  // Two work RAM bytes at 8 clocks each.
  cpu_write16_paced(cpu, 0x7E, 0x0010, 1);
  EXPECT_EQ(cpu->master - m, 16u);
  EXPECT_EQ(g_ram[0x10], 1);
}

TEST_F(BusMapTest, RegisterAccessesFeedThePacingEstimates) {
  start(CartBuilder::dsp_hirom());
  // The expected growth of both estimates for one access. The charge is 256 per access, not per
  // byte, so a word costs the same as a byte. Audio ports feed both estimates, other registers
  // only the main one, and memory neither.
  struct Case {
    const char *what;
    void (*access)(CpuState *);
    uint64_t main, apu;
  } cases[] = {
      {"audio port byte", [](CpuState *c) { cpu_read8(c, 0, 0x2140); }, 256, 256},
      {"audio port word", [](CpuState *c) { cpu_read16(c, 0, 0x2141); }, 256, 256},
      {"audio port store", [](CpuState *c) { cpu_write16(c, 0x80, 0x2142, 0); }, 256, 256},
      {"PPU register", [](CpuState *c) { cpu_read8(c, 0, 0x213F); }, 256, 0},
      {"CPU register word", [](CpuState *c) { cpu_write16(c, 0, 0x4202, 0); }, 256, 0},
      {"work RAM", [](CpuState *c) { cpu_read16(c, 0, 0x0100); }, 0, 0},
      {"ROM", [](CpuState *c) { cpu_read8(c, 0, 0x8000); }, 0, 0},
  };
  for (const Case &c : cases) {
    // Both estimates are running totals shared by all rows, so only the differences count.
    uint64_t main0 = g_main_cpu_cycles_estimate, apu0 = g_apu_pace_cycles_estimate;
    c.access(cpu);
    EXPECT_EQ(g_main_cpu_cycles_estimate - main0, c.main) << c.what;
    EXPECT_EQ(g_apu_pace_cycles_estimate - apu0, c.apu) << c.what;
  }
}

// ---- Work-RAM store observers ----

std::vector<std::pair<uint16_t, uint32_t>> s_stage_calls;
// Records each call in order, so the test can check the number of calls as well as their
// arguments.
void stage_hook(uint16_t addr, uint32_t pc) { s_stage_calls.push_back({addr, pc}); }

// A word store counts when either of its bytes falls in the window, and it makes one call, not
// two: $1E71 is seen because its high byte lands on $1E72, while the byte store to $1E71 is not.
TEST_F(BusMapTest, StageWindowHookSeesStoresTo1E72Through1E79) {
  start(CartBuilder::dsp_hirom());
  cpu_set_stage_window_store_hook(stage_hook);
  s_stage_calls.clear();
  cpu_write8(cpu, 0x7E, 0x1E72, 1);
  cpu_write8(cpu, 0x00, 0x1E79, 1);
  cpu_write8(cpu, 0x7E, 0x1E71, 1);
  cpu_write8(cpu, 0x7F, 0x1E75, 1);  // bank $7F is another address
  cpu_write16(cpu, 0x80, 0x1E71, 1);
  cpu_write16(cpu, 0x7E, 0x1E74, 1);
  cpu_write16(cpu, 0x7E, 0x1E78, 1);
  cpu_write16(cpu, 0x7E, 0x1E7A, 1);
  // The hook outlives the test unless it is removed. The store that follows must add no call.
  cpu_set_stage_window_store_hook(nullptr);
  cpu_write8(cpu, 0x7E, 0x1E72, 1);
  // For the three words the expected addresses are $1E71 for a store at $1E71, $1E75 for $1E74 and
  // $1E79 for $1E78: the start address with bit 0 set.
  std::vector<std::pair<uint16_t, uint32_t>> want = {{0x1E72, 0}, {0x1E79, 0}, {0x1E71, 0}, {0x1E75, 0}, {0x1E79, 0}};
  EXPECT_EQ(s_stage_calls, want);
}

TEST_F(BusMapTest, OpenBusFollowsTheLastByteMoved) {
  start(CartBuilder::dsp_hirom());
  g_ram[0x0100] = 0x12, g_ram[0x0101] = 0x34;
  cpu_read16(cpu, 0, 0x0100);
  EXPECT_EQ(cpu->open_bus, 0x34);
  cpu_read8(cpu, 0, 0x0100);
  EXPECT_EQ(cpu->open_bus, 0x12);
  cpu_write8(cpu, 0xC0, 0x0000, 0x99);  // dropped, but it crossed the bus
  EXPECT_EQ(cpu->open_bus, 0x99);
  // The high byte 0xA1 goes last and stays on the bus; the two unanswered reads below depend on
  // it.
  cpu_write16(cpu, 0, 0x0200, 0xA1B2);
  EXPECT_EQ(cpu->open_bus, 0xA1);
  // Where nothing answers the open-bus byte is returned and kept.
  EXPECT_EQ(cpu_read8(cpu, 0, 0x2000), 0xA1);
  EXPECT_EQ(cpu_read16(cpu, 0, 0x5000), 0xA1A1);
}

TEST_F(BusMapTest, PointerHelpersResolveIntoWorkRamAndRom) {
  start(CartBuilder::dsp_hirom());
  // Pointers are stored low byte, high byte, bank. This one is $7EFFF0, and adding 0x20 gives
  // $7F0010, which is offset 0x10010 in g_ram.
  const uint8_t into_wram[3] = {0xF0, 0xFF, 0x7E};
  EXPECT_EQ(IndirPtr_Slow(into_wram, 0x0020), g_ram + 0x10010);  // carries into bank $7F
  const uint8_t low_mirror[3] = {0x00, 0x01, 0x80};
  EXPECT_EQ(IndirPtr_Slow(low_mirror, 0x0002), g_ram + 0x0102);
  // $C19000 + 0x10 is $C19010, ROM offset 0x19010.
  const uint8_t rom[3] = {0x00, 0x90, 0xC1};
  EXPECT_EQ(IndirPtr_Slow(rom, 0x10), cart->rom + 0x19010);
  // Only a 16-bit pointer, $2000, is stored here; the bank comes from g_snes_cpu->db, set next,
  // which makes the target $7E:2005.
  g_ram[0x40] = 0x00, g_ram[0x41] = 0x20;
  g_snes_cpu->db = 0x7E;
  EXPECT_EQ(IndirPtrDB(0x40, 0x0005), g_ram + 0x2005);
  // The fourth byte stays zero and ends the string for the comparison.
  uint8_t dst[4] = {};
  MemCpy(dst, "abc", 3);
  EXPECT_STREQ((const char *)dst, "abc");
}

}  // namespace
