// What the GSU core (superfx.cpp) and its enhancements (superfx_enhance.cpp)
// share. Not for other units.
#pragma once
#include <cstdint>

#include "console/cart/superfx.h"

// Bitplanes per colour-depth setting (scmr bits 0-1).
constexpr uint8_t kSfxPlanes[4] = {2, 4, 4, 8};

// ---- The core (superfx.cpp) ----
// Counts, traces and executes one instruction (the opcode in `prefetch`).
void superfx_execute_one(SuperFx *sfx);
// GSU bus address of the byte holding row y of the tile that holds (x, y).
uint32_t superfx_pixel_address(uint8_t scbr, uint8_t scmr, uint8_t por, uint8_t x, uint8_t y);
// The colour of pixel (x, y) in RAM as RPIX reads it, without clocks.
uint8_t superfx_peek_pixel(const SuperFx *sfx, uint8_t x, uint8_t y);
// Writes a pixel cache with pending pixels into RAM (with clocks).
void superfx_flush_pixel(SuperFx *sfx, SuperFxPixelCache *cache);
// True when colour `colour` is not drawn under the plot options.
bool superfx_transparent(const SuperFx *sfx, uint8_t colour);
// Drops every pointer the record does not own (copies of a live record).
void superfx_detach_copy(SuperFx *copy);

// ---- The enhancements (superfx_enhance.cpp) ----
// The S-CPU started the GSU ($301F written, G set).
void superfx_enhance_on_start(SuperFx *sfx);
// The live GSU executed STOP.
void superfx_enhance_on_stop(SuperFx *sfx);
// Runs a pending replay and a pending widescreen render.
void superfx_enhance_serve(SuperFx *sfx);
inline bool superfx_enhance_pending(const SuperFx *sfx) {
  return sfx->ws_render_request || (sfx->replay && sfx->replay->replay_run_pending);
}
// PLOT and RPIX of the copy that renders a wide frame.
inline bool superfx_ws_rendering(const SuperFx *sfx) {
  return sfx->ws_render_pass && sfx->enhancement_mode == kSfxEnhanceWidescreen;
}
void superfx_ws_plot(SuperFx *sfx);
uint8_t superfx_ws_rpix(const SuperFx *sfx);
// Frees the widescreen buffers, the snapshot and the replay record.
void superfx_enhance_free(SuperFx *sfx);
