// Picture processing unit: registers, video memories and the per-line
// renderer that writes the 256x224 frame buffer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct SaveLoadStream;
struct Ppu;

// One segment of an elastic widescreen band: console columns
// [src_x0, src_x1) drawn stretched over widened columns [dst_x0, dst_x1).
struct WsElasticSegment {
  int16_t src_x0, src_x1, dst_x0, dst_x1;
};

// The widescreen policy block; both extra-space setters clear it whole.
// Arrays indexed [slot][layer] are slot-major.
struct PpuWsSettings {
  uint8_t ws_layer_clamp;
  uint8_t ws_layer_mirror;
  uint8_t ws_layer_repeat;
  uint8_t ws_clamp_band_top[4], ws_clamp_band_bottom[4];
  uint8_t ws_repeat_band_top[4], ws_repeat_band_bottom[4];
  uint8_t ws_stretch_band_top[4], ws_stretch_band_bottom[4];
  uint8_t ws_anchor_top[2][4], ws_anchor_bottom[2][4];
  uint8_t ws_anchor_left_end[2][4], ws_anchor_right_start[2][4];
  uint8_t ws_margin_gap_left[4], ws_margin_gap_right[4];
  uint8_t ws_world_mirror_top[2][4], ws_world_mirror_bottom[2][4];
  uint16_t ws_world_mirror_x0[2][4], ws_world_mirror_x1[2][4];
  uint8_t ws_elastic_top[6][4], ws_elastic_bottom[6][4], ws_elastic_count[6][4];
  WsElasticSegment ws_elastic_seg[6][4][8];
  uint8_t ws_viewport_inset_left[4], ws_viewport_inset_right[4];
  uint8_t ws_window_expansion;
  uint8_t ws_window_expansion_mode;
};

// A rectangle of the widened screen lifted into an overlay surface.
struct OverlayCapture {
  int16_t x0, x1;  // columns, -272 <= x0 < x1 <= 528
  int16_t y0, y1;  // lines, 0 <= y0 < y1 <= 240
  uint8_t cut;     // bit 0: removed from the normal picture
  uint8_t oam_first, oam_count;  // sprite slot only
};

// Per-sprite memory of the previous frame's OAM, kept for the widescreen
// sprite hints.
struct PpuSpriteHistory {
  int16_t pos[128];
  uint32_t sig[128];
  uint8_t valid[16];
  uint8_t stable[128];
};

typedef void (*PpuLineEnhancer)(Ppu *ppu, int line, int sub_screen, void *ctx);

enum {
  kPpuLineEntries = 800,  // columns -272 to 527
  kPpuLineOrigin = 272,   // entry of column 0
  kPpuRegBlockSize = 64,
  kPpuMemBlockSize = 66592,
};

struct Ppu {
  // 1. Register block: 64 bytes saved verbatim, little-endian.
  uint8_t inidisp;   // $2100
  uint8_t obsel;     // $2101
  uint8_t oamaddl;   // $2102
  uint8_t oamaddh;   // $2103
  uint8_t bgmode;    // $2105
  uint8_t mosaic;    // $2106
  uint8_t bgsc[4];   // $2107-$210A
  uint8_t bg12nba;   // $210B
  uint8_t bg34nba;   // $210C
  uint8_t m7sel;     // $211A
  uint8_t setini;    // $2133
  uint16_t hofs[4];  // BG1-BG4 horizontal scroll, 10 bits
  uint16_t vofs[4];  // BG1-BG4 vertical scroll, 10 bits
  int16_t m7a, m7b, m7c, m7d;
  uint16_t m7x, m7y;        // 13 bits
  uint16_t m7hofs, m7vofs;  // 13 bits
  uint16_t fixed_color;     // BGR555
  uint8_t w12sel, w34sel, wobjsel;
  uint8_t reg_unused51;  // always 0
  uint8_t wh0, wh1, wh2, wh3;
  uint8_t wbglog, wobjlog;
  uint8_t tm, ts, tmw, tsw;
  uint8_t cgadsub;
  uint8_t cgwsel;

  // 2. Ports and latches.
  uint16_t vram_addr;
  uint8_t vram_inc_on_high;
  uint8_t vram_remap;
  uint8_t vram_step;
  uint16_t vram_read_buf;
  uint8_t cgram_addr;
  uint8_t cgram_second;
  uint8_t cgram_latch;
  uint8_t oam_addr;
  uint8_t oam_in_high;
  uint8_t oam_second;
  uint8_t oam_latch;
  uint8_t time_over;
  uint8_t range_over;
  uint8_t scroll_latch;
  uint8_t scroll_latch2;
  uint8_t mosaic_start_line;
  uint8_t m7_latch;
  int32_t m7_start_x, m7_start_y;
  uint8_t even_frame;
  uint8_t frame_overscan;
  uint8_t frame_interlace;
  uint16_t h_count, v_count;
  uint8_t h_count_second, v_count_second;
  uint8_t counters_latched;

