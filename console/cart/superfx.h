// SuperFX board: the graphics support unit (GSU), a 16-bit RISC processor
// with sixteen registers, a 512-byte instruction cache, ROM and RAM buffers
// and a pixel-plotting unit that writes bitplane tiles into cartridge RAM.
// It is counted in master clocks. Two optional enhancements ride on the same
// record: widescreen rendering (a chosen GSU program re-run from a snapshot
// over a wider drawing area) and presentation replay (a chosen program re-run
// for a host on a private copy of the cartridge RAM).
#pragma once
#include <cstddef>
#include <cstdint>

struct SaveLoadStream;
struct SuperFxReplay;

struct SuperFxReg {
  uint16_t value;
  uint8_t modified;  // set by every write
  uint8_t pad;
};

struct SuperFxPixelCache {
  uint16_t tile_row;  // 0xFFFF = none
  uint8_t pending;    // one bit per pixel present
  uint8_t colours[8];
  uint8_t pad;
};

struct SuperFxTraceEntry {
  uint64_t count;
  uint32_t sfr_pc;        // sfr << 16 | R15
  uint16_t prefetch_pbr;  // prefetch << 8 | pbr
  uint8_t pad[2];
};

// Status register bits.
enum : uint16_t {
  kSfxZ = 1 << 1,
  kSfxCy = 1 << 2,
  kSfxS = 1 << 3,
  kSfxOv = 1 << 4,
  kSfxG = 1 << 5,
  kSfxR = 1 << 6,
  kSfxAlt1 = 1 << 8,
  kSfxAlt2 = 1 << 9,
  kSfxIl = 1 << 10,
  kSfxIh = 1 << 11,
  kSfxB = 1 << 12,
  kSfxIrq = 1 << 15,
};

// Enhancement modes.
enum : uint32_t { kSfxEnhanceOff = 0, kSfxEnhanceWidescreen = 1, kSfxEnhanceReplay = 2 };

// Widescreen buffers: one byte per pixel, up to 800 x 192.
constexpr uint32_t kSfxWsMaxWidth = 800;
constexpr uint32_t kSfxWsMaxHeight = 192;
constexpr uint32_t kSfxWsMaxMargin = 288;
constexpr size_t kSfxWsBufferSize = (size_t)kSfxWsMaxWidth * kSfxWsMaxHeight;
// Instructions a replay or widescreen render may run before it is abandoned.
constexpr uint32_t kSfxReplayGuard = 20000000;
// Bytes of the save block, from `r` to `irq_line` and its padding.
constexpr size_t kSuperFxSaveBlockSize = 696;

struct SuperFx {
  uint8_t *cart_rom;
  uint32_t cart_rom_size;
  uint32_t rom_mask;
  uint8_t *cart_sram;
  uint32_t cart_sram_size;
  uint32_t ram_mask;

  // ---- saved block ----
  SuperFxReg r[16];  // R15 program counter, R14 ROM address, R13 loop target, R12 counter, R11 link
  uint16_t sfr;
  uint8_t pbr;
  uint8_t rombr;
  uint8_t rambr;
  uint8_t pad0;
  uint16_t cbr;
  uint8_t scbr;
  uint8_t scmr;  // bits 0-1 colour depth, 2 HT0, 3 RAN, 4 RON, 5 HT1
  uint8_t colr;
  uint8_t por;  // 0 transparent, 1 dither, 2 high nibble, 3 freeze high, 4 OBJ mode
  uint8_t bramr;
  uint8_t vcr;   // always 4
  uint8_t cfgr;  // bit 5 fast multiply, bit 7 IRQ mask
  uint8_t clsr;  // 1 = fast clock
  uint8_t prefetch;
  uint8_t pad1;
  uint16_t last_ram_addr;
  uint8_t src_reg;
  uint8_t dst_reg;
  uint8_t pad2[2];
  uint32_t rom_wait;
  uint8_t rom_buffer;
  uint8_t pad3[3];
  uint32_t ram_wait;
  uint16_t ram_write_addr;
  uint8_t ram_write_data;
  uint8_t cache[512];
  uint8_t cache_valid[32];
  uint8_t pad4;
  SuperFxPixelCache pixel_cache[2];  // primary, secondary
  uint64_t last_master;
  int64_t clock;  // credit of master clocks
  uint8_t irq_line;
  uint8_t pad5[7];
  // ---- end of the saved block ----

