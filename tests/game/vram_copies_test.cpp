// VRAM row copies, the DMA descriptor and the multiplier word fills: against
// their listings (with a yield at every block) and by what reaches VRAM and
// work RAM.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/asset_loading/vram_jobs.h"
#include "tests/game/asset_listings_g4.h"

namespace gamekit {
namespace {

// Each test starts with the listings of the row copies, the DMA descriptor routine and the word
// fills placed in the test cart. The ROM fill list at $81:94CE is not among them: the tests that
// call $94C2 place their own.
class VramCopiesTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_row_copies(*this);
    place_dma_descriptor(*this);
    place_word_fills(*this);
  }
};

// A distinct word at every even offset of bank $7F.
uint16_t source_word(uint32_t offset) { return (uint16_t)(offset * 0x0101u + 0x1357u); }
// An even offset times $0101 stays even, so adding $1357 makes each source word odd and thus
// nonzero. A VRAM word that still reads 0 was therefore not copied. Example: offset $8000 gives
// $9357 and $8040 gives $D397. The unused parameter lets the function serve directly as a Case
// setup.
void fill_bank_7f(CpuState *) {
  for (uint32_t i = 0; i < 0x10000; i += 2) put16(0x7F0000 + i, source_word(i));
}

// Resume points of one row copy entered at $9409, and of $93FA.
std::vector<uint16_t> row_loop() {
  // One $940F per word of the row, 32 words or 64 bytes, then the block at $941B that ends it.
  std::vector<uint16_t> v(32, 0x940F);
  v.push_back(0x941B);
  return v;
}
// The first row is a call, so $9409 is listed as a routine entry, twice like the other entries
// here. After the return to $9404 the second row goes straight into the loop, so no $9409 comes
// before it.
std::vector<uint16_t> two_rows() {
  std::vector<uint16_t> v = {0x93FA, 0x93FA, 0x9409, 0x9409};
  for (uint16_t a : row_loop()) v.push_back(a);
  v.push_back(0x9404);
  for (uint16_t a : row_loop()) v.push_back(a);
  return v;
}
void append(std::vector<uint16_t> &v, const std::vector<uint16_t> &w) { v.insert(v.end(), w.begin(), w.end()); }

TEST_F(VramCopiesTest, RowCopiesAgreeWithTheirListing) {
  std::vector<uint16_t> one = {0x9409, 0x9409};
  append(one, row_loop());
  // From X = $00F0 the 64 bytes run to $012F: eight words lie in the first page and 24 in the
  // next.
  EXPECT_EQ(differential(Case{0x819409, 2,
                              [](CpuState *cpu) {
                                fill_bank_7f(cpu);
                                cpu->a = 0x1200;
                                cpu->x = 0x00F0;  // the loads cross a page
                              }}),
            in_bank(0x81, one));
  EXPECT_EQ(differential(Case{0x8193FA, 2,
                              [](CpuState *cpu) {
                                fill_bank_7f(cpu);
                                cpu->a = 0x5000;
                                cpu->x = 0x8000;
                              }}),
            in_bank(0x81, two_rows()));
  // $CBED and $CBF6 are the returns from the first and second pair. Nothing follows the third
  // pair, because the routine leaves it by a jump and the pair's own return goes to the caller.
  std::vector<uint16_t> three = {0xCBE4, 0xCBE4};
  append(three, two_rows());
  three.push_back(0xCBED);
  append(three, two_rows());
  three.push_back(0xCBF6);
  append(three, two_rows());
  EXPECT_EQ(differential(Case{0x81CBE4, 2, fill_bank_7f}), in_bank(0x81, three));
}

