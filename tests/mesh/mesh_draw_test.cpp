// The draw pipeline: argument checks, the drawn region and clip rectangle,
// near clipping, vertex lighting, instances, and the coverage-weighted
// resolve onto the caller's pixels.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_builder.h"
#include "mesh/host_mesh_internal.h"
#include "support/mesh_fixture.h"

using namespace testkit;

namespace {

const float kZero[3] = {0, 0, 0};

// View space x and y are target pixels.
void ortho(void *, float x, float y, float, float *out_x, float *out_y) {
  *out_x = x;
  *out_y = y;
}

// Pinhole camera 100 pixels wide and high, focal length 100.
void pinhole(void *, float x, float y, float z, float *out_x, float *out_y) {
  *out_x = 50 + 100 * x / z;
  *out_y = 50 + 100 * y / z;
}

using Tri = std::array<HostMeshVertex, 3>;

// One material and display list on one root limb (display list -1 when
// limb_shows is false).
MeshBlob triangles_blob(uint32_t flags, uint32_t primary_rgba, const std::vector<Tri> &tris, bool limb_shows = true) {
  HostMeshBuilder *b = host_mesh_builder_create();
  const uint8_t primary[4] = {(uint8_t)(primary_rgba >> 24), (uint8_t)(primary_rgba >> 16),
                              (uint8_t)(primary_rgba >> 8), (uint8_t)primary_rgba};
  host_mesh_builder_add_material(b, flags, -1, primary, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  for (const Tri &t : tris) EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, t.data()), 1);
  host_mesh_builder_add_limb(b, -1, limb_shows ? 0 : -1, kZero, kZero);
  const MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

std::vector<Tri> quad(float x0, float y0, float x1, float y1, float z, uint32_t rgba = 0xFFFFFFFFu) {
  const HostMeshVertex a = mesh_vertex(x0, y0, z, 0, 0, rgba), b = mesh_vertex(x1, y0, z, 0, 0, rgba),
                       c = mesh_vertex(x1, y1, z, 0, 0, rgba), d = mesh_vertex(x0, y1, z, 0, 0, rgba);
  return {Tri{a, b, c}, Tri{a, c, d}};
}

struct Scene {
  HostMesh *mesh = nullptr;
  HostMeshDrawParams p;
  HostMeshDrawStats stats;
  int w, h;
  std::vector<uint32_t> px;

