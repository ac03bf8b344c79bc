// The racer graphics streaming driver ($80:8E52), its two passes and the
// pending-upload list ($80:8D83): against their listing (with a yield at
// every resume point) and by the slots they serve and the entries they
// queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "game/course/racer_graphics.h"
#include "support/captured_output.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/racer_graphics_listings.h"

namespace gamekit {
namespace {

// A routine that calls the pending-upload list three times.
constexpr uint16_t kThreeLists = 0xC000;

// Places the listings and the list's ROM tables, then drives the streaming code at three levels:
// the pending-upload list alone, one pass alone, and the whole driver. The levels share the queue
// count in dp $4A, the call counter in dp $1E and the rotating cursors at $0E4C and $0E4E. A pass
// serves slots until the count in X or the number of calls reaches its limit, and may then serve
// one list position. The driver runs both passes and flushes the queue, so tests that inspect
// entries call a pass or the list directly.
class RacerStreamingTest : public GameKitTest {
 protected:
  void SetUp() override {
    rg::place_racer_graphics(*this);
    vl::Ops(*this, 0x800000 | kThreeLists).jsr(0x8D83).jsr(0x8D83).jsr(0x8D83).rts();
    // The list's tables: VRAM words by position, sources by index v for
    // positions 0 to 6 and from 8 on.
    for (uint16_t p = 0; p < 16; p += 2) rom16(0x808DD1 + p, (uint16_t)(0x7000 + 0x20 * p));
    // The two source tables differ just in their base, $1000 against $9000, so a queued source
    // shows which one was read.
    for (uint16_t v = 0; v < 16; v += 2) {
      rom16(0x808DE1 + v, (uint16_t)(0x1000 + 0x40 * v));
      rom16(0x808DF1 + v, (uint16_t)(0x9000 + 0x40 * v));
    }
  }

