// 65816 instruction execution: addressing and wrap rules, added cycles, bus
// access order, decimal arithmetic and the instructions with rules of their own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "console/cpu/alu65816.h"
#include "console/cpu/interp816.h"
#include "support/flat_bus.h"

namespace testkit {
inline void PrintTo(const BusAccess &a, std::ostream *os) {
  char buf[80];
  snprintf(buf, sizeof buf, "%c $%06X/$%06X=%04X hf=%d", a.kind, a.adr, a.adr_hi, a.value, a.high_first);
  *os << buf;
}
}  // namespace testkit

namespace {

using testkit::BusAccess;
using Log = std::vector<BusAccess>;

BusAccess r(uint32_t adr, uint8_t v) { return {'r', adr, 0, v, 0}; }
BusAccess w(uint32_t adr, uint8_t v) { return {'w', adr, 0, v, 0}; }
BusAccess R(uint32_t lo, uint32_t hi, uint16_t v) { return {'R', lo, hi, v, 0}; }
BusAccess W(uint32_t lo, uint32_t hi, uint16_t v, int high_first) { return {'W', lo, hi, v, high_first}; }

class Exec816 : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(&cpu);
    native(true, true);
  }
  void words(bool on) { bus.attach(&cpu, on); }
  // Native mode with the given widths; S in bank 0 away from everything else.
  void native(bool m8, bool x8) {
    cpu.e = 0;
    interp816_setFlags(&cpu, (uint8_t)((m8 ? 0x20 : 0) | (x8 ? 0x10 : 0)));
    cpu.s = 0x1FF0;
  }
  void emulation() {
    cpu.e = 1;
    interp816_setFlags(&cpu, 0x30);
  }
  // Places code at bank:adr and points PB:PC at it.
  void code(uint32_t at, std::initializer_list<uint8_t> bytes) {
    bus.put(at, bytes);
    cpu.pb = (uint8_t)(at >> 16);
    cpu.pc = (uint16_t)at;
  }
  int step() {
    bus.log.clear();
    return interp816_runOpcode(&cpu);
  }
  // The log without the instruction-stream reads (program bank accesses
  // below the instruction's end are not data for these tests).
  Log data_accesses(uint32_t code_start, uint32_t code_len) {
    Log out;
    for (auto &a : bus.log)
      if (!(a.kind == 'r' && a.adr >= code_start && a.adr < code_start + code_len)) out.push_back(a);
    return out;
  }
  testkit::FlatBus bus;
  InterpCpu cpu{};
};

// ---- effective addresses and added cycles ----

struct AddrCase {
  const char *name;
  bool emu, m8, x8;
  uint16_t d, s, x, y;
  uint8_t db;
  std::vector<uint8_t> insn;                             // at $00:8000
  std::vector<std::pair<uint32_t, uint16_t>> pointers;  // little-endian words placed first
  uint32_t data;                                        // where the operand must be read
  int cycles;
};

TEST_F(Exec816, EffectiveAddressesWrapAndChargeAsSpecified) {
  const AddrCase cases[] = {
      {"abs,X carries into the next bank", false, true, true, 0, 0x1FF0, 2, 0, 0x7E, {0xBD, 0xFF, 0xFF}, {}, 0x7F0001, 5},
      {"abs,X no page change", false, true, true, 0, 0x1FF0, 2, 0, 0x7E, {0xBD, 0x10, 0x20}, {}, 0x7E2012, 4},
      {"abs,X read with 16-bit X in the same page", false, true, false, 0, 0x1FF0, 0x0001, 0, 0x01, {0xBD, 0x00, 0x20}, {}, 0x012001, 4},
      {"abs,Y crossing", false, true, true, 0, 0x1FF0, 0, 0x10, 0x02, {0xB9, 0xF8, 0x30}, {}, 0x023108, 5},
      {"al,X wraps at 24 bits", false, true, true, 0, 0x1FF0, 3, 0, 0, {0xBF, 0xFE, 0xFF, 0xFF}, {}, 0x000001, 5},
      {"direct with D low byte zero", false, true, true, 0x1200, 0x1FF0, 0, 0, 0x55, {0xA5, 0x34}, {}, 0x001234, 3},
      {"direct with D low byte set", false, true, true, 0x1201, 0x1FF0, 0, 0, 0x55, {0xA5, 0x34}, {}, 0x001235, 4},
      {"direct wraps in bank 0", false, true, true, 0xFFF0, 0x1FF0, 0, 0, 0x55, {0xA5, 0x20}, {}, 0x000010, 4},
      {"d,X in emulation leaves page $01", true, true, true, 0x0100, 0x01F0, 5, 0, 0x00, {0xB5, 0xFF}, {}, 0x000204, 4},
      {"d,X 16-bit X wraps in bank 0", false, true, false, 0xFF00, 0x1FF0, 0x0180, 0, 0x44, {0xB5, 0x90}, {}, 0x000110, 4},
      {"d,S", false, true, true, 0, 0x01F0, 0, 0, 0x44, {0xA3, 0x20}, {}, 0x000210, 4},
      {"(d) pointer in bank 0, data in DB", false, true, true, 0x0300, 0x1FF0, 0, 0, 0x7E, {0xB2, 0x10}, {{0x0310, 0x4321}}, 0x7E4321, 5},
      {"(d) pointer straddles $FFFF", false, true, true, 0xFFFF, 0x1FF0, 0, 0, 0x12, {0xB2, 0x00}, {{0xFFFF, 0xAB00}}, 0x12AB00, 6},
      {"(d,X)", false, true, true, 0x0400, 0x1FF0, 0x04, 0, 0x03, {0xA1, 0x10}, {{0x0414, 0x8888}}, 0x038888, 6},
      {"(d),Y with D = $0001, no crossing", false, true, true, 0x0001, 0x1FF0, 0, 2, 0x05, {0xB1, 0x0F}, {{0x0010, 0x4000}}, 0x054002, 6},
      {"(d),Y crossing into next bank", false, true, true, 0, 0x1FF0, 0, 0x20, 0x05, {0xB1, 0x40}, {{0x0040, 0xFFF0}}, 0x060010, 6},
      {"[d],Y", false, true, false, 0, 0x1FF0, 0, 0x0100, 0, {0xB7, 0x50}, {{0x0050, 0xFF80}, {0x0052, 0x0009}}, 0x0A0080, 6},
      {"[d] bank byte masked in bank 0", false, true, true, 0xFFFE, 0x1FF0, 0, 0, 0, {0xA7, 0x00}, {{0xFFFE, 0x2345}, {0x0000, 0x0067}}, 0x672345, 7},
      {"(d,S),Y", false, true, true, 0, 0x0200, 0, 0x10, 0x7F, {0xB3, 0x05}, {{0x0205, 0xFFF8}}, 0x800008, 7},
  };
  for (const AddrCase &k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    if (k.emu)
      emulation();
    else
      native(k.m8, k.x8);
    cpu.d = k.d;
    cpu.s = k.s;
    cpu.x = k.x;
    cpu.y = k.y;
    cpu.db = k.db;
    for (auto &[adr, v] : k.pointers) {
      bus.at(adr) = (uint8_t)v;
      bus.at((adr & 0xFF0000) | ((adr + 1) & 0xFFFF)) = (uint8_t)(v >> 8);
    }
    bus.put(0x8000, k.insn);
    cpu.pb = 0;
    cpu.pc = 0x8000;
    bus.at(k.data) = 0x5A;
    EXPECT_EQ(step(), k.cycles);
    EXPECT_EQ(cpu.a & 0xFF, 0x5A);
    ASSERT_FALSE(bus.log.empty());
    EXPECT_EQ(bus.log.back(), r(k.data, 0x5A));
    EXPECT_EQ(cpu.pc, 0x8000 + k.insn.size());
    bus.at(k.data) = 0;
    for (auto &[adr, v] : k.pointers) {
      bus.at(adr) = 0;
      bus.at((adr & 0xFF0000) | ((adr + 1) & 0xFFFF)) = 0;
    }
    bus.at(0) = 0;
  }
}

