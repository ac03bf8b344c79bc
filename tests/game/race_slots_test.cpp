// Racer slots for a race: the state clear of slots 2-7, placement in the
// race order, seeding from the region grid, the table words of all eight
// slots and the slot 1 preset; against their listings (with a yield at
// every block) and by the record fields they leave.
#include <gtest/gtest.h>

#include <cstring>

#include "game/mode_setup/race_setup.h"
#include "tests/game/race_setup_listings.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

namespace rr = racer_record;

// The base that the seeding listing adds its 16-bit index to.
constexpr uint32_t kGrid = 0x7F5000;

// Every byte of the eight slots a pattern of its address, so a field
// written or kept shows.
uint8_t pattern(uint32_t a) { return (uint8_t)(a * 7 + (a >> 8) * 13 + 1); }
// Since 7 * 256 is a multiple of 256, the same offset in neighbouring slots differs by 13, so a
// value that ends up in the wrong slot also shows.
void fill_slots() {
  for (uint32_t a = 0x1000; a < 0x1800; a++) put8(a, pattern(a));
}

// The fields seeding sets (offsets of words).
const std::vector<uint8_t> kCleared = {0x22, 0x24, 0x26, 0x28, 0x2A, 0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC,
                                       0xB2, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE, 0xD0, 0xD4, 0xD6, 0xE0,
                                       0xE4, 0xE8, 0xEA, 0xEC, 0xEE, 0xFA, 0xFC, 0xFE};
// Words that get something other than a plain zero. +$E2 belongs here because one of its old bits
// is kept.
const std::vector<uint8_t> kSet = {0x30, 0x36, 0xBA, 0xBC, 0xC0, 0xDC, 0xF8, 0xDE, 0xE2, 0xF6};

// The lists hold word offsets, so the high byte at o + 1 counts as part of the field too.
bool seeded_field(uint8_t off) {
  for (uint8_t o : kCleared)
    if (off == o || off == o + 1) return true;
  for (uint8_t o : kSet)
    if (off == o || off == o + 1) return true;
  return false;
}

class RaceSlotsTest : public GameKitTest {
 protected:
  void SetUp() override { race::place_slots(*this); }

  // The pattern goes in before the case's own setup, which may then overwrite single fields. The
  // data bank is set to the bank under test because the listings use absolute addressing. The
  // lambda captures by value, as the Case is used after this function has returned.
  static Case near(uint8_t bank, uint16_t routine, std::function<void(CpuState *)> setup) {
    return Case{(uint32_t)bank << 16 | routine, 2, [=](CpuState *cpu) {
                  fill_slots();
                  cpu->db = bank;
                  setup(cpu);
                }};
  }

  // +$E2 starts with all bits set so that the mask to $4000 is visible. The cell is written as a
  // whole word, which lets a case put a nonzero byte above the cell and check that it is masked
  // off.
  static Case seed(uint8_t bank, uint16_t slot, uint16_t x, uint16_t y, uint32_t cell_addr, uint16_t cell_word) {
    return near(bank, 0xF0C5, [=](CpuState *cpu) {
      put16((uint32_t)slot + rr::kPositionX, x);
      put16((uint32_t)slot + rr::kPositionY, y);
      put16((uint32_t)slot + rr::kFlagsE2, 0xFFFF);
      put16(cell_addr, cell_word);
      cpu->x = slot;
    });
  }

  // The slot's fields after seeding with the grid byte `cell`; the others
  // keep their pattern (the position words are the case's).
  static void expect_seeded(const Outcome &o, uint16_t slot, uint8_t cell, uint16_t old_e2) {
    for (uint8_t off : kCleared) EXPECT_EQ(o.word((uint16_t)(slot + off)), 0) << "+$" << std::hex << (int)off;
    for (uint8_t off : {0x30, 0x36, 0xBA, 0xBC}) EXPECT_EQ(o.word((uint16_t)(slot + off)), 0x0140);
    for (uint8_t off : {0xC0, 0xDC, 0xF8}) EXPECT_EQ(o.word((uint16_t)(slot + off)), 0x7F00 | cell);
    EXPECT_EQ(o.word((uint16_t)(slot + 0xDE)), 0x0040);
    EXPECT_EQ(o.word((uint16_t)(slot + 0xF6)), 0xFFFF);
    // The expected value depends on the flags before seeding, so the caller passes them in.
    EXPECT_EQ(o.word((uint16_t)(slot + rr::kFlagsE2)), old_e2 & 0x4000);
    // Checks byte by byte that seeding wrote nothing outside its own fields. Clearing bit 0 of the
    // offset skips both bytes of each position word, which the case has set itself.
    for (int off = 0; off < 0x100; off++) {
      if (seeded_field((uint8_t)off) || (off & ~1) == rr::kPositionX || (off & ~1) == rr::kPositionY) continue;
      const uint32_t a = (uint32_t)slot + off;
      EXPECT_EQ(o.ram[a], pattern(a)) << "+$" << std::hex << off << " changed";
    }
  }
};

