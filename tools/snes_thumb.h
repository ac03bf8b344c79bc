// Thumbnails of the presented picture for the save-state menu and the
// rewind strip: 128 x 112 nearest-neighbour reductions, 0xAARRGGBB, alpha
// always opaque.
#pragma once
#include <cstdint>

constexpr int kSnesThumbWidth = 128;
constexpr int kSnesThumbHeight = 112;
constexpr int kSnesThumbPixels = kSnesThumbWidth * kSnesThumbHeight;

// Reduces a packed frame (row pitch = width): thumbnail pixel (x, y) is
// frame pixel ((x * width) / 128, (y * height) / 112) with alpha 0xFF.
void snes_thumb_reduce(const uint32_t *frame, int width, int height, uint32_t *thumb);

// Draws a thumbnail scaled into the w x h box at (x, y) of a packed buffer:
// box pixel (i, j) is thumbnail pixel ((i * 128) / w, (j * 112) / h) with
// alpha 0xFF. Clipped to the buffer.
void snes_thumb_draw(uint32_t *pixels, int width, int height, int x, int y, int w, int h, const uint32_t *thumb);
