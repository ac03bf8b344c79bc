// Posing: world matrices of the limbs, poses, limb overrides, and the
// matrix helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_builder.h"
#include "mesh/host_mesh_internal.h"
#include "support/mesh_fixture.h"

using namespace testkit;

namespace {

// Loads small meshes and checks where their limbs end up. Mesh owns a loaded mesh and hands out
// draw parameters that point to it; a test changes the pose, root matrix or override in them and
// calls place, which returns one matrix per limb. Expected matrices are worked out by hand or
// built with mat_mul from a parent's matrix and a local one. The matrix helpers, display list
// bounds and single limb origins are then checked by themselves, including input that must leave
// the output untouched.
const float kZero[3] = {0, 0, 0};

struct Mesh {
  HostMesh *m;
  explicit Mesh(const MeshBlob &blob) {
    const char *err = nullptr;
    m = host_mesh_load(blob.data(), blob.size(), &err);
    // EXPECT, since gtest's ASSERT macros cannot be used in a constructor.
    EXPECT_NE(m, nullptr) << err;
  }
  ~Mesh() { host_mesh_free(m); }
  std::vector<HostMeshPlacedLimb> place(const HostMeshDrawParams &p) const {
    // One entry per limb, at the limb's own index and not at its place in limb_order. The array
    // must hold limb_count entries.
    std::vector<HostMeshPlacedLimb> placed(m->limb_count);
    place_limbs(&p, placed.data());
    return placed;
  }
  HostMeshDrawParams params() const {
    HostMeshDrawParams p;
    host_mesh_draw_params_init(&p);
    // The parameters borrow the mesh, so the Mesh object has to outlive them.
    p.mesh = m;
    return p;
  }
};

// A root limb with the given rotation and translation, and a child offset
// by child_offset below it.
MeshBlob two_limbs(const float *rotation, const float *translation, const float *child_offset) {
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  const HostMeshVertex v[3] = {mesh_vertex(0, 0, 0), mesh_vertex(1, 0, 0), mesh_vertex(0, 1, 0)};
  host_mesh_builder_add_triangle(b, 0, v);
  // The root shows display list 0 and the child none, which gives the tests one visible and one
  // hidden limb.
  host_mesh_builder_add_limb(b, -1, 0, translation, rotation);
  host_mesh_builder_add_limb(b, 0, -1, child_offset, kZero);
  const MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

void expect_matrix_near(const float *got, const float *want, const char *what) {
  // A matrix is 12 floats, three rows of four. The left three columns hold rotation and scale, and
  // elements 3, 7 and 11 hold the translation.
  for (int i = 0; i < 12; i++) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " element " << i;
}

TEST(MeshPose, QuarterTurnAboutZAtAnOffset) {
  const float rot[3] = {0, 0, 90}, at[3] = {1, 2, 3};
  Mesh mesh(two_limbs(rot, at, kZero));
  const auto placed = mesh.place(mesh.params());
  // A quarter turn about z takes x to y and y to -x, so the first row starts 0, -1, 0. The last
  // column is the limb's offset (1, 2, 3).
  const float want[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  expect_matrix_near(placed[0].world, want, "root");
  EXPECT_EQ(placed[0].display_list, 0);
  EXPECT_NE(placed[0].visible, 0);
  EXPECT_EQ(placed[1].display_list, -1);
  EXPECT_EQ(placed[1].visible, 0);
}

TEST(MeshPose, RotationsApplyZThenYThenXAfterTheTranslation) {
  struct Case {
    float rotation[3];
    float child[3];
    float want[3];  // child origin, parent at (1, 2, 3)
  };
  // The order in the test's name is that of the matrix product, so a point is turned about x first
  // and z last. Each case has two non-zero angles, and together they settle every pair of axes. In
  // the first, (0, 1, 0) turns to (0, 0, 1), then to (1, 0, 0), and the parent's (1, 2, 3) makes
  // it (2, 2, 3).
  const Case cases[] = {
      {{90, 90, 0}, {0, 1, 0}, {2, 2, 3}},    // Ry(Rx (0,1,0)) = (1, 0, 0); Rx after Ry would give (0, 0, 1)
      {{0, 90, 90}, {1, 0, 0}, {1, 2, 2}},    // Rz(Ry (1,0,0)) = (0, 0, -1)
      {{90, 0, 90}, {0, 1, 0}, {1, 2, 4}},    // Rz(Rx (0,1,0)) = (0, 0, 1)
  };
  const float at[3] = {1, 2, 3};
  for (const Case &c : cases) {
    Mesh mesh(two_limbs(c.rotation, at, c.child));
    HostMeshDrawParams p = mesh.params();
    // The value 9 occurs in no expected origin, so an output that was not written is noticed.
    float origin[3] = {9, 9, 9};
    ASSERT_EQ(host_mesh_limb_origin(&p, 1, origin), 1);
    for (int a = 0; a < 3; a++)
      EXPECT_NEAR(origin[a], c.want[a], 1e-5) << c.rotation[0] << "," << c.rotation[1] << "," << c.rotation[2];
    // The rotation does not move the limb's own origin.
    ASSERT_EQ(host_mesh_limb_origin(&p, 0, origin), 1);
    EXPECT_NEAR(origin[0], 1, 1e-6);
    EXPECT_NEAR(origin[2], 3, 1e-6);
  }
}

TEST(MeshPose, ChildrenFollowTheirParentsWhateverTheIndexOrder) {
  Mesh mesh(mesh_sample_blob());
  HostMeshDrawParams p = mesh.params();
  // A root matrix that scales by 2 and moves by (10, 0, 0).
  const float scale2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, move[3] = {10, 0, 0};
  host_mesh_matrix_compose(p.root_matrix, scale2, 2.0f, move);
  const auto placed = mesh.place(p);
  // Limb 0 has the lower index but hangs below limb 2.
  const float t0[12] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
  float want[12];
  // World is the parent's world times the local matrix, in that order.
  mat_mul(want, placed[2].world, t0);
  expect_matrix_near(placed[0].world, want, "limb 0");
  // Limb 2 under limb 1 under the root: (10, 0, 0) + 2 * ((0, 0, 5) + (0, 2, 0)).
  EXPECT_NEAR(placed[2].world[3], 10, 1e-5);
  EXPECT_NEAR(placed[2].world[7], 4, 1e-5);
  // Twice the 5 of limb 1 gives 10. The sample's own model_scale of 2 is not applied by the
  // placing, or this would be 20.
  EXPECT_NEAR(placed[2].world[11], 10, 1e-5);
  // Without an override a limb is drawn when it shows a display list.
  EXPECT_NE(placed[0].visible, 0);
  EXPECT_NE(placed[1].visible, 0);
  EXPECT_EQ(placed[2].visible, 0);
}

TEST(MeshPose, PosesReplaceRotationsOnly) {
  Mesh mesh(mesh_sample_blob());
  HostMeshDrawParams p = mesh.params();
  const auto rest = mesh.place(p);
  // Two negative values, the pose count itself and one far above it. All of them fall back to the
  // rest rotations.
  for (int pose : {-1, -5, 2, 100}) {
    p.pose = pose;
    const auto placed = mesh.place(p);
    for (int i = 0; i < 3; i++) expect_matrix_near(placed[i].world, rest[i].world, "pose out of range");
  }
  p.pose = host_mesh_find_pose(mesh.m, "wave");
  ASSERT_EQ(p.pose, 0);
  const auto waved = mesh.place(p);
  // Triple i belongs to limb i. Limb 1's is zero like its rest rotation,
  // and it stays at (0, 0, 5): the pose vector (1, 2, 3) is not applied.
  expect_matrix_near(waved[1].world, rest[1].world, "limb 1");
  // Limb 0 turns (10, 20, 30) relative to limb 2, about its own origin.
  EXPECT_GT(std::fabs(waved[0].world[0] - waved[2].world[0]), 0.05);
  // Limb 0 sits at (1, 0, 0) in limb 2's space, so its x is limb 2's x plus the x part of limb 2's
  // first axis. Its own rotation must not enter.
  EXPECT_NEAR(waved[0].world[3], waved[2].world[0] + waved[2].world[3], 1e-6);
  // Limb 2 turns 45 degrees about z instead of 90, relative to limb 1.
  const float c = (float)std::cos(45 * M_PI / 180), sn = (float)std::sin(45 * M_PI / 180);
  const float local[12] = {c, -sn, 0, 0, sn, c, 0, 2, 0, 0, 1, 0};
  float want[12];
  mat_mul(want, waved[1].world, local);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(waved[2].world[i], want[i], 1e-5) << i;
  // "still" holds zero rotations: limb 2 loses its rest quarter turn.
  p.pose = 1;
  const auto still = mesh.place(p);
  // Element 0 is the cosine of the turn about z: 0 at 90 degrees, 1 at none.
  EXPECT_NEAR(rest[2].world[0], 0, 1e-6);
  EXPECT_NEAR(still[2].world[0], 1, 1e-6);
}

// The -1 defaults match no limb, so a fresh log records the calls and changes nothing.
struct OverrideLog {
  std::vector<int> limbs;
  int hide_limb = -1, zero_limb = -1, lift_limb = -1;
  int32_t hide_with = 0;
};

// Changes are made through the pointers, and the return value decides separately whether the limb
// is drawn: 0 hides it.
int log_override(void *user, int limb, int32_t *display_list, float *translation, float *rotation) {
  OverrideLog *log = static_cast<OverrideLog *>(user);
  log->limbs.push_back(limb);
  (void)rotation;
  if (limb == log->lift_limb) translation[2] += 100;
  if (limb == log->hide_limb) *display_list = log->hide_with;
  return limb == log->zero_limb ? 0 : 1;
}

TEST(MeshPose, LimbOverrideSeesParentsFirstAndCanHideOrMove) {
  Mesh mesh(mesh_sample_blob());
  HostMeshDrawParams p = mesh.params();
  OverrideLog log;
  log.hide_limb = 1;
  log.hide_with = 3;  // = display_list_count
  log.zero_limb = 0;
  log.lift_limb = 2;
  p.limb_override = log_override;
  p.limb_override_user = &log;
  const auto placed = mesh.place(p);
  // The sample's limb_order. A parent's override must run before its children are placed, because
  // they inherit the result.
  EXPECT_EQ(log.limbs, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(placed[1].display_list, -1);
  EXPECT_EQ(placed[1].visible, 0);
  EXPECT_EQ(placed[0].display_list, 2);  // returned 0: hidden, index kept
  EXPECT_EQ(placed[0].visible, 0);
  // The lifted translation moves limb 2 and its child.
  EXPECT_NEAR(placed[2].world[11], 105, 1e-5);
  EXPECT_NEAR(placed[0].world[11], 105, 1e-5);

  // An override may also show a limb a display list it did not have.
  log = OverrideLog();
  log.hide_limb = 2;
  log.hide_with = 1;
  const auto shown = mesh.place(p);
  // Display list 1 has no triangles, yet the limb counts as visible: a valid index is enough.
  EXPECT_EQ(shown[2].display_list, 1);
  EXPECT_NE(shown[2].visible, 0);
  log.hide_with = -2;
  // Any index outside the list comes back as -1, not as the value that was written.
  EXPECT_EQ(mesh.place(p)[2].display_list, -1);
}

TEST(MeshPose, MatrixHelpers) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-2, 2);
  float a[12], b[12], want[12];
  for (int round = 0; round < 20; round++) {
    for (int i = 0; i < 12; i++) a[i] = d(rng), b[i] = d(rng);
    mat_mul(want, a, b);
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 4; c++) {
        // The missing fourth row counts as 0, 0, 0, 1, so a's translation is added in the last
        // column and nowhere else.
        double sum = c == 3 ? a[4 * r + 3] : 0;
        for (int k = 0; k < 3; k++) sum += (double)a[4 * r + k] * b[4 * k + c];
        EXPECT_NEAR(want[4 * r + c], sum, 1e-5);
      }
    }
    float same_a[12], same_b[12];
    memcpy(same_a, a, sizeof(a));
    memcpy(same_b, b, sizeof(b));
    // The output may be the same array as either input. The comparison is bit for bit, so an
    // element overwritten too early would show.
    mat_mul(same_a, same_a, b);
    mat_mul(same_b, a, same_b);
    EXPECT_EQ(memcmp(same_a, want, sizeof(want)), 0);
    EXPECT_EQ(memcmp(same_b, want, sizeof(want)), 0);
  }

