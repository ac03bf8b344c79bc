// What the tests reach inside the interpreter bridge (runtime/interp_bridge.h).
#pragma once
#include <cstdint>

// The current slice's master deadline (0: none).
uint64_t interp_bridge_master_deadline();
// The progress epoch of reads that saw a new value.
uint64_t interp_bridge_dynamic_progress_epoch();
// Forgets every cached environment switch of the bridge and the run core
// and the reports they gave once, so the next use reads them again.
void interp_bridge_reload_switches();
