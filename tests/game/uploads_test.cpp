// Sprite table, palette and VRAM uploads: against their listings (with a
// yield at every block) and by what reaches the picture unit.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "tests/game/frame_core_listings.h"

namespace gamekit {
namespace {

// Checks four kinds of upload, run from banks $00 and $80: the sprite table, the palette, a queue
// of VRAM blocks and a single VRAM request. fill_images lays out source data with known patterns,
// and the case helpers add the control words that choose what is sent. differential then compares
// the run with its listing, block by block, while run leaves the result in g_ppu and the register
// writes in an Outcome. The palette request, the queue length and the VRAM request are work RAM
// words that the uploads clear, so a set-up has to write them for each run.
class UploadsTest : public GameKitTest {
 protected:
  void SetUp() override { place_frame_core(*this); }
};

// Work RAM laid out for the uploads: both sprite images, the palette image
// and a VRAM source area, each a distinct pattern.
void fill_images(CpuState *) {
  // An image is 512 bytes of OAM plus the 32-byte high table. The second begins right where the
  // first ends, at $0200 + 544 = $0420, and uses another step, so sending the wrong image is
  // noticed.
  for (int i = 0; i < 544; i++) {
    put8(0x0200 + i, (uint8_t)(i * 7 + 1));
    put8(0x0420 + i, (uint8_t)(i * 5 + 3));
  }
  // The values run from $1000 to $12FD: valid 15-bit colours and never 0, so an entry that was not
  // sent stands out.
  for (int c = 0; c < 256; c++) put16(0x7E3A80 + 2 * c, (uint16_t)(0x1000 + c * 3));
  for (int i = 0; i < 64; i++) put8(0x7F2000 + i, (uint8_t)(0xA0 + i));
}

// Palette request, course word, $017E and the frame counter.
Case palette_case(uint32_t routine, uint16_t request, uint16_t course, uint16_t flag, uint16_t frame) {
  return Case{routine, 2, [=](CpuState *cpu) {
                fill_images(cpu);
                put16(0x0E8A, request);
                put16(0x0126, course);
                put16(0x017E, flag);
                put16(0x0038, frame);
              }};
}

// Two queue entries: 16 bytes to VRAM word $1000 from $7F:2000, then 8
// bytes to $2400 from $7F:2010.
void two_queue_entries(CpuState *cpu) {
  fill_images(cpu);
  // Six bytes per entry: VRAM word address, source address, source bank and byte count, low bytes
  // first.
  const uint8_t entries[12] = {0x00, 0x10, 0x00, 0x20, 0x7F, 16, 0x00, 0x24, 0x10, 0x20, 0x7F, 8};
  for (int i = 0; i < 12; i++) put8(0x0EA0 + i, entries[i]);
  // The queue length is kept in bytes, so two entries make 12.
  put16(0x004A, 12);
}

TEST_F(UploadsTest, SpriteUploadsAgreeWithTheirListing) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    // $946E sets up its image and goes on at $9486, whereas $947A shows a single block.
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0x946E, 2, fill_images}),
              in_bank(bank, {0x946E, 0x946E, 0x9486}));
    const Case second{(uint32_t)bank << 16 | 0x947A, 2, [](CpuState *cpu) {
                        fill_images(cpu);
                        // $947A is entered with 8-bit registers, unlike $946E; both return with
                        // 16-bit ones.
                        cpu->m = cpu->xflag = 1;
                      }};
    EXPECT_EQ(differential(second), in_bank(bank, {0x947A, 0x947A}));
  }
}

TEST_F(UploadsTest, SpriteUploadsReplaceTheWholeOam) {
  struct Row {
    uint16_t routine, image;
    uint8_t m;
  };
  for (const Row &r : {Row{0x946E, 0x0200, 0}, Row{0x947A, 0x0420, 1}}) {
    SCOPED_TRACE(testing::Message() << "$" << std::hex << r.routine);
    const Outcome o = run(Case{0x800000u | r.routine, 2, [=](CpuState *cpu) {
                                 fill_images(cpu);
                                 cpu->m = cpu->xflag = r.m;
                               }},
                          Path::kTranslated);
    for (int i = 0; i < 256; i++) {
      // OAM words are little-endian pairs of image bytes.
      const uint16_t want = (uint16_t)(o.ram[r.image + 2 * i] | o.ram[r.image + 2 * i + 1] << 8);
      ASSERT_EQ(g_ppu->oam[i], want) << "OAM word " << i;
    }
    for (int i = 0; i < 32; i++) ASSERT_EQ(g_ppu->high_oam[i], o.ram[r.image + 512 + i]) << "high table " << i;
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    EXPECT_EQ(o.cpu.a & 0xFF, 1);
  }
}

