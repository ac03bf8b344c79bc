// VRAM upload jobs and the one-colour palette copy of both mirror banks:
// against their listings (with a yield at every block) and by what reaches
// VRAM and CGRAM.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/asset_loading/vram_jobs.h"
#include "tests/game/asset_listings_g4.h"

namespace gamekit {
namespace {

// Checks a routine at $8171 that sends a block described by ROM tables from bank $7F to VRAM, and
// one at $9EC4 that copies a single colour to CGRAM per call. Both run from each of these two
// banks. fill_bank_7f writes a pattern that source_word can predict for a given offset, so the
// tests compute what VRAM or CGRAM should hold. differential compares a case with its listing, and
// run leaves the result in g_ppu.
constexpr uint8_t kBanks[] = {0x05, 0x85};

// Jobs of the synthetic tables: source in bank $7F, byte count, VRAM word.
struct Job {
  // A byte offset into three word tables that lie back to back, $26 bytes or 19 slots each: $81AA,
  // $81D0 and $81F6. Offset 36 is therefore slot 18, and its VRAM word is at $81F6 + $24 = $821A.
  uint8_t offset;
  uint16_t source, length, vram;
};
const Job kJobs[] = {
    {0, 0x1000, 0x0040, 0x3000},
    {2, 0x0000, 0x0000, 0x0000},   // 65,536 bytes
    {36, 0x2400, 0x0010, 0x7FF0},  // the last slot; its VRAM reads cross a page
};

// A caller loop of the colour copy at $E100 of the bank: CGADD = 0, X =
// start, Y = 0, copy until Y = bytes.
void place_palette_loop(GameKitTest &k, uint8_t bank, uint16_t start, uint16_t bytes) {
  // The accumulator is 8 bits wide just for the one-byte CGADD store. The loop ends only when Y
  // equals bytes, and Y rises by 2 per call, so bytes must be even and not 0: with 0 it would run
  // until Y wraps.
  L(k, (uint32_t)bank << 16 | 0xE100)
      .sep(0x20).stz_abs(0x2121).rep(0x20).ldx_i16(start).ldy_i16(0x0000)
      .at(0xE10D).jsr(0x9EC4).op16(0xC0, bytes).bne(0xE10D)
      .rts();
}

// The factor is odd, so no two offsets within 64 KB share a word and a misplaced transfer shows
// up. Offset 0 gives $0F1E and offset 2 gives $1524.
uint16_t source_word(uint32_t offset) { return (uint16_t)(offset * 0x0303u + 0x0F1Eu); }
void fill_bank_7f(CpuState *) {
  for (uint32_t i = 0; i < 0x10000; i += 2) put16(0x7F0000 + i, source_word(i));
}

class UploadJobsTest : public GameKitTest {
 protected:
  void SetUp() override {
    for (uint8_t bank : kBanks) {
      place_upload_job(*this, bank);
      place_colour_copy(*this, bank);
    }
    for (const Job &j : kJobs) {
      // The tables are written in bank $05 alone; runs from bank $85 read them through the mirror.
      put_rom_word(0x0581AA + j.offset, j.source);
      put_rom_word(0x0581D0 + j.offset, j.length);
      put_rom_word(0x0581F6 + j.offset, j.vram);
    }
  }
  void put_rom_word(uint32_t at, uint16_t v) { cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

  static Case job_case(uint8_t bank, uint8_t offset, uint8_t vmain) {
    return Case{(uint32_t)bank << 16 | 0x8171, 2, [=](CpuState *cpu) {
                  fill_bank_7f(cpu);
                  // The routine does not set VMAIN, so the step mode has to be in place before the
                  // call.
                  cpu_write8(cpu, 0x00, 0x2115, vmain);
                  cpu->db = bank;
                  cpu->m = cpu->xflag = 1;
                  cpu->x = offset;
                  cpu->y = 0x5A;
                  // The high byte $12 must survive the 8-bit code: A is expected to end as $1201.
                  cpu->a = 0x1200;
                }};
  }
};

TEST_F(UploadJobsTest, UploadJobAgreesWithItsListing) {
  for (uint8_t bank : kBanks) {
    for (const Job &j : kJobs) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " job offset " << std::dec
                                      << (int)j.offset);
      EXPECT_EQ(differential(job_case(bank, j.offset, 0x80)), in_bank(bank, {0x8171, 0x8171}));
    }
  }
}

TEST_F(UploadJobsTest, UploadJobSendsItsBlockToVram) {
  for (uint8_t bank : kBanks) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Outcome o = run(job_case(bank, 0, 0x80), Path::kTranslated);
    for (int i = 0; i < 32; i++) ASSERT_EQ(g_ppu->vram[0x3000 + i], source_word(0x1000 + 2 * i)) << i;
    // The job's $40 bytes fill 32 words, so $3020 is the first word past the block.
    EXPECT_EQ(g_ppu->vram[0x3020], 0);
    EXPECT_EQ(o.cpu.a, 0x1201);
    EXPECT_EQ(o.cpu.x, 0);
    EXPECT_EQ(o.cpu.y, 0x5A);
    const Outcome last = run(job_case(bank, 36, 0x80), Path::kTranslated);
    for (int i = 0; i < 8; i++) ASSERT_EQ(g_ppu->vram[0x7FF0 + i], source_word(0x2400 + 2 * i)) << i;
    EXPECT_EQ(g_ppu->vram[0x7FF8], 0);
  }
}

