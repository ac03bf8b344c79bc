// The resume addresses of the character scene's updates and stage
// routines, for the differential checks: each builder lists the deadline
// tests one call makes, callees included, in order.
#pragma once
#include <cstdint>

#include "tests/game/scene_support.h"

namespace gamekit {
namespace scn {

// An update: `hit` is the index of the threshold the clock equals, -1 for
// none.
inline Seq update_path(uint16_t at, int thresholds, int hit, bool trailing = false) {
  // With at = $9000, three thresholds and hit = 1 the result is $9000, $9000, $9007, $9016, $901B.
  // With hit = -1 it is $9000, $9000, $9007, $900C, $9011, $9016.
  Seq s = enter(at);
  // A hit at index k ends the comparisons after k + 1 of them. The first comparison belongs to the
  // entry block, so the loop below starts at 1 and adds nothing for hit = 0.
  const int tested = hit < 0 ? thresholds : hit + 1;
  for (int i = 1; i < tested; i++) s = s + s85({(uint16_t)(at + 2 + 5 * i)});
  const uint16_t load = (uint16_t)(at + 2 + 5 * thresholds);
  const uint16_t advance = (uint16_t)(load + (trailing ? 8 : 5));
  // A hit skips the load block and lands on the advance block directly; without a hit the load
  // block runs into it. A trailing step makes the load block 8 bytes long instead of 5.
  s = s + s85({hit < 0 ? load : advance});
  return s + s85({(uint16_t)(advance + 5)});
}

// Near call and return: enter, the callee, the block after the call.
inline Seq around(uint16_t at, const Seq &callee, uint16_t after) { return enter(at) + callee + s85({after}); }

// ---- Character A ----

inline Seq a_body() { return around(0xB092, draw(0xB0A8), 0xB098); }
inline Seq a_effect() { return around(0xB099, draw(0xB0A0), 0xB09F); }
// $B06D is listed through enter, so twice, because it is entered as a routine of its own here;
// a_pose runs into it as a plain block and lists it once.
inline Seq a_stage1() { return enter(0xAFC4) + a_body() + s85({0xAFCA}) + a_effect() + s85({0xAFD0}) + enter(0xB06D); }
inline Seq a_stage2(uint16_t frame, bool sound) {
  return enter(0xAFD3) + a_body() + s85({0xAFDF}) + throw_step(frame, sound) + s85({0xAFE2}) + enter(0xB06D);
}
inline Seq a_rest() { return enter(0xB010) + a_body() + s85({0xB016}) + a_effect() + s85({0xB01C}) + enter(0xB06D); }
inline Seq a_pose(int n) {
  // The entries lie 9 bytes apart: n = 1 gives $B01F and n = 7 gives $B055, the last one before
  // the shared block at $B05E.
  return enter((uint16_t)(0xB01F + 9 * (n - 1))) + s85({0xB05E}) + draw(0xB0B0) + s85({0xB061}) + a_body() +
         s85({0xB067}) + a_effect() + s85({0xB06D});
}
// Values outside 1 to 7, 0 included, take the resting routine.
inline Seq a_sub_routine(int sub) { return sub >= 1 && sub <= 7 ? a_pose(sub) : a_rest(); }
inline Seq a_stage3(uint16_t divider, int sub) {
  Seq s = enter(0xAFE5) + park() + s85({0xAFE8});
  // The divider is the value before the call's increment, so 3 is the one that moves on to the
  // sub-step test.
  if (divider + 1 != 4) return s + s85({0xAFF3, 0xB008}) + a_sub_routine(sub);
  s = s + s85({0xAFFA, 0xAFFD});
  // Sub-step 13 wraps to 0 and passes $AFFD a second time: $AFFA, $AFFD, $B00B, $AFFD, $B004,
  // $B008, then a_rest.
  if (sub == 13) {
    s = s + s85({0xB00B, 0xAFFD});
    sub = 0;
  }
  return s + s85({0xB004, 0xB008}) + a_sub_routine(sub);
}

// ---- Character C ----

inline Seq c_first_body() { return enter(0xB134) + s85({0xB141}); }
inline Seq c_tail() { return s85({0xB128}) + c_first_body() + s85({0xB12B}); }
inline Seq c_stage1() { return enter(0xB0F9) + draw(0xB183) + s85({0xB102}) + c_tail(); }
inline Seq c_stage2(uint16_t frame, bool sound) {
  Seq s = enter(0xB105);
  // The request is made by the stage itself, ahead of the throw step, so throw_step is given
  // false; passing the flag on would list the request twice.
  if (sound) s = s + s85({0xB10C}) + sound_request();
  return s + s85({0xB113}) + throw_step(frame, false) + s85({0xB11C}) + c_tail();
}
inline Seq c_pose_timer(uint16_t divider) {
  const uint16_t d = (uint16_t)(divider + 1);
  // The sum is cut to 16 bits, so a divider of $FFFF counts as 0 and takes this path without a
  // draw. $7F still gives $80 and stays here, while $80 gives $81 and draws.
  if (d < 0x81) return enter(0xB142) + s85({0xB16A, 0xB176, 0xB182});
  Seq s = enter(0xB142) + s85({0xB14D});
  // A divider of $11F passes one extra block before the draw.
  if (d == 0x120) s = s + s85({0xB152});
  return s + s85({0xB155}) + draw(0xB183) + s85({0xB15D, 0xB169});
}
inline Seq c_stage3(uint16_t divider) {
  return enter(0xB11F) + park() + s85({0xB122}) + c_pose_timer(divider) + s85({0xB125}) + enter(0xB12B);
}

// ---- Character D ----

inline Seq d_draw() { return enter(0xB254) + s85({0xB25E}); }
inline Seq d_tail() { return s85({0xB218}) + d_draw() + s85({0xB21E}); }
inline Seq d_stage1() { return enter(0xB1D1) + d_tail(); }
inline Seq d_stage2(uint16_t frame, bool sound) {
  Seq s = enter(0xB1E0);
  if (sound) s = s + s85({0xB1E7}) + sound_request();
  return s + s85({0xB1EE}) + throw_step(frame, false) + s85({0xB1F7}) + d_tail();
}
// The draw is entered straight from the stage, so the $B218 block that opens d_tail is absent.
inline Seq d_stage3() { return enter(0xB1FA) + park() + s85({0xB1FD}) + d_draw() + s85({0xB21E}); }

// ---- Character E ----

inline Seq e_tail() { return s85({0xB2C5}) + draw(0xB377) + s85({0xB2CE}) + enter(0xB35C); }
inline Seq e_stage1() { return enter(0xB2B0) + draw(0xB36F) + e_tail(); }
inline Seq e_stage2(uint16_t frame, bool sound) { return enter(0xB2BC) + throw_step(frame, sound) + e_tail(); }
inline Seq e_pose(int n) {
  static const uint16_t at[5] = {0xB2FF, 0xB308, 0xB311, 0xB326, 0xB341};
  // n must be 0 to 4, as it indexes the table. Poses 0 and 1 pass $B317 before their first draw,
  // and pose 2 starts with that draw.
  if (n < 2) return enter(at[n]) + s85({0xB317}) + draw(0xB36F) + s85({0xB31A}) + draw(0xB377) + s85({0xB323}) + enter(0xB35C);
  if (n == 2) return enter(at[n]) + draw(0xB36F) + s85({0xB31A}) + draw(0xB377) + s85({0xB323}) + enter(0xB35C);
  // Poses 3 and 4 draw $B377 twice and then $B36F; pose 3 has a further block at $B359 between
  // them. Both run into $B35C, hence the single entry for it.
  if (n == 3) return enter(at[n]) + draw(0xB377) + draw(0xB377) + s85({0xB359}) + draw(0xB36F) + s85({0xB35C});
  return enter(at[n]) + draw(0xB377) + draw(0xB377) + draw(0xB36F) + s85({0xB35C});
}
inline Seq e_stage3(uint16_t divider, int sub) {
  Seq s = enter(0xB2D1) + park() + s85({0xB2D4});
  // Unlike a_stage3, the matching divider (11 before the increment) leaves early, and the other
  // values go through the sub-step test.
  if (divider + 1 == 12) return s + s85({0xB2EB}) + e_pose(sub);
  s = s + s85({0xB2DF});
  // Sub-step 5 restarts at 1, not 0, and tests again: $B2DF, $B2F7, $B2DF, $B2E6, then pose 1.
  if (sub == 5) {
    s = s + s85({0xB2F7, 0xB2DF});
    sub = 1;
  }
  return s + s85({0xB2E6}) + e_pose(sub);
}

// ---- Character B ----

inline Seq b_tail() { return s85({0xB478}) + draw(0xB4A3) + s85({0xB47B}) + draw(0xB49B) + s85({0xB484}); }
inline Seq b_stage1() { return enter(0xB3C8) + b_tail(); }
inline Seq b_stage2(uint16_t frame, bool sound) {
  return enter(0xB3D1) + throw_step(frame, sound) + s85({0xB3DA}) + b_tail();
}
inline Seq b_stage3() { return enter(0xB3DD) + park() + s85({0xB3E0}) + b_tail(); }
inline Seq b_pose(int n) {
  // Poses 1 and 4 park the sprites first, and pose 4 omits the $B4AB draw. The default spells out
  // its draws because it reaches them without the $B478 block that b_tail begins with.
  switch (n) {
    case 0: return enter(0xB412) + draw(0xB4AB) + s85({0xB41B}) + b_tail();
    case 1: return enter(0xB424) + park() + s85({0xB427}) + draw(0xB4AB) + s85({0xB430}) + b_tail();
    case 2: return enter(0xB439) + draw(0xB4AB) + s85({0xB442}) + b_tail();
    case 3: return enter(0xB44B) + draw(0xB4AB) + s85({0xB454}) + b_tail();
    case 4: return enter(0xB45D) + park() + s85({0xB460}) + b_tail();
    default:
      return enter(0xB469) + draw(0xB4AB) + s85({0xB472}) + draw(0xB4A3) + s85({0xB47B}) + draw(0xB49B) +
             s85({0xB484});
  }
}
inline Seq b_stage4(uint16_t divider, int sub) {
  Seq s = enter(0xB3E9);
  if (divider + 1 != 7) return s + s85({0xB3F4, 0xB40C}) + b_pose(sub);
  s = s + s85({0xB3FB}) + park() + s85({0xB401});
  // When the divider reaches 7 at sub-step 5, the call ends after parking and no pose is drawn.
  if (sub == 5) return s + s85({0xB40F});
  return s + s85({0xB408, 0xB40C}) + b_pose(sub);
}

// ---- Character F ----

inline Seq f_tail_B5C6() { return s85({0xB5C6}) + draw(0xB5FA) + s85({0xB5CF}); }
// The longer tail makes its own draw and then runs on into the shorter one.
inline Seq f_tail_B5C3() { return s85({0xB5C3}) + draw(0xB5F2) + f_tail_B5C6(); }

// ---- Character G ----

inline Seq g_body_tail() { return s85({0xB666}) + enter(0xB674) + s85({0xB681, 0xB669}); }
// The closing block is 9 bytes past the entry: $B68B for $B682, $B695 for $B68C.
inline Seq g_effect(uint16_t at) { return enter(at) + draw(0xB71E) + s85({(uint16_t)(at + 9)}); }
inline Seq g_trail_setup() {
  return enter(0xB696) + park() + s85({0xB699}) + repeat(s85({0xB6AE, 0xB6B4}), 4) + s85({0xB6B9});
}
// The trail step from a rise counter, divider and trail index.
inline Seq g_trail_step(uint16_t sub, uint16_t divider, uint16_t index) {
  Seq s = enter(0xB6C5);
  // At a rise counter of $10 the trail index decides: below or above $10 the path returns through
  // $B6CC, and at exactly $10 it goes from $B6FE straight to $B6D8.
  if (sub == 0x10) {
    s = s + s85({0xB6FE});
    if (index != 0x10) s = s + s85({0xB706, 0xB716, 0xB6CC});
  } else {
    s = s + s85({0xB6CC});
  }
  s = s + s85({0xB6D8});
  // A divider of 9 becomes 10 and adds five passes of a two-block loop.
  if ((uint16_t)(divider + 1) == 0x0A) s = s + s85({0xB6E3}) + repeat(s85({0xB6E9, 0xB6F5}), 5) + s85({0xB6FA});
  return s + s85({0xB6FD});
}
inline Seq g_stage1() { return enter(0xB648) + g_effect(0xB682) + s85({0xB64B}) + g_body_tail(); }
inline Seq g_stage2(uint16_t frame, bool sound) { return enter(0xB64E) + throw_step(frame, sound) + s85({0xB657}) + g_body_tail(); }
inline Seq g_stage3() {
  return enter(0xB65A) + g_trail_setup() + s85({0xB65D}) + g_effect(0xB68C) + s85({0xB660}) + g_body_tail();
}
inline Seq g_stage4(uint16_t sub, uint16_t divider, uint16_t index) {
  // No address is needed between the two parts, since g_body_tail opens with $B666, the block
  // after the trail step's call.
  return enter(0xB663) + g_trail_step(sub, divider, index) + g_body_tail();
}

// ---- Character H and the bouncing step ----

inline Seq h_draw() { return enter(0xB8DC) + s85({0xB8E6}); }
inline Seq h_pose0() { return enter(0xB7FC) + h_draw() + s85({0xB802}); }
inline Seq h_setup() { return enter(0xB803) + park() + s85({0xB806}) + h_draw() + s85({0xB827}); }
inline Seq h_stage1() { return enter(0xB7C7) + h_pose0() + s85({0xB7CA}) + enter(0xB7F1); }
inline Seq h_stage2(uint16_t frame, bool sound) {
  // The pose is drawn before the throw step here, as in a_stage2; stage 2 of B, C, D, E and G
  // throws first.
  return enter(0xB7D9) + h_pose0() + s85({0xB7E2}) + throw_step(frame, sound) + s85({0xB7E5}) + enter(0xB7F1);
}
inline Seq h_stage3() { return enter(0xB7E8) + h_setup() + s85({0xB7EB}) + enter(0xB7F1); }
// A bouncing step that rebounds from the floor line with the speed at its
// top value.
inline Seq rebound_step() { return enter(0xB853) + s85({0xB862, 0xB86F, 0xB8BB}); }

}  // namespace scn
}  // namespace gamekit
