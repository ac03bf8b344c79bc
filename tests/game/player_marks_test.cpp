// Per-player toggles and selection marks of the two-kart screen: the
// indicator words, the Y-and-A toggle, the blink that follows it, the
// marks carried along a move and the entry offset.
#include <gtest/gtest.h>

#include <vector>

#include "game/menus/player_marks.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"
#include "tests/game/player_marks_listings.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

using marks_listing::kOffsets;

// Absolute-indexed stores and read-modify-writes with 16-bit index
// registers, counted at the documented cycles (the interpreter charges
// one more): the toggle's flag, toggle-state and busy words, the blink
// step's counters (a 16-bit INC is logged as two byte writes: its low
// byte's address names it), the sound request's append.
WritePredicate wide_stores() {
  // The mark routines are listed under banks $84 and $04 because they are called through both; the
  // sound append is matched under $81 only.
  return any_of({
      writes_at("bank_84_F4E6_M0X0", {0x10E2, 0x11E2, 0x0192, 0x0194, 0x0196, 0x0198}),
      writes_at("bank_04_F4E6_M0X0", {0x10E2, 0x11E2, 0x0192, 0x0194, 0x0196, 0x0198}),
      writes_at("bank_84_F5A1_M0X0", {0x0196, 0x0198, 0x019A, 0x019C, 0x1800, 0x1802}),
      writes_at("bank_04_F5A1_M0X0", {0x0196, 0x0198, 0x019A, 0x019C, 0x1800, 0x1802}),
      writes_by("bank_81_F5E2_M0X0", 0x0E6C, 0x0E7A),
  });
}

class PlayerMarksTest : public GameKitTest {
 protected:
  void SetUp() override {
    marks_listing::place_marks(*this);
    // $85:9397 (dp $82 := 0 for a press of pad 1 or while player 2 is
    // absent in a game type other than 0, else 2), among the two-kart
    // screen's frame steps.
    tk::place_frame_steps(*this);
    snd::place_queue(*this);
  }

  // A far call with the two-kart screen's data bank.
  static Case far(uint32_t routine, std::function<void(CpuState *)> setup) {
    // A far call pushes a three-byte return address and a near call two, hence 3 here and 2 in
    // near(). The data bank is set first, so setup may still replace it.
    return Case{routine, 3, [=](CpuState *cpu) {
                  cpu->db = 0x85;
                  setup(cpu);
                }};
  }
  static Case near(uint32_t routine, std::function<void(CpuState *)> setup) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  cpu->db = 0x85;
                  setup(cpu);
                }};
  }
};

