// The character scene's test fixture: the scene's listings with the
// routines of other subsystems it calls (the screen reset $84:F38C, the
// sound request $81:F5A7, the frame tick $81:CB35 with the far-call thunk
// and the VRAM queue flush), cases that enter a scene routine the way the
// scene runs (data bank $85, direct page 0, the stack out of the scene's
// words), the expected resume addresses of the routines' deadline tests,
// and readers of the sprite buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/listings_g10.h"
#include "tests/game/scene_listings.h"
#include "tests/game/screens_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace scn {

// The scene's vertical-blank step as the frame core's handler $8237 calls
// it, with the routines under it: the frame tick, the far-call thunk (and
// the VRAM queue flush of the frame core's listings).
inline void place_scene_vblank(GameKitTest &k) {
  place_screen(k);
  place_thunks(k);
  vo::place_object_lists(k);
}

// A near call of a scene routine: 16-bit registers, data bank $85, the
// stack at $1FF0.
inline Case near(uint16_t routine, std::function<void(CpuState *)> more = nullptr, int call = 2) {
  return Case{0x850000u | routine, call, [=](CpuState *cpu) {
                cpu->db = 0x85;
                cpu->s = 0x1FF0;
                if (more) more(cpu);
              }};
}

// The scene's listings with the routines of other subsystems it calls.
inline void place_scene_fixture(GameKitTest &k) {
  place_scene(k);
  place_screen_reset(k);
  snd::place_queue(k);
  vo::place_object_lists(k);
  place_thunks(k);
  place_vram_queue_flush(k);
}

// Stores of the screen reset $84:F38C and its RAM clear through a 16-bit
// index (data bank $84).
inline bool screen_reset_store(const Event &e) {
  if (!e.name) return false;
  return (strcmp(e.name, "bank_84_F38C_M1X1") == 0 && e.addr >= 0x840200 && e.addr < 0x840400) ||
         (strcmp(e.name, "bank_84_F3ED_M1X1") == 0 && e.addr >= 0x840000 && e.addr < 0x842000);
}

class SceneTest : public GameKitTest {
 public:
  void SetUp() override { place_scene_fixture(*this); }

  // The differential check; `stores` counts the stores through a 16-bit
  // index that the run's scene routines make, which the kit's interpreter
  // charges one cycle more than the routines' timing (the sprite-buffer
  // routines' stores into the buffer are picked out of the log). A yield
  // at every deadline test of the scene's routines and at every fifth of
  // the sprite-buffer routines (their own test yields at each); returns
  // the resume addresses outside the sprite-buffer routines.
  std::vector<uint32_t> diff(const Case &c, uint64_t stores = 0) {
    const YieldPick pick = [](int q, const std::string &name) {
      return name.rfind("bank_85_B9", 0) != 0 || q % 5 == 0;
    };
    const std::vector<uint32_t> all = differential(
        c, {.pick = pick, .wide_index = {.writes = sprite_buffer_stores, .bank = 0x85, .count = stores}});
    std::vector<uint32_t> own;
    for (uint32_t a : all)
      if (!in_sprite_routines(a)) own.push_back(a);
    return own;
  }
  static bool in_sprite_routines(uint32_t a) { return a >= 0x85B940 && a < 0x85B9E9; }
  static bool sprite_buffer_stores(const Event &e) {
    static const char *const kNames[] = {"bank_85_B999_M0X0", "bank_85_B9BB_M1X0", "bank_85_B9D2_M1X0"};
    if (!e.name || (e.addr & 0xFFFF) < 0x0200 || (e.addr & 0xFFFF) >= 0x0420) return false;
    for (const char *n : kNames)
      if (strcmp(e.name, n) == 0) return true;
    return false;
  }

  // One more JSR of a scene routine from the driver, in the console as the
  // last run left it (translated, or all interpreted): registers 16-bit,
  // data bank $85, the stack at $1FF0. `run` must have placed the driver
  // for the routine's bank first.
  static void call_again(uint16_t routine, Path path = Path::kTranslated) {
    (void)routine;
    g_cpu.s = 0x1FF0;
    g_cpu.db = 0x85;
    g_cpu.d = 0;
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    cpu_mirrors_to_p(&g_cpu);
    RunOptions o;
    o.stop_pc = 0x850000u | (kDriverAddr + 3);
    o.bounce = path == Path::kTranslated;
    ASSERT_EQ(kit_run(0x850000u | kDriverAddr, o), RunEnd::kAddress);
  }

  // Calls of a routine in one console: the first through run(), with the
  // set-up; before each call `each(i)` (i from 0) may change work RAM.
  void calls(uint16_t routine, int n, const std::function<void(int)> &each,
             const std::function<void(int)> &after, Path path = Path::kTranslated,
             std::function<void(CpuState *)> setup = nullptr) {
    for (int i = 0; i < n; i++) {
      if (i == 0) {
        const Case c = near(routine, [&](CpuState *cpu) {
          // The scene's words as its screen reset leaves them, the sound
          // queue empty and open.
          for (uint16_t a = 0x0060; a < 0x00A0; a++) put8(a, 0);
          for (uint16_t a = 0x0180; a < 0x0200; a++) put8(a, 0);
          put16(0x0E32, 0);
          put16(0x0E6A, 0);
          if (setup) setup(cpu);
          if (each) each(0);
        });
        const Outcome o = run(c, path);
        ASSERT_EQ(o.end, RunEnd::kAddress);
      } else {
        if (each) each(i);
        call_again(routine, path);
      }
      if (after) after(i);
      if (HasFatalFailure()) return;
    }
  }