TEST_F(RaceSlotsTest, SeedingTakesTheCellUnderThePositionInOneBlock) {
  // ((+$1C << 2) AND $FFC0) OR (+$18 >> 4): the OR does not carry from the
  // column into the row, and an index of $B000 or more reads bank $80.
  struct Row {
    const char *what;
    uint16_t x, y;
    uint32_t cell_addr;
  };
  // In the second row both shifts give $0040, so the OR yields $0040 where an addition would yield
  // $0080. In the third, $2C00 << 2 is $B000, and $7F5000 + $B000 is $800000; the cell is planted
  // at address 0 because bank $80 mirrors low work RAM there.
  const Row rows[] = {
      {"row 13, column 18", 0x0123, 0x0345, kGrid + 0x0D12},
      {"column 64 ORs into the row", 0x0400, 0x0010, kGrid + 0x0040},
      {"index $B000 runs into bank $80", 0x0000, 0x2C00, 0x000000},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " " << r.what);
      // The grid read fetches $C35A, and only the low byte $5A may reach the region words.
      const Case c = seed(bank, 0x1000, r.x, r.y, r.cell_addr, 0xC35A);
      EXPECT_EQ(differential(c), in_bank(bank, {0xF0C5, 0xF0C5}));
      const Outcome o = run(c, Path::kTranslated);
      expect_seeded(o, 0x1000, 0x5A, 0xFFFF);
      // A holds the last constant loaded, the $FFFF stored at +$F6, and X is the slot again after
      // serving as grid index.
      EXPECT_EQ(o.cpu.a, 0xFFFF);
      EXPECT_EQ(o.cpu.x, 0x1000);
      EXPECT_EQ(o.word(0x1000 + rr::kPositionX), r.x);
      EXPECT_EQ(o.word(0x1000 + rr::kPositionY), r.y);
      EXPECT_EQ(o.word(0x0010), (uint16_t)(r.x >> 4)) << "the column, left in the scratch word";
    }
  }
}

// Seeding can be repeated because it never writes the position words it reads, and masking +$E2
// with $4000 a second time changes nothing.
TEST_F(RaceSlotsTest, SeedingTwiceGivesTheSameSlot) {
  const Case c = seed(0x81, 0x1300, 0x0123, 0x0345, kGrid + 0x0D12, 0x0077);
  const Outcome once = run(c, Path::kTranslated);
  // The case's setup runs first to put the grid cell back; the slot as the first run left it is
  // then copied over the patterned one.
  const Outcome twice = run(Case{c.routine, 2, [&](CpuState *cpu) {
                                   c.setup(cpu);
                                   std::memcpy(g_ram + 0x1300, once.ram.data() + 0x1300, 0x100);
                                 }},
                            Path::kTranslated);
  EXPECT_EQ(0, std::memcmp(once.ram.data() + 0x1300, twice.ram.data() + 0x1300, 0x100));
  expect_seeded(twice, 0x1300, 0x77, 0xFFFF);
}

TEST_F(RaceSlotsTest, StateClearLeavesSlotsZeroAndOne) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = near(bank, 0xEDCF, [](CpuState *) {});
    // $EDD2 appears six times, once for each slot from $1200 to $1700.
    EXPECT_EQ(differential(c), in_bank(bank, {0xEDCF, 0xEDCF, 0xEDD2, 0xEDD2, 0xEDD2, 0xEDD2, 0xEDD2, 0xEDD2,
                                              0xEDDF}));
    const Outcome o = run(c, Path::kTranslated);
    for (uint16_t slot = 0x1000; slot < 0x1800; slot += 0x100) {
      const uint16_t a = slot + rr::kState;
      // Slots 0 and 1 must still hold their pattern, read as a little-endian word.
      EXPECT_EQ(o.word(a), slot < 0x1200 ? (uint16_t)(pattern(a) | pattern(a + 1) << 8) : 0) << std::hex << slot;
    }
    EXPECT_EQ(o.cpu.a, 0x1800);
    EXPECT_EQ(o.cpu.x, 0x1800);
  }
}

// Offset 6 in Y selects the order word at $0114. The filler $EEEE in the other entries shows any
// stray store, and Y must come back as 8, ready for the next placement.
TEST_F(RaceSlotsTest, PlacingEntersTheOrderAndSeeds) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = near(bank, 0xEDE0, [](CpuState *cpu) {
      for (uint16_t a = 0x010E; a < 0x0120; a += 2) put16(a, 0xEEEE);
      put16(0x1300 + rr::kPositionX, 0x0123);
      put16(0x1300 + rr::kPositionY, 0x0345);
      put16(0x1300 + rr::kFlagsE2, 0x4321);
      put8(kGrid + 0x0D12, 0x33);
      cpu->a = 0x1300;
      cpu->y = 6;
    });
    // One store through a 16-bit index ($010E,Y).
    EXPECT_EQ(differential(c, {.wide_index = {.count = 1}}), in_bank(bank, {0xEDE0, 0xEDE0, 0xF0C5, 0xF0C5, 0xEDEF}));
    const Outcome o = run(c, Path::kTranslated);
    for (uint16_t a = 0x010E; a < 0x0120; a += 2) EXPECT_EQ(o.word(a), a == 0x0114 ? 0x1300 : 0xEEEE);
    EXPECT_EQ(o.word(0x1300 + rr::kOrderOffset), 6);
    EXPECT_EQ(o.word(0x1300 + rr::kState), 0x8040);
    // $4321 AND $4000 leaves $4000, so here the kept bit comes from a mixed value.
    EXPECT_EQ(o.word(0x1300 + rr::kFlagsE2), 0x4000);
    EXPECT_EQ(o.word(0x1300 + rr::kRegionC0), 0x7F33);
    EXPECT_EQ(o.cpu.y, 8);
    EXPECT_EQ(o.cpu.x, 0x1300);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
  }
}