TEST_F(UploadsTest, PaletteUploadAgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t request, course, flag, frame;
    // The banks differ in how the full upload at $8413 is reached. In bank $00 it is a further
    // block that ends at $842F; in bank $80 it is a routine of its own, so its address appears
    // twice, for entry and block.
    std::vector<uint16_t> bank00, bank80;  // resume addresses
  };
  // A request goes straight to the full upload. Otherwise course 10 with $017E clear does so when
  // the low three bits of the frame are all set, as in 7 and 15 but not 6. The remaining rows send
  // a part: even frames pass through $83F8, odd ones through $8403.
  const std::vector<Row> rows = {
      {"requested", 0xFFFF, 3, 0, 0, {0x83C9, 0x83C9, 0x8413, 0x842F}, {0x83C9, 0x83C9, 0x8413, 0x8413}},
      {"course 10, frame 7",
       0,
       10,
       0,
       7,
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x8413, 0x842F},
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x8413, 0x8413}},
      {"course 10, frame 15",
       0,
       10,
       0,
       15,
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x8413, 0x842F},
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x8413, 0x8413}},
      {"course 10, frame 6",
       0,
       10,
       0,
       6,
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x83E7, 0x83F8, 0x840C, 0x842F},
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83DD, 0x83E7, 0x83F8, 0x840C, 0x842F}},
      {"course 10, $017E set",
       0,
       10,
       1,
       7,
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83E7, 0x8403, 0x840C, 0x842F},
       {0x83C9, 0x83C9, 0x83D0, 0x83D8, 0x83E7, 0x8403, 0x840C, 0x842F}},
      {"course 3, frame 0",
       0,
       3,
       0,
       0,
       {0x83C9, 0x83C9, 0x83D0, 0x83E7, 0x83F8, 0x840C, 0x842F},
       {0x83C9, 0x83C9, 0x83D0, 0x83E7, 0x83F8, 0x840C, 0x842F}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(differential(palette_case(0x0083C9, r.request, r.course, r.flag, r.frame)), in_bank(0x00, r.bank00));
    EXPECT_EQ(differential(palette_case(0x8083C9, r.request, r.course, r.flag, r.frame)), in_bank(0x80, r.bank80));
  }
  // In bank $80 the full upload can also be called directly.
  EXPECT_EQ(differential(palette_case(0x808413, 0xFFFF, 0, 0, 0)), in_bank(0x80, {0x8413, 0x8413}));
}

TEST_F(UploadsTest, PaletteUploadSendsTheChosenColours) {
  struct Row {
    const char *what;
    uint16_t request, course, flag, frame;
    // A partial upload sends 22 colours, from 128 on an even frame and from 160 on an odd one.
    int first, count;  // colours that reach CGRAM
  };
  const Row rows[] = {
      {"requested", 0xFFFF, 3, 0, 0, 0, 256},    {"course 10, frame 7", 0, 10, 0, 7, 0, 256},
      {"course 10, frame 15", 0, 10, 0, 15, 0, 256}, {"course 10, frame 6", 0, 10, 0, 6, 128, 22},
      {"course 10, $017E set", 0, 10, 1, 7, 160, 22}, {"course 3, frame 9", 0, 3, 0, 9, 160, 22},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      const Outcome o = run(palette_case((uint32_t)bank << 16 | 0x83C9, r.request, r.course, r.flag, r.frame),
                            Path::kTranslated);
      for (int c = 0; c < 256; c++) {
        // Colours outside the range must still be 0, so an upload that is too long or starts at
        // the wrong place fails here.
        const bool sent = c >= r.first && c < r.first + r.count;
        ASSERT_EQ(g_ppu->cgram[c], sent ? (uint16_t)(0x1000 + c * 3) : 0) << "colour " << c;
      }
      EXPECT_EQ(o.word(0x0E8A), 0);
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.xflag, 0);
      // No HDMA register is touched, and only channel 0's.
      for (const Event &e : o.writes()) {
        // Dropping the bank makes the checks hold for writes through either mirror.
        const uint16_t reg = (uint16_t)e.addr;
        EXPECT_NE(reg, 0x420C);
        if (reg >= 0x4300 && reg < 0x4380) {
          // The third hex digit of $43xx is the DMA channel, so $4310 is where channel 1 begins.
          EXPECT_LT(reg, 0x4310);
        }
      }
    }
  }
}

