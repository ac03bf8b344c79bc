// Widescreen settings, span splitting, line merges, the width override and
// the live renderer drawing into the margins the setters open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/widescreen.h"
#include "support/cart_builder.h"

namespace {

// Checks the widescreen settings held in the Ppu, the helpers that split spans and merge lines,
// and finally pixels drawn by the renderer. Setters are judged by the fields they leave behind;
// span and merge helpers work on small lists and lines built by the local helpers. Order matters:
// PpuSetExtraSpace and PpuSetExtraSpaceCentered clear the policy block ppu->ws, so a test opens
// the margins first and configures layers afterwards. Most settings separate an unknown layer or
// slot, which changes nothing, from an invalid band, which clears the addressed slot. The width
// override is cached per process and is therefore tested in child processes.
class Widescreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ppu = ppu_init();
    ASSERT_NE(ppu, nullptr);
    ppu_reset(ppu);
  }
  void TearDown() override { ppu_free(ppu); }
  Ppu *ppu = nullptr;
};

TEST_F(Widescreen, ExtraSpaceWidthsAreClamped) {
  // Three fields spread over the block are made non-zero first, so that the zeros after the call
  // prove it was cleared.
  ppu->ws.ws_layer_clamp = 3;
  ppu->ws.ws_elastic_seg[5][3][7].dst_x1 = 9;
  ppu->ws.ws_window_expansion_mode = 2;
  // 300 is cut to the maximum of 272 columns per side, and both current margins open to that width
  // at once.
  PpuSetExtraSpace(ppu, 300);
  EXPECT_EQ(ppu->extra_left_right, 272);
  EXPECT_EQ(ppu->extra_left_cur, 272);
  EXPECT_EQ(ppu->extra_right_cur, 272);
  // The whole policy block is cleared, first to last field.
  EXPECT_EQ(ppu->ws.ws_layer_clamp, 0);
  EXPECT_EQ(ppu->ws.ws_elastic_seg[5][3][7].dst_x1, 0);
  EXPECT_EQ(ppu->ws.ws_window_expansion_mode, 0);

  ppu->ws.ws_layer_repeat = 1;
  // The centred form reserves 64 columns per side but leaves both current margins closed.
  PpuSetExtraSpaceCentered(ppu, 64);
  EXPECT_EQ(ppu->extra_left_right, 64);
  EXPECT_EQ(ppu->extra_left_cur, 0);
  EXPECT_EQ(ppu->extra_right_cur, 0);
  EXPECT_EQ(ppu->ws.ws_layer_repeat, 0);

  // Negative sizes become 0, the right side is cut to the reserved 64, and the bottom has its own
  // limit of 16.
  PpuSetExtraSideSpace(ppu, -5, 100, 20);
  EXPECT_EQ(ppu->extra_left_cur, 0);
  EXPECT_EQ(ppu->extra_right_cur, 64);  // not beyond the allowed width
  EXPECT_EQ(ppu->extra_bottom_cur, 16);
  PpuSetExtraSideSpace(ppu, 10, 20, -1);
  EXPECT_EQ(ppu->extra_left_cur, 10);
  EXPECT_EQ(ppu->extra_right_cur, 20);
  EXPECT_EQ(ppu->extra_bottom_cur, 0);
}

