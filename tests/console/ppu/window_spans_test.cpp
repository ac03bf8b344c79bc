// Window spans of the alternative renderer: the span list and inside bits
// built from the window registers, and how far each layer reaches into the
// widescreen margins.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"
#include "console/ppu/widescreen.h"

namespace {

class WindowSpans : public ::testing::Test {
 public:
  void SetUp() override {
    ppu = ppu_init();
    ASSERT_NE(ppu, nullptr);
    ppu_reset(ppu);
  }
  void TearDown() override { ppu_free(ppu); }
  // Public, like the rest of the fixture, because the setup lambdas of the table call these
  // helpers from outside the class.
  void reg(uint8_t adr, uint8_t v) { ppu_write(ppu, adr, v); }
  void windows(uint8_t l1, uint8_t r1, uint8_t l2, uint8_t r2) {
    // The right positions are inclusive, so a window ending at 127 shows up as an edge at 128. A
    // left position greater than the right one makes the window empty.
    reg(0x26, l1), reg(0x27, r1), reg(0x28, l2), reg(0x29, r2);
  }
  static std::vector<int> edges(const PpuWindows &w) { return {w.edges, w.edges + w.nr + 1}; }

  Ppu *ppu = nullptr;
};

// Layers 0 to 3 are backgrounds, 4 is sprites and 5 is the colour window. left and right are
// margin widths handed straight to the calculation, and bit i of bits belongs to the span starting
// at edges[i].
struct SpanCase {
  std::string name;
  std::function<void(WindowSpans &)> setup;
  int layer, left, right;
  std::vector<int> edges;
  unsigned bits;
};

class WindowSpanTable : public WindowSpans, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(WindowSpanTable, SpansAndBits) {
  const SpanCase &c = GetParam();
  c.setup(*this);
  PpuWindows w;
  // Filled with a non-zero pattern so that a count, edge or bit the calculation fails to set is
  // noticed.
  memset(&w, 0x5A, sizeof w);
  // The line is fixed at 100. Bands in the table are placed around it: 90 to 110 contains it,
  // while 90 to 100 ends just before it because the bottom is exclusive.
  PpuWindows_CalcWithExtra(&w, ppu, c.layer, 100, c.left, c.right);
  EXPECT_EQ(edges(w), c.edges);
  EXPECT_EQ(w.bits, c.bits);
}

// Windows 0..99 and 50..199 cut the screen at 50, 100 and 200. AND keeps only 50..99 (0b0010), OR
// keeps the first three spans (0b0111), and XOR keeps the first and third (0b0101). Neighbouring
// spans with different bits stay separate.
const SpanCase kSpanCases[] = {
    {"NoWindowEnabled", [](WindowSpans &) {}, 0, 0, 0, {0, 256}, 0},
    {"Window1Only", [](WindowSpans &t) { t.windows(64, 127, 0, 0), t.reg(0x23, 0x02); }, 0, 0, 0,
     {0, 64, 128, 256}, 0b010},
    {"Window1Inverted", [](WindowSpans &t) { t.windows(64, 127, 0, 0), t.reg(0x23, 0x03); }, 0, 0, 0,
     {0, 64, 128, 256}, 0b101},
    // BG2's selection is the high nibble of W12SEL and its logic bits 2-3.
    {"Bg2BothAnd", [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x23, 0xA0), t.reg(0x2A, 0x04); }, 1, 0, 0,
     {0, 50, 100, 200, 256}, 0b0010},
    {"Bg2BothOr", [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x23, 0xA0), t.reg(0x2A, 0x01); }, 1, 0, 0,
     {0, 50, 100, 200, 256}, 0b0111},
    {"Bg4BothXor", [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x24, 0xA0), t.reg(0x2A, 0x80); }, 3, 0, 0,
     {0, 50, 100, 200, 256}, 0b0101},
    {"Bg3BothXnor", [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x24, 0x0A), t.reg(0x2A, 0x30); }, 2, 0, 0,
     {0, 50, 100, 200, 256}, 0b1010},
    {"EmptyWindowInverted", [](WindowSpans &t) { t.windows(200, 100, 0, 0), t.reg(0x23, 0x03); }, 0, 0, 0,
     {0, 256}, 1},
    {"EmptyWindowPlain", [](WindowSpans &t) { t.windows(200, 100, 0, 0), t.reg(0x23, 0x02); }, 0, 0, 0, {0, 256}, 0},
    // Only window 2 enabled, inverted: the spans outside it.
    {"Window2OnlyInverted", [](WindowSpans &t) { t.windows(10, 20, 30, 40), t.reg(0x23, 0x0C); }, 0, 0, 0,
     {0, 30, 41, 256}, 0b101},
    {"ColourWindowFullWidthIntoMargins", [](WindowSpans &t) { t.windows(0, 255, 0, 0), t.reg(0x25, 0x20); }, 5, 32,
     32, {-32, 288}, 1},
    // Sprites: WOBJSEL low nibble, WOBJLOG bits 0-1; the colour window's
    // logic (bits 2-3) must not be used for them.
    {"ObjLogicFromLowBits", [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x25, 0x0A), t.reg(0x2B, 0x0D); },
     4, 0, 0, {0, 50, 100, 200, 256}, 0b0010},
    {"ColourLogicFromHighBits",
     [](WindowSpans &t) { t.windows(0, 99, 50, 199), t.reg(0x25, 0xA0), t.reg(0x2B, 0x0D); }, 5, 0, 0,
     {0, 50, 100, 200, 256}, 0b1010},
    {"SpriteInnerWindowWithMargins", [](WindowSpans &t) { t.windows(10, 20, 0, 0), t.reg(0x25, 0x02); }, 4, 16, 24,
     {-16, 10, 21, 280}, 0b010},
    // BG3 keeps to the screen until it is widened: no stretching of 0/255.
    {"Bg3NotWidened", [](WindowSpans &t) { t.windows(0, 255, 0, 0), t.reg(0x24, 0x02); }, 2, 16, 16, {0, 256}, 1},
    {"Bg3WidenedFromLine", [](WindowSpans &t) { t.windows(0, 255, 0, 0), t.reg(0x24, 0x02), t.ppu->ws_bg3_widen = 50; },
     2, 16, 16, {-16, 272}, 1},
    {"Bg3WidenedBelowLine",
     [](WindowSpans &t) { t.windows(0, 255, 0, 0), t.reg(0x24, 0x02), t.ppu->ws_bg3_widen = 101; }, 2, 16, 16,
     {0, 256}, 1},
    {"LayerMaskLeavesBg1Out", [](WindowSpans &t) { PpuSetWidescreenLayerMask(t.ppu, 0x02); }, 0, 16, 16, {0, 256}, 0},
    {"LayerMaskKeepsBg1", [](WindowSpans &t) { PpuSetWidescreenLayerMask(t.ppu, 0x01); }, 0, 16, 16, {-16, 272}, 0},
    {"ClampBandOnLine", [](WindowSpans &t) { PpuSetWidescreenLayerClampBand(t.ppu, 0, 90, 110); }, 0, 16, 16,
     {0, 256}, 0},
    {"ClampBandEndsAtLine", [](WindowSpans &t) { PpuSetWidescreenLayerClampBand(t.ppu, 0, 90, 100); }, 0, 16, 16,
     {-16, 272}, 0},
    {"StretchBandOnLine", [](WindowSpans &t) { PpuSetWidescreenLayerStretchBand(t.ppu, 1, 100, 101); }, 1, 16, 16,
     {0, 256}, 0},
    {"MirroredLayer", [](WindowSpans &t) { PpuSetWidescreenLayerMirror(t.ppu, 0x02); }, 1, 16, 16, {0, 256}, 0},
    {"ExpansionWindow1",
     [](WindowSpans &t) {
       t.windows(100, 150, 0, 0), t.reg(0x23, 0x02);
       // Window 1 grows by the margin widths: its left edge moves from 100 to 100 - 16 = 84, its
       // right edge from 151 to 151 + 24 = 175.
       PpuSetWidescreenWindowExpansion(t.ppu, 0x01, 0x01);
     },
     0, 16, 24, {-16, 84, 175, 280}, 0b010},
    {"ExpansionClampedToExtent",
     [](WindowSpans &t) {
       // The stretched left edge (-16) cannot move further left.
       t.windows(0, 250, 0, 0), t.reg(0x23, 0x02);
       // The right edge moves from 251 to 275 and stays short of the bound 280, so a last outside
       // span remains.
       PpuSetWidescreenWindowExpansion(t.ppu, 0x01, 0x01);
     },
     0, 16, 24, {-16, 275, 280}, 0b01},
    {"ExpansionModeForWindow2Only",
     [](WindowSpans &t) {
       t.windows(100, 150, 0, 0), t.reg(0x23, 0x02);
       // The mode names window 2 while only window 1 is enabled, so the edges stay at 100 and 151.
       PpuSetWidescreenWindowExpansion(t.ppu, 0x01, 0x02);
     },
     0, 16, 24, {-16, 100, 151, 280}, 0b010},
};