// The routine adds 1 to the phase at dp $98 and compares the sum with 6. On equality it stores 0
// and blanks the players who have not confirmed. Other sums are stored as they are, so 7 becomes
// 8, and $FFFF becomes 0 by overflow with the words still shown.
TEST_F(PlayerMarksTest, IndicatorWords) {
  struct Row {
    const char *what;
    // s1 and s2 go to dp $70 and $72, where a player counts as confirmed by the low two bits: 1
    // and 2 do, 4 does not.
    uint16_t s1, s2, phase, two_pads, type;
    uint16_t w1, w2, phase_after;
  };
  const Row rows[] = {
      {"phase 5 blanks both", 0, 0, 5, 0, 0, 0x0802, 0x0802, 0},
      {"phase 3 shows both", 0, 0, 3, 0, 0, 0x1815, 0x1C17, 4},
      {"confirmed players are never blanked", 1, 2, 5, 0, 0, 0x1815, 0x1C17, 0},
      {"low two bits only", 4, 0, 5, 0, 0, 0x0802, 0x0802, 0},
      {"second pad active", 0, 0, 2, 0xFFFF, 2, 0x1815, 0x1C4C, 3},
      {"second pad active, phase 5", 0, 0, 5, 0xFFFF, 2, 0x0802, 0x0802, 0},
      {"game type without player 2 keeps dp $9C", 0, 0, 3, 0, 2, 0x1815, 0x7777, 4},
      {"phase past 6 counts on", 0, 0, 7, 0, 0, 0x1815, 0x1C17, 8},
      {"phase $FFFF wraps to 0", 0, 0, 0xFFFF, 0, 0, 0x1815, 0x1C17, 0},
  };
  for (const Row &r : rows) {
    for (uint32_t routine : {0x84F48Du, 0x04F48Du}) {
      SCOPED_TRACE(testing::Message() << r.what << " $" << std::hex << routine);
      const Case c = far(routine, [r](CpuState *cpu) {
        put16(0x0070, r.s1);
        put16(0x0072, r.s2);
        put16(0x0098, r.phase);
        put16(0x0E66, r.two_pads);
        put16(0x002E, r.type);
        // $7777 is none of the words the routine writes, so a skipped word can be told from a
        // stored one; the row without player 2 expects it to survive in dp $9C.
        put16(0x009A, 0x7777);
        put16(0x009C, 0x7777);
        cpu->x = 0x1234;
        cpu->y = 0x5678;
      });
      differential(c);
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x009A), r.w1);
      EXPECT_EQ(o.word(0x009C), r.w2);
      EXPECT_EQ(o.word(0x0098), r.phase_after);
      EXPECT_EQ(o.cpu.a, (uint16_t)(r.phase + 1));  // before the wrap
      // Z comes from the comparison with 6, not from the value: phase 5 leaves A = 6 and Z set,
      // phase $FFFF leaves A = 0 and Z clear.
      EXPECT_EQ(o.cpu.z, (uint16_t)(r.phase + 1) == 6);
      EXPECT_EQ(o.cpu.x, 0x1234);
      EXPECT_EQ(o.cpu.y, 0x5678);
    }
  }
}

struct Toggle {
  const char *what;
  // player is 0 or 2, a byte offset into the word pairs at $70, $0192 and $0196. In the pad words
  // $4000 is Y and $0080 is A; the $0040 in one press1 is X, which does not toggle.
  uint16_t mode, held1, held2, press1, press2, player, state, busy;
  uint16_t flags0, flags1;  // +$E2 of slots 0 and 1
  // Results.
  bool asked;               // $85:9397 ran (it picks `player`)
  uint16_t pad;             // $0190 (0xFFFF: untouched)
  uint16_t flags0_after, flags1_after, toggle_after, busy_after;
  uint16_t sound;
};

// Pad and player are chosen separately. The pad selects the slot whose flag flips, and $85:9397
// selects the player whose toggle and busy words change. With pad 2 pressed while player 2 is
// absent, $0190 = 2 and slot 1 gets $4000, yet it is player 1's $0192 and $0196 that become 1. The
// refused rows show that the pad word is stored even when the busy or confirmed check then stops
// the toggle.
const Toggle kToggles[] = {
    {"mode 4 reads no pad", 4, 0x4000, 0x4000, 0x80, 0x80, 0, 0, 0, 0, 0, false, 0xFFFF, 0, 0, 9, 0, 0},
    {"mode 6 reads no pad", 6, 0x4000, 0x4000, 0x80, 0x80, 0, 0, 0, 0, 0, false, 0xFFFF, 0, 0, 9, 0, 0},
    {"pad 1 sets its flag", 0, 0x4000, 0, 0x80, 0, 0, 0, 0, 0x0123, 0, true, 0, 0x4123, 0, 1, 1, 0x5D},
    {"pad 1 clears its flag", 0, 0xC000, 0, 0x80, 0, 0, 0, 0, 0xFFFF, 0, true, 0, 0xBFFF, 0, 0, 1, 0x5F},
    {"pad 1 with Y but no A: pad 2 not looked at", 0, 0x4000, 0x4000, 0x40, 0x80, 2, 0, 0, 0, 0, false, 0xFFFF, 0,
     0, 9, 0, 0},
    {"pad 2 sets slot 1's flag", 0, 0, 0x4000, 0, 0x80, 2, 0, 0, 0, 0x0001, true, 2, 0, 0x4001, 1, 1, 0x5D},
    {"both pads: pad 1 wins", 0, 0x4000, 0x4000, 0x80, 0x80, 0, 0, 0, 0, 0, true, 0, 0x4000, 0, 1, 1, 0x5D},
    {"pad 2 for player 1", 0, 0, 0x4000, 0, 0x80, 0, 0, 0, 0, 0, true, 2, 0, 0x4000, 1, 1, 0x5D},
    {"busy player refused", 0, 0x4000, 0, 0x80, 0, 0, 0, 1, 0, 0, true, 0, 0, 0, 9, 1, 0},
    {"confirmed player refused", 0, 0x4000, 0, 0x80, 0, 0, 1, 0, 0, 0, true, 0, 0, 0, 9, 0, 0},
    {"pad 2 without Y", 0, 0, 0x8000, 0, 0x80, 2, 0, 0, 0, 0, false, 0xFFFF, 0, 0, 9, 0, 0},
};

