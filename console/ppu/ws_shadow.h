// Widescreen world-tile shadow: remembers background tilemap entries by
// world position so widened margins can show tiles the game no longer
// keeps in VRAM.
//
// World 0 shadows BG1, world 1 BG2. A world is live for one frame at a
// time: the host calls WsShadowSetWorld (or WsShadowSetPeriodicFold) before
// the frame and WsShadowFrame turns the request into the frame's state.
// World tile coordinates run 0-4095 across and 0-511 down; other columns,
// rows and worlds are ignored by every operation.
#pragma once
#include <cstdint>

struct Ppu;

enum {
  kWsShadowWorlds = 2,
  kWsShadowCols = 4096,
  kWsShadowRows = 512,
  kWsShadowStats = 12,
};

// Margin statistics per world, in this order.
enum {
  kWsStatLeftHit,
  kWsStatLeftMiss,
  kWsStatRightHit,
  kWsStatRightMiss,
  kWsStatPrefillEmpty,
  kWsStatPrefillReplace,
  kWsStatLeftPeriodic,
  kWsStatRightPeriodic,
  kWsStatLeftBlank,
  kWsStatRightBlank,
  kWsStatLeftGiven,
  kWsStatRightGiven,
};

// Allocates the world's maps on first use (an allocation failure frees them
// all and clears the world) and requests the world for the coming frame at
// world position (x, y) of the screen's top-left pixel.
void WsShadowSetWorld(int world, uint32_t x, uint32_t y);
void WsShadowSetScroll(int world, int32_t x, int32_t y);
// entry < $10000: margins without a known tile show it; otherwise none.
void WsShadowSetBlankTile(int world, uint32_t entry);
void WsShadowSetCaptureCols(int world, int32_t n);
void WsShadowSetWestKeep(int world, int32_t n);  // 0-32
void WsShadowSetEastKeep(int world, int32_t n);  // 0-32
void WsShadowSetRespectGameWrites(int world, int32_t frames);  // 0-250
void WsShadowSetRejectEastEcho(int world, bool flag);
void WsShadowSetRetainHistory(int world, bool flag);
// Requests the world with periodic continuation of tilemap rows.
void WsShadowSetPeriodicFold(int world);

bool WsShadowLayerActive(int world);
uint32_t WsShadowWorldX(int world);
uint32_t WsShadowWorldY(int world);
int32_t WsShadowScrollX(int world);
int32_t WsShadowScrollY(int world);
uint32_t WsShadowPresentWorldY(int world);

// Called after every VRAM word change with the 15-bit word address and the
// new word. Returns after one flag test while no shadow world is active.
void WsShadowOnVramWrite(uint16_t addr, uint16_t word);

// Margin lookup of the background renderer: screen column x of the tile's
// first pixel (negative in the left margin), the layer pixel row, the layer
// pixel column of screen column 0, the VRAM word address of the tilemap
// entry the renderer fetched and that entry. Returns the entry to draw.
uint16_t WsShadowTile(int world, int x, int layer_y, int layer_x, uint16_t entry_addr, uint16_t given);

bool WsShadowLookupWorldTile(int world, int col, int row, uint16_t *out);
// 0: no entry; 1: a game tile; 2: a prefilled one.
int WsShadowDebugCell(int world, int col, int row, uint16_t *out);
void WsShadowInvalidateTile(int world, int col, int row);
void WsShadowPrefillTile(int world, int col, int row, uint16_t entry);
void WsShadowForceTile(int world, int col, int row, uint16_t entry);
void WsShadowPrefillWestViewportTile(int world, int col, int row, uint16_t entry);
void WsShadowForceWestViewportTile(int world, int col, int row, uint16_t entry);
void WsShadowGetMarginStats(int world, uint64_t out[kWsShadowStats]);

// Forgets what is known (the entries stay allocated) and every request.
void WsShadowReset();
// Once per frame, after the host has set the worlds: makes the requests
// live, reads the layers' tilemap layout from the PPU and captures the
// live viewport into the world map.
void WsShadowFrame(const Ppu *ppu);

// Kept for hosts that call them; they do nothing.
void WsShadowContinueSeam();
void WsShadowExtendEdges();
void WsShadowExtendSolidEdges();