// A gives the VRAM word address and X the offset in bank $7F. The rows go to $5000-$501F and
// $5100-$511F, while the source runs on without a gap: $40 bytes from $8000, then $40 from $8040.
TEST_F(VramCopiesTest, TwoRowsLandAHundredWordsApart) {
  const Outcome o = run(Case{0x8193FA, 2,
                             [](CpuState *cpu) {
                               fill_bank_7f(cpu);
                               cpu->a = 0x5000;
                               cpu->x = 0x8000;
                             }},
                        Path::kTranslated);
  for (int i = 0; i < 32; i++) {
    ASSERT_EQ(g_ppu->vram[0x5000 + i], source_word(0x8000 + 2 * i)) << i;
    ASSERT_EQ(g_ppu->vram[0x5100 + i], source_word(0x8040 + 2 * i)) << i;
  }
  // These three words border the rows. A row one word too long would change $5020 or $5120, and a
  // second row starting one word early would change $50FF.
  EXPECT_EQ(g_ppu->vram[0x5020], 0);
  EXPECT_EQ(g_ppu->vram[0x50FF], 0);
  EXPECT_EQ(g_ppu->vram[0x5120], 0);
  // X has moved on by $80 bytes for the two rows, and Y has counted down to 0. A still holds the
  // last word loaded, from $8080 - 2 = $807E.
  EXPECT_EQ(o.cpu.x, 0x8080);
  EXPECT_EQ(o.cpu.y, 0);
  EXPECT_EQ(o.cpu.a, source_word(0x807E));
  EXPECT_EQ(g_ppu->vram_addr, 0x5120);
}

TEST_F(VramCopiesTest, RowCopyKeepsTheCallersPortSetting) {
  // VMAIN $81: the port steps 32 words after each word.
  run(Case{0x819409, 2,
           [](CpuState *cpu) {
             fill_bank_7f(cpu);
             // The setup writes VMAIN before the routine runs, so the column below comes out only
             // if the copy leaves $2115 alone.
             cpu_write8(cpu, 0x00, 0x2115, 0x81);
             cpu->a = 0x0400;
             cpu->x = 0x2000;
           }},
      Path::kTranslated);
  // The row becomes a column from $0400 to $0400 + 32 * 31 = $07E0. $0401, checked next, is where
  // a step of one word would have put the second word.
  for (int i = 0; i < 32; i++) ASSERT_EQ(g_ppu->vram[0x0400 + 32 * i], source_word(0x2000 + 2 * i)) << i;
  EXPECT_EQ(g_ppu->vram[0x0401], 0);
}

TEST_F(VramCopiesTest, ThreeRowPairsReturnToTheCallerThroughTheTailJump) {
  const Outcome o = run(Case{0x81CBE4, 2, fill_bank_7f}, Path::kTranslated);
  // The VRAM addresses are $20 words apart, so the three pairs join into two strips, $5000-$505F
  // and $5100-$515F. The sources are $280 bytes apart, of which each pair reads $80; X therefore
  // ends at $8500 + $80 = $8580.
  const struct {
    uint16_t vram;
    uint32_t src;
  } pairs[] = {{0x5000, 0x8000}, {0x5020, 0x8280}, {0x5040, 0x8500}};
  for (const auto &p : pairs) {
    for (int i = 0; i < 32; i++) {
      ASSERT_EQ(g_ppu->vram[p.vram + i], source_word(p.src + 2 * i)) << std::hex << p.vram;
      ASSERT_EQ(g_ppu->vram[p.vram + 0x100 + i], source_word(p.src + 0x40 + 2 * i)) << std::hex << p.vram;
    }
  }
  EXPECT_EQ(o.cpu.x, 0x8580);
  // One return too many or too few around the tail jump would leave S off this value. The empty
  // event lists below show that the translated code made the whole run itself, with no callee
  // handed to the interpreter.
  EXPECT_EQ(o.cpu.s, 0x01F0);
  EXPECT_TRUE(o.of(Ev::kTail).empty());
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  EXPECT_TRUE(o.of(Ev::kRewritten).empty());
  EXPECT_TRUE(o.of(Ev::kPopped).empty());
}

// Descriptors in low work RAM at $0100 (DMA) and $0120 (fill), fill lists
// at $0140; the data bank shows low RAM and the registers.
constexpr uint16_t kDmaDesc = 0x0100;
constexpr uint16_t kFillDesc = 0x0120;
constexpr uint16_t kFillList = 0x0140;

void put_bytes(uint32_t addr, std::initializer_list<uint8_t> b) {
  for (uint8_t v : b) put8(addr++, v);
}

