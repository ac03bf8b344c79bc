// Call-name stack, tail-call context, return-context resolution, the
// unresolved-abandon table and the interrupt-context depth.
#include "runtime/korvex_stack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "runtime/cpu_state.h"
#include "runtime/wlog.h"

// This array and the four g_cpu_entry arrays run in parallel, one index per slot. A pop only
// lowers the top, so entries above it are stale until the next push rewrites them all.
const char *g_korvex_stack[kKorvexStackSlots];
int g_korvex_stack_top;
uint16_t g_cpu_entry_s[kKorvexStackSlots];
uint8_t g_cpu_entry_s_valid[kKorvexStackSlots];
uint8_t g_cpu_entry_return_frame[kKorvexStackSlots];
uint8_t g_cpu_entry_tailcall[kKorvexStackSlots];
const char *g_last_korvex_func = "(none)";

uint8_t g_tailcall_context_valid;
uint16_t g_tailcall_entry_s;
uint8_t g_tailcall_hrv;

int g_interrupt_context_depth;

UnresolvedAbandon g_unresolved_abandons[kUnresolvedAbandonSlots];
int g_unresolved_abandon_count;
// Counts every abandon, so it equals the sum of the records' hits plus the overflow count.
uint64_t g_unresolved_abandon_total;
uint64_t g_unresolved_abandon_overflow;

namespace {

// The template for both process start and session reset. For cap_abort, -1 means not read yet, as
// distinct from 0, read and off.
constexpr KorvexStackState kFreshKorvexStack = {
    .refused = 0,
    .cap_abort = -1,
    .wlog_prefix_read = false,
    .wlog_prefix = "vram_payload_handler_M",
    .trap_read = false,
    .trap_count = 0,
    .trap_names = {},
    .trap_any_frame = true,
    .trap_first_frame = 0,
    .trap_last_frame = 0,
    .legacy_kind_warned = false,
};

}  // namespace

KorvexStackState g_korvex_stack_state = kFreshKorvexStack;

namespace {

KorvexStackState &s_st = g_korvex_stack_state;

// Only the first character counts: unset, empty, "0" and "01" are off, while "1" and "yes" are on.
bool switch_on(const char *name) {
  const char *v = getenv(name);
  return v && v[0] && v[0] != '0';
}

const char *name_or(const char *name, const char *fallback) { return name ? name : fallback; }

void read_trap_switches() {
  // Set before the variable is looked up, so an unset list is not searched for again at every
  // return.
  s_st.trap_read = true;
  const char *list = getenv("QUELLFORGE_TRAP_ANCESTOR");
  if (!list) return;
  const char *p = list;
  // Splits the list at commas and skips empty items: "foo,,bar" gives two names. Names past the
  // sixteenth are ignored.
  while (*p && s_st.trap_count < kKorvexTrapNames) {
    const char *end = strchr(p, ',');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    if (len > 0) {
      // Leaves room for the terminating zero in the 64-byte entry.
      if (len > 63) len = 63;
      memcpy(s_st.trap_names[s_st.trap_count], p, len);
      s_st.trap_names[s_st.trap_count][len] = 0;
      s_st.trap_count++;
    }
    if (!end) break;
    p = end + 1;
  }
  const char *frames = getenv("QUELLFORGE_TRAP_ANCESTOR_FRAMES");
  int lo, hi;
  // Both numbers must parse: "120-180" limits the trap to those frames, ends included, while "120"
  // alone leaves it open to every frame.
  if (frames && sscanf(frames, "%d-%d", &lo, &hi) == 2) {
    s_st.trap_any_frame = false;
    s_st.trap_first_frame = lo;
    s_st.trap_last_frame = hi;
  }
}

bool trap_matches() {
  if (!s_st.trap_read) read_trap_switches();
  if (s_st.trap_count == 0) return false;
  if (!s_st.trap_any_frame && (snes_frame_counter < s_st.trap_first_frame || snes_frame_counter > s_st.trap_last_frame))
    return false;
  for (int i = 0; i < g_korvex_stack_top; i++) {
    // A routine may be pushed with a null name, which strstr cannot take.
    if (!g_korvex_stack[i]) continue;
    for (int k = 0; k < s_st.trap_count; k++)
      if (strstr(g_korvex_stack[i], s_st.trap_names[k])) return true;
  }
  return false;
}

// Skip count of a slot match at i: 1 + the slots i + 2 .. top - 1 that
// were not entered by a tail call.
int skip_from(int i) {
  // The 1 stands for slot i + 1, whether tail-called or not. With a top of 5 and a match at 1,
  // slots 3 and 4 are looked at; if 4 was tail-called, the count is 2.
  int n = 1;
  for (int j = i + 2; j < g_korvex_stack_top; j++)
    if (!g_cpu_entry_tailcall[j]) n++;
  return n;
}

// Whether the call-name stack has a real top slot: pushes refused at full
// depth leave routines running without one.
bool top_slot_is_live() { return g_korvex_stack_top > 0 && s_st.refused == 0; }

const char *pop_one() {
  if (s_st.refused > 0) {
    // The matching push was refused: nothing of the live slots goes.
    s_st.refused--;
  } else if (g_korvex_stack_top > 0) {
    int slot = --g_korvex_stack_top;
    // The write-log scope belongs to the slot that opened it and closes when that slot goes,
    // however many routines were pushed and popped above it meanwhile.
    if (g_wlog_aot_slot == slot) {
      wlog_scope_exit();
      g_wlog_aot_slot = -1;
    }
  } else {
    return "(none)";
  }
  // After a refused push is popped this is still the deepest recorded routine, not necessarily the
  // one now running.
  const char *name = g_korvex_stack_top > 0 ? g_korvex_stack[g_korvex_stack_top - 1] : "(none)";
  g_last_korvex_func = name;
  return name;
}

}  // namespace

