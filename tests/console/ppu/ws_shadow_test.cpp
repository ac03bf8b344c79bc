// Widescreen world-tile shadow: where tilemap writes land in the world
// map, margin lookups with their fallbacks, host-supplied tiles, the frame
// capture and the history mode.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/audio/apu_sync.h"
#include "console/ppu/ws_shadow.h"
#include "support/ppu_scene.h"

namespace {

class WsShadow : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    default_settings();
    reg(0x07, 0x10);  // BG1 map at $1000, 32 x 32
    reg(0x08, 0x15);  // BG2 map at $1400, 64 x 32
    saved_frame = snes_frame_counter;
  }
  void TearDown() override {
    // The settings outlive a reset: the cases of other files (the
    // widescreen renderer's) find the defaults whichever runs first.
    default_settings();
    snes_frame_counter = saved_frame;
    PpuScene::TearDown();
  }
  static void default_settings() {
    WsShadowReset();
    for (int w = 0; w < 2; w++) {
      WsShadowSetBlankTile(w, 0x10000);
      WsShadowSetRetainHistory(w, false);
      WsShadowSetCaptureCols(w, 0);
      WsShadowSetWestKeep(w, 0);
      WsShadowSetEastKeep(w, 0);
      WsShadowSetRespectGameWrites(w, 0);
      WsShadowSetRejectEastEcho(w, false);
    }
  }
  uint16_t cell(int world, int col, int row) {
    uint16_t v = 0xDEAD;
    return WsShadowLookupWorldTile(world, col, row, &v) ? v : 0xDEAD;
  }
  void stats(int world, uint64_t out[kWsShadowStats]) { WsShadowGetMarginStats(world, out); }
  int32_t saved_frame = 0;
};

TEST_F(WsShadow, WritesWithoutAnActiveWorldChangeNothing) {
  vram(0x1000, {0x0123});
  EXPECT_EQ(cell(0, 0, 0), 0xDEAD);
  WsShadowSetWorld(0, 0, 0);
  WsShadowFrame(ppu);
  vram(0x1000 + 40, {0x0456});  // row 1, column 8
  EXPECT_EQ(cell(0, 8, 1), 0x0456);
  WsShadowFrame(ppu);  // not requested again: inactive
  EXPECT_FALSE(WsShadowLayerActive(0));
  vram(0x1000 + 40, {0x0789});
  EXPECT_EQ(cell(0, 8, 1), 0x0456);
}

TEST_F(WsShadow, TilemapWritesLandAtTheWorldPosition) {
  WsShadowSetWorld(0, 3 * 256 + 17, 5 * 8 + 3);  // 32-tile screen 3, row window from row 5
  WsShadowFrame(ppu);
  vram(0x1000 + 2 * 32 + 5, {0x1234});
  vram(0x1000 + 7 * 32 + 5, {0x2345});
  EXPECT_EQ(cell(0, 3 * 32 + 5, 5 + 29), 0x1234);  // map row 2 lies below the window's start
  EXPECT_EQ(cell(0, 3 * 32 + 5, 7), 0x2345);
  vram(0x1000 + 0x400, {0x3456});  // beyond a 32 x 32 map: ignored
  EXPECT_EQ(WsShadowDebugCell(0, 3 * 32, 32, nullptr), 0);  // where map row 32 would land
}

TEST_F(WsShadow, WideMapHalvesFollowTheScrollDirection) {
  WsShadowSetWorld(1, 0, 0);
  WsShadowSetWorld(1, 256, 0);  // moving right; screen 1 (odd)
  WsShadowFrame(ppu);
  vram(0x1400 + 0x400 + 3, {0x0A01});  // right half, parity of screen 1
  vram(0x1400 + 4, {0x0A02});          // left half: the next screen to the right
  EXPECT_EQ(cell(1, 32 + 3, 0), 0x0A01);
  EXPECT_EQ(cell(1, 64 + 4, 0), 0x0A02);
  WsShadowSetWorld(1, 1024, 0);
  WsShadowSetWorld(1, 768, 0);  // moving left; screen 3
  WsShadowFrame(ppu);
  vram(0x1400 + 6, {0x0A03});  // left half: the screen to the left
  EXPECT_EQ(cell(1, 64 + 6, 0), 0x0A03);
}

