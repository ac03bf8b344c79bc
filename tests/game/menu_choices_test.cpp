// The menu's cursor step pair, its four choice routines (a code byte from
// the stack) and the left/right sub-choice.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/menu_screen_fixture.h"

namespace gamekit {
namespace {

using menu_fixture::MenuScreenTest;
using menu_fixture::wide_stores;

// Each test seeds the menu's RAM cells, compares the translated routine with the interpreter
// through differential(), then runs the translated path again and checks exact results. The choice
// bits are in $0085, the cursor height in $0301 and the byte index of the sound queue in $0E6A,
// with its words from $0E6C. A cursor step moves $0301 by $10 and queues sound $002C, so the
// position and the queue are checked together. $03F8 and $03FC start as $4444 so that an untouched
// byte can be told from a written one.
void menu_cells(uint8_t choices, uint8_t cursor_y, uint16_t queue_index) {
  put8(0x0085, choices);
  put8(0x0301, cursor_y);
  put16(0x0E6A, queue_index);
  put16(0x03F8, 0x4444);
  put16(0x03FC, 0x4444);
}

TEST_F(MenuScreenTest, CursorStepPair) {
  struct Row {
    uint16_t routine;
    uint8_t before, after;
  };
  // The $F8 and $08 rows show that the height wraps as a byte: $F8 + $10 gives $08, and $08 - $10
  // gives $F8.
  for (const Row &r : {Row{0x8844, 0x80, 0x90}, Row{0x8844, 0xF8, 0x08}, Row{0x8850, 0x90, 0x80}, Row{0x8850, 0x08, 0xF8}}) {
    for (uint8_t bank : {0x05, 0x85}) {
      const uint32_t routine = (uint32_t)bank << 16 | r.routine;
      SCOPED_TRACE(testing::Message() << std::hex << "$" << routine << " from " << (int)r.before);
      const Case c = near(routine, [r](CpuState *cpu) {
        menu_cells(0x00, r.before, 0);
        cpu->x = 0x12;
        cpu->y = 0x34;
      });
      // Both routines end in the shared block at $8862, but only the downward step passes through
      // $8859 on its way.
      const std::vector<uint16_t> own = r.routine == 0x8844 ? std::vector<uint16_t>{0x8844, 0x8844, 0x8859, 0x8862}
                                                            : std::vector<uint16_t>{0x8850, 0x8850, 0x8862};
      YieldSample s;
      s.routines = {bank == 0x05 ? (r.routine == 0x8844 ? "bank_05_8844_M1X1" : "bank_05_8850_M1X1")
                                 : (r.routine == 0x8844 ? "bank_85_8844_M1X1" : "bank_85_8850_M1X1")};
      EXPECT_EQ(differential(c, {.yields = s, .wide_index = {.writes = wide_stores()}}), in_bank(bank, own));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.ram[0x0301], r.after);
      // The index counts bytes, so one queued word takes it from 0 to 2.
      EXPECT_EQ(o.word(0x0E6A), 2);
      EXPECT_EQ(o.word(0x0E6C), 0x002C);
      EXPECT_EQ(o.cpu.x, 0x12);
      EXPECT_EQ(o.cpu.y, 0x34);
      EXPECT_EQ(o.cpu.m, 1);
    }
  }
}

// One call of a choice routine: the code byte it pulls, the choice bits before and after, and the
// net cursor movement in steps of $10.
struct Step {
  const char *what;
  uint16_t routine;
  uint8_t code, choices, third;  // third: $30:67F5
  uint8_t after;
  int cursor;                     // cursor steps: + down, - up
};

// Codes $04 and $20 step forward and $08 steps back, while $0C, $00, $10 and $40 change nothing.
// Rows with other bits set, such as $F7 to $EF, prove that a routine leaves the bits outside its
// own field alone. A wrap between the first and third positions moves the cursor two steps. The
// third position of choice $06 is open for $01 and $05 but closed for $00, $02 and $03, so bit 0
// alone does not open it.
const Step kSteps[] = {
    {"code $0C", 0x8730, 0x0C, 0x00, 0, 0x00, 0},
    {"code $00", 0x8756, 0x00, 0x08, 0, 0x08, 0},
    {"code $10", 0x87D2, 0x10, 0x02, 1, 0x02, 0},
    {"code $40", 0x87A2, 0x40, 0x20, 0, 0x20, 0},
    // Choice $01.
    {"$01 forward from clear", 0x8730, 0x04, 0x00, 0, 0x01, +1},
    {"$01 Select from clear", 0x8730, 0x20, 0xFE, 0, 0xFF, +1},
    {"$01 forward from set", 0x8730, 0x04, 0x01, 0, 0x00, -1},
    {"$01 back from $FF", 0x8730, 0x08, 0xFF, 0, 0xFE, -1},
    {"$01 back from clear", 0x8730, 0x08, 0xFE, 0, 0xFF, +1},
    // Choice $20.
    {"$20 forward", 0x87A2, 0x04, 0x00, 0, 0x20, +1},
    {"$20 back", 0x87A2, 0x08, 0x20, 0, 0x00, -1},
    {"$20 forward when set", 0x87A2, 0x20, 0xE0, 0, 0xC0, -1},
    {"$20 back when clear", 0x87A2, 0x08, 0x1F, 0, 0x3F, +1},
    // Choice $18.
    {"$18 forward 0", 0x8756, 0x04, 0x00, 0, 0x08, +1},
    {"$18 forward $08", 0x8756, 0x04, 0x08, 0, 0x10, +1},
    {"$18 forward $10 wraps", 0x8756, 0x20, 0x10, 0, 0x00, -2},
    {"$18 back 0 wraps", 0x8756, 0x08, 0x00, 0, 0x10, +2},
    {"$18 back $10", 0x8756, 0x08, 0xF7, 0, 0xEF, -1},
    {"$18 forward $18 carries into bit 5", 0x8756, 0x04, 0x18, 0, 0x20, +1},
    {"$18 back $18", 0x8756, 0x08, 0x18, 0, 0x10, -1},
    // Choice $06, third position open.
    {"$06 open forward 0", 0x87D2, 0x04, 0x00, 0x01, 0x02, +1},
    {"$06 open forward 2", 0x87D2, 0x04, 0x02, 0x05, 0x04, +1},
    {"$06 open forward 4 wraps", 0x87D2, 0x04, 0x04, 0x01, 0x00, -2},
    {"$06 open back 0 wraps", 0x87D2, 0x08, 0x00, 0x01, 0x04, +2},
    {"$06 open back 4", 0x87D2, 0x08, 0x04, 0x01, 0x02, -1},
    // Choice $06, third position closed.
    {"$06 closed forward 0", 0x87D2, 0x04, 0x00, 0x00, 0x02, +1},
    {"$06 closed forward 2 crosses to back", 0x87D2, 0x04, 0x02, 0x02, 0x00, -1},
    {"$06 closed back 0 crosses to forward", 0x87D2, 0x08, 0xF9, 0x03, 0xFB, +1},
    {"$06 closed forward 4", 0x87D2, 0x20, 0x04, 0x00, 0x02, -1},
    {"$06 closed back 4", 0x87D2, 0x08, 0x04, 0x00, 0x02, -1},
};

// X and Y get distinct values so that the test can see them preserved. A nonzero queue_index
// starts the routine with requests already waiting.
Case step_case(uint32_t routine, const Step &s, uint16_t queue_index = 0) {
  return MenuScreenTest::pulled(routine, s.code, [s, queue_index](CpuState *cpu) {
    menu_cells(s.choices, 0x80, queue_index);
    g_sram[0x7F5] = s.third;
    cpu->x = 0x05;
    cpu->y = 0x06;
  });
}

TEST_F(MenuScreenTest, ChoiceSteps) {
  for (const Step &s : kSteps) {
    std::vector<uint32_t> routines = {0x050000u | s.routine};
    if (s.routine == 0x8730) routines.push_back(0x850000u | s.routine);
    for (uint32_t routine : routines) {
      SCOPED_TRACE(testing::Message() << s.what << " $" << std::hex << routine);
      differential(step_case(routine, s), {.wide_index = {.writes = wide_stores()}});
      const Outcome o = run(step_case(routine, s), Path::kTranslated);
      EXPECT_EQ(o.ram[0x0085], s.after);
      // The cast keeps the sum in a byte: from $80, a movement of -2 gives $60.
      EXPECT_EQ(o.ram[0x0301], (uint8_t)(0x80 + 0x10 * s.cursor));
      // Every single step makes its own sound, so a wrap of two steps queues two words whichever
      // way it goes.
      const int sounds = s.cursor < 0 ? -s.cursor : s.cursor;
      EXPECT_EQ(o.word(0x0E6A), 2 * sounds);
      for (int i = 0; i < sounds; i++) EXPECT_EQ(o.word((uint16_t)(0x0E6C + 2 * i)), 0x002C);
      EXPECT_EQ(o.cpu.s, 0x01F0) << "the code byte pulled";
      EXPECT_EQ(o.cpu.x, 0x05);
      EXPECT_EQ(o.cpu.y, 0x06);
      EXPECT_EQ(o.cpu.m, 1);
    }
  }
}

// Index 4 means two words are already queued. The first step fills $0E70 and raises the index to
// 6, and the second finds no room. The cursor still makes both steps, from $80 to $60, so a full
// queue costs only the sound.
TEST_F(MenuScreenTest, DoubleStepWithTwoRequestsQueuedDropsTheSecondSound) {
  const Step wrap{"$18 forward $10 wraps", 0x8756, 0x04, 0x10, 0, 0x00, -2};
  const Outcome o = run(step_case(0x058756, wrap, 4), Path::kTranslated);
  EXPECT_EQ(o.ram[0x0301], 0x60);
  EXPECT_EQ(o.word(0x0E6A), 6);
  EXPECT_EQ(o.word(0x0E70), 0x002C);
}

TEST_F(MenuScreenTest, LeftRightSubChoice) {
  struct Row {
    const char *what;
    uint8_t page, choices, high1, high2;
    uint8_t after;
    uint8_t x126, x127;  // 0: untouched
  };
  // Left clears bit 7 of the choices and Right sets it. The buttons of both pads are combined, so
  // Left on one with Right on the other does nothing, and neither does Left together with Down.
  // Pages $00, $03 and $0F accept the input, while $10 and $C0, with a high nibble set, ignore it.
  // Asking for the side already chosen moves nothing and makes no sound.
  const Row rows[] = {
      {"Left", 0x03, 0x81, 0x02, 0x00, 0x01, 0x70, 0x90},
      {"Left on pad 2", 0x0F, 0xFF, 0x00, 0x02, 0x7F, 0x70, 0x90},
      {"Right", 0x03, 0x01, 0x01, 0x00, 0x81, 0x98, 0xB0},
      {"Right on both pads", 0x00, 0x00, 0x01, 0x01, 0x80, 0x98, 0xB0},
      {"Left already left", 0x03, 0x01, 0x02, 0x00, 0x01, 0, 0},
      {"Right already right", 0x03, 0x80, 0x01, 0x00, 0x80, 0, 0},
      {"Left and Right", 0x03, 0x80, 0x02, 0x01, 0x80, 0, 0},
      {"Left with Down", 0x03, 0x80, 0x06, 0x00, 0x80, 0, 0},
      {"page high nibble set", 0x10, 0x80, 0x02, 0x00, 0x80, 0, 0},
      {"page $C0", 0xC0, 0x00, 0x01, 0x00, 0x00, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = near(0x058B2C, [r](CpuState *) {
      menu_cells(r.choices, 0x80, 0);
      put8(0x0080, r.page);
      // The direction bits are in the high byte of each pad word. The low bytes hold other bits,
      // which must not affect the result.
      put16(0x006A, (uint16_t)(r.high1 << 8 | 0x80));
      put16(0x006C, (uint16_t)(r.high2 << 8 | 0x40));
    });
    differential(c, {.wide_index = {.writes = wide_stores()}});
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.ram[0x0085], r.after);
    // A zero in the row means no write is expected, so the $44 from the seed must remain.
    EXPECT_EQ(o.ram[0x03F8], r.x126 ? r.x126 : 0x44);
    EXPECT_EQ(o.ram[0x03FC], r.x127 ? r.x127 : 0x44);
    // The neighbouring byte keeps its seed, which shows that the position is stored as a single
    // byte.
    EXPECT_EQ(o.ram[0x03F9], 0x44);
    EXPECT_EQ(o.word(0x0E6A), r.x126 ? 2 : 0);
    if (r.x126) {
      EXPECT_EQ(o.word(0x0E6C), 0x002C);
    }
    EXPECT_EQ(o.cpu.m, 1);
  }
}

}  // namespace
}  // namespace gamekit