void KorvexStackPush(const char *name) {
  if (g_korvex_stack_top >= kKorvexStackSlots) {
    // The environment is read only on the first push past full depth, and the answer is kept.
    if (s_st.cap_abort < 0) s_st.cap_abort = switch_on("QUELLFORGE_STACK_CAP_ABORT") ? 1 : 0;
    if (s_st.cap_abort) {
      fprintf(stderr, "\n[korvex-stack-cap] next=%s depth=%d\n", name_or(name, "(null)"), g_korvex_stack_top);
      KorvexStackDump();
      fflush(stderr);
      abort();
    }
    // Counted so that the matching pop uses up this count instead of removing the slot of a
    // routine that is still running.
    s_st.refused++;
    g_last_korvex_func = name;
    return;
  }
  int slot = g_korvex_stack_top++;
  g_korvex_stack[slot] = name;
  // (Once the log's switches are read, no log file means no scope.)
  if (g_wlog_aot_slot < 0 && name && (!g_wlog_inited || g_wlog_fp) && wlog_scope_available()) {
    if (!s_st.wlog_prefix_read) {
      s_st.wlog_prefix_read = true;
      const char *p = getenv("QUELLFORGE_WLOG_FUNC_PREFIX");
      if (p) s_st.wlog_prefix = p;
    }
    if (strncmp(name, s_st.wlog_prefix, strlen(s_st.wlog_prefix)) == 0) {
      wlog_scope_enter(name);
      g_wlog_aot_slot = slot;
    }
  }
  uint8_t hrv = g_cpu.host_return_valid;
  // Kinds other than 2 and 3 are stored as 0, so cpu_resolve_post_return_skip adds nothing to the
  // entry S of such a slot.
  g_cpu_entry_return_frame[slot] = hrv == 2 || hrv == 3 ? hrv : 0;
  // Provisional: the body prologue overwrites it through KorvexStackSetEntryS once a tail-call
  // context has been taken into account.
  g_cpu_entry_s[slot] = g_cpu.s;
  g_cpu_entry_s_valid[slot] = 1;
  g_cpu_entry_tailcall[slot] = 0;
  g_last_korvex_func = name;
}

const char *KorvexStackPop() { return pop_one(); }

const char *KorvexStackPopYield() { return pop_one(); }

// The refused count has to go with the slots; a leftover one would swallow the next pops and leave
// finished routines on the stack. The slots' contents stay, as a push rewrites them.
void KorvexStackReset() {
  g_korvex_stack_top = 0;
  s_st.refused = 0;
}

void korvex_stack_session_reset() {
  s_st = kFreshKorvexStack;
  KorvexStackReset();
  memset(g_korvex_stack, 0, sizeof g_korvex_stack);
  memset(g_cpu_entry_s, 0, sizeof g_cpu_entry_s);
  memset(g_cpu_entry_s_valid, 0, sizeof g_cpu_entry_s_valid);
  memset(g_cpu_entry_return_frame, 0, sizeof g_cpu_entry_return_frame);
  memset(g_cpu_entry_tailcall, 0, sizeof g_cpu_entry_tailcall);
  g_last_korvex_func = "(none)";
  g_tailcall_context_valid = 0;
  g_tailcall_entry_s = 0;
  g_tailcall_hrv = 0;
  g_interrupt_context_depth = 0;
  memset(g_unresolved_abandons, 0, sizeof g_unresolved_abandons);
  g_unresolved_abandon_count = 0;
  g_unresolved_abandon_total = 0;
  g_unresolved_abandon_overflow = 0;
  korvex_glue_reset();
}