// X points at a ten-byte descriptor: VMAIN, VRAM address, DMA mode, B-bus register, source address
// and bank, byte count. A count of $0040 moves 64 bytes, so 32 words land at $6000-$601F.
Case dma_case(uint16_t count) {
  return Case{0x8194F4, 3, [=](CpuState *cpu) {
                fill_bank_7f(cpu);
                // VMAIN $80, VRAM $6000, two registers from VMDATAL, $7F:2000.
                put_bytes(0x7E0000 + kDmaDesc, {0x80, 0x00, 0x60, 0x01, 0x18, 0x00, 0x20, 0x7F,
                                                 (uint8_t)count, (uint8_t)(count >> 8)});
                cpu->db = 0x80;  // low RAM and the registers
                cpu->x = kDmaDesc;
              }};
}

// The seven-byte descriptor holds the word, a 24-bit destination and a count in bytes, low bytes
// first. Y and the high byte of A get marker values that the routine has to hand back.
Case fill_case(uint16_t word, uint32_t dest, uint16_t count) {
  return Case{0x819587, 3, [=](CpuState *cpu) {
                put_bytes(0x7E0000 + kFillDesc, {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)dest,
                                                  (uint8_t)(dest >> 8), (uint8_t)(dest >> 16), (uint8_t)count,
                                                  (uint8_t)(count >> 8)});
                cpu->db = 0x00;
                cpu->x = kFillDesc;
                cpu->y = 0x4321;
                cpu->a = 0xBE00;
              }};
}

TEST_F(VramCopiesTest, DescriptorRoutinesAgreeWithTheirListing) {
  EXPECT_EQ(differential(dma_case(0x0040)), in_bank(0x81, {0x94F4, 0x94F4}));
  EXPECT_EQ(differential(fill_case(0x1234, 0x7F1000, 5)), in_bank(0x81, {0x9587, 0x9587}));
}

TEST_F(VramCopiesTest, DmaDescriptorSetsThePortThenTransfers) {
  const Outcome o = run(dma_case(0x0040), Path::kTranslated);
  for (int i = 0; i < 32; i++) ASSERT_EQ(g_ppu->vram[0x6000 + i], source_word(0x2000 + 2 * i)) << i;
  EXPECT_EQ(g_ppu->vram[0x6020], 0);
  EXPECT_EQ(g_ppu->vram_addr, 0x6020);
  // The port and channel are written before MDMAEN, in the listing's order.
  std::vector<std::pair<uint16_t, uint16_t>> regs;
  // Drops the writes to low work RAM, such as the stack, and keeps the register writes in their
  // order.
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) >= 0x2000) regs.emplace_back((uint16_t)e.addr, (uint16_t)e.value);
  // The 16-bit writes fill two registers at a time. $1801 puts mode $01 in $4300 and target $18 in
  // $4301; $407F puts bank $7F in $4304 and the low count byte $40 in $4305. The next write then
  // sets the full count.
  const std::vector<std::pair<uint16_t, uint16_t>> want = {
      {0x4300, 0x1801}, {0x4302, 0x2000}, {0x4304, 0x407F}, {0x4305, 0x0040},
      {0x2115, 0x0080}, {0x2116, 0x6000}, {0x420B, 0x01}};
  EXPECT_EQ(regs, want);
  // The high byte is left over from the VRAM address $6000; only the low byte was replaced, by the
  // $01 written to MDMAEN.
  EXPECT_EQ(o.cpu.a, 0x6001);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.x, kDmaDesc & 0xFF);  // the 8-bit step dropped its high byte
}

// The DMA counter is 16 bits wide, and 0 stands for 65536 bytes.
TEST_F(VramCopiesTest, ByteCountZeroMovesSixtyFourKilobytes) {
  run(dma_case(0x0000), Path::kTranslated);
  // 32 K words from $7F:2000 on (wrapping in the bank), from VRAM $6000 on
  // (wrapping in VRAM): every VRAM word is written once.
  for (uint32_t i = 0; i < 0x8000; i += 0x0FFF) {
    // Nine samples are enough to meet both wraps. For i = $2FFD the VRAM address $8FFD wraps to
    // $0FFD and the source is $7FFA; for the last, i = $7FF8, the source $11FF0 wraps to $1FF0.
    const uint16_t w = (uint16_t)((0x6000 + i) & 0x7FFF);
    ASSERT_EQ(g_ppu->vram[w], source_word((0x2000 + 2 * i) & 0xFFFF)) << std::hex << w;
  }
  const Outcome fill = run(fill_case(0xA55A, 0x7F0000, 0x0000), Path::kTranslated);
  for (uint32_t i = 0; i < 0x10000; i++) ASSERT_EQ(fill.ram[0x10000 + i], (i & 1) ? 0xA5 : 0x5A) << std::hex << i;
}

