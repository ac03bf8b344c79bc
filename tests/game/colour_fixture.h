// The fixture of the colour-effect tests: every bank-$84 listing, the ROM
// tables they read, and cases that call one routine with the half in Y (or
// dp $08), the player in dp $02 and the group offset in dp $04.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/sprites/colour_effects.h"
#include "tests/game/colour_listings.h"

namespace gamekit {

// ROM bytes of the fixture.
constexpr uint8_t kFirstRun[2] = {10, 12};     // $EC96 + h
constexpr uint8_t kLastRunAdd[2] = {5, 7};     // $EC98 + h
constexpr uint8_t kStageRun[2] = {0x50, 0x0C}; // $EB9B + h
constexpr uint8_t kPlayerRun[4] = {0x21, 0x00, 0x23, 0x00};  // $ECBC + p
constexpr uint8_t kCycleRed[6] = {0x3F, 0x30, 0x20, 0x28, 0x24, 0x22};
constexpr uint8_t kCycleGreen[6] = {0x40, 0x5F, 0x50, 0x48, 0x44, 0x42};
constexpr uint8_t kCycleBlue[6] = {0x80, 0x81, 0x9F, 0x90, 0x88, 0x84};

inline uint8_t template_count(uint16_t g, int k) { return (uint8_t)(0x30 + g + 3 * k); }  // $EB82 + g + 3k
inline uint16_t order_word(int t) { return (uint16_t)(0xE600 + 2 * t); }                 // $EFF7 + t

class ColourTest : public GameKitTest {
 protected:
  void SetUp() override {
    sp::place_hdma_window(*this);
    sp::place_stages_and_darkening(*this);
    sp::place_player_effects(*this);
    sp::place_colour_steps(*this);
    rom(0x84EC96, {kFirstRun[0], kFirstRun[1], kLastRunAdd[0], kLastRunAdd[1]});
    rom(0x84EB9B, {kStageRun[0], kStageRun[1]});
    rom(0x84ECBC, {kPlayerRun[0], kPlayerRun[1], kPlayerRun[2], kPlayerRun[3]});
    std::vector<uint8_t> t;
    for (uint16_t i = 0; i < 0x19; i++) t.push_back(template_count(0, 0) + i);
    cart.place(0x84EB82, t);
    std::vector<uint8_t> order;
    for (int i = 0; i < 16; i++) order.push_back((uint8_t)order_word(2 * i)), order.push_back((uint8_t)(order_word(2 * i) >> 8));
    cart.place(0x84EFF7, order);
    std::vector<uint8_t> cycle(kCycleRed, kCycleRed + 6);
    cycle.insert(cycle.end(), kCycleGreen, kCycleGreen + 6);
    cycle.insert(cycle.end(), kCycleBlue, kCycleBlue + 6);
    cart.place(0x84F135, cycle);
  }
  void rom(uint32_t at, std::initializer_list<uint8_t> b) { cart.place(at, std::vector<uint8_t>(b)); }

  // The shadows of both halves and the whole HDMA area filled with marks.
  static void marks() {
    for (uint16_t a = 0x0100; a < 0x0180; a++) put8(a, 0x5A);
    for (uint32_t a = 0x1E500; a < 0x1E570; a++) put8(a, 0xA5);
  }
  // A call of `routine` with h in Y and dp $08, player p, group g.
  static Case call(uint16_t routine, uint16_t h, uint16_t g, std::function<void(CpuState *)> more = nullptr,
                   uint16_t p = 0) {
    return Case{0x840000u | routine, 2, [=](CpuState *cpu) {
                  marks();
                  put16(0x0002, p);
                  put16(0x0004, g);
                  put16(0x0008, h);
                  cpu->db = 0x84;
                  cpu->y = h;
                  cpu->x = 0x4321;
                  cpu->a = 0x8765;
                  if (more) more(cpu);
                }};
  }
  // The stores through a 16-bit index (shadows, effect words, countdowns).
  std::vector<uint32_t> check(const Case &c) {
    return differential(c, {.wide_index = {.writes = sp::stores_into(
                                               {{0x840100, 0x840180}, {0x840F80, 0x840FA0}, {0x841E80, 0x841EA0}})}});
  }
  static uint8_t hdma(const Outcome &o, uint32_t a) { return o.ram[0x10000 + (a & 0xFFFF)]; }
  static uint16_t hdma16(const Outcome &o, uint32_t a) { return (uint16_t)(hdma(o, a) | hdma(o, a + 1) << 8); }
  // The four counts and addresses of the group at g.
  static std::vector<uint32_t> group(const Outcome &o, uint16_t g) {
    std::vector<uint32_t> v;
    for (int k = 0; k < 4; k++) {
      v.push_back(hdma(o, 0x7FE500 + g + 3 * k));
      v.push_back(hdma16(o, 0x7FE501 + g + 3 * k));
    }
    return v;
  }
};

}  // namespace gamekit
