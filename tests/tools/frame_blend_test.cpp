// Frame blending: the per-byte average, priming, size changes, the holding
// entry and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "tools/alloc_double.h"
#include "tools/korvex_frame_blend.h"

namespace {

// Owns one FrameBlend for the length of a test, so each test starts with nothing stored. The
// wrappers take strides in pixels, and the blend functions take bytes, hence the factor of 4.
struct Blend {
  FrameBlend *b = korvex_frame_blend_create();
  ~Blend() { korvex_frame_blend_destroy(b); }
  // A stride_px of 0 means rows without padding. The frame is blended in place, so a test that
  // needs the input afterwards has to copy it first.
  int apply(std::vector<uint32_t> &f, int w, int h, int stride_px = 0) {
    return korvex_frame_blend_apply(b, f.data(), w, h, (stride_px ? stride_px : w) * 4);
  }
  int hold(std::vector<uint32_t> &f, int w, int h) { return korvex_frame_blend_apply_holding(b, f.data(), w, h, w * 4); }
  int apply_holding_padded(std::vector<uint32_t> &f, int w, int h, int stride_px) {
    return korvex_frame_blend_apply_holding(b, f.data(), w, h, stride_px * 4);
  }
};

TEST(FrameBlend, AveragesEachByteRoundingDown) {
  Blend blend;
  ASSERT_NE(blend.b, nullptr);
  // Bytes (0, 0, 0, 255) and (255, 0, 255, 0), lowest byte first.
  std::vector<uint32_t> first = {0xFF000000, 0x01020304, 0xFFFFFFFF};
  // In the second pixel the lowest bytes are 4 and 5, and (4 + 5) >> 1 gives 4, which shows the
  // rounding down.
  std::vector<uint32_t> second = {0x00FF00FF, 0x02030405, 0x00000000};
  EXPECT_EQ(blend.apply(first, 3, 1), 0);
  EXPECT_EQ(first[0], 0xFF000000u) << "the first frame passes unchanged";
  EXPECT_EQ(blend.apply(second, 3, 1), 1);
  EXPECT_EQ(second[0], 0x7F7F007Fu) << "(127, 0, 127, 127)";
  EXPECT_EQ(second[1], 0x01020304u);
  EXPECT_EQ(second[2], 0x7F7F7F7Fu);
  // The store holds the incoming frame, not the blended one.
  std::vector<uint32_t> again = {0x00FF00FF, 0x02030405, 0x00000000};
  // Averaging equal bytes gives the same bytes. Had the blended frame been stored, the lowest byte
  // would come out as (255 + 127) >> 1 = 191.
  EXPECT_EQ(blend.apply(again, 3, 1), 1);
  EXPECT_EQ(again, (std::vector<uint32_t>{0x00FF00FF, 0x02030405, 0x00000000})) << "the same frame twice";
}

// Per byte (a + b) >> 1, independently of the word trick.
uint32_t byte_mean(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  // The sum of two bytes can reach 510, which needs nine bits. Each sum is halved before it is
  // shifted back, so no carry reaches the next byte.
  for (int sh = 0; sh < 32; sh += 8) out |= (((a >> sh & 0xFF) + (b >> sh & 0xFF)) >> 1) << sh;
  return out;
}

TEST(FrameBlend, WholeRowsOfOddWidthMatchTheByteMean) {
  // 7 pixels a row, 9 apart: four at once, three one by one, two of padding.
  constexpr int w = 7, h = 3, stride = 9;
  // A fixed seed gives the same pixels on every run, and the unsigned multiplication wraps by
  // definition.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<uint32_t> f1(stride * h), f2(stride * h), f3(stride * h);
  for (auto *f : {&f1, &f2, &f3})
    for (uint32_t &p : *f) p = next();
  // The calls overwrite f2 and f3, so their inputs are copied beforehand.
  const std::vector<uint32_t> in2 = f2, in3 = f3;
  Blend blend;
  blend.apply(f1, w, h, stride);
  // This copy can wait until after the call because a priming frame passes unchanged.
  const std::vector<uint32_t> in1 = f1;
  ASSERT_EQ(blend.apply(f2, w, h, stride), 1);
  ASSERT_EQ(blend.apply_holding_padded(f3, w, h, stride), 1);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < stride; x++) {
      const size_t i = (size_t)y * stride + x;
      if (x >= w) {
        EXPECT_EQ(f2[i], in2[i]) << "padding";
        continue;
      }
      EXPECT_EQ(f2[i], byte_mean(in2[i], in1[i])) << x << "," << y;
      EXPECT_EQ(f3[i], byte_mean(in3[i], in2[i])) << "held against the stored second frame, " << x << "," << y;
    }
}