  Scene(const MeshBlob &blob, int width, int height, uint32_t fill) : w(width), h(height), px((size_t)width * height, fill) {
    const char *err = nullptr;
    mesh = host_mesh_load(blob.data(), blob.size(), &err);
    EXPECT_NE(mesh, nullptr) << err;
    host_mesh_draw_params_init(&p);
    p.mesh = mesh;
    p.project = ortho;
    p.pixels = px.data();
    p.stride = (uint64_t)width * 4;
    p.width = width;
    p.height = height;
    p.stats = &stats;
  }
  ~Scene() { host_mesh_free(mesh); }
  int draw() { return host_mesh_draw(&p); }
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
  int channel(int x, int y, int c) const { return (int)((at(x, y) >> (16 - 8 * c)) & 0xFF); }
};

TEST(MeshDraw, BadArgumentsDrawNothingAndLeaveTheStats) {
  const MeshBlob blob = triangles_blob(0, 0xFFFFFFFFu, quad(0, 0, 4, 4, 5));
  struct Case {
    const char *name;
    void (*spoil)(HostMeshDrawParams &);
  };
  const Case cases[] = {
      {"no mesh", [](HostMeshDrawParams &p) { p.mesh = nullptr; }},
      {"no pixels", [](HostMeshDrawParams &p) { p.pixels = nullptr; }},
      {"no projection", [](HostMeshDrawParams &p) { p.project = nullptr; }},
      {"zero width", [](HostMeshDrawParams &p) { p.width = 0; }},
      {"negative height", [](HostMeshDrawParams &p) { p.height = -3; }},
      {"short stride", [](HostMeshDrawParams &p) { p.stride = (uint64_t)p.width * 4 - 1; }},
  };
  for (const Case &c : cases) {
    Scene s(blob, 8, 8, 0);
    memset(&s.stats, 0x5A, sizeof(s.stats));
    c.spoil(s.p);
    EXPECT_EQ(s.draw(), 0) << c.name;
    HostMeshDrawStats untouched;
    memset(&untouched, 0x5A, sizeof(untouched));
    EXPECT_EQ(memcmp(&s.stats, &untouched, sizeof(untouched)), 0) << c.name;
    for (uint32_t v : s.px) ASSERT_EQ(v, 0u) << c.name;
  }
  EXPECT_EQ(host_mesh_draw(nullptr), 0);
  host_mesh_draw_params_init(nullptr);
}

TEST(MeshDraw, CoverageFollowsTheSupersampleCount) {
  // A red strip over 0.3 of pixel (1, 1)'s width and all of its height,
  // over a white target: the green and blue left are 1 - coverage.
  const MeshBlob blob = triangles_blob(kHostMeshPrimaryRgb, 0xFF0000FFu, quad(1.0f, 1.0f, 1.3f, 2.0f, 5));
  struct Case {
    int supersample;
    int green;  // -1: pixel not written
  };
  const Case cases[] = {{1, -1}, {0, -1}, {-2, -1}, {2, 128}, {3, 170}, {4, 191}, {7, 191}};
  for (const Case &c : cases) {
    Scene s(blob, 4, 4, 0xFFFFFFFFu);
    s.p.supersample = c.supersample;
    const int n = s.draw();
    if (c.green < 0) {
      EXPECT_EQ(n, 0) << c.supersample;
      EXPECT_EQ(s.at(1, 1), 0xFFFFFFFFu) << c.supersample;
      continue;
    }
    EXPECT_EQ(n, 1) << c.supersample;
    EXPECT_EQ(s.channel(1, 1, 0), 255) << c.supersample;
    EXPECT_EQ(s.channel(1, 1, 1), c.green) << c.supersample;
    EXPECT_EQ(s.channel(1, 1, 2), c.green) << c.supersample;
    EXPECT_EQ(s.at(1, 1) >> 24, 0xFFu);
    EXPECT_EQ(s.at(2, 1), 0xFFFFFFFFu);
  }

  // Half a pixel at supersample 2 blends half the colour; over an all-zero
  // pixel with cutout_on_clear a coverage of exactly 0.5 writes the full
  // colour and 0.25 leaves it alone.
  const MeshBlob half = triangles_blob(kHostMeshPrimaryRgb, 0xFF0000FFu, quad(1.0f, 1.0f, 1.5f, 2.0f, 5));
  {
    Scene s(half, 4, 4, 0xFF000000u);
    s.p.supersample = 2;
    EXPECT_EQ(s.draw(), 1);
    EXPECT_EQ(s.at(1, 1), 0xFF800000u);
  }
  for (int ss : {2, 4}) {
    Scene s(ss == 2 ? half : blob, 4, 4, 0);
    s.p.supersample = ss;
    s.p.cutout_on_clear = 1;
    EXPECT_EQ(s.draw(), ss == 2 ? 1 : 0);
    EXPECT_EQ(s.at(1, 1), ss == 2 ? 0xFFFF0000u : 0u) << ss;
  }
  {
    // cutout_on_clear applies only where all four bytes are zero.
    Scene s(half, 4, 4, 0x00000001u);
    s.p.supersample = 2;
    s.p.cutout_on_clear = 1;
    EXPECT_EQ(s.draw(), 1);
    EXPECT_EQ(s.at(1, 1), 0xFF800001u);
  }
}

TEST(MeshDraw, NearPlaneClipsAndCulls) {
  HostMeshClipVertex in[3];
  const float z[3] = {0.5f, 2, 2};
  for (int k = 0; k < 3; k++) {
    memset(&in[k], 0, sizeof(in[k]));
    in[k].position[2] = z[k];
    in[k].st[0] = (float)k * 10;
    in[k].colour[1] = (float)k;
  }
  HostMeshClipVertex out[4];
  ASSERT_EQ(clip_near(in, 1.0f, out), 4);
  // Edge 0 -> 1 crosses z = 1 a third of the way along.
  EXPECT_FLOAT_EQ(out[0].position[2], 1.0f);
  EXPECT_FLOAT_EQ(out[0].st[0], 10.0f / 3);
  EXPECT_FLOAT_EQ(out[0].colour[1], 1.0f / 3);
  EXPECT_EQ(out[1].st[0], 10.0f);
  EXPECT_EQ(out[2].st[0], 20.0f);
  EXPECT_FLOAT_EQ(out[3].st[0], 20.0f / 3);  // edge 2 -> 0, two thirds of the way
  EXPECT_EQ(clip_near(in, 0.5f, out), 3);  // exactly on the plane is inside
  EXPECT_EQ(clip_near(in, 1.5f, out), 4);
  EXPECT_EQ(clip_near(in, 2.0f, out), 4);  // crossings that coincide with corners still count
  EXPECT_EQ(clip_near(in, 2.5f, out), 0);
  in[1].position[2] = 0.1f;
  ASSERT_EQ(clip_near(in, 1.0f, out), 3);
  EXPECT_FLOAT_EQ(out[0].position[2], 1.0f);
  EXPECT_EQ(out[1].position[2], 2.0f);
  EXPECT_FLOAT_EQ(out[2].position[2], 1.0f);

  // A triangle reaching behind the near plane loses its corner near the
  // origin and is drawn as two triangles.
  const Tri crossing{mesh_vertex(0, 0, 0.5f), mesh_vertex(8, 0, 2), mesh_vertex(0, 8, 2)};
  Scene s(triangles_blob(0, 0xFFFFFFFFu, {crossing}), 10, 10, 0xFF000000u);
  EXPECT_GT(s.draw(), 0);
  EXPECT_EQ(s.stats.triangles_submitted, 1);
  EXPECT_EQ(s.stats.triangles_rasterised, 2);
  EXPECT_EQ(s.at(0, 0), 0xFF000000u);
  EXPECT_EQ(s.at(3, 2), 0xFFFFFFFFu);

  // Wholly behind it: nothing, and the stats say so.
  Scene behind(triangles_blob(0, 0xFFFFFFFFu, quad(0, 0, 4, 4, 0.5f)), 10, 10, 0xFF000000u);
  EXPECT_EQ(behind.draw(), 0);
  EXPECT_EQ(behind.stats.triangles_submitted, 2);
  EXPECT_EQ(behind.stats.triangles_rasterised, 0);
  EXPECT_EQ(behind.stats.pixels_written, 0);
  EXPECT_EQ(behind.stats.limbs_drawn, 1);
  EXPECT_EQ(behind.stats.min_x, INT_MAX);
  EXPECT_EQ(behind.stats.max_y, INT_MIN);
  // A larger near plane is honoured too.
  Scene far(triangles_blob(0, 0xFFFFFFFFu, quad(0, 0, 4, 4, 5)), 10, 10, 0xFF000000u);
  far.p.near_plane = 6;
  EXPECT_EQ(far.draw(), 0);
}

TEST(MeshDraw, LitVerticesShadeFromTheNormalAndLight) {
  auto blob_with_normal = [](int8_t nz) {
    std::vector<Tri> t = quad(0, 0, 4, 4, 5, 0x0A0A0AFFu);
    for (Tri &x : t)
      for (HostMeshVertex &v : x) v.normal[2] = nz;
    return triangles_blob(kHostMeshLit | kHostMeshShade, 0xFFFFFFFFu, t);
  };
  {
    // The defaults (ambient 1, diffuse 0) give full brightness.
    Scene s(blob_with_normal(-127), 4, 4, 0);
    EXPECT_EQ(s.draw(), 16);
    EXPECT_EQ(s.at(2, 2), 0xFFFFFFFFu);
  }
  struct Case {
    int8_t nz;
    bool flip;      // root matrix turns the model half round about x
    uint32_t want;  // at (1, 1)
  };
  const Case cases[] = {
      {-127, false, 0xFFFFFFFFu},  // facing the light
      {127, false, 0xFF000000u},   // facing away: clamped to 0
      {127, true, 0xFFFFFFFFu},    // turned towards it by the world matrix
      {0, false, 0xFF000000u},     // no normal
  };
  for (const Case &c : cases) {
    Scene s(blob_with_normal(c.nz), 4, 4, 0xFF123456u);
    s.p.ambient = 0;
    s.p.diffuse = 1;
    const float light[3] = {0, 0, -5};  // normalised by the draw
    memcpy(s.p.light_dir, light, sizeof(light));
    if (c.flip) {
      const float turn[12] = {1, 0, 0, 0, 0, -1, 0, 4, 0, 0, -1, 10};
      memcpy(s.p.root_matrix, turn, sizeof(turn));
    }
    EXPECT_EQ(s.draw(), 16) << (int)c.nz << " " << c.flip;
    EXPECT_EQ(s.at(1, 1), c.want) << (int)c.nz << " " << c.flip;
  }
}

TEST(MeshDraw, InstancesDrawTheirOwnCopies) {
  // The limb shows nothing: only instances draw.
  const MeshBlob blob = triangles_blob(kHostMeshPrimaryRgb | kHostMeshBlend, 0x00FF00FFu, quad(0, 0, 2, 2, 5), false);
  auto instance = [](int32_t dl, float x, float alpha) {
    HostMeshInstance in;
    in.display_list = dl;
    const float m[12] = {1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0};
    memcpy(in.matrix, m, sizeof(m));
    in.alpha = alpha;
    return in;
  };
  {
    Scene s(blob, 8, 2, 0xFF000000u);
    // The root matrix does not move instances.
    s.p.root_matrix[3] = 100;
    const HostMeshInstance list[3] = {instance(0, 0, 1.0f), instance(-1, 2, 1.0f), instance(0, 4, 0.5f)};
    s.p.instances = list;
    s.p.instance_count = 3;
    EXPECT_EQ(s.draw(), 8);
    EXPECT_EQ(s.stats.limbs_drawn, 0);
    EXPECT_EQ(s.stats.triangles_submitted, 4);  // the instance with display list -1 is not counted
    EXPECT_EQ(s.at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(s.at(2, 1), 0xFF000000u);
    EXPECT_EQ(s.at(5, 0), 0xFF008000u);  // half alpha
    EXPECT_EQ(s.stats.min_x, 0);
    EXPECT_EQ(s.stats.max_x, 5);
  }
  {
    // At most eight are drawn.
    Scene s(blob, 40, 2, 0xFF000000u);
    std::vector<HostMeshInstance> list;
    for (int i = 0; i < 10; i++) list.push_back(instance(0, 4.0f * i, 1.0f));
    s.p.instances = list.data();
    s.p.instance_count = 10;
    EXPECT_EQ(s.draw(), 8 * 4);
    EXPECT_EQ(s.stats.triangles_submitted, 16);
    EXPECT_EQ(s.at(29, 0), 0xFF00FF00u);
    EXPECT_EQ(s.at(33, 0), 0xFF000000u);
    s.p.instance_count = -1;
    EXPECT_EQ(s.draw(), 0);
  }
  for (float alpha : {0.5f, 0.4f}) {
    // Under an alpha test the instance's alpha decides.
    Scene s(triangles_blob(kHostMeshPrimaryRgb | kHostMeshAlphaTest, 0x00FF00FFu, quad(0, 0, 2, 2, 5), false), 2, 2,
            0xFF000000u);
    const HostMeshInstance one = instance(0, 0, alpha);
    s.p.instances = &one;
    s.p.instance_count = 1;
    EXPECT_EQ(s.draw(), alpha >= 0.5f ? 4 : 0) << alpha;
  }
}

TEST(MeshDraw, ClipRectangleStrideAndStats) {
  const MeshBlob blob = triangles_blob(0, 0xFFFFFFFFu, quad(2, 2, 6, 6, 5));
  // Rows of 12 pixels of which the target uses 10.
  std::vector<uint32_t> rows(12 * 10, 0xDEADBEEFu);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) rows[(size_t)y * 12 + x] = 0xFF000000u;
  Scene s(blob, 10, 10, 0);
  s.p.pixels = rows.data();
  s.p.stride = 12 * 4;
  EXPECT_EQ(s.draw(), 16);
  EXPECT_EQ(s.stats.limbs_drawn, 1);
  EXPECT_EQ(s.stats.triangles_submitted, 2);
  EXPECT_EQ(s.stats.triangles_rasterised, 2);
  EXPECT_EQ(s.stats.pixels_written, 16);
  EXPECT_EQ(s.stats.min_x, 2);
  EXPECT_EQ(s.stats.min_y, 2);
  EXPECT_EQ(s.stats.max_x, 5);
  EXPECT_EQ(s.stats.max_y, 5);
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 12; x++) {
      const uint32_t want = x >= 10 ? 0xDEADBEEFu : (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0xFFFFFFFFu : 0xFF000000u;
      ASSERT_EQ(rows[(size_t)y * 12 + x], want) << x << "," << y;
    }
  }