TEST_F(UploadJobsTest, UploadJobLeavesVmainToTheCaller) {
  // VMAIN $00: the port steps after the low byte, so each high byte lands
  // in the next word.
  const Outcome o = run(job_case(0x85, 0, 0x00), Path::kTranslated);
  for (const Event &e : o.writes()) EXPECT_NE(e.addr & 0xFFFF, 0x2115u);
  // The source byte at an offset: an even offset takes the low half of its word, an odd one the
  // high half.
  auto byte = [](uint32_t offset) { return (uint8_t)(source_word(offset & ~1u) >> ((offset & 1) * 8)); };
  EXPECT_EQ(g_ppu->vram[0x3000] & 0xFF, byte(0x1000));
  // Byte 0 goes to the low half of $3000 and the address steps, so byte 1 becomes the high half of
  // $3001 and byte 2 its low half.
  for (int i = 1; i < 64; i += 2) {
    const uint16_t w = (uint16_t)(0x3000 + (i + 1) / 2);
    EXPECT_EQ(g_ppu->vram[w] >> 8, byte(0x1000 + i)) << i;
    // Byte 63 lands in the high half of $3020 and has no low byte after it.
    if (i + 1 < 64) {
      EXPECT_EQ(g_ppu->vram[w] & 0xFF, byte(0x1000 + i + 1)) << i;
    }
  }
}

TEST_F(UploadJobsTest, ZeroLengthJobMovesSixtyFourKilobytes) {
  run(job_case(0x05, 2, 0x80), Path::kTranslated);
  // A DMA count of 0 means 65,536 bytes, which is all $8000 words of VRAM.
  for (uint32_t w = 0; w < 0x8000; w++) ASSERT_EQ(g_ppu->vram[w], source_word(2 * w)) << std::hex << w;
}

TEST_F(UploadJobsTest, ColourCopyAgreesWithItsListingInBothWidths) {
  for (uint8_t bank : kBanks) {
    for (uint8_t m : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " M " << (int)m);
      EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0x9EC4, 2,
                                  [=](CpuState *cpu) {
                                    fill_bank_7f(cpu);
                                    cpu->m = m;
                                    cpu->a = 0xC3C3;
                                    cpu->x = 0x40FF;  // the colour straddles a page
                                    cpu->y = 0x0010;
                                  }}),
                in_bank(bank, {0x9EC4, 0x9EC4}));
    }
  }
}

TEST_F(UploadJobsTest, ColourCopyReturnsWithSixteenBitAccumulator) {
  const Outcome o = run(Case{0x059EC4, 2,
                             [](CpuState *cpu) {
                               put16(0x7F4802, 0x7C1F);
                               cpu_write8(cpu, 0x00, 0x2121, 0x01);
                               cpu->m = 1;
                               cpu->a = 0xAB00;
                               cpu->x = 0x4802;
                               cpu->y = 0x0002;
                             }},
                        Path::kTranslated);
  EXPECT_EQ(g_ppu->cgram[1], 0x7C1F);
  EXPECT_EQ(o.cpu.m, 0);
  // The colour goes out in two bytes, so A keeps the last one, $7C, below the untouched high byte
  // $AB.
  EXPECT_EQ(o.cpu.a, 0xAB7C);
  EXPECT_EQ(o.cpu.x, 0x4804);
  EXPECT_EQ(o.cpu.y, 0x0004);
}

TEST_F(UploadJobsTest, ColourCopyWithEightBitIndexStaysWithTheInterpreter) {
  const Outcome o = run(Case{0x859EC4, 2,
                             [](CpuState *cpu) {
                               put16(0x7F0010, 0x1234);
                               cpu->xflag = 1;
                               cpu->x = 0x10;
                             }},
                        Path::kTranslated);
  // No query means that translated code was not entered, yet the colour still arrives and X still
  // moves on by 2.
  EXPECT_EQ(o.queries, 0);
  EXPECT_EQ(g_ppu->cgram[0], 0x1234);
  EXPECT_EQ(o.cpu.x, 0x12);
}

TEST_F(UploadJobsTest, PaletteLoopFillsCgram) {
  struct Row {
    uint8_t bank;
    uint16_t start, bytes;
  };
  for (const Row &r : {Row{0x05, 0x4000, 0x0200}, Row{0x85, 0xE800, 0x0200}, Row{0x85, 0x4800, 0x0040}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " from $" << r.start);
    place_palette_loop(*this, r.bank, r.start, r.bytes);
    const Outcome o = run(Case{(uint32_t)r.bank << 16 | 0xE100, 2, fill_bank_7f}, Path::kTranslated);
    const int colours = r.bytes / 2;
    // Colours past the end of the copy must still be 0, which matters for the row of $40 bytes, or
    // 32 colours.
    for (int c = 0; c < 256; c++)
      ASSERT_EQ(g_ppu->cgram[c], c < colours ? source_word((uint32_t)r.start + 2 * c) : 0) << c;
    EXPECT_EQ(o.cpu.x, (uint16_t)(r.start + r.bytes));
    EXPECT_EQ(o.cpu.y, r.bytes);
    // Each call asks twice, once at the routine's entry and once at its block.
    EXPECT_EQ(o.queries, 2 * colours);
  }
  // The same loop against its listing, with a yield at every block.
  place_palette_loop(*this, 0x85, 0x4800, 0x0040);
  const std::vector<uint32_t> resumes = differential(Case{0x85E100, 2, fill_bank_7f});
  // 32 colours with two resumes each; the loop around the calls adds none.
  EXPECT_EQ(resumes, std::vector<uint32_t>(64, 0x859EC4));
}

}  // namespace
}  // namespace gamekit