Case toggle_case(uint32_t routine, const Toggle &t) {
  return Case{routine, 3, [t](CpuState *cpu) {
                cpu->db = 0x85;
                put16(0x002C, t.mode);
                put16(0x0020, t.held1);
                put16(0x0022, t.held2);
                put16(0x006A, t.press1);
                put16(0x006C, t.press2);
                put16(0x002E, t.player ? 0 : 2);  // game type 2 without player 2: $9397 picks player 1
                put16(0x0E66, 0);
                put16(0x0082, 0x00EE);
                put16(0x0070 + t.player, t.state);
                put16(0x0196 + t.player, t.busy);
                // 9 is neither on nor off, so an untouched toggle state stands out from a stored 0
                // or 1.
                put16(0x0192, 9);
                put16(0x0194, 9);
                put16(0x0190, 0xFFFF);
                put16(0x10E2, t.flags0);
                put16(0x11E2, t.flags1);
                cpu->y = 0x4444;
              }};
}

TEST_F(PlayerMarksTest, ToggleAgreesWithItsListing) {
  for (const Toggle &t : kToggles) {
    for (uint32_t routine : {0x84F4E6u, 0x04F4E6u}) {
      SCOPED_TRACE(testing::Message() << t.what << " $" << std::hex << routine);
      differential(toggle_case(routine, t), {.wide_index = {.writes = wide_stores()}});
    }
  }
}

TEST_F(PlayerMarksTest, ToggleResults) {
  for (const Toggle &t : kToggles) {
    SCOPED_TRACE(t.what);
    const Outcome o = run(toggle_case(0x84F4E6, t), Path::kTranslated);
    EXPECT_EQ(o.word(0x0082), t.asked ? t.player : 0x00EE);
    // The press-player routine ran natively, under the toggle.
    const std::vector<uint32_t> callees = tk::direct_calls(o, "bank_84_F4E6_M0X0");
    EXPECT_EQ(!callees.empty() && callees[0] == 0x859397, t.asked);
    EXPECT_TRUE(o.of(Ev::kCall).empty());
    EXPECT_EQ(o.word(0x0190), t.pad);
    EXPECT_EQ(o.word(0x10E2), t.flags0_after);
    EXPECT_EQ(o.word(0x11E2), t.flags1_after);
    EXPECT_EQ(o.word(0x0192 + t.player), t.toggle_after);
    EXPECT_EQ(o.word(0x0196 + t.player), t.busy_after);
    EXPECT_EQ(o.word(0x0192 + (2 - t.player)), 9) << "the other player's toggle state";
    // $0E6A is the queue's fill in bytes: one appended word makes it 2, and the word itself lies
    // at $0E6C.
    EXPECT_EQ(o.word(0x0E6A), t.sound ? 2 : 0);
    if (t.sound) {
      EXPECT_EQ(o.word(0x0E6C), t.sound);
    }
    EXPECT_EQ(o.cpu.y, 0x4444);
    // In modes 4 and 6 the routine leaves after the compare, so A still holds the mode and the
    // equal result leaves Z and C set.
    if (t.mode == 4 || t.mode == 6) {
      EXPECT_EQ(o.cpu.a, t.mode);
      EXPECT_EQ(o.cpu.z, 1);
      EXPECT_EQ(o.cpu.c, 1);
    }
  }
}

