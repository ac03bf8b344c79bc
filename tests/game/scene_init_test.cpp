// The character scene's initialisation: the eight init routines and their
// stubs, the placing of all eight characters, the update stubs; and the
// routines every character shares: the thrown-object step, the parking of
// the effect sprites, and character A's pose table run as code. Against
// their listings (with a yield at every deadline test) and by the sprite
// buffer and the sound queue they leave.
#include <gtest/gtest.h>

#include <map>

#include "game/korvex_dispatch.h"
#include "game/scene/scene.h"
#include "tests/game/native_calls.h"
#include "tests/game/scene_support.h"

namespace gamekit {
namespace scn {
namespace {

using SceneInitTest = SceneTest;

// The entries a character's init leaves at $0200 + y: its list shifted.
void expect_placed(const Outcome &o, const Character &c, uint16_t pose, int layout, uint16_t y) {
  // The pose is a byte offset into the character's pointer table, so w is the address of a table
  // word, and the list helpers derive length, position and tiles from that address alone.
  const uint16_t w = (uint16_t)(c.pose_table + pose);
  const uint16_t shift = shift_word(c.order, layout);
  for (int j = 0; j < list_len(w); j++) {
    const uint16_t xy = entry_xy(w, j);
    // The two position bytes are subtracted separately, so a borrow in x must not reach y. For
    // character C with pose 0 and layout 3 the shift word is $2608: the first x, $05, becomes $FD
    // while y loses exactly $26.
    const uint8_t x = (uint8_t)((xy & 0xFF) - (shift & 0xFF));
    const uint8_t yy = (uint8_t)((xy >> 8) - (shift >> 8));
    const uint16_t at = (uint16_t)(0x0200 + y + 4 * j);
    EXPECT_EQ(o.word(at), (uint16_t)(yy << 8 | x)) << c.name << " entry " << j;
    EXPECT_EQ(o.word((uint16_t)(at + 2)), entry_ta(w, j)) << c.name << " entry " << j;
  }
}

// Runs every init directly and through its stub. The three combinations change pose, layout and
// start offset together, so a routine that ignored $63, $01A8 or Y would fail at least one of
// them.
TEST_F(SceneInitTest, InitRoutinesAndStubsPlaceTheShiftedPose) {
  for (int i = 0; i < 8; i++) {
    const Character &c = characters()[i];
    for (auto [pose_, layout_, y_] : {std::tuple<uint16_t, int, uint16_t>{0, 3, 0x0000}, {2, 0, 0x0124}, {4, 2, 0x0010}}) {
      // Copied into plain locals because a C++17 lambda cannot capture structured bindings.
      const uint16_t pose = pose_, y = y_;
      const int layout = layout_;
      for (bool via_stub : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << " pose " << pose << " layout " << layout << " stub " << via_stub);
        const Case k = near(via_stub ? init_stub(i) : c.init, [=](CpuState *cpu) {
          put16(0x0063, pose);
          // The init uses $01A8 unchanged as an index into its four shift words, so the layout is
          // stored doubled: layout 3 becomes 6 and picks the word at init + $1F.
          put16(0x01A8, (uint16_t)(2 * layout));
          cpu->y = y;
        });
        // The blocks are the entry and the returns of the two JSRs, which sit at +$08 and +$15 and
        // are three bytes long. Through a stub, the stub's entry comes before these and its return
        // at +3 after them.
        const Seq init = enter(c.init) + s85({(uint16_t)(c.init + 0x0B), (uint16_t)(c.init + 0x18)});
        EXPECT_EQ(diff(k), via_stub ? enter(init_stub(i)) + init + s85({(uint16_t)(init_stub(i) + 3)}) : init);
        const Outcome o = run(k, Path::kTranslated);
        expect_placed(o, c, pose, layout, y);
        const uint16_t w = (uint16_t)(c.pose_table + pose);
        // Y has to end just past the last entry written: $BAD0 never reloads it between characters
        // and relies on this to pack their lists.
        EXPECT_EQ(o.cpu.y, (uint16_t)(y + 4 * list_len(w)));
        EXPECT_EQ(o.cpu.x, (uint16_t)(list_addr(w) + 4 * list_len(w))) << "X at the list's end word";
        EXPECT_EQ(o.word(0x0060), shift_word(c.order, layout));
        expect_native(o, "bank_85_B999_M0X0", 0x85B999);
        expect_native(o, "bank_85_B9AC_M0X0", 0x85B9AC);
        EXPECT_TRUE(o.of(Ev::kCall).empty());
      }
    }
  }
}

// The pose words at $18F0-$18FE follow the order of placement, not the letters. With poses set
// they hold 0, 2, 4, 0, 2, 4, 0, 2; otherwise every character shows its first list, the one with
// five entries. The $1111 fill reveals which buffer words stay untouched, and data bank $7E
// differs from the $85 the routine switches to, so its restoration can be checked.
Case place_all_case(bool poses) {
  return Case{0x85BAD0, 3, [=](CpuState *cpu) {
                cpu->s = 0x1FF0;
                cpu->db = 0x7E;
                for (uint16_t a = 0x0200; a < 0x0420; a += 2) put16(a, 0x1111);
                for (int n = 0; n < 8; n++) put16((uint16_t)(0x18F0 + 2 * n), poses ? (uint16_t)(2 * (n % 3)) : 0);
              }};
}

TEST_F(SceneInitTest, PlacingAllAgreesWithItsListing) {
  const uint16_t order[8] = {0xB0B8, 0xB18B, 0xB4C4, 0xAF83, 0xB37F, 0xB602, 0xB781, 0xB26F};
  Seq want = enter(0xBAD0);
  for (uint16_t init : order) want = want + enter(init) + s85({(uint16_t)(init + 0x0B), (uint16_t)(init + 0x18)});
  // $BB24 is the return of the eighth call, $BAE2 + 9 * 7 + 3. The returns of the seven calls
  // before it are not expected as blocks of their own.
  want = want + s85({0xBB24});
  for (bool poses : {false, true}) EXPECT_EQ(diff(place_all_case(poses)), want);
}

TEST_F(SceneInitTest, PlacingAllPacksCDFABGHEAndParksFourSprites) {
  for (bool poses : {false, true}) {
    SCOPED_TRACE(poses);
    const Outcome o = run(place_all_case(poses), Path::kTranslated);
    ASSERT_EQ(o.end, RunEnd::kAddress);
    // A model of the buffer built in the routine's own order: first the lists, with y running on
    // from one character to the next, then the parked words over them. A word missing from the map
    // must still hold the fill.
    std::map<uint16_t, uint16_t> want;  // sprite-buffer word -> value
    uint16_t y = 0;
    for (int n = 0; n < 8; n++) {
      const Character *c = nullptr;
      for (const Character &x : characters())
        if (x.order == n) c = &x;
      const uint16_t w = (uint16_t)(c->pose_table + (poses ? 2 * (n % 3) : 0));
      const uint16_t shift = shift_word(n, 3);
      for (int j = 0; j < list_len(w); j++, y += 4) {
        const uint16_t xy = entry_xy(w, j);
        want[(uint16_t)(0x0200 + y)] =
            (uint16_t)((uint8_t)((xy >> 8) - (shift >> 8)) << 8 | (uint8_t)((xy & 0xFF) - (shift & 0xFF)));
        want[(uint16_t)(0x0202 + y)] = entry_ta(w, j);
      }
    }
    // Eight lists of five four-byte entries end at y = $A0. Only with these lists do all four
    // parked sprites, 16, 21, 26 and 31, replace entries that were placed: the second ones of A,
    // B, G and H. The mixed poses give 30 entries at most.
    if (!poses) {
      ASSERT_GE(y, 0x80) << "the lists reach past sprite 31";
    }
    // Parking replaces just the position word, so the tile word at the next address keeps what the
    // list put there.
    for (uint16_t parked : {0x0240, 0x0254, 0x0268, 0x027C}) want[parked] = 0xE0F8;
    for (uint16_t a = 0x0200; a < 0x0420; a += 2)
      EXPECT_EQ(o.word(a), want.count(a) ? want[a] : 0x1111) << std::hex << "$" << a;
    EXPECT_EQ(o.word(0x01A8), 6);
    EXPECT_EQ(o.word(0x0063), poses ? 2 : 0) << "the last pose word, $18FE";
    EXPECT_EQ(o.cpu.db, 0x7E);
    if (!poses) {
      EXPECT_EQ(o.ram[0x0200], 0xFD) << "character C's first x, $05 - $08";
    }
  }
}

TEST_F(SceneInitTest, UpdateStubsRunTheirCharactersUpdate) {
  struct Update {
    char name;
    int thresholds;
    bool trailing;
    uint16_t stage0;
  };
  // stage0 is the first word of each stage table, the address of a bare RTS. F has no row because
  // place_init gives it no update stub.
  const Update updates[] = {{'A', 3, false, 0xB06D}, {'B', 4, true, 0xB484}, {'C', 3, false, 0xB12B},
                            {'D', 4, false, 0xB21E}, {'E', 3, false, 0xB35C}, {'G', 4, false, 0xB669},
                            {'H', 4, false, 0xB7F1}};
  for (const Update &u : updates) {
    SCOPED_TRACE(u.name);
    const Character *c = nullptr;
    for (const Character &x : characters())
      if (x.name == u.name) c = &x;
    // Stage 0 and a clock before any threshold: the update only dispatches.
    const Case k = near(c->update_stub, [](CpuState *cpu) {
      cpu->y = 0x4321;
      put16(0x008E, 0x0010);
    });
    Seq want = enter(c->update_stub) + enter(c->update);
    // The first CMP belongs to the entry block, so only the later thresholds add a block, five
    // bytes apart after the two bytes of LDA $8E. For A at $AFA4 these are $AFAB and $AFB0,
    // followed by the load at $AFB5 and the dispatch at $AFBF.
    for (int i = 1; i < u.thresholds; i++) want = want + s85({(uint16_t)(c->update + 2 + 5 * i)});
    const uint16_t load = (uint16_t)(c->update + 2 + 5 * u.thresholds);
    want = want + s85({load, (uint16_t)(load + (u.trailing ? 13 : 10))}) + enter(u.stage0) +
           s85({(uint16_t)(c->update_stub + 3)});
    EXPECT_EQ(diff(k), want);
    const Outcome o = run(k, Path::kTranslated);
    // A and X are left with the stage doubled, the index of the table jump. The stage itself stays
    // 0 because clock $0010 equals none of the thresholds.
    EXPECT_EQ(o.cpu.a, 0);
    EXPECT_EQ(o.cpu.x, 0);
    EXPECT_EQ(o.cpu.y, 0x4321);
    EXPECT_EQ(o.word(0x0067), 0);
  }
}

// ---- Thrown object ----

Case throw_case(uint16_t frame, uint16_t clock, int queued) {
  // The seeded state is that of a throw in progress: $01A6 has grown by $0202 for each picture
  // already shown, so frame 4 starts with $0404. $0E6A measures the queue in bytes, two for each
  // request.
  return near(0xB726, [=](CpuState *cpu) {
    cpu->x = 0x7777;
    cpu->y = 0x5555;
    put16(0x008E, clock);
    put16(0x01AC, frame);
    put16(0x01A6, (uint16_t)(0x0202 * (frame / 2)));
    put16(0x0350, 0xA873);
    put16(0x0368, 0x9070);
    put16(0x0E6A, (uint16_t)(2 * queued));
  });
}

TEST_F(SceneInitTest, ThrowStepAgreesWithItsListing) {
  // The three cases take different paths: frame 0 at the sound clock both asks for the sound and
  // moves entry 90, frame 4 one clock later does neither, and frame 10 leaves before the picture
  // table is read.
  EXPECT_EQ(diff(throw_case(0, 0x0240, 0), 2), throw_step(0, true));
  EXPECT_EQ(diff(throw_case(4, 0x0241, 1)), throw_step(4));
  EXPECT_EQ(diff(throw_case(10, 0x0000, 0)), throw_step(10));
  // A full queue takes no request: the append finds no room.
  const Seq full = enter(0xB726) + sound_request(false) + s85({0xB734, 0xB756, 0xB76E, 0xB774});
  EXPECT_EQ(diff(throw_case(8, 0x0240, 3)), full);
}

TEST_F(SceneInitTest, ThrowStepMovesTheObjectAndChangesItsPictureFiveTimes) {
  struct Step {
    uint16_t speed, position, picture, frame, entry90;
  };
  const Step want[] = {
      {0x0202, 0xA671, picture(0), 2, 0x9272},   {0x0404, 0xA46F, picture(1), 4, 0x9272},
      {0x0606, 0xA26D, picture(2), 6, 0x9272},   {0x0808, 0xA06B, picture(3), 8, 0x9272},
      {0x0A0A, 0x9E69, picture(4), 10, 0x9272},  {0x0C0C, 0x9C67, 0x38DE, 10, 0x9272},
      {0x0E0E, 0x9A65, 0x38DE, 10, 0x9272},
  };
  // The position is put back to $A873 before every step, as the throwing stages also rewrite it on
  // each call. A result is therefore $A873 minus the accumulated $01A6: the second is $A873 -
  // $0404 = $A46F, not $A671 - $0404. Entry 90 is seeded only once, so a second move would show.
  calls(
      0xB726, 7,
      [](int) {
        put16(0x0350, 0xA873);
        g_cpu.x = 0x7777;
      },
      [&](int i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(get16(0x01A6), want[i].speed);
        EXPECT_EQ(get16(0x0350), want[i].position);
        EXPECT_EQ(get16(0x0352), want[i].picture);
        EXPECT_EQ(get16(0x01AC), want[i].frame);
        EXPECT_EQ(get16(0x0368), want[i].entry90) << "entry 90 moves on the first step only";
        EXPECT_EQ(g_cpu.x, i < 5 ? 2 * i : 0x7777) << "X: the old frame, then unchanged";
        EXPECT_EQ(g_cpu.y, 0x5555);
      },
      Path::kTranslated, [](CpuState *cpu) {
        cpu->y = 0x5555;
        put16(0x0368, 0x9070);
      });
}

TEST_F(SceneInitTest, ThrowStepBorrowsAcrossThePositionBytes) {
  // $01A6 grows from 0 to $0202 before it is subtracted. The 16-bit result is $A5FF, where two
  // independent byte subtractions would leave $A6FF.
  const Outcome o = run(near(0xB726, [](CpuState *) { put16(0x0350, 0xA801); }), Path::kTranslated);
  EXPECT_EQ(o.word(0x0350), 0xA5FF) << "x $01 - $02 borrows from y";
}

TEST_F(SceneInitTest, ThrowStepAsksForTheSoundOnlyAtClock0240) {
  struct Row {
    std::vector<uint16_t> clocks;
    std::vector<uint16_t> queued;
  };
  const Row rows[] = {
      {{0x023F, 0x0240, 0x0241}, {0x0049}},
      {{0x0240, 0x0240}, {0x0049, 0x0049}},
      {{0x023E, 0x0241, 0x0242}, {}},
      {{0x0240, 0x0240, 0x0240, 0x0240}, {0x0049, 0x0049, 0x0049}},  // the fourth is dropped
  };
  for (const Row &r : rows) {
    // The clock is set before each call but the queue is emptied once per row, so the check sees
    // everything that the row's whole run of steps has queued.
    calls(0xB726, (int)r.clocks.size(), [&](int i) { put16(0x008E, r.clocks[i]); }, nullptr, Path::kTranslated,
          [](CpuState *) {
            put16(0x0E32, 0);
            put16(0x0E6A, 0);
          });
    Outcome o;
    o.ram.assign(g_ram, g_ram + sizeof(g_ram));
    EXPECT_EQ(sound_requests(o), r.queued);
    for (uint16_t i = 0; i < o.word(0x0E6A); i += 2) EXPECT_EQ(o.word((uint16_t)(0x0E74 + i)), 0) << "parameter";
  }
}

// ---- Parking ----

TEST_F(SceneInitTest, ParkingSetsEntries81To93Only) {
  // Entries 81 to 93 are $0344-$0377, 26 words, and the loop writes $E0F8 to the tile words as
  // well as the positions. The fill reaches past both ends so that an overrun shows; entry 94 at
  // $0378 matters most, because the characters draw a piece there that parking must leave alone.
  const Case c = near(0xB4B3, [](CpuState *) {
    for (uint16_t a = 0x0340; a < 0x0380; a += 2) put16(a, 0x4242);
  });
  EXPECT_EQ(diff(c, 26), park());
  const Outcome o = run(c, Path::kTranslated);
  for (uint16_t a = 0x0344; a < 0x0378; a += 2) EXPECT_EQ(o.word(a), 0xE0F8) << std::hex << a;
  EXPECT_EQ(o.word(0x0342), 0x4242);
  EXPECT_EQ(o.word(0x0378), 0x4242);
  EXPECT_EQ(o.cpu.x, 0x0034);
  EXPECT_EQ(o.cpu.a, 0xE0F8);
}

// ---- Character A's pose table as code ----

class SceneTableCodeTest : public GameKitTest {
 protected:
  // Only the table code is placed, because place_lists would write pose pointers to the same
  // addresses from $A330 on.
  void SetUp() override { place_table_code(*this); }

