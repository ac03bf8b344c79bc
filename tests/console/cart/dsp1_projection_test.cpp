// The view set-up, point projection and raster-line commands of the
// firmware-free DSP-1 engine, checked against the geometry they describe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "console/cart/dsp1_hle.h"

namespace {

struct View {
  int16_t fx = 0x0800, fy = 0x0C00, fz = 0;  // view centre
  int16_t dist = 0x0180;                     // centre to projection centre
  int16_t screen = 0x0100;                   // screen distance
  int16_t turn = 0, tilt = 0x2800;
};

class Projection : public ::testing::Test {
 protected:
  bool setup(const View &v, int16_t *out = nullptr) {
    int16_t in[7] = {v.fx, v.fy, v.fz, v.dist, v.screen, v.turn, v.tilt};
    int16_t o[4];
    int n = 0;
    bool ok = dsp1_hle_execute_state(&st_, 0x02, in, 7, out ? out : o, 4, &n);
    if (ok) {
      EXPECT_EQ(n, 4);
    }
    return ok;
  }
  std::vector<int16_t> project(int x, int y, int z) {
    int16_t in[3] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
    int16_t o[4];
    int n = 0;
    EXPECT_TRUE(dsp1_hle_execute_state(&st_, 0x06, in, 3, o, 4, &n));
    EXPECT_EQ(n, 3);
    return {o[0], o[1], o[2]};
  }
  std::vector<int16_t> raster(int line) {
    int16_t in[1] = {static_cast<int16_t>(line)};
    int16_t o[4];
    int n = 0;
    EXPECT_TRUE(dsp1_hle_execute_state(&st_, 0x0A, in, 1, o, 4, &n));
    EXPECT_EQ(n, 4);
    return {o[0], o[1], o[2], o[3]};
  }
  Dsp1HleState st_ = {};
};

TEST_F(Projection, TiltMustStayWithinAnEighthTurnAndAQuarter) {
  struct Case {
    int16_t tilt;
    bool accepted;
  };
  const Case cases[] = {
      {0x3800, true},  {0x3801, false}, {static_cast<int16_t>(0xC800), true},
      {static_cast<int16_t>(0xC7FF), false}, {0, true}, {0x4000, false},
      {static_cast<int16_t>(0x8080), false},
  };
  for (const Case &c : cases) {
    View v;
    v.tilt = c.tilt;
    EXPECT_EQ(setup(v), c.accepted) << std::hex << c.tilt;
    EXPECT_EQ(st_.valid, c.accepted ? 1 : 0) << std::hex << c.tilt;
  }
}

TEST_F(Projection, RejectedSetUpLeavesNoView) {
  View v;
  ASSERT_TRUE(setup(v));
  v.tilt = 0x3801;
  EXPECT_FALSE(setup(v));
  int16_t in[3] = {0, 0, 0}, out[4];
  int n;
  EXPECT_FALSE(dsp1_hle_execute_state(&st_, 0x06, in, 3, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute_state(&st_, 0x0A, in, 1, out, 4, &n));
}

TEST_F(Projection, UntiltedViewNeedsNoCentreCorrection) {
  struct Case {
    int16_t fx, fy, screen, turn;
    int16_t o1;
  };
  const Case cases[] = {
      {0x0800, 0x0C00, 0x0100, 0, static_cast<int16_t>(0x8001)},
      {-1234, 4321, 2, 0x1234, static_cast<int16_t>(0x8001)},
      {100, -100, 0x7FFF, static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8001)},
      {0x0800, 0x0C00, 1, 0x4000, 0},
  };
  for (const Case &c : cases) {
    View v;
    v.fx = c.fx;
    v.fy = c.fy;
    v.screen = c.screen;
    v.turn = c.turn;
    v.tilt = 0;
    int16_t out[4] = {1, 1, 1, 1};
    ASSERT_TRUE(setup(v, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], c.o1) << "screen " << c.screen;
    EXPECT_EQ(out[2], c.fx);
    EXPECT_EQ(out[3], c.fy);
  }
}

TEST_F(Projection, CorrectedCentreIsTheGroundPointOfTheView) {
  // The centre results (O2, O3) are where the view axis through the
  // projection centre meets the ground: for a view centre on the ground
  // that is the view centre itself, though the projection centre lies
  // `dist` along the tilted normal.
  for (int16_t turn : {0, 0x1000, 0x4000, -0x3000}) {
    for (int16_t tilt : {0x0800, 0x2000, 0x3800}) {
      View v;
      v.turn = turn;
      v.tilt = tilt;
      int16_t out[4];
      ASSERT_TRUE(setup(v, out));
      EXPECT_LE(std::abs(out[2] - v.fx), 8) << std::hex << turn << " " << tilt;
      EXPECT_LE(std::abs(out[3] - v.fy), 8) << std::hex << turn << " " << tilt;
    }
  }
  // Raised above the ground, the ground point lies z * tan(tilt) behind.
  View v;
  v.fz = 100;
  v.tilt = 0x2000;  // 45 degrees
  int16_t out[4];
  ASSERT_TRUE(setup(v, out));
  EXPECT_EQ(out[2], v.fx);
  EXPECT_LE(std::abs(out[3] - (v.fy - 100)), 4);
}

TEST_F(Projection, ViewCentreProjectsToTheScreenCentre) {
  for (int16_t turn : {0, 0x1000, 0x4000, -0x3000, 0x7F00}) {
    for (int16_t tilt : {0x0800, 0x2000, 0x3800}) {
      View v;
      v.turn = turn;
      v.tilt = tilt;
      ASSERT_TRUE(setup(v));
      std::vector<int16_t> p = project(v.fx, v.fy, v.fz);
      EXPECT_LE(std::abs(p[0]), 1) << std::hex << turn << " " << tilt;
      EXPECT_LE(std::abs(p[1]), 1) << std::hex << turn << " " << tilt;
      EXPECT_GT(p[2], 0);
    }
  }
}

TEST_F(Projection, SideOffsetsLandLeftAndRight) {
  View v;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> right = project(v.fx + 50, v.fy, v.fz);
  std::vector<int16_t> left = project(v.fx - 50, v.fy, v.fz);
  EXPECT_GT(right[0], 10);
  EXPECT_LT(left[0], -10);
  EXPECT_LE(std::abs(right[0] + left[0]), 1);
  EXPECT_EQ(right[1], 0);
  EXPECT_EQ(left[1], 0);
  // Farther along the view direction lies higher on the screen and, past
  // the centre, gets a larger scale word.
  std::vector<int16_t> near_pt = project(v.fx, v.fy + 50, v.fz);
  std::vector<int16_t> far_pt = project(v.fx, v.fy + 200, v.fz);
  EXPECT_GT(far_pt[1], near_pt[1]);
  EXPECT_GT(near_pt[1], 0);
  EXPECT_GT(far_pt[2], near_pt[2]);
}

TEST_F(Projection, PinholeLawForScaleAndOffset) {
  // A point at depth `dist` in front of the projection centre appears with
  // scale 256 * screen / dist, and a sideways offset o at o * screen / dist.
  struct Case {
    int16_t screen, dist;
  };
  const Case cases[] = {{0x40, 0x100}, {0x80, 0x180}, {0x100, 0x180}, {0x100, 0x200},
                        {0x100, 0x400}, {0x200, 0x400}, {0x80, 0x380}};
  for (const Case &c : cases) {
    for (int16_t tilt : {0x1000, 0x2000, 0x3000}) {
      View v;
      v.screen = c.screen;
      v.dist = c.dist;
      v.tilt = tilt;
      ASSERT_TRUE(setup(v));
      const double ratio = double(c.screen) / c.dist;
      std::vector<int16_t> centre = project(v.fx, v.fy, v.fz);
      EXPECT_NEAR(centre[2], 256 * ratio, 2) << c.screen << "/" << c.dist << " tilt " << tilt;
      std::vector<int16_t> side = project(v.fx + 64, v.fy, v.fz);
      EXPECT_NEAR(side[0], 64 * ratio, 2) << c.screen << "/" << c.dist << " tilt " << tilt;
      EXPECT_NEAR(side[2], 256 * ratio, 2) << c.screen << "/" << c.dist << " tilt " << tilt;
    }
  }
}

TEST_F(Projection, QuarterTurnSwapsTheScreenAxes) {
  View v;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> along_x = project(v.fx + 50, v.fy, v.fz);
  v.turn = 0x4000;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> along_y = project(v.fx, v.fy + 50, v.fz);
  EXPECT_LE(std::abs(along_y[0] - along_x[0]), 1);
  EXPECT_LE(std::abs(along_y[1] - along_x[1]), 1);
  EXPECT_LE(std::abs(along_y[2] - along_x[2]), 1);
}

TEST_F(Projection, RasterLinesShrinkTowardsTheBottom) {
  View v;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> prev = raster(-40);
  for (int line = -39; line <= 120; ++line) {
    std::vector<int16_t> r = raster(line);
    // Turn 0: no rotation terms, the two scale terms fall line by line.
    EXPECT_EQ(r[1], 0) << line;
    EXPECT_EQ(r[2], 0) << line;
    EXPECT_GT(r[0], 0) << line;
    EXPECT_GT(r[3], r[0]) << line;  // the tilt stretches the vertical term
    EXPECT_LE(r[0], prev[0]) << line;
    EXPECT_LE(r[3], prev[3]) << line;
    prev = r;
  }
}

TEST_F(Projection, RasterRotatesWithTheTurn) {
  View v;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> straight = raster(20);
  v.turn = 0x4000;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> turned = raster(20);
  EXPECT_EQ(turned[0], 0);
  EXPECT_EQ(turned[3], 0);
  EXPECT_LE(std::abs(turned[2] - straight[0]), 1);
  EXPECT_LE(std::abs(turned[1] + straight[3]), 1);
}

TEST_F(Projection, RasterAboveTheHorizonSaturates) {
  // At the steepest tilt a line far above the view centre has a negative
  // depth; the words saturate rather than wrap.
  View v;
  v.tilt = 0x3800;
  ASSERT_TRUE(setup(v));
  std::vector<int16_t> r = raster(-50);
  EXPECT_LT(r[0], 0);
  EXPECT_EQ(r[3], -0x7FFF);
}

}  // namespace
