// Audio trace hooks, called from the audio paths at every seam between the
// game CPU, the SPC700 and the pacing. Callers hold the audio lock. In this
// build they record nothing.
#pragma once
#include <cstdint>

// Who is running the unit: 0 nobody in particular, 1 the CPU side.
void audio_trace_set_producer(int producer);
void audio_trace_on_cpu_port_read(int port, uint8_t value);
void audio_trace_on_cpu_port_write(int port, uint8_t value);
void audio_trace_on_cpu_port_apply(int port, uint8_t value);
void audio_trace_on_spc_port_read(int port, uint8_t value);
void audio_trace_on_spc_port_write(int port, uint8_t value);
void audio_trace_on_pace(int throttled, uint64_t cycles);
// frame_boundary: 1 for the frame-end advance, 0 for a port-read sync.
void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles);
