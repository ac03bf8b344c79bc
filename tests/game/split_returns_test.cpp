// The return check of the menus' and two-kart screens' routines: the same
// as the frame core's in every case but one, a stack pointer exactly 32 KiB
// from the entry S, which those rules count as lying above it (a return to
// the address found there continues at it through the dispatch, where the
// frame core's rules hand the target to the interpreter as a popped
// return).
#include <gtest/gtest.h>

#include <vector>

#include "game/form.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace {

// $05:C080: S := entry S + g_delta, then RTS (the return address waits
// there for it).
uint16_t g_delta = 0;
template <uint8_t B, typename Rules>
uint32_t moved_stack_body(CpuState *cpu) {
  auto f = form::Rt<B, Rules>::begin(cpu);
  FORM_BLOCK(f, 0xC080, 10);
  cpu->s = (uint16_t)(cpu->s + g_delta);
  return f.rts(0xC084);
}
uint32_t moved_stack_core(CpuState *cpu) {
  return form::run<0x05, 0xC080>(cpu, "moved_stack_core", moved_stack_body<0x05, form::FrameCoreRules>);
}
uint32_t moved_stack_split(CpuState *cpu) {
  return form::run<0x05, 0xC080>(cpu, "moved_stack_split", moved_stack_body<0x05, form::SplitReturnRules>);
}

enum class End { kDispatch, kPopped, kRewritten };

class SplitReturnRules : public GameKitTest {};

TEST_F(SplitReturnRules, DifferFromTheFrameCoreOnlyAtHalfWrap) {
  // S0 - E (S before the pull) with the outcome under the frame core's
  // rules and under the split rules, the target having no dispatch row.
  struct Row {
    uint16_t delta;
    End core, split;
  };
  const Row rows[] = {
      {0x0002, End::kDispatch, End::kDispatch},    // bytes dropped
      {0x7FFF, End::kDispatch, End::kDispatch},
      {0x8000, End::kPopped, End::kDispatch},      // half wrap
      {0x8001, End::kPopped, End::kPopped},        // below E, the S after the pull below it as well
      {0xFFFE, End::kPopped, End::kPopped},        // pushed its own return address
      {0xFFFF, End::kRewritten, End::kRewritten},  // below E, the S after the pull above it
      {0xFFFC, End::kPopped, End::kPopped},        // bytes left on the stack
  };
  for (const Row &r : rows) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << "S0 - E = $" << r.delta << (split ? " split" : " core"));
      boot(0x05);
      kit_reset();
      g_cpu.s = 0x1F00;
      // The caller's JSR at $05:E000; the return address the routine finds
      // at its moved S: $C0FF, so the target is $05:C100 (no dispatch row).
      put8(g_cpu.s--, 0xE0);
      put8(g_cpu.s--, 0x02);
      const uint16_t entry_s = g_cpu.s;
      g_cpu.host_return_valid = 2;
      g_delta = r.delta;
      // (32 KiB from a work-RAM stack the bytes come from ROM: no row
      // either.)
      const uint16_t at = (uint16_t)(entry_s + r.delta + 1);
      put16(at, 0xC0FF);
      g_kit.log = true;
      const uint32_t result = (split ? moved_stack_split : moved_stack_core)(&g_cpu);
      g_kit.log = false;
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(g_korvex_stack_top, 0);
      int popped = 0, rewritten = 0;
      for (const Event &e : g_kit.events) {
        popped += e.kind == Ev::kPopped;
        rewritten += e.kind == Ev::kRewritten;
        if ((e.kind == Ev::kPopped || e.kind == Ev::kRewritten) && at < 0x1FFF) {
          EXPECT_EQ(e.addr, 0x05C100u);
          EXPECT_EQ(e.site, 0x05C084u);
        }
      }
      const End end = split ? r.split : r.core;
      EXPECT_EQ(popped, end == End::kPopped ? 1 : 0);
      EXPECT_EQ(rewritten, end == End::kRewritten ? 1 : 0);
      // A continuation through the dispatch that finds no row, and a popped
      // return, both leave S just above the routine's return frame.
      if (end != End::kRewritten) {
        EXPECT_EQ(g_cpu.s, (uint16_t)(entry_s + 2));
      }
    }
  }
}

}  // namespace
}  // namespace gamekit
