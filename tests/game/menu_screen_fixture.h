// The menu screen's test fixture: the listings of bank $05 with the
// routines they call (upload job and colour copy, sound request and reset,
// the object pass with its thunks and parameter sets), and tail jumpers
// for the routines that take a byte from the stack.
//
// The option menus and the choice routines pull a byte that was pushed
// before they were entered: a translated caller reaches them by pushing it
// and jumping (a tail call). The jumpers here are such callers, in a
// substitute dispatch table (the game's table plus the jumpers): $E100 +
// $10 n pushes A and jumps to routine n of kJumps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/form.h"
#include "game/korvex_dispatch.h"
#include "game/menus/menu_screen.h"
#include "tests/game/asset_listings_g4.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"
#include "tests/game/menu_screen_listings.h"
#include "tests/game/screens_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace menu_fixture {

template <uint8_t B, uint16_t Entry, uint16_t Addr, KorvexRoutine Fn>
uint32_t push_and_jump(CpuState *cpu) {
  auto f = form::Rt<B, form::SplitReturnRules>::begin(cpu);
  FORM_BLOCK(f, Entry, 6);
  f.pha8();                                            // PHA
  return f.jump((uint16_t)(Entry + 1), form::variant(f.at(Addr), form::kM1X1, Fn));  // JMP Addr
}

struct Jump {
  uint32_t jumper;  // 24-bit
  uint16_t target;
  KorvexRoutine fn;
};
inline const std::vector<Jump> &jumps() {
  static const std::vector<Jump> v = {
      {0x05E100, 0x8893, push_and_jump<0x05, 0xE100, 0x8893, bank_05_8893_M1X1>},
      {0x05E110, 0x88DB, push_and_jump<0x05, 0xE110, 0x88DB, bank_05_88DB_M1X1>},
      {0x05E120, 0x8939, push_and_jump<0x05, 0xE120, 0x8939, bank_05_8939_M1X1>},
      {0x05E130, 0x8986, push_and_jump<0x05, 0xE130, 0x8986, bank_05_8986_M1X1>},
      {0x05E140, 0x8730, push_and_jump<0x05, 0xE140, 0x8730, bank_05_8730_M1X1>},
      {0x05E150, 0x8756, push_and_jump<0x05, 0xE150, 0x8756, bank_05_8756_M1X1>},
      {0x05E160, 0x87A2, push_and_jump<0x05, 0xE160, 0x87A2, bank_05_87A2_M1X1>},
      {0x05E170, 0x87D2, push_and_jump<0x05, 0xE170, 0x87D2, bank_05_87D2_M1X1>},
      {0x85E100, 0x8893, push_and_jump<0x85, 0xE100, 0x8893, bank_85_8893_M1X1>},
      {0x85E110, 0x88DB, push_and_jump<0x85, 0xE110, 0x88DB, bank_85_88DB_M1X1>},
      {0x85E140, 0x8730, push_and_jump<0x85, 0xE140, 0x8730, bank_85_8730_M1X1>},
  };
  return v;
}
inline uint32_t jumper_to(uint32_t routine) {
  for (const Jump &j : jumps())
    if ((j.jumper & 0xFF0000) == (routine & 0xFF0000) && j.target == (uint16_t)routine) return j.jumper;
  ADD_FAILURE() << "no jumper for $" << std::hex << routine;
  return 0;
}

inline const std::vector<DispatchEntry> &table_with_jumpers() {
  static const std::vector<DispatchEntry> rows = [] {
    std::vector<DispatchEntry> v(g_dispatch_table, g_dispatch_table + g_dispatch_table_count);
    for (const Jump &j : jumps()) v.push_back(DispatchEntry{j.jumper, 0, {nullptr, nullptr, nullptr, j.fn}, 0, {}});
    std::sort(v.begin(), v.end(), [](const DispatchEntry &a, const DispatchEntry &b) { return a.pc < b.pc; });
    return v;
  }();
  return rows;
}

class MenuScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    menu_listing::place_labels(*this);
    menu_listing::place_setup(*this);
    menu_listing::place_upload_tables(*this);
    menu_listing::place_confirm(*this);
    menu_listing::place_choices(*this);
    place_upload_job(*this, 0x05);
    place_colour_copy(*this, 0x05);
    snd::place_queue(*this);
    snd::place_startup(*this, 0x81);
    place_thunks(*this);
    vo::place_object_lists(*this);
    vo::place_view_params(*this);
    for (int i = 0; i < 7; i++) {
      const uint16_t w = i == 0 ? 0 : (uint16_t)(0x1110 * i);
      cart.place(0x8181A8 + 2 * i, {(uint8_t)w, (uint8_t)(w >> 8)});
    }
    for (const Jump &j : jumps()) menus::Ops(*this, j.jumper).pha().jmp(j.target);
  }
  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    GameKitTest::TearDown();
  }

 public:
  // 8-bit registers, the menu screen's data bank, an empty object list.
  static void menu_state(CpuState *cpu, uint8_t bank) {
    const std::vector<DispatchEntry> &t = table_with_jumpers();
    cpu_select_program(t.data(), (uint32_t)t.size(), nullptr, 0);
    cpu->db = bank;
    put16(0x00B0, 0x00B0);
    put16(0x00B2, 0x00B0);
    cpu->m = cpu->xflag = 1;
    cpu_mirrors_to_p(cpu);
  }

  // A near call of `routine` (M1X1) with `setup`.
  static Case near(uint32_t routine, std::function<void(CpuState *)> setup) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  menu_state(cpu, (uint8_t)(routine >> 16));
                  setup(cpu);
                }};
  }
  // A routine that pulls `byte`, reached through its jumper.
  static Case pulled(uint32_t routine, uint8_t byte, std::function<void(CpuState *)> setup) {
    return Case{jumper_to(routine), 2, [=](CpuState *cpu) {
                  menu_state(cpu, (uint8_t)(routine >> 16));
                  setup(cpu);
                  cpu->a = (uint16_t)((cpu->a & 0xFF00) | byte);
                }};
  }
};

// Stores with 16-bit index registers that the blocks count at the
// documented cycles: the glyph writer's sprite words, the sound request's
// append, and in the object pass the parameter set's and the sprite
// hider's words at $1EF0-$1EFF.
inline WritePredicate wide_stores() {
  return any_of({writes_by("bank_05_8149_M0X0", 0x0310, 0x0400), writes_by("bank_85_8149_M0X0", 0x0310, 0x0400),
                 writes_by("bank_81_F5E2_M0X0", 0x0E6C, 0x0E7A), writes_by("bank_81_81C4_M0X0", 0x1EF0, 0x1F00),
                 writes_by("bank_81_8179_M0X0", 0x1EF0, 0x1F00), writes_by("bank_01_8179_M0X0", 0x1EF0, 0x1F00)});
}

}  // namespace menu_fixture
}  // namespace gamekit
