// Whether a translated caller reached a translated callee: a Target whose
// slot for the live widths is empty falls back to the interpreter without
// any other sign, so the screens' tests look at the run's event log.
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

}  // namespace gamekit