TEST_F(PlayerMarksTest, ToggleThenBlinkFrameByFrame) {
  // Frame 1: pad 1 holds Y and presses A; the flag goes on. Each frame runs
  // the toggle, the blinks and the indicators, as the two-kart screen does.
  constexpr int kFrames = 81;
  // The 81 frames cover 78 for the thirteen flips, frame 79 that ends the blink, and two more that
  // show the mark staying put.
  marks_listing::place_frame_loop(*this, kFrames);
  const Case c{0x85E100, 3, [](CpuState *cpu) {
                 cpu->db = 0x85;
                 put16(0x0020, 0x4000);
                 put16(0x006A, 0x0080);
                 put16(0x0066, 0x0000);  // selection 0: offset 4, mark word dp $96
               }};
  differential(c, {.yields = YieldSample{40, 37, 40}, .wide_index = {.writes = wide_stores()}});
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x10E2), 0x4000);
  for (int frame = 1; frame <= kFrames; frame++) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    // The log holds two words a frame, mark then busy, so frame 1 is at offset 0 and frame 81 at
    // 320.
    const uint16_t mark = o.word((uint16_t)(marks_listing::kFrameLog + 4 * (frame - 1)));
    const uint16_t busy = o.word((uint16_t)(marks_listing::kFrameLog + 4 * (frame - 1) + 2));
    // Flips in frames 6, 12, ..., 78 (thirteen of them); in frame 79 the
    // blink ends with the mark set from the flag.
    const int flips = frame < 79 ? frame / 6 : 13;
    // This groups as (frame >= 79 || flips % 2) ? 2 : 0. The mark starts at 0, so frame 6 with one
    // flip shows 2 and frame 12 with two shows 0.
    EXPECT_EQ(mark, frame >= 79 || flips % 2 ? 2 : 0);
    EXPECT_EQ(busy, frame < 79 ? 1 : 0);
  }
  // Both counters must be back at 0, or the next blink would start part way through and be
  // shorter.
  EXPECT_EQ(o.word(0x019A), 0);
  EXPECT_EQ(o.word(0x1800), 0);
}