// The destination is odd and so is the count, so the fill must work by bytes: 34 12 34 12 34 from
// $7F:1001, with the last word cut in half. The zeros at both ends of the table check the
// neighbouring bytes.
TEST_F(VramCopiesTest, WordFillWritesTheWordBytewise) {
  const Outcome o = run(fill_case(0x1234, 0x7F1001, 5), Path::kTranslated);
  const uint8_t want[] = {0x00, 0x34, 0x12, 0x34, 0x12, 0x34, 0x00};
  for (int i = 0; i < 7; i++) EXPECT_EQ(o.ram[0x11000 + i], want[i]) << i;
  EXPECT_EQ(o.cpu.a, 0xBE01);  // high byte as on entry
  EXPECT_EQ(o.cpu.x, kFillDesc);
  EXPECT_EQ(o.cpu.y, 0x4321);
  EXPECT_EQ(o.cpu.m, 0);
  // The PPU multiplies M7A by the upper byte of M7B, here 1, so the low 16 bits of the product are
  // the fill word itself: $1234 * 1 = $1234. This holds for words with the top bit set too,
  // although the product is signed.
  EXPECT_EQ(g_ppu->m7a, 0x1234);
  EXPECT_EQ(g_ppu->m7b, 0x0101);
  // Into low work RAM through bank $7E as well.
  const Outcome low = run(fill_case(0xFFEE, 0x7E1E00, 4), Path::kTranslated);
  EXPECT_EQ(low.word(0x1E00), 0xFFEE);
  EXPECT_EQ(low.word(0x1E02), 0xFFEE);
  EXPECT_EQ(low.word(0x1E04), 0x0000);
}

// A list of the given descriptors (offset, word, destination, count) in
// bank $7E.
struct Fill {
  uint16_t at, word;
  uint32_t dest;
  uint16_t count;
};
// Writes the pointers one after another from list on, and each descriptor at its own offset. The
// descriptors must lie clear of the list, which takes 2 * n + 2 bytes. An offset of 0 can't be
// used, since a zero word ends the list; with no fills only that word is written.
void put_fill_list(uint16_t list, const std::vector<Fill> &fills) {
  uint16_t p = list;
  for (const Fill &f : fills) {
    put16(0x7E0000 + p, f.at);
    p += 2;
    put_bytes(0x7E0000 + f.at, {(uint8_t)f.word, (uint8_t)(f.word >> 8), (uint8_t)f.dest, (uint8_t)(f.dest >> 8),
                                (uint8_t)(f.dest >> 16), (uint8_t)f.count, (uint8_t)(f.count >> 8)});
  }
  put16(0x7E0000 + p, 0);
}

// The second count is odd, so its word $2233 ends on a low byte: 33 22 33.
const std::vector<Fill> kTwoFills = {{0x0180, 0x1122, 0x7F3000, 8}, {0x0190, 0x2233, 0x7F3100, 3}};

// Each descriptor adds five points: the list step at $9579 and $957E, the fill $9587 as a called
// routine, and the return to $9582. The last $9579 finds the zero word and goes to $9586, so an
// empty list gives four points and two descriptors give fourteen.
std::vector<uint16_t> list_resumes(size_t n) {
  std::vector<uint16_t> v = {0x9578, 0x9578};
  for (size_t i = 0; i < n; i++) append(v, {0x9579, 0x957E, 0x9587, 0x9587, 0x9582});
  append(v, {0x9579, 0x9586});
  return v;
}