TEST_F(WsShadow, MarginLookupAnswersOnlyForMarginTiles) {
  WsShadowSetWorld(0, 64, 0);
  WsShadowFrame(ppu);
  WsShadowForceTile(0, (249 + 64) >> 3, 0, 0x4444);
  WsShadowForceTile(0, (-8 + 64) >> 3, 0, 0x5555);
  uint64_t before[kWsShadowStats], after[kWsShadowStats];
  stats(0, before);
  EXPECT_EQ(WsShadowTile(0, 248, 3, 0, 0x1000, 0x1111), 0x1111);  // wholly inside the screen
  EXPECT_EQ(WsShadowTile(0, 249, 3, 0, 0x1000, 0x1111), 0x4444);
  EXPECT_EQ(WsShadowTile(0, -8, 3, 0, 0x1000, 0x1111), 0x5555);
  EXPECT_EQ(WsShadowTile(0, -16, 3, 0, 0x1000, 0x1111), 0x1111);  // not known: the given entry
  stats(0, after);
  EXPECT_EQ(after[kWsStatRightHit] - before[kWsStatRightHit], 1u);
  EXPECT_EQ(after[kWsStatLeftHit] - before[kWsStatLeftHit], 1u);
  EXPECT_EQ(after[kWsStatLeftMiss] - before[kWsStatLeftMiss], 1u);
  EXPECT_EQ(after[kWsStatLeftGiven] - before[kWsStatLeftGiven], 1u);

  WsShadowSetBlankTile(0, 0x0055);
  EXPECT_EQ(WsShadowTile(0, -16, 3, 0, 0x1000, 0x1111), 0x0055);
  WsShadowSetBlankTile(0, 0x10000);
  EXPECT_EQ(WsShadowTile(0, -16, 3, 0, 0x1000, 0x1111), 0x1111);
  EXPECT_EQ(WsShadowTile(1, -16, 3, 0, 0x1000, 0x1111), 0x1111);  // world 1 is not active
  EXPECT_EQ(WsShadowTile(2, -16, 3, 0, 0x1000, 0x1111), 0x1111);
}

TEST_F(WsShadow, RowsRepeatingEveryEightColumnsContinue) {
  // BG2 (64 wide) row 0: columns 10-41 repeat every 8 (but not every 4);
  // every other column holds $0777. Row 1 never repeats.
  for (int c = 0; c < 64; c++) {
    const uint16_t v = c >= 10 && c <= 41 ? (uint16_t)(0x200 + (c - 10) % 8) : 0x0777;
    vram((uint16_t)(0x1400 + (c & 31) + (c >= 32 ? 0x400 : 0)), {v});
    vram((uint16_t)(0x1400 + 32 + (c & 31) + (c >= 32 ? 0x400 : 0)), {(uint16_t)(0x300 + c)});
  }
  WsShadowSetWorld(1, 0, 0);
  WsShadowSetPeriodicFold(1);
  WsShadowFrame(ppu);
  const int layer_x = 10 * 8;  // screen column 0 shows map column 10
  // The tile left of the screen is map column 9: continued from column 17.
  EXPECT_EQ(WsShadowTile(1, -8, 0, layer_x, 0x1400 + 9, 0x0777), 0x207);
  // Right of the screen, map column 42 continues from column 10.
  EXPECT_EQ(WsShadowTile(1, 256, 0, layer_x, 0x1400 + 0x400 + 10, 0x0777), 0x200);
  // Row 1 has no period: the given entry.
  EXPECT_EQ(WsShadowTile(1, -8, 8, layer_x, 0x1400 + 32 + 9, 0x0999), 0x0999);
  uint64_t s[kWsShadowStats];
  stats(1, s);
  EXPECT_GE(s[kWsStatLeftPeriodic], 1u);
  EXPECT_GE(s[kWsStatRightPeriodic], 1u);
}

