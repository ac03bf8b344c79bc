// Game course tables: the streaming of racer graphics into the VRAM upload
// queue ($0EA0, bytes used in dp $4A). The driver runs two passes over the
// eight racer slots, each appending the rows of the racers whose image word
// changed, then the next position of the pending-upload list, and sends the
// queue at once. Routine functions (16-bit A and index only) and their
// aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Per-slot streaming (bank $80 only, data bank $80) ----
uint32_t bank_80_8EED_M0X0(CpuState *cpu);  // first image set of racer A (+$30/+$B6/+$BA)
uint32_t bank_80_8F82_M0X0(CpuState *cpu);  // second image set of racer A (+$36/+$B8/+$BC)
uint32_t bank_00_8EC5_M0X0(CpuState *cpu);  // first set of the slot at table index Y (bank $00 only)
uint32_t bank_80_8D83_M0X0(CpuState *cpu);  // next position of the pending-upload list
uint32_t bank_80_8EED(CpuState *cpu);
uint32_t bank_80_8F82(CpuState *cpu);
uint32_t bank_00_8EC5(CpuState *cpu);
uint32_t bank_80_8D83(CpuState *cpu);

// ---- Driver and its two passes (bank $80 only) ----
uint32_t bank_80_8E52_M0X0(CpuState *cpu);  // far: both passes, then the queue to VRAM
uint32_t bank_80_8E60_M0X0(CpuState *cpu);  // first pass: slot 0 on even frames, then the rotation
uint32_t bank_80_8E91_M0X0(CpuState *cpu);  // second pass: slot 1, then the rotation
uint32_t bank_80_8E52(CpuState *cpu);
uint32_t bank_80_8E60(CpuState *cpu);
uint32_t bank_80_8E91(CpuState *cpu);

// The queue's guard: an append of `bytes` to a queue holding `queued`
// bytes that would reach 256 (the flush reads the count as one byte and
// would drop what lies beyond) is refused with one "[vram-queue]" line on
// standard error. True when refused.
bool racer_graphics_refuse_append(uint32_t queued, uint32_t bytes, uint32_t at24);
