// A PPU with a bound 256 x 256 frame buffer and a zeroed console record as
// g_snes, plus helpers that build small scenes through the PPU's own ports
// (VRAM, CGRAM, OAM) and read back frame-buffer pixels.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/snes/snes.h"

namespace testkit {

using Pixel = std::array<uint8_t, 4>;  // blue, green, red, 0 as stored

// Frame-buffer bytes of a BGR555 colour at full brightness.
inline Pixel px555(uint16_t c) {
  auto e = [](int v) { return (uint8_t)((v << 3) | (v >> 2)); };
  return {e((c >> 10) & 31), e((c >> 5) & 31), e(c & 31), 0};
}

inline constexpr uint16_t rgb(int r, int g, int b) { return (uint16_t)(r | (g << 5) | (b << 10)); }

class PpuScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ppu = ppu_init();
    ASSERT_NE(ppu, nullptr);
    ppu_reset(ppu);
    memset(&snes, 0, sizeof snes);
    saved_snes = g_snes;
    g_snes = &snes;
    fb.assign(256 * 256 * 4, 0xEE);
    PpuBeginDrawing(ppu, fb.data(), 1024, 0);
    memset(high_shadow, 0, sizeof high_shadow);
    reg(0x00, 0x0F);  // display on, full brightness
  }
  void TearDown() override {
    g_snes = saved_snes;
    ppu_free(ppu);
  }

  void reg(uint8_t adr, uint8_t val) { ppu_write(ppu, adr, val); }
  void reg16(uint8_t adr, uint16_t val) {  // write-twice registers, low first
    reg(adr, (uint8_t)val);
    reg(adr, (uint8_t)(val >> 8));
  }

  void vram(uint16_t addr, std::initializer_list<uint16_t> words) {
    reg(0x15, 0x80);
    reg(0x16, (uint8_t)addr);
    reg(0x17, (uint8_t)(addr >> 8));
    for (uint16_t w : words) reg(0x18, (uint8_t)w), reg(0x19, (uint8_t)(w >> 8));
  }
  void vram_fill(uint16_t addr, int count, uint16_t word) {
    reg(0x15, 0x80);
    reg(0x16, (uint8_t)addr);
    reg(0x17, (uint8_t)(addr >> 8));
    for (int i = 0; i < count; i++) reg(0x18, (uint8_t)word), reg(0x19, (uint8_t)(word >> 8));
  }
  void fill_vram_zero() { vram_fill(0, 0x8000, 0); }
  // Mode 7: map byte (low byte of the word) and pixel byte (high byte).
  void m7_map(int col, int row, uint8_t tile) {
    reg(0x15, 0x00);
    uint16_t a = (uint16_t)(row * 128 + col);
    reg(0x16, (uint8_t)a), reg(0x17, (uint8_t)(a >> 8));
    reg(0x18, tile);
  }
  void m7_tile_solid(uint8_t tile, uint8_t pixel) {
    reg(0x15, 0x80);
    uint16_t a = (uint16_t)(tile * 64);
    reg(0x16, (uint8_t)a), reg(0x17, (uint8_t)(a >> 8));
    for (int i = 0; i < 64; i++) reg(0x19, pixel);
  }
  void m7_pixel(uint8_t tile, int x, int y, uint8_t pixel) {
    reg(0x15, 0x80);
    uint16_t a = (uint16_t)(tile * 64 + y * 8 + x);
    reg(0x16, (uint8_t)a), reg(0x17, (uint8_t)(a >> 8));
    reg(0x19, pixel);
  }

  // Writes one 8 x 8 tile of `bpp` bits per pixel (2, 4 or 8) whose pixel
  // (x, y) has colour index rows[y][x], in the planar tile format, at
  // character base `base` (word address).
  void tile(uint16_t base, int bpp, int number, const uint8_t rows[8][8]) {
    const int words = bpp * 4;
    std::vector<uint16_t> data(words, 0);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        for (int plane = 0; plane < bpp; plane++)
          if ((rows[y][x] >> plane) & 1)
            data[(plane / 2) * 8 + y] |= (uint16_t)(1 << ((7 - x) + 8 * (plane & 1)));
    reg(0x15, 0x80);
    uint16_t a = (uint16_t)(base + number * words);
    reg(0x16, (uint8_t)a), reg(0x17, (uint8_t)(a >> 8));
    for (uint16_t w : data) reg(0x18, (uint8_t)w), reg(0x19, (uint8_t)(w >> 8));
  }
  void tile_solid(uint16_t base, int bpp, int number, uint8_t colour) {
    uint8_t rows[8][8];
    memset(rows, colour, sizeof rows);
    tile(base, bpp, number, rows);
  }
  // Tile whose pixel in column x has colour cols[x] on every row.
  void tile_columns(uint16_t base, int bpp, int number, std::array<uint8_t, 8> cols) {
    uint8_t rows[8][8];
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) rows[y][x] = cols[x];
    tile(base, bpp, number, rows);
  }
  // Tile whose row y has colour r[y] in every column.
  void tile_rows(uint16_t base, int bpp, int number, std::array<uint8_t, 8> r) {
    uint8_t rows[8][8];
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) rows[y][x] = r[y];
    tile(base, bpp, number, rows);
  }

  void color(uint8_t index, uint16_t c) {
    reg(0x21, index);
    reg(0x22, (uint8_t)c);
    reg(0x22, (uint8_t)(c >> 8));
  }

  // Sprite i: 9-bit X, Y, the second OAM word (tile, name, palette,
  // priority, flips) and the large-size bit.
  void sprite(int i, int x, int y, uint16_t attr, bool large = false) {
    reg(0x03, 0x00);
    reg(0x02, (uint8_t)(2 * i));
    reg(0x04, (uint8_t)x), reg(0x04, (uint8_t)y);
    reg(0x04, (uint8_t)attr), reg(0x04, (uint8_t)(attr >> 8));
    uint8_t &hb = high_shadow[i >> 2];
    const int sh = 2 * (i & 3);
    hb = (uint8_t)((hb & ~(3 << sh)) | (((x >> 8) & 1) << sh) | ((large ? 1 : 0) << (sh + 1)));
    const int pair = (i >> 2) & ~1;  // high-table bytes are written in pairs
    reg(0x03, 0x01);
    reg(0x02, (uint8_t)(pair >> 1));
    reg(0x04, high_shadow[pair]), reg(0x04, high_shadow[pair + 1]);
    reg(0x03, 0x00);
    reg(0x02, 0x00);
  }
  // Moves every sprite below the picture (Y = 240, small).
  void hide_all_sprites() {
    for (int i = 0; i < 128; i++) sprite(i, 0, 240, 0);
  }
  static uint16_t attr(int tile_no, int palette, int priority, bool fx = false, bool fy = false) {
    return (uint16_t)(tile_no | (palette << 9) | (priority << 12) | (fx ? 0x4000 : 0) | (fy ? 0x8000 : 0));
  }

  void frame() {
    for (int l = 0; l <= 224; l++) ppu_runLine(ppu, l);
  }
  // Frame start, then line `line` alone.
  void line(int l) {
    ppu_runLine(ppu, 0);
    ppu_runLine(ppu, l);
  }

  Pixel at(int x, int row) const {
    const uint8_t *p = &fb[(size_t)row * 1024 + (size_t)x * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<Pixel> row_pixels(int row, int x0, int x1) const {
    std::vector<Pixel> v;
    for (int x = x0; x < x1; x++) v.push_back(at(x, row));
    return v;
  }
  uint16_t obj(int x) const { return ppu->obj_line[x + kPpuLineOrigin]; }

  Ppu *ppu = nullptr;
  Snes snes;
  Snes *saved_snes = nullptr;
  std::vector<uint8_t> fb;
  uint8_t high_shadow[32];
};

}  // namespace testkit
