// Audio trace hooks, called from the audio paths. With tracing off (as in
// this edition unless switched on) they record nothing.
#pragma once
#include <cstdint>

void audio_trace_set_producer(int cpu_side);
void audio_trace_on_cpu_port_read(int port, uint8_t value);
void audio_trace_on_cpu_port_write(int port, uint8_t value);
void audio_trace_on_cpu_port_apply(int port, uint8_t value);
void audio_trace_on_guest_sync(int kind, uint64_t cycles);
