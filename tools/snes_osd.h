// On-screen display: a transient message, a status line (frame rate and
// turbo) and a volume gauge, rendered into small 0xAARRGGBB images with an
// 8x8 font at scale 2. One instance in module state; everything starts zero
// (the clocks SDL's) and lives for the whole program. Single-threaded (the
// host's frame thread).
#pragma once
#include <cstdint>

struct SDL_Renderer;

// Shows the text (at most 63 characters) for duration_ms (2000 when <= 0);
// a null or empty text is ignored.
void snes_osd_push(const char *text, int duration_ms);
void snes_osd_push_slot_saved(int slot);   // "Slot %d saved"
void snes_osd_push_slot_loaded(int slot);  // "Slot %d loaded"
void snes_osd_push_slot_empty(int slot);   // "Slot %d empty"

// Once per presented frame: measures the frame rate.
void snes_osd_note_frame();
// Frame rate over the last (up to) 64 measured frames: their number over the
// time they took; 0 before the first.
float snes_osd_fps();
bool snes_osd_fps_visible();
void snes_osd_set_fps_visible(bool visible);
void snes_osd_toggle_fps();
bool snes_osd_turbo();
void snes_osd_set_turbo(bool on);

// Shows the volume gauge (0..100) for 1500 ms from now.
void snes_osd_note_volume(int percent);
// The 60x160 gauge while it is shown; false with null and zero outputs once
// it has gone.
bool snes_osd_volume_image(const uint32_t **pixels, int *width, int *height);
// The text image (status line, then message, a line each when they fit:
// 16 pixels a character, 4 around, lines 18 apart, so one line is 24 high);
// false with null and zero outputs when there is no text.
bool snes_osd_image(const uint32_t **pixels, int *width, int *height);
// The widest the text image may be, in pixels (0, the start: no limit but
// the 64 characters of a line): longer lines break at a space, a word that
// does not fit a line where it must (a line keeps at least 4 characters).
void snes_osd_set_wrap_width(int pixels);
// The size the text image would have at that wrap width, without building
// it; false with zeros when there is no text.
bool snes_osd_image_size(int wrap_pixels, int *width, int *height);
// Draws the text image at (8, 8), unscaled, with alpha blending.
void snes_osd_draw_sdl(SDL_Renderer *renderer);

// For hosts that present only on change: true while anything is shown, and
// once more after something disappeared, until snes_osd_present_done.
bool snes_osd_needs_present();
void snes_osd_present_done();

// The clocks the display reads: a millisecond tick (wrapping) and a
// performance counter with its frequency. SDL's by default; a null clock or
// a null member restores SDL's.
struct SnesOsdClock {
  uint32_t (*ticks_ms)();
  uint64_t (*counter)();
  uint64_t (*frequency)();
};
void snes_osd_set_clock(const SnesOsdClock *clock);

// Back to the state the program starts with: nothing shown, the frame-rate
// ring empty and hidden, turbo off, the gauge at 0 and never drawn, no wrap
// width, SDL's clocks. The texture of snes_osd_draw_sdl is let go with
// its renderer.
void snes_osd_reset();