TEST_F(Widescreen, HudSettings) {
  PpuSetWidescreenHudAlwaysVisible(ppu, true);
  // 0xC5 loses its top bit and is stored as 0x45. Bit 7 of the flags belongs to the always-visible
  // setting, so the two setters must not overwrite each other.
  PpuSetWidescreenHudSplit(ppu, 0xC5, 10, 20);
  EXPECT_EQ(ppu->ws_hud_value, 0x45);
  EXPECT_EQ(ppu->ws_hud_flags, 0x80 | 0x45);
  // An absent band clears the split but keeps bit 7 and stores the band.
  PpuSetWidescreenHudSplit(ppu, 0x30, 0, 20);
  // A top of 0 counts as no band, so the 0x30 is dropped.
  EXPECT_EQ(ppu->ws_hud_value, 0);
  EXPECT_EQ(ppu->ws_hud_flags, 0x80);
  EXPECT_EQ(ppu->ws_hud_band_top, 0);
  EXPECT_EQ(ppu->ws_hud_band_bottom, 20);
  PpuSetWidescreenHudAlwaysVisible(ppu, false);
  EXPECT_EQ(ppu->ws_hud_flags, 0);

  PpuSetWsHudOamBand(ppu, 0xC5, 30, 40);
  EXPECT_EQ(ppu->ws_hud_value, 0xC5);  // not masked here
  // Top equal to bottom is an empty band: the value becomes 0, yet the position is still stored.
  PpuSetWsHudOamBand(ppu, 0xC5, 40, 40);
  EXPECT_EQ(ppu->ws_hud_value, 0);
  EXPECT_EQ(ppu->ws_hud_band_top, 40);

  // 120 + 20 would run past the 128 sprites, so the count is cut to 8.
  PpuSetWsHudOamShiftRange(ppu, 120, 20);
  EXPECT_EQ(ppu->ws_hud_oam_first, 120);
  EXPECT_EQ(ppu->ws_hud_oam_count, 8);
  // A first index of 128 is already outside, which resets both fields instead of leaving a count
  // of 0 at 128.
  PpuSetWsHudOamShiftRange(ppu, 128, 5);
  EXPECT_EQ(ppu->ws_hud_oam_first, 0);
  EXPECT_EQ(ppu->ws_hud_oam_count, 0);
  PpuSetWsHudOamShiftRange2(ppu, 3, 0);
  EXPECT_EQ(ppu->ws_hud_oam2_count, 0);
  // The second range has its own pair of fields and is set independently of the first.
  PpuSetWsHudOamShiftRange2(ppu, 3, 4);
  EXPECT_EQ(ppu->ws_hud_oam2_first, 3);
  EXPECT_EQ(ppu->ws_hud_oam2_count, 4);
  // The plain shift also selects the whole sprite table, first 0 and count 128.
  PpuSetWsHudOamShift(ppu, 200);
  EXPECT_EQ(ppu->ws_hud_oam_first, 0);
  EXPECT_EQ(ppu->ws_hud_oam_count, 128);
}

TEST_F(Widescreen, LayerSettersIgnoreUnknownLayersAndSlots) {
  // Bits without a layer are masked off: four bits remain here, six for the window expansion and
  // two for its mode.
  PpuSetWidescreenLayerMask(ppu, 0xFF);
  EXPECT_EQ(ppu->ws_layer_mask, 0x0F);
  PpuSetWidescreenWindowExpansion(ppu, 0xFF, 0xFF);
  EXPECT_EQ(ppu->ws.ws_window_expansion, 0x3F);
  EXPECT_EQ(ppu->ws.ws_window_expansion_mode, 3);

  // The whole block is compared afterwards, so a stray write into a neighbouring slot is caught as
  // well.
  const PpuWsSettings before = ppu->ws;
  PpuSetWidescreenLayerClampBand(ppu, 4, 1, 2);
  PpuSetWidescreenLayerMarginGap(ppu, -1, 1, 2);
  // Slot setters take the slot before the layer. Here slot 2 is out of range; the next call has a
  // valid slot 0 but an unknown layer 4.
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 2, 0, 1, 9, 5, 200);
  PpuSetWidescreenLayerWorldMirrorBandSlot(ppu, 0, 4, 1, 9, 5, 200);
  const WsElasticSegment seg = {0, 256, 0, 256};
  // The segment itself is valid, so the slot number 6 alone causes the refusal; slot 5 is the last
  // one accepted in these tests.
  PpuSetWidescreenLayerElasticBandSlot(ppu, 6, 0, 1, 9, &seg, 1);
  EXPECT_FALSE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 0, 4, 1, 9, 0, 0, 0, 0));
  EXPECT_EQ(memcmp(&before, &ppu->ws, sizeof before), 0);

  // Layer 3 is the highest valid index, a counterpart to the refused 4 above.
  PpuSetWidescreenLayerViewportInset(ppu, 3, 7, 8);
  EXPECT_EQ(ppu->ws.ws_viewport_inset_left[3], 7);
  EXPECT_EQ(ppu->ws.ws_viewport_inset_right[3], 8);
}

