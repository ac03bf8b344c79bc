// The menu's confirm, cancel and exit step: the effect table, the
// second-pad rules, the exit's mode and game type, and the cycle charges.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/menu_screen_fixture.h"
#include "tests/game/native_calls.h"

namespace gamekit {
namespace {

using menu_fixture::MenuScreenTest;
using menu_fixture::wide_stores;


// Drives the menu's confirm step at $05:84D8, and its twin in bank $85, from one table of inputs
// and expected results. confirm_case writes a row's input to memory; one test hands the case to
// differential(), another runs the translated path alone and compares memory with the row's
// effect. Two further tests build their own cases, one with the sound queue index at 6 and one
// that counts cycles under several D values. A button in the high byte of a press word is read at
// $6B or $6D, one in the low byte at $6A or $6C.
struct Input {
  uint8_t page, choices;
  uint16_t press1, press2;  // accepted-press words dp $6A, dp $6C
  uint8_t pad2_flag = 0;    // $007D
  uint8_t held2 = 0;        // $0022
};

enum Sound : uint16_t { kNone = 0, kMoveOn = 0x2E, kOther = 0x2F };

// mode and type are compared only when exits is set; in other rows the seeded $2C and $2E words
// must survive. A row that changes $007D has to spell out 0, 0 for them first, because the
// initialisers are positional.
struct Effect {
  uint8_t page, choices;
  uint16_t sound;
  bool objects;     // the objects restarted and the object pass run
  bool exits;       // the menu left
  uint8_t mode = 0, type = 0, pad2_flag_after = 0xFF;  // 0xFF: as it was
};

struct Row {
  const char *what;
  Input in;
  Effect out;
};

// Confirm masks the high bytes with $90, which covers B ($80) and Start ($10); cancel masks the
// low bytes with $40, which is X. Left matches neither mask but still makes $6B nonzero, which
// decides the exit's game type.
constexpr uint16_t B = 0x8000, kStart = 0x1000, kX = 0x0040, kA = 0x0080, kLeft = 0x0200;

// The new page is the old one with bits added: confirming page 2 gives $02 | $60 = $62, and
// cancelling page 3 gives $03 | $A0 = $A3. With $80 set in choices, a confirm goes to page $65 or
// $66 and clears that bit, so $86 becomes $06. Exit rows keep their page.
const Row kRows[] = {
    // Busy flags: nothing at all.
    {"busy $10", {0x10, 0x00, B | kX, 0}, {0x10, 0x00, kNone, false, false}},
    {"busy $20", {0x21, 0x80, B, kX}, {0x21, 0x80, kNone, false, false}},
    {"busy $35", {0x35, 0x01, kStart | kX, B}, {0x35, 0x01, kNone, false, false}},
    // Confirm from the first pad.
    {"sub-choice on page 6", {0x06, 0x86, B, 0}, {0x66, 0x06, kOther, true, false}},
    {"sub-choice on page 5", {0x05, 0x80, kStart, 0}, {0x65, 0x00, kOther, true, false}},
    {"sub-choice on page $46", {0x46, 0x80, kStart, 0}, {0x65, 0x00, kOther, true, false}},
    {"page 0", {0x00, 0x00, B, 0}, {0x51, 0x00, kMoveOn, true, false}},
    {"page 2", {0x02, 0x06, B, 0}, {0x62, 0x06, kMoveOn, true, false}},
    {"page $42", {0x42, 0x00, kStart, 0}, {0x62, 0x00, kMoveOn, true, false}},
    {"page $C5 is not page 5", {0xC5, 0x01, B, 0}, {0xE5, 0x01, kMoveOn, true, false}},
    {"confirm and cancel: only the confirm", {0x02, 0x00, B | kX, kX}, {0x62, 0x00, kMoveOn, true, false}},
    {"A is no confirm", {0x02, 0x00, kA, 0}, {0x02, 0x00, kNone, false, false}},
    // Cancel.
    {"cancel", {0x03, 0x00, kX, 0}, {0xA3, 0x00, kOther, false, false}},
    {"cancel from pad 2", {0x04, 0x06, 0, kX}, {0xA4, 0x06, kOther, false, false}},
    {"cancel with the sub-choice set", {0x03, 0x80, kX, 0}, {0x03, 0x80, kNone, false, false}},
    {"cancel on page 0", {0x00, 0x00, kX, 0}, {0x00, 0x00, kNone, false, false}},
    {"neither", {0x03, 0x00, kLeft | kA, 0x0010}, {0x03, 0x00, kNone, false, false}},
    // Second-pad rules.
    {"pad 2 with choice $01", {0x03, 0x01, 0, B}, {0x63, 0x01, kMoveOn, true, false}},
    {"pad 2 on page 0", {0x00, 0x00, 0, kStart}, {0x51, 0x00, kMoveOn, true, false}},
    {"pad 2 on page 1 holding L and R", {0x01, 0x00, 0, B, 0, 0x30}, {0x61, 0x00, kMoveOn, true, false, 0, 0, 1}},
    {"pad 2 on page 1 holding L, R and X", {0x01, 0x00, 0, B, 0, 0x70}, {0x01, 0x00, kNone, false, false}},
    {"pad 2 on page 1 once accepted", {0x01, 0x00, 0, B, 1, 0x00}, {0x61, 0x00, kMoveOn, true, false}},
    {"pad 2 on page 1, flag 2", {0x01, 0x00, 0, B, 2, 0x30}, {0x61, 0x00, kMoveOn, true, false, 0, 0, 1}},
    {"pad 2 on page 3 refused", {0x03, 0x00, 0, B, 0, 0x30}, {0x03, 0x00, kNone, false, false}},
    {"pad 2 on page 3 once accepted", {0x03, 0x00, 0, B, 1, 0x00}, {0x63, 0x00, kMoveOn, true, false}},
    {"both pads: the second-pad rules", {0x02, 0x00, B, B, 0, 0}, {0x02, 0x00, kNone, false, false}},
    {"both pads, flag set", {0x02, 0x00, B, kStart, 3, 0}, {0x62, 0x00, kMoveOn, true, false}},
    // Leaving the menu.
    {"exit, two-way $01 set, $18 = 0", {0x05, 0x01, B, 0}, {0x05, 0x01, kMoveOn, true, true, 0, 0}},
    {"exit, $01 set, $18 = $08", {0x06, 0x0F, B, 0}, {0x06, 0x0F, kMoveOn, true, true, 2, 0}},
    {"exit, $01 set, $18 = $10", {0x05, 0x11, kStart, 0}, {0x05, 0x11, kMoveOn, true, true, 6, 0}},
    {"exit, $01 set, $18 = $18", {0x05, 0x19, B, 0}, {0x05, 0x19, kMoveOn, true, true, 6, 0}},
    {"exit, $20 set, pad 1", {0x05, 0x24, B, 0}, {0x05, 0x24, kMoveOn, true, true, 4, 2}},
    {"exit, $20 clear, pad 1", {0x06, 0x02, kStart, 0}, {0x06, 0x02, kMoveOn, true, true, 0, 2}},
    {"exit from pad 2 alone", {0x05, 0x20, 0, B, 1, 0}, {0x05, 0x20, kMoveOn, true, true, 4, 4}},
    {"exit from pad 2, Left on pad 1", {0x06, 0x00, kLeft, B, 1, 0}, {0x06, 0x00, kMoveOn, true, true, 0, 2}},
};

Case confirm_case(uint32_t routine, const Input &in, uint16_t queue_index = 0) {
  return MenuScreenTest::near(routine, [in, queue_index](CpuState *) {
    put8(0x0080, in.page);
    put8(0x0085, in.choices);
    put16(0x006A, in.press1);
    put16(0x006C, in.press2);
    put8(0x007D, in.pad2_flag);
    // The $44 in the high byte checks that $8515 reads a single byte: a 16-bit compare would see
    // $4430 rather than $30 and refuse the second pad.
    put16(0x0022, (uint16_t)(0x4400 | in.held2));
    // Recognisable fillers. The exit stores single bytes at $2C, $2E, $30 and $32, so the
    // surviving high bytes $AA, $BB and $77 show that the neighbouring bytes were left alone.
    put16(0x002C, 0xAA11);
    put16(0x002E, 0xBB22);
    put16(0x0030, 0x7777);
    put16(0x0032, 0x7777);
    put16(0x0048, 0x0000);
    put16(0x0158, 0x5555);
    put16(0x003C, 0x0240);
    put16(0x004A, 0x0042);
    put16(0x0E6A, queue_index);
    put16(0x0286, 0x5A5A);  // sprite 33's tile word and object 0's $18,
    put16(0x1018, 0x5A5A);  // both set by the objects' re-initialisation
  });
}

TEST_F(MenuScreenTest, ConfirmAgreesWithItsListing) {
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; i++) {
    const Row &r = kRows[i];
    for (uint32_t routine : {0x0584D8u, 0x8584D8u}) {
      if (routine == 0x8584D8 && i % 3) continue;  // the mirror twin on every third row
      SCOPED_TRACE(testing::Message() << r.what << " $" << std::hex << routine);
      YieldSample own;
      own.routines = {routine == 0x0584D8 ? "bank_05_84D8_M1X1" : "bank_85_84D8_M1X1"};
      differential(confirm_case(routine, r.in), {.yields = own, .wide_index = {.writes = wide_stores()}});
    }
  }
}

TEST_F(MenuScreenTest, ConfirmEffects) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(confirm_case(0x0584D8, r.in), Path::kTranslated);
    const Effect &e = r.out;
    EXPECT_EQ(o.ram[0x0080], e.page);
    EXPECT_EQ(o.ram[0x0085], e.choices);
    // The index counts bytes, so one queued word moves it from 0 to 2.
    EXPECT_EQ(o.word(0x0E6A), e.sound ? 2 : 0);
    if (e.sound) {
      EXPECT_EQ(o.word(0x0E6C), e.sound);
    }
    EXPECT_EQ(o.word(0x0286), e.objects ? 0x3F02 : 0x5A5A) << "the objects' re-initialisation";
    EXPECT_EQ(o.word(0x1018), e.objects ? tl::record_word(0, 0) : 0x5A5A);
    if (e.objects) {
      EXPECT_TRUE(ran_natively(o, "bank_05_8F84_M0X0", 0x058F84));
    }
    EXPECT_EQ(o.word(0x003C), e.objects ? 0x0200 : 0x0240);
    EXPECT_EQ(o.word(0x004A), e.objects ? 0x0000 : 0x0042) << "the object pass";
    EXPECT_EQ(o.ram[0x007D], e.pad2_flag_after == 0xFF ? r.in.pad2_flag : e.pad2_flag_after);
    if (e.exits) {
      EXPECT_EQ(o.word(0x002C), 0xAA00 | e.mode);
      EXPECT_EQ(o.word(0x002E), 0xBB00 | e.type);
      // Only bits 1 and 2 of the choices are copied: $24 gives $7704 and $0F gives $7706.
      EXPECT_EQ(o.word(0x0030), 0x7700 | (r.in.choices & 0x06));
      EXPECT_EQ(o.word(0x0032), 0x7706);
      // The routine stores $8F at $0049, which is the high byte of the word at $0048.
      EXPECT_EQ(o.word(0x0048), 0x8F00);
      EXPECT_EQ(o.word(0x0158), 0x0000);
      EXPECT_EQ(o.word(0x0E18), 0x001E) << "the sound state reset";
      EXPECT_EQ(o.word(0x0041), 0x003F);
    } else {
      EXPECT_EQ(o.word(0x002C), 0xAA11);
      EXPECT_EQ(o.word(0x002E), 0xBB22);
      EXPECT_EQ(o.word(0x0030), 0x7777);
      EXPECT_EQ(o.word(0x0032), 0x7777);
      EXPECT_EQ(o.word(0x0048), 0x0000);
      EXPECT_EQ(o.word(0x0158), 0x5555);
    }
    // The step must return with 8-bit registers, as it was entered, although the confirm path
    // switches to 16 bits around its calls.
    EXPECT_EQ(o.cpu.m, 1);
    EXPECT_EQ(o.cpu.xflag, 1);
    if (r.in.page & 0x30) {
      // A busy page byte: no write beyond the driver's own return address.
      for (const Event &w : o.writes()) EXPECT_GE(w.addr, 0x0001E0u) << describe(w);
    }
  }
}