  // 3. Widescreen and extra margins, HUD, layer captures, OAM hints.
  uint16_t extra_left_cur;
  uint16_t extra_right_cur;
  uint16_t extra_left_right;
  uint8_t extra_bottom_cur;
  uint8_t ws_hud_flags;
  uint8_t ws_hud_band_top, ws_hud_band_bottom;
  uint8_t ws_hud_oam_first, ws_hud_oam_count;
  uint8_t ws_hud_value;
  uint8_t ws_hud_oam2_first, ws_hud_oam2_count;
  uint8_t ws_bg3_widen;
  uint8_t ws_layer_mask;
  uint8_t ws_oam_left_hints_on;
  uint8_t ws_oam_left_hints[16];
  uint8_t ws_oam_right_hints_on;
  uint8_t ws_oam_right_hints[16];
  uint8_t mode2_capture_layer;
  uint8_t mode2_capture[224][256];
  uint8_t mode2_bg1_palette[224][256];
  PpuWsSettings ws;

  // 4. Line-render state.
  int16_t last_line;
  PpuSpriteHistory sprite_history;
  uint8_t mosaic_size_cached;
  uint8_t brightness_cached;
  uint8_t line_has_sprites;
  uint32_t render_flags;

  // 5. Line buffers (column x at entry x + 272).
  uint16_t bg_line[2][kPpuLineEntries];  // main, sub screen
  uint16_t obj_line[kPpuLineEntries];
  uint16_t overlay_line[5][kPpuLineEntries];

  // 6. Overlay capture rectangles (slots 0-3 BG1-BG4, 4 sprites).
  OverlayCapture overlay_capture[5];

  // 7. Host binding; survives ppu_reset (except vram_override).
  uint32_t pitch;
  uint8_t *pixels;
  uint32_t *m7hd_pixels;
  uint64_t m7hd_pitch;
  uint32_t m7hd_width;
  uint32_t m7hd_height;
  uint32_t m7hd_scale;
  uint16_t *vram_override;
  uint32_t overlay_pitch[5];
  uint32_t *overlay_pixels[5];

  // 8. Tables of the alternative renderer and the line enhancer.
  uint8_t brightness_lut[127];
  uint8_t mosaic_x_table[256];
  PpuLineEnhancer ws_line_enhancer;
  void *ws_line_enhancer_ctx;

  // 9. Memory block: 66,592 bytes saved verbatim, little-endian.
  uint16_t cgram[256];
  uint16_t oam[256];
  uint8_t high_oam[32];
  uint16_t vram[0x8000];
};

// The PPU's share of the rollback residue (920 bytes in memory).
struct PpuResidue {
  uint8_t oam_addr;
  uint8_t oam_in_high;
  uint8_t oam_second;
  uint8_t oam_latch;
  int16_t last_line;
  uint16_t sprite_pos[128];
  uint32_t sprite_sig[128];
  uint8_t sprite_flags[144];  // 16 bytes of valid bits, 128 stability counters
};
static_assert(sizeof(PpuResidue) == 920, "PPU residue is 920 bytes");

// ---- The unit, its registers and its save blocks (ppu.cpp) ----

// Layers shown by both renderers (bit 0-3 BG1-BG4, bit 4 OBJ), ANDed with
// TM and TS; 0xFF unless QUELLFORGE_LAYER_MASK says otherwise.
extern uint8_t g_snes_ppu_dbg_layer_mask;

// Puts the unit's own state outside the Ppu record back as start-up has
// it: the layer mask 0xFF, QUELLFORGE_LAYER_MASK read again when drawing
// next starts. Host-side and kept for the run, so only a fresh console of
// the tests calls it, not the session reset.
void ppu_unit_reset();