TEST_F(Widescreen, InvalidBandsAreStoredCleared) {
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 1, 2, 10, 50, 40, 200);
  EXPECT_EQ(ppu->ws.ws_anchor_top[1][2], 10);
  EXPECT_EQ(ppu->ws.ws_anchor_right_start[1][2], 200);
  // The slot and layer are valid, so the bad band is not ignored: it wipes the good one stored
  // just before.
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 1, 2, 10, 50, 0, 200);  // left_end 0
  EXPECT_EQ(ppu->ws.ws_anchor_top[1][2], 0);
  EXPECT_EQ(ppu->ws.ws_anchor_bottom[1][2], 0);
  EXPECT_EQ(ppu->ws.ws_anchor_right_start[1][2], 0);
  // The form without a slot argument writes slot 0.
  PpuSetWidescreenLayerAnchorBand(ppu, 0, 10, 50, 40, 200);
  EXPECT_EQ(ppu->ws.ws_anchor_left_end[0][0], 40);

  // These bounds are world columns, so 900 is valid although the screen has 256 columns.
  PpuSetWidescreenLayerWorldMirrorBand(ppu, 1, 5, 6, 100, 900);
  EXPECT_EQ(ppu->ws.ws_world_mirror_x1[0][1], 900);
  // Start equal to end leaves an empty strip, which clears the previous band.
  PpuSetWidescreenLayerWorldMirrorBand(ppu, 1, 5, 6, 900, 900);
  EXPECT_EQ(ppu->ws.ws_world_mirror_top[0][1], 0);
  EXPECT_EQ(ppu->ws.ws_world_mirror_x1[0][1], 0);
}

TEST_F(Widescreen, ElasticBands) {
  // Source columns stay within 0 to 256, while destinations may reach into the margins. The second
  // segment starts exactly where the first ends, which is allowed.
  const WsElasticSegment good[2] = {{0, 128, -32, 128}, {128, 256, 128, 288}};
  PpuSetWidescreenLayerElasticBandSlot(ppu, 5, 3, 10, 20, good, 2);
  EXPECT_EQ(ppu->ws.ws_elastic_count[5][3], 2);
  EXPECT_EQ(ppu->ws.ws_elastic_seg[5][3][1].dst_x1, 288);

  // Each row breaks one rule and keeps the other arguments valid, so a failure points at a single
  // check.
  struct Bad {
    const char *why;
    WsElasticSegment seg[2];
    int count;
    uint8_t top, bottom;
  } bad[] = {
      {"second starts left of the first's end", {{0, 128, -32, 130}, {128, 256, 129, 288}}, 2, 10, 20},
      {"source beyond column 256", {{0, 257, 0, 256}, {}}, 1, 10, 20},
      {"negative source", {{-1, 10, 0, 10}, {}}, 1, 10, 20},
      {"empty destination", {{0, 10, 5, 5}, {}}, 1, 10, 20},
      {"no segments", {{0, 10, 0, 10}, {}}, 0, 10, 20},
      {"too many segments", {{0, 10, 0, 10}, {}}, 9, 10, 20},
      {"empty band", {{0, 10, 0, 10}, {}}, 1, 20, 20},
  };
  for (const Bad &b : bad) {
    // The good band is stored again in each round; without it the slot would already be empty and
    // the zeros would prove nothing.
    PpuSetWidescreenLayerElasticBandSlot(ppu, 5, 3, 10, 20, good, 2);
    PpuSetWidescreenLayerElasticBandSlot(ppu, 5, 3, b.top, b.bottom, b.seg, b.count);
    EXPECT_EQ(ppu->ws.ws_elastic_count[5][3], 0) << b.why;
    EXPECT_EQ(ppu->ws.ws_elastic_top[5][3], 0) << b.why;
    // This entry held 288 before, so the segments must be wiped too and not just the count.
    EXPECT_EQ(ppu->ws.ws_elastic_seg[5][3][1].dst_x1, 0) << b.why;
  }
  PpuSetWidescreenLayerElasticBandSlot(ppu, 5, 3, 10, 20, nullptr, 1);
  EXPECT_EQ(ppu->ws.ws_elastic_count[5][3], 0);
}