TEST_F(VramCopiesTest, FillListsAgreeWithTheirListing) {
  for (size_t n : {0u, 2u}) {
    SCOPED_TRACE(n);
    const std::vector<Fill> fills(kTwoFills.begin(), kTwoFills.begin() + n);
    EXPECT_EQ(differential(Case{0x819578, 3,
                                [=](CpuState *cpu) {
                                  put_fill_list(kFillList, fills);
                                  cpu->db = 0x80;
                                  cpu->x = kFillList;
                                }}),
              in_bank(0x81, list_resumes(n)));
  }
  // The ROM list: two descriptors right behind the code of $94C2.
  cart.place(0x8194CE, {0xD4, 0x94, 0xDB, 0x94, 0x00, 0x00,        // list
                        0xCD, 0xAB, 0x00, 0x20, 0x7F, 0x06, 0x00,    // $ABCD, 6 bytes at $7F:2000
                        0x01, 0x00, 0x00, 0x30, 0x7F, 0x01, 0x00});  // $0001, 1 byte at $7F:3000
  // The three list words take six bytes from $94CE, which puts the descriptors at $94D4 and, seven
  // bytes on, $94DB. $94C2 wraps the same walk as $9578, with $94CC as its return point.
  std::vector<uint16_t> rom = {0x94C2, 0x94C2};
  std::vector<uint16_t> inner = list_resumes(2);
  append(rom, inner);
  rom.push_back(0x94CC);
  EXPECT_EQ(differential(Case{0x8194C2, 3, nullptr}), in_bank(0x81, rom));
}

TEST_F(VramCopiesTest, FillListRunsEveryDescriptorUpToTheZeroWord) {
  const Outcome o = run(Case{0x819578, 3,
                             [](CpuState *cpu) {
                               put_fill_list(kFillList, kTwoFills);
                               cpu->x = kFillList;
                             }},
                        Path::kTranslated);
  for (int i = 0; i < 8; i++) EXPECT_EQ(o.ram[0x13000 + i], (i & 1) ? 0x11 : 0x22);
  EXPECT_EQ(o.ram[0x13008], 0);
  EXPECT_EQ(o.ram[0x13100], 0x33);
  EXPECT_EQ(o.ram[0x13101], 0x22);
  EXPECT_EQ(o.ram[0x13102], 0x33);
  EXPECT_EQ(o.ram[0x13103], 0x00);
  EXPECT_EQ(o.cpu.x, 0);
  // Y stops on the zero word, two pointers past the start ($0144), and X holds the zero just
  // loaded, which also sets Z.
  EXPECT_EQ(o.cpu.y, kFillList + 4);
  EXPECT_EQ(o.cpu.z, 1);
}

TEST_F(VramCopiesTest, RomFillListUsesBankEightyOneAndRestoresTheDataBank) {
  // The list at $81:94CE names one descriptor at $81:94D2: $ABCD x 6 bytes
  // to $7F:2000.
  cart.place(0x8194CE, {0xD2, 0x94, 0x00, 0x00, 0xCD, 0xAB, 0x00, 0x20, 0x7F, 0x06, 0x00});
  // The caller's data bank is $7E, so the list is found only if the routine switches to bank $81
  // itself, and the check of DB below shows that it switches back.
  const Outcome o = run(Case{0x8194C2, 3, [](CpuState *cpu) { cpu->db = 0x7E; }}, Path::kTranslated);
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(o.ram[0x12000 + i] | o.ram[0x12001 + i] << 8, 0xABCD);
  EXPECT_EQ(o.ram[0x12006], 0x00);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.x, 0);
  EXPECT_EQ(o.cpu.y, 0x94D0);
  // An empty ROM list fills nothing and returns Y = $94CE.
  cart.place(0x8194CE, {0x00, 0x00});
  const Outcome empty = run(Case{0x8194C2, 3, nullptr}, Path::kTranslated);
  EXPECT_EQ(empty.cpu.y, 0x94CE);
  // With no descriptor to run, nothing may be written at $2000 or above in a bank, which takes in
  // the PPU and DMA registers.
  for (const Event &e : empty.writes()) EXPECT_LT(e.addr & 0xFFFF, 0x2000u) << describe(e);
}

}  // namespace
}  // namespace gamekit