TEST(FrameBlend, SizeChangesResetAndRowPadding) {
  Blend blend;
  std::vector<uint32_t> a(4, 0x00000000);
  blend.apply(a, 2, 2);
  std::vector<uint32_t> wide(6, 0x40404040);
  EXPECT_EQ(blend.apply(wide, 3, 2), 0);
  EXPECT_EQ(wide[0], 0x40404040u) << "a new size is stored unchanged";
  // 0x40 averaged with 0 gives 0x20, so the frame that brought the new size was also stored.
  std::vector<uint32_t> wide2(6, 0x00000000);
  EXPECT_EQ(blend.apply(wide2, 3, 2), 1);
  EXPECT_EQ(wide2[5], 0x20202020u);
  korvex_frame_blend_reset(blend.b);
  std::vector<uint32_t> after_reset(6, 0x10101010);
  // Without the reset this frame would have been blended with the stored black one and come out as
  // 0x08.
  EXPECT_EQ(blend.apply(after_reset, 3, 2), 0);
  EXPECT_EQ(after_reset[0], 0x10101010u);

  // Rows with padding: only width pixels of each row are read and written.
  Blend padded;
  // The third pixel of each row is padding. The others average to (2 + 0) >> 1 = 1 and (4 + 8) >>
  // 1 = 6, while 0xCC and 0xDD stay.
  std::vector<uint32_t> p1 = {2, 2, 0xAA, 4, 4, 0xBB}, p2 = {0, 0, 0xCC, 8, 8, 0xDD};
  padded.apply(p1, 2, 2, 3);
  EXPECT_EQ(padded.apply(p2, 2, 2, 3), 1);
  EXPECT_EQ(p2, (std::vector<uint32_t>{1, 1, 0xCC, 6, 6, 0xDD}));
}

TEST(FrameBlend, HoldingBlendsWithoutStoring) {
  Blend blend;
  std::vector<uint32_t> f(2, 0x80808080);
  EXPECT_EQ(blend.hold(f, 2, 1), 0) << "nothing stored yet";
  EXPECT_EQ(f[0], 0x80808080u);
  EXPECT_EQ(blend.hold(f, 2, 1), 0) << "a holding call never primes";
  std::vector<uint32_t> stored(2, 0x00000000);
  EXPECT_EQ(blend.apply(stored, 2, 1), 0);
  // Two different levels in a row show that the first call stored nothing: 0xFE gives 0x7F against
  // black, but would give 0xBF against a stored 0x80.
  for (uint32_t v : {0x80808080u, 0xFEFEFEFEu}) {
    std::vector<uint32_t> g(2, v);
    EXPECT_EQ(blend.hold(g, 2, 1), 1);
    EXPECT_EQ(g[1], (v >> 1) & 0x7F7F7F7Fu) << "blended with the same stored black frame";
  }
  // A holding call at a new size only resizes the store.
  std::vector<uint32_t> other(3, 0x12345678);
  EXPECT_EQ(blend.hold(other, 3, 1), 0);
  EXPECT_EQ(other[0], 0x12345678u);
  std::vector<uint32_t> next(3, 0x20202020);
  EXPECT_EQ(blend.apply(next, 3, 1), 0) << "unprimed after the size change";
}

TEST(FrameBlend, RefusalsAndAFailedEnlargement) {
  Blend blend;
  std::vector<uint32_t> f(4, 7);
  EXPECT_EQ(korvex_frame_blend_apply(nullptr, f.data(), 2, 2, 8), 0);
  EXPECT_EQ(korvex_frame_blend_apply(blend.b, nullptr, 2, 2, 8), 0);
  EXPECT_EQ(korvex_frame_blend_apply(blend.b, f.data(), 2, 0, 8), 0);
  // Two pixels need 8 bytes, so a stride of 7 is too short.
  EXPECT_EQ(korvex_frame_blend_apply(blend.b, f.data(), 2, 2, 7), 0);
  EXPECT_EQ(korvex_frame_blend_apply_holding(blend.b, f.data(), -2, 2, 8), 0);
  // Still null, so the refused calls did not allocate a store either.
  EXPECT_EQ(blend.b->previous, nullptr);
  korvex_frame_blend_reset(nullptr);
  korvex_frame_blend_destroy(nullptr);

  // The frame f already exists, so the armed failure falls on the store that apply needs for its
  // first frame.
  alloc_double::fail_nth(0);
  EXPECT_EQ(blend.apply(f, 2, 2), 0);
  alloc_double::fail_nth(-1);
  EXPECT_EQ(blend.b->previous, nullptr);
  EXPECT_EQ(blend.b->primed, 0);
  // The retry allocates and primes, so it returns 0. The next frame then averages 7 and 9 to 8.
  EXPECT_EQ(blend.apply(f, 2, 2), 0);
  std::vector<uint32_t> g(4, 9);
  EXPECT_EQ(blend.apply(g, 2, 2), 1);
  EXPECT_EQ(g[0], 8u);
}

}  // namespace