  void rom16(uint32_t at, uint16_t v) { cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

  static Case near(uint16_t routine, std::function<void()> words, bool carry = false) {
    return Case{0x800000u | routine, 2, [=](CpuState *cpu) {
                  words();
                  cpu->db = 0x80;
                  // A marker that survives when the list returns on its mode word, before it loads
                  // X.
                  cpu->x = 0x4321;
                  // The entry carry matters to the second pass: its ROR A moves carry into bit 15
                  // of the frame word before the zero test.
                  cpu->c = carry;
                  cpu_mirrors_to_p(cpu);
                }};
  }

  std::vector<uint32_t> check(const Case &c) {
    // The two per-slot routines and the list are the ones whose queue stores are selected here.
    const char *names[] = {"bank_80_8EED_M0X0", "bank_80_8F82_M0X0", "bank_80_8D83_M0X0"};
    const WritePredicate stores = [names](const Event &e) {
      if ((e.addr & 0xFFFF) < 0x0EA0 || (e.addr & 0xFFFF) >= 0x0FC0 || !e.name) return false;
      for (const char *n : names)
        if (strcmp(e.name, n) == 0) return true;
      return false;
    };
    return differential(c, {.wide_index = {.writes = stores, .bank = 0x80}});
  }
};

// Eight slots, all empty, then the changed ones: racer i with state 1 and
// first-set image w (images 362-365: 12 bytes each).
void empty_slots() {
  for (int i = 0; i < 8; i++) put16(0x1010 + 0x100 * i, 0);
}
// The remembered word is always $0140, so a w of $0140 would count as unchanged. Pass $36 and $BC
// to change the second set instead.
void changed(int i, uint16_t w, uint16_t image = 0x30, uint16_t last = 0xBA) {
  const uint16_t s = (uint16_t)(0x1000 + 0x100 * i);
  put16(s + 0x10, 1);
  put16(s + image, w);
  put16(s + last, 0x0140);
}
// The list: end $0144, position $012E, mode dp $2C, indexes at $0130.
void list(uint16_t end, uint16_t position = 0, uint16_t mode = 0) {
  put16(0x0144, end);
  put16(0x012E, position);
  put16(0x002C, mode);
  // Indexes run backwards, 14 at position 0 down to 0 at position 14, so a mix-up of position and
  // index shows in the queued source.
  for (uint16_t p = 0; p < 16; p += 2) put16(0x0130 + p, (uint16_t)(14 - p));
}

TEST_F(RacerStreamingTest, UploadListAgreesWithItsListing) {
  const std::vector<uint16_t> queued = {0x8D83, 0x8D83, 0x8D87, 0x8D8F, 0x8DAF, 0x8DB9, 0x8DD0};
  // The four calls cover the four ways through: a position below 8, one from 8 on, a nonzero mode
  // word, and a position equal to the end.
  EXPECT_EQ(check(near(0x8D83, [] { list(4); })), in_bank(0x80, queued));
  EXPECT_EQ(check(near(0x8D83, [] { list(10, 8); })),
            in_bank(0x80, {0x8D83, 0x8D83, 0x8D87, 0x8D8F, 0x8DB5, 0x8DB9, 0x8DD0}));
  EXPECT_EQ(check(near(0x8D83, [] { list(4, 0, 1); })), in_bank(0x80, {0x8D83, 0x8D83, 0x8DD0}));
  EXPECT_EQ(check(near(0x8D83, [] { list(4, 4); })), in_bank(0x80, {0x8D83, 0x8D83, 0x8D87, 0x8DD0}));
}

TEST_F(RacerStreamingTest, UploadListQueuesTwoRowsPerPosition) {
  // $0144 = 4: positions 0 and 2, then nothing.
  const Outcome o = run(near(kThreeLists, [] {
                          list(4);
                          put16(0x004A, 6);
                        }),
                        Path::kTranslated);
  EXPECT_EQ(o.word(0x012E), 4);
  EXPECT_EQ(o.word(0x004A), 6 + 24);
  // Position 0: V $7000, index 14 -> $1380; position 2: V $7040, index 12.
  const uint16_t want[] = {0x7000, 0x1380, 0x407F, 0x7100, 0x1580, 0x407F,
                           0x7040, 0x1300, 0x407F, 0x7140, 0x1500, 0x407F};
  // The count started at 6, so the first new entry lies at $0EA0 + 6.
  for (int i = 0; i < 12; i++) EXPECT_EQ(o.word((uint16_t)(0x0EA6 + 2 * i)), want[i]) << i;
  EXPECT_EQ(o.cpu.x, 4) << "the end-of-list return leaves X = $012E";

  // Positions 6 and 8 take the same index from different tables.
  for (uint16_t p : {6, 8}) {
    const Outcome at = run(near(0x8D83, [p] {
                             list(16, p);
                             put16(0x0130 + p, 4);
                             put16(0x004A, 0);
                           }),
                           Path::kTranslated);
    // Index 4 gives $1000 + $100 or $9000 + $100; the position, compared with 8, decides which.
    EXPECT_EQ(at.word(0x0EA2), p == 6 ? 0x1100 : 0x9100) << p;
    EXPECT_EQ(at.cpu.x, 4) << "X = v after an upload";
  }

  // A mode word, or the end reached: nothing, $012E kept.
  for (auto words : {std::function<void()>([] { list(4, 0, 1); }), std::function<void()>([] { list(4, 6); })}) {
    const Outcome none = run(near(0x8D83, words), Path::kTranslated);
    EXPECT_EQ(none.word(0x004A), 0);
    // The only writes allowed are those in the stack area just below the starting stack pointer.
    for (const Event &e : none.writes()) EXPECT_TRUE((e.addr & 0xFFFF) >= 0x01E0 && (e.addr & 0xFFFF) <= 0x01F0) << describe(e);
  }
  const Outcome mode = run(near(0x8D83, [] { list(4, 0, 1); }), Path::kTranslated);
  EXPECT_EQ(mode.cpu.x, 0x4321);
  EXPECT_EQ(mode.word(0x012E), 0);
}

TEST_F(RacerStreamingTest, UploadListRefusesToOverfillTheQueue) {
  Outcome o;
  std::string err;
  Case c = near(0x8D83, [] {
    list(4);
    // 244 + 12 would make the count 256, one more than the largest accepted value of 255.
    put16(0x004A, 244);
  });
  auto setup = c.setup;
  std::optional<testkit::CapturedOutput> captured;
  c.setup = [setup, &captured](CpuState *cpu) {
    setup(cpu);
    captured.emplace(testkit::kStderr);
  };
  o = run(c, Path::kTranslated);
  err = captured ? captured->err() : "";
  EXPECT_EQ(o.word(0x004A), 244);
  EXPECT_EQ(o.word(0x012E), 0) << "the position is served on a later call";
  EXPECT_NE(err.find("[vram-queue]"), std::string::npos);
}

// Changes one slot in each set and leaves one list position pending, so a single run passes
// through both passes, the list and the flush. The yields seen inside the driver's own range must
// be the entries of the driver and the two passes.
TEST_F(RacerStreamingTest, DriverYieldsOnlyAtItsRoutinesEntries) {
  const Case c{0x808E52, 3, [](CpuState *cpu) {
                 empty_slots();
                 changed(1, 362);
                 changed(2, 0x0005, 0x36, 0xBC);
                 list(2);
                 put16(0x0038, 4);
                 put16(0x0E4C, 0);
                 put16(0x0E4E, 0);
                 cpu->db = 0x7E;
               }};
  // Image 5's row list: one row of 16 bytes.
  rom16(0x809090 + 5, 0x1110);
  const std::vector<uint32_t> resumes = check(c);
  for (uint32_t a : resumes) {
    if (a < 0x808E52 || a > 0x808EC4) continue;
    EXPECT_TRUE(a == 0x808E52 || a == 0x808E60 || a == 0x808E91) << std::hex << a;
  }
  for (uint32_t a : {0x808E52u, 0x808E60u, 0x808E91u, 0x808E01u, 0x808D83u})
    EXPECT_NE(std::find(resumes.begin(), resumes.end(), a), resumes.end()) << std::hex << a;

  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x004A), 0) << "the queue was sent";
  // The driver switches the data bank to its own with PHK and PLB, so the caller's $7E must be
  // back at the end.
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.word(0x11BA), 362);
  EXPECT_EQ(o.word(0x12BC), 0x0005);
  EXPECT_EQ(o.word(0x012E), 2);
}