TEST_F(Exec816, IndexedStoresChargeForSixteenBitIndexesAndCrossings) {
  struct Case {
    bool x8;
    uint16_t x;
    uint16_t base;
    int cycles;
  } cases[] = {
      {true, 0x01, 0x2000, 5},    // base count only
      {true, 0x10, 0x20F8, 6},    // page crossed
      {false, 0x01, 0x2000, 6},   // 16-bit index
      {false, 0x10, 0x20F8, 6},   // both: still one cycle
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "x8=" << k.x8 << " base=" << k.base);
    native(true, k.x8);
    cpu.x = k.x;
    cpu.db = 0x01;
    code(0x8000, {0x9D, (uint8_t)k.base, (uint8_t)(k.base >> 8)});  // STA abs,X
    cpu.a = 0x77;
    EXPECT_EQ(step(), k.cycles);
    EXPECT_EQ(bus.log.back(), w(0x010000u + k.base + k.x, 0x77));
  }
}

// ---- 16-bit data through the word callbacks or as two bytes ----

TEST_F(Exec816, SixteenBitLoadReadsLowThenHighAcrossTheBankOrAsOneWord) {
  for (bool with_words : {false, true}) {
    SCOPED_TRACE(with_words);
    words(with_words);
    native(false, true);
    cpu.db = 0x7E;
    bus.at(0x7EFFFF) = 0x34;
    bus.at(0x7F0000) = 0x12;
    code(0x8000, {0xAD, 0xFF, 0xFF});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(cpu.a, 0x1234);
    Log want = with_words ? Log{R(0x7EFFFF, 0x7F0000, 0x1234)} : Log{r(0x7EFFFF, 0x34), r(0x7F0000, 0x12)};
    EXPECT_EQ(data_accesses(0x8000, 3), want);
  }
}

TEST_F(Exec816, WordCallbackThatDeclinesFallsBackToBytes) {
  words(true);
  bus.accept_words = false;
  native(false, true);
  code(0x8000, {0x8D, 0x00, 0x30});  // STA $3000
  cpu.a = 0xBEEF;
  step();
  EXPECT_EQ(data_accesses(0x8000, 3), (Log{w(0x3000, 0xEF), w(0x3001, 0xBE)}));
}

TEST_F(Exec816, SixteenBitStoreWritesLowFirstAndReadModifyWriteWritesHighFirst) {
  for (bool with_words : {false, true}) {
    SCOPED_TRACE(with_words);
    words(with_words);
    native(false, true);
    cpu.a = 0xBEEF;
    code(0x8000, {0x8D, 0x00, 0x30});  // STA $3000
    EXPECT_EQ(step(), 5);
    Log store = with_words ? Log{W(0x3000, 0x3001, 0xBEEF, 0)} : Log{w(0x3000, 0xEF), w(0x3001, 0xBE)};
    EXPECT_EQ(data_accesses(0x8000, 3), store);

    // INC $10 with D low byte set: 5 + 2 (16-bit read-modify-write) + 1.
    cpu.d = 0x0001;
    bus.put(0x0011, {0xFF, 0x00});
    code(0x8100, {0xE6, 0x10});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(bus.word(0x0011), 0x0100);
    Log rmw = with_words ? Log{R(0x0011, 0x0012, 0x00FF), W(0x0011, 0x0012, 0x0100, 1)}
                         : Log{r(0x0011, 0xFF), r(0x0012, 0x00), w(0x0012, 0x01), w(0x0011, 0x00)};
    EXPECT_EQ(data_accesses(0x8100, 2), rmw);
    cpu.d = 0;
  }
}

TEST_F(Exec816, EightBitReadModifyWriteIsOneReadAndOneWrite) {
  native(true, true);
  bus.at(0x0020) = 0x81;
  code(0x8000, {0x06, 0x20});  // ASL $20
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(data_accesses(0x8000, 2), (Log{r(0x0020, 0x81), w(0x0020, 0x02)}));
  EXPECT_EQ(cpu.c, 1);
}

TEST_F(Exec816, SixteenBitImmediateUsesProgramBankAddressesThatWrapAtFFFF) {
  words(true);
  native(false, true);
  bus.at(0x05FFFE) = 0xA9;  // LDA #$2211 with the operand split across $FFFF
  bus.at(0x05FFFF) = 0x11;
  bus.at(0x050000) = 0x22;
  cpu.pb = 0x05;
  cpu.pc = 0xFFFE;
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(bus.log, (Log{r(0x05FFFE, 0xA9), R(0x05FFFF, 0x050000, 0x2211)}));
  EXPECT_EQ(cpu.a, 0x2211);
  EXPECT_EQ(cpu.pc, 0x0001);
  EXPECT_EQ(cpu.pb, 0x05);
}

TEST_F(Exec816, BitImmediateReadsBytesSinglyAndSetsOnlyZ) {
  words(true);
  native(false, true);
  cpu.a = 0x00F0;
  cpu.n = 0;
  cpu.v = 0;
  code(0x8000, {0x89, 0x0F, 0xC0});
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(bus.log, (Log{r(0x8000, 0x89), r(0x8001, 0x0F), r(0x8002, 0xC0)}));
  EXPECT_EQ(cpu.z, 1);
  EXPECT_EQ(cpu.n | cpu.v, 0) << "BIT # leaves N and V";

  // The memory form takes N and V from the operand.
  bus.put(0x0040, {0x00, 0xC0});
  code(0x8100, {0x24, 0x40});
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(cpu.n, 1);
  EXPECT_EQ(cpu.v, 1);
  EXPECT_EQ(cpu.z, 1);
}

TEST_F(Exec816, StackAccessesAreAlwaysSingleBytesHighFirst) {
  words(true);
  native(false, false);
  cpu.a = 0x1234;
  cpu.s = 0x1FF0;
  code(0x8000, {0x48});  // PHA, 16-bit: 3 + 1
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(data_accesses(0x8000, 1), (Log{w(0x1FF0, 0x12), w(0x1FEF, 0x34)}));
  code(0x8001, {0x68});  // PLA
  cpu.a = 0;
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(data_accesses(0x8001, 1), (Log{r(0x1FEF, 0x34), r(0x1FF0, 0x12)}));
  EXPECT_EQ(cpu.a, 0x1234);
  EXPECT_EQ(cpu.s, 0x1FF0);
}

TEST_F(Exec816, JumpPointersFollowTheirBankRules) {
  words(true);
  native(true, true);
  // JMP (a): pointer in bank 0 even with code in bank $12, wrapping at $FFFF.
  bus.at(0x00FFFF) = 0x78;
  bus.at(0x000000) = 0x56;
  code(0x128000, {0x6C, 0xFF, 0xFF});
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(data_accesses(0x128000, 3), (Log{R(0x00FFFF, 0x000000, 0x5678)}));
  EXPECT_EQ(cpu.pb, 0x12);
  EXPECT_EQ(cpu.pc, 0x5678);

  // JML [a]: word then a separate bank byte, all in bank 0.
  bus.put(0x000300, {0x00, 0x90, 0x7E});
  code(0x128000, {0xDC, 0x00, 0x03});
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(data_accesses(0x128000, 3), (Log{R(0x0300, 0x0301, 0x9000), r(0x0302, 0x7E)}));
  EXPECT_EQ(cpu.pb, 0x7E);
  EXPECT_EQ(cpu.pc, 0x9000);

  // JMP (a,X): pointer in the program bank at a + X, wrapping inside it.
  cpu.x = 0x02;
  bus.put(0x120001, {0xCD, 0xAB});
  code(0x128000, {0x7C, 0xFF, 0xFF});
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(data_accesses(0x128000, 3), (Log{R(0x120001, 0x120002, 0xABCD)}));
  EXPECT_EQ(cpu.pc, 0xABCD);
}