// The case name becomes part of the test name, so it must be unique and contain only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Cases, WindowSpanTable, ::testing::ValuesIn(kSpanCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(WindowSpans, ClearCoversTheLayerExtent) {
  PpuSetExtraSpace(ppu, 40);
  // The margins differ on purpose: the left bound becomes -24 and the right one 256 + 40 = 296, so
  // swapped sides would be noticed.
  PpuSetExtraSideSpace(ppu, 24, 40, 0);
  PpuWindows w;
  PpuWindows_Clear(&w, ppu, 4, 10);
  EXPECT_EQ(edges(w), (std::vector<int>{-24, 296}));
  EXPECT_EQ(w.bits, 0);
  PpuWindows_Clear(&w, ppu, 2, 10);  // BG3 not widened
  EXPECT_EQ(edges(w), (std::vector<int>{0, 256}));
  PpuWindows_Clear(&w, ppu, 0, 10);
  EXPECT_EQ(edges(w), (std::vector<int>{-24, 296}));
}

TEST_F(WindowSpans, SpansAlwaysTileTheExtent) {
  // Every combination of window positions gives ascending, merged edges
  // from the extent's left to its right bound, with no bits past nr.
  const uint8_t pos[] = {0, 1, 50, 128, 254, 255};
  // Enables and inverts both windows for layer 0, so the two contribute edges together.
  reg(0x23, 0x0F);
  for (uint8_t a : pos)
    for (uint8_t b : pos)
      for (uint8_t c : pos)
        for (uint8_t d : pos) {
          // The six positions give 6 * 6 * 6 * 6 = 1296 combinations, including empty windows with
          // left greater than right.
          windows(a, b, c, d);
          PpuWindows w;
          PpuWindows_CalcWithExtra(&w, ppu, 0, 1, 0, 0);
          ASSERT_GE(w.nr, 1);
          // Two windows add at most four inner edges, which makes five spans.
          ASSERT_LE(w.nr, 5);
          EXPECT_EQ(w.edges[0], 0);
          EXPECT_EQ(w.edges[w.nr], 256);
          // The strict comparison rules out empty spans, for example when a window ending at 255
          // produces the edge 256 that is also the right bound.
          for (int i = 0; i < w.nr; i++) EXPECT_LT(w.edges[i], w.edges[i + 1]);
          EXPECT_EQ(w.bits >> w.nr, 0);
          // The bit of each span agrees with the per-pixel window test.
          for (int i = 0; i < w.nr; i++)
            EXPECT_EQ(((w.bits >> i) & 1) != 0, ppu_window_contains(ppu, 0, w.edges[i]))
                << int(a) << "," << int(b) << "," << int(c) << "," << int(d) << " span " << i;
        }
}

}  // namespace