std::vector<std::vector<int>> segments_of(const Ppu *ppu, int slot, int layer) {
  std::vector<std::vector<int>> out;
  // Lists only the entries covered by the count; leftovers behind it have to be checked
  // separately.
  for (int i = 0; i < ppu->ws.ws_elastic_count[slot][layer]; i++) {
    const WsElasticSegment &s = ppu->ws.ws_elastic_seg[slot][layer][i];
    out.push_back({s.src_x0, s.src_x1, s.dst_x0, s.dst_x1});
  }
  return out;
}

TEST_F(Widescreen, ElasticSplitBands) {
  // The margin width must be known first: the outer destination edges -32 and 288 come from it,
  // and a later call would clear the slots.
  PpuSetExtraSpace(ppu, 32);
  // Columns 0 to 31 and 224 to 255 move outwards by 32 unscaled, 32 to 63 and 192 to 223 are
  // stretched to twice their width to close the gaps, and the middle stays put.
  ASSERT_TRUE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 0, 1, 0, 224, 32, 64, 192, 224));
  EXPECT_EQ(segments_of(ppu, 0, 1), (std::vector<std::vector<int>>{{0, 32, -32, 0},
                                                                    {32, 64, 0, 64},
                                                                    {64, 192, 64, 192},
                                                                    {192, 224, 192, 256},
                                                                    {224, 256, 256, 288}}));
  // l = 0: no leading segment; t = 256: no trailing one; m = o: no middle.
  ASSERT_TRUE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 1, 1, 0, 224, 0, 128, 128, 256));
  EXPECT_EQ(segments_of(ppu, 1, 1), (std::vector<std::vector<int>>{{0, 128, -32, 128}, {128, 256, 128, 288}}));
  // With 50 = 50 and 70 = 70 there are no columns left to stretch, so a single unscaled segment
  // covers the screen and the margins get nothing.
  ASSERT_TRUE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 2, 1, 0, 224, 50, 50, 70, 70));
  EXPECT_EQ(segments_of(ppu, 2, 1), (std::vector<std::vector<int>>{{0, 256, 0, 256}}));

  // Out of order (m > o) or beyond the screen: the slot is cleared.
  EXPECT_FALSE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 0, 1, 0, 224, 32, 100, 90, 224));
  EXPECT_EQ(ppu->ws.ws_elastic_count[0][1], 0);
  // The fifth entry of the earlier split ended at 288, so a zero here shows that the old segments
  // are gone.
  EXPECT_EQ(ppu->ws.ws_elastic_seg[0][1][4].dst_x1, 0);
  EXPECT_FALSE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 1, 1, 0, 224, 0, 128, 128, 300));
  EXPECT_EQ(ppu->ws.ws_elastic_count[1][1], 0);
  // A valid split on an empty band is refused by the store.
  EXPECT_FALSE(PpuSetWidescreenLayerElasticSplitBandSlot(ppu, 1, 1, 50, 50, 0, 128, 128, 256));
}

// Does nothing; only its address is compared.
void enhancer(Ppu *, int, int, void *) {}

