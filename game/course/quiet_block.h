// A block start at which a routine does not yield to the deadline: the
// block's ROM address is not one the interpreter may be handed to resume
// the cartridge's own code at, so the routine runs on to its next yielding
// block (its entry, a loop head or a step the routine is known to start
// there). The watchdog runs and the block's time is charged as at any
// block start.
#pragma once
#include <cstdint>

#include "console/watchdog.h"
#include "runtime/cpu_state.h"

namespace course {

// Block at `addr` (for the reader: the listing's address) of `cycles`
// base cycles, in the routine whose record is f.
template <class Rt>
inline void quiet_block(Rt &f, uint16_t addr, uint32_t cycles) {
  (void)addr;
  WatchdogCheck();
  cpu_charge_block(f.cpu, Rt::kBank, cycles);
}

}  // namespace course