  struct Clip {
    int x, y, w, h, written, min_x, max_x;
  };
  const Clip clips[] = {
      {3, 3, 10, 1, 3, 3, 5},      // one row, cut by the target's right edge
      {-5, -5, 8, 8, 1, 2, 2},     // up to (3, 3)
      {0, 0, 0, 5, 16, 2, 5},      // zero width: the whole target
      {20, 0, 5, 5, 0, 0, 0},      // outside the target
      {4, 0, 1, 10, 4, 4, 4},      // one column
  };
  for (const Clip &c : clips) {
    Scene t(blob, 10, 10, 0xFF000000u);
    t.p.clip_x = c.x;
    t.p.clip_y = c.y;
    t.p.clip_w = c.w;
    t.p.clip_h = c.h;
    EXPECT_EQ(t.draw(), c.written) << c.x << "," << c.y;
    EXPECT_EQ(t.stats.pixels_written, c.written);
    if (c.written) {
      EXPECT_EQ(t.stats.min_x, c.min_x);
      EXPECT_EQ(t.stats.max_x, c.max_x);
    }
    int white = 0;
    for (uint32_t v : t.px) white += v == 0xFFFFFFFFu;
    EXPECT_EQ(white, c.written);
  }
}

TEST(MeshDraw, PosedTexturedModelThroughACamera) {
  Scene s(mesh_sample_blob(), 100, 100, 0xFF000000u);
  s.p.project = pinhole;
  s.p.supersample = 2;
  const int n = s.draw();
  EXPECT_GT(n, 100);
  EXPECT_EQ(s.stats.limbs_drawn, 2);
  EXPECT_EQ(s.stats.triangles_submitted, 3);
  // "arm" lands below the target (y 110 to 150): submitted, not rasterised.
  EXPECT_EQ(s.stats.triangles_rasterised, 2);
  // "head" spans x and y from -1 to 1 at z 5: pixels 30 to 70.
  EXPECT_GE(s.stats.min_x, 29);
  EXPECT_LE(s.stats.max_x, 71);
  EXPECT_NE(s.at(40, 40), 0xFF000000u);
  EXPECT_EQ(s.at(10, 10), 0xFF000000u);
  int written = 0;
  for (uint32_t v : s.px) written += v != 0xFF000000u;
  EXPECT_LE(written, n);

  // Any failed allocation draws nothing.
  for (int k = 0; k < 4; k++) {
    Scene t(mesh_sample_blob(), 100, 100, 0xFF000000u);
    t.p.project = pinhole;
    host_mesh_fail_allocation_after(k);
    EXPECT_EQ(t.draw(), 0) << k;
    host_mesh_fail_allocation_after(-1);
    for (uint32_t v : t.px) ASSERT_EQ(v, 0xFF000000u);
  }
}

}  // namespace
