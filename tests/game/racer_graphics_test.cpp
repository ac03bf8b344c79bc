// Racer graphics streaming of one slot ($80:8EED, $80:8F82) and by table
// index ($00:8EC5): against their listing (with a yield at every block) and
// by the queue entries they append.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "game/course/racer_graphics.h"
#include "support/captured_output.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/racer_graphics_listings.h"

namespace gamekit {
namespace {

// Runs the per-slot upload routines and the one by table index on planted words, then inspects the
// six-byte entries they append at $0EA0. A Slot writes its words into RAM, the fixture wraps it in
// a Case, and the Case goes either through check(), which compares with the listing and returns
// the resume addresses, or through run() on the translated path, whose Outcome holds the final
// RAM, registers and writes. dp $4A is the queue's byte count, preset to $18 by default, so new
// entries start at $0EB8. ROM tables must be placed before the run that reads them.
constexpr uint16_t kSlot1 = 0x1100;

// VRAM word at +0, source word at +2, bank at +4, length at +5. The listing stores the last two as
// one word, so $407F reads back as bank $7F, length $40.
struct Entry {
  uint16_t vram, source;
  uint8_t bank, length;
  bool operator==(const Entry &o) const {
    return vram == o.vram && source == o.source && bank == o.bank && length == o.length;
  }
};
std::ostream &operator<<(std::ostream &os, const Entry &e) {
  // The casts to int keep the two uint8_t fields from being printed as characters.
  return os << std::hex << "($" << e.vram << ", $" << e.source << ", $" << (int)e.bank << ", $" << (int)e.length
            << ")";
}

// The queue entries between byte offsets from and to.
std::vector<Entry> entries(const Outcome &o, uint16_t from, uint16_t to) {
  std::vector<Entry> v;
  // The end is exclusive and the step is one entry: $18 to $24 reads $0EB8 and $0EBE. Passing the
  // final dp $4A as the end keeps out words stored beyond the count.
  for (uint16_t at = (uint16_t)(0x0EA0 + from); at < 0x0EA0 + to; at += 6)
    v.push_back(Entry{o.word(at), o.word((uint16_t)(at + 2)), o.ram[at + 4], o.ram[at + 5]});
  return v;
}

// One racer slot: state, character word, image word W and last word for
// the set at `image` (+$30 or +$36), VRAM address at `vram` (+$B6, +$B8).
struct Slot {
  // $1000 + $100 * racer index, so $1100 is racer 1. racer() turns the address back into the index
  // it passes in A.
  uint16_t addr = kSlot1;
  // State 0 makes the per-slot routines return early. Character 4 takes the row list; 2 leads to
  // its own form, chosen by T.
  uint16_t state = 1, character = 4;
  uint16_t image = 0x30, last = 0xBA, vram_field = 0xB6;
  // The defaults describe a changed slot: $0005 differs from the remembered $0140, so an
  // unmodified Slot uploads image 5, the one tables() fills in.
  uint16_t w = 0x0005, remembered = 0x0140, vram = 0x6000;
  void put() const {
    put16(addr + 0x10, state);
    put16(addr + 0x12, character);
    put16(addr + image, w);
    put16(addr + last, remembered);
    put16(addr + vram_field, vram);
  }
};
// Works on a copy and moves just the offsets, so both sets can be fed identical values. racer()
// also looks at the image offset to choose between $8EED and $8F82.
Slot second_set(Slot s) {
  s.image = 0x36;
  s.last = 0xBC;
  s.vram_field = 0xB8;
  return s;
}

class RacerGraphicsTest : public GameKitTest {
 protected:
  void SetUp() override { rg::place_racer_graphics(*this); }