TEST_F(MenuScreenTest, ConfirmWithAFullSoundQueue) {
  // The index must stay at 6, yet the exit still completes. Choices $24 have bit 0 clear and $20
  // set, which gives mode 4, and B on pad 1 gives type 2.
  const Outcome o = run(confirm_case(0x0584D8, {0x05, 0x24, B, 0}, 6), Path::kTranslated);
  EXPECT_EQ(o.word(0x0E6A), 6);
  EXPECT_EQ(o.word(0x002C), 0xAA04);
  EXPECT_EQ(o.word(0x002E), 0xBB02);
  EXPECT_EQ(o.word(0x0048), 0x8F00);
}

TEST_F(MenuScreenTest, ConfirmChargesADirectPageCycleWhileDLowIsSet) {
  // Neither pressed: $84D8 7, $84DE 10, $84E6 10, $84EE 6; with D = $0001
  // the three blocks' 1 + 2 + 2 direct-page reads add a cycle each.
  for (uint16_t d : {0x0000, 0x0001, 0x0100}) {
    SCOPED_TRACE(testing::Message() << "D = $" << std::hex << d);
    Case c = confirm_case(0x0584D8, {0x03, 0x00, 0, 0});
    const auto base = c.setup;
    c.setup = [=](CpuState *cpu) {
      base(cpu);
      cpu->d = d;
      // With D = $0001 the step reads its page from $0081 and the presses from $006B to $006E, so
      // the inputs are placed again relative to D, after the base setup with its fixed addresses.
      // The page byte is in this list too, so its real value has to be written last.
      for (uint8_t off : {0x80, 0x6A, 0x6B, 0x6C, 0x6D}) put8((uint16_t)(d + off), 0x00);
      put8((uint16_t)(d + 0x80), 0x03);
    };
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    // The penalty depends on the low byte of D alone, so D = $0100 costs nothing extra.
    const uint64_t extra = (d & 0xFF) ? 5 : 0;
    // The total is 39, or 44 with D = $0001. Block $84DE, for example, is LDA 3, ORA 3, AND 2 and
    // an untaken BNE 2.
    EXPECT_EQ(o.cpu.cycles, 6 + 7 + 10 + 10 + 6 + extra);  // after the driver's JSR
  }
}

}  // namespace
}  // namespace gamekit
