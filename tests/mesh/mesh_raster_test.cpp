// The triangle rasteriser on planes of its own: coverage rules, culling,
// depth, perspective correction, texel addressing and filtering, the
// colour combine, the alpha gate and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_internal.h"

namespace {

// Runs raster_triangle on small planes owned by the test and reads back single samples. The vertex
// helper takes plane coordinates and a depth and stores the attributes already divided by that
// depth, as the rasteriser expects. Planes holds the depth, colour and coverage arrays and points
// the context at them, so each test sets parameters, draws and looks at chosen samples. Most
// expected values are worked out from coverage, depth, texel and colour rules in the tests
// themselves.
HostMeshRasterVertex rv(float x, float y, float z, float s = 0, float t = 0, float r = 1, float g = 1, float b = 1,
                        float a = 1) {
  HostMeshRasterVertex v;
  v.view[0] = x;
  v.view[1] = y;
  v.view[2] = z;
  v.x = x;
  v.y = y;
  // 1/z and attribute/z vary linearly across the plane, so the rasteriser can interpolate them and
  // divide afterwards. At z = 2, s = 4 is stored as 2 beside w = 0.5, and 2 / 0.5 gives 4 again.
  v.w = 1.0f / z;
  v.st_w[0] = s * v.w;
  v.st_w[1] = t * v.w;
  const float c[4] = {r, g, b, a};
  for (int k = 0; k < 4; k++) v.colour_w[k] = c[k] * v.w;
  return v;
}

// Colours are given as red, green, blue, alpha from the top byte down, so 0x336699FF becomes 0x33,
// 0x66, 0x99, 0xFF. The colour plane puts alpha on top instead, and pure red reads 0xFF0000FF here
// but 0xFFFF0000 there.
HostMeshMaterial material(uint32_t flags, int32_t texture = -1, uint32_t primary = 0xFFFFFFFFu,
                          uint32_t secondary = 0xFFFFFFFFu) {
  HostMeshMaterial m;
  m.flags = flags;
  m.texture = texture;
  for (int k = 0; k < 4; k++) {
    m.primary_colour[k] = (uint8_t)(primary >> (24 - 8 * k));
    m.secondary_colour[k] = (uint8_t)(secondary >> (24 - 8 * k));
  }
  return m;
}

// The context points into the members of this same object. A copy would still draw into the first
// object's planes, and resizing the vectors would leave the pointers dangling.
struct Planes {
  HostMeshRasterContext ctx;
  std::vector<float> depth;
  std::vector<uint32_t> colour;
  std::vector<uint8_t> coverage;
  HostMeshDrawStats stats;
  HostMesh mesh;
  HostMeshTexture texture;
  std::vector<uint32_t> texels;