TEST_F(UploadsTest, PaletteRegisterOrderOfBothPaths) {
  // Lists the written addresses from $0E8A up, which drops the stack and other low work RAM but
  // keeps the clearing of the request, so its place among the register writes can be checked.
  auto regs = [](const Outcome &o) {
    std::vector<uint16_t> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) >= 0x0E8A && (e.addr >> 8 & 0xFF) != 0x01) v.push_back((uint16_t)e.addr);
    return v;
  };
  const Outcome partial = run(palette_case(0x0083C9, 0, 3, 0, 0), Path::kTranslated);
  // $420B starts the transfer, so it has to come last, after the channel and the colour address in
  // $2121 are set.
  EXPECT_EQ(regs(partial), (std::vector<uint16_t>{0x4300, 0x4305, 0x4302, 0x2121, 0x4304, 0x420B}));
  const Outcome full = run(palette_case(0x8083C9, 0xFFFF, 3, 0, 0), Path::kTranslated);
  // The full upload clears the request before it touches a register.
  EXPECT_EQ(regs(full), (std::vector<uint16_t>{0x0E8A, 0x4305, 0x4302, 0x4300, 0x2121, 0x4304, 0x420B}));
}

TEST_F(UploadsTest, BankEightyPaletteTailCallsItsFullUpload) {
  // A request of 1 works like $FFFF: any nonzero word will do.
  const Outcome o = run(palette_case(0x8083C9, 0x0001, 0, 0, 0), Path::kTranslated);
  // The full upload ran as its own routine, not through the interpreter.
  EXPECT_TRUE(o.of(Ev::kTail).empty());
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  EXPECT_EQ(o.queries, 4);  // $83C9 entry and block, $8413 entry and block
  // $8413 returned by the frame it took over: an ordinary return.
  EXPECT_EQ(o.cpu.s, 0x01F0);
  EXPECT_TRUE(o.of(Ev::kRewritten).empty());
  EXPECT_TRUE(o.of(Ev::kPopped).empty());
  EXPECT_EQ(o.word(0x0E8A), 0);
}

TEST_F(UploadsTest, QueueFlushAgreesWithItsListing) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    // With nothing queued the loop block $8E19 is skipped. The two-entry case below passes through
    // it once per entry.
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0x8E01, 2, fill_images}),
              in_bank(bank, {0x8E01, 0x8E01, 0x8E4B}));
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0x8E01, 2, two_queue_entries}),
              in_bank(bank, {0x8E01, 0x8E01, 0x8E19, 0x8E19, 0x8E4B}));
  }
  // A full queue (42 entries): the later entries' reads cross into page
  // $0F and take a cycle more each.
  const Case full{0x808E01, 2, [](CpuState *cpu) {
                    fill_images(cpu);
                    // Entry 16 is the first in page $0F: $0EA0 + 16 * 6 = $0F00.
                    for (int k = 0; k < 42; k++) {
                      const uint8_t e[6] = {(uint8_t)(k * 4), 0x30, 0x00, 0x20, 0x7F, 2};
                      for (int i = 0; i < 6; i++) put8(0x0EA0 + 6 * k + i, e[i]);
                    }
                    // 42 * 6 = 252 still fits in a byte; one more entry would make 258.
                    put16(0x004A, 252);
                  }};
  const std::vector<uint32_t> resumes = differential(full);
  // Entry and first block, 42 passes of the loop, then the exit block.
  ASSERT_EQ(resumes.size(), 45u);
  for (int k = 0; k < 42; k++) EXPECT_EQ(resumes[2 + k], 0x808E19u);
}