// ---- decimal and binary arithmetic ----

struct ArithCase {
  bool sbc, m8, decimal;
  uint16_t a, operand;
  uint8_t carry_in;
  uint16_t result;
  uint8_t c, z, v, n;
};

TEST_F(Exec816, AdcAndSbcFollowBinaryAndDecimalRules) {
  const ArithCase cases[] = {
      // decimal, 8-bit
      {false, true, true, 0x99, 0x01, 0, 0x00, 1, 1, 0, 0},
      {true, true, true, 0x00, 0x01, 1, 0x99, 0, 0, 0, 1},
      {false, true, true, 0x45, 0x38, 1, 0x84, 0, 0, 1, 1},
      {true, true, true, 0x50, 0x25, 1, 0x25, 1, 0, 0, 0},
      {true, true, true, 0x10, 0x01, 0, 0x08, 1, 0, 0, 0},
      // decimal, 16-bit
      {false, false, true, 0x9999, 0x0001, 0, 0x0000, 1, 1, 0, 0},
      {true, false, true, 0x0000, 0x0001, 1, 0x9999, 0, 0, 0, 1},
      {false, false, true, 0x0958, 0x0042, 0, 0x1000, 0, 0, 0, 0},
      {true, false, true, 0x1000, 0x0001, 1, 0x0999, 1, 0, 0, 0},
      // decimal with digits that are not BCD: a digit sum below zero keeps
      // its low bits and passes no borrow on; a final sum below zero gives
      // C = 0 (results of an accurate reference, one measured on hardware)
      {true, true, true, 0x00, 0x8F, 0, 0x1A, 0, 0, 0, 0},
      {true, true, true, 0x00, 0xA5, 0, 0xF4, 0, 0, 0, 1},
      {true, true, true, 0x90, 0x0F, 1, 0x8B, 1, 0, 0, 1},
      {true, true, true, 0xB5, 0xEF, 0, 0x6F, 0, 0, 0, 0},
      {true, true, true, 0x15, 0xE6, 1, 0xC9, 0, 0, 0, 1},
      {true, false, true, 0x0000, 0x6EAA, 0, 0x3BFF, 0, 0, 0, 0},
      // binary
      {false, true, false, 0x7F, 0x01, 0, 0x80, 0, 0, 1, 1},
      {false, true, false, 0xFF, 0x01, 0, 0x00, 1, 1, 0, 0},
      {true, true, false, 0x80, 0x01, 1, 0x7F, 1, 0, 1, 0},
      {true, true, false, 0x00, 0x01, 1, 0xFF, 0, 0, 0, 1},
      {false, false, false, 0x7FFF, 0x0001, 0, 0x8000, 0, 0, 1, 1},
      {true, false, false, 0x8000, 0x0001, 1, 0x7FFF, 1, 0, 1, 0},
      {true, false, false, 0x1234, 0x1234, 1, 0x0000, 1, 1, 0, 0},
  };
  for (const ArithCase &k : cases) {
    SCOPED_TRACE(testing::Message() << (k.sbc ? "SBC " : "ADC ") << std::hex << k.a << " " << k.operand
                                    << " c=" << int(k.carry_in) << (k.decimal ? " dec" : " bin")
                                    << (k.m8 ? " 8" : " 16"));
    native(k.m8, true);
    cpu.dflag = k.decimal;
    cpu.c = k.carry_in;
    cpu.a = (uint16_t)(k.m8 ? (0xAB00 | k.a) : k.a);
    if (k.m8)
      code(0x8000, {(uint8_t)(k.sbc ? 0xE9 : 0x69), (uint8_t)k.operand});
    else
      code(0x8000, {(uint8_t)(k.sbc ? 0xE9 : 0x69), (uint8_t)k.operand, (uint8_t)(k.operand >> 8)});
    EXPECT_EQ(step(), k.m8 ? 2 : 3);
    EXPECT_EQ(cpu.a, k.m8 ? (0xAB00 | k.result) : k.result) << "B is kept in 8-bit mode";
    EXPECT_EQ(cpu.c, k.c);
    EXPECT_EQ(cpu.z, k.z);
    EXPECT_EQ(cpu.v, k.v);
    EXPECT_EQ(cpu.n, k.n);
  }
}

// Valid BCD operands add and subtract as decimal numbers do, at both widths,
// with C as the carry out (ADC) or "no borrow" (SBC).
TEST(Alu816, ValidBcdArithmeticIsDecimalArithmetic) {
  auto bcd = [](int n, int digits) {
    int v = 0;
    for (int d = 0; d < digits; d++, n /= 10) v |= (n % 10) << (4 * d);
    return v;
  };
  for (int x = 0; x < 100; x++) {
    for (int y = 0; y < 100; y++) {
      for (int c = 0; c < 2; c++) {
        const Alu816Result sum = alu816_adc8((uint8_t)bcd(x, 2), (uint8_t)bcd(y, 2), (uint32_t)c, true);
        ASSERT_EQ(sum.value, bcd((x + y + c) % 100, 2)) << x << " + " << y << " + " << c;
        ASSERT_EQ(sum.c, x + y + c >= 100);
        const int diff = x - y - (1 - c);
        const Alu816Result sub = alu816_sbc8((uint8_t)bcd(x, 2), (uint8_t)bcd(y, 2), (uint32_t)c, true);
        ASSERT_EQ(sub.value, bcd((diff + 100) % 100, 2)) << x << " - " << y << " c=" << c;
        ASSERT_EQ(sub.c, diff >= 0);
      }
    }
  }
  for (int x = 0; x < 10000; x += 37) {
    for (int y = 0; y < 10000; y += 41) {
      const int c = (x + y) & 1;
      const Alu816Result sum = alu816_adc16((uint16_t)bcd(x, 4), (uint16_t)bcd(y, 4), (uint32_t)c, true);
      ASSERT_EQ(sum.value, bcd((x + y + c) % 10000, 4)) << x << " + " << y << " + " << c;
      ASSERT_EQ(sum.c, x + y + c >= 10000);
      const int diff = x - y - (1 - c);
      const Alu816Result sub = alu816_sbc16((uint16_t)bcd(x, 4), (uint16_t)bcd(y, 4), (uint32_t)c, true);
      ASSERT_EQ(sub.value, bcd((diff + 10000) % 10000, 4)) << x << " - " << y << " c=" << c;
      ASSERT_EQ(sub.c, diff >= 0);
    }
  }
}

TEST_F(Exec816, CompareSetsCarryWhenRegisterIsNotBelowOperand) {
  struct Case {
    uint8_t op;
    bool wide;
    uint16_t reg, operand;
    uint8_t c, z, n;
  } cases[] = {
      {0xC9, false, 0x40, 0x40, 1, 1, 0}, {0xC9, false, 0x3F, 0x40, 0, 0, 1}, {0xC9, true, 0x8000, 0x7FFF, 1, 0, 0},
      {0xE0, true, 0x0001, 0x0002, 0, 0, 1}, {0xC0, false, 0xFF, 0x00, 1, 0, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " " << k.reg << " " << k.operand);
    native(!k.wide, !k.wide);
    cpu.a = cpu.x = cpu.y = k.reg;
    if (k.wide)
      code(0x8000, {k.op, (uint8_t)k.operand, (uint8_t)(k.operand >> 8)});
    else
      code(0x8000, {k.op, (uint8_t)k.operand});
    step();
    EXPECT_EQ(cpu.c, k.c);
    EXPECT_EQ(cpu.z, k.z);
    EXPECT_EQ(cpu.n, k.n);
  }
}