// $019A counts finished steps and $1800 the frames of the current one. At 13 steps the blink ends
// whatever the frame count, here 2, and the mark is set from bit $4000 of the flag. Before that, a
// sixth frame clears the frame count, adds a step and flips the mark.
TEST_F(PlayerMarksTest, BlinkSteps) {
  struct Row {
    const char *what;
    uint16_t type, busy, steps, frames, mark, flags0, flags1;
    uint16_t steps_after, frames_after, mark_after, busy_after;
  };
  const Row rows[] = {
      {"idle", 0, 0, 4, 3, 7, 0, 0, 4, 3, 7, 0},
      {"counting", 0, 1, 4, 3, 7, 0, 0, 4, 4, 7, 1},
      {"a step ends: non-zero mark flips to 0", 0, 1, 4, 5, 5, 0, 0, 5, 0, 0, 1},
      {"a step ends: zero mark flips to 2", 0, 1, 4, 5, 0, 0, 0, 5, 0, 2, 1},
      {"the blink ends: flag set", 0, 1, 13, 2, 0, 0x4000, 0, 0, 0, 2, 0},
      {"the blink ends: flag clear", 0, 1, 13, 2, 2, 0xBFFF, 0x4000, 0, 0, 0, 0},
      {"game type 4: slot 1's flag", 4, 1, 13, 2, 0, 0, 0x4000, 0, 0, 2, 0},
  };
  for (const Row &r : rows) {
    for (uint32_t routine : {0x84F581u, 0x04F581u}) {
      SCOPED_TRACE(testing::Message() << r.what << " $" << std::hex << routine);
      // Player 1 in the row's state (selection 2: offset 2, mark dp $94);
      // player 2 idle.
      const Case c = far(routine, [r](CpuState *cpu) {
        put16(0x002E, r.type);
        put16(0x0196, r.busy);
        put16(0x019A, r.steps);
        put16(0x1800, r.frames);
        // The selection word is twice the table index: 4 picks entry 2, whose offset 2 added to
        // $92 gives the mark word $94.
        put16(0x0066, 0x0004);
        put16(0x0094, r.mark);
        put16(0x10E2, r.flags0);
        put16(0x11E2, r.flags1);
        (void)cpu;
      });
      differential(c, {.wide_index = {.writes = wide_stores()}});
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x019A), r.steps_after);
      EXPECT_EQ(o.word(0x1800), r.frames_after);
      EXPECT_EQ(o.word(0x0094), r.mark_after);
      EXPECT_EQ(o.word(0x0196), r.busy_after);
      // The routine ends on player 2 even when that player is idle: Y is the base of slot 1, whose
      // flag is at $11E2, and X is the player offset.
      EXPECT_EQ(o.cpu.y, 0x1100);
      EXPECT_EQ(o.cpu.x, 2);
    }
  }
}

// $F5F2 clears the mark at the selected entry and $F601 sets it to 2, so calling one before and
// the other after the selection changes carries the mark along. Neither touches it while the
// player's toggle state is 0.
TEST_F(PlayerMarksTest, MarksAroundAMove) {
  struct Row {
    uint32_t routine;
    uint16_t toggle;
    uint16_t mark_after;
  };
  for (const Row &r : {Row{0x84F5F2, 1, 0}, Row{0x84F601, 1, 2}, Row{0x84F5F2, 0, 7}, Row{0x84F601, 0, 7}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine << " toggle " << r.toggle);
    // Player 2 (dp $82 = 2) on selection 6: offset $0E, mark word dp $A0.
    const Case c = far(r.routine, [r](CpuState *) {
      put16(0x0082, 2);
      put16(0x0194, r.toggle);
      put16(0x0068, 0x0006);
      put16(0x00A0, 7);
    });
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x00A0), r.mark_after);
    // With the toggle off no entry offset is left in X: it still holds the player's 2, and A is
    // the zero toggle state.
    if (!r.toggle) {
      EXPECT_EQ(o.cpu.x, 2);
      EXPECT_EQ(o.cpu.a, 0);
      EXPECT_EQ(o.cpu.z, 1);
    } else {
      EXPECT_EQ(o.cpu.x, kOffsets[3]);
    }
  }
}

TEST_F(PlayerMarksTest, EntryOffset) {
  for (uint32_t routine : {0x84F613u, 0x04F613u}) {
    for (uint16_t sel = 0; sel < 16; sel += 2) {
      SCOPED_TRACE(testing::Message() << std::hex << routine << " selection " << sel);
      const Case c = near(routine, [sel](CpuState *cpu) {
        // With X = 2 the routine reads player 2's selection at dp $68, two bytes past player 1's
        // $66.
        put16(0x0068, sel);
        cpu->x = 2;
      });
      // The address appears twice, for the entry and for the first block; no further block
      // follows.
      EXPECT_EQ(differential(c), in_bank((uint8_t)(routine >> 16), {0xF613, 0xF613}));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.cpu.x, kOffsets[sel / 2]);
      EXPECT_EQ(o.cpu.a, kOffsets[sel / 2]);
      EXPECT_EQ(o.cpu.z, kOffsets[sel / 2] == 0);
    }
  }
}

}  // namespace
}  // namespace gamekit
