// Characters F, G and H of the scene and the bouncing sprite step: every
// routine against its listing (with a yield at every deadline test), the
// frame routines' lists, G's rising trail, H's hops, and the flight of the
// bouncing sprite.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/native_calls.h"
#include "tests/game/scene_sequences.h"

namespace gamekit {
namespace scn {
namespace {

using SceneFghTest = SceneTest;

// ---- Character F ----

struct Frame {
  uint16_t at;
  int effect, extra, body;  // byte offsets into $A69A (entries 90, 84) and $A63A; -1 none
  // throws marks the routine that runs the thrown-object step in place of an effect draw; parks
  // marks the one that moves the effect sprites away before it draws.
  bool throws, parks;
  Seq want;
};
// One row for each of the eleven frame routines, with the lists it should draw and the deadline
// tests it should pass. The effect offsets rise by 2 from row to row, leaving out the throwing
// frame, and the two extra lists follow them at 20 and 22.
std::vector<Frame> frames() {
  // The shared tail at $B5C3 draws the effect and then body 0. Routines that have dealt with entry
  // 90 themselves join it at $B5C6, where only the body is left to draw.
  auto one = [](uint16_t at) { return enter(at) + f_tail_B5C3(); };
  // Frames with another body than 0 can't use that tail, so they make both draws and end at the
  // return $B5CF. The yields fall 9 and 18 bytes in: $B55A gives $B563 and $B56C. The casts keep
  // int sums out of a braced list of 16-bit values.
  auto two = [](uint16_t at) {
    return enter(at) + draw(0xB5F2) + s85({(uint16_t)(at + 9)}) + draw(0xB5FA) + s85({(uint16_t)(at + 18)}) + enter(0xB5CF);
  };
  return {
      {0xB505, 0, -1, 0, false, false, one(0xB505)},
      {0xB50E, -1, -1, 0, true, false, enter(0xB50E) + throw_step(0) + s85({0xB517}) + f_tail_B5C6()},
      {0xB548, 2, -1, 0, false, false, one(0xB548)},
      {0xB551, 4, -1, 0, false, false, one(0xB551)},
      {0xB55A, 6, -1, 4, false, false, two(0xB55A)},
      {0xB56F, 8, -1, 0, false, false, one(0xB56F)},
      {0xB578, 10, -1, 0, false, false, one(0xB578)},
      {0xB581, 12, 20, 0, false, false, enter(0xB581) + draw(0xB5F2) + s85({0xB58A}) + f_tail_B5C3()},
      {0xB593, 14, -1, 0, false, true, enter(0xB593) + park() + s85({0xB596}) + f_tail_B5C3()},
      {0xB59F, 16, -1, 6, false, false, two(0xB59F)},
      {0xB5B4, 18, 22, 0, false, false,
       enter(0xB5B4) + draw(0xB5F2) + s85({0xB5BD}) + draw(0xB5F2) + f_tail_B5C6()},
  };
}

Case frame_case(uint16_t at) {
  return near(at, [](CpuState *cpu) {
    cpu->x = 0x4444;
    cpu->y = 0x0666;
    // Marks entries 80 to 99 with $5151, so a word still holding it was not written. X and Y start
    // with values of no use to a draw, which shows that each routine loads its own.
    for (uint16_t a = 0x0340; a < 0x0390; a += 2) put16(a, 0x5151);
    put16(0x01AC, 0);
    put16(0x01A6, 0);
    // Clock 256 stays clear of 576, where the thrown-object step would also ask for a sound.
    put16(0x008E, 0x0100);
  });
}

TEST_F(SceneFghTest, FrameRoutinesAgreeWithTheirListings) {
  for (const Frame &fr : frames()) {
    SCOPED_TRACE(testing::Message() << std::hex << fr.at);
    EXPECT_EQ(diff(frame_case(fr.at), fr.parks ? 26 : 0), fr.want);
  }
  EXPECT_EQ(diff(frame_case(0xB5CF)), enter(0xB5CF));
  EXPECT_EQ(diff(near(0xB5F2, [](CpuState *cpu) { cpu->x = 6; cpu->y = 0x0150; })), draw(0xB5F2));
  EXPECT_EQ(diff(near(0xB5FA, [](CpuState *cpu) { cpu->x = 2; cpu->y = 0x0178; })), draw(0xB5FA));
}

TEST_F(SceneFghTest, FrameRoutinesDrawTheirListsInOrder) {
  for (const Frame &fr : frames()) {
    SCOPED_TRACE(testing::Message() << std::hex << fr.at);
    const Outcome o = run(frame_case(fr.at), Path::kTranslated);
    ASSERT_EQ(o.end, RunEnd::kAddress);
    if (fr.effect >= 0) expect_list_at(o, (uint16_t)(0xA69A + fr.effect), 0x0168, "entry 90");
    if (fr.extra >= 0) expect_list_at(o, (uint16_t)(0xA69A + fr.extra), 0x0150, "entry 84");
    const uint16_t body = (uint16_t)(0xA63A + fr.body);
    expect_list_at(o, body, 0x0178, "entry 94");
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    // The copy stops at the $FFFF end word without storing it. An entry takes 4 bytes in the list
    // and in the buffer, so a list of three would leave X 12 past its start and Y at $0184.
    EXPECT_EQ(o.cpu.x, (uint16_t)(list_addr(body) + 4 * list_len(body))) << "X at the body list's end word";
    EXPECT_EQ(o.cpu.y, (uint16_t)(0x0178 + 4 * list_len(body)));
    EXPECT_TRUE(o.cpu.z && o.cpu.c) << "the copy's last compare with $FFFF";
    if (fr.throws) {
      // Entry 84 starts from $A873 and loses $0202, 2 pixels on each axis, while entry 90 gains
      // the same: $5151 becomes $5353.
      EXPECT_EQ(o.word(0x0350), 0xA671) << "from ($73, $A8), one step";
      EXPECT_EQ(o.word(0x0368), 0x5151 + 0x0202) << "entry 90: only the step's own move";
      EXPECT_EQ(o.word(0x036A), 0x5151);
    }
    const uint16_t untouched = fr.parks ? 0xE0F8 : 0x5151;
    EXPECT_EQ(o.word(0x0344), untouched);
    // Entry 84 can be checked as untouched only where neither an extra list nor the throw writes
    // to it.
    if (fr.extra < 0 && !fr.throws) {
      EXPECT_EQ(o.word(0x0350), untouched) << "entry 84";
    }
  }
}

TEST_F(SceneFghTest, FrameRoutinesWithTwoListsLetTheLaterOneWin) {
  // A list of three entries at entry 90 reaches into entry 93, not 84; the
  // entry-84 list ends before entry 90; only where lists overlap (a longer
  // list at entry 84) does the later draw win. With this data none of $B581's
  // and $B5B4's lists overlap, so each is whole.
  for (uint16_t at : {0xB581, 0xB5B4}) {
    const Outcome o = run(frame_case(at), Path::kTranslated);
    const uint16_t effect = at == 0xB581 ? 0xA6A6 : 0xA6AC, extra = at == 0xB581 ? 0xA6AE : 0xA6B0;
    // From $0150 to $0168 are $18 bytes, room for six entries; a longer extra list would run into
    // entry 90 and the two checks below couldn't both hold.
    ASSERT_LE(list_len(extra) * 4, 0x18);
    EXPECT_TRUE(list_is_at(o.ram.data(), effect, 0x0168));
    EXPECT_TRUE(list_is_at(o.ram.data(), extra, 0x0150));
  }
}

// ---- Character G ----

TEST_F(SceneFghTest, CharacterGAgreesWithItsListing) {
  struct Row {
    const char *what;
    Case c;
    uint64_t stores;
    Seq want;
  };
  // Builds a case from the words this character reads. The sub-step counts calls towards the next
  // trail copy, the divider counts towards the tile flip, and index is the byte offset of the next
  // copy, 4 for each one placed. The head starts at X $72, Y $80, inside its climb.
  auto g = [](uint16_t routine, uint16_t clock, uint16_t stage, uint16_t sub = 0, uint16_t divider = 0,
              uint16_t index = 0) {
    return near(routine, [=](CpuState *) {
      put16(0x008E, clock);
      put16(0x0067, stage);
      put16(0x006E, sub);
      put16(0x01A0, divider);
      put16(0x01F2, index);
      put16(0x01AC, 0);
      put16(0x01A6, 0);
      put16(0x0E6A, 0);
      put16(0x0E32, 0);
      put16(0x03D0, 0x8072);
    });
  };
  // Keep the order: rows 3, 5 and 10 are picked by index further down. In the stage-4 rows the
  // store counts add up: a flip is 5, a placed copy 1, both together 6. At index 16 all four
  // copies are placed, so sub-step 16 places nothing.
  const Row rows[] = {
      {"update, stage 0", g(0xB623, 0x0010, 0), 0, update_path(0xB623, 4, -1) + enter(0xB669)},
      {"update at 432", g(0xB623, 0x01B0, 0), 0, update_path(0xB623, 4, 0) + g_stage1()},
      {"update at 576", g(0xB623, 0x0240, 1), 2, update_path(0xB623, 4, 1) + g_stage2(0, true)},
      {"update at 608", g(0xB623, 0x0260, 2), 30, update_path(0xB623, 4, 2) + g_stage3()},
      {"update at 616", g(0xB623, 0x0268, 3, 1), 0, update_path(0xB623, 4, 3) + g_stage4(1, 0, 0)},
      {"stage 4, flip", g(0xB663, 0, 4, 5, 9, 4), 5, g_stage4(5, 9, 4)},
      {"stage 4, place", g(0xB663, 0, 4, 16, 2, 8), 1, g_stage4(16, 2, 8)},
      {"stage 4, place and flip", g(0xB663, 0, 4, 16, 9, 0), 6, g_stage4(16, 9, 0)},
      {"stage 4, all placed", g(0xB663, 0, 4, 16, 3, 16), 0, g_stage4(16, 3, 16)},
      {"return", g(0xB669, 0, 0), 0, enter(0xB669)},
      {"body", g(0xB674, 0, 0), 0, enter(0xB674) + s85({0xB681})},
      {"draw", near(0xB71E, [](CpuState *cpu) { cpu->x = 2; cpu->y = 0x0168; }), 0, draw(0xB71E)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(diff(r.c, r.stores), r.want);
  }
  // The trail's set-up (at 608) and its step (stage 4) take the entry
  // step's translation; the body the list copy's.
  for (const Row *r : {&rows[3], &rows[5]}) {
    SCOPED_TRACE(r->what);
    expect_native(run(r->c, Path::kTranslated), "bank_85_B940_M0X0", 0x85B940);
  }
  expect_native(run(rows[10].c, Path::kTranslated), "bank_85_B999_M0X0", 0x85B999);
}

TEST_F(SceneFghTest, CharacterGTrailRisesAndLeavesFourCopies) {
  std::vector<uint16_t> stage;
  calls(0xB623, 800, [](int i) { put16(0x008E, (uint16_t)i); }, [&](int) { stage.push_back(get16(0x0067)); });
  std::vector<int> at;
  for (size_t i = 0; i < stage.size(); i++)
    if (stage[i] != (i ? stage[i - 1] : 0)) at.push_back((int)i);
  EXPECT_EQ(at, (std::vector<int>{432, 576, 608, 616}));

  // Stage 4 after stage 3's set-up, one call per clock value from 608.
  std::vector<uint8_t> head;
  std::vector<uint16_t> trail[4], tile, entry81;
  // Eight calls at 608 to 615 stay in stage 3 and must leave the set-up alone; the call at 616 is
  // the first of stage 4. The vectors start with that one, so stage-4 call n is at index n - 1.
  calls(0xB623, 8 + 100, [](int i) { put16(0x008E, (uint16_t)(608 + i)); },
        [&](int i) {
          if (i < 8) {
            EXPECT_EQ(get16(0x03D0), 0x9A72);
            EXPECT_EQ(get16(0x0344), 0x9A72);
            EXPECT_EQ(get16(0x03D2), 0x3100);
            for (int t = 0; t < 4; t++) EXPECT_EQ(get16((uint16_t)(0x03D6 + 4 * t)), 0x3102);
            EXPECT_EQ(get16(0x0346), 0x3102);
            EXPECT_TRUE(list_is_at(g_ram, 0xA74C, 0x0168));
            return;
          }
          head.push_back(g_ram[0x03D1]);
          EXPECT_EQ(g_ram[0x03D0], 0x72);
          for (int t = 0; t < 4; t++) trail[t].push_back(get16((uint16_t)(0x03D4 + 4 * t)));
          tile.push_back(get16(0x03E2));
          entry81.push_back(get16(0x0346));
          EXPECT_TRUE(list_is_at(g_ram, 0xA71A, 0x0178));
        },
        Path::kTranslated, [](CpuState *) {
          put16(0x0067, 2);
          // Marks the position words of the four copies, one every 4 bytes, so that a copy not yet
          // placed can be told from one placed at the wrong line.
          for (uint16_t a = 0x03D4; a < 0x03E4; a += 4) put16(a, 0x7777);
        });
  ASSERT_EQ(head.size(), 100u);
  // The head climbs one line a call from $9A: call 79 reaches 154 - 79 = 75, which is $4B, and
  // there it stays.
  for (int call = 1; call <= 79; call++) EXPECT_EQ(head[call - 1], 0x9A - call) << "call " << call;
  for (int call = 80; call <= 100; call++) EXPECT_EQ(head[call - 1], 0x4B) << "call " << call;
  // A copy is placed every 16 calls, at the line the head had before that call's move: at call 16
  // the head goes from $8B to $8A, and the copy gets $8B. Once placed, it keeps its line to the
  // end.
  const int placed[4] = {16, 32, 48, 64};
  const uint8_t line[4] = {0x8B, 0x7B, 0x6B, 0x5B};
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(trail[t][placed[t] - 2], 0x7777) << "trail " << t << " before call " << placed[t];
    EXPECT_EQ(trail[t][placed[t] - 1], (uint16_t)(line[t] << 8 | 0x72)) << "trail " << t;
    EXPECT_EQ(trail[t].back(), (uint16_t)(line[t] << 8 | 0x72));
  }
  for (int call = 1; call <= 100; call++) {
    // The tile changes on every tenth call: calls 10 to 19 are flipped, 20 to 29 are not. The two
    // values differ in one bit, $4000.
    const bool flipped = (call / 10) % 2 == 1;
    EXPECT_EQ(tile[call - 1], flipped ? 0x7102 : 0x3102) << "call " << call;
    EXPECT_EQ(entry81[call - 1], call < 10 ? 0x3102 : tile[call - 1]) << "call " << call;
  }
}

TEST_F(SceneFghTest, CharacterGOverTheWholeScriptMatchesItsListing) {
  EXPECT_EQ(sweep_mismatch(0xB623, 760, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- Character H ----

TEST_F(SceneFghTest, CharacterHAgreesWithItsListing) {
  // The sprite is on the floor line $A8 and falling at 5 pixels a call, so a case whose counter
  // lets the step run ends in a rebound.
  auto h = [](uint16_t routine, uint16_t clock, uint16_t stage, uint16_t hops = 0) {
    return near(routine, [=](CpuState *) {
      put16(0x008E, clock);
      put16(0x0067, stage);
      put16(0x01E6, hops);
      put16(0x01AC, 0);
      put16(0x01A6, 0);
      put16(0x0E6A, 0);
      put16(0x0E32, 0);
      put16(0x01E0, 0x0500);
      put16(0x0368, 0xA872);
    });
  };
  // Path for a counter below 10: the body is drawn and the step is not called. The next sequence
  // is the path from 10 on, where the rebound clears the counter and so leads to the resting pose.
  const Seq rest = enter(0xB828) + s85({0xB833}) + h_draw() + s85({0xB839});
  const Seq bounce = enter(0xB828) + s85({0xB83A}) + rebound_step() + s85({0xB83D, 0xB84F}) + h_draw() + s85({0xB852});
  EXPECT_EQ(diff(h(0xB7A2, 0x0010, 0)), update_path(0xB7A2, 4, -1) + enter(0xB7F1));
  EXPECT_EQ(diff(h(0xB7A2, 0x01B0, 0)), update_path(0xB7A2, 4, 0) + h_stage1());
  EXPECT_EQ(diff(h(0xB7A2, 0x0240, 1), 2), update_path(0xB7A2, 4, 1) + h_stage2(0, true));
  EXPECT_EQ(diff(h(0xB7A2, 0x025F, 2), 26), update_path(0xB7A2, 4, 2) + h_stage3());
  EXPECT_EQ(diff(h(0xB7A2, 0x0260, 3, 3)), update_path(0xB7A2, 4, 3) + enter(0xB7EE) + rest + s85({0xB7F1}));
  EXPECT_EQ(diff(h(0xB7EE, 0, 4, 12)), enter(0xB7EE) + bounce + s85({0xB7F1}));
  // A flight: the step moves the sprite and the counter picks the pose.
  for (uint16_t hops : {15, 45}) {
    // Counters on both sides of the pose limit. The call counts first, so 15 becomes 16 and passes
    // $B84C for the flying pose, while 45 becomes 46 and skips it. From 39 the count reaches 40,
    // which rests again.
    const Case flight = near(0xB828, [=](CpuState *) {
      put16(0x01E6, hops);
      put16(0x01E0, 0xFD00);
      put16(0x0368, 0x8080);
      put8(0x01E4, 0);
      put16(0x01A0, 0);
    });
    const Seq step = enter(0xB853) + s85({0xB85B, 0xB862, 0xB86F, 0xB873, 0xB88D, 0xB8BA});
    EXPECT_EQ(diff(flight), enter(0xB828) + s85({0xB83A}) + step + s85({0xB83D, 0xB847}) +
                                (hops < 39 ? s85({0xB84C}) : Seq{}) + s85({0xB84F}) + h_draw() + s85({0xB852}));
  }
}

// 0 or 1: the pose at entry 94; -1 neither.
int h_pose_shown(const uint8_t *ram) {
  if (list_is_at(ram, 0xA75A, 0x0178)) return 0;
  if (list_is_at(ram, 0xA75C, 0x0178)) return 1;
  return -1;
}

TEST_F(SceneFghTest, CharacterHSetsUpItsSpriteAndHops) {
  std::vector<uint16_t> stage;
  calls(0xB7A2, 700, [](int i) { put16(0x008E, (uint16_t)i); }, [&](int i) {
    stage.push_back(get16(0x0067));
    if (i == 432) {
      EXPECT_EQ(get16(0x0368), 0xA678);
      EXPECT_EQ(get16(0x036A), 0x3CE2);
      EXPECT_EQ(h_pose_shown(g_ram), 0);
    }
    if (i == 576) {
      // The stage-1 word $A678 plus the step's $0202 gives $A87A, so both coordinates moved by 2.
      EXPECT_EQ(get16(0x0368), 0xA87A) << "the step's first move of entry 90: ($7A, $A8)";
    }
    if (i == 607) {
      EXPECT_EQ(get16(0x0368), 0xA872);
      EXPECT_EQ(get16(0x036A), 0x3CE4);
      EXPECT_EQ(get16(0x01E2), 0x00FF);
      EXPECT_EQ(get16(0x0344), 0xE0F8) << "the effect sprites parked";
    }
  });
  std::vector<int> at;
  for (size_t i = 0; i < stage.size(); i++)
    if (stage[i] != (i ? stage[i - 1] : 0)) at.push_back((int)i);
  EXPECT_EQ(at, (std::vector<int>{432, 576, 607, 608}));

  // Stage 4 from the set-up, one call per clock value from 607.
  std::vector<int> pose;
  std::vector<uint16_t> hops, speed;
  // The call at 607 is the set-up and is not recorded; index n - 1 holds stage-4 call n.
  calls(0xB7A2, 1 + 80, [](int i) { put16(0x008E, (uint16_t)(607 + i)); },
        [&](int i) {
          if (i == 0) return;
          pose.push_back(h_pose_shown(g_ram));
          hops.push_back(get16(0x01E6));
          speed.push_back(get16(0x01E0));
        },
        Path::kTranslated, [](CpuState *) { put16(0x0067, 2); });
  for (int call = 1; call <= 9; call++) EXPECT_EQ(pose[call - 1], 0) << call;
  EXPECT_EQ(speed[9], 0xFB00) << "call 10 rebounds at once";
  EXPECT_EQ(hops[9], 0);
  EXPECT_EQ(pose[9], 0);
  // The rebound at call 10 cleared the counter, so call 20 brings it to 10 again and the flight
  // begins. Counts 10 to 39 show the flying pose, calls 20 to 49. From count 40 the resting pose
  // is drawn although the sprite is still in the air.
  for (int call = 20; call <= 49; call++) EXPECT_EQ(pose[call - 1], 1) << "flight call " << call - 19;
  for (int call = 50; call <= 60; call++) EXPECT_EQ(pose[call - 1], 0) << "flight call " << call - 19;
}

TEST_F(SceneFghTest, CharacterHBouncesAtOnceWithACounterOfTenOrMore) {
  // 9 becomes 10, the smallest count that lets the step run. $8000 becomes $8001: read as signed
  // it would be negative and the sprite would wait, read as unsigned it is above both limits, so
  // the sprite moves in the resting pose.
  for (uint16_t hops : {9, 0x8000}) {
    const Outcome o = run(near(0xB828, [=](CpuState *) {
                            put16(0x01E6, hops);
                            put16(0x01E0, 0x0100);
                            put16(0x0368, 0x5080);
                          }),
                          Path::kTranslated);
    EXPECT_EQ(o.ram[0x0369], 0x51) << "the first call moves the sprite";
    EXPECT_EQ(h_pose_shown(o.ram.data()), hops == 9 ? 1 : 0) << "counter compared unsigned";
  }
}

TEST_F(SceneFghTest, CharacterHOverTheWholeScriptMatchesItsListing) {
  EXPECT_EQ(sweep_mismatch(0xB7A2, 800, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- The bouncing sprite step ----

// Character H's set-up: on the floor line at X $72, falling at 5 pixels,
// side speed $FF.
void h_setup_state(CpuState *) {
  put16(0x01E0, 0x0500);
  put16(0x0368, 0xA872);
  put16(0x036A, 0x3CE4);
  put16(0x01E2, 0x00FF);
  put16(0x01E4, 0);
  // A counter that isn't 0 makes the clearing by the first rebound visible.
  put16(0x01E6, 0x1234);
  put16(0x01A0, 0);
  put16(0x006E, 0);
}

TEST_F(SceneFghTest, BounceStepAgreesWithItsListing) {
  // Each case runs one call from a chosen state. The side count and the divider both act on their
  // third count, so 2 makes the side or tile step happen in this call and 0 keeps it out. The
  // image is a byte offset into the tile table.
  auto b = [](uint16_t speed, uint16_t pos, uint8_t side_count, uint16_t divider, uint16_t image) {
    return near(0xB853, [=](CpuState *) {
      put16(0x01E0, speed);
      put16(0x0368, pos);
      put16(0x01E2, 0x0003);
      put8(0x01E4, side_count);
      put16(0x01A0, divider);
      put16(0x006E, image);
      put16(0x01E6, 0x0022);
    });
  };
  EXPECT_EQ(diff(b(0x0500, 0xA872, 0, 0, 0)), rebound_step());
  // $A3 + 5 is exactly $A8, and that already rebounds; the sprite is never stored on or below the
  // line by a fall.
  EXPECT_EQ(diff(b(0x0500, 0xA372, 0, 0, 0)), enter(0xB853) + s85({0xB862, 0xB8BB})) << "exactly the floor line";
  // 3 - 5 wraps to $FE, which compares as below the floor, so leaving the top of the screen counts
  // as a rebound too.
  EXPECT_EQ(diff(b(0xFB00, 0x0372, 0, 0, 0)), enter(0xB853) + s85({0xB85B, 0xB862, 0xB86F, 0xB8BB}))
      << "above line 0 wraps";
  // Image 6 has a successor and goes through $B8B3. Image 14, in the next case, is the last of
  // eight words and takes the other way, through $B8B7.
  EXPECT_EQ(diff(b(0x0100, 0x5072, 2, 2, 6)),
            enter(0xB853) + s85({0xB85B, 0xB862, 0xB86F, 0xB873, 0xB880, 0xB88D, 0xB89A, 0xB8B3}));
  EXPECT_EQ(diff(b(0x0100, 0x5072, 0, 2, 14)),
            enter(0xB853) + s85({0xB85B, 0xB862, 0xB86F, 0xB873, 0xB88D, 0xB89A, 0xB8B7, 0xB8BA}));
}

TEST_F(SceneFghTest, BounceStepUnwindsAtB88DWithAnEightBitAccumulator) {
  // Deadline test 8 of a moving step: entry, $B853, $B85B, $B862, $B86F,
  // $B873, $B880, then $B88D (index 7).
  Case c{0x85B853, 0, [](CpuState *cpu) {
           cpu->db = 0x85;
           cpu->s = 0x1FF0;
           put16(0x01E0, 0x0100);
           put16(0x0368, 0x5072);
           put16(0x01E2, 0x0003);
           put8(0x01E4, 2);
         }};
  c.cap = 0;
  // The third argument picks the deadline test that yields, counted from 0. With a side count of 2
  // the path includes $B880; without the side step, $B88D would be one place earlier.
  const Outcome o = run(c, Path::kTranslated, 7);
  ASSERT_EQ(o.yields(), std::vector<uint32_t>{0x85B88D});
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.pb, 0x85);
  EXPECT_EQ(o.ram[0x0369], 0x51);
  // $72 plus the side speed 3. Both moves are in RAM before the yield, so what runs after it must
  // not repeat them.
  EXPECT_EQ(o.ram[0x0368], 0x75) << "the side step before the block";
}

TEST_F(SceneFghTest, BounceStepFliesFromTheFloorLineAndBack) {
  std::vector<uint8_t> x, y;
  std::vector<uint16_t> speed, tile, hops, side;
  // One immediate rebound, then two stretches of 43 calls. Because that rebound takes index 0,
  // moving call n of the first flight sits at index n.
  calls(0xB853, 1 + 43 + 43, nullptr,
        [&](int) {
          side.push_back(get16(0x01E2));
          x.push_back(g_ram[0x0368]);
          y.push_back(g_ram[0x0369]);
          speed.push_back(get16(0x01E0));
          tile.push_back(get16(0x036A));
          hops.push_back(get16(0x01E6));
          // The step works with an 8-bit accumulator in between and must hand back a 16-bit one on
          // each path, the rebound included.
          EXPECT_EQ(g_cpu.m, 0);
        },
        Path::kTranslated, h_setup_state);
  // Call 1 rebounds at once.
  EXPECT_EQ(speed[0], 0xFB00);
  EXPECT_EQ(side[0], 0x0001) << "side speed $FF negated";
  EXPECT_EQ(hops[0], 0);
  EXPECT_EQ(tile[0], 0x3CE4);
  EXPECT_EQ(y[0], 0xA8);
  // Moving calls 1-41 of the first flight, call 42 rebounds.
  auto moving = [&](int n) { return (size_t)n; };  // index of moving call n
  // The numbers fit a gain of $40 in speed before each move, with only the high byte moving the
  // sprite: three calls of 5 pixels, then four each of 4, 3, 2 and 1 make 55. From $FB00 it takes
  // 40 such gains to reach $0500.
  EXPECT_EQ(y[moving(19)], 0x71) << "the top, 55 pixels up";
  EXPECT_EQ(*std::min_element(y.begin(), y.begin() + 43), 0x71);
  EXPECT_EQ(y[moving(41)], 0xA3);
  EXPECT_EQ(y[moving(42)], 0xA3) << "the 42nd moving call rebounds";
  EXPECT_EQ(hops[moving(42)], 0);
  EXPECT_EQ(tile[moving(42)], 0x3CE4);
  // A side step comes every third call, and 41 / 3 is 13, so $72 becomes $7F.
  EXPECT_EQ(x[moving(41)], 0x7F) << "13 side steps of +1";
  EXPECT_EQ(speed[moving(40)], 0x0500) << "top speed from the 40th moving call";
  // The tile table from the third moving call, every third call.
  EXPECT_EQ(tile[moving(2)], 0x3CE4);
  // The divider needs three calls for the first image; until then the tile from the rebound stays.
  // Eight images of three calls make a round of 24, so moving call 27 shows the image of call 3.
  EXPECT_EQ(tile[moving(3)], tile_word(0));
  EXPECT_EQ(tile[moving(6)], tile_word(1));
  EXPECT_EQ(tile[moving(27)], tile_word(0)) << "eight images, 24 moving calls";
  // The next flight starts at $A3 and takes 42 moving calls (indices 43 to
  // 84) before its rebound, drifting back.
  EXPECT_EQ(side[42], 0x00FF);
  // A rebound leaves Y where it was, so this flight starts 5 lines higher than the first, at $A3.
  // After 41 calls it is only back at $9E, and one more fall of 5 fits before the line, hence 42
  // moving calls instead of 41.
  EXPECT_EQ(y[84], 0xA3);
  EXPECT_EQ(speed[84], 0x0500);
  EXPECT_EQ(y[85], 0xA3);
  EXPECT_EQ(speed[85], 0xFB00);
  EXPECT_EQ(x[84], 0x7F - 14) << "14 side steps of -1";
}

TEST_F(SceneFghTest, BounceStepOverManyCallsMatchesItsListing) {
  // 300 calls span several flights, so the side speed turns round more than once and the tile
  // table is passed through repeatedly.
  EXPECT_EQ(sweep_mismatch(0xB853, 300, nullptr, h_setup_state), -1);
}

}  // namespace
}  // namespace scn
}  // namespace gamekit
