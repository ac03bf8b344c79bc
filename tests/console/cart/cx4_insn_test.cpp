// CX4 instruction set and data ROM: the operand registers, each instruction
// group with its flags, control flow and the stack, a program end to end,
// the computed data ROM, and the cross-check against a data-ROM image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cart/cx4.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/cx4_rig.h"

namespace {

using testkit::Cx4Rig;
using testkit::cx4_rom_address;

struct Flags {
  int n, z, c, v;
};

struct AluCase {
  const char *name;
  uint32_t a;
  uint16_t word;
  uint32_t reg3;  // regs[3], the register operand ($63) of register forms
  uint32_t want_a;
  Flags want;  // -1: left as it was (the case starts with c = v = 1)
};

void run_alu(const AluCase &k) {
  SCOPED_TRACE(k.name);
  Cx4Rig r;
  Cx4 *c = r.c();
  c->r.a = k.a;
  c->r.regs[3] = k.reg3;
  c->r.c = 1;
  c->r.v = 1;
  cx4_execute(c, k.word);
  EXPECT_EQ(c->r.a, k.want_a) << std::hex << c->r.a;
  if (k.want.n >= 0) {
    EXPECT_EQ(c->r.n, k.want.n);
  }
  if (k.want.z >= 0) {
    EXPECT_EQ(c->r.z, k.want.z);
  }
  EXPECT_EQ(c->r.c, k.want.c < 0 ? 1 : k.want.c);
  EXPECT_EQ(c->r.v, k.want.v < 0 ? 1 : k.want.v);
}

TEST(Cx4Insn, ArithmeticAndFlags) {
  const AluCase cases[] = {
      {"ADD carry out", 0xFFFFFF, 0x8401, 0, 0x000000, {0, 1, 1, 0}},
      {"ADD overflow", 0x7FFFFF, 0x8401, 0, 0x800000, {1, 0, 0, 1}},
      {"ADD a<<8 + reg", 0x000102, 0x8263, 0x000005, 0x010205, {0, 0, 0, 0}},
      {"ADD a<<16 imm", 0x000001, 0x8701, 0, 0x010001, {0, 0, 0, 0}},
      {"ADD a<<1", 0x400000, 0x8500, 0, 0x800000, {1, 0, 0, 0}},
      // Subtractions: carry = no borrow; the overflow flag follows the
      // addition rule, so 5 - 7 sets it.
      {"SUB a - imm borrow", 0x000005, 0x9407, 0, 0xFFFFFE, {1, 0, 0, 1}},
      {"SUB a - reg", 0x000009, 0x9063, 0x000004, 0x000005, {0, 0, 1, 0}},
      {"SUBR imm - a", 0x000002, 0x8C07, 0, 0x000005, {0, 0, 1, 0}},
      {"SUBR reg - a equal", 0x123456, 0x8863, 0x123456, 0x000000, {0, 1, 1, 0}},
      {"CMP a - imm keeps a", 0x000007, 0x5407, 0, 0x000007, {0, 1, 1, 0}},
      {"CMP a<<8 - reg", 0x000001, 0x5263, 0x000200, 0x000001, {1, 0, 0, 1}},
      {"CMPR imm - a", 0x000008, 0x4C07, 0, 0x000008, {1, 0, 0, 1}},
      {"CMPR reg - a", 0x000003, 0x4863, 0x000010, 0x000003, {0, 0, 1, 0}},
      // Logic keeps c and v.
      {"XNOR imm", 0x0F0F0F, 0xA4FF, 0, 0xF0F00F, {1, 0, -1, -1}},
      {"XOR reg", 0x00FF00, 0xA863, 0x00FF00, 0x000000, {0, 1, -1, -1}},
      {"AND a<<8 imm", 0x0000FF, 0xB60F, 0, 0x000000, {0, 1, -1, -1}},
      {"OR imm", 0x800000, 0xBC01, 0, 0x800001, {1, 0, -1, -1}},
      // Shifts: counts up to 24 act, 25 to 31 leave a unchanged.
      {"SHR 4", 0x800000, 0xC404, 0, 0x080000, {0, 0, -1, -1}},
      {"SHR 24 clears", 0x800000, 0xC418, 0, 0x000000, {0, 1, -1, -1}},
      {"SHR 25 leaves", 0x800000, 0xC419, 0, 0x800000, {1, 0, -1, -1}},
      {"SHR by reg & 31 (56 -> 24)", 0x123456, 0xC063, 56, 0x000000, {0, 1, -1, -1}},
      {"ASR 4 negative", 0x800000, 0xCC04, 0, 0xF80000, {1, 0, -1, -1}},
      {"ASR 24 negative", 0x800000, 0xCC18, 0, 0xFFFFFF, {1, 0, -1, -1}},
      {"ASR 24 positive", 0x7FFFFF, 0xCC18, 0, 0x000000, {0, 1, -1, -1}},
      {"ROR 4", 0x000001, 0xD404, 0, 0x100000, {0, 0, -1, -1}},
      {"ROR 24 leaves", 0x123456, 0xD418, 0, 0x123456, {0, 0, -1, -1}},
      {"ROR 0 leaves", 0x923456, 0xD400, 0, 0x923456, {1, 0, -1, -1}},
      {"SHL 1", 0x800001, 0xDC01, 0, 0x000002, {0, 0, -1, -1}},
      {"SHL 24 clears", 0x0000FF, 0xDC18, 0, 0x000000, {0, 1, -1, -1}},
      {"SHL 31 leaves", 0x0000FF, 0xDC1F, 0, 0x0000FF, {0, 0, -1, -1}},
      // Sign extension from bit 7 or 15.
      {"EXT8 negative", 0x123480, 0x5900, 0, 0xFFFF80, {1, 0, -1, -1}},
      {"EXT16 positive", 0x817FFF, 0x5A00, 0, 0x007FFF, {0, 0, -1, -1}},
      {"EXT16 zero", 0x810000, 0x5A00, 0, 0x000000, {0, 1, -1, -1}},
      {"$58 nothing", 0x123480, 0x5800, 0, 0x123480, {-1, -1, -1, -1}},
  };
  for (const AluCase &k : cases) run_alu(k);
}

TEST(Cx4Insn, MovesConstantsAndTheProduct) {
  Cx4Rig r;
  Cx4 *c = r.c();
  Cx4Regs &g = c->r;
  const uint32_t constants[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0x800000, 0x7FFFFF,
                                  0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F, 0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};
  for (int k = 0; k < 16; k++) {
    cx4_execute(c, (uint16_t)(0x6050 + k));  // a = constant k
    EXPECT_EQ(g.a, constants[k]) << k;
  }
  cx4_execute(c, 0x6412);  // a = $12
  EXPECT_EQ(g.a, 0x12u);
  cx4_execute(c, 0x6534);  // bus_data = $34
  cx4_execute(c, 0x66FF);  // mem_addr = $FF
  EXPECT_EQ(g.bus_data, 0x34u);
  EXPECT_EQ(g.mem_addr, 0xFFu);
  cx4_execute(c, 0x6780);  // p = $80
  EXPECT_EQ(g.p, 0x80);
  cx4_execute(c, 0x7D7F);  // high byte of p (7 bits)
  cx4_execute(c, 0x7C01);  // low byte
  EXPECT_EQ(g.p, 0x7F01);
  g.regs[9] = 0xFFFFFF;
  cx4_execute(c, 0x6309);  // p = regs[9] & $7FFF
  EXPECT_EQ(g.p, 0x7FFF);

  // Signed 24 x 24 -> 48; the product's halves as registers $01 and $02.
  g.a = 0xFFFFFE;  // -2
  g.regs[3] = 3;
  cx4_execute(c, 0x9863);
  EXPECT_EQ(g.product, 0xFFFFFFFFFFFAull);
  EXPECT_EQ(cx4_read_register(c, 0x01), 0xFFFFFFu);
  EXPECT_EQ(cx4_read_register(c, 0x02), 0xFFFFFAu);
  g.a = 0xFFFFFF;        // -1
  cx4_execute(c, 0x9CFF);  // unsigned immediate 255
  EXPECT_EQ(g.product, 0xFFFFFFFFFF01ull);
  g.a = 0x123456;
  cx4_execute(c, 0x6002);  // a = product low
  EXPECT_EQ(g.a, 0xFFFF01u);

  // Stores to registers: $E0 writes a, $E1 writes bus_data.
  g.a = 0xABCDEF;
  cx4_execute(c, 0xE065);  // regs[5] = a
  EXPECT_EQ(g.regs[5], 0xABCDEFu);
  cx4_execute(c, 0xE001);  // product bits 24-47 = a
  EXPECT_EQ(g.product >> 24, 0xABCDEFull);
  g.bus_data = 0xFFFFFF;
  cx4_execute(c, 0xE128);  // p = bus_data, 15 bits
  EXPECT_EQ(g.p, 0x7FFF);
  cx4_execute(c, 0xE050);  // constants ignore writes
  EXPECT_EQ(cx4_read_register(c, 0x50), 0u);
  cx4_write_register(c, 0x13, 0x1FFFFFF);  // written values keep 24 bits
  EXPECT_EQ(g.mem_addr, 0xFFFFFFu);
  cx4_execute(c, 0x4000);  // mem_addr + 1 wraps
  EXPECT_EQ(g.mem_addr, 0u);
  EXPECT_EQ(cx4_read_register(c, 0x45), 0u);  // unassigned

  // Exchange and clear.
  g.a = 0x111111;
  g.regs[15] = 0x222222;
  cx4_execute(c, 0xF00F);
  EXPECT_EQ(g.a, 0x222222u);
  EXPECT_EQ(g.regs[15], 0x111111u);
  g.p = 5;
  g.ram_data = 6;
  g.ram_pointer = 7;
  cx4_execute(c, 0xF800);
  EXPECT_EQ(g.a + g.p + g.ram_data + g.ram_pointer, 0u);
}

TEST(Cx4Insn, DataRamBytes) {
  Cx4Rig r;
  Cx4 *c = r.c();
  Cx4Regs &g = c->r;
  for (int i = 0; i < 3072; i++) c->data_ram[i] = (uint8_t)(i ^ (i >> 8));
  g.a = 0x010;
  cx4_execute(c, 0x6800);  // byte 0 of ram_data = data RAM[a]
  g.a = 0x011;
  cx4_execute(c, 0x6900);  // byte 1
  g.ram_pointer = 0x010;
  cx4_execute(c, 0x6E02);  // byte 2 = data RAM[2 + ram_pointer]
  EXPECT_EQ(g.ram_data, (uint32_t)(c->data_ram[0x12] << 16 | c->data_ram[0x11] << 8 | c->data_ram[0x10]));
  const uint32_t before = g.ram_data;
  cx4_execute(c, 0x6F00);  // n = 3: nothing
  EXPECT_EQ(g.ram_data, before);
  // $C00-$FFF reach $800-$BFF.
  g.a = 0xC05;
  cx4_execute(c, 0x6800);
  EXPECT_EQ(g.ram_data & 0xFF, c->data_ram[0x805]);

  g.ram_data = 0xA1B2C3;
  g.a = 0xFFF;
  cx4_execute(c, 0xEA00);  // data RAM[a] = byte 2 -> $BFF
  EXPECT_EQ(c->data_ram[0xBFF], 0xA1);
  g.ram_pointer = 0x100;
  cx4_execute(c, 0xEC20);  // data RAM[$20 + ram_pointer] = byte 0
  EXPECT_EQ(c->data_ram[0x120], 0xC3);
  const uint8_t old = c->data_ram[0x121];
  cx4_execute(c, 0xEF21);  // n = 3: nothing
  EXPECT_EQ(c->data_ram[0x121], old);
}

TEST(Cx4Insn, JumpsCallsSkipsAndTheStack) {
  Cx4Rig r;
  Cx4 *c = r.c();
  Cx4Regs &g = c->r;
  c->io.halt = 0;
  g.pb = 0x0003;
  g.pc = 0x10;
  g.p = 0x0123;
  int64_t clock = c->clock;
  cx4_execute(c, 0x0840);  // JMP $40
  EXPECT_EQ(g.pc, 0x40);
  EXPECT_EQ(g.pb, 0x0003);
  EXPECT_EQ(c->clock, clock - 2);
  cx4_execute(c, 0x0A41);  // far JMP: pb = p
  EXPECT_EQ(g.pb, 0x0123);
  EXPECT_EQ(g.pc, 0x41);

  struct Cond {
    uint16_t base;
    uint8_t *flag;
  } conds[] = {{0x0C00, &g.z}, {0x1000, &g.c}, {0x1400, &g.n}, {0x1800, &g.v}};
  for (const Cond &k : conds) {
    g.z = g.c = g.n = g.v = 0;
    g.pc = 0;
    cx4_execute(c, (uint16_t)(k.base | 0x20));
    EXPECT_EQ(g.pc, 0) << std::hex << k.base;
    *k.flag = 1;
    cx4_execute(c, (uint16_t)(k.base | 0x20));
    EXPECT_EQ(g.pc, 0x20) << std::hex << k.base;
  }

  // SKIP: $24 v, $25 c, $26 z, $27 n; skips when the flag equals bit 0.
  g.z = g.c = g.n = g.v = 0;
  g.c = 1;
  g.pc = 0x30;
  cx4_execute(c, 0x2501);
  EXPECT_EQ(g.pc, 0x31);
  cx4_execute(c, 0x2500);
  EXPECT_EQ(g.pc, 0x31);
  cx4_execute(c, 0x2700);  // n == 0
  EXPECT_EQ(g.pc, 0x32);

  // JSR nine deep: the oldest return address is lost.
  g.pb = 0x0001;
  for (int i = 0; i < 9; i++) {
    g.pc = (uint8_t)(0x80 + i);
    cx4_execute(c, 0x2800);  // JSR $00
  }
  EXPECT_EQ(c->stack[0], 0x000188u);
  EXPECT_EQ(c->stack[7], 0x000181u);
  for (int i = 8; i >= 1; i--) {
    cx4_execute(c, 0x3C00);  // RTS
    EXPECT_EQ(g.pc, 0x80 + i);
    EXPECT_EQ(g.pb, 0x0001);
  }
  cx4_execute(c, 0x3C00);  // empty: bank 0, word 0
  EXPECT_EQ(g.pc, 0);
  EXPECT_EQ(g.pb, 0);
  g.c = 0;
  cx4_execute(c, 0x3000);  // JSR if c: not taken
  EXPECT_EQ(c->stack[0], 0u);
  g.p = 0x55;
  g.c = 1;
  cx4_execute(c, 0x3211);  // far JSR if c
  EXPECT_EQ(g.pb, 0x55);
  EXPECT_EQ(g.pc, 0x11);

  // HALT raises the interrupt request.
  cx4_execute(c, 0xFC00);
  EXPECT_EQ(c->io.halt, 1);
  EXPECT_EQ(cx4_irq_pending(c), 1);
  cx4_irq_acknowledge(c);
  EXPECT_EQ(cx4_irq_pending(c), 0);
}

TEST(Cx4Insn, BusAccessThroughRegisters) {
  Cx4Rig r;
  Cx4 *c = r.c();
  c->io.wait_rom = 2;
  c->r.mem_addr = cx4_rom_address(0x1234);
  cx4_execute(c, 0x602E);  // a = reg $2E: starts a ROM-timed read, gives 0
  EXPECT_EQ(c->r.a, 0u);
  EXPECT_EQ(c->io.bus_pending, 3);
  EXPECT_TRUE(cx4_owns_bus(c));
  const int64_t clock = c->clock;
  cx4_execute(c, 0x1C00);  // WAIT
  EXPECT_EQ(c->clock, clock - 3);
  EXPECT_EQ(c->r.bus_data, r.rom[0x1234]);
  EXPECT_FALSE(cx4_owns_bus(c));

  // A RAM-timed write of bus_data into the data RAM completes with time.
  c->io.wait_ram = 1;
  c->r.mem_addr = 0x006040;
  c->r.bus_data = 0x7E;
  cx4_write_register(c, 0x2F, 0);
  EXPECT_EQ(c->io.bus_pending, 2);
  cx4_advance(c, 1);
  EXPECT_EQ(c->data_ram[0x40], 0);
  cx4_advance(c, 1);
  EXPECT_EQ(c->data_ram[0x40], 0x7E);
}

TEST(Cx4Insn, DataRomReadsAndTheirStatistics) {
  Cx4Rig r;
  Cx4 *c = r.c();
  cx4_execute(c, 0x7401);  // entry 1
  EXPECT_EQ(c->r.rom_data, 0x800000u);
  c->r.a = 0x1101;  // a & $3FF = $101 (257)
  cx4_execute(c, 0x7000);
  EXPECT_EQ(c->r.rom_data, 0x100000u);
  cx4_execute(c, 0x7780);  // entry $380 (896)
  EXPECT_EQ(c->r.rom_data, 0xFFFFFFu);
  cx4_execute(c, 0x7401);
  EXPECT_EQ(cx4_rdrom_hits(c), 4u);
  EXPECT_EQ(cx4_rdrom_distinct(c), 3u);
  EXPECT_EQ(cx4_rdrom_block_hits(c, 0), 2u);
  EXPECT_EQ(cx4_rdrom_block_hits(c, 1), 1u);
  EXPECT_EQ(cx4_rdrom_block_hits(c, 3), 1u);
  EXPECT_EQ(cx4_rdrom_block_hits(c, 4), 0u);
  uint32_t lo = 0, hi = 0;
  cx4_rdrom_index_range(c, &lo, &hi);
  EXPECT_EQ(lo, 1u);
  EXPECT_EQ(hi, 896u);
  cx4_rdrom_index_range(c, nullptr, &hi);

  // Before the table is computed: zeros, and one warning per chip.
  Cx4 *raw = cx4_create(nullptr, 0, nullptr, 0);
  testkit::CapturedOutput captured(testkit::kStderr);
  cx4_execute(raw, 0x7401);
  cx4_execute(raw, 0x7402);
  const std::string err = captured.err();
  EXPECT_EQ(raw->r.rom_data, 0u);
  EXPECT_EQ(err,
            "[cx4] RDROM executed before the HG51B S169 data ROM was initialized \xE2\x80\x94\n[cx4] every result "
            "derived from it will be wrong (reading zeros).\n[cx4] Call cx4_load_firmware() during cartridge "
            "initialization.\n");
  cx4_destroy(raw);
}

// The console CPU hands two 24-bit numbers over in the data RAM, starts a
// program that multiplies them and stores the 48-bit product back, waits
// for the halt and reads the result.
TEST(Cx4Program, MultiplyThroughTheDataRam) {
  Cx4Rig r;
  const std::vector<uint16_t> program = {
      0x6C00, 0x6D01, 0x6E02,  // ram_data = data RAM[0..2]
      0x600C,                  // a = ram_data
      0x6C03, 0x6D04, 0x6E05,  // ram_data = data RAM[3..5]
      0x980C,                  // product = a * ram_data
      0x6002, 0xE00C,          // ram_data = product low
      0xEC06, 0xED07, 0xEE08,  // data RAM[6..8]
      0x6001, 0xE00C,          // ram_data = product high
      0xEC09, 0xED0A, 0xEE0B,  // data RAM[9..11]
      0xFC00,
  };
  r.place(0x2400, program);
  const int32_t x = 0x123456, y = -3;
  r.io24(0x6000, (uint32_t)x);
  r.io24(0x6003, (uint32_t)y & 0xFFFFFF);
  r.start(cx4_rom_address(0x2400));
  EXPECT_EQ(r.io(0x7F5E) & 0x40, 0x40);  // running
  ASSERT_TRUE(r.run_to_halt());
  EXPECT_EQ(r.io(0x7F5E), 0x02);  // halted, i set
  EXPECT_EQ(cx4_irq_pending(r.c()), 1);
  int64_t got = 0;
  for (int i = 5; i >= 0; i--) got = got << 8 | r.io((uint16_t)(0x6006 + i));
  EXPECT_EQ(got, ((int64_t)x * y) & 0xFFFFFFFFFFFF);
  EXPECT_EQ(cx4_instructions_executed(r.c()), program.size());
}

// The data ROM, checked through what defines each block rather than by
// repeating the formulas.
TEST(Cx4DataRom, ComputedTable) {
  Cx4Rig r;
  const uint32_t *t = r.c()->data_rom;
  EXPECT_EQ(t[0], 0xFFFFFFu);
  EXPECT_EQ(t[1], 0x800000u);
  EXPECT_EQ(t[256], 0u);
  EXPECT_EQ(t[257], 0x100000u);
  EXPECT_EQ(t[832], 0x10000u);
  EXPECT_EQ(t[896], 0xFFFFFFu);
  EXPECT_EQ(t[960], 0xB504F3u);
  EXPECT_EQ(t[512], 0u);
  for (uint32_t i = 1; i < 256; i++) {
    // The largest q with q * i <= 2^23.
    EXPECT_LE(t[i] * i, 0x800000u) << i;
    EXPECT_GT((t[i] + 1) * i, 0x800000u) << i;
  }
  for (uint64_t k = 1; k < 256; k++) {
    const uint64_t s = t[256 + k];  // floor(sqrt(k * 2^40))
    EXPECT_LE(s * s, k << 40) << k;
    EXPECT_GT((s + 1) * (s + 1), k << 40) << k;
  }
  for (int i = 1; i < 128; i++) {
    EXPECT_GT(t[512 + i], t[512 + i - 1]) << "sin " << i;
    EXPECT_GT(t[640 + i], t[640 + i - 1]) << "asin " << i;
    EXPECT_GT(t[768 + i], t[768 + i - 1]) << "tan " << i;
    if (i > 1) {
      EXPECT_LT(t[896 + i], t[896 + i - 1]) << "cos " << i;
    }
    if (i == 64) continue;
    // cos x = sin(pi/2 - x), within the rounding of the two angles, and
    // tan = sin / cos where cos is not small.
    EXPECT_NEAR((double)t[896 + i], (double)t[512 + 128 - i], 1.0) << "cos " << i;
    if (i <= 120) {
      EXPECT_NEAR((double)t[768 + i], 65536.0 * t[512 + i] / t[896 + i], 2.0) << "tan " << i;
    }
  }
  // The two fixed entries sit where the formulas would put them: cos and
  // tan of 45 degrees.
  EXPECT_NEAR((double)t[960], std::sqrt(0.5) * 16777216.0, 1.0);
  EXPECT_NEAR((double)t[832], 65536.0 * t[512 + 64] / t[960], 1.0);
  // asin(1/2) is pi/6: a sixth of 2^24.
  EXPECT_NEAR((double)t[640 + 64], 16777216.0 / 6, 1.0);
}

std::vector<uint8_t> image_of(const uint32_t *table) {
  std::vector<uint8_t> img(3072);
  for (int i = 0; i < 1024; i++) {
    img[3 * i] = (uint8_t)table[i];
    img[3 * i + 1] = (uint8_t)(table[i] >> 8);
    img[3 * i + 2] = (uint8_t)(table[i] >> 16);
  }
  return img;
}

TEST(Cx4DataRomFile, SizeMatchAndMismatch) {
  Cx4Rig r;
  Cx4 *c = r.c();
  testkit::TempDir dir;
  const std::vector<uint8_t> good = image_of(c->data_rom);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    int result;
    std::string message;  // with the path in place of @
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0x99);
  std::vector<uint8_t> differs = good;
  differs[3 * 700] ^= 0x01;  // entry 700
  differs[3 * 701 + 2] ^= 0x10;
  const Case cases[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), 0,
       "[cx4] @ is 3071 bytes, expected 3072 \xE2\x80\x94 ignoring\n"},
      {"empty", {}, 0, "[cx4] @ is 0 bytes, expected 3072 \xE2\x80\x94 ignoring\n"},
      {"exact", good, 1, "[cx4] data ROM synthesis VERIFIED bit-exact against @ (1024/1024)\n"},
      {"longer", longer, 1, "[cx4] data ROM synthesis VERIFIED bit-exact against @ (1024/1024)\n"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir.file(std::string(k.name) + ".rom");
    ASSERT_TRUE(testkit::write_file(path, k.bytes));
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(cx4_verify_against_file(c, path.c_str()), k.result);
    std::string want = k.message;
    want.replace(want.find('@'), 1, path);
    EXPECT_EQ(captured.err(), want);
  }
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(cx4_verify_against_file(c, dir.file("missing.rom").c_str()), 0);
  EXPECT_EQ(captured.err(), "");

  // A differing file wins, whole.
  const std::string path = dir.file("differs.rom");
  ASSERT_TRUE(testkit::write_file(path, differs));
  const uint32_t computed700 = c->data_rom[700];
  captured.start(testkit::kStderr);
  EXPECT_EQ(cx4_verify_against_file(c, path.c_str()), 1);
  const std::string err = captured.err();
  char want[256];
  snprintf(want, sizeof(want), "[cx4] 2 of 1024 synthesized entries differ from %s (first at 700:\n[cx4] synth=%#08x file=%#08x)",
           path.c_str(), computed700, computed700 ^ 0x01);
  EXPECT_NE(err.find("\n[cx4] ***  SYNTHESIS MISMATCH  ***\n"), std::string::npos) << err;
  EXPECT_NE(err.find(want), std::string::npos) << err;
  EXPECT_NE(err.find("Trusting the FILE and continuing.\n"), std::string::npos);
  EXPECT_EQ(c->data_rom[700], computed700 ^ 0x01);
  EXPECT_EQ(c->data_rom[701], good[3 * 701] | good[3 * 701 + 1] << 8 | (good[3 * 701 + 2] ^ 0x10) << 16);
}