  // The same calls all interpreted and translated: the index of the first
  // call after which low work RAM, A, X, Y or the flags differ; -1 when
  // none does.
  int sweep_mismatch(uint16_t routine, int n, const std::function<void(int)> &each,
                     std::function<void(CpuState *)> setup = nullptr) {
    struct Snap {
      std::vector<uint8_t> ram;
      uint16_t a, x, y;
      uint8_t p;
    };
    std::vector<Snap> ref;
    auto snap = [] {
      cpu_mirrors_to_p(&g_cpu);
      return Snap{std::vector<uint8_t>(g_ram, g_ram + 0x2000), g_cpu.a, g_cpu.x, g_cpu.y, g_cpu.p};
    };
    calls(routine, n, each, [&](int) { ref.push_back(snap()); }, Path::kInterpreter, setup);
    int first = -1;
    calls(
        routine, n, each,
        [&](int i) {
          if (first >= 0) return;
          const Snap s = snap();
          if (s.ram != ref[i].ram || s.a != ref[i].a || s.x != ref[i].x || s.y != ref[i].y || s.p != ref[i].p)
            first = i;
        },
        Path::kTranslated, setup);
    return first;
  }
};

// ---- Resume addresses ----

// Resume addresses, in order; 16-bit ones are in bank $85.
using Seq = std::vector<uint32_t>;
inline Seq s85(std::initializer_list<uint16_t> addrs) {
  Seq v;
  for (uint16_t a : addrs) v.push_back(0x850000u | a);
  return v;
}
inline Seq operator+(Seq a, const Seq &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Seq repeat(const Seq &s, int n) {
  Seq out;
  for (int i = 0; i < n; i++) out = out + s;
  return out;
}

// A routine's entry test and its first block.
inline Seq enter(uint16_t at) { return s85({at, at}); }
// LDA table,X; TAX; JSR $B999; RTS.
inline Seq draw(uint16_t at) { return enter(at) + s85({(uint16_t)(at + 7)}); }
// The sound request $81:F5A7 appending to a queue with room, or finding it
// full.
inline Seq sound_request(bool room = true) {
  return room ? in_bank(0x81, {0xF5A7, 0xF5A7, 0xF5B1, 0xF5E2, 0xF5E2, 0xF5EA, 0xF5F6, 0xF5B7})
              : in_bank(0x81, {0xF5A7, 0xF5A7, 0xF5B1, 0xF5E2, 0xF5E2, 0xF5F6, 0xF5B7});
}
// The thrown-object step at a throw frame, with or without the sound.
inline Seq throw_step(uint16_t frame, bool sound = false) {
  Seq s = enter(0xB726);
  if (sound) s = s + sound_request();
  s = s + s85({0xB734});
  if (frame == 0x000A) return s + s85({0xB774});
  if (frame == 0) return s + s85({0xB756, 0xB764, 0xB76E, 0xB774});
  return s + s85({0xB756, 0xB76E, 0xB774});
}
inline Seq park() { return enter(0xB4B3) + repeat(s85({0xB4B9}), 26) + s85({0xB4C3}); }

// ---- The sprite buffer ----

// The words a list of table word `w` leaves at $0200 + offset.
inline void expect_list_at(const Outcome &o, uint16_t w, uint16_t offset, const std::string &what) {
  const std::vector<uint16_t> words = list_words(w);
  for (size_t i = 0; i < words.size(); i++)
    EXPECT_EQ(o.word((uint16_t)(0x0200 + offset + 2 * i)), words[i])
        << what << ": word " << i << " of the list of $" << std::hex << w << " at offset $" << offset;
}

// Whether the list of table word `w` is at $0200 + offset.
inline bool list_is_at(const uint8_t *ram, uint16_t w, uint16_t offset) {
  const std::vector<uint16_t> words = list_words(w);
  for (size_t i = 0; i < words.size(); i++) {
    const uint16_t a = (uint16_t)(0x0200 + offset + 2 * i);
    if ((uint16_t)(ram[a] | ram[a + 1] << 8) != words[i]) return false;
  }
  return true;
}
// The first of the candidate table words whose list is at $0200 + offset,
// or 0.
inline uint16_t which_list(const uint8_t *ram, uint16_t offset, const std::vector<uint16_t> &candidates) {
  for (uint16_t w : candidates)
    if (list_is_at(ram, w, offset)) return w;
  return 0;
}
// Whether sprites 81-93 are all parked.
inline bool effects_parked(const uint8_t *ram) {
  for (uint16_t a = 0x0344; a < 0x0378; a += 2)
    if ((uint16_t)(ram[a] | ram[a + 1] << 8) != 0xE0F8) return false;
  return true;
}

// Sound requests queued, in order.
inline std::vector<uint16_t> sound_requests(const Outcome &o) {
  std::vector<uint16_t> v;
  for (uint16_t i = 0; i < o.word(0x0E6A); i += 2) v.push_back(o.word((uint16_t)(0x0E6C + i)));
  return v;
}

}  // namespace scn
}  // namespace gamekit
