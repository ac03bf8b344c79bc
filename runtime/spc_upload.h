// High-level SPC upload: a shortcut a translated routine can take in place
// of the game's byte-by-byte upload loop through the SPC700 boot protocol.
// The upload stream (blocks of length, audio-RAM address and data, ended by
// a block of length 0 whose address is the program's start) is found at
// the 24-bit pointer in direct-page bytes 0-2, copied straight into the
// audio RAM, and the transfer is then finished as the SPC700 expects.
// Each entry returns 1 on success, 0 on failure (with a message).
#pragma once
#include <cstdint>

struct CpuState;

// Finish by the boot state alone; the CPU registers are left alone.
int RtlUploadSpcImageFromDp(CpuState *cpu);
// Finish a transfer to a running upload program through the port handshake.
int RtlUploadSpcImageFromDpLive(CpuState *cpu);
// As RtlUploadSpcImageFromDp, and leave the CPU as the upload loop would:
// A low byte, X and Y 0, zero flag set, negative flag clear.
int RtlHandleSpcUpload(CpuState *cpu);

int RtlUploadSpcImageFromDpInternal(CpuState *cpu, bool write_back, bool live);

// Data blocks a stream may hold before its terminator.
constexpr int kSpcUploadMaxBlocks = 512;