void KorvexStackSetEntryS(uint16_t entry_s) {
  if (top_slot_is_live()) g_cpu_entry_s[g_korvex_stack_top - 1] = entry_s;
}

// Numbers the lines from the innermost routine, so [0] is the top of the stack;
// korvex_dump_frame_array prints the real slot indices instead.
void KorvexStackDump() {
  fprintf(stderr, "Korvex call stack (%d deep):\n", g_korvex_stack_top);
  for (int i = 0; i < g_korvex_stack_top && i < kKorvexStackSlots; i++)
    fprintf(stderr, "  [%d] %s\n", i, name_or(g_korvex_stack[g_korvex_stack_top - 1 - i], "(null)"));
}

void KorvexStackBalDumpStderr(int) {
  fputs("=== stack-balance auditor: disabled ===\n", stderr);
  fflush(stderr);
}

// Writes two members of an enclosing JSON object, each ending in a comma, so the caller must write
// another member after them.
void KorvexStackBalDumpJson(FILE *f) {
  if (!f) return;
  fputs("  \"stack_balance\": [],\n", f);
  fputs("  \"stack_balance_disabled\": true,\n", f);
}

int cpu_take_tailcall_return_context(uint16_t *entry_s, uint8_t *kind) {
  if (entry_s) {
    if (!g_tailcall_context_valid) return 0;
    *entry_s = g_tailcall_entry_s;
    if (kind) *kind = g_tailcall_hrv;
    g_tailcall_context_valid = 0;
    // The mark makes skip_from leave this slot out of its count when it lies two or more above the
    // matching ancestor.
    if (top_slot_is_live()) g_cpu_entry_tailcall[g_korvex_stack_top - 1] = 1;
    return 1;
  }
  // Done whether or not a context is pending: once a routine is yielding, no later return may
  // match its slot. cpu_resume_enter takes care to keep this mark.
  if (top_slot_is_live()) g_cpu_entry_s_valid[g_korvex_stack_top - 1] = 0;
  if (!g_tailcall_context_valid) return 0;
  if (kind) *kind = g_tailcall_hrv;
  g_tailcall_context_valid = 0;
  return 1;
}

// There is room for one pending context, so a second call before the first is taken replaces it.
// Code that must keep one across other work saves and restores it.
void cpu_tailcall_inherit_return_context(uint16_t entry_s, uint8_t kind) {
  g_tailcall_context_valid = 1;
  g_tailcall_entry_s = entry_s;
  g_tailcall_hrv = kind;
}

// Copies without clearing, so the context is still pending after the save.
void cpu_tailcall_context_save(KorvexTailcallContext *out) {
  if (!out) return;
  out->valid = g_tailcall_context_valid;
  out->entry_s = g_tailcall_entry_s;
  out->hrv = g_tailcall_hrv;
}

void cpu_tailcall_context_restore(const KorvexTailcallContext *in) {
  if (!in) return;
  g_tailcall_context_valid = in->valid;
  g_tailcall_entry_s = in->entry_s;
  g_tailcall_hrv = in->hrv;
}

int cpu_resolve_ancestor_skip(uint16_t ret_s) {
  const int depth = g_korvex_stack_top;
  // Routines running past full depth have no slots to count through.
  if (depth < 2 || depth > kKorvexStackSlots || s_st.refused > 0) return -1;
  int skip = -1;
  // Starts below the top slot, which belongs to the returning routine itself, and works outwards,
  // so the innermost ancestor wins where several share an entry S.
  for (int i = depth - 2; i >= 0; i--) {
    if (g_cpu_entry_s_valid[i] && g_cpu_entry_s[i] == ret_s) {
      skip = skip_from(i);
      break;
    }
  }
  // Diagnostic output only; the skip count is already settled and does not change.
  if (trap_matches()) {
    fprintf(stderr, "[trap-anc] f%d ret_s=$%04X top=%d -> skip=%d\n", snes_frame_counter, ret_s, depth, skip);
    korvex_dump_frame_array(stderr, ret_s);
  }
  return skip;
}

// Looks for the ancestor whose own return would have left S at this value: an entry S of $1FEC
// with a two-byte frame matches $1FEE. The sum wraps at 16 bits, as S does.
int cpu_resolve_post_return_skip(uint16_t s) {
  const int depth = g_korvex_stack_top;
  if (depth < 2 || depth > kKorvexStackSlots || s_st.refused > 0) return -1;
  for (int i = depth - 2; i >= 0; i--) {
    if (g_cpu_entry_s_valid[i] && (uint16_t)(g_cpu_entry_s[i] + g_cpu_entry_return_frame[i]) == s)
      return skip_from(i);
  }
  return -1;
}