TEST_F(WsShadow, HostTilesAndGameWrites) {
  WsShadowSetWorld(0, 0, 0);
  WsShadowFrame(ppu);
  WsShadowInvalidateTile(0, 3, 2);
  WsShadowPrefillTile(0, 3, 2, 0x0111);
  uint16_t v = 0;
  EXPECT_EQ(WsShadowDebugCell(0, 3, 2, &v), 2);
  EXPECT_EQ(v, 0x0111);
  WsShadowPrefillTile(0, 3, 2, 0x0222);  // a prefilled cell takes a new prefill
  EXPECT_EQ(cell(0, 3, 2), 0x0222);
  vram(0x1000 + 2 * 32 + 3, {0x0333});  // the game writes it
  EXPECT_EQ(WsShadowDebugCell(0, 3, 2, &v), 1);
  EXPECT_EQ(v, 0x0333);
  WsShadowPrefillTile(0, 3, 2, 0x0444);  // a game tile is kept
  EXPECT_EQ(cell(0, 3, 2), 0x0333);

  WsShadowSetRespectGameWrites(0, 5);
  snes_frame_counter = 100;
  vram(0x1000 + 2 * 32 + 4, {0x0555});
  snes_frame_counter = 104;
  WsShadowForceTile(0, 4, 2, 0x0666);  // written 4 frames ago: the game's tile wins
  EXPECT_EQ(cell(0, 4, 2), 0x0555);
  snes_frame_counter = 106;
  WsShadowForceTile(0, 4, 2, 0x0666);
  EXPECT_EQ(cell(0, 4, 2), 0x0666);

  WsShadowReset();  // forgets what is known
  EXPECT_EQ(WsShadowDebugCell(0, 4, 2, nullptr), 0);
  WsShadowForceTile(0, 4, 2, 0x0777);  // no world requested: ignored
  EXPECT_EQ(WsShadowDebugCell(0, 4, 2, nullptr), 0);
}

TEST_F(WsShadow, FrameCapturesTheViewport) {
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) vram((uint16_t)(0x1000 + r * 32 + c), {(uint16_t)(0x100 + r * 32 + c)});
  WsShadowSetWorld(0, 40 * 8, 3 * 8);
  WsShadowSetScroll(0, 5 * 8, 30 * 8);  // map position of the screen
  WsShadowFrame(ppu);
  EXPECT_EQ(cell(0, 40, 3), 0x100 + 30 * 32 + 5);
  EXPECT_EQ(cell(0, 40 + 31, 3 + 28), 0x100 + ((30 + 28) & 31) * 32 + ((5 + 31) & 31));
  EXPECT_EQ(cell(0, 40 + 32, 3), 0xDEAD);  // 32 columns for an aligned position
  EXPECT_EQ(cell(0, 40, 3 + 29), 0xDEAD);  // 29 rows
  EXPECT_EQ(WsShadowWorldX(0), 320u);
  EXPECT_EQ(WsShadowScrollY(0), 240);
  EXPECT_EQ(WsShadowPresentWorldY(0), 24u);
}

TEST_F(WsShadow, HistoryModeKeepsTheWestWindowAndForgetsBeyondIt) {
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) vram((uint16_t)(0x1000 + r * 32 + c), {(uint16_t)(0x100 + r * 32 + c)});
  WsShadowSetRetainHistory(0, true);
  WsShadowSetWorld(0, 32 * 8, 0);
  WsShadowFrame(ppu);
  EXPECT_EQ(cell(0, 32, 0), 0x100);  // the capture merged at the world position
  WsShadowSetWorld(0, 32 * 8, 0);
  WsShadowForceWestViewportTile(0, 25, 10, 0x0AAA);  // inside the 12-column west window
  WsShadowForceWestViewportTile(0, 10, 10, 0x0BBB);  // beyond it
  WsShadowForceWestViewportTile(0, 40, 10, 0x0CCC);  // not west of the viewport: ignored
  EXPECT_EQ(cell(0, 40, 10), 0x100 + 10 * 32 + 8);
  WsShadowFrame(ppu);
  EXPECT_EQ(cell(0, 25, 10), 0x0AAA);
  EXPECT_EQ(cell(0, 10, 10), 0xDEAD);

  // The content moves up one row while the world position stays: the west
  // window follows it.
  WsShadowSetWorld(0, 32 * 8, 0);
  WsShadowSetScroll(0, 32 * 8, 8);
  WsShadowFrame(ppu);
  EXPECT_EQ(cell(0, 25, 9), 0x0AAA);
  EXPECT_EQ(cell(0, 32, 0), 0x100 + 32);  // the viewport now starts at map row 1
}

}  // namespace