TEST_F(Widescreen, EnhancerHintsAndHistory) {
  int ctx = 0;
  PpuSetWidescreenLineEnhancer(ppu, enhancer, &ctx);
  EXPECT_EQ(ppu->ws_line_enhancer, &enhancer);
  EXPECT_EQ(ppu->ws_line_enhancer_ctx, &ctx);
  // Without a callback the context is dropped too, even though one is passed.
  PpuSetWidescreenLineEnhancer(ppu, nullptr, &ctx);
  EXPECT_EQ(ppu->ws_line_enhancer, nullptr);
  EXPECT_EQ(ppu->ws_line_enhancer_ctx, nullptr);

  uint8_t mask[16];
  // Gives 0, 17 and so on up to 255, so the last byte is non-zero and a short copy or partial
  // clear is noticed.
  for (int i = 0; i < 16; i++) mask[i] = (uint8_t)(i * 17);
  PpuWsSetOamLeftHints(ppu, mask);
  EXPECT_EQ(ppu->ws_oam_left_hints_on, 1);
  EXPECT_EQ(memcmp(ppu->ws_oam_left_hints, mask, 16), 0);
  PpuWsSetOamRightHints(ppu, mask);
  // Null switches the left hints off and zeroes them; the right hints set just before must
  // survive.
  PpuWsSetOamLeftHints(ppu, nullptr);
  EXPECT_EQ(ppu->ws_oam_left_hints_on, 0);
  EXPECT_EQ(ppu->ws_oam_left_hints[15], 0);
  EXPECT_EQ(ppu->ws_oam_right_hints[15], 255);

  // Non-zero values at different places make the reset observable.
  ppu->sprite_history.stable[7] = 4;
  ppu->sprite_history.valid[15] = 0x80;
  ppu->last_line = 120;
  PpuResetWidescreenOamHistory(ppu);
  EXPECT_EQ(ppu->sprite_history.stable[7], 0);
  EXPECT_EQ(ppu->sprite_history.valid[15], 0);
  EXPECT_EQ(ppu->last_line, -1);
  // A null Ppu is accepted and ignored.
  PpuResetWidescreenOamHistory(nullptr);
}

// ---------------------------------------------------------------------------
// Span splitting and margin gaps

PpuWindows spans(std::initializer_list<int> edges, uint8_t bits) {
  // Value-initialised so that unused entries are zero and whole lists can be compared with memcmp.
  // N edges describe N - 1 spans, and bit i belongs to the span between edges i and i + 1.
  PpuWindows w{};
  int i = 0;
  for (int e : edges) w.edges[i++] = (int16_t)e;
  w.nr = (uint8_t)(i - 1);
  w.bits = bits;
  return w;
}
// nr counts spans, so there is one more edge than nr.
std::vector<int> edges_of(const PpuWindows &w) { return {w.edges, w.edges + w.nr + 1}; }

TEST(WindowsSplit, InsertsEdgeAndCopiesBitAndValue) {
  PpuWindows w = spans({-16, 40, 100, 272}, 0b101);
  int values[8] = {1, 2, 3};
  // Column 70 lies in span 1 (40 to 100). Both halves keep its value 2, and the old third span
  // moves to index 3.
  PpuWindowsSplit(&w, values, 70);
  EXPECT_EQ(edges_of(w), (std::vector<int>{-16, 40, 70, 100, 272}));
  EXPECT_EQ(w.bits, 0b1001);  // bit of the split span (0) doubled, span 2's bit moved up
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{1, 2, 2, 3}));

  // This time the split span has its bit set, so 0b1001 becomes 0b10011.
  PpuWindowsSplit(&w, values, -5);
  EXPECT_EQ(edges_of(w), (std::vector<int>{-16, -5, 40, 70, 100, 272}));
  EXPECT_EQ(w.bits, 0b10011);
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 1, 2, 2, 3}));

  // On an edge or outside: nothing changes.
  const PpuWindows before = w;
  PpuWindowsSplit(&w, values, 40);
  PpuWindowsSplit(&w, values, -16);
  PpuWindowsSplit(&w, values, 272);
  PpuWindowsSplit(&w, values, 500);
  EXPECT_EQ(memcmp(&before, &w, sizeof w), 0);
  PpuWindowsSplit(&w, nullptr, 200);  // values are optional
  EXPECT_EQ(w.nr, 6);
}

TEST(WindowsSplit, FullListIsLeftAlone) {
  // Eight edges fill the list. Column 100 lies inside the last span, so only the lack of room
  // prevents the split.
  PpuWindows w = spans({0, 10, 20, 30, 40, 50, 60, 256}, 0x55);
  int values[8] = {};
  const PpuWindows before = w;
  PpuWindowsSplit(&w, values, 100);
  EXPECT_EQ(memcmp(&before, &w, sizeof w), 0);
}

