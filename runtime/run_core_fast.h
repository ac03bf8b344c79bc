// Fast paths, gates and traces of the slice scheduler's instruction loop
// (runtime/scheduler.cpp): a fast path for one wait loop, a vertical-blank
// fast-forward for loops polling $4212, gates that end a slice at known
// poll loops, the yield-address hand-off, the quiescence ring of runs
// without a deadline, and the loop's diagnostic traces.
#pragma once
#include <cstdint>

struct CpuState;
struct InterpCpu;

// ---- Switches (read once) ----
bool run_core_d9ff_enabled();      // off when QUELLFORGE_NO_D9FF is set, not empty, not "0..."
bool run_core_pollgate_enabled();  // QUELLFORGE_NO_POLLGATE, same rule
bool run_core_vblank_ff_enabled(); // QUELLFORGE_NO_VBLANK_FF, same rule
bool run_core_vff_log();           // QUELLFORGE_VFF_LOG, on when not empty and not "0..."
void run_core_fast_reload_switches();

// ---- D9FF wait loop ($C0:84B2 LDA $D9 / $C0:84B4 BEQ $84B2) ----
enum class D9ffResult {
  kNotTaken,  // does not apply here; step normally
  kLeft,      // the loop ended: the interpreter is at $C0:84B6
  kStopped,   // a pending IRQ or the deadline stopped it; the interpreter is at the resume address
};
// `first_step` tells that the run has not executed an instruction since its
// step counter last restarted (a pending IRQ then does not stop it on its
// first pass, as in the ordinary loop).
D9ffResult run_core_d9ff(CpuState *cpu, InterpCpu *ic, uint64_t deadline, bool first_step);
// The two addresses of the loop, where run_core_d9ff may take over.
inline bool run_core_d9ff_at(uint32_t pc24) { return pc24 == 0xC084B2 || pc24 == 0xC084B4; }

// ---- Vertical-blank fast-forward ----
// At a listed $4212 poll loop with the beam where the loop would spin, moves
// the master clock to the last loop boundary before the loop can end. True
// when it moved the clock.
bool run_core_vblank_ff(CpuState *cpu, const InterpCpu *ic);

// ---- Quiescence ring of until-quiescent runs without a deadline ----
struct QuiescenceEntry {
  uint32_t pc24;
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  uint8_t flags[9];  // c z v n i d x m e
  uint64_t write_epoch;
  uint64_t read_epoch;
  uint64_t step;
  uint32_t count;
  bool valid;
};
struct QuiescenceRing {
  QuiescenceEntry e[64];
  bool cleared;
  uint64_t step;  // steps recorded in this run
};
// Records the state before the next instruction; true when the same state
// has now been seen for the third time within 256 steps (the loop can make
// no progress).
bool run_core_quiescence_check(QuiescenceRing *ring, const InterpCpu *ic);

// ---- Gates of scheduler runs with a yield address ----
// True when the slice should stop here; *resume_pc24 is where it continues.
bool run_core_gate(CpuState *cpu, const InterpCpu *ic, uint32_t *resume_pc24);

// ---- Yield-address hand-off of plain runs nested in such a run ----
// True when the run must end with a yield record for the owning scheduler
// run (which this call has set up).
bool run_core_yield_handoff(CpuState *cpu, const InterpCpu *ic, uint32_t steps);

// ---- Diagnostic traces ----
struct RunCoreDiag {
  bool any;  // any trace below on
  bool ibr;  // this run is inside the QUELLFORGE_IBRWATCH range and frame
  bool interp_trace, dtrace, xce, c2watch, cyc, yield_diag;
};
// Reads the switches (once) and decides which traces this run prints.
void run_core_diag_begin_full(RunCoreDiag *diag, const CpuState *cpu, uint32_t start_pc24);
// Set once the switches are read and every trace is off: each run's
// decisions are then all no. (Inline: every run asks.)
extern bool g_run_core_diag_quiet;
inline void run_core_diag_begin(RunCoreDiag *diag, const CpuState *cpu, uint32_t start_pc24) {
  if (g_run_core_diag_quiet) {
    *diag = RunCoreDiag{};
    return;
  }
  run_core_diag_begin_full(diag, cpu, start_pc24);
}
// Before an instruction (the interpreter at pc24, opcode op).
struct InterpTraceStep;
void run_core_diag_before(const RunCoreDiag &diag, CpuState *cpu, const InterpCpu *ic, uint32_t pc24, uint8_t op,
                          const InterpTraceStep *ring, long total);
// After it: D, S and E before, the instruction's cycles, bus accesses, their clocks
// and the master clocks it took.
void run_core_diag_after(const RunCoreDiag &diag, const InterpCpu *ic, uint32_t pc24, uint8_t op, uint16_t d_before,
                         uint16_t s_before, uint8_t e_before, uint32_t cycles, uint32_t bus_xfers, uint64_t bus_master,
                         uint32_t internal, uint64_t master_delta);