  void rom16(uint32_t at, uint16_t v) { cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

  // Tables for image 5 and the characters: row descriptor $32 + offset
  // $10 (two rows of $30 bytes from $91FA + $10 -> $A000), banks $C4 + K,
  // character-2 word T at $9292 + 5.
  void tables(uint16_t descriptor = 0x3210, uint16_t t = 0x0008) {
    // The high byte $EE is filler that the row list replaces with the length at dp $17: $EEC8
    // becomes $30C8 for character 4. A call by index that finds no change leaves $EEC8 in dp $16.
    for (uint16_t k = 0; k < 16; k += 2) rom16(0x809080 + k, (uint16_t)(0xEE00 | (0xC4 + k)));
    // The image number is used as a plain byte offset into $9090 and $9292, not doubled as the
    // character is.
    rom16(0x809090 + 5, descriptor);
    rom16(0x8091FA + 0x10, 0xA000);
    rom16(0x809292 + 5, t);
    // Reached through the low byte of T, so a T passed to tables() has to end in $08 to find this
    // word.
    rom16(0x8093FC + 0x08, 0x5000);
  }

  // A near call of the routine at `pc` with A = racer index, DB = $80.
  static Case call(uint32_t pc, uint16_t a, std::function<void()> words, uint16_t queued = 0x0018) {
    // The 2 is the size of a near call's return frame. dp $1E starts at 3 so that a test can tell
    // whether the routine counted the call: 4 after a per-slot call, still 3 after one by index.
    return Case{pc, 2, [=](CpuState *cpu) {
                  words();
                  put16(0x004A, queued);
                  put16(0x001E, 3);
                  cpu->a = a;
                  cpu->y = 0x7777;
                  cpu->db = 0x80;
                }};
  }
  // $00:8EC5 with Y = the table index h.
  static Case by_index(uint16_t h, std::function<void()> words) {
    Case c = call(0x008EC5, 0xAAAA, words);
    auto setup = c.setup;
    // Y has to be written after the shared setup, which puts $7777 there. A keeps the filler $AAAA
    // because this routine reads its index from Y.
    c.setup = [setup, h](CpuState *cpu) {
      setup(cpu);
      cpu->y = h;
    };
    return c;
  }
  static Case racer(const Slot &s, uint16_t queued = 0x0018) {
    const uint32_t pc = s.image == 0x30 ? 0x808EED : 0x808F82;
    // Reverses the listing's XBA and ORA #$1000: slot $1100 gives index 1.
    return call(pc, (uint16_t)((s.addr - 0x1000) >> 8), [s] { s.put(); }, queued);
  }

  std::vector<uint32_t> check(const Case &c) {
    const char *names[] = {"bank_80_8EED_M0X0", "bank_80_8F82_M0X0", "bank_00_8EC5_M0X0"};
    // Selects the stores into $0EA0 to $0FBF made under the three routine names. The array is
    // captured by value, so the predicate does not depend on this call's stack frame, and the null
    // test must come before strcmp.
    const WritePredicate stores = [names](const Event &e) {
      if ((e.addr & 0xFFFF) < 0x0EA0 || (e.addr & 0xFFFF) >= 0x0FC0 || !e.name) return false;
      for (const char *n : names)
        if (strcmp(e.name, n) == 0) return true;
      return false;
    };
    return differential(c, {.wide_index = {.writes = stores, .bank = 0x80}});
  }
};

// Collects the resume addresses of the comparison runs and matches the whole set against a written
// list, so a block no case reaches fails just as an unexpected one does.
TEST_F(RacerGraphicsTest, EveryPathAgreesWithTheListing) {
  tables();
  Slot s;
  struct Row {
    const char *what;
    Slot slot;
    uint16_t t = 0x0008;
  };
  auto with = [](Slot s, auto change) {
    change(s);
    return s;
  };
  // The image rows sit at the listing's two limits: 362 ($016A) starts the two-row form and 366
  // ($016E) ends it. 365 with bit 15 shows the mark being masked off before the comparison, and it
  // takes the block at $8F12 that 362 skips.
  const std::vector<Row> rows = {
      {"inactive", with(s, [](Slot &x) { x.state = 0; })},
      {"unchanged", with(s, [](Slot &x) { x.w = x.remembered = 0x0005; })},
      {"image 366", with(s, [](Slot &x) { x.w = 366; })},
      {"image 362", with(s, [](Slot &x) { x.w = 362; })},
      {"image 365, bit 15", with(s, [](Slot &x) { x.w = 0x8000 | 365; })},
      {"row list", s},
      {"character 2, row list of character 0", with(s, [](Slot &x) { x.character = 2; }), 0x8008},
  };
  std::set<uint32_t> seen;
  for (bool second : {false, true}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << (second ? ", second set" : ", first set"));
      // T differs between rows, so the tables are placed again before each run. $8008 has bit 15
      // set, which sends character 2 through $8F2F to the row list.
      tables(0x3210, r.t);
      for (uint32_t a : check(racer(second ? second_set(r.slot) : r.slot))) seen.insert(a);
    }
  }
  // Character 2 in its three layouts, and a VRAM address whose carry runs
  // through the chain of additions.
  for (uint16_t t : {0x0208, 0x0408, 0x0008}) {
    SCOPED_TRACE(testing::Message() << "character 2, T = $" << std::hex << t);
    // $0208 leaves at the bit 9 test, $0408 at the bit 10 test, and $0008 passes both and reaches
    // $9039.
    tables(0x3210, t);
    for (uint32_t a : check(racer(with(s, [](Slot &x) {
           x.character = 2;
           x.vram = 0xFF80;
         }))))
      seen.insert(a);
  }
  // By table index: unchanged, the row list of index 4, character 2.
  tables(0x3210, 0x0208);
  // The table holds slot addresses: h = 0, 2 and 4 give $1000, $1100 and $1200.
  for (uint16_t h : {0, 2, 4}) rom16(0x809070 + h, (uint16_t)(0x1000 + 0x80 * h));
  for (uint16_t h : {0, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "by index " << h);
    for (uint32_t a : check(by_index(h, [h] {
           put16(0x1000 + 0x80 * h + 0x30, h == 0 ? 0x0140 : 0x0005);
           put16(0x1000 + 0x80 * h + 0xBA, 0x0140);
         })))
      seen.insert(a);
  }
  // Every resume point the routines name, and no other.
  std::set<uint32_t> named;
  for (uint16_t a : {0x8EED, 0x8EF8, 0x8EFE, 0x8F09, 0x8F0E, 0x8F12, 0x8F17, 0x8F1C, 0x8F1E, 0x8EEA,
                     0x8F82, 0x8F8D, 0x8F93, 0x8F9E, 0x8FA3, 0x8FA7, 0x8FAC, 0x8F7B, 0x8F7F, 0x8F22,
                     0x8F27, 0x8F2C, 0x8F2F, 0x8F32, 0x8F54, 0x8F78, 0x8FAE, 0x8FE5, 0x9034, 0x9039,
                     0x9052, 0x9045, 0x9060})
    named.insert(0x800000u | a);
  // This routine is entered in bank $00, so its blocks carry no $800000. $8F2F and the other two
  // layouts are absent because T = $0208 has bit 15 clear and bit 9 set.
  for (uint16_t a : {0x8EC5, 0x8EE0, 0x8EC4, 0x8F22, 0x8F27, 0x8F2C, 0x8F32, 0x8F54, 0x8F78, 0x8FE5, 0x9052,
                     0x9045})
    named.insert(a);
  EXPECT_EQ(seen, named);
}

TEST_F(RacerGraphicsTest, ImagesFrom362TakeTwoRowsOfBankSevenF) {
  struct Row {
    uint16_t w;
    uint16_t first;
  };
  // Character $0004 with its bytes swapped is $0400, and three right shifts make it $80, so image
  // 362 reads from $CC00 + $80 = $CC80. Images 363 to 365 add a further $0400, giving $D080.
  for (const Row r : {Row{362, 0xCC80}, Row{363, 0xD080}, Row{364, 0xD080}, Row{0x8000 | 365, 0xD080}}) {
    SCOPED_TRACE(r.w);
    Slot s;
    s.w = r.w;
    const Outcome o = run(racer(s, 0x0018), Path::kTranslated);
    EXPECT_EQ(entries(o, 0x18, 0x24), (std::vector<Entry>{{0x6000, r.first, 0x7F, 0x40},
                                                          {0x6100, (uint16_t)(r.first + 0x200), 0x7F, 0x40}}));
    EXPECT_EQ(o.word(0x004A), 0x0024);
    // The new count is also left in X, which the two passes compare with their limits.
    EXPECT_EQ(o.cpu.x, 0x0024);
    EXPECT_EQ(o.word(0x001E), 4);
    // The word is remembered with bit 15 still in it; the mask applies just to the image number.
    EXPECT_EQ(o.word(kSlot1 + 0xBA), r.w);
  }
}

// Descriptor $3210 splits into offset $10 for the source word at $91FA, length $30 and a count of
// 2. Each further row adds $100 to the VRAM address and $200 to the source.
TEST_F(RacerGraphicsTest, RowListTakesTheDescriptorsRowsAndTheCharactersBank) {
  tables();
  Slot s;
  const Outcome o = run(racer(s), Path::kTranslated);
  // Character 4: bank word at $9080 + 4; two rows of $30 bytes.
  EXPECT_EQ(entries(o, 0x18, 0x24),
            (std::vector<Entry>{{0x6000, 0xA000, 0xC8, 0x30}, {0x6100, 0xA200, 0xC8, 0x30}}));
  EXPECT_EQ(o.word(0x004A), 0x0024);
  EXPECT_EQ(o.cpu.x, 0x0024);
  EXPECT_EQ(o.word(0x0016), 0x30C8);
  EXPECT_EQ(o.ram[0x18], 0) << "the length word's high byte";
  EXPECT_EQ(o.word(0x0010), 0x6200) << "the next row's VRAM address is left";

  // Character 2 whose table word has bit 15 set: the bank of character 0.
  tables(0x3210, 0x8008);
  s.character = 2;
  const Outcome c2 = run(racer(s), Path::kTranslated);
  EXPECT_EQ(entries(c2, 0x18, 0x24),
            (std::vector<Entry>{{0x6000, 0xA000, 0xC4, 0x30}, {0x6100, 0xA200, 0xC4, 0x30}}));

  // A descriptor of one row of 240 bytes, and the largest count.
  tables(0xF110);
  const Outcome one = run(racer(Slot{}), Path::kTranslated);
  EXPECT_EQ(entries(one, 0x18, 0x1E), (std::vector<Entry>{{0x6000, 0xA000, 0xC8, 0xF0}}));
  EXPECT_EQ(one.word(0x004A), 0x001E);
  // $1F10 means 15 rows of 16 bytes, or 15 * 6 = 90 queue bytes from an empty queue. The last is
  // row 14: $6000 + 14 * $100 = $6E00 and $A000 + 14 * $200 = $BC00.
  tables(0x1F10);
  const Outcome fifteen = run(racer(Slot{}, 0), Path::kTranslated);
  EXPECT_EQ(fifteen.word(0x004A), 90);
  EXPECT_EQ(entries(fifteen, 84, 90), (std::vector<Entry>{{0x6E00, 0xBC00, 0xC8, 0x10}}));
}

// The first two entries read from bank $84 at the word T selects in $93FC; the other two read from
// bank $C0 at the image's own row source plus $400. Bit 9 is tested before bit 10, so $0608
// behaves like $0208.
TEST_F(RacerGraphicsTest, CharacterTwoLayouts) {
  struct Row {
    const char *what;
    uint16_t t;
    uint16_t count;  // dp $4A after the call, from $18
    std::vector<Entry> queued;
  };
  const std::vector<Row> rows = {
      {"bit 9: 64-byte rows", 0x0208, 0x18 + 24,
       {{0x6000, 0x5000, 0x84, 0x40}, {0x6100, 0x5200, 0x84, 0x40}, {0x6200, 0xA400, 0xC0, 0x40},
        {0x6300, 0xA600, 0xC0, 0x40}}},
      {"bits 9 and 10", 0x0608, 0x18 + 24,
       {{0x6000, 0x5000, 0x84, 0x40}, {0x6100, 0x5200, 0x84, 0x40}, {0x6200, 0xA400, 0xC0, 0x40},
        {0x6300, 0xA600, 0xC0, 0x40}}},
      {"bit 10: two 128-byte rows", 0x0408, 0x18 + 12, {{0x6000, 0x5000, 0x84, 0x80}, {0x6100, 0x5200, 0x84, 0x80}}},
      {"neither", 0x0008, 0x18 + 24,
       {{0x6000, 0x5000, 0x84, 0x80}, {0x6100, 0x5200, 0x84, 0x80}, {0x6200, 0xA400, 0xC0, 0x80},
        {0x6300, 0xA600, 0xC0, 0x80}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    tables(0x3210, r.t);
    Slot s;
    s.character = 2;
    const Outcome o = run(racer(s), Path::kTranslated);
    EXPECT_EQ(entries(o, 0x18, r.count), r.queued);
    EXPECT_EQ(o.word(0x004A), r.count);
    // This form computes the new count in A and stores it straight to dp $4A, so X is not updated
    // as it is after a row list.
    EXPECT_EQ(o.cpu.x, 0x0018) << "X is the count before the call";
    EXPECT_EQ(o.word(0x0012), 0x5000);
    EXPECT_EQ(o.word(0x0014), 0xA000);
    EXPECT_EQ(o.cpu.s, 0x01F0) << "T came off the stack";
    if (r.t == 0x0408) {
      // The third and fourth entries' address words are written, not counted.
      EXPECT_EQ(o.word(0x0EA0 + 0x18 + 12), 0x6200);
      EXPECT_EQ(o.word(0x0EA0 + 0x18 + 14), 0xA400);
    }
  }
}

TEST_F(RacerGraphicsTest, CharacterTwoCarriesThroughItsChainOfAdditions) {
  // V = $FF80: V + $100 carries into the next addition, which skips CLC.
  tables(0x3210, 0x0208);
  Slot s;
  s.character = 2;
  s.vram = 0xFF80;
  const Outcome o = run(racer(s), Path::kTranslated);
  const std::vector<Entry> q = entries(o, 0x18, 0x30);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].vram, 0xFF80);
  // $FF80 + $100 gives $0080 with carry set, the next sum is $0080 + $100 + 1 = $0181, and the
  // last has no carry left to add: $0281.
  EXPECT_EQ(q[1].vram, 0x0080);
  EXPECT_EQ(q[2].vram, 0x0181);
  EXPECT_EQ(q[3].vram, 0x0281);

  // A second source of $FB00: + $400 + $200 carries out, and the count
  // takes that carry.
  rom16(0x8091FA + 0x10, 0xFB00);
  const Outcome c = run(racer(s), Path::kTranslated);
  EXPECT_EQ(entries(c, 0x18, 0x30)[2].source, 0xFF00);
  EXPECT_EQ(entries(c, 0x18, 0x30)[3].source, 0x0100);
  // $FF00 + $200 wraps to $0100 and sets carry. Nothing between that sum and the count's ADC #$18
  // clears it, so the count grows by 25 instead of 24.
  EXPECT_EQ(c.word(0x004A), 0x18 + 24 + 1);
}

// The three early exits load X from dp $4A and leave the queue alone. The call is still counted in
// dp $1E, since the increment is the routine's first instruction.
TEST_F(RacerGraphicsTest, NothingQueuedWhenTheSlotHasNothingNew) {
  tables();
  Slot s;
  struct Row {
    const char *what;
    Slot slot;
    uint16_t remembered;  // +$BA afterwards
  };
  Slot inactive = s, unchanged = s, beyond = s;
  inactive.state = 0;
  unchanged.w = unchanged.remembered = 0x0005;
  // The image word is stored as remembered before the range check, so an image past the limit
  // counts as seen although nothing was queued.
  beyond.w = 0x8000 | 366;
  for (const Row &r : {Row{"inactive", inactive, 0x0140}, Row{"unchanged", unchanged, 0x0005},
                       Row{"image 366, remembered", beyond, 0x8000 | 366}}) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(racer(r.slot), Path::kTranslated);
    EXPECT_EQ(o.cpu.x, 0x0018);
    EXPECT_EQ(o.word(0x004A), 0x0018);
    EXPECT_EQ(o.word(0x001E), 4);
    EXPECT_EQ(o.word(kSlot1 + 0xBA), r.remembered);
    for (const Event &e : o.writes()) EXPECT_FALSE((e.addr & 0xFFFF) >= 0x0EA0 && (e.addr & 0xFFFF) < 0x0FA0) << describe(e);
  }
  // The remembered image 366 stops the next call at the comparison.
  Slot again = beyond;
  again.remembered = beyond.w;
  EXPECT_EQ(check(racer(again)), in_bank(0x80, {0x8EED, 0x8EED, 0x8EF8, 0x8EEA}));
}