  const float rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, t[3] = {4, 5, 6};
  float out[12];
  EXPECT_EQ(host_mesh_matrix_compose(out, rot, 3, t), out);
  // The factor 3 scales the rotation part and leaves the translation (4, 5, 6) alone.
  const float composed[12] = {0, -3, 0, 4, 3, 0, 0, 5, 0, 0, 3, 6};
  EXPECT_EQ(memcmp(out, composed, sizeof(out)), 0);
  // A null translation has to write zeros, as out still holds 4, 5 and 6 from the call before.
  host_mesh_matrix_compose(out, rot, 1, nullptr);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[7], 0.0f);
  EXPECT_EQ(out[11], 0.0f);
  EXPECT_EQ(out[1], -1.0f);

  // -1e38 is finite, but its square overflows a float. A check through the vector's length would
  // wrongly refuse it.
  const float finite[3] = {1, -1e38f, 0}, nan[3] = {0, NAN, 0}, inf[3] = {0, 0, -INFINITY};
  EXPECT_EQ(finite3(finite), 1);
  EXPECT_EQ(finite3(nan), 0);
  EXPECT_EQ(finite3(inf), 0);
}

TEST(MeshPose, DisplayListBoundsAndLimbOrigins) {
  Mesh mesh(mesh_sample_blob());
  float lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
  ASSERT_EQ(host_mesh_display_list_bounds(mesh.m, 0, lo, hi), 1);
  EXPECT_EQ(lo[0], -1.0f);
  EXPECT_EQ(lo[2], 0.0f);
  EXPECT_EQ(hi[1], 1.0f);
  EXPECT_EQ(hi[2], 0.5f);
  // Either output may be null when the caller wants just the other.
  EXPECT_EQ(host_mesh_display_list_bounds(mesh.m, 2, nullptr, hi), 1);
  EXPECT_EQ(hi[0], 2.0f);
  const float before[3] = {7, 7, 7};
  float untouched[3] = {7, 7, 7};
  // The empty list, an index equal to the count and a negative index. All three return 0 without
  // touching the output, which the memcmp below confirms.
  for (int dl : {1, 3, -1}) EXPECT_EQ(host_mesh_display_list_bounds(mesh.m, dl, untouched, untouched), 0) << dl;
  EXPECT_EQ(host_mesh_display_list_bounds(nullptr, 0, untouched, untouched), 0);
  EXPECT_EQ(memcmp(untouched, before, sizeof(before)), 0);

  HostMeshDrawParams p = mesh.params();
  float origin[3] = {7, 7, 7};
  EXPECT_EQ(host_mesh_limb_origin(nullptr, 0, origin), 0);
  EXPECT_EQ(host_mesh_limb_origin(&p, -1, origin), 0);
  EXPECT_EQ(host_mesh_limb_origin(&p, 3, origin), 0);
  HostMeshDrawParams no_mesh = p;
  no_mesh.mesh = nullptr;
  EXPECT_EQ(host_mesh_limb_origin(&no_mesh, 0, origin), 0);
  EXPECT_EQ(memcmp(origin, before, sizeof(before)), 0);
  ASSERT_EQ(host_mesh_limb_origin(&p, 0, origin), 1);
  // Limb 0 sits (1, 0, 0) along limb 2, which is turned 90 degrees about z
  // at (0, 2, 5).
  EXPECT_NEAR(origin[0], 0, 1e-6);
  EXPECT_NEAR(origin[1], 3, 1e-6);
  EXPECT_NEAR(origin[2], 5, 1e-6);
}

}  // namespace