TEST_F(RacerStreamingTest, FirstPassStopsAtTwentyFiveBytes) {
  // Three changed slots of 12 bytes each, odd frame: 12, 24, 36, then stop.
  const Outcome o = run(near(0x8E60, [] {
                          empty_slots();
                          for (int i = 1; i <= 4; i++) changed(i, (uint16_t)(0x016A + i - 1));
                          list(0, 0, 1);  // the mode return keeps X
                          put16(0x0038, 3);
                          put16(0x0E4C, 0);
                          put16(0x004A, 0);
                        }),
                        Path::kTranslated);
  // The limit is checked after each slot: 24 is still below 25, so a third slot is served and the
  // count reaches 36. That is below 37, so the list is called as well, but its mode word makes it
  // return with X untouched.
  EXPECT_EQ(o.word(0x001E), 3);
  EXPECT_EQ(o.word(0x0E4C), 3);
  EXPECT_EQ(o.word(0x004A), 36);
  EXPECT_EQ(o.cpu.x, 36);
  EXPECT_EQ(o.word(0x14BA), 0x0140) << "slot 4 waits for the next frame";

  // Through the driver the queue is sent at the end.
  const Outcome d = run(Case{0x808E52, 3, [](CpuState *) {
                               // With end and position both 0 the list has nothing to add here.
                               empty_slots();
                               for (int i = 1; i <= 4; i++) changed(i, (uint16_t)(0x016A + i - 1));
                               list(0);
                               put16(0x0038, 3);
                               put16(0x0E4C, 0);
                               put16(0x004A, 0);
                             }},
                        Path::kTranslated);
  EXPECT_EQ(d.word(0x004A), 0);
  EXPECT_EQ(d.word(0x13BA), 0x016C);
}

