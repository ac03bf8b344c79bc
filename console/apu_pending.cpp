// Temporary weak stand-ins for the audio unit, its clock synchronisation
// and trace hooks, so that units built in parallel link before they land.
// The audio unit replaces this file.
#include "console/apu.h"
#include "console/apu_sync.h"
#include "console/audio_trace.h"

// Gives the linker a definition for every call below. Being weak, each one yields to a strong
// definition of the same symbol without a duplicate error. They keep no state: all ignore their
// arguments except the port read filter, which returns one.
#define W __attribute__((weak))
// The null result suits the functions below, which never dereference the pointer they get.
W Apu *apu_init() { return nullptr; }
W void apu_free(Apu *) {}
W void apu_reset(Apu *) {}
W void apu_cycle(Apu *) {}
W uint8_t apu_cpuRead(Apu *, uint16_t) { return 0; }
W void apu_cpuWrite(Apu *, uint16_t, uint8_t) {}
// Reports success but queues nothing, which agrees with a depth of 0 and a queue that is empty at
// once.
W bool apu_schedulePortWrite(Apu *, uint8_t, uint8_t, uint64_t) { return true; }
W void apu_writePortNow(Apu *, uint8_t, uint8_t) {}
// True at once, with no audio cycle run.
W bool apu_runToGuestCycle(Apu *, uint64_t, uint32_t) { return true; }
W bool apu_runUntilPortQueueEmpty(Apu *, uint32_t) { return true; }
W void apu_clearPortQueue(Apu *) {}
W uint32_t apu_portQueueDepth(Apu *) { return 0; }
// Writes nothing, so the destination keeps its earlier bytes.
W void apu_port_sched_save(Apu *, uint8_t *) {}
W void apu_port_sched_restore(Apu *, const uint8_t *) {}
W void apu_saveload(Apu *, SaveLoadStream *) {}

W void RtlApuWrite(uint16_t, uint8_t) {}
W void rtl_sync_apu_to_cpu_locked() {}
W void rtl_accumulate_apu_catchup() {}
W void rtl_apu_pace_check() {}
W bool rtl_apu_frame_timeline_active() { return false; }
W bool rtl_apu_extended_frame_timing() { return false; }
// Both outputs stay untouched; the caller sees whatever it stored there beforehand.
W void rtl_apu_snapshot_pacing(uint64_t *, int *) {}
W void rtl_apu_restore_pacing(uint64_t, int) {}
W void rtl_apu_perf_snapshot(uint64_t *, uint64_t *) {}
W void rtl_reset_host_pacing() {}
W int RtlAddApuPortObserver(RtlApuPortObserver) { return 0; }
W int RtlAddApuPortReadObserver(RtlApuPortReadObserver) { return 0; }
W void RtlRemoveApuPortObserver(RtlApuPortObserver) {}
W void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver) {}
W int rtl_apu_port_observers_filter(uint16_t, uint8_t) { return 0; }
// Hands the value back unchanged, so a port read of 0x5A stays 0x5A; returning 0 would alter every
// read passed through here.
W uint8_t rtl_apu_port_observers_read(uint16_t, uint8_t v) { return v; }
W int snes_runahead_active() { return 0; }

W void audio_trace_set_producer(int) {}
W void audio_trace_on_cpu_port_read(int, uint8_t) {}
W void audio_trace_on_cpu_port_write(int, uint8_t) {}
W void audio_trace_on_cpu_port_apply(int, uint8_t) {}
W void audio_trace_on_guest_sync(int, uint64_t) {}