// The comparison uses the whole word, so $8005 against $0005 counts as a change though both select
// image 5.
TEST_F(RacerGraphicsTest, BitFifteenAloneUploadsTheSameRows) {
  tables();
  Slot s;
  const Outcome plain = run(racer(s), Path::kTranslated);
  s.remembered = 0x0005;
  s.w = 0x8005;
  const Outcome marked = run(racer(s), Path::kTranslated);
  EXPECT_EQ(entries(marked, 0x18, 0x24), entries(plain, 0x18, 0x24));
  EXPECT_EQ(marked.word(kSlot1 + 0xBA), 0x8005);
}

TEST_F(RacerGraphicsTest, EachSetKeepsToItsOwnWords) {
  tables();
  Slot first;
  Slot second = second_set(first);
  auto untouched = [](const Outcome &o, std::initializer_list<uint16_t> fields) {
    for (const Event &e : o.writes())
      for (uint16_t f : fields)
        EXPECT_FALSE((e.addr & 0xFFFF) == kSlot1 + f + 0u || (e.addr & 0xFFFF) == kSlot1 + f + 1u) << describe(e);
  };
  const Outcome a = run(racer(first), Path::kTranslated);
  untouched(a, {0x36, 0xB8, 0xBC});
  EXPECT_EQ(a.word(kSlot1 + 0xBA), 0x0005);
  const Outcome b = run(racer(second), Path::kTranslated);
  untouched(b, {0x30, 0xB6, 0xBA});
  EXPECT_EQ(b.word(kSlot1 + 0xBC), 0x0005);
  EXPECT_EQ(entries(b, 0x18, 0x24), entries(a, 0x18, 0x24));
}

