// A synthetic translated program for tests of the dispatch and the return
// contract: a fixture that installs a test's own dispatch rows through
// cpu_select_program over a clean CPU state and call-name stack, and the
// stack moves that hand-written translated routines make (JSR/JSL frames,
// pushes and pulls in bank $00).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_tier.h"
#include "runtime/korvex_stack.h"

namespace testkit {

inline int live_mode(const CpuState *cpu) { return (cpu->m & 1) << 1 | (cpu->xflag & 1); }

// JSR at site J: pushes J + 2, high byte first.
inline void push_jsr_frame(CpuState *cpu, uint32_t site) {
  uint16_t ret = (uint16_t)(site + 2);
  cpu_write8(cpu, 0, cpu->s--, (uint8_t)(ret >> 8));
  cpu_write8(cpu, 0, cpu->s--, (uint8_t)ret);
}

// JSL at site J: pushes PB, then J + 3 high and low.
inline void push_jsl_frame(CpuState *cpu, uint32_t site) {
  uint16_t ret = (uint16_t)(site + 3);
  cpu_write8(cpu, 0, cpu->s--, cpu->pb);
  cpu_write8(cpu, 0, cpu->s--, (uint8_t)(ret >> 8));
  cpu_write8(cpu, 0, cpu->s--, (uint8_t)ret);
}

inline void push8(CpuState *cpu, uint8_t v) { cpu_write8(cpu, 0, cpu->s--, v); }
inline void push16(CpuState *cpu, uint16_t v) {
  push8(cpu, (uint8_t)(v >> 8));
  push8(cpu, (uint8_t)v);
}
inline uint8_t pull8(CpuState *cpu) { return cpu_read8(cpu, 0, ++cpu->s); }
inline uint16_t pull16(CpuState *cpu) {
  uint8_t lo = pull8(cpu);
  return (uint16_t)(lo | pull8(cpu) << 8);
}

// A call site's hand-over to a callee translated for `mode`: the callee's
// routine function when the live widths select it, else the interpreter.
inline uint32_t call_variant(CpuState *cpu, KorvexRoutine fn, int mode, uint32_t target, uint32_t site,
                             uint8_t kind) {
  cpu->host_return_valid = kind;
  if (live_mode(cpu) != mode) return interp_tier_run_call_frame(cpu, target, site, kind, nullptr);
  return fn(cpu);
}

inline DispatchEntry row(uint32_t pc, KorvexRoutine m0x0, KorvexRoutine m0x1 = nullptr, KorvexRoutine m1x0 = nullptr,
                         KorvexRoutine m1x1 = nullptr) {
  DispatchEntry e{};
  e.pc = pc;
  e.body[0] = m0x0;
  e.body[1] = m0x1;
  e.body[2] = m1x0;
  e.body[3] = m1x1;
  return e;
}

// A clean game CPU (16-bit registers, S = $01FF, bank $00) over work RAM,
// an empty call-name stack, no pending tail-call context, and the test's
// rows installed as the program.
class KorvexProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(g_ram, 0, sizeof(g_ram));
    cpu_state_init(&g_cpu, g_ram);
    g_cpu.m = g_cpu.xflag = g_cpu.e = 0;
    cpu_mirrors_to_p(&g_cpu);
    korvex_stack_session_reset();
    snes_refresh_state_set(0, 0);
    cpu_dispatch_found_totals(&hits0_, &misses0_);
    tier0_ = interp_tier_hit_count();
  }

  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    KorvexStackReset();
    g_tailcall_context_valid = 0;
  }

  void install(std::vector<DispatchEntry> rows, std::vector<RamRoutineGuard> guards = {}) {
    rows_ = std::move(rows);
    guards_ = std::move(guards);
    cpu_select_program(rows_.data(), (uint32_t)rows_.size(), guards_.empty() ? nullptr : guards_.data(),
                       (uint32_t)guards_.size());
  }

  void set_mode(int m, int x) {
    g_cpu.m = (uint8_t)m;
    g_cpu.xflag = (uint8_t)x;
    cpu_mirrors_to_p(&g_cpu);
  }

  uint64_t hits() const {
    uint64_t h;
    cpu_dispatch_found_totals(&h, nullptr);
    return h - hits0_;
  }
  uint64_t misses() const {
    uint64_t m;
    cpu_dispatch_found_totals(nullptr, &m);
    return m - misses0_;
  }
  uint32_t tier_runs() const { return interp_tier_hit_count() - tier0_; }

  CpuState *cpu = &g_cpu;

 private:
  std::vector<DispatchEntry> rows_;
  std::vector<RamRoutineGuard> guards_;
  uint64_t hits0_ = 0, misses0_ = 0;
  uint32_t tier0_ = 0;
};

}  // namespace testkit
