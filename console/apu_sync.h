// Clock synchronisation between the game CPU and the audio unit: port
// writes stamped with audio-unit cycles, port reads that first bring the
// unit up to the CPU, the catch-up accounting and the frame timeline.
#pragma once
#include <cstdint>

void RtlApuWrite(uint16_t adr, uint8_t val);
void rtl_sync_apu_to_cpu_locked();
void rtl_accumulate_apu_catchup();
void rtl_apu_pace_check();
bool rtl_apu_frame_timeline_active();
bool rtl_apu_extended_frame_timing();
void rtl_apu_snapshot_pacing(uint64_t *master, int *valid);
void rtl_apu_restore_pacing(uint64_t master, int valid);
void rtl_apu_perf_snapshot(uint64_t *ns, uint64_t *calls);
void rtl_reset_host_pacing();

typedef int (*RtlApuPortObserver)(uint16_t adr, uint8_t value);
typedef int (*RtlApuPortReadObserver)(uint16_t adr, uint8_t *value);
int RtlAddApuPortObserver(RtlApuPortObserver fn);
int RtlAddApuPortReadObserver(RtlApuPortReadObserver fn);
void RtlRemoveApuPortObserver(RtlApuPortObserver fn);
void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver fn);
int rtl_apu_port_observers_filter(uint16_t adr, uint8_t value);
uint8_t rtl_apu_port_observers_read(uint16_t adr, uint8_t value);

// Run-ahead status; this edition never configures run-ahead.
int snes_runahead_active();