TEST_F(RacerGraphicsTest, UploadByIndexTakesItsWordsFromTheTables) {
  tables(0x3210, 0x0208);
  for (uint16_t h : {0, 2, 4}) {
    rom16(0x809070 + h, (uint16_t)(0x1000 + 0x80 * h));
    rom16(0x80846E + h, (uint16_t)(0x4000 + 0x100 * h));
    rom16(0x80847E + h, 0x0030);
    // ORed with the $0030 from $847E and stored at the slot's +$14: index 4 gives $0C04 | $0030 =
    // $0C34.
    rom16(0x80848E + h, (uint16_t)(0x0C00 | h));
  }
  auto node = [](uint16_t h, uint16_t w, uint16_t state = 1) {
    return [=] {
      const uint16_t n = (uint16_t)(0x1000 + 0x80 * h);
      put16(n + 0x10, state);
      put16(n + 0x12, 0x0009);  // not read
      put16(n + 0x30, w);
      put16(n + 0xBA, 0x0140);
    };
  };
  // Unchanged: returns with X = the slot, its +$14 and dp $10/$16 written.
  const Outcome same = run(by_index(4, node(4, 0x0140)), Path::kTranslated);
  // This exit is a bare RTS, so X still holds the slot address and not the queue count.
  EXPECT_EQ(same.cpu.x, 0x1200);
  EXPECT_EQ(same.word(0x1214), 0x0C34);
  EXPECT_EQ(same.word(0x0010), 0x4400);
  EXPECT_EQ(same.word(0x0016), 0xEEC8);
  EXPECT_EQ(same.word(0x004A), 0x0018);

  // Index 4: the row list with the bank of index 4, even for an inactive
  // slot; dp $1E untouched.
  const Outcome four = run(by_index(4, node(4, 0x0005, 0)), Path::kTranslated);
  EXPECT_EQ(entries(four, 0x18, 0x24),
            (std::vector<Entry>{{0x4400, 0xA000, 0xC8, 0x30}, {0x4500, 0xA200, 0xC8, 0x30}}));
  EXPECT_EQ(four.word(0x1000 + 0x80 * 4 + 0xBA), 0x0005);
  EXPECT_EQ(four.word(0x001E), 3);

  // Index 2 (slot 1): the character-2 form by the table word.
  const Outcome two = run(by_index(2, node(2, 0x0005)), Path::kTranslated);
  EXPECT_EQ(entries(two, 0x18, 0x30)[0], (Entry{0x4200, 0x5000, 0x84, 0x40}));
  EXPECT_EQ(two.word(0x004A), 0x18 + 24);

  // Every image number goes to the character test: 362 too.
  tables(0x3210, 0x8008);
  // $9090 + 362 is $91FA, the first word of the source table itself. $1110 there means offset $10,
  // one row, length $10, and leaves the source word at $91FA + $10 intact.
  rom16(0x809090 + 362, 0x1110);
  const Outcome big = run(by_index(0, node(0, 362)), Path::kTranslated);
  EXPECT_EQ(entries(big, 0x18, 0x1E), (std::vector<Entry>{{0x4000, 0xA000, 0xC4, 0x10}}));
}