Ppu *ppu_init();
void ppu_free(Ppu *ppu);
void ppu_reset(Ppu *ppu);
void ppu_write(Ppu *ppu, uint8_t adr, uint8_t val);
// ppu_write's work for each register $2100 + adr: kPpuRegWrites[adr](ppu,
// val) is ppu_write(ppu, adr, val) for a PPU record.
typedef void (*PpuRegWrite)(Ppu *ppu, uint8_t val);
extern const std::array<PpuRegWrite, 256> kPpuRegWrites;
// The writes of one transfer unit of the DMA unit's mode m (0-7: 1, 2, 2,
// 4, 4, 4, 2, 4 bytes to registers reg + 0; + 0, 1; + 0, 0; + 0, 0, 1, 1;
// + 0, 1, 2, 3; + 0, 1, 0, 1; + 0, 0; + 0, 0, 1, 1) for reg below $40:
// kPpuUnitWrites[m][reg](ppu, bytes) makes them in that order, the unit's
// first byte in bits 0-7 of `bytes`, the next in bits 8-15 and so on.
typedef void (*PpuUnitWrite)(Ppu *ppu, uint32_t bytes);
extern const std::array<std::array<PpuUnitWrite, 64>, 8> kPpuUnitWrites;
uint8_t ppu_read(Ppu *ppu, uint8_t adr);
// Moves the "PPU0" block in the stream's direction. While loading, a block
// whose tag or size is not this layout is refused: nothing is loaded, the
// stream is marked failed and the result is false.
bool ppu_saveload(Ppu *ppu, SaveLoadStream *s);
void ppu_checkOverscan(Ppu *ppu);
void ppu_handleVblank(Ppu *ppu);
void ppu_rb_residue_get(const Ppu *ppu, PpuResidue *out);
void ppu_rb_residue_set(Ppu *ppu, const PpuResidue *in);
// The ports and latches that the register and memory blocks leave out
// (VRAM address, step, remap and prefetch, CGRAM port, scroll and Mode 7
// latches, beam counters and their latch, the frame's parity, overscan and
// interlace, the sprite flags and the mosaic's first line), as 32 bytes:
// byte 0 is 1, the rest little-endian. A block whose byte 0 is not 1 is one
// that kept none: loading it leaves the PPU as it is; every value loaded
// is brought into the range its register gives.
constexpr size_t kPpuPortsSize = 32;
void ppu_ports_save(const Ppu *ppu, uint8_t out[kPpuPortsSize]);
void ppu_ports_load(Ppu *ppu, const uint8_t in[kPpuPortsSize]);
// VRAM word address after the VMAIN remapping (0-3), masked to 15 bits.
uint16_t ppu_translateVramAddr(uint16_t a, uint8_t remap);
// Forgets the widescreen sprite history (sprite_history cleared, last_line
// -1) after a state is restored; nothing without a PPU (widescreen.cpp).
void PpuResetWidescreenOamHistory(Ppu *ppu);
// Render flags: bit 0 the alternative (layer-by-layer) renderer, bit 3 no
// sprite limits.
inline constexpr uint32_t kPpuRenderAlternative = 1u << 0;
void PpuBeginDrawing(Ppu *ppu, uint8_t *pixels, size_t pitch, uint32_t render_flags);

// ---- The line driver and its compositor (ppu_render.cpp) ----

// Frame start at line 0; lines 1-224: sprite evaluation into obj_line, then
// the line is drawn into frame-buffer row line - 1. Other lines are ignored.
void ppu_runLine(Ppu *ppu, int line);

// Live compositor: draws line 1-224 into the frame buffer (lines outside
// that range, or no bound frame buffer, draw nothing).
void ppu_draw_whole_line_legacy(Ppu *ppu, int line);
// Priority walk of one pixel of the main (0) or sub (1) screen; returns the
// layer (0-3 BG1-BG4, 4 sprite with math, 5 backdrop, 6 sprite of palettes
// 0-3) and its 5-bit colour components. Mode 7 lines read m7_start_x/y as
// the line set-up of the compositor left them.
int ppu_resolve_pixel(Ppu *ppu, int x, int line, int sub_screen, int *r, int *g, int *b);
// True when layer 0-5's window selection covers column x.
bool ppu_window_contains(const Ppu *ppu, int layer, int x);
// BG3 tilemap word used as offset-per-tile data for column index `column`
// (row 0 horizontal, 1 vertical).
uint16_t ppu_read_offset(const Ppu *ppu, int column, int row);

// ---- The other renderers (ppu_alt.cpp, ppu_m7hd.cpp) ----

// The other renderers the line driver hands a line to: the alternative
// layer renderer (render_flags bit 0, ppu_alt.cpp) and the high-definition
// Mode 7 surface, run after a line when a surface is bound (ppu_m7hd.cpp).
void PpuDrawLineAlternative(Ppu *ppu, int line);
void PpuDrawMode7HdLine(Ppu *ppu, int line);