TEST_F(Exec816, ShiftsRotatesAndBitTestsOnMemoryAndA) {
  native(false, true);
  // ROR $30 (16-bit) with carry in: bit 0 goes to C, C to bit 15.
  bus.put(0x0030, {0x01, 0x00});
  cpu.c = 1;
  code(0x8000, {0x66, 0x30});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(bus.word(0x0030), 0x8000);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.n, 1);

  // LSR A clears N; ROL A (8-bit) keeps B.
  native(true, true);
  cpu.a = 0x1281;
  code(0x8000, {0x4A});
  step();
  EXPECT_EQ(cpu.a, 0x1240);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.n, 0);
  code(0x8000, {0x2A});
  step();
  EXPECT_EQ(cpu.a, 0x1281);
  EXPECT_EQ(cpu.c, 0);

  // TSB / TRB: Z from A AND memory, then set / clear A's bits.
  cpu.a = 0x0F;
  bus.at(0x0040) = 0xF0;
  code(0x8000, {0x04, 0x40});
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(bus.at(0x0040), 0xFF);
  EXPECT_EQ(cpu.z, 1);
  code(0x8000, {0x14, 0x40});
  step();
  EXPECT_EQ(bus.at(0x0040), 0xF0);
  EXPECT_EQ(cpu.z, 0);
}

// ---- instructions with rules of their own ----

TEST_F(Exec816, BlockMovesOneBytePerStepUntilAWraps) {
  for (bool mvn : {true, false}) {
    SCOPED_TRACE(mvn ? "MVN" : "MVP");
    native(true, false);
    cpu.a = 2;
    cpu.x = mvn ? 0x1000 : 0x1002;
    cpu.y = mvn ? 0x2000 : 0x2002;
    cpu.db = 0x00;
    bus.put(0x051000, {0x11, 0x22, 0x33});
    code(0x8000, {(uint8_t)(mvn ? 0x54 : 0x44), 0x7E, 0x05});  // dest $7E, source $05
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(step(), 7);
      EXPECT_EQ(cpu.db, 0x7E);
      EXPECT_EQ(cpu.pc, k < 2 ? 0x8000 : 0x8003);
    }
    EXPECT_EQ(cpu.a, 0xFFFF);
    EXPECT_EQ(bus.at(0x7E2000), 0x11);
    EXPECT_EQ(bus.at(0x7E2001), 0x22);
    EXPECT_EQ(bus.at(0x7E2002), 0x33);
    EXPECT_EQ(cpu.x, mvn ? 0x1003 : 0x0FFF);
    EXPECT_EQ(cpu.y, mvn ? 0x2003 : 0x1FFF);
    for (uint32_t a = 0x7E2000; a < 0x7E2003; a++) bus.at(a) = 0;
  }
}

TEST_F(Exec816, BlockMoveIndexesStayEightBitWithXSet) {
  native(true, true);
  cpu.a = 0;
  cpu.x = 0xFF;
  cpu.y = 0xFF;
  bus.at(0x0100FF) = 0x99;
  code(0x8000, {0x54, 0x02, 0x01});
  step();
  EXPECT_EQ(bus.at(0x0200FF), 0x99);
  EXPECT_EQ(cpu.x, 0);
  EXPECT_EQ(cpu.y, 0);
  EXPECT_EQ(cpu.a, 0xFFFF);
  EXPECT_EQ(cpu.pc, 0x8003);
}

TEST_F(Exec816, PeaPushesItsOperandAndOneMarkerValueClearsY) {
  native(false, false);
  for (uint16_t operand : {0xC2AE, 0xC2AF}) {
    SCOPED_TRACE(operand);
    cpu.y = 0x1234;
    cpu.s = 0x1FF0;
    code(0x8000, {0xF4, (uint8_t)operand, (uint8_t)(operand >> 8)});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(data_accesses(0x8000, 3), (Log{w(0x1FF0, 0xC2), w(0x1FEF, (uint8_t)operand)}));
    EXPECT_EQ(cpu.y, operand == 0xC2AE ? 0 : 0x1234);
  }
}

TEST_F(Exec816, BrkFollowsItsSwitch) {
  // Switch on: only the opcode byte is consumed.
  native(true, true);
  cpu.brk_hook_enabled = 1;
  code(0x128000, {0x00, 0xEE});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(cpu.pc, 0x8001);
  EXPECT_EQ(cpu.pb, 0x12);
  EXPECT_EQ(cpu.s, 0x1FF0);
  EXPECT_EQ(bus.writes(), 0u);

  // Switch off, emulation: three bytes, B set in the pushed P, vector $FFFE.
  cpu.brk_hook_enabled = 0;
  emulation();
  cpu.s = 0x01FF;
  cpu.i = 0;
  bus.put(0xFFFE, {0x00, 0xF0});
  code(0x8000, {0x00, 0xEE});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(data_accesses(0x8000, 2),
            (Log{w(0x01FF, 0x80), w(0x01FE, 0x02), w(0x01FD, 0x30), r(0xFFFE, 0x00), r(0xFFFF, 0xF0)}));
  EXPECT_EQ(cpu.pc, 0xF000);
  EXPECT_EQ(cpu.i, 1);

  // Switch off, native: the program bank as well, vector $FFE6.
  native(true, true);
  cpu.dflag = 1;
  bus.put(0xFFE6, {0x00, 0xE0});
  code(0x128000, {0x00, 0xEE});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(data_accesses(0x128000, 2),
            (Log{w(0x1FF0, 0x12), w(0x1FEF, 0x80), w(0x1FEE, 0x02), w(0x1FED, 0x38), r(0xFFE6, 0x00),
                 r(0xFFE7, 0xE0)}));
  EXPECT_EQ(cpu.pb, 0);
  EXPECT_EQ(cpu.pc, 0xE000);
  EXPECT_EQ(cpu.dflag, 0);
}

TEST_F(Exec816, CopPushesTheBankAndUsesOneVectorInBothModes) {
  for (bool emu : {true, false}) {
    SCOPED_TRACE(emu);
    if (emu) {
      emulation();
      cpu.s = 0x0101;
    } else {
      native(true, true);
    }
    bus.put(0xFFE4, {0x00, 0xD0});
    code(0x098000, {0x02, 0x01});
    EXPECT_EQ(step(), 8);
    Log log = data_accesses(0x098000, 2);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].value, 0x09);
    EXPECT_EQ(log[1].value, 0x80);
    EXPECT_EQ(log[2].value, 0x02);
    if (emu) {
      EXPECT_EQ(log[3].adr, 0x01FEu) << "pushes wrap within page $01";
    }
    EXPECT_EQ(cpu.pb, 0);
    EXPECT_EQ(cpu.pc, 0xD000);
  }
}

TEST_F(Exec816, RtiInNativeModeAppliesPBeforePullingTheReturnAddress) {
  native(false, false);
  cpu.x = 0x1234;
  cpu.s = 0x1FEC;
  bus.put(0x1FED, {0x10, 0x56, 0x34, 0x12});  // P with X set, PC $3456, bank $12
  code(0x8000, {0x40});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(cpu.x, 0x0034);
  EXPECT_EQ(cpu.xflag, 1);
  EXPECT_EQ(cpu.m, 0);
  EXPECT_EQ(cpu.pc, 0x3456);
  EXPECT_EQ(cpu.pb, 0x12);
  EXPECT_EQ(cpu.s, 0x1FF0);
}

TEST_F(Exec816, TxsAndTcsKeepAllSixteenBitsInEmulationMode) {
  emulation();
  cpu.x = 0x0080;
  code(0x8000, {0x9A, 0x48});  // TXS; PHA
  step();
  EXPECT_EQ(cpu.s, 0x0080);
  cpu.a = 0x55;
  step();
  EXPECT_EQ(bus.log.back(), w(0x0080, 0x55));
  EXPECT_EQ(cpu.s, 0x017F);

  cpu.a = 0x2345;
  code(0x8000, {0x1B});
  step();
  EXPECT_EQ(cpu.s, 0x2345);
}

