// Whether a translated caller reached a translated callee: a Target whose
// slot for the live widths is empty falls back to the interpreter without
// any other sign, so the callers' tests look at the run's event log.
#pragma once
#include <cstdint>
#include <cstring>

#include "tests/game/kit/game_kit.h"

namespace gamekit {

// True when the run made a deadline test under the routine function `fn`
// and never handed the callee at pc24 to the interpreter.
inline bool ran_natively(const Outcome &o, const char *fn, uint32_t pc24) {
  bool native = false;
  for (const Event &e : o.events) {
    if (e.kind == Ev::kCall && e.addr == (pc24 & 0xFFFFFF)) return false;
    if (e.kind == Ev::kQuery && e.name && !strcmp(e.name, fn)) native = true;
  }
  return native;
}

// Deadline tests made while `routine` (a routine function's name) ran.
inline size_t tests_in(const Outcome &o, const char *routine) {
  return o.count([routine](const Event &e) { return e.kind == Ev::kQuery && e.name && strcmp(e.name, routine) == 0; });
}

// Interpreter fallbacks (calls and tails) whose target is pc24.
inline size_t interpreted_calls_to(const Outcome &o, uint32_t pc24) {
  return o.count([pc24](const Event &e) { return (e.kind == Ev::kCall || e.kind == Ev::kTail) && e.addr == pc24; });
}

// The same as ran_natively with a report of which half failed; tail
// fallbacks count too.
inline void expect_native(const Outcome &o, const char *routine, uint32_t pc24) {
  EXPECT_GT(tests_in(o, routine), 0u) << routine << " did not run";
  EXPECT_EQ(interpreted_calls_to(o, pc24), 0u) << "the interpreter ran $" << std::hex << pc24;
}

}  // namespace gamekit