TEST_F(Widescreen, MarginGapOffsetsTheMarginSpans) {
  PpuSetExtraSpace(ppu, 32);
  PpuSetWidescreenLayerMarginGap(ppu, 1, 3, 4);
  PpuWindows w = spans({-32, 288}, 1);
  int values[8] = {5};
  // The single span is cut at 0 and 256. The left part gets 5 - 3 = 2, the right part 5 + 4 = 9,
  // and the screen keeps 5.
  PpuApplyMarginGap(ppu, 1, &w, values);
  EXPECT_EQ(edges_of(w), (std::vector<int>{-32, 0, 256, 288}));
  EXPECT_EQ(w.bits, 0b111);
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{2, 5, 9}));

  // A span crossing column 0 is split first; spans inside the screen keep
  // their value.
  PpuWindows w2 = spans({-32, 100, 288}, 0b10);
  int v2[8] = {0, 0};
  PpuApplyMarginGap(ppu, 1, &w2, v2);
  EXPECT_EQ(edges_of(w2), (std::vector<int>{-32, 0, 100, 256, 288}));
  EXPECT_EQ(w2.bits, 0b1100);
  EXPECT_EQ(std::vector<int>(v2, v2 + 4), (std::vector<int>{-3, 0, 0, 4}));

  // Without margins, or without gaps for the layer: nothing.
  PpuWindows w3 = spans({-32, 288}, 1);
  int v3[8] = {5};
  // Layer 0 has no gap configured, so the list is not even split.
  PpuApplyMarginGap(ppu, 0, &w3, v3);
  EXPECT_EQ(w3.nr, 1);
  PpuSetExtraSideSpace(ppu, 0, 0, 0);
  // The gap is set again so that the closed margins alone explain the unchanged list.
  PpuSetWidescreenLayerMarginGap(ppu, 1, 3, 4);
  PpuApplyMarginGap(ppu, 1, &w3, v3);
  EXPECT_EQ(w3.nr, 1);
  EXPECT_EQ(v3[0], 5);
}

// ---------------------------------------------------------------------------
// Line merges

struct Line {
  uint16_t e[kPpuLineEntries];
  // Columns may be negative: the origin offset maps them into the array. A Line starts
  // uninitialised and has to be filled before use.
  uint16_t &at(int x) { return e[x + kPpuLineOrigin]; }
};

// Source whose every column holds a distinct value (column x -> 1000 + x).
Line numbered() {
  Line l;
  // Covers the screen plus the maximum margin of 272 on either side. Values run from 728 to 1527,
  // so none is 0, the value used for an empty destination.
  for (int x = -272; x < 528; x++) l.at(x) = (uint16_t)(1000 + x);
  return l;
}
Line filled(uint16_t v) {
  Line l;
  for (auto &e : l.e) e = v;
  return l;
}

TEST_F(Widescreen, PaddedMergeReflectsOrRepeatsTheScreen) {
  PpuSetExtraSpace(ppu, 16);
  Line src = numbered();
  Line dst = filled(0);
  // The fourth argument false reflects around the edge column without repeating it: -1 takes
  // column 1, 256 takes 254 and 271 takes 510 - 271 = 239.
  PpuMergePaddedBackground(ppu, dst.e, src.e, false, false);
  EXPECT_EQ(dst.at(-1), 1001);   // column 1
  EXPECT_EQ(dst.at(-16), 1016);
  EXPECT_EQ(dst.at(256), 1254);  // column 254
  EXPECT_EQ(dst.at(271), 1239);
  EXPECT_EQ(dst.at(0), 1000);
  EXPECT_EQ(dst.at(-17), 0);  // beyond the margin
  EXPECT_EQ(dst.at(272), 0);

  dst = filled(0);
  // With true the screen repeats every 256 columns, so -1 takes column 255 and 271 takes column
  // 15.
  PpuMergePaddedBackground(ppu, dst.e, src.e, true, false);
  EXPECT_EQ(dst.at(-1), 1255);
  EXPECT_EQ(dst.at(-16), 1240);
  EXPECT_EQ(dst.at(256), 1000);
  EXPECT_EQ(dst.at(271), 1015);

  // Larger entries already there stay; full width uses extra_left_right.
  PpuSetExtraSideSpace(ppu, 0, 4, 0);
  dst = filled(0);
  // 5000 is greater than the source value 1010 at this column, so the merge must keep it.
  dst.at(10) = 5000;
  PpuMergePaddedBackground(ppu, dst.e, src.e, true, true);
  EXPECT_EQ(dst.at(10), 5000);
  // The current left margin is 0, but the full-width flag makes the merge use the reserved 16
  // columns.
  EXPECT_EQ(dst.at(-16), 1240);
  dst = filled(0);
  // Without full width the current margins of 0 and 4 apply, so 259 is the last column written.
  PpuMergePaddedBackground(ppu, dst.e, src.e, true, false);
  EXPECT_EQ(dst.at(-1), 0);
  EXPECT_EQ(dst.at(259), 1003);
  EXPECT_EQ(dst.at(260), 0);
}