TEST_F(Exec816, XceSwitchesModesAndEmulationForcesWidths) {
  native(false, false);
  cpu.s = 0x1FF0;
  cpu.x = 0x1234;
  cpu.y = 0xABCD;
  cpu.c = 1;
  code(0x8000, {0xFB, 0xFB});
  step();
  EXPECT_EQ(cpu.e, 1);
  EXPECT_EQ(cpu.c, 0);
  EXPECT_EQ(cpu.s, 0x01F0);
  EXPECT_EQ(cpu.m, 1);
  EXPECT_EQ(cpu.xflag, 1);
  EXPECT_EQ(cpu.x, 0x34);
  EXPECT_EQ(cpu.y, 0xCD);
  step();  // back to native: C takes the old E, widths stay 8-bit
  EXPECT_EQ(cpu.e, 0);
  EXPECT_EQ(cpu.c, 1);
  EXPECT_EQ(cpu.m, 1);
  EXPECT_EQ(cpu.xflag, 1);
}

TEST_F(Exec816, RepAndSepObeyTheWidthRules) {
  emulation();
  code(0x8000, {0xC2, 0xFF});  // REP #$FF in emulation: M and X stay set
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(interp816_getFlags(&cpu), 0x30);
  native(false, false);
  cpu.x = 0x1234;
  cpu.y = 0x5678;
  code(0x8000, {0xE2, 0x10});  // SEP #$10 clears the index high bytes
  step();
  EXPECT_EQ(cpu.x, 0x34);
  EXPECT_EQ(cpu.y, 0x78);
  EXPECT_EQ(cpu.m, 0);
}

TEST_F(Exec816, CallsPushTheLastOperandByteAndReturnsComeBack) {
  native(true, true);
  // JSR / RTS
  code(0x128000, {0x20, 0x00, 0x90});
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(data_accesses(0x128000, 3), (Log{w(0x1FF0, 0x80), w(0x1FEF, 0x02)}));
  EXPECT_EQ(cpu.pc, 0x9000);
  EXPECT_EQ(cpu.pb, 0x12);
  bus.at(0x129000) = 0x60;
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(cpu.pc, 0x8003);
  EXPECT_EQ(cpu.s, 0x1FF0);

  // JSL / RTL
  code(0x123456, {0x22, 0x78, 0x56, 0x34});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(data_accesses(0x123456, 4), (Log{w(0x1FF0, 0x12), w(0x1FEF, 0x34), w(0x1FEE, 0x59)}));
  EXPECT_EQ(cpu.pb, 0x34);
  EXPECT_EQ(cpu.pc, 0x5678);
  bus.at(0x345678) = 0x6B;
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(cpu.pb, 0x12);
  EXPECT_EQ(cpu.pc, 0x345A);
  EXPECT_EQ(cpu.s, 0x1FF0);

  // JSR (a,X): pointer in the program bank, return address pushed as for JSR.
  cpu.x = 4;
  bus.put(0x12A004, {0x00, 0xB0});
  code(0x128000, {0xFC, 0x00, 0xA0});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(cpu.pc, 0xB000);
  EXPECT_EQ(bus.word(0x1FEF), 0x8002);
}

TEST_F(Exec816, LongCallsInEmulationModeWrapTheStackInPageOne) {
  emulation();
  cpu.s = 0x0100;
  code(0x008000, {0x22, 0x00, 0x90, 0x05});
  step();
  EXPECT_EQ(data_accesses(0x008000, 4), (Log{w(0x0100, 0x00), w(0x01FF, 0x80), w(0x01FE, 0x03)}));
  EXPECT_EQ(cpu.s, 0x01FD);
  bus.at(0x059000) = 0x6B;
  step();
  EXPECT_EQ(cpu.s, 0x0100);
  EXPECT_EQ(cpu.pb, 0x00);
  EXPECT_EQ(cpu.pc, 0x8004);
}

TEST_F(Exec816, BranchesAddOneWhenTakenAndStayInTheProgramBank) {
  struct Case {
    uint8_t op;
    bool emu;
    uint16_t pc;
    uint8_t offset;
    bool flag;  // the flag the branch tests
    uint16_t pc_after;
    int cycles;
  } cases[] = {
      {0xD0, false, 0x80FD, 0x10, false, 0x810F, 3},  // BNE taken across a page: no extra in native
      {0xD0, true, 0x80FD, 0x10, false, 0x810F, 3},   // nor in emulation
      {0xD0, false, 0x8000, 0x10, true, 0x8002, 2},   // not taken
      {0xF0, false, 0x0001, 0xFB, true, 0xFFFE, 3},   // BEQ backwards wraps within the bank
      {0x80, false, 0x8000, 0xFE, false, 0x8000, 3},  // BRA: base 3, no added cycle
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " pc=" << k.pc);
    if (k.emu)
      emulation();
    else
      native(true, true);
    cpu.z = k.flag;
    code(0x070000u | k.pc, {k.op, k.offset});
    EXPECT_EQ(step(), k.cycles);
    EXPECT_EQ(cpu.pc, k.pc_after);
    EXPECT_EQ(cpu.pb, 0x07);
  }
  // BRL and PER use 16-bit offsets within the bank.
  native(true, true);
  code(0x07FFF0, {0x82, 0x20, 0x00});
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(cpu.pc, 0x0013);
  code(0x078000, {0x62, 0x00, 0x10});
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(bus.word(0x1FEF), 0x9003);
}

TEST_F(Exec816, PushAndPullWidthsAndTheirExtraCycles) {
  struct Case {
    uint8_t push_op, pull_op;
    bool m8, x8;
    uint16_t value;  // sign bit set at the register's width
    int push_cycles, pull_cycles;
    int bytes;
  } cases[] = {
      {0x48, 0x68, true, true, 0x0081, 3, 4, 1},  {0x48, 0x68, false, true, 0x8001, 4, 5, 2},  // PHA / PLA
      {0xDA, 0xFA, true, true, 0x0081, 3, 4, 1},  {0xDA, 0xFA, true, false, 0x8001, 4, 5, 2},  // PHX / PLX
      {0x5A, 0x7A, false, true, 0x0081, 3, 4, 1}, {0x5A, 0x7A, true, false, 0x8001, 4, 5, 2},  // PHY / PLY
      {0x0B, 0x2B, true, true, 0x8001, 4, 5, 2},                                                // PHD / PLD
      {0x8B, 0xAB, false, false, 0x0081, 3, 4, 1},                                              // PHB / PLB
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.push_op) << " m8=" << k.m8 << " x8=" << k.x8);
    native(k.m8, k.x8);
    uint16_t *reg = k.push_op == 0x48 ? &cpu.a : k.push_op == 0xDA ? &cpu.x : k.push_op == 0x5A ? &cpu.y : &cpu.d;
    if (k.push_op == 0x8B)
      cpu.db = (uint8_t)k.value;
    else
      *reg = k.value;
    code(0x8000, {k.push_op, k.pull_op});
    EXPECT_EQ(step(), k.push_cycles);
    EXPECT_EQ(cpu.s, 0x1FF0 - k.bytes);
    if (k.push_op == 0x8B)
      cpu.db = 0;
    else
      *reg = 0;
    EXPECT_EQ(step(), k.pull_cycles);
    EXPECT_EQ(cpu.s, 0x1FF0);
    EXPECT_EQ(k.push_op == 0x8B ? cpu.db : *reg, k.value);
    EXPECT_EQ(cpu.n, 1);
    EXPECT_EQ(cpu.z, 0);
  }
}

TEST_F(Exec816, PeiReadsAWordFromTheDirectPage) {
  native(true, true);
  cpu.d = 0x0101;
  bus.put(0x0111, {0xCD, 0xAB});
  code(0x8000, {0xD4, 0x10});
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(bus.word(0x1FEF), 0xABCD);
}

