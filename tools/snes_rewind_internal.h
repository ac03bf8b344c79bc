// What the benchmarks reach inside rewind (tools/snes_rewind.h).
#pragma once
#include <cstdint>

// The depth in force and the bytes the ring holds (slots and their
// buffers).
int snes_rewind_depth();
uint64_t snes_rewind_memory();
