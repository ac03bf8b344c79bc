// Audio trace hooks. Nothing is recorded yet: every hook returns at once.
#include "console/audio_trace.h"

void audio_trace_set_producer(int) {}
void audio_trace_on_cpu_port_read(int, uint8_t) {}
void audio_trace_on_cpu_port_write(int, uint8_t) {}
void audio_trace_on_cpu_port_apply(int, uint8_t) {}
void audio_trace_on_spc_port_read(int, uint8_t) {}
void audio_trace_on_spc_port_write(int, uint8_t) {}
void audio_trace_on_pace(int, uint64_t) {}
void audio_trace_on_guest_sync(int, uint64_t) {}