TEST_F(RaceSlotsTest, TableWordsPairEachSlotWithItsTableOffset) {
  // $80:846E by slot (slot 7's $F800 wraps +$B8), $80:847E by slot,
  // $80:848E by the character word as a byte offset (slot 5's odd word 3
  // straddles two entries).
  const std::vector<uint16_t> vram = {0x0100, 0x1200, 0x2300, 0x3400, 0x4500, 0x5600, 0x6700, 0xF800};
  const std::vector<uint16_t> per_slot = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080};
  const std::vector<uint16_t> per_character = {0x1100, 0x2200, 0x4400, 0x8800, 0x0101, 0x0202, 0x0404, 0x0808};
  // The characters match the slot order except in slot 5, whose odd word reads across two table
  // entries.
  const uint16_t characters[8] = {0, 2, 4, 6, 8, 3, 12, 14};
  race::words_at(*this, 0x80846E, vram);
  race::words_at(*this, 0x80847E, per_slot);
  race::words_at(*this, 0x80848E, per_character);
  // Models the unscaled byte offset. For c = 3 the low byte is the high byte of entry 1, $22, and
  // the high byte is the low byte of entry 2, $00, which gives $0022.
  auto by_character = [&](uint16_t c) {
    return (uint16_t)((c & 1) ? (per_character[c / 2] >> 8 | per_character[c / 2 + 1] << 8) : per_character[c / 2]);
  };
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = near(bank, 0xEFB9, [&](CpuState *) {
      for (int n = 0; n < 8; n++) put16(0x1000 + 0x100 * n + rr::kCharacter, characters[n]);
    });
    // Three stores through a 16-bit index per slot.
    std::vector<uint16_t> resumes = {0xEFB9, 0xEFB9};
    // One pass of the loop for each of the eight slots, then the return at $EFE6.
    for (int n = 0; n < 8; n++) resumes.push_back(0xEFBF);
    resumes.push_back(0xEFE6);
    EXPECT_EQ(differential(c, {.wide_index = {.count = 24}}), in_bank(bank, resumes));
    const Outcome o = run(c, Path::kTranslated);
    for (int n = 0; n < 8; n++) {
      SCOPED_TRACE(testing::Message() << "slot " << n);
      const uint16_t slot = (uint16_t)(0x1000 + 0x100 * n);
      EXPECT_EQ(o.word(slot + rr::kVram), vram[n]);
      // The cast keeps the sum to 16 bits as the accumulator does: slot 7's $F800 + $1000 becomes
      // $0800.
      EXPECT_EQ(o.word(slot + rr::kVram2), (uint16_t)(vram[n] + 0x1000));
      EXPECT_EQ(o.word(slot + rr::kTableWord), per_slot[n] | by_character(characters[n]));
    }
    // The loop lowers the slot address once more after slot 0, so A and Y end at $1000 - $0100,
    // and X has stepped below zero to end the loop.
    EXPECT_EQ(o.cpu.a, 0x0F00);
    EXPECT_EQ(o.cpu.y, 0x0F00);
    EXPECT_EQ(o.cpu.x, 0xFFFE);
  }
}

TEST_F(RaceSlotsTest, SlotOnePresetTouchesSlotOneOnly) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = near(bank, 0xF148, [](CpuState *) {});
    EXPECT_EQ(differential(c), in_bank(bank, {0xF148, 0xF148}));
    const Outcome o = run(c, Path::kTranslated);
    // Goes through all eight slots, so a store that lands in another slot fails as well as a wrong
    // value in slot 1.
    for (uint32_t a = 0x1000; a < 0x1800; a++) {
      const bool preset = a == 0x11A4 || a == 0x11A5 || a == 0x11A2 || a == 0x11A3 || a == 0x112A || a == 0x112B;
      // $8000 is stored low byte first, so even addresses hold $00 and odd ones $80.
      EXPECT_EQ(o.ram[a], preset ? (a & 1 ? 0x80 : 0x00) : pattern(a)) << std::hex << a;
    }
    EXPECT_EQ(o.cpu.a, 0x8000);
  }
}

}  // namespace
}  // namespace gamekit
