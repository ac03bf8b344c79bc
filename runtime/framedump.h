// Frame dump: for every video frame in a chosen range, the frame number with
// the CRC-32 of the 128 KiB work RAM as a small JSON file and the work RAM
// itself as a binary file, so that two runs can be compared frame by frame.
// Armed by FrameDump_Init; the host calls g_framedump_callback once a frame.
#pragma once
#include <cstdint>

typedef void (*FrameDumpCallback)(uint32_t frame, const uint8_t *wram);

constexpr uint32_t kFrameDumpWramSize = 0x20000;

// All of it host-side (a tool's switches; no snapshot holds any of it).
extern char g_framedump_dir[512];
extern uint32_t g_framedump_start;  // inclusive range, 0 ...
extern uint32_t g_framedump_end;    // ... $FFFFFFFF unless set
extern FrameDumpCallback g_framedump_callback;  // null until FrameDump_Init

// Takes the directory (at most 511 characters), the range from
// QUELLFORGE_FRAMEDUMP_START / _END (decimal, "0x" hexadecimal or
// leading-zero octal), creates the directory and arms the callback.
void FrameDump_Init(const char *dir);
// Disarms the dump and forgets its directory and range, as at start.
void framedump_reset();
// Writes "frame_NNNNNN.json" and "frame_NNNNNN_wram.bin" for a frame in the
// range; nothing for a null work RAM or a frame outside it.
void framedump_callback(uint32_t frame, const uint8_t *wram);