TEST_F(Widescreen, ElasticMergeSamplesPixelCentres) {
  PpuSetExtraSpace(ppu, 32);
  Line src = numbered();
  Line dst = filled(0);
  const WsElasticSegment seg[2] = {{0, 256, -32, 288}, {0, 0, 0, 10}};  // second is empty
  PpuMergeElasticBackground(ppu, dst.e, src.e, seg, 2);
  // The source column is (2 * (x + 32) + 1) * 256 / 640, rounded down. For x = -32 that is 256 /
  // 640 = 0, and for x = 287 it is 639 * 256 / 640 = 255.
  EXPECT_EQ(dst.at(-32), 1000);
  EXPECT_EQ(dst.at(128), 1128);  // (321 * 256) / 640 = 128
  EXPECT_EQ(dst.at(129), 1129);  // (323 * 256) / 640 = 129
  EXPECT_EQ(dst.at(127), 1127);
  EXPECT_EQ(dst.at(287), 1255);
  EXPECT_EQ(dst.at(-33), 0);
  EXPECT_EQ(dst.at(288), 0);

  // Destination columns outside the widened picture are not written, and a
  // stretch factor of 2 repeats each source column twice.
  PpuSetExtraSideSpace(ppu, 8, 0, 0);
  // Only columns -8 to 255 are open. At x = -8 the sample is (2 * 56 + 1) * 64 / 256 = 28, and x =
  // -7 gives 28 as well.
  dst = filled(0);
  const WsElasticSegment twice = {0, 64, -64, 64};
  PpuMergeElasticBackground(ppu, dst.e, src.e, &twice, 1);
  EXPECT_EQ(dst.at(-9), 0);
  EXPECT_EQ(dst.at(-8), 1028);
  EXPECT_EQ(dst.at(-7), 1028);
  EXPECT_EQ(dst.at(63), 1063);
  EXPECT_EQ(dst.at(64), 0);
}

TEST_F(Widescreen, WorldMirroredMergeReflectsTheValidStrip) {
  PpuSetExtraSpace(ppu, 16);
  Line src = numbered();
  Line dst = filled(0);
  // World strip 40..99 with scroll 10: screen columns 30..89.
  PpuMergeWorldMirroredBackground(ppu, dst.e, src.e, 40, 100, 10);
  EXPECT_EQ(dst.at(30), 1030);
  EXPECT_EQ(dst.at(89), 1089);
  // Unlike the padded merge, the edge column itself is repeated: column x on the left takes 59 -
  // x, so 29 takes 30 and -16 takes 75.
  EXPECT_EQ(dst.at(29), 1030);  // reflected at the left edge
  EXPECT_EQ(dst.at(0), 1059);
  EXPECT_EQ(dst.at(-16), 1075);
  EXPECT_EQ(dst.at(90), 1089);  // reflected at the right edge
  // On the right, column x takes 179 - x. 149 still reaches 30, but 150 would need 29.
  EXPECT_EQ(dst.at(149), 1030);
  EXPECT_EQ(dst.at(150), 0);  // its reflection falls outside the strip
  EXPECT_EQ(dst.at(-17), 0);
}

// ---------------------------------------------------------------------------
// QUELLFORGE_WS_EXTRA, read once per process (each case runs in a child)

int override_with(const char *value) {
  // Must run in a child process, because the first read fixes the result for the rest of the
  // process.
  if (value) setenv("QUELLFORGE_WS_EXTRA", value, 1);
  else unsetenv("QUELLFORGE_WS_EXTRA");
  return PpuWsExtraOverride();
}

