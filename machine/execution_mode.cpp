// Execution policy for optimized replacements beside the floor.
#include "machine/execution_mode.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// Settles one execution policy for the process and answers what a given mode permits. The first
// quellforge_execution_mode call starts from the caller's default, lets a recognised environment
// name replace it, lets the force-floor switch override both, and caches the result in s_policy.
// The predicates judge the mode passed to them and do not read that cache. Registrations and
// fallbacks are only counted and logged here, so a replacement must be registered before the first
// resolve to appear in the printed policy.
struct ModeName {
  const char *name;
  int mode;
};

// Two names may share a mode: "hle" resolves to on, and the policy line then prints "on", since
// the name is looked up again from the mode.
const ModeName kModeNames[] = {
    {"off", kExecutionModeOff},  {"on", kExecutionModeOn},   {"force", kExecutionModeForce},
    {"verify", kExecutionModeVerify}, {"auto", kExecutionModeAuto}, {"lle", kExecutionModeOff},
    {"hle", kExecutionModeOn},
};

constexpr uint32_t kOptimizationSlots = 32;

// The registrations and the fallbacks counted, by the names the design
// gives them.
const char *s_optimizations[kOptimizationSlots];
// Counts past kOptimizationSlots, so it must be clamped before it bounds a walk over
// s_optimizations.
uint32_t s_optimization_count;
uint32_t s_fallbacks;

// The policy's own state: host-side, the mode a process resolved once (no
// snapshot holds it, and the session reset leaves it).
struct ExecutionModeState {
  bool resolved;
  int mode;
};
ExecutionModeState s_policy;

}  // namespace

const char *quellforge_execution_mode_name(int mode) {
  switch (mode) {
    case kExecutionModeOn: return "on";
    case kExecutionModeForce: return "force";
    case kExecutionModeVerify: return "verify";
    case kExecutionModeAuto: return "auto";
    default: return "off";
  }
}

bool quellforge_execution_optimized_allowed(int mode) { return mode != kExecutionModeOff; }

// Verify is the one mode that allows optimized code and still publishes the floor's results.
bool quellforge_execution_publishes_floor(int mode) {
  return mode == kExecutionModeOff || mode == kExecutionModeVerify;
}

bool quellforge_execution_fallback_is_failure(int mode) { return mode == kExecutionModeForce; }

int quellforge_execution_mode(int build_default) {
  if (s_policy.resolved) return s_policy.mode;
  int mode = build_default;
  const char *source = "build default";
  const char *env = getenv("QUELLFORGE_EXECUTION_MODE");
  if (env && env[0]) {
    bool matched = false;
    for (const ModeName &row : kModeNames) {
      if (strcasecmp(env, row.name) == 0) {
        mode = row.mode;
        source = "QUELLFORGE_EXECUTION_MODE";
        matched = true;
        break;
      }
    }
    if (!matched)
      fprintf(stderr, "[execution_mode] ignoring QUELLFORGE_EXECUTION_MODE='%s' (expected off|on|force|verify|auto)\n",
              env);
  }
  const char *floor = getenv("QUELLFORGE_FORCE_FLOOR");
  // Only the first character is tested: "0" or an empty value leaves the mode alone, while "1" and
  // even "no" force the floor.
  if (floor && floor[0] && floor[0] != '0') {
    mode = kExecutionModeOff;
    source = "QUELLFORGE_FORCE_FLOOR";
  }
  fprintf(stderr, "[execution_mode] policy=%s (default %s, from %s) \xE2\x80\x94 optimized=%s publishes=%s registered=%u\n",
          quellforge_execution_mode_name(mode), quellforge_execution_mode_name(build_default), source,
          quellforge_execution_optimized_allowed(mode) ? "allowed" : "blocked",
          quellforge_execution_publishes_floor(mode) ? "floor" : "optimized", s_optimization_count);
  if (s_optimization_count) {
    // With 40 registrations the policy line says 40, but only indices 0 to 31 are listed.
    const uint32_t stored = s_optimization_count < kOptimizationSlots ? s_optimization_count : kOptimizationSlots;
    for (uint32_t i = 0; i < stored; i++) fprintf(stderr, "[execution_mode]   optimization[%u]=%s\n", i, s_optimizations[i]);
  } else {
    fprintf(stderr,
            "[execution_mode] no optimized replacements are registered in this build \xE2\x80\x94 every policy runs the "
            "faithful floor.\n");
  }
  s_policy.mode = mode;
  s_policy.resolved = true;
  return mode;
}

void quellforge_execution_register_optimization(const char *name) {
  if (!name || !name[0]) return;
  // Keeps the pointer, not a copy of the text, so the string must stay valid until the reset.
  if (s_optimization_count < kOptimizationSlots) s_optimizations[s_optimization_count] = name;
  s_optimization_count++;
  fprintf(stderr, "[execution_mode] registered optimization: %s\n", name);
}

uint32_t quellforge_execution_optimization_count() { return s_optimization_count; }

uint32_t quellforge_execution_note_fallback(const char *name) {
  const uint32_t total = ++s_fallbacks;
  // Limits the log: totals 1 to 8 are printed, then 256, 512 and so on.
  if (total <= 8 || total % 256 == 0)
    fprintf(stderr, "[execution_mode] FALLBACK to floor: %s (total %u)\n", name ? name : "(unnamed)", total);
  return total;
}

uint32_t quellforge_execution_fallback_count() { return s_fallbacks; }

void quellforge_execution_reset() {
  // The next quellforge_execution_mode call reads the environment again and takes its argument as
  // the new default.
  s_policy.resolved = false;
  s_policy.mode = kExecutionModeOff;
  for (const char *&slot : s_optimizations) slot = nullptr;
  s_optimization_count = 0;
  s_fallbacks = 0;
}