TEST(Cx4DataRomFile, SearchOrder) {
  testkit::TempDir dir;
  testkit::ScopedCwd cwd(dir.path());
  testkit::ScopedEnv unset("QUELLFORGE_CX4_ROM", nullptr);
  Cx4Rig r;
  const std::vector<uint8_t> good = image_of(r.c()->data_rom);
  std::vector<uint8_t> marked = good;
  marked[0] = 0x00;  // entry 0 differs: tells which file was used

  auto load = [](const char *rom_path) {
    Cx4 *c = cx4_create(nullptr, 0, nullptr, 0);
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(cx4_load_firmware(c, rom_path), 1);
    std::string err = captured.err();
    EXPECT_EQ(cx4_firmware_loaded(c), 1);
    const uint32_t entry0 = c->data_rom[0];
    cx4_destroy(c);
    return std::make_pair(err, entry0);
  };

  auto [none, e0] = load(nullptr);
  EXPECT_EQ(none,
            "[cx4] data ROM synthesized from closed forms (no cx4.rom present to cross-check against; none is "
            "required)\n");
  EXPECT_EQ(e0, 0xFFFFFFu);

  // Next to the cartridge image (a path with a directory part).
  std::filesystem::create_directory("games");
  ASSERT_TRUE(testkit::write_file("games/cx4.rom", marked));
  auto [beside, e1] = load("games/title.sfc");
  EXPECT_NE(beside.find("differ from games/cx4.rom"), std::string::npos) << beside;
  EXPECT_EQ(e1, 0xFFFF00u);

  // A short file does not end the search; the next good one does.
  std::filesystem::create_directory("firmware");
  ASSERT_TRUE(testkit::write_file("cx4.rom", std::vector<uint8_t>(100)));
  ASSERT_TRUE(testkit::write_file("firmware/cx4.rom", good));
  auto [order, e2] = load("games/title.sfc");
  EXPECT_NE(order.find("cx4.rom is 100 bytes"), std::string::npos) << order;
  EXPECT_NE(order.find("VERIFIED bit-exact against firmware/cx4.rom"), std::string::npos) << order;
  EXPECT_EQ(e2, 0xFFFFFFu);

  // The environment variable comes first.
  ASSERT_TRUE(testkit::write_file("elsewhere.bin", marked));
  testkit::ScopedEnv env("QUELLFORGE_CX4_ROM", "elsewhere.bin");
  auto [first, e3] = load(nullptr);
  EXPECT_EQ(first.find("cx4.rom is 100 bytes"), std::string::npos) << first;
  EXPECT_NE(first.find("differ from elsewhere.bin"), std::string::npos) << first;
  EXPECT_EQ(e3, 0xFFFF00u);
}

// Only the player's own data ROM can confirm the computed table entry by
// entry; without it this check is skipped.
TEST(Cx4DataRomFile, ComputedTableMatchesThePlayersFile) {
  const char *path = getenv("QUELLFORGE_CX4_ROM");
  if (!path || !path[0] || !std::filesystem::exists(path))
    GTEST_SKIP() << "cx4.rom (the player's 3,072-byte CX4 data ROM) not given: set QUELLFORGE_CX4_ROM to its path";
  Cx4Rig r;
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(cx4_verify_against_file(r.c(), path), 1);
  const std::string err = captured.err();
  EXPECT_NE(err.find("VERIFIED bit-exact"), std::string::npos) << err;
}

}  // namespace