  // Infinite depth marks an empty sample, so anything at a finite distance passes the first depth
  // test.
  Planes(int sw, int sh) : depth((size_t)sw * sh, INFINITY), colour((size_t)sw * sh, 0), coverage((size_t)sw * sh, 0) {
    // Zeroed, so the mesh has no textures until give_texture is called.
    memset(&mesh, 0, sizeof(mesh));
    host_mesh_draw_params_init(&ctx.params);
    ctx.params.mesh = &mesh;
    // One sample per pixel and a region starting at 0 make plane coordinates equal vertex
    // coordinates, with the centre of sample (i, j) at (i + 0.5, j + 0.5).
    ctx.supersample = 1;
    ctx.region_left = ctx.region_top = 0;
    ctx.sw = sw;
    ctx.sh = sh;
    ctx.depth = depth.data();
    ctx.colour = colour.data();
    ctx.coverage = coverage.data();
    host_mesh_stats_reset(&stats);
  }
  // An 8 x 8 texture of random opaque texels.
  void give_texture(uint8_t wrap_s = 0, uint8_t wrap_t = 0) {
    texels.resize(64);
    std::mt19937 rng(11);
    for (uint32_t &t : texels) t = 0xFF000000u | (rng() & 0xFFFFFF);
    // Takes the address after the resize; resizing again could move the texels and leave this
    // pointer stale.
    texture = {8, 8, wrap_s, wrap_t, 0, 0, texels.data()};
    mesh.textures = &texture;
    mesh.texture_count = 1;
  }
  void tri(const HostMeshMaterial &m, const HostMeshRasterVertex &a, const HostMeshRasterVertex &b,
           const HostMeshRasterVertex &c) {
    raster_triangle(&ctx, &m, &a, &b, &c, &stats);
  }
  size_t idx(int i, int j) const { return (size_t)j * ctx.sw + i; }
  uint32_t at(int i, int j) const { return colour[idx(i, j)]; }
  // Coverage has its own plane, so a sample can be told apart as written even where its colour
  // could be 0.
  bool covered(int i, int j) const { return coverage[idx(i, j)] != 0; }
  int covered_count() const {
    int n = 0;
    for (uint8_t c : coverage) n += c != 0;
    return n;
  }
  // Red is in bits 16 to 23, so channel 0 shifts by 16, green by 8 and blue by 0.
  int channel(int i, int j, int c) const { return (int)((at(i, j) >> (16 - 8 * c)) & 0xFF); }  // 0 r, 1 g, 2 b
  int alpha(int i, int j) const { return (int)(at(i, j) >> 24); }
};

// With no shade bit the base colour is white, so the result is the primary colour itself.
const HostMeshMaterial kRed = material(kHostMeshPrimaryRgb, -1, 0xFF0000FFu);
const HostMeshMaterial kGreen = material(kHostMeshPrimaryRgb, -1, 0x00FF00FFu);

TEST(MeshRaster, SharedEdgeThroughSampleCentresBelongsToBothTriangles) {
  // The diagonal x + y = 4 runs through the centres (0.5, 3.5), (1.5, 2.5),
  // (2.5, 1.5) and (3.5, 0.5).
  const HostMeshRasterVertex a = rv(0, 0, 1), b = rv(4, 0, 1), c = rv(0, 4, 1), d = rv(4, 4, 1);
  // Both drawing orders are tried, so the result on the diagonal can be put down to order and not
  // to either triangle.
  for (int later = 0; later < 2; later++) {
    Planes p(4, 4);
    if (later == 0) {
      p.tri(kGreen, b, d, c);
      p.tri(kRed, a, b, c);
    } else {
      p.tri(kRed, a, b, c);
      p.tri(kGreen, b, d, c);
    }
    // Each triangle covers 10 samples and they share the 4 on the diagonal: 10 + 10 - 4 = 16.
    EXPECT_EQ(p.covered_count(), 16) << "no gap";
    for (int i = 0; i < 4; i++) {
      const uint32_t want = later == 0 ? 0xFFFF0000u : 0xFF00FF00u;
      EXPECT_EQ(p.at(i, 3 - i), want) << "the later triangle wins at equal depth, sample " << i;
    }
    EXPECT_EQ(p.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(p.at(3, 3), 0xFF00FF00u);
  }
  // Each alone covers the diagonal.
  Planes lone(4, 4);
  lone.tri(kGreen, b, d, c);
  for (int i = 0; i < 4; i++) EXPECT_TRUE(lone.covered(i, 3 - i));
  EXPECT_FALSE(lone.covered(0, 0));
  // Sample (i, j) belongs to this triangle when i + j is at least 3: the 4 on the diagonal and 6
  // beyond it.
  EXPECT_EQ(lone.covered_count(), 10);
}

TEST(MeshRaster, FacingCullingAndEmptyTriangles) {
  const HostMeshRasterVertex a = rv(0, 0, 1), b = rv(4, 0, 1), c = rv(0, 4, 1);
  struct Case {
    uint32_t cull;
    int flip;
    bool swapped;  // b and c swapped: the other winding
    bool drawn;
  };
  // The order a, b, c counts as a back face while flip is 0, and either swapping two corners or
  // setting flip turns it into a front face. Doing both gives a back face again. With both cull
  // bits set nothing is drawn, whichever way it faces.
  const Case cases[] = {
      {0, 0, false, true},
      {0, 0, true, true},
      {kHostMeshCullBack, 0, false, false},
      {kHostMeshCullBack, 0, true, true},
      {kHostMeshCullBack, 1, false, true},
      {kHostMeshCullBack, 1, true, false},
      {kHostMeshCullFront, 0, false, true},
      {kHostMeshCullFront, 0, true, false},
      {kHostMeshCullFront, 1, false, false},
      {kHostMeshCullBack | kHostMeshCullFront, 0, false, false},
      {kHostMeshCullBack | kHostMeshCullFront, 1, true, false},
  };
  for (const Case &k : cases) {
    Planes p(4, 4);
    p.ctx.params.flip_winding = k.flip;
    const HostMeshMaterial m = material(k.cull);
    if (k.swapped)
      p.tri(m, a, c, b);
    else
      p.tri(m, a, b, c);
    EXPECT_EQ(p.covered_count() > 0, k.drawn) << k.cull << " flip " << k.flip << " swapped " << k.swapped;
    // The counter leaves out culled triangles, and below also those that are empty, outside the
    // planes or not finite.
    EXPECT_EQ(p.stats.triangles_rasterised, k.drawn ? 1 : 0);
  }
  Planes p(4, 4);
  p.tri(material(0), a, b, rv(8, 0, 1));           // zero area
  p.tri(material(0), a, rv(1, 1, 1), rv(2, 2, 1));  // collinear
  p.tri(material(0), rv(10, 10, 1), rv(14, 10, 1), rv(10, 14, 1));  // outside the planes
  // A NaN makes ordinary comparisons false, so a test written as "skip if the area is zero" would
  // let this corner through.
  p.tri(material(0), a, b, rv(0, NAN, 1));
  EXPECT_EQ(p.stats.triangles_rasterised, 0);
  EXPECT_EQ(p.covered_count(), 0);
}

TEST(MeshRaster, NearerSamplesWinAndDepthFlagsAreObeyed) {
  const HostMeshRasterVertex n[3] = {rv(0, 0, 2), rv(4, 0, 2), rv(0, 4, 2)};
  const HostMeshRasterVertex f[3] = {rv(0, 0, 5), rv(4, 0, 5), rv(0, 4, 5)};
  // Near first and then far first: the red triangle at depth 2 must win both times.
  for (int order = 0; order < 2; order++) {
    Planes p(4, 4);
    if (order == 0) {
      p.tri(kRed, n[0], n[1], n[2]);
      p.tri(kGreen, f[0], f[1], f[2]);
    } else {
      p.tri(kGreen, f[0], f[1], f[2]);
      p.tri(kRed, n[0], n[1], n[2]);
    }
    EXPECT_EQ(p.at(1, 1), 0xFFFF0000u) << order;
    // The plane stores the distance itself, 2, and not its reciprocal.
    EXPECT_FLOAT_EQ(p.depth[p.idx(1, 1)], 2.0f);
  }
  Planes p(4, 4);
  p.tri(kRed, n[0], n[1], n[2]);
  p.tri(material(kHostMeshPrimaryRgb | kHostMeshNoDepthTest | kHostMeshNoDepthWrite, -1, 0x00FF00FFu), f[0], f[1],
        f[2]);
  EXPECT_EQ(p.at(1, 1), 0xFF00FF00u);  // drawn behind, depth kept
  EXPECT_FLOAT_EQ(p.depth[p.idx(1, 1)], 2.0f);
  // Without the depth test but with writing on, the farther 5 replaces the nearer 2.
  p.tri(material(kHostMeshPrimaryRgb | kHostMeshNoDepthTest, -1, 0x0000FFFFu), f[0], f[1], f[2]);
  EXPECT_FLOAT_EQ(p.depth[p.idx(1, 1)], 5.0f);
}

TEST(MeshRaster, AttributesArePerspectiveCorrect) {
  // Corners at depths 1, 3 and 9 with pure red, green and blue shade.
  const float X[3] = {2, 60, 10}, Y[3] = {3, 20, 62}, Z[3] = {1, 3, 9};
  Planes p(64, 64);
  p.tri(material(kHostMeshShade), rv(X[0], Y[0], Z[0], 0, 0, 1, 0, 0), rv(X[1], Y[1], Z[1], 0, 0, 0, 1, 0),
        rv(X[2], Y[2], Z[2], 0, 0, 0, 0, 1));
  // Twice the signed area: 58 * 59 - 17 * 8 = 3286. Dividing by it makes the weights below
  // positive inside the triangle for either winding.
  const double area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  int checked = 0, far_from_affine = 0;
  for (int j = 0; j < 64; j++) {
    for (int i = 0; i < 64; i++) {
      const double px = i + 0.5, py = j + 0.5;
      double l[3];
      for (int k = 0; k < 3; k++) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        // The weight of corner k comes from the edge between the other two corners. It is 1 at the
        // corner and 0 on that edge, and the three weights add up to 1.
        l[k] = ((X[b] - X[a]) * (py - Y[a]) - (Y[b] - Y[a]) * (px - X[a])) / area;
      }
      const double margin = 1e-3;
      if (l[0] < -margin || l[1] < -margin || l[2] < -margin) {
        EXPECT_FALSE(p.covered(i, j)) << i << "," << j;
        continue;
      }
      // Rounding may put a sample this near an edge on either side, so neither answer is demanded.
      if (l[0] < margin || l[1] < margin || l[2] < margin) continue;  // too close to an edge to call
      ASSERT_TRUE(p.covered(i, j)) << i << "," << j;
      // The interpolated 1/z. With all weights at 1/3 it is (1 + 1/3 + 1/9) / 3 = 13/27, a depth
      // of about 2.08.
      const double w = l[0] / Z[0] + l[1] / Z[1] + l[2] / Z[2];
      for (int c = 0; c < 3; c++) {
        // For equal weights, red is (1/3) / (13/27) = 9/13, or about 177. Plain interpolation
        // would give 85, which is the difference counted on the line after the check.
        const double want = l[c] / Z[c] / w * 255.0;
        EXPECT_NEAR(p.channel(i, j, c), want, 1.0) << i << "," << j << " channel " << c;
        if (std::fabs(want - l[c] * 255.0) > 20) far_from_affine++;
      }
      // The tolerance grows with the depth, so it is a relative one of 1e-4.
      EXPECT_NEAR(p.depth[p.idx(i, j)], 1.0 / w, 1e-4 / w);
      checked++;
    }
  }
  // The triangle covers about 1643 samples. This guards against a loop that skips nearly
  // everything and passes for that reason.
  EXPECT_GT(checked, 1000);
  EXPECT_GT(far_from_affine, 500) << "the depths must make plain screen-space interpolation visibly wrong";
}

TEST(MeshRaster, TexelAddressing) {
  uint32_t row[8], column[8];
  // Each texel holds its own index, so the value read back is the address that was used.
  for (uint32_t i = 0; i < 8; i++) row[i] = column[i] = i;
  struct Case {
    int mode, mask, coordinate, want;
  };
  // Mode 0 repeats, 1 mirrors and 2 clamps. A non-zero mask sets the period to 2^mask, and 0 uses
  // the texture size. Repeat with mask 2 takes 5 to 5 mod 4 = 1, while mirror takes it to 7 - 5 =
  // 2. With mask 4 the period of 16 exceeds the 8 texels, so 10 stays 10 and is then held at 7.
  // Negative coordinates wrap upwards: -9 gives 7.
  const Case cases[] = {
      {1, 0, 8, 7},  {1, 0, 9, 6},   {1, 0, -1, 0},  {1, 0, 15, 0}, {1, 0, 16, 0}, {1, 0, 3, 3}, {1, 2, 5, 2},
      {2, 0, -5, 0}, {2, 0, 100, 7}, {2, 3, 4, 4},   {0, 0, -1, 7}, {0, 0, 8, 0},  {0, 0, -9, 7},
      {0, 2, 5, 1},  {0, 2, -1, 3},  {0, 4, 10, 7},  {1, 4, 20, 7}, {1, 4, 17, 7}, {0, 0, 1 << 30, 0},
      {3, 0, -1, 7},  // codes above 2 repeat
  };
  for (const Case &c : cases) {
    EXPECT_EQ(texel(8, 1, c.mode, 0, c.mask, 0, row, c.coordinate, 0), (uint32_t)c.want)
        << "s: mode " << c.mode << " mask " << c.mask << " coordinate " << c.coordinate;
    // The s coordinate 5 is clamped to the single column, so t alone decides the result.
    EXPECT_EQ(texel(1, 8, 2, c.mode, 0, c.mask, column, 5, c.coordinate), (uint32_t)c.want)
        << "t: mode " << c.mode << " mask " << c.mask << " coordinate " << c.coordinate;
  }
  // Word t * width + s.
  uint32_t grid[12];
  for (uint32_t i = 0; i < 12; i++) grid[i] = i;
  EXPECT_EQ(texel(4, 3, 0, 0, 0, 0, grid, 1, 2), 9u);
  // Mirroring takes s = -2 to 1 and repeating takes t = -1 to 2, so the two axes use their own
  // modes.
  EXPECT_EQ(texel(4, 3, 1, 0, 0, 0, grid, -2, -1), 1u + 4 * 2);
}

TEST(MeshRaster, NearestAndBilinearSampling) {
  const HostMeshMaterial nearest = material(kHostMeshTextured, 0), bilinear = material(kHostMeshTextured | kHostMeshBilinear, 0);
  // All corners have the same s and t at the same depth, so every covered sample reads the same
  // point and the tests can look at whichever they like.
  auto draw = [](Planes &p, const HostMeshMaterial &m, float s, float t) {
    p.tri(m, rv(0, 0, 1, s, t), rv(4, 0, 1, s, t), rv(0, 4, 1, s, t));
  };
  {
    Planes p(4, 4);
    p.give_texture();
    // Texel centres lie at half units. Exactly on one, the neighbours have weight 0 and the texel
    // comes back unchanged.
    draw(p, bilinear, 3.5f, 4.5f);  // the centre of texel (3, 4)
    EXPECT_EQ(p.at(0, 0), p.texels[4 * 8 + 3]);
  }
  {
    Planes p(4, 4);
    p.give_texture();
    // Nearest rounds down: 3.99 still reads column 3, and 4.0 is already row 4.
    draw(p, nearest, 3.99f, 4.0f);
    EXPECT_EQ(p.at(1, 1), p.texels[4 * 8 + 3]);
  }
  {
    // Halfway between texels (3, 4) and (4, 4).
    Planes p(4, 4);
    p.give_texture();
    draw(p, bilinear, 4.0f, 4.5f);
    const uint32_t l = p.texels[4 * 8 + 3], r = p.texels[4 * 8 + 4];
    for (int c = 0; c < 3; c++) {
      const double want = (((l >> (16 - 8 * c)) & 0xFF) + ((r >> (16 - 8 * c)) & 0xFF)) / 2.0;
      EXPECT_NEAR(p.channel(0, 0, c), want, 0.5) << c;
    }
  }
  {
    // At s = 0.25 the left neighbour comes through the addressing: column
    // -1 is column 7 under repeat and column 0 under clamp.
    for (uint8_t wrap : {0, 2}) {
      Planes p(4, 4);
      p.give_texture(wrap, 2);
      draw(p, bilinear, 0.25f, 0.5f);
      const uint32_t self = p.texels[0], left = p.texels[wrap == 0 ? 7 : 0];
      for (int c = 0; c < 3; c++) {
        // Measured from texel centres, s is 0.25 - 0.5 = -0.25. That lies between columns -1 and
        // 0, three quarters of the way to column 0. t = 0.5 is a row centre, so no second row
        // mixes in.
        const double want = 0.75 * ((self >> (16 - 8 * c)) & 0xFF) + 0.25 * ((left >> (16 - 8 * c)) & 0xFF);
        EXPECT_NEAR(p.channel(0, 0, c), want, 0.51) << "wrap " << (int)wrap << " channel " << c;
      }
    }
  }
  {
    // Textured, but with no texture: the base is white and only the
    // constant colours remain.
    Planes p(4, 4);
    p.give_texture();
    draw(p, material(kHostMeshTextured | kHostMeshPrimaryRgb, -1, 0x336699FFu), 1, 1);
    EXPECT_EQ(p.at(0, 0), 0xFF336699u);
  }
}

TEST(MeshRaster, ColourCombine) {
  // Shade (0.6, 0.4, 1.0, 0.8); primary (1.0, 0.5, 0.25, 0.5); secondary (0.2, 0.4, 0.6, 0.5).
  const float shade[4] = {0.6f, 0.4f, 1.0f, 0.8f};
  // These are the bytes of the two constants passed to material below, 0xFF804080 and 0x33669980,
  // and must be changed together with them.
  const double pri[4] = {255 / 255.0, 128 / 255.0, 64 / 255.0, 128 / 255.0};
  const double sec[4] = {51 / 255.0, 102 / 255.0, 153 / 255.0, 128 / 255.0};
  struct Case {
    const char *name;
    uint32_t flags;
    float tint[4];
    double want[4];  // red, green, blue 0-1; alpha 0-1 (stored only by blending over an empty sample)
  };
  // Worked for red: both multiplies give 0.6 * 1.0 * 0.2 = 0.12. The lerp goes from secondary to
  // primary by the shade, 0.2 + 0.8 * 0.6 = 0.68, and drops the multiplies even with their bits
  // set. Tint 2 gives 1.2, held at 1.
  const Case cases[] = {
      {"shade", kHostMeshShade, {1, 1, 1, 1}, {0.6, 0.4, 1.0, 1}},
      {"primary and secondary",
       kHostMeshShade | kHostMeshPrimaryRgb | kHostMeshSecondaryRgb,
       {1, 1, 1, 1},
       {0.6 * pri[0] * sec[0], 0.4 * pri[1] * sec[1], 1.0 * pri[2] * sec[2], 1}},
      {"lerp ignores the multiplies",
       kHostMeshShade | kHostMeshLerpColours | kHostMeshPrimaryRgb | kHostMeshSecondaryRgb,
       {1, 1, 1, 1},
       {sec[0] + (pri[0] - sec[0]) * 0.6, sec[1] + (pri[1] - sec[1]) * 0.4, sec[2] + (pri[2] - sec[2]) * 1.0, 1}},
      {"alphas multiply",
       kHostMeshShade | kHostMeshPrimaryAlpha | kHostMeshSecondaryAlpha | kHostMeshBlend,
       {1, 1, 1, 1},
       {0.6, 0.4, 1.0, 0.8 * pri[3] * sec[3]}},
      {"tint multiplies and clamps", kHostMeshShade | kHostMeshBlend, {2, 0.5f, 1, 0.5f}, {1.0, 0.2, 1.0, 0.4}},
      {"no shade bit: white", kHostMeshBlend, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    Planes p(4, 4);
    memcpy(p.ctx.params.tint, c.tint, sizeof(c.tint));
    const HostMeshMaterial m = material(c.flags, -1, 0xFF804080u, 0x33669980u);
    p.tri(m, rv(0, 0, 1, 0, 0, shade[0], shade[1], shade[2], shade[3]),
          rv(4, 0, 1, 0, 0, shade[0], shade[1], shade[2], shade[3]),
          rv(0, 4, 1, 0, 0, shade[0], shade[1], shade[2], shade[3]));
    ASSERT_TRUE(p.covered(0, 0)) << c.name;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p.channel(0, 0, k), c.want[k] * 255, 1.0) << c.name << " channel " << k;
    const bool blended = c.flags & kHostMeshBlend;
    // Without the blend bit the stored alpha is 255, whatever alpha was computed.
    EXPECT_NEAR(p.alpha(0, 0), blended ? c.want[3] * 255 : 255, 1.0) << c.name;
  }
}

TEST(MeshRaster, AlphaGateAndBlending) {
  const HostMeshRasterVertex a = rv(0, 0, 1), b = rv(4, 0, 1), c = rv(0, 4, 1);
  // Returned on the heap because the context holds pointers into the object, so it must stay where
  // it was built.
  auto one = [&](uint32_t flags, float tint_alpha, uint32_t primary = 0xFF0000FFu) {
    auto p = std::make_unique<Planes>(4, 4);
    p->ctx.params.tint[3] = tint_alpha;
    p->tri(material(kHostMeshPrimaryRgb | flags, -1, primary), a, b, c);
    return p;
  };
  // Alpha test: exactly 0.5 passes, just below does not.
  EXPECT_TRUE(one(kHostMeshAlphaTest, 0.5f)->covered(0, 0));
  EXPECT_FALSE(one(kHostMeshAlphaTest, 0.49f)->covered(0, 0));
  EXPECT_EQ(one(kHostMeshAlphaTest, 0.49f)->depth[0], INFINITY);
  // Opaque with alpha 0: nothing written, depth untouched; any alpha above
  // 0 is written opaque.
  EXPECT_FALSE(one(0, 0.0f)->covered(0, 0));
  EXPECT_EQ(one(0, 0.0f)->depth[0], INFINITY);
  // The primary's full red is stored, not a tenth of it: an opaque material uses alpha to accept
  // or drop a sample, not to scale the colour.
  EXPECT_EQ(one(0, 0.1f)->at(0, 0), 0xFFFF0000u);
  // Negative alpha: blending goes on with 0 (nothing stored, depth
  // written); alpha test and opaque skip the sample.
  auto neg = one(kHostMeshBlend, -1.0f);
  EXPECT_FALSE(neg->covered(0, 0));
  EXPECT_EQ(neg->depth[0], 1.0f);
  EXPECT_EQ(one(kHostMeshAlphaTest | kHostMeshBlend, -1.0f)->depth[0], INFINITY);
  EXPECT_EQ(one(0, -1.0f)->depth[0], INFINITY);
  // A caller's NaN alpha counts as transparent.
  EXPECT_FALSE(one(kHostMeshBlend, NAN)->covered(0, 0));

  // Blending over an empty sample keeps the colour and stores the alpha;
  // a second layer mixes with what is stored and stores it opaque.
  Planes p(4, 4);
  p.ctx.params.tint[3] = 0.5f;
  p.tri(material(kHostMeshPrimaryRgb | kHostMeshBlend, -1, 0xFF0000FFu), a, b, c);
  // 0.5 * 255 = 127.5 is stored as 0x80. Red stays at full strength and is not multiplied by
  // alpha.
  EXPECT_EQ(p.at(0, 0), 0x80FF0000u);
  p.tri(material(kHostMeshPrimaryRgb | kHostMeshBlend | kHostMeshNoDepthTest, -1, 0x0000FFFFu), a, b, c);
  // Half of the new blue plus half of the stored red gives 0x80 in each.
  EXPECT_EQ(p.at(0, 0), 0xFF800080u);
  // Additive: value * alpha + stored, capped at 1.
  p.tri(material(kHostMeshPrimaryRgb | kHostMeshAdditive | kHostMeshNoDepthTest, -1, 0xFF4000FFu), a, b, c);
  // Red is 0.5 plus the stored 0.5, capped at 0xFF. Green is 64 * 0.5 = 32, or 0x20, on top of 0,
  // and the stored blue 0x80 stays.
  EXPECT_EQ(p.at(0, 0), 0xFFFF2080u);
  // Over an empty sample additive stores like blending; an alpha byte of
  // 0 stores nothing but still writes depth.
  Planes q(4, 4);
  // 0.001 * 255 rounds to an alpha byte of 0.
  q.ctx.params.tint[3] = 0.001f;
  q.tri(material(kHostMeshPrimaryRgb | kHostMeshAdditive, -1, 0x00FF00FFu), rv(0, 0, 3), rv(4, 0, 3), rv(0, 4, 3));
  EXPECT_FALSE(q.covered(0, 0));
  EXPECT_FLOAT_EQ(q.depth[0], 3.0f);
  q.ctx.params.tint[3] = 0.25f;
  // Drawn at depth 1, in front of the 3 written by the invisible layer; at a greater depth it
  // would have been rejected.
  q.tri(material(kHostMeshPrimaryRgb | kHostMeshAdditive, -1, 0x00FF00FFu), a, b, c);
  // The sample was still empty, so full green is stored with alpha 0.25 * 255 = 63.75, rounded to
  // 0x40.
  EXPECT_EQ(q.at(0, 0), 0x4000FF00u);
}

}  // namespace