TEST(WsExtraOverrideDeathTest, ReadsTheSwitchOnce) {
  struct Case {
    const char *value;
    int expect;
  } cases[] = {{nullptr, -1}, {"", -1}, {"40", 40}, {"272", 272}, {"1000", 272}, {"99999999999999", 272},
               {"-5", -1}, {"abc", -1}};
  for (const Case &c : cases) {
    // The child's memory is lost, so the comparison travels back as the exit code. Large numbers
    // end at 272, while negative or non-numeric text means no override, reported as -1.
    EXPECT_EXIT(std::exit(override_with(c.value) == c.expect ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "(unset)");
  }
  // Changing the variable to 80 after the first read must have no effect.
  EXPECT_EXIT(
      {
        override_with("40");
        setenv("QUELLFORGE_WS_EXTRA", "80", 1);
        std::exit(PpuWsExtraOverride() == 40 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// The live renderer draws the margins the setters open

class WidescreenFrame : public ::testing::Test {
 protected:
  // 288 slots per row: the screen and a 16-column margin on each side.
  static constexpr int kWidth = 256 + 2 * 16;
  void SetUp() override {
    ppu = ppu_init();
    ASSERT_NE(ppu, nullptr);
    ppu_reset(ppu);
    // Four rows pre-filled with 0xEE, so pixels the renderer skips can be told from drawn ones.
    fb.assign((size_t)kWidth * 4 * 4, 0xEE);
    PpuBeginDrawing(ppu, fb.data(), kWidth * 4, 0);
    // Turns the display on at full brightness; the colour checks rely on an undimmed backdrop.
    ppu_write(ppu, 0x00, 0x0F);
    ppu_write(ppu, 0x21, 0);
    // A colour entry takes its low byte first and its high byte second, so the order of these two
    // writes matters.
    ppu_write(ppu, 0x22, 0x1F);  // backdrop: pure red
    ppu_write(ppu, 0x22, 0x00);
    ppu_runLine(ppu, 0);
  }
  void TearDown() override { ppu_free(ppu); }
  // Bytes of frame-buffer slot s (0 = leftmost) of row r.
  const uint8_t *slot(int r, int s) const { return fb.data() + (size_t)r * kWidth * 4 + (size_t)s * 4; }
  bool red(int r, int s) const {
    const uint8_t *p = slot(r, s);
    // Bytes are blue, green, red and a fourth byte that the renderer leaves at 0.
    return p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 0;
  }
  // One byte is enough, because the red backdrop has 0 in this place.
  bool untouched(int r, int s) const { return slot(r, s)[0] == 0xEE; }
  Ppu *ppu = nullptr;
  std::vector<uint8_t> fb;
};

TEST_F(WidescreenFrame, BothMarginsAreDrawn) {
  PpuSetExtraSpace(ppu, 16);
  ppu_runLine(ppu, 1);
  for (int s = 0; s < kWidth; s++) ASSERT_TRUE(red(0, s)) << s;
  EXPECT_TRUE(untouched(1, 0));
}

TEST_F(WidescreenFrame, OneSidedMarginKeepsItsSlotInTheRow) {
  PpuSetExtraSpace(ppu, 16);
  // Has to follow PpuSetExtraSpace, which opens both sides again.
  PpuSetExtraSideSpace(ppu, 0, 16, 0);
  ppu_runLine(ppu, 1);
  // Column 0 stays at slot extra_left_right; the left margin is not drawn.
  for (int s = 0; s < 16; s++) EXPECT_TRUE(untouched(0, s)) << s;
  for (int s = 16; s < kWidth; s++) ASSERT_TRUE(red(0, s)) << s;
}

TEST_F(WidescreenFrame, CentredWidthDrawsOnlyTheScreen) {
  PpuSetExtraSpaceCentered(ppu, 16);
  ppu_runLine(ppu, 1);
  for (int s = 0; s < 16; s++) EXPECT_TRUE(untouched(0, s)) << s;
  // Slots 16 to 271 are the 256 screen columns; the reserved margins still shift them by 16.
  for (int s = 16; s < 272; s++) ASSERT_TRUE(red(0, s)) << s;
  for (int s = 272; s < kWidth; s++) EXPECT_TRUE(untouched(0, s)) << s;
}

}  // namespace
