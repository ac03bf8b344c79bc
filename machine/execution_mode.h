// Execution policy: whether optimized replacements may run beside the
// faithful execution path (the floor: the interpreter and the translated
// routines) and whose results count. The mode is resolved once per
// process, from the build default, QUELLFORGE_EXECUTION_MODE
// (off|on|force|verify|auto, or lle|hle, any case) and QUELLFORGE_FORCE_FLOOR.
#pragma once
#include <cstdint>

enum QuellforgeExecutionMode : int {
  kExecutionModeOff = 0,
  kExecutionModeOn = 1,
  kExecutionModeForce = 2,
  kExecutionModeVerify = 3,
  kExecutionModeAuto = 4,
};

// Resolves the mode on the first call (printing the policy to stderr) and
// returns that mode on every later call, whatever the argument.
int quellforge_execution_mode(int build_default);
// "off", "on", "force", "verify" or "auto"; "off" for any other value.
const char *quellforge_execution_mode_name(int mode);
bool quellforge_execution_optimized_allowed(int mode);
bool quellforge_execution_publishes_floor(int mode);
bool quellforge_execution_fallback_is_failure(int mode);

// Names an optimized replacement (the first 32 names are kept; every call
// is counted). Null or empty names are ignored.
void quellforge_execution_register_optimization(const char *name);
uint32_t quellforge_execution_optimization_count();
// Counts a fallback to the floor and returns the new total.
uint32_t quellforge_execution_note_fallback(const char *name);
uint32_t quellforge_execution_fallback_count();

// Forgets the resolved mode, the registrations and the fallbacks (tests).
void quellforge_execution_reset();