TEST_F(Exec816, TransfersUseTheDestinationWidth) {
  native(true, false);
  cpu.a = 0x1234;
  code(0x8000, {0xAA});  // TAX with 16-bit X: all of C
  step();
  EXPECT_EQ(cpu.x, 0x1234);
  cpu.x = 0xFF80;
  code(0x8000, {0x8A});  // TXA with 8-bit A: B kept
  step();
  EXPECT_EQ(cpu.a, 0x1280);
  EXPECT_EQ(cpu.n, 1);
  cpu.s = 0x1FF0;
  native(true, true);
  code(0x8000, {0xBA});  // TSX with 8-bit X
  step();
  EXPECT_EQ(cpu.x, 0xF0);
  cpu.a = 0x00FF;
  code(0x8000, {0xEB});  // XBA: flags from the new low byte
  step();
  EXPECT_EQ(cpu.a, 0xFF00);
  EXPECT_EQ(cpu.z, 1);
  EXPECT_EQ(cpu.n, 0);
}

TEST_F(Exec816, WdmSkipsOneByteAndNopNone) {
  code(0x8000, {0x42, 0xEA, 0xEA});
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(cpu.pc, 0x8002);
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(cpu.pc, 0x8003);
}

// Every opcode in a range of extreme register states: addresses never leave
// 24 bits, the step costs at least the base count, and the returned count is
// the one stored in the record.
TEST_F(Exec816, EveryOpcodeKeepsAddressesInRangeFromExtremeStates) {
  bus.logging = false;
  struct State {
    bool emu, m8, x8;
    uint16_t v;  // D, S, X, Y, A, PC
    uint8_t bank;
  } states[] = {{false, false, false, 0xFFFF, 0xFF}, {false, true, true, 0xFFFF, 0xFF},
                {true, true, true, 0xFFFF, 0xFF},    {false, false, false, 0x0000, 0x00},
                {false, false, true, 0xFF00, 0xFE}};
  for (const State &st : states) {
    for (int op = 0; op < 256; op++) {
      SCOPED_TRACE(testing::Message() << "op=" << op << " v=" << st.v << " emu=" << st.emu);
      if (st.emu)
        emulation();
      else
        native(st.m8, st.x8);
      cpu.brk_hook_enabled = (uint8_t)(op & 1);
      cpu.d = st.v;
      cpu.s = st.emu ? (uint16_t)(0x0100 | (st.v & 0xFF)) : st.v;
      cpu.x = cpu.y = st.x8 ? (st.v & 0xFF) : st.v;
      cpu.a = st.v;
      cpu.db = st.bank;
      cpu.pb = st.bank;
      cpu.pc = st.v;
      uint32_t at = (uint32_t)st.bank << 16 | st.v;
      bus.at(at) = (uint8_t)op;
      bus.at((uint32_t)st.bank << 16 | (uint16_t)(st.v + 1)) = 0xFF;
      bus.at((uint32_t)st.bank << 16 | (uint16_t)(st.v + 2)) = 0xFF;
      bus.at((uint32_t)st.bank << 16 | (uint16_t)(st.v + 3)) = 0xFF;
      bus.out_of_range = false;
      int cycles = interp816_runOpcode(&cpu);
      EXPECT_FALSE(bus.out_of_range);
      EXPECT_GE(cycles, (int)cyclesPerOpcode[op]);
      EXPECT_EQ(cycles, cpu.cycles);
      if (st.emu && op != 0x9A && op != 0x1B) {
        EXPECT_EQ(cpu.s >> 8, 0x01);
      }
      if (cpu.xflag) {
        EXPECT_EQ((cpu.x | cpu.y) >> 8, 0);
      }
      cpu.stopped = cpu.waiting = 0;
    }
  }
}

// ---- direct pages ----

// A 16 MiB memory behind byte callbacks that keep an open bus the way the
// console's owners do, with a log of the accesses that reach them and of
// the open bus each one finds (in adr_hi; bits 24 and up for words).
// Installed, its word callbacks decline what the console's owners decline,
// a word whose low byte lies on a direct page of `map`, and besides that
// every word whose low address has bit 2 set.
// With `watching`, the byte reads of the pages `map` watches are noted in
// `watch` the way an owner that watches them would (the model the
// interpreter's own reads of such pages are held against), and words
// whose low byte lies on such a page are declined too.
struct WatchRecord {
  uint64_t reads = 0, changes = 0, slots[64] = {};
  Interp816Watch watch{&reads, &changes, slots};
  void note(uint32_t adr, uint8_t v) {
    reads++;
    const uint32_t a = adr & 0xFFFF, bank = adr >> 16 & 0xFF;
    const uint64_t tag = 1ull << 40 | (uint64_t)adr << 8 | v;
    uint64_t &slot = slots[((a >> 8) ^ bank ^ a) & 63];
    if (slot != tag) changes++;
    slot = tag;
  }
  bool operator==(const WatchRecord &o) const {
    return reads == o.reads && changes == o.changes && memcmp(slots, o.slots, sizeof slots) == 0;
  }
};

struct LoggedMemory {
  std::unique_ptr<uint8_t[]> mem{new uint8_t[1u << 24]};
  uint8_t open_bus = 0;
  std::vector<BusAccess> log;
  const Interp816Map *map = nullptr;
  bool watching = false;
  WatchRecord watch;
  bool watched(uint32_t adr) const { return watching && map->watched[adr >> kInterp816PageShift]; }
  // The map's small pages repeat their first small_mask + 1 bytes: the
  // memory behind an address there, as an owner whose small memory that is
  // reaches it.
  bool small(uint32_t adr) const { return map && map->small_read[adr >> kInterp816PageShift]; }
  uint8_t &at(uint32_t adr) {
    return mem[small(adr) ? (adr & ~kInterp816PageMask) | (adr & map->small_mask) : adr];
  }
  static bool ReadWord(void *owner, uint32_t lo, uint32_t hi, uint16_t *out) {
    auto *m = static_cast<LoggedMemory *>(owner);
    if (m->map->read[lo >> kInterp816PageShift] || m->watched(lo) || m->small(lo) || (lo & 4)) return false;
    *out = (uint16_t)(m->at(lo) | m->at(hi) << 8);
    m->log.push_back({'R', lo, hi | (uint32_t)m->open_bus << 24, *out, 0});
    m->open_bus = m->at(hi);
    return true;
  }
  static bool WriteWord(void *owner, uint32_t lo, uint32_t hi, uint16_t v, int high_first) {
    auto *m = static_cast<LoggedMemory *>(owner);
    if (m->map->write[lo >> kInterp816PageShift] || m->small(lo) || (lo & 4)) return false;
    m->log.push_back({'W', lo, hi | (uint32_t)m->open_bus << 24, v, high_first});
    m->at(lo) = (uint8_t)v;
    m->at(hi) = (uint8_t)(v >> 8);
    m->open_bus = (uint8_t)(high_first ? v : v >> 8);
    return true;
  }
  static uint8_t Read(void *owner, uint32_t adr) {
    auto *m = static_cast<LoggedMemory *>(owner);
    const uint8_t v = m->at(adr);
    m->log.push_back({'r', adr, m->open_bus, v, 0});
    m->open_bus = v;
    if (m->watched(adr)) m->watch.note(adr, v);
    return v;
  }
  static void Write(void *owner, uint32_t adr, uint8_t v) {
    auto *m = static_cast<LoggedMemory *>(owner);
    m->at(adr) = v;
    m->log.push_back({'w', adr, m->open_bus, v, 0});
    m->open_bus = v;
  }
};

