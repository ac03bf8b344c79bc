// Dispatch-table look-up, the RAM-routine guard and the calls and
// continuations made through the table.
#include "runtime/dispatch.h"

#include <cstdio>
#include <cstring>

#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_tier.h"

// No 24-bit address equals this key, so with the built-in list find_guard finds nothing and a body
// in bank $7E or $7F is refused.
const RamRoutineGuard g_ram_routine_guards[] = {{0xFFFFFFFFu, 0, 0}};
const uint32_t g_ram_routine_guard_count = 1;

uint64_t g_dispatch_found1;
uint64_t g_dispatch_found0;
uint32_t g_dispatch_generation;

namespace {

// The program a test selected, by the names the design gives them.
const DispatchEntry *s_program_dispatch;
uint32_t s_program_dispatch_count;
const RamRoutineGuard *s_program_guards;
uint32_t s_program_guard_count;

// Rate limit of the guard's messages: one counter per routine address.
struct GuardReport {
  uint32_t pc;
  uint64_t count;
};
constexpr int kGuardReportSlots = 32;

// The dispatch unit's own state. No snapshot holds any of it: the tables
// are the program's, the rest host-side.
struct DispatchState {
  // The game's table, installed once at start-up; the session reset keeps
  // it.
  const DispatchEntry *game_dispatch;
  uint32_t game_dispatch_count;
  // Host: the row found last (a call asks for its row several times over:
  // whether any body exists, the body of the mode, the in-line arguments,
  // the call; and loops call the same routine again; cleared with the
  // tables), and the guard's reports so far.
  const DispatchEntry *last_row;
  GuardReport guard_seen[kGuardReportSlots];
  int guard_seen_used;
};
DispatchState s_dispatch;

constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;

// Reads the unpacked m and xflag, not p, so the mirrors must be current. M=1 with X=0 gives 2, the
// M1X0 slot of body.
int mode_index(const CpuState *cpu) { return (cpu->m & 1) << 1 | (cpu->xflag & 1); }

// Bit 22 is clear in banks $00-$3F and $80-$BF, the ones whose twin differs only in bit 23:
// $808000 pairs with $008000.
bool mirror_bank(uint32_t pc) { return !(pc & 0x400000); }

// Binary search over the substitute table if one is selected, else the game's. The remembered row
// is tried before a table is chosen, so whoever changes a table must clear last_row or a row of
// the old one would still answer. Misses are not remembered.
const DispatchEntry *find_row(uint32_t pc) {
  if (s_dispatch.last_row && s_dispatch.last_row->pc == pc) return s_dispatch.last_row;
  const DispatchEntry *rows = s_program_dispatch ? s_program_dispatch : s_dispatch.game_dispatch;
  uint32_t lo = 0, hi = s_program_dispatch ? s_program_dispatch_count : s_dispatch.game_dispatch_count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    uint32_t at = rows[mid].pc;
    if (at == pc) return s_dispatch.last_row = &rows[mid];
    if (at < pc)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// The list follows the selected table, not the guard pointer: a substitute program without guards
// gets null here, never the built-in list, and its work-RAM bodies are then refused.
const RamRoutineGuard *find_guard(uint32_t pc) {
  const RamRoutineGuard *list = s_program_dispatch ? s_program_guards : g_ram_routine_guards;
  uint32_t lo = 0, hi = s_program_dispatch ? s_program_guard_count : g_ram_routine_guard_count;
  if (!list) return nullptr;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (list[mid].pc == pc) return &list[mid];
    if (list[mid].pc < pc)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// The report count of pc after this refusal.
uint64_t count_report(uint32_t pc) {
  for (int k = 0; k < s_dispatch.guard_seen_used; k++)
    if (s_dispatch.guard_seen[k].pc == pc) return ++s_dispatch.guard_seen[k].count;
  if (s_dispatch.guard_seen_used < kGuardReportSlots) {
    GuardReport &r = s_dispatch.guard_seen[s_dispatch.guard_seen_used++];
    r.pc = pc;
    r.count = 0;
    return ++r.count;
  }
  return ++s_dispatch.guard_seen[0].count;  // table full: the first entry is shared
}

// Spaces out the guard's messages: refusals 1, 2, 4, 8 and so on print, so 1000 refusals of one
// routine give 10 lines.
bool power_of_two(uint64_t n) { return n && !(n & (n - 1)); }

// True when a work-RAM routine must not run natively.
bool _ram_guard_blocks(CpuState *cpu, uint32_t pc) {
  uint8_t bank = (uint8_t)(pc >> 16);
  if (bank != 0x7E && bank != 0x7F) return false;
  const RamRoutineGuard *g = find_guard(pc);
  if (!g) {
    uint64_t n = count_report(pc);
    if (power_of_two(n)) {
      fprintf(stderr,
              "[ram-guard] $%06X has an AOT body but no guard record; refusing to bounce, running interpreter floor "
              "[x%llu]\n",
              pc, (unsigned long long)n);
      fflush(stderr);
    }
    return true;
  }
  // FNV-1a over the live bytes, XOR before multiply; the other order would give a different hash.
  // It is computed anew at each look-up, since the game can rewrite work RAM between calls. The
  // 16-bit cast keeps the address in its bank: after $7EFFFF comes $7E0000.
  uint32_t hash = kFnvBasis;
  for (uint32_t i = 0; i < g->length; i++) {
    hash ^= cpu_read8(cpu, bank, (uint16_t)(pc + i));
    hash *= kFnvPrime;
  }
  if (hash == g->fnv) return false;
  uint64_t n = count_report(pc);
  if (power_of_two(n)) {
    fprintf(stderr,
            "[ram-guard] $%06X live WRAM bytes no longer match the korvexiled snapshot (expected FNV %08X, got "
            "%08X); running interpreter floor [x%llu]\n",
            pc, g->fnv, hash, (unsigned long long)n);
    fflush(stderr);
  }
  return true;
}

// The shift by 17 drops the bank's lowest bit, so $7E and $7F both compare as $3F. The guard is
// asked only once a body exists for the mode; a row without one causes no hashing and no report.
KorvexRoutine usable_body(CpuState *cpu, const DispatchEntry *row, uint32_t pc) {
  KorvexRoutine body = row->body[mode_index(cpu)];
  // (Only work-RAM routines have a guard to ask.)
  if (!body || ((pc >> 17 & 0x7F) == 0x7E >> 1 && _ram_guard_blocks(cpu, pc))) return nullptr;
  return body;
}

// The shortcut must leave out work-RAM banks, because their bodies need the guard's answer each
// time. A row that lacks a body for the live mode still falls through to the twin.
KorvexRoutine lookup_mirrored(CpuState *cpu, uint32_t pc) {
  pc &= 0xFFFFFF;
  // The row found last, with a body for the mode and no guard to ask.
  if (s_dispatch.last_row && s_dispatch.last_row->pc == pc && (pc >> 17 & 0x7F) != 0x7E >> 1)
    if (KorvexRoutine body = s_dispatch.last_row->body[mode_index(cpu)]) return body;
  KorvexRoutine body = _cpu_dispatch_lookup(cpu, pc);
  if (!body && mirror_bank(pc)) body = _cpu_dispatch_lookup(cpu, pc ^ 0x800000);
  return body;
}

// S points at the next free byte, so the store comes first; being 16 bits wide, S wraps from $0000
// to $FFFF.
void push_byte(CpuState *cpu, uint8_t v) {
  cpu_write8(cpu, 0, cpu->s, v);
  cpu->s--;
}

}  // namespace

// Takes pc as it is, without masking: bits above 23 would match no 24-bit row.
KorvexRoutine _cpu_dispatch_lookup(CpuState *cpu, uint32_t pc) {
  const DispatchEntry *row = find_row(pc);
  return row ? usable_body(cpu, row, pc) : nullptr;
}

int cpu_dispatch_has_entry(CpuState *cpu, uint32_t pc) { return lookup_mirrored(cpu, pc) ? 1 : 0; }

// Asks neither the mode nor the guard, so true does not promise that a look-up now will give a
// body.
bool cpu_dispatch_has_any_body(uint32_t pc) {
  auto any = [](uint32_t at) {
    const DispatchEntry *row = find_row(at);
    return row && (row->body[0] || row->body[1] || row->body[2] || row->body[3]);
  };
  pc &= 0xFFFFFF;
  return any(pc) || (mirror_bank(pc) && any(pc ^ 0x800000));
}

// A miss leaves host_return_valid as it was; PB is not set on either path.
uint32_t cpu_dispatch_pc_paired(CpuState *cpu, uint32_t pc, uint8_t frame_kind) {
  KorvexRoutine body = lookup_mirrored(cpu, pc);
  if (!body) {
    g_dispatch_found0++;
    return 0;
  }
  g_dispatch_found1++;
  cpu->host_return_valid = frame_kind;
  return body(cpu);
}

KorvexRoutine cpu_dispatch_find(CpuState *cpu, uint32_t pc) { return lookup_mirrored(cpu, pc); }

// Nothing is looked up again: body must be non-null and found under the register widths still in
// force. The hit is counted here, not in cpu_dispatch_find.
uint32_t cpu_dispatch_run_found(CpuState *cpu, KorvexRoutine body, uint8_t frame_kind) {
  g_dispatch_found1++;
  cpu->host_return_valid = frame_kind;
  return body(cpu);
}

uint32_t cpu_dispatch_call_pc(CpuState *cpu, uint32_t target, uint32_t site) {
  // JSR pushes the address of its own last byte, high byte first: a site at $8000 pushes $80, then
  // $02, and the return resumes at $8003. The push comes before the look-up, so body and
  // interpreter start with the same stack.
  uint16_t ret = (uint16_t)(site + 2);
  push_byte(cpu, (uint8_t)(ret >> 8));
  push_byte(cpu, (uint8_t)ret);
  KorvexRoutine body = lookup_mirrored(cpu, target);
  if (!body) {
    g_dispatch_found0++;
    return interp_tier_run_call(cpu, target & 0xFFFFFF, site & 0xFFFFFF);
  }
  g_dispatch_found1++;
  cpu->host_return_valid = 2;
  return body(cpu);
}

uint32_t cpu_dispatch_call_pc_pushed(CpuState *cpu, uint32_t target, uint32_t return_pc, uint8_t frame_kind,
                                     uint32_t *exit_pc) {
  // Only the interpreter path is given exit_pc; when a body runs, this function leaves it
  // unwritten.
  KorvexRoutine body = lookup_mirrored(cpu, target);
  if (!body) {
    g_dispatch_found0++;
    return interp_tier_run_call_frame(cpu, target & 0xFFFFFF, return_pc, frame_kind, exit_pc);
  }
  g_dispatch_found1++;
  cpu->host_return_valid = frame_kind;
  return body(cpu);
}

// A usable body runs; a known entry point without one goes to the interpreter; an address unknown
// in both places only ends the frame. For example, $C08000 without a row sets S to stack_value and
// PB to $C0, and returns 0.
uint32_t cpu_dispatch_pc_from(CpuState *cpu, uint32_t target, uint16_t stack_value, uint32_t from_pc) {
  target &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(target >> 16);
  const int mode = mode_index(cpu);
  const bool mirror = mirror_bank(target);

  auto run_body = [&](KorvexRoutine body) {
    g_dispatch_found1++;
    // This is a continuation, not a call, so the frame kind is 0.
    cpu->host_return_valid = 0;
    cpu->pb = bank;
    return body(cpu);
  };
  auto run_interpreter = [&]() {
    cpu->host_return_valid = 0;
    cpu->pb = bank;
    return interp_tier_dispatch_popped_return(cpu, target, from_pc, stack_value);
  };
  auto end_frame = [&]() {
    cpu->s = stack_value;
    cpu->pb = bank;
    return 0u;
  };

  const DispatchEntry *row = find_row(target);
  if (row) {
    if (KorvexRoutine body = usable_body(cpu, row, target)) return run_body(body);
    if (!mirror) {
      g_dispatch_found0++;
      return run_interpreter();
    }
  } else if (!mirror) {
    g_dispatch_found0++;
    return end_frame();
  }

  const DispatchEntry *twin = find_row(target ^ 0x800000);
  // No guard is needed, as a mirrored bank is never $7E or $7F. PB still gets the target's own
  // bank: $808000 run through the row of $008000 has PB $80.
  if (twin && twin->body[mode]) return run_body(twin->body[mode]);
  g_dispatch_found0++;
  if (twin || row) return run_interpreter();
  return end_frame();
}

uint32_t cpu_dispatch_pc(CpuState *cpu, uint32_t target, uint16_t stack_value) {
  return cpu_dispatch_pc_from(cpu, target, stack_value, 0xFFFFFF);
}

// Unlike the body look-up, the twin is consulted only when pc has no row at all; a row without
// bodies still answers for its own address.
uint8_t cpu_dispatch_inline_arg_bytes(uint32_t pc) {
  pc &= 0xFFFFFF;
  const DispatchEntry *row = find_row(pc);
  if (!row && mirror_bank(pc)) row = find_row(pc ^ 0x800000);
  return row ? row->inline_arg_bytes : 0;
}

void cpu_dispatch_found_totals(uint64_t *hits, uint64_t *misses) {
  if (hits) *hits = g_dispatch_found1;
  if (misses) *misses = g_dispatch_found0;
}

int cpu_dispatch_log_count() { return 0; }
int cpu_dispatch_log_at() { return 0; }

void CpuDispatchLogDumpJson(FILE *f) {
  if (!f) return;
  // The text ends in a comma, so it is a member of a larger JSON object and another member must
  // follow it.
  fputs("  \"dispatch_log\": {\"disabled\":true,\"total\":0,\"shown\":0,\"events\":[]},\n", f);
}

void dispatch_session_reset() {
  g_dispatch_found0 = 0;
  g_dispatch_found1 = 0;
  s_dispatch.last_row = nullptr;
  memset(s_dispatch.guard_seen, 0, sizeof s_dispatch.guard_seen);
  s_dispatch.guard_seen_used = 0;
}

// The rows are kept by pointer, so they must stay valid and sorted while installed. A null array
// forces the count to 0, which keeps find_row from reading through it.
void cpu_dispatch_set_game_table(const DispatchEntry *rows, uint32_t row_count) {
  s_dispatch.game_dispatch = rows;
  s_dispatch.game_dispatch_count = rows ? row_count : 0;
  s_dispatch.last_row = nullptr;
  cpu_dispatch_changed();
}

// Null rows drop the guards too, even if some are passed, so table and guard list always switch
// together. Both arrays are kept by pointer and must outlive their use.
void cpu_select_program(const DispatchEntry *rows, uint32_t row_count, const RamRoutineGuard *guards,
                        uint32_t guard_count) {
  s_program_dispatch = rows;
  s_program_dispatch_count = rows ? row_count : 0;
  s_program_guards = rows ? guards : nullptr;
  s_program_guard_count = rows && guards ? guard_count : 0;
  s_dispatch.last_row = nullptr;
  cpu_dispatch_changed();
}

