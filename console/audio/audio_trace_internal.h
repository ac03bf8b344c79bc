// What the tests reach inside the audio trace (console/audio/audio_trace.h).
#pragma once
#include <cstdint>

// Millisecond tick source of the snapshots; null restores the host's tick
// count. Only differences are used.
void audio_trace_set_clock(uint64_t (*now_ms)());