// A run whose standard-error output is kept.
struct Captured {
  Outcome o;
  std::string err;
};

TEST_F(RacerGraphicsTest, AppendsThatWouldReachTwoHundredFiftySixBytesAreRefused) {
  tables();
  auto captured = [this](Case c) {
    auto setup = c.setup;
    std::optional<testkit::CapturedOutput> caught;
    // Capture starts inside the setup, after the RAM is prepared, and its text is read once run()
    // has returned. The lambda refers to a local, so this Case must not outlive the call.
    c.setup = [setup, &caught](CpuState *cpu) {
      setup(cpu);
      caught.emplace(testkit::kStderr);
    };
    Captured r;
    r.o = run(c, Path::kTranslated);
    r.err = caught ? caught->err() : "";
    return r;
  };
  struct Row {
    const char *what;
    Slot slot;
    uint16_t t;
    uint16_t queued;   // refused at this count
    uint16_t fits;     // accepted at this count
  };
  Slot rows2 = Slot{}, two = Slot{}, c2 = Slot{}, c2_12 = Slot{};
  two.w = 362;
  c2.character = c2_12.character = 2;
  // Each pair straddles one limit: 244 + 12 and 232 + 24 make 256 and are refused, while 243 + 12
  // and 231 + 24 make 255 and fit.
  const std::vector<Row> rows = {
      {"row list of 12 bytes", rows2, 0x0008, 244, 243},
      {"two rows", two, 0x0008, 244, 243},
      {"character 2, 24 bytes", c2, 0x0208, 232, 231},
      {"character 2, 12 bytes", c2_12, 0x0408, 244, 243},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    tables(0x3210, r.t);
    const Captured no = captured(racer(r.slot, r.queued));
    EXPECT_EQ(no.o.word(0x004A), r.queued);
    EXPECT_EQ(no.o.cpu.x, r.queued);
    // Matters most for the character-2 rows, whose form pushes T: a refusal has to leave the stack
    // level too.
    EXPECT_EQ(no.o.cpu.s, 0x01F0);
    for (const Event &e : no.o.writes()) EXPECT_FALSE((e.addr & 0xFFFF) >= 0x0EA0 && (e.addr & 0xFFFF) < 0x0FC0) << describe(e);
    EXPECT_NE(no.err.find("[vram-queue] refused"), std::string::npos) << no.err;
    EXPECT_EQ(std::count(no.err.begin(), no.err.end(), '\n'), 1) << no.err;

    const Captured yes = captured(racer(r.slot, r.fits));
    EXPECT_EQ(yes.err, "");
    EXPECT_GT(yes.o.word(0x004A), r.fits);
    EXPECT_LT(yes.o.word(0x004A), 0x100);
  }
}

// Descriptor $3010 has length $30 and count 0. The image is still remembered. This runs the
// translated path alone, because the listing's loop stores a row before it decrements the counter,
// and a counter of 0 would wrap to $FFFF there.
TEST_F(RacerGraphicsTest, ARowCountOfZeroQueuesNothing) {
  tables(0x3010);
  const Outcome o = run(racer(Slot{}), Path::kTranslated);
  EXPECT_EQ(o.word(0x004A), 0x0018);
  EXPECT_EQ(o.cpu.x, 0x0018);
  EXPECT_EQ(o.word(kSlot1 + 0xBA), 0x0005);
  for (const Event &e : o.writes()) EXPECT_FALSE((e.addr & 0xFFFF) >= 0x0EA0 && (e.addr & 0xFFFF) < 0x0FA0) << describe(e);
}

}  // namespace
}  // namespace gamekit