// A pass makes seven calls when nothing is queued. Its special slot is skipped by the cursor and
// served only by the step before the loop, which replaces one of the seven. From cursor 7 on an
// even frame, the first pass serves 0, then 1 to 6, and ends at 6; on an odd frame it serves 1 to
// 7 and ends at 7.
TEST_F(RacerStreamingTest, PassesRotateThroughTheirSlots) {
  struct Row {
    const char *what;
    uint16_t routine;
    uint16_t frame;
    bool carry;
    uint16_t cursor, cursor_after;
    bool pre_step;  // slot 0 (first pass) or slot 1 (second pass) served first
  };
  // The first pass tests bit 0 of the frame, so carry at entry has no effect. The second tests the
  // rotated word for zero: frame 1 gives 0 with carry clear, but $8000 with carry set, and frame 0
  // with carry set also gives $8000.
  const Row rows[] = {
      {"first pass, even frame", 0x8E60, 4, false, 7, 6, true},
      {"first pass, odd frame", 0x8E60, 3, false, 7, 7, false},
      {"first pass from 3", 0x8E60, 5, false, 3, 3, false},
      {"second pass from 0", 0x8E91, 2, false, 0, 7, true},
      {"second pass from 7", 0x8E91, 2, false, 7, 6, true},
      {"second pass, frame 1, carry clear", 0x8E91, 1, false, 0, 0, false},
      {"second pass, frame 1, carry set", 0x8E91, 1, true, 0, 7, true},
      {"second pass, frame 0, carry set", 0x8E91, 0, true, 0, 7, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const bool first = r.routine == 0x8E60;
    const uint16_t cursor = first ? 0x0E4C : 0x0E4E;
    const int special = first ? 0 : 1;
    const uint16_t last = first ? 0xBA : 0xBC;
    const Outcome o = run(near(r.routine,
                               [=] {
                                 empty_slots();
                                 // Only the pass's special slot has anything new (no queue entry:
                                 // image 366 is only remembered).
                                 changed(special, 366, first ? 0x30 : 0x36, last);
                                 list(0);
                                 put16(0x0038, r.frame);
                                 put16(cursor, r.cursor);
                                 put16(0x004A, 0);
                               },
                               r.carry),
                          Path::kTranslated);
    EXPECT_EQ(o.word(0x001E), 7) << "seven calls";
    EXPECT_EQ(o.word(cursor), r.cursor_after);
    // A remembered 366 proves the special slot was served; $0140 proves it was passed over.
    EXPECT_EQ(o.word((uint16_t)(0x1000 + 0x100 * special + last)), r.pre_step ? 366 : 0x0140);
  }
}

TEST_F(RacerStreamingTest, ThresholdsOfThePasses) {
  struct Row {
    uint16_t routine;
    uint16_t queued;
    uint16_t calls;  // dp $1E afterwards
    bool list_served;
  };
  // Each pass has two limits. The first stops serving slots at 25 and skips the list from 37 on;
  // the second does so at 73 and 85. The slots are empty, so X stays at the preset count, and a
  // count at or above the first limit ends the loop after one call.
  const Row rows[] = {
      {0x8E60, 24, 7, true}, {0x8E60, 25, 1, true}, {0x8E60, 36, 1, true}, {0x8E60, 37, 1, false},
      {0x8E91, 72, 7, true}, {0x8E91, 73, 1, true}, {0x8E91, 84, 1, true}, {0x8E91, 85, 1, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine << " with " << std::dec << r.queued);
    const Outcome o = run(near(r.routine, [=] {
                            empty_slots();
                            list(2);
                            put16(0x0038, 1);  // no pre-step in either pass
                            put16(0x004A, r.queued);
                          }),
                          Path::kTranslated);
    EXPECT_EQ(o.word(0x001E), r.calls);
    EXPECT_EQ(o.word(0x012E), r.list_served ? 2 : 0);
    // One list position adds two entries, 12 bytes.
    EXPECT_EQ(o.word(0x004A), r.queued + (r.list_served ? 12 : 0));
  }
}

TEST_F(RacerStreamingTest, PassesAgreeWithTheirListing) {
  for (uint16_t routine : {0x8E60, 0x8E91}) {
    // Frame 4 runs the extra step in both passes and frame 1 in neither. Frame 0 runs it in the
    // first pass alone, since near() enters with carry clear and the second pass then sees zero.
    for (uint16_t frame : {0, 1, 4}) {
      SCOPED_TRACE(testing::Message() << std::hex << routine << " frame " << frame);
      const std::vector<uint32_t> resumes = check(near(routine, [=] {
        empty_slots();
        changed(3, 0x016B);
        changed(5, 0x016C, 0x36, 0xBC);
        list(2);
        put16(0x0038, frame);
        put16(0x004A, 0);
      }));
      for (uint32_t a : resumes) {
        if (a >= 0x808E52 && a <= 0x808EC4) {
          // Within the driver's range a pass may yield at its own entry and nowhere else;
          // addresses outside it belong to the routines it calls.
          EXPECT_EQ(a, 0x800000u | routine);
        }
      }
    }
  }
}

}  // namespace
}  // namespace gamekit