  uint64_t trace_count;
  SuperFxTraceEntry trace[256];

  // Enhancements.
  uint32_t enhancement_mode;
  uint32_t pad6;
  uint8_t *ws_colour_back;
  uint8_t *ws_mask_back;
  uint8_t *ws_colour_front;
  uint8_t *ws_mask_front;
  SuperFx *ws_snapshot;
  uint8_t *ws_snapshot_ram;
  uint16_t ws_width;
  uint16_t ws_margin;
  uint8_t ws_height;
  uint8_t ws_snapshot_pending;
  uint8_t ws_render_request;
  uint8_t ws_render_pass;  // set only in the copy that renders
  uint8_t ws_front_valid;
  uint8_t ws_back_ready;
  uint8_t ws_zero_count;
  uint8_t pad7;
  uint16_t ws_zero_offsets[8];
  uint16_t ws_x_value;
  uint16_t ws_last_column_value;
  uint16_t last_start_r15;
  uint16_t ws_trigger_r15;
  uint16_t ws_x_offset;
  uint16_t ws_last_column_offset;
  uint8_t ws_trigger_pbr;
  uint8_t pad8;
  SuperFxReplay *replay;
};

typedef bool (*SuperFxReplayPrepare)(void *user, SuperFx *live, uint8_t *ram_copy);
typedef void (*SuperFxReplayComplete)(void *user, SuperFxReplay *replay);

struct SuperFxReplay {
  SuperFx machine;  // the replayed machine
  uint8_t *ram;     // its private RAM copy (RAM size)
  uint8_t replay_trigger_pbr;
  uint16_t replay_trigger_r15;
  uint8_t replay_valid;
  uint8_t replay_run_pending;
  SuperFxReplayPrepare replay_prepare;
  SuperFxReplayComplete replay_complete;
  void *replay_user;
};

// Lifecycle. The ROM and RAM buffers are borrowed.
SuperFx *superfx_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void superfx_destroy(SuperFx *sfx);
void superfx_reset(SuperFx *sfx);
// Runs the GSU up to the master clock.
void superfx_sync(SuperFx *sfx, uint64_t master);
void superfx_saveload(SuperFx *sfx, SaveLoadStream *s);

// S-CPU side: registers $3000-$32FF (decoded by address & $3FF), ROM and RAM.
uint8_t superfx_cpu_read_io(SuperFx *sfx, uint16_t adr);
void superfx_cpu_write_io(SuperFx *sfx, uint16_t adr, uint8_t val);
uint8_t superfx_cpu_read_rom(SuperFx *sfx, uint32_t offset);
uint8_t superfx_cpu_read_ram(SuperFx *sfx, uint32_t offset, uint8_t open_bus);
void superfx_cpu_write_ram(SuperFx *sfx, uint32_t offset, uint8_t val);

// ---- Enhancements (superfx_enhance.cpp) ----

void superfx_set_enhancement_mode(SuperFx *sfx, uint32_t mode);
uint32_t superfx_get_enhancement_mode(const SuperFx *sfx);
void superfx_set_widescreen(SuperFx *sfx, uint16_t margin, uint8_t trigger_pbr, uint16_t trigger_r15,
                            uint16_t x_offset, uint16_t last_column_offset, uint16_t height);
void superfx_set_widescreen_replay_zero_words(SuperFx *sfx, const uint16_t *offsets, int count);
void superfx_latch_widescreen_frame(SuperFx *sfx);
int superfx_get_widescreen_frame(SuperFx *sfx, const uint8_t **colour, const uint8_t **mask, int *width,
                                 int *height);
int superfx_set_presentation_replay(SuperFx *sfx, uint8_t trigger_pbr, uint16_t trigger_r15,
                                    SuperFxReplayPrepare prepare, SuperFxReplayComplete complete, void *user);
bool superfx_replay_snapshot(SuperFx *sfx, uint8_t *ram, SuperFx *out);
// Re-runs the widescreen snapshot into the back buffers; 1 when a wide
// frame was produced.
int render_widescreen_frame(SuperFx *sfx);