uint32_t cpu_unresolved_abandon_balanced(CpuState *cpu, uint32_t site, uint16_t entry_s, uint8_t kind) {
  // Reduced to 24 bits first, so the same address always finds the same record.
  site &= 0xFFFFFF;
  if (kind == 1) {
    if (!s_st.legacy_kind_warned) {
      s_st.legacy_kind_warned = true;
      fprintf(stderr,
              "[abandon_balanced] LEGACY hrv==1 seen at $%06X (S=$%04X entry_s=$%04X) \xE2\x80\x94 a "
              "host_return_valid setter still writes boolean 1; frame size unknown, restoring entry baseline "
              "only\n",
              site, cpu->s, entry_s);
    }
    // A kind of 1 gives no frame size, so S goes back to the entry S alone and the record shows 0.
    kind = 0;
  }
  g_unresolved_abandon_total++;
  UnresolvedAbandon *rec = nullptr;
  for (int k = 0; k < g_unresolved_abandon_count; k++) {
    if (g_unresolved_abandons[k].site == site) {
      rec = &g_unresolved_abandons[k];
      break;
    }
  }
  if (!rec) {
    if (g_unresolved_abandon_count < kUnresolvedAbandonSlots) {
      // The new record starts with no hits; the shared update below counts this first one.
      rec = &g_unresolved_abandons[g_unresolved_abandon_count++];
      *rec = UnresolvedAbandon{site, 0, snes_frame_counter, snes_frame_counter, kind};
      fprintf(stderr,
              "[unresolved-abandon] first hit site=$%06X frame=%d entry_s=$%04X hrv=%u (handler side effects "
              "SKIPPED \xE2\x80\x94 authorize this dispatch)\n",
              site, snes_frame_counter, entry_s, kind);
    } else {
      // With the table full, a new site has no record and no message, while sites already listed
      // go on counting.
      g_unresolved_abandon_overflow++;
    }
  }
  if (rec) {
    rec->hits++;
    rec->last_hrv = kind;
    rec->last_frame = snes_frame_counter;
  }
  // Leaves S as though the routine had returned through its frame: entry S $1FF0 and kind 3 give
  // $1FF3. With the result 0, the caller carries on as after an ordinary return.
  cpu->s = (uint16_t)(entry_s + kind);
  return 0;
}

void CpuUnresolvedAbandonDumpJson(FILE *f) {
  if (!f) return;
  fprintf(f,
          "  \"unresolved_abandons\": {\n    \"total_hits\": %llu,\n    \"distinct_sites\": %d,\n    "
          "\"overflowed_hits\": %llu,\n    \"sites\": [",
          (unsigned long long)g_unresolved_abandon_total, g_unresolved_abandon_count,
          (unsigned long long)g_unresolved_abandon_overflow);
  for (int k = 0; k < g_unresolved_abandon_count; k++) {
    const UnresolvedAbandon &r = g_unresolved_abandons[k];
    // The comma goes before each record but the first, so an empty table still gives a valid empty
    // array.
    fprintf(f,
            "%s\n      {\"site\": \"0x%06X\", \"hits\": %llu, \"first_frame\": %d, \"last_frame\": %d, \"last_hrv\": "
            "%u}",
            k ? "," : "", r.site, (unsigned long long)r.hits, r.first_frame, r.last_frame, r.last_hrv);
  }
  fputs("\n    ]\n  },\n", f);
}

// A depth rather than a flag, so an interrupt context entered inside another stays active until
// the outer one is left.
int cpu_interrupt_context_enter() { return ++g_interrupt_context_depth; }

int cpu_interrupt_context_leave() {
  // A leave without a matching enter stays at 0; below it, cpu_interrupt_context_active would
  // answer true.
  if (g_interrupt_context_depth > 0) g_interrupt_context_depth--;
  return g_interrupt_context_depth;
}

bool cpu_interrupt_context_active() { return g_interrupt_context_depth != 0; }

void korvex_dump_frame_array(FILE *f, uint16_t match_s) {
  if (!f) return;
  for (int i = g_korvex_stack_top - 1; i >= 0; i--) {
    // Because a match_s of 0 means no marking, a slot whose entry S is 0 is never marked.
    fprintf(f, "    [%2d] entry_s=$%04X hrv=%u %s%s%s%s\n", i, g_cpu_entry_s[i], g_cpu_entry_return_frame[i],
            name_or(g_korvex_stack[i], "?"), g_cpu_entry_tailcall[i] ? " (tail)" : "",
            i == g_korvex_stack_top - 1 ? "   <- innermost" : "",
            match_s && g_cpu_entry_s[i] == match_s ? "   <== MATCH" : "");
  }
  fflush(f);
}

int korvex_snap_lookup() { return 0; }