// One step on `a` through the callbacks alone and on `b` with a map: the
// two agree on the registers, the cycles, the open bus, and the accesses to
// pages without a direct pointer reach the callbacks in the same order and
// find the same open bus; the tallies add up what the direct pages served.
// `fetched`: where b's opcode lies on a direct page, b is handed it the way
// an owner that has read it already would (interp816_runFetchedOpcode).
void ExpectSameStep(InterpCpu *a, LoggedMemory *plain, InterpCpu *b, LoggedMemory *mapped, const Interp816Map &map,
                    bool fetched = false) {
  plain->log.clear();
  mapped->log.clear();
  const int cycles_a = interp816_runOpcode(a);
  const uint32_t pc24 = (uint32_t)b->pb << 16 | b->pc;
  const uint8_t *code = map.read[pc24 >> kInterp816PageShift];
  const int cycles_b = fetched && code ? interp816_runFetchedOpcode(b, code[pc24 & kInterp816PageMask],
                                                                    map.clocks[pc24 >> kInterp816PageShift])
                                       : interp816_runOpcode(b);
  ASSERT_EQ(cycles_a, cycles_b);
  ASSERT_EQ(memcmp(&a->a, &b->a, offsetof(InterpCpu, cycles) + 1 - offsetof(InterpCpu, a)), 0);
  ASSERT_EQ(plain->open_bus, mapped->open_bus);
  Log through_callbacks;
  uint32_t tally = 0, writes = 0;
  for (const BusAccess &x : plain->log) {
    const int page = (int)(x.adr >> kInterp816PageShift);
    if (x.kind == 'R' || x.kind == 'W') {
      through_callbacks.push_back(x);
    } else if (x.kind == 'r' ? map.read[page] || map.watched[page] || map.small_read[page]
                             : map.write[page] || map.small_write[page]) {
      tally += 0x10000u + map.clocks[page];
      writes += x.kind == 'w';
    } else {
      through_callbacks.push_back(x);
    }
  }
  ASSERT_EQ(mapped->log, through_callbacks);
  ASSERT_EQ(b->direct_tally, tally);
  ASSERT_EQ(b->direct_writes, writes);
  ASSERT_EQ(b->bus_latch, 0);
  if (plain->watching) {
    ASSERT_TRUE(plain->watch == mapped->watch) << "reads of watched pages";
  }
  b->direct_tally = b->direct_writes = 0;
}

// The pair the direct-page tests compare: `a` from `start` through the
// callbacks alone, `b` from the same state with `map`.
void MakePair(const InterpCpu &start, LoggedMemory *plain, LoggedMemory *mapped, Interp816Map *map, InterpCpu *a,
              InterpCpu *b) {
  *a = *b = start;
  a->owner = plain;
  b->owner = mapped;
  a->read = b->read = LoggedMemory::Read;
  a->write = b->write = LoggedMemory::Write;
  b->map = map;
  b->open_bus = &mapped->open_bus;
}

// Random code from random states, once through the callbacks alone and once
// with a map whose pages are, at random, direct for reads, for writes, both
// or neither. Step for step the two agree (ExpectSameStep), and so does the
// memory at the end. `words`: the word callbacks are installed on both;
// `fetched`: see ExpectSameStep; `watched`: half the pages that are not
// direct for reads are watched ones, whose reads the callbacks' side notes
// as its owner would and the interpreter notes itself; `small`: a quarter of
// the pages direct for neither are small ones, of a size drawn per trial.
void RunRandomCode(uint32_t seed, bool words, bool fetched = false, bool watched = false, bool small = false) {
  std::mt19937 rng(seed);
  const uint32_t kSize = 1u << 24;
  std::unique_ptr<uint8_t[]> image(new uint8_t[kSize]);
  for (uint32_t i = 0; i < kSize; i++) image[i] = (uint8_t)rng();
  LoggedMemory plain, mapped;
  auto map = std::make_unique<Interp816Map>();
  for (int trial = 0; trial < 120; trial++) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    memcpy(plain.mem.get(), image.get(), kSize);
    memcpy(mapped.mem.get(), image.get(), kSize);
    plain.open_bus = mapped.open_bus = 0;
    for (int p = 0; p < kInterp816Pages; p++) {
      const uint32_t kind = rng() % 4;
      map->read[p] = kind & 1 ? mapped.mem.get() + ((size_t)p << kInterp816PageShift) : nullptr;
      map->write[p] = kind & 2 ? mapped.mem.get() + ((size_t)p << kInterp816PageShift) : nullptr;
      map->clocks[p] = (uint8_t)(6 + rng() % 7);
      map->watched[p] = watched && !(kind & 1) && rng() % 2 ? mapped.mem.get() + ((size_t)p << kInterp816PageShift)
                                                             : nullptr;
      uint8_t *const small_page =
          small && kind == 0 && !map->watched[p] && rng() % 4 == 0 ? mapped.mem.get() + ((size_t)p << kInterp816PageShift)
                                                                   : nullptr;
      map->small_read[p] = small_page;
      map->small_write[p] = small_page;
    }
    map->small_mask = (uint16_t)((0x100u << rng() % 6) - 1);
    map->watch = &mapped.watch.watch;
    plain.watch = mapped.watch = WatchRecord{};
    plain.watch.watch = Interp816Watch{&plain.watch.reads, &plain.watch.changes, plain.watch.slots};
    mapped.watch.watch = Interp816Watch{&mapped.watch.reads, &mapped.watch.changes, mapped.watch.slots};
    plain.map = mapped.map = map.get();
    plain.watching = watched;
    InterpCpu start{};
    start.a = (uint16_t)rng();
    start.x = (uint16_t)rng();
    start.y = (uint16_t)rng();
    start.d = rng() % 2 ? (uint16_t)rng() : (uint16_t)(rng() & 0xFF00);
    start.pc = (uint16_t)rng();
    start.pb = (uint8_t)(rng() % 4 ? rng() % 4 : rng());  // now and then a bank far up the map
    start.db = (uint8_t)(rng() % 4);
    start.e = rng() % 4 == 0;
    start.brk_hook_enabled = (uint8_t)(rng() & 1);
    start.s = (uint16_t)rng();
    interp816_setFlags(&start, (uint8_t)rng());
    InterpCpu a, b;
    MakePair(start, &plain, &mapped, map.get(), &a, &b);
    if (words) {
      plain.map = mapped.map = map.get();
      a.read_word = b.read_word = LoggedMemory::ReadWord;
      a.write_word = b.write_word = LoggedMemory::WriteWord;
    }
    for (int step = 0; step < 64; step++) {
      SCOPED_TRACE(testing::Message() << "step " << step << " at $" << std::hex << (a.pb << 16 | a.pc));
      ExpectSameStep(&a, &plain, &b, &mapped, *map, fetched);
      if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(memcmp(plain.mem.get(), mapped.mem.get(), kSize), 0);
  }
}

TEST(Interp816DirectPages, GiveTheResultsOfTheCallbacks) { RunRandomCode(816, false); }

// The same with the word callbacks, which take a word off a page that is
// not direct or decline it: the words reach them in the same order either
// way, and a declined one goes on as its two bytes.
TEST(Interp816DirectPages, GiveTheResultsOfTheWordCallbacks) { RunRandomCode(1816, true); }

// An opcode its owner has read off a direct page already runs the step the
// interpreter would have run after reading it (halted and waiting steps
// included: random code stops and waits too).
TEST(Interp816DirectPages, OpcodesFetchedByTheOwnerGiveTheSameSteps) {
  RunRandomCode(2816, false, true);
  RunRandomCode(3816, true, true);
}

// Watched pages read directly give what the callbacks give, and note every
// byte read in the owner's record as the callbacks' owner would, in the
// same order (the slots keep the last value of each), for byte and word
// reads, pulls, pointers and read-modify-write alike.
TEST(Interp816DirectPages, WatchedPagesNoteEveryByteRead) {
  RunRandomCode(4816, false, false, true);
  RunRandomCode(5816, true, false, true);
  RunRandomCode(6816, true, true, true);
}