TEST_F(UploadsTest, QueueFlushSendsLastEntryFirstAndEmptiesTheQueue) {
  const Outcome o = run(Case{0x008E01, 2, [](CpuState *cpu) {
                               two_queue_entries(cpu);
                               // Carry and overflow are set beforehand to show that the routine's
                               // own arithmetic does not leak out in the flags.
                               cpu->c = 1;
                               cpu->v = 1;
                             }},
                        Path::kTranslated);
  std::vector<uint16_t> vram_addr;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) == 0x2116) vram_addr.push_back((uint16_t)e.value);
  EXPECT_EQ(vram_addr, (std::vector<uint16_t>{0x00, 0x00}));  // low bytes of $2400 and $1000
  std::vector<uint16_t> vram_high;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) == 0x2117) vram_high.push_back((uint16_t)e.value);
  // Both low bytes are 0, so it is the high bytes that prove the order: $2400, the later entry,
  // goes first.
  EXPECT_EQ(vram_high, (std::vector<uint16_t>{0x24, 0x10}));
  // Bank $7F starts at $10000 in the RAM image, so $12000 is $7F:2000. The entry's 16 bytes make 8
  // words.
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(g_ppu->vram[0x1000 + i], (uint16_t)(o.ram[0x12000 + 2 * i] | o.ram[0x12001 + 2 * i] << 8));
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(g_ppu->vram[0x2400 + i], (uint16_t)(o.ram[0x12010 + 2 * i] | o.ram[0x12011 + 2 * i] << 8));
  EXPECT_EQ(o.ram[0x004A], 0);
  EXPECT_EQ(o.cpu.x, 0);
  EXPECT_EQ(o.cpu.y, 1);
  EXPECT_EQ(o.cpu.m, 0);  // P as at entry
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.c, 1);
  EXPECT_EQ(o.cpu.v, 1);
}

TEST_F(UploadsTest, EmptyQueueStillSetsUpTheChannel) {
  const Outcome o = run(Case{0x808E01, 2, fill_images}, Path::kTranslated);
  std::vector<std::pair<uint32_t, uint32_t>> regs;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) >= 0x2000) regs.emplace_back(e.addr & 0xFFFF, e.value);
  // The channel is set to write byte pairs to $2118 and VMAIN to step after the high byte, but
  // there is no $420B write, so nothing is transferred.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0x4300, 0x01}, {0x4301, 0x18}, {0x2115, 0x80}};
  EXPECT_EQ(regs, expected);
  EXPECT_EQ(o.ram[0x004A], 0);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
}

TEST_F(UploadsTest, VramRequestAgreesWithItsListing) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    // $B971 is reached either way, and $B976 is added only when a request is pending.
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0xB9CE, 2, fill_images}),
              in_bank(bank, {0xB9CE, 0xB9CE, 0xB971, 0xB9A2}));
    const Case pending{(uint32_t)bank << 16 | 0xB9CE, 2, [](CpuState *cpu) {
                         fill_images(cpu);
                         // The request is a byte count, a source address, a source bank and a VRAM
                         // word address. A count of 0 means that nothing is pending.
                         put16(0x1D80, 32);
                         put16(0x1D82, 0x2000);
                         put8(0x1D84, 0x7F);
                         put16(0x1D86, 0x5800);
                       }};
    EXPECT_EQ(differential(pending), in_bank(bank, {0xB9CE, 0xB9CE, 0xB971, 0xB976, 0xB9A2}));
  }
}

TEST_F(UploadsTest, VramRequestIsServedOnce) {
  const Case pending{0x00B9CE, 2, [](CpuState *cpu) {
                       fill_images(cpu);
                       put16(0x1D80, 32);
                       put16(0x1D82, 0x2000);
                       put8(0x1D84, 0x7F);
                       put16(0x1D86, 0x5800);
                       cpu->xflag = 0;
                     }};
  const Outcome o = run(pending, Path::kTranslated);
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(g_ppu->vram[0x5800 + i], (uint16_t)(o.ram[0x12000 + 2 * i] | o.ram[0x12001 + 2 * i] << 8));
  // Clearing the count is what retires the request: a later call finds 0 and takes the idle path
  // tested below.
  EXPECT_EQ(o.word(0x1D80), 0);
  EXPECT_EQ(o.cpu.m, 0);
  // Nothing pending: no register is written.
  const Outcome idle = run(Case{0x00B9CE, 2, fill_images}, Path::kTranslated);
  // Writes below $2000, such as stack pushes, are allowed; anything higher would be a register.
  for (const Event &e : idle.writes()) EXPECT_LT(e.addr & 0xFFFF, 0x2000u) << describe(e);
}

}  // namespace
}  // namespace gamekit
