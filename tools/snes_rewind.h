// Rewind: a ring of whole-machine snapshots in memory (rollback buffers with
// the frame driver's place, so the game resumes where it was), one every few
// frames, each with a thumbnail of the picture at that moment. The player
// opens a strip, steps back through the kept moments and resumes from one.
// Configured once (host defaults, then QUELLFORGE_REWIND,
// QUELLFORGE_REWIND_DEPTH and QUELLFORGE_REWIND_INTERVAL); the strip is a
// 512 x 176 image for the host to show. Single-threaded (the host's frame
// thread).
//
// A host calls snes_rewind_configure at start; per frame
// snes_rewind_note_framebuffer with the presented picture and
// snes_rewind_note_frame after the game frame; on its rewind button
// snes_rewind_open, then snes_rewind_step on left and right and
// snes_rewind_commit or snes_rewind_close, showing snes_rewind_overlay_image
// while open; snes_rewind_shutdown at exit.
#pragma once
#include <cstdint>

// The host's wishes (depth and interval only when positive), used by the
// next configuration.
void snes_rewind_set_defaults(bool enabled, int depth, int interval);
// Runs once until the next shutdown: decides the depth and interval,
// allocates the ring and prints "[snes_rewind] %d snapshots every %d frames
// (%.1fs of history)".
void snes_rewind_configure();
bool snes_rewind_enabled();

// Keeps a thumbnail of the presented frame (packed, row pitch = width);
// ignored while the strip is open or rewind is off.
void snes_rewind_note_framebuffer(const uint32_t *pixels, int width, int height);
// Once per game frame after it ran: a snapshot every interval frames.
void snes_rewind_note_frame();

// Opens the strip on the newest snapshot; needs at least two.
bool snes_rewind_open();
bool snes_rewind_is_open();
// Negative: one snapshot older; otherwise one newer; returns how many
// snapshots back the selection is (0 = newest).
int snes_rewind_step(int direction);
// Age of the selection in seconds (selection x interval / 60).
float snes_rewind_selected_seconds();
// Closes the strip and resumes from the selected snapshot, which becomes
// the newest; the newer ones are dropped.
void snes_rewind_commit();
// Snapshots held (0 while rewind is off) and the interval in force.
int snes_rewind_count();
int snes_rewind_interval();
// Closes the strip without loading.
void snes_rewind_close();
// While open: the 512 x 176 strip. Closed: false with null and zeros.
bool snes_rewind_overlay_image(const uint32_t **pixels, int *width, int *height);

// Frees the ring and returns to unconfigured.
void snes_rewind_shutdown();
// Shutdown, and the host's wishes, depth, interval and live thumbnail back
// as the program starts with them.
void snes_rewind_reset();