// Small pages, repeating a few bytes across the page, read and stored
// directly give what the callbacks of an owner whose mirrored memory that
// is give: bytes, words as their two bytes (never offered to the word
// callbacks), pointers, the stack and code on them alike.
TEST(Interp816DirectPages, SmallPagesGiveTheResultsOfTheCallbacks) {
  RunRandomCode(7816, false, false, false, true);
  RunRandomCode(8816, true, false, false, true);
  RunRandomCode(9816, true, true, true, true);
}

// The maps of the page-end tests: bank 0's first eight pages alternate
// between kinds `kind & 3` and `kind >> 2 & 3` (bit 0 direct for reads,
// bit 1 for writes); the code's page at $01:8000 is direct for reads when
// `code_direct`; everything else comes through the callbacks.
void SetPageKinds(Interp816Map *map, LoggedMemory *mapped, int kind, bool code_direct) {
  for (int p = 0; p < kInterp816Pages; p++) {
    const int k = p < 8 ? (p % 2 ? kind >> 2 : kind) & 3 : code_direct && p == 0x18000 >> kInterp816PageShift;
    map->read[p] = k & 1 ? mapped->mem.get() + ((size_t)p << kInterp816PageShift) : nullptr;
    map->write[p] = k & 2 ? mapped->mem.get() + ((size_t)p << kInterp816PageShift) : nullptr;
    map->clocks[p] = (uint8_t)(6 + p % 7);
  }
}

// The words that calls, returns, pushes and pulls move on the stack, with S
// at and around the ends of 256-byte and 8 KiB pages (where emulation mode
// wraps and a word may straddle two pages), over stack pages that are
// direct for reads, writes, both or neither, next to pages of each kind;
// the code through the callbacks (`code_direct` false) or off a direct page.
void RunStackWordsAtPageEnds(bool code_direct) {
  const uint8_t kOps[] = {0x20, 0x22, 0xFC, 0x60, 0x6B, 0x40, 0x48, 0x68, 0xDA, 0xFA, 0x5A, 0x7A,
                          0x0B, 0x2B, 0xF4, 0xD4, 0x62, 0x08, 0x28, 0x8B, 0xAB, 0x4B, 0x02, 0x00};
  const uint16_t kStacks[] = {0x0100, 0x0101, 0x0102, 0x01FE, 0x01FF, 0x0000, 0x0001, 0xFFFF, 0xFFFE,
                              0x1FFE, 0x1FFF, 0x2000, 0x2001, 0x3F00, 0x3FFF, 0x40FF};
  std::mt19937 rng(63);
  LoggedMemory plain, mapped;
  memset(plain.mem.get(), 0, 1u << 24);
  memset(mapped.mem.get(), 0, 1u << 24);
  auto map = std::make_unique<Interp816Map>();
  for (int kind = 0; kind < 16; kind++) {
    // Bank 0's pages alternate between two kinds; code (bank 1's page 4)
    // and data elsewhere come through the callbacks unless code_direct.
    SetPageKinds(map.get(), &mapped, kind, code_direct);
    for (uint32_t i = 0; i < 0x10000; i++) plain.mem[i] = mapped.mem[i] = (uint8_t)rng();
    for (const uint8_t op : kOps) {
      for (const uint16_t s : kStacks) {
        // e 2: emulation mode with S outside page 1 (TXS and TCS keep all
        // 16 bits), where a word's second byte wraps into page 1.
        for (int e = 0; e < 3; e++) {
          SCOPED_TRACE(testing::Message() << "kind " << kind << " op $" << std::hex << (int)op << " S $" << s
                                          << " e " << e);
          // The code in bank 1; bank 0 random (and the same in both).
          const uint8_t code[] = {op, (uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng()};
          for (uint32_t i = 0; i < sizeof code; i++) plain.mem[0x18000 + i] = mapped.mem[0x18000 + i] = code[i];
          plain.open_bus = mapped.open_bus = 0;
          InterpCpu start{};
          start.e = e > 0;
          interp816_setFlags(&start, (uint8_t)(rng() & 0xCF));
          start.s = e == 1 ? (uint16_t)(0x0100 | (s & 0xFF)) : s;
          start.a = (uint16_t)rng();
          start.x = (uint16_t)(e ? rng() & 0xFF : rng());
          start.y = (uint16_t)(e ? rng() & 0xFF : rng());
          start.d = (uint16_t)(rng() & 0xFF00);
          start.pb = 1;
          start.pc = 0x8000;
          InterpCpu a, b;
          MakePair(start, &plain, &mapped, map.get(), &a, &b);
          ExpectSameStep(&a, &plain, &b, &mapped, *map);
          if (testing::Test::HasFatalFailure()) return;
          ASSERT_EQ(memcmp(plain.mem.get(), mapped.mem.get(), 0x10000), 0);
        }
      }
    }
  }
}

TEST(Interp816DirectPages, StackWordsAtPageEnds) { RunStackWordsAtPageEnds(false); }

TEST(Interp816DirectPages, StackWordsAtPageEndsWithCodeOnADirectPage) { RunStackWordsAtPageEnds(true); }

// Words, read-modify-writes and 24-bit pointers at D + operand at and
// around the ends of 8 KiB pages and of bank 0, over bank 0 pages of each
// kind, with the code through the callbacks or on a direct page, at both
// accumulator widths.
TEST(Interp816DirectPages, DirectPageOperandsAtPageEnds) {
  const uint8_t kOps[] = {0xA5, 0x85, 0xC6, 0x06, 0x04, 0xA7, 0xB7, 0x87, 0x97, 0xB2, 0xA1, 0xD4, 0x65, 0x24};
  const uint16_t kAt[] = {0x1FFC, 0x1FFD, 0x1FFE, 0x1FFF, 0x2000, 0x3FFF, 0xFFFD, 0xFFFE, 0xFFFF};
  std::mt19937 rng(65);
  LoggedMemory plain, mapped;
  memset(plain.mem.get(), 0, 1u << 24);
  memset(mapped.mem.get(), 0, 1u << 24);
  auto map = std::make_unique<Interp816Map>();
  for (int code_direct = 0; code_direct < 2; code_direct++) {
    for (int kind = 0; kind < 16; kind++) {
      // Bank 0's pages alternate between two kinds; the code at $01:8000.
      SetPageKinds(map.get(), &mapped, kind, code_direct);
      for (uint32_t i = 0; i < 0x10000; i++) plain.mem[i] = mapped.mem[i] = (uint8_t)rng();
      for (const uint8_t op : kOps) {
        for (const uint16_t at : kAt) {
          for (int m8 = 0; m8 < 2; m8++) {
            SCOPED_TRACE(testing::Message() << "code direct " << code_direct << " kind " << kind << " op $" << std::hex
                                            << (int)op << " at $" << at << " m8 " << m8);
            const uint8_t code[] = {op, 0x00, 0x00};
            for (uint32_t i = 0; i < sizeof code; i++) plain.mem[0x18000 + i] = mapped.mem[0x18000 + i] = code[i];
            plain.open_bus = mapped.open_bus = 0;
            InterpCpu start{};
            interp816_setFlags(&start, (uint8_t)((rng() & 0xCF) | (m8 ? 0x20 : 0)));
            start.a = (uint16_t)rng();
            start.x = (uint16_t)rng();
            start.y = (uint16_t)rng();
            start.d = at;
            start.s = 0x01F0;
            start.db = (uint8_t)(rng() % 2);
            start.pb = 1;
            start.pc = 0x8000;
            InterpCpu a, b;
            MakePair(start, &plain, &mapped, map.get(), &a, &b);
            ExpectSameStep(&a, &plain, &b, &mapped, *map);
            if (testing::Test::HasFatalFailure()) return;
            ASSERT_EQ(memcmp(plain.mem.get(), mapped.mem.get(), 0x10000), 0);
          }
        }
      }
    }
  }
}

}  // namespace
