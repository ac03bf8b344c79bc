// Whether a translated caller reached a callee's translation: the callee's
// routine function made deadline tests, and the interpreter never ran the
// callee's address as a fallback call or tail.
#pragma once
#include <cstdint>
#include <cstring>

#include "tests/game/kit/game_kit.h"

namespace gamekit {

// Deadline tests made while `routine` (a routine function's name) ran.
inline size_t tests_in(const Outcome &o, const char *routine) {
  return o.count([routine](const Event &e) { return e.kind == Ev::kQuery && e.name && strcmp(e.name, routine) == 0; });
}

// Interpreter fallbacks (calls and tails) whose target is pc24.
inline size_t interpreted_calls_to(const Outcome &o, uint32_t pc24) {
  return o.count([pc24](const Event &e) { return (e.kind == Ev::kCall || e.kind == Ev::kTail) && e.addr == pc24; });
}

inline void expect_native(const Outcome &o, const char *routine, uint32_t pc24) {
  EXPECT_GT(tests_in(o, routine), 0u) << routine << " did not run";
  EXPECT_EQ(interpreted_calls_to(o, pc24), 0u) << "the interpreter ran $" << std::hex << pc24;
}

}  // namespace gamekit
