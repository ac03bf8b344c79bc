// Characters A, C, D, E and B of the scene: every routine against its
// listing (with a yield at every deadline test), the stage script on the
// scene clock, and the poses each stage shows call by call.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/scene_sequences.h"

namespace gamekit {
namespace scn {
namespace {

using SceneCharactersTest = SceneTest;

// The scene's words for a case: clock, stage, sub-step, divider, throw
// frame and speed, the sound queue empty.
struct Scene {
  // Rows fill these by position, so their order is part of every case: {0, 3, 5, 1} is clock 0,
  // stage 3, sub-step 5 and divider 1. The fifth value is the throw frame, the sixth the pose word
  // and the seventh the hop counter. Whatever a row leaves out is 0.
  uint16_t clock = 0, stage = 0, sub = 0, divider = 0, frame = 0, pose = 0, hops = 0;
};
// Turns a Scene into a runnable case. The lambda captures by value, so it owns a copy of s and the
// braced temporary in a row may be gone when the case runs. Draw rows pass X as the byte offset
// into a list table and Y as the offset into the sprite buffer at $0200, four bytes an entry: Y
// $0150 is entry 84, Y $0178 entry 94.
Case scene_case(uint16_t routine, const Scene &s, uint16_t x = 0x1111, uint16_t y = 0x0100) {
  return near(routine, [=](CpuState *cpu) {
    cpu->x = x;
    cpu->y = y;
    put16(0x008E, s.clock);
    put16(0x0067, s.stage);
    put16(0x006E, s.sub);
    put16(0x01A0, s.divider);
    put16(0x01AC, s.frame);
    // Both bytes of the throw speed grow by 2 with each frame step of 2, so frame 6 gives $0606
    // and frame 10 gives $0A0A. A row that starts at a later step therefore gets the speed that
    // belongs to it.
    put16(0x01A6, (uint16_t)(0x0202 * (s.frame / 2)));
    put16(0x0063, s.pose);
    put16(0x01E6, s.hops);
    put16(0x0E32, 0);
    put16(0x0E6A, 0);
    put16(0x0350, 0x1234);
  });
}

struct DiffRow {
  const char *what;
  Case c;
  // Goes to diff with the case and depends on what the routine does: 0 for a plain draw, 2 for the
  // first call of stage 2, 26 for character A's stage-3 rows.
  uint64_t stores;
  Seq want;
};

// A failing row doesn't stop the later ones, since the check is an EXPECT, and the trace puts the
// row's name on each failure.
void check_rows(SceneTest &t, const std::vector<DiffRow> &rows) {
  for (const DiffRow &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(t.diff(r.c, r.stores), r.want);
  }
}

// The stage after each call of an update, one call per clock value.
std::vector<uint16_t> stages_by_clock(SceneTest &t, uint16_t update, int from, int to, std::vector<int> skip = {}) {
  // Both ends of the range are included. A clock value in skip gets no call at all, so the routine
  // never sees it and the result is one entry shorter: 400 to 640 without 432 gives 240 stages.
  // The RAM is left as the last call made it, and some tests read g_ram for sound requests
  // afterwards.
  std::vector<uint16_t> stage;
  std::vector<uint16_t> clocks;
  for (int c = from; c <= to; c++)
    if (std::find(skip.begin(), skip.end(), c) == skip.end()) clocks.push_back((uint16_t)c);
  t.calls(update, (int)clocks.size(), [&](int i) { put16(0x008E, clocks[i]); },
          [&](int) { stage.push_back(get16(0x0067)); });
  return stage;
}
// The clocks at which the stage changed.
std::vector<int> changes(const std::vector<uint16_t> &stage, int from, std::vector<int> skip = {}) {
  // Rebuilds the clock of each entry instead of being told it, so from and skip must be the ones
  // given to stages_by_clock. With from 400 and 432 skipped, entry 31 is clock 431 and entry 32 is
  // clock 433.
  std::vector<int> clocks, at;
  for (int c = from; (int)clocks.size() < (int)stage.size(); c++)
    if (std::find(skip.begin(), skip.end(), c) == skip.end()) clocks.push_back(c);
  // The entry before the first counts as stage 0, so a run whose first call already leaves another
  // stage reports its first clock as a change.
  for (size_t i = 0; i < stage.size(); i++)
    if (stage[i] != (i ? stage[i - 1] : 0)) at.push_back(clocks[i]);
  return at;
}

// ---- Character A ----

// The pose a stage-3 call of character A left: 0 rest, 1-7, -1 neither.
int a_pose_shown(const uint8_t *ram) {
  // Rest is tested first because it has its own pair of lists. The seven poses share the lists at
  // $A332 and $A362 and differ only in a third one, taken from consecutive words at $A378: pose 3
  // is the word at $A37C.
  if (list_is_at(ram, 0xA330, 0x0178) && list_is_at(ram, 0xA360, 0x0168)) return 0;
  if (!list_is_at(ram, 0xA332, 0x0178) || !list_is_at(ram, 0xA362, 0x0168)) return -1;
  // Buffer offsets of the third list for poses 1 to 7: entry 82 twice, entry 83 once, then entry
  // 84.
  const uint16_t y[7] = {0x0148, 0x0148, 0x014C, 0x0150, 0x0150, 0x0150, 0x0150};
  for (int n = 1; n <= 7; n++)
    if (list_is_at(ram, (uint16_t)(0xA378 + 2 * (n - 1)), y[n - 1])) return n;
  return -1;
}

TEST_F(SceneCharactersTest, CharacterAAgreesWithItsListing) {
  // The last argument of update_path is the threshold the clock hits, counted from 0, or -1 for
  // none; $01B0, $0240 and $0260 are 432, 576 and 608. Stages above 3 run on into the sub-step
  // table, so stage 5 acts as sub-step 1 (pose 1) and stage 17 as sub-step 13 (rest).
  std::vector<DiffRow> rows = {
      {"update, stage 0", scene_case(0xAFA4, {0x0010}), 0, update_path(0xAFA4, 3, -1) + enter(0xB06D)},
      {"update at 432", scene_case(0xAFA4, {0x01B0}), 0, update_path(0xAFA4, 3, 0) + a_stage1()},
      {"update at 576", scene_case(0xAFA4, {0x0240, 1}), 2, update_path(0xAFA4, 3, 1) + a_stage2(0, true)},
      {"update at 608", scene_case(0xAFA4, {0x0260, 2}), 26, update_path(0xAFA4, 3, 2) + a_stage3(0, 0)},
      {"update, stage 5", scene_case(0xAFA4, {0x0000, 5}), 0, update_path(0xAFA4, 3, -1) + a_pose(1)},
      {"update, stage 17", scene_case(0xAFA4, {0x0000, 17}), 0, update_path(0xAFA4, 3, -1) + a_rest()},
      {"stage 2, later step", scene_case(0xAFD3, {0x0250, 2, 0, 0, 6}), 0, a_stage2(6, false)},
      {"stage 3, sub-step 5", scene_case(0xAFE5, {0, 3, 5, 1}), 26, a_stage3(1, 5)},
      {"stage 3, tick", scene_case(0xAFE5, {0, 3, 5, 3}), 26, a_stage3(3, 5)},
      {"stage 3, tick at 13", scene_case(0xAFE5, {0, 3, 13, 3}), 26, a_stage3(3, 13)},
      {"stage 3, sub-step 9", scene_case(0xAFE5, {0, 3, 9, 0}), 26, a_stage3(0, 9)},
      {"rest", scene_case(0xB010, {}), 0, a_rest()},
      {"return", scene_case(0xB06D, {}), 0, enter(0xB06D)},
      {"draw $A360", scene_case(0xB0A0, {}, 4, 0x0168), 0, draw(0xB0A0)},
      {"draw $A330", scene_case(0xB0A8, {}, 2, 0x0178), 0, draw(0xB0A8)},
      {"draw $A378", scene_case(0xB0B0, {}, 12, 0x0150), 0, draw(0xB0B0)},
  };
  // The seven pose routines lie 9 bytes apart, from $B01F for pose 1 to $B055 for pose 7.
  for (int n = 1; n <= 7; n++) rows.push_back({"pose", scene_case((uint16_t)(0xB01F + 9 * (n - 1)), {}), 0, a_pose(n)});
  check_rows(*this, rows);
}

TEST_F(SceneCharactersTest, CharacterAChangesStageAt432576And608) {
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xAFA4, 0, 700);
  EXPECT_EQ(changes(stage, 0), (std::vector<int>{432, 576, 608}));
  EXPECT_EQ(stage.back(), 3);
  // One call per clock value from 420: a call at 431 leaves the buffer as it
  // was; the call at 432 draws the stage-1 lists.
  calls(0xAFA4, 13, [](int i) { put16(0x008E, (uint16_t)(420 + i)); },
        [](int i) {
          const bool drawn = list_is_at(g_ram, 0xA330, 0x0178) && list_is_at(g_ram, 0xA364, 0x0168);
          EXPECT_EQ(drawn, i == 12) << "call at clock " << 420 + i;
        },
        Path::kTranslated, [](CpuState *) {
          // Filling the buffer with one value no list is expected to hold means that a match at
          // the call for 432 must come from that call's own draw.
          for (uint16_t a = 0x0200; a < 0x0420; a += 2) put16(a, 0x2222);
        });
}

TEST_F(SceneCharactersTest, CharacterAMissingAThresholdLeavesTheStageBehind) {
  // A threshold moves the stage on by one from where it stands and doesn't set a fixed stage.
  // Without the call at 432, 576 leads to stage 1 and 608 to stage 2, and nothing catches up
  // later.
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xAFA4, 400, 640, {432});
  EXPECT_EQ(changes(stage, 400, {432}), (std::vector<int>{576, 608}));
  EXPECT_EQ(stage.back(), 2);
}

TEST_F(SceneCharactersTest, CharacterAShowsSevenPosesFourCallsEach) {
  std::vector<int> shown;
  calls(0xAFA4, 170, nullptr, [&](int) { shown.push_back(a_pose_shown(g_ram)); }, Path::kTranslated,
        [](CpuState *) { put16(0x0067, 3); });
  ASSERT_EQ(shown.size(), 170u);
  for (int call = 1; call <= 56; call++) {
    // Calls 1 to 4 rest, call 5 gives 1 + 0 / 4 = pose 1, call 32 gives 1 + 27 / 4 = pose 7, and
    // calls 33 to 56 rest again. That is 14 sub-steps of four calls. The loop then returns to
    // sub-step 1, not 0, so later rounds take 52 calls and call 57 shows pose 1.
    const int want = call >= 5 && call <= 32 ? 1 + (call - 5) / 4 : 0;
    EXPECT_EQ(shown[call - 1], want) << "call " << call;
  }
  EXPECT_EQ(shown[56], 1) << "call 57";
  for (int call = 57; call + 52 <= 170; call++) EXPECT_EQ(shown[call - 1], shown[call + 52 - 1]) << "call " << call;
  // Call 108 is the last resting call of that round; a 51-call loop would show pose 1 here
  // already.
  EXPECT_NE(shown[57 + 51 - 1], 1) << "the loop is not shorter";
}

TEST_F(SceneCharactersTest, CharacterATakesLargeStagesAndSubStepsFromTheRom) {
  // Stage 18 and sub-step 14 read the word after the tables: the first
  // bytes of $B092 (LDY #$0178), $78A0.
  stops = {0x8578A0};
  // The call at 432 raises stage 17 to 18 before the dispatch, so the jump uses the raised value.
  // The stop address is needed because the run would otherwise go on into whatever lies at
  // $85:78A0.
  const Outcome s = run(scene_case(0xAFA4, {0x01B0, 17}), Path::kTranslated);
  const std::vector<Event> tails = s.of(Ev::kTail);
  ASSERT_EQ(tails.size(), 1u);
  EXPECT_EQ(tails[0].addr, 0x8578A0u);
  EXPECT_EQ(tails[0].site, 0x85AFC1u);
  EXPECT_EQ(s.word(0x0067), 18);
  const Outcome sub = run(scene_case(0xAFE5, {0, 3, 14, 0}), Path::kTranslated);
  const std::vector<Event> sub_tails = sub.of(Ev::kTail);
  ASSERT_EQ(sub_tails.size(), 1u);
  EXPECT_EQ(sub_tails[0].addr, 0x8578A0u);
  EXPECT_EQ(sub_tails[0].site, 0x85B008u);
}

TEST_F(SceneCharactersTest, CharacterAOverTheWholeScriptMatchesItsListing) {
  // The result -1 stands for no differing call. Clocks 0 to 759 cover the three thresholds and 152
  // calls of stage 3, enough for the 56-call first round and one full 52-call loop.
  EXPECT_EQ(sweep_mismatch(0xAFA4, 760, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- Character C ----

// 1: first pose, 2: second, 0: neither.
int c_pose_shown(const uint8_t *ram, uint16_t p) {
  // The pose word p is a byte offset added to all four table addresses, so it must be the one the
  // call ran with. One list alone wouldn't decide: $A404 with p = 4 and $A408 with p = 0 are the
  // same word, the body of the first pose in one case and of the second in the other.
  if (list_is_at(ram, (uint16_t)(0xA460 + p), 0x0168) && list_is_at(ram, (uint16_t)(0xA404 + p), 0x0178)) return 1;
  if (list_is_at(ram, (uint16_t)(0xA45A + p), 0x0168) && list_is_at(ram, (uint16_t)(0xA408 + p), 0x0178)) return 2;
  return 0;
}

TEST_F(SceneCharactersTest, CharacterCAgreesWithItsListing) {
  // $0244 is 580 and $025A is 602, this character's own thresholds. Divider $011F is 287, so the
  // stage-3 call brings it to 288, the length of the pose cycle.
  check_rows(*this, {
      {"update, stage 0", scene_case(0xB0D9, {0x0010}), 0, update_path(0xB0D9, 3, -1) + enter(0xB12B)},
      {"update at 432", scene_case(0xB0D9, {0x01B0}), 0, update_path(0xB0D9, 3, 0) + c_stage1()},
      {"update at 580", scene_case(0xB0D9, {0x0244, 1}), 2, update_path(0xB0D9, 3, 1) + c_stage2(0, true)},
      {"update at 602", scene_case(0xB0D9, {0x025A, 2, 0, 0, 0, 2}), 26, update_path(0xB0D9, 3, 2) + c_stage3(0)},
      {"stage 2, later", scene_case(0xB105, {0x0250, 2, 0, 0, 10}), 0, c_stage2(10, false)},
      {"stage 3, second pose", scene_case(0xB11F, {0, 3, 0, 0x0090, 0, 4}), 26, c_stage3(0x0090)},
      {"stage 3, divider to 288", scene_case(0xB11F, {0, 3, 0, 0x011F, 0, 2}), 26, c_stage3(0x011F)},
      {"return", scene_case(0xB12B, {}), 0, enter(0xB12B)},
      {"first body", scene_case(0xB134, {}), 0, c_first_body()},
      {"pose timer", scene_case(0xB142, {0, 3, 0, 0x0005, 0, 2}), 0, c_pose_timer(5)},
      {"draw $A45A", scene_case(0xB183, {}, 6, 0x0168), 0, draw(0xB183)},
  });
}

TEST_F(SceneCharactersTest, CharacterCChangesStageAt432580And602AndAsksForOneSound) {
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xB0D9, 0, 700);
  EXPECT_EQ(changes(stage, 0), (std::vector<int>{432, 580, 602}));
  Outcome o;
  // sound_requests takes an Outcome, while calls leaves its result in g_ram, so the RAM is wrapped
  // in one by hand.
  o.ram.assign(g_ram, g_ram + sizeof(g_ram));
  EXPECT_EQ(sound_requests(o), std::vector<uint16_t>{0x0049}) << "one request, on the call at 580";
  // The request is the stage routine's own far call: the thrown-object
  // step's needs clock 576.
  const Outcome at580 = run(scene_case(0xB0D9, {0x0244, 1}), Path::kTranslated);
  EXPECT_EQ(sound_requests(at580), std::vector<uint16_t>{0x0049});
  // Collects the first three stack bytes written by the stage routine itself; the name filter
  // keeps out pushes of the routines it calls. A far call pushes the bank, then the high and low
  // byte of the address of its own last byte: $B10F + 3 = $B112.
  std::vector<uint32_t> pushed;
  for (const Event &e : at580.writes())
    if (e.name && std::string(e.name) == "bank_85_B105_M0X0" && (e.addr & 0xFFFF) >= 0x1F00 &&
        (e.addr & 0xFFFF) < 0x2000 && pushed.size() < 3)
      pushed.push_back(e.value);
  EXPECT_EQ(pushed, (std::vector<uint32_t>{0x85, 0xB1, 0x12})) << "JSL at $B10F pushes $85:B112";
  // Run for the RAM it leaves. With 432 missed, the call at 580 only reaches stage 1, and stage 2
  // begins at 602, when the clock for the request has passed.
  const std::vector<uint16_t> late = stages_by_clock(*this, 0xB0D9, 400, 700, {432});
  Outcome l;
  l.ram.assign(g_ram, g_ram + sizeof(g_ram));
  EXPECT_TRUE(sound_requests(l).empty()) << "stage 2 reached only at 602 asks for nothing";
}

TEST_F(SceneCharactersTest, CharacterCAlternatesTwoPosesOverTwoHundredEightyEightCalls) {
  for (uint16_t p : {0, 4}) {
    std::vector<int> shown;
    calls(0xB0D9, 300, nullptr, [&](int) { shown.push_back(c_pose_shown(g_ram, p)); }, Path::kTranslated,
          [=](CpuState *) {
            put16(0x0067, 3);
            put16(0x0063, p);
          });
    for (int call = 1; call <= 300; call++) {
      // Numbers the calls of a cycle from 1: call 288 stays 288 and call 289 becomes 1. The first
      // pose holds for calls 1 to 128, the second for the other 160.
      const int in_cycle = (call - 1) % 288 + 1;
      ASSERT_EQ(shown[call - 1], in_cycle <= 128 ? 1 : 2) << "call " << call << " pose word " << p;
    }
  }
  // A divider of 288 or more keeps the second pose until it wraps.
  std::vector<int> shown;
  // The divider starts at $0200, already past the cycle, and the first two calls are left to count
  // on from there. Before the third it is set to $FFFF, so that call's increment wraps to 0 and
  // the first pose returns.
  calls(0xB0D9, 3, [](int i) { put16(0x01A0, i == 2 ? 0xFFFF : get16(0x01A0)); },
        [&](int) { shown.push_back(c_pose_shown(g_ram, 0)); }, Path::kTranslated, [](CpuState *) {
          put16(0x0067, 3);
          put16(0x01A0, 0x0200);
        });
  EXPECT_EQ(shown, (std::vector<int>{2, 2, 1}));
}

TEST_F(SceneCharactersTest, CharacterCOverTheWholeScriptMatchesItsListing) {
  EXPECT_EQ(sweep_mismatch(0xB0D9, 950, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- Character D ----

TEST_F(SceneCharactersTest, CharacterDAgreesWithItsListing) {
  const Seq rest_draw = d_draw();
  check_rows(*this, {
      {"update, stage 0", scene_case(0xB1AC, {0x0010}), 0, update_path(0xB1AC, 4, -1) + enter(0xB21E)},
      {"update at 432", scene_case(0xB1AC, {0x01B0}), 0, update_path(0xB1AC, 4, 0) + d_stage1()},
      {"update at 580", scene_case(0xB1AC, {0x0244, 1}), 2, update_path(0xB1AC, 4, 1) + d_stage2(0, true)},
      {"update at 608", scene_case(0xB1AC, {0x0260, 2}), 26, update_path(0xB1AC, 4, 2) + d_stage3()},
      {"stage 2, later", scene_case(0xB1E0, {0x0250, 2, 0, 0, 4}), 0, d_stage2(4, false)},
      {"stage 4, resting", scene_case(0xB21F, {0, 4, 0, 0, 0, 0, 3}), 0, enter(0xB21F) + s85({0xB22A}) + rest_draw + s85({0xB230})},
      {"return", scene_case(0xB21E, {}), 0, enter(0xB21E)},
      {"draw", scene_case(0xB254, {}, 2), 0, d_draw()},
  });
  // Stage 4 after the hop counter reached 10: the bouncing step (here
  // falling freely, no rebound, no side or tile step), then the pose.
  const Case hop = near(0xB21F, [](CpuState *) {
    // A counter of 20 is past the wait of 10, so the step runs. Speed $0100 is one pixel a call
    // downwards and the sprite word holds Y in its high byte, $50, far above the floor line $A8.
    // With the side count and the divider at 0, neither reaches its third count in this call.
    put16(0x01E6, 20);
    put16(0x01E0, 0x0100);
    put16(0x0368, 0x5078);
    put8(0x01E4, 0);
    put16(0x01A0, 0);
  });
  // The step's path has no $B880, the side step, and no $B89A, the tile step, because both
  // counters are short of their limit.
  const Seq step = enter(0xB853) + s85({0xB85B, 0xB862, 0xB86F, 0xB873, 0xB88D, 0xB8BA});
  EXPECT_EQ(diff(hop), enter(0xB21F) + s85({0xB231}) + step + s85({0xB234, 0xB23E, 0xB243, 0xB246}) + rest_draw +
                           s85({0xB249}));
}

// 0 resting pose, 2 hopping pose, -1 neither.
int d_pose_shown(const uint8_t *ram) {
  // The result is the byte offset into the body table at $A476, which is why hopping is 2 and not
  // 1.
  if (list_is_at(ram, 0xA476, 0x0178)) return 0;
  if (list_is_at(ram, 0xA478, 0x0178)) return 2;
  return -1;
}

TEST_F(SceneCharactersTest, CharacterDChangesStageAt432580608And609AndHops) {
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xB1AC, 0, 640);
  EXPECT_EQ(changes(stage, 0), (std::vector<int>{432, 580, 608, 609}));
  Outcome o;
  o.ram.assign(g_ram, g_ram + sizeof(g_ram));
  EXPECT_EQ(sound_requests(o), std::vector<uint16_t>{0x0049});

  // Stage 4 from stage 3's set-up, one call per clock value.
  std::vector<int> pose;
  std::vector<uint8_t> y;
  std::vector<uint16_t> speed, hops;
  // The first call, at clock 608, takes stage 2 to 3 and only sets up the sprite. Stage 4 starts
  // with the call at 609, and the vectors begin there, so call n is found at index n - 1.
  calls(0xB1AC, 120, [](int i) { put16(0x008E, (uint16_t)(608 + i)); },
        [&](int i) {
          if (i == 0) {
            EXPECT_EQ(get16(0x0368), 0xA878);
            EXPECT_EQ(get16(0x036A), 0x3CE4);
            EXPECT_EQ(get16(0x01E0), 0x0500);
            return;
          }
          pose.push_back(d_pose_shown(g_ram));
          y.push_back(g_ram[0x0369]);
          speed.push_back(get16(0x01E0));
          hops.push_back(get16(0x01E6));
          EXPECT_EQ(g_ram[0x0368], 0x78) << "no side speed: the sprite hops in place";
        },
        Path::kTranslated, [](CpuState *) { put16(0x0067, 2); });
  for (int call = 1; call <= 9; call++) {
    EXPECT_EQ(pose[call - 1], 0) << call;
    EXPECT_EQ(y[call - 1], 0xA8) << call;
    EXPECT_EQ(speed[call - 1], 0x0500) << call;
  }
  // The hop counter has reached 10, so the step runs for the first time, but the sprite already
  // stands on the floor line $A8. Falling 5 more would pass it, so the step turns $0500 into
  // $FB00, clears the counter and leaves Y alone. The wait then starts over, and the first visible
  // move is ten calls later: $A8 - 5 = $A3.
  EXPECT_EQ(speed[9], 0xFB00) << "call 10 rebounds at once";
  EXPECT_EQ(hops[9], 0);
  EXPECT_EQ(pose[9], 0);
  for (int call = 11; call <= 19; call++) EXPECT_EQ(y[call - 1], 0xA8) << call;
  EXPECT_EQ(y[19], 0xA3) << "the first hop starts on call 20";
  EXPECT_EQ(pose[19], 2);
  EXPECT_EQ(pose[40], 2) << "in the air";
}

TEST_F(SceneCharactersTest, CharacterDRestsAgainWhenTheCounterReaches360) {
  // One count below the limit, in mid-air: the call counts 359 to 360 and the resting pose comes
  // back. Y $50 matters, since a rebound would clear the counter.
  const Outcome o = run(near(0xB21F, [](CpuState *) {
                          put16(0x01E6, 359);
                          put16(0x01E0, 0x0100);
                          put16(0x0368, 0x5078);
                        }),
                        Path::kTranslated);
  EXPECT_EQ(o.word(0x01E6), 360);
  EXPECT_EQ(d_pose_shown(o.ram.data()), 0);
}

TEST_F(SceneCharactersTest, CharacterDOverTheWholeScriptMatchesItsListing) {
  // Clocks up to 899 give 291 calls of stage 4, so several hops are compared and not just the
  // first.
  EXPECT_EQ(sweep_mismatch(0xB1AC, 900, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- Character E ----

// The pose a stage-3 call of character E left: 0-4, -1 neither.
int e_pose_shown(const uint8_t *ram) {
  // Poses 0 to 2 share the body list at $A4B0 and differ in the entry-90 list alone. Poses 3 and 4
  // change the body too and add a list at entry 84. The entry-90 lists are five words in a row, as
  // $A516 is $A510 + 2 * 3.
  for (int n = 0; n < 3; n++)
    if (list_is_at(ram, (uint16_t)(0xA510 + 2 * n), 0x0168) && list_is_at(ram, 0xA4B0, 0x0178)) return n;
  for (int n = 3; n < 5; n++)
    if (list_is_at(ram, (uint16_t)(0xA4B2 + 2 * (n - 3)), 0x0178) &&
        list_is_at(ram, (uint16_t)(0xA4B6 + 2 * (n - 3)), 0x0150) &&
        list_is_at(ram, (uint16_t)(0xA516 + 2 * (n - 3)), 0x0168))
      return n;
  return -1;
}

TEST_F(SceneCharactersTest, CharacterEAgreesWithItsListing) {
  // Divider 11 is the last of twelve counts, so that row covers the move to another sub-step.
  // Stage 7 lies beyond the stage table and acts as sub-step 3, hence pose 3.
  std::vector<DiffRow> rows = {
      {"update, stage 0", scene_case(0xB290, {0x0010}), 0, update_path(0xB290, 3, -1) + enter(0xB35C)},
      {"update at 432", scene_case(0xB290, {0x01B0}), 0, update_path(0xB290, 3, 0) + e_stage1()},
      {"update at 576", scene_case(0xB290, {0x0240, 1}), 2, update_path(0xB290, 3, 1) + e_stage2(0, true)},
      {"update at 608", scene_case(0xB290, {0x0260, 2}), 26, update_path(0xB290, 3, 2) + e_stage3(0, 0)},
      {"update, stage 7", scene_case(0xB290, {0, 7}), 0, update_path(0xB290, 3, -1) + e_pose(3)},
      {"stage 2, later", scene_case(0xB2BC, {0x0250, 2, 0, 0, 2}), 0, e_stage2(2, false)},
      {"stage 3, tick", scene_case(0xB2D1, {0, 3, 4, 11}), 26, e_stage3(11, 4)},
      {"stage 3, sub-step 5", scene_case(0xB2D1, {0, 3, 5, 3}), 26, e_stage3(3, 5)},
      {"return", scene_case(0xB35C, {}), 0, enter(0xB35C)},
      {"draw $A50E", scene_case(0xB36F, {}, 8, 0x0168), 0, draw(0xB36F)},
      {"draw $A4AE", scene_case(0xB377, {}, 10, 0x0150), 0, draw(0xB377)},
  };
  // These routines differ in length, so their addresses are listed instead of computed.
  const uint16_t poses[5] = {0xB2FF, 0xB308, 0xB311, 0xB326, 0xB341};
  for (int n = 0; n < 5; n++) rows.push_back({"pose", scene_case(poses[n], {}), 0, e_pose(n)});
  check_rows(*this, rows);
}

TEST_F(SceneCharactersTest, CharacterEShowsEachPoseTwelveCallsInAFortyEightCallLoop) {
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xB290, 0, 700);
  EXPECT_EQ(changes(stage, 0), (std::vector<int>{432, 576, 608}));
  std::vector<int> shown;
  std::vector<bool> parked_first;
  // Entry 81 is overwritten before every call, so $E0F8 afterwards proves that this very call
  // parked it.
  calls(0xB290, 160, [](int) { put16(0x0344, 0x1357); },
        [&](int) {
          shown.push_back(e_pose_shown(g_ram));
          parked_first.push_back(get16(0x0344) == 0xE0F8);
        },
        Path::kTranslated, [](CpuState *) { put16(0x0067, 3); });
  for (int call = 1; call <= 60; call++) EXPECT_EQ(shown[call - 1], (call - 1) / 12) << "call " << call;
  // Pose 0 belongs to the first 60 calls only. Call 61 gives pose 1, call 108 gives 1 + 3 = 4, and
  // call 109 gives 1 + 4 % 4 = 1 again.
  for (int call = 61; call <= 160; call++) EXPECT_EQ(shown[call - 1], 1 + (call - 61) / 12 % 4) << "call " << call;
  for (bool p : parked_first) EXPECT_TRUE(p) << "every call parks the effect sprites";
}

TEST_F(SceneCharactersTest, CharacterEOverTheWholeScriptMatchesItsListing) {
  EXPECT_EQ(sweep_mismatch(0xB290, 760, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

// ---- Character B ----

// The pose a stage-4 call of character B drew, by the $A57E list at entry
// 90: 0-5, or -1 (nothing drawn there).
int b_pose_shown(const uint8_t *ram) {
  // Table offsets by pose. They aren't in order: pose 5 uses offset 2, the word before that of
  // pose 0.
  const uint16_t x[6] = {4, 6, 8, 10, 12, 2};
  for (int n = 0; n < 6; n++)
    if (list_is_at(ram, (uint16_t)(0xA57E + x[n]), 0x0168)) return n;
  return -1;
}

TEST_F(SceneCharactersTest, CharacterBAgreesWithItsListing) {
  // Clock $0280 is 640, and its row expects the same path as clock 16, so 640 is no threshold
  // here. With four stages of its own, stage 10 acts as sub-step 5.
  std::vector<DiffRow> rows = {
      {"update, stage 0", scene_case(0xB3A0, {0x0010}), 0, update_path(0xB3A0, 4, -1, true) + enter(0xB484)},
      {"update at 640", scene_case(0xB3A0, {0x0280}), 0, update_path(0xB3A0, 4, -1, true) + enter(0xB484)},
      {"update at 432", scene_case(0xB3A0, {0x01B0}), 0, update_path(0xB3A0, 4, 0, true) + b_stage1()},
      {"update at 576", scene_case(0xB3A0, {0x0240, 1}, 0x1111, 0x0130), 2,
       update_path(0xB3A0, 4, 1, true) + b_stage2(0, true)},
      {"update at 608", scene_case(0xB3A0, {0x0260, 2}), 26, update_path(0xB3A0, 4, 2, true) + b_stage3()},
      {"update at 624", scene_case(0xB3A0, {0x0270, 3}), 0, update_path(0xB3A0, 4, 3, true) + b_stage4(0, 0)},
      {"update, stage 10", scene_case(0xB3A0, {0, 10}), 0, update_path(0xB3A0, 4, -1, true) + b_pose(5)},
      {"stage 4, tick", scene_case(0xB3E9, {0, 4, 2, 6}), 26, b_stage4(6, 2)},
      {"stage 4, tick at 5", scene_case(0xB3E9, {0, 4, 5, 6}), 26, b_stage4(6, 5)},
      {"return", scene_case(0xB484, {}), 0, enter(0xB484)},
      {"draw $A54E", scene_case(0xB49B, {}, 0, 0x0178), 0, draw(0xB49B)},
      {"draw $A57E", scene_case(0xB4A3, {}, 2, 0x0168), 0, draw(0xB4A3)},
      {"draw $A5CE", scene_case(0xB4AB, {}, 6, 0x0150), 0, draw(0xB4AB)},
  };
  const uint16_t poses[6] = {0xB412, 0xB424, 0xB439, 0xB44B, 0xB45D, 0xB469};
  for (int n = 0; n < 6; n++) rows.push_back({"pose", scene_case(poses[n], {}), n == 1 || n == 4 ? 26u : 0u, b_pose(n)});
  check_rows(*this, rows);
}

TEST_F(SceneCharactersTest, CharacterBIgnores640AndLoopsSixPosesOverFortyTwoCalls) {
  const std::vector<uint16_t> stage = stages_by_clock(*this, 0xB3A0, 0, 700);
  EXPECT_EQ(changes(stage, 0), (std::vector<int>{432, 576, 608, 624}));
  std::vector<int> shown;
  std::vector<bool> body;
  calls(0xB3A0, 90, [](int) { put16(0x0168, 0x2468); },
        [&](int) {
          shown.push_back(b_pose_shown(g_ram));
          body.push_back(list_is_at(g_ram, 0xA54E, 0x0178));
        },
        Path::kTranslated, [](CpuState *) { put16(0x0067, 4); });
  for (int call = 1; call <= 84; call++) {
    const int in_loop = (call - 1) % 42 + 1;
    // Seven calls a pose: call 7 gives 6 / 7 = 0 and call 8 gives 1. On the loop's last call no
    // effect list is expected at entry 90, so pose 5 shows for six calls, 36 to 41.
    const int want = in_loop == 42 ? -1 : (in_loop - 1) / 7;
    EXPECT_EQ(shown[call - 1], want) << "call " << call;
    EXPECT_TRUE(body[call - 1]) << "entry 94 holds $A54E[0] (call 42 keeps call 41's)";
  }
}

TEST_F(SceneCharactersTest, CharacterBStageTwoDrawsByTheThrowFrame) {
  // The first draw of stage 2 takes X from the thrown-object step (the old
  // throw frame, then the dispatch's 4) and the Y the update got.
  std::vector<uint16_t> drawn;
  calls(0xB3A0, 8, [](int) { g_cpu.y = 0x0120; },
        [&](int) {
          drawn.push_back(which_list(g_ram, 0x0120, {0xA57E, 0xA580, 0xA582, 0xA584, 0xA586}));
          // Clears the first word of entry 72 ($0200 + $0120), so a list left from this call can't
          // be taken for a draw of the next.
          put16(0x0320, 0);
        },
        Path::kTranslated, [](CpuState *cpu) {
          put16(0x0067, 2);
          cpu->y = 0x0120;
        });
  // The throw frame supplies offsets 0, 2, 4, 6 and 8 on the first five calls. After that X holds
  // twice the stage, 2 * 2 = 4, and $A57E + 4 is $A582.
  EXPECT_EQ(drawn, (std::vector<uint16_t>{0xA57E, 0xA580, 0xA582, 0xA584, 0xA586, 0xA582, 0xA582, 0xA582}));
}

TEST_F(SceneCharactersTest, CharacterBOverTheWholeScriptMatchesItsListing) {
  // Clocks up to 759 include 136 calls of stage 4, three full loops of 42 and ten calls more.
  EXPECT_EQ(sweep_mismatch(0xB3A0, 760, [](int i) { put16(0x008E, (uint16_t)i); }), -1);
}

}  // namespace
}  // namespace scn
}  // namespace gamekit