  static Case loop_case(int cap) {
    // Seeds what the loop reads. Apart from the last, the ORA operands lie in banks $8A-$AF, which
    // mirror low work RAM, hence the pattern from $0F80 on. $0EE0 is doubled in each pass, $4001
    // to $8002 to $0004 with a carry, so successive passes leave different flags.
    Case c{0x85A330, 0, [](CpuState *cpu) {
             cpu->db = 0x85;
             cpu->s = 0x1E00;
             cpu->a = 0x1234;
             cpu->x = 0x0010;
             cpu->y = 0x0020;
             put16(0x004C, 0x2000);
             put8(0x004E, 0x7E);
             for (uint16_t a = 0x0F80; a < 0x0FB0; a += 2) put16(a, (uint16_t)(a * 0x0101 ^ 0x0A50));
             put16(0x00B3, 0xC001);  // $A3 + X
             put16(0x1E00 + 0x70, 0x6543);  // LDA $70,S
             put16(0x0EE0, 0x4001);
           }};
    // The loop has no exit, so each run needs a limit: the interpreter gets an instruction count
    // here, the translated code a number of deadline tests.
    c.cap = cap;
    return c;
  }
};

TEST_F(SceneTableCodeTest, LoopsThroughItsTwoBlocksUntilTheSchedulerStopsIt) {
  // Deadline test k (k >= 1) is block A330 after (k - 1) / 2 passes, or
  // block A2D7 after the first block of the next pass.
  for (int k = 1; k <= 9; k++) {
    SCOPED_TRACE(k);
    const int passes = (k - 1) / 2;
    const bool second = (k - 1) % 2 == 1;
    // For k = 4 there is one full pass and another first block: 29 + 5 = 34 instructions and two
    // stores, with $A2D7 as the next block to run.
    const int instructions = 29 * passes + (second ? 5 : 0);  // 5 + 24 per pass
    const int stores = passes + (second ? 1 : 0);  // STA $3340,X with a 16-bit index
    const Outcome ref = run(loop_case(instructions), Path::kInterpreter);
    const Outcome tr = run(loop_case(0), Path::kTranslated, k);
    ASSERT_EQ(tr.yields(), std::vector<uint32_t>{second ? 0x85A2D7u : 0x85A330u});
    EXPECT_EQ(tr.stack_depth, 0);
    EXPECT_EQ(tr.cpu.a, ref.cpu.a);
    EXPECT_EQ(tr.cpu.x, ref.cpu.x);
    EXPECT_EQ(tr.cpu.y, ref.cpu.y);
    EXPECT_EQ(tr.cpu.s, ref.cpu.s);
    const uint8_t rf[] = {ref.cpu.m, ref.cpu.xflag, ref.cpu.n, ref.cpu.v, ref.cpu.z, ref.cpu.c};
    const uint8_t tf[] = {tr.cpu.m, tr.cpu.xflag, tr.cpu.n, tr.cpu.v, tr.cpu.z, tr.cpu.c};
    EXPECT_EQ(0, memcmp(rf, tf, sizeof(rf))) << "flags M X N V Z C";
    // The translated code counts one cycle less for each STA $3340,X, so the interpreter is ahead
    // by exactly the number of stores executed.
    EXPECT_EQ(tr.cpu.cycles + stores, ref.cpu.cycles);
    EXPECT_TRUE(tr.ram == ref.ram) << "work RAM";
    if (passes > 0) {
      EXPECT_EQ(tr.cpu.x, 0xA00E);
    }
  }
}

// ---- Dispatch rows ----

TEST(SceneDispatchRows, EveryRoutineHasOneRowWithItsOneMode) {
  // $0584D1 and $8584D1 are the same scroll step reached through two banks, and each address needs
  // a row of its own.
  const std::vector<uint32_t> m1x1 = {0x0584D1, 0x858277, 0x8584C5, 0x8584D1};
  const std::vector<uint32_t> m0x0 = {
      0x85809B, 0x8599AE, 0x859A0F, 0x859A45, 0x859A4D, 0x859A5C, 0x85A330, 0x85AEF3, 0x85AEF7, 0x85AEFB, 0x85AEFF,
      0x85AF03, 0x85AF07, 0x85AF0B, 0x85AF0F, 0x85AF3E, 0x85AF42, 0x85AF46, 0x85AF4A, 0x85AF4E, 0x85AF56, 0x85AF5A,
      0x85AF83, 0x85AFA4, 0x85AFC4, 0x85AFD3, 0x85AFE5, 0x85B010, 0x85B01F, 0x85B028, 0x85B031, 0x85B03A, 0x85B043,
      0x85B04C, 0x85B055, 0x85B06D, 0x85B092, 0x85B099, 0x85B0A0, 0x85B0A8, 0x85B0B0, 0x85B0B8, 0x85B0D9, 0x85B0F9,
      0x85B105, 0x85B11F, 0x85B12B, 0x85B134, 0x85B142, 0x85B183, 0x85B18B, 0x85B1AC, 0x85B1D1, 0x85B1E0, 0x85B1FA,
      0x85B21E, 0x85B21F, 0x85B254, 0x85B26F, 0x85B290, 0x85B2B0, 0x85B2BC, 0x85B2D1, 0x85B2FF, 0x85B308, 0x85B311,
      0x85B326, 0x85B341, 0x85B35C, 0x85B36F, 0x85B377, 0x85B37F, 0x85B3A0, 0x85B3C8, 0x85B3D1, 0x85B3DD, 0x85B3E9,
      0x85B412, 0x85B424, 0x85B439, 0x85B44B, 0x85B45D, 0x85B469, 0x85B484, 0x85B49B, 0x85B4A3, 0x85B4AB, 0x85B4B3,
      0x85B4C4, 0x85B505, 0x85B50E, 0x85B548, 0x85B551, 0x85B55A, 0x85B56F, 0x85B578, 0x85B581, 0x85B593, 0x85B59F,
      0x85B5B4, 0x85B5CF, 0x85B5F2, 0x85B5FA, 0x85B602, 0x85B623, 0x85B648, 0x85B64E, 0x85B65A, 0x85B663, 0x85B669,
      0x85B674, 0x85B682, 0x85B68C, 0x85B696, 0x85B6C5, 0x85B71E, 0x85B726, 0x85B781, 0x85B7A2, 0x85B7C7, 0x85B7D9,
      0x85B7E8, 0x85B7EE, 0x85B7F1, 0x85B7FC, 0x85B803, 0x85B828, 0x85B853, 0x85B8DC, 0x85BAC8, 0x85BAD0};
  ASSERT_EQ(m0x0.size() + m1x1.size(), 135u);
  auto row = [](uint32_t pc) -> const DispatchEntry * {
    for (uint32_t i = 0; i < g_dispatch_table_count; i++)
      if (g_dispatch_table[i].pc == pc) return &g_dispatch_table[i];
    return nullptr;
  };
  for (const auto *list : {&m0x0, &m1x1}) {
    const int mode = list == &m0x0 ? 0 : 3;
    for (uint32_t pc : *list) {
      const DispatchEntry *e = row(pc);
      ASSERT_NE(e, nullptr) << std::hex << pc;
      // Slot 0 is for 16-bit registers and slot 3 for 8-bit ones. The other slots must be null, so
      // that a call with different widths cannot run a body translated for this mode.
      for (int v = 0; v < 4; v++) EXPECT_EQ(e->body[v] != nullptr, v == mode) << std::hex << pc << " mode " << v;
      EXPECT_EQ(e->inline_arg_bytes, 0);
    }
  }
  // These rows exist with every slot empty. $AF52 and $B4E5 are character F's update stub and
  // update.
  for (uint32_t pc : {0x85AEB9u, 0x85AED5u, 0x85AF52u, 0x85B4E5u, 0x85B51Au}) {
    const DispatchEntry *e = row(pc);
    ASSERT_NE(e, nullptr) << std::hex << pc;
    for (KorvexRoutine b : e->body) EXPECT_EQ(b, nullptr) << std::hex << pc << " stays with the interpreter";
  }
}

}  // namespace
}  // namespace scn
}  // namespace gamekit
