// Call dispatch: finds the translated routine for a 24-bit address and the
// live register widths, and makes the calls and continuations that go
// through the dispatch table.
//
// Mirror rule: a target in banks $00-$3F or $80-$BF without a usable body
// is retried once at target XOR $800000; other banks are not retried.
#pragma once
#include <cstdint>
#include <cstdio>

struct CpuState;

// A translated routine function; returns the result of the return contract
// (runtime/korvex_stack.h).
typedef uint32_t (*KorvexRoutine)(CpuState *cpu);

// One row of a dispatch table. Rows are sorted ascending by address,
// without duplicates; a row without any function marks an entry point that
// stays with the interpreter.
struct DispatchEntry {
  uint32_t pc;  // bank << 16 | address
  uint32_t reserved0;
  // Indexed by (M << 1) | X: [0] M0X0, [1] M0X1, [2] M1X0, [3] M1X1.
  KorvexRoutine body[4];
  uint8_t inline_arg_bytes;  // in-line argument bytes after a call
  uint8_t reserved1[7];
};
static_assert(sizeof(DispatchEntry) == 48, "one dispatch row is 48 bytes");

// The game's own table, the built-in one: the game hands it over when the
// program starts (game/korvex_dispatch.h). Until then no address has a row.
void cpu_dispatch_set_game_table(const DispatchEntry *rows, uint32_t row_count);

// Expected FNV-1a 32-bit hash of a routine's bytes in work RAM; a routine
// of bank $7E/$7F runs natively only while its bytes still match.
struct RamRoutineGuard {
  uint32_t pc;
  uint32_t length;
  uint32_t fnv;
};
static_assert(sizeof(RamRoutineGuard) == 12, "one guard record is 12 bytes");

// The built-in guard list: one sentinel record.
extern const RamRoutineGuard g_ram_routine_guards[];
extern const uint32_t g_ram_routine_guard_count;

// Routines entered through dispatch, and dispatch misses.
extern uint64_t g_dispatch_found1;
extern uint64_t g_dispatch_found0;

// Body for the live mode, or null (no row, no body for the mode, or the
// RAM guard refuses it). No mirror retry.
KorvexRoutine _cpu_dispatch_lookup(CpuState *cpu, uint32_t pc);
// Non-zero when pc or its mirror twin has a body for the live mode.
int cpu_dispatch_has_entry(CpuState *cpu, uint32_t pc);
// False when neither pc nor its mirror twin has a body in any mode, so that
// cpu_dispatch_has_entry would say no whatever the registers: callers that
// would copy the registers out only for that query skip both.
bool cpu_dispatch_has_any_body(uint32_t pc);
// Runs the body for pc (mirror rule) with host_return_valid = frame_kind;
// 0 on a miss.
uint32_t cpu_dispatch_pc_paired(CpuState *cpu, uint32_t pc, uint8_t frame_kind);
// The body cpu_dispatch_pc_paired would run for pc in the live mode, or
// null; and the run of a body so found (as cpu_dispatch_pc_paired runs it).
KorvexRoutine cpu_dispatch_find(CpuState *cpu, uint32_t pc);
uint32_t cpu_dispatch_run_found(CpuState *cpu, KorvexRoutine body, uint8_t frame_kind);
// Translated JSR (abs,X): pushes site + 2 like JSR, then runs the target's
// body as a near call, or the interpreter when it has none.
uint32_t cpu_dispatch_call_pc(CpuState *cpu, uint32_t target, uint32_t site);
// The same for a call whose return address the caller has pushed already.
uint32_t cpu_dispatch_call_pc_pushed(CpuState *cpu, uint32_t target, uint32_t return_pc, uint8_t frame_kind,
                                     uint32_t *exit_pc);
// Continues execution at a computed return target. An address without any
// row sets S = stack_value and PB and returns 0.
uint32_t cpu_dispatch_pc_from(CpuState *cpu, uint32_t target, uint16_t stack_value, uint32_t from_pc);
uint32_t cpu_dispatch_pc(CpuState *cpu, uint32_t target, uint16_t stack_value);
uint8_t cpu_dispatch_inline_arg_bytes(uint32_t pc);
// Moves on whenever the answers of the look-ups above may change (a table
// installed or taken away) and whenever the bridge's list of calls it never
// hands over changes: what a cache of those answers compares to know it
// still holds.
extern uint32_t g_dispatch_generation;
inline void cpu_dispatch_changed() { g_dispatch_generation++; }
void cpu_dispatch_found_totals(uint64_t *hits, uint64_t *misses);
// Back to the start of a session: no look-ups counted, no row remembered,
// no guard reports given; the tables installed stay.
void dispatch_session_reset();

// The dispatch event log is not built in: no events, and a disabled record.
int cpu_dispatch_log_count();
int cpu_dispatch_log_at();
void CpuDispatchLogDumpJson(FILE *f);

// Installs a substitute table and guard list (rows sorted by pc); a null
// row array goes back to the built-in table (the game's).
void cpu_select_program(const DispatchEntry *rows, uint32_t row_count, const RamRoutineGuard *guards,
                        uint32_t guard_count);

// Debug hook every translated entry calls with its own name; does nothing.
// (Inline: every entry makes one.)
inline void cpu_dbg_funcname(const char *) {}
