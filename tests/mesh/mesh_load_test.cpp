// The packed mesh loader: what a good blob turns into, and the message for
// every way a blob can be wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_builder.h"
#include "mesh/host_mesh_internal.h"
#include "support/mesh_fixture.h"

using namespace testkit;

namespace {

// Feeds packed blobs to host_mesh_load and checks the mesh or the message that comes back. Loaded
// ties one load to one scope: it keeps the mesh, copies the message and frees the mesh at the end.
// A good sample is checked field by field, then damaged one fault at a time; further tests try
// size limits, failing allocations and extreme values that must still load. The record helpers
// turn an index into a byte offset, so a test can patch packed fields in place. The last test
// compares the parents-first limb order with a simple reference and with a long chain.
struct Loaded {
  HostMesh *mesh = nullptr;
  std::string error;
  explicit Loaded(const MeshBlob &blob) : Loaded(blob.data(), blob.size()) {}
  Loaded(const void *data, uint64_t size) {
    // Starts non-null so that a successful load has to clear the pointer. If the loader left it
    // alone, error would read "untouched" and the empty-string check on the sample would fail.
    const char *err = "untouched";
    mesh = host_mesh_load(data, size, &err);
    error = err ? err : "";
  }
  // Runs after a failed load too, and then passes null.
  ~Loaded() { host_mesh_free(mesh); }
  // Copying is off because two owners would free the same mesh twice.
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
};

// The number passed to each of these helpers is the size of one packed record. It has to agree
// with the blob format, or a patch for record i lands in a neighbouring record and a different
// check fires.
size_t texture_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshTexturesOffset, 12, i); }
size_t material_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshMaterialsOffset, 16, i); }
// 88 bytes are a 4-byte material index and three vertices of 28 bytes, so vertex k starts at 4 +
// 28 * k.
size_t triangle_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshTrianglesOffset, 88, i); }
// 40 bytes are a 32-byte name, then the first triangle at 32 and the triangle count at 36.
size_t display_list_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshDisplayListsOffset, 40, i); }
// A limb record holds the parent at 0, the display list at 4, the translation from 8 and the
// rotation from 20.
size_t limb_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshLimbsOffset, 32, i); }
// A pose record holds the name, the pose vector from 32 and, at 44, the index of its first
// rotation float.
size_t pose_at(const MeshBlob &b, size_t i) { return mesh_record(b, kMeshPosesOffset, 48, i); }

TEST(MeshLoad, SampleBecomesTheRecordItDescribes) {
  const MeshBlob blob = mesh_sample_blob();
  // The size is the header plus every section: 84 + 2 * 12 + 3 * 16 + 3 * 88 + 3 * 40 + 3 * 32 + 2
  // * 48, then 80 bytes of texels and 72 of rotations, which makes 884.
  ASSERT_EQ(blob.size(), 884u);
  // Load from an odd address: the blob needs no alignment.
  std::vector<uint8_t> shifted(blob.size() + 1);
  memcpy(shifted.data() + 1, blob.data(), blob.size());
  Loaded l(shifted.data() + 1, blob.size());
  ASSERT_NE(l.mesh, nullptr) << l.error;
  EXPECT_EQ(l.error, "");
  const HostMesh &m = *l.mesh;
  // The caller's buffer is not kept.
  memset(shifted.data(), 0xEE, shifted.size());

  EXPECT_EQ(m.texture_count, 2u);
  EXPECT_EQ(m.material_count, 3u);
  EXPECT_EQ(m.triangle_count, 3u);
  EXPECT_EQ(m.display_list_count, 3u);
  EXPECT_EQ(m.limb_count, 3u);
  EXPECT_EQ(m.pose_count, 2u);
  EXPECT_EQ(m.model_scale, 2.0f);
  EXPECT_EQ(m.blob_size, blob.size());
  // Compared with the untouched original, since the buffer that was loaded from now holds 0xEE
  // throughout. A mesh that merely pointed into that buffer would fail here and in the checks
  // below.
  EXPECT_EQ(memcmp(m.blob, blob.data(), blob.size()), 0);

  EXPECT_EQ(m.textures[0].width, 4);
  EXPECT_EQ(m.textures[0].wrap_t, 1);
  // Texel 5 is 0xFF000000 with 5 * 0x010203 = 0x050A0F in the low bytes, so 0xFF050A0F. A distinct
  // value per texel shows up a wrong index or byte order.
  EXPECT_EQ(m.textures[0].texels[5], 0xFF000000u | 5 * 0x010203u);
  EXPECT_EQ(m.textures[1].wrap_s, 2);
  EXPECT_EQ(m.textures[1].mask_s, 1);
  // Textures share one word array: the first takes 16 words and the second follows directly.
  EXPECT_EQ(m.textures[1].texels, m.texel_words + 16);

  EXPECT_EQ(m.materials[0].flags, kHostMeshTextured);
  EXPECT_EQ(m.materials[0].texture, 0);
  EXPECT_EQ(m.materials[0].primary_colour[1], 128);
  // -1 stands for no texture and is legal as long as the textured flag is clear.
  EXPECT_EQ(m.materials[1].texture, -1);
  EXPECT_EQ(m.materials[2].texture, 1);

  // The vertex loses the blob's pad byte: colour follows the normal.
  const HostMeshVertex &v = m.triangles[1].vertices[2];
  EXPECT_EQ(m.triangles[1].material, 1u);
  EXPECT_EQ(v.position[0], -1.0f);
  EXPECT_EQ(v.normal[0], -127);
  EXPECT_EQ(v.colour[2], 0xFF);
  EXPECT_EQ(v.colour[3], 0x80);
  EXPECT_EQ(m.triangles[1].vertices[1].position[2], 0.5f);

  EXPECT_STREQ(m.display_lists[2].name, "arm");
  EXPECT_EQ(m.display_lists[2].first_triangle, 2u);
  // An empty display list is valid and keeps its index, so "arm" stays number 2.
  EXPECT_EQ(m.display_lists[1].triangle_count, 0u);
  EXPECT_EQ(m.limbs[0].parent, 2);
  EXPECT_EQ(m.limbs[2].rotation[2], 90.0f);

  // Parents come first: 1 (root), 2 (its child), 0 (child of 2).
  EXPECT_EQ(std::vector<uint32_t>(m.limb_order, m.limb_order + 3), (std::vector<uint32_t>{1, 2, 0}));

  EXPECT_STREQ(m.poses[0].name, "wave");
  EXPECT_EQ(m.poses[0].pose_vector[2], 3.0f);
  EXPECT_EQ(m.poses[0].rotations, m.rotation_triples);
  // Rotations are stored as three floats per limb, so 3 * 2 + 2 is the z angle of limb 2.
  EXPECT_EQ(m.poses[0].rotations[3 * 2 + 2], 45.0f);
  // With three limbs a pose spans 9 floats, which puts the second pose 9 floats after the first.
  EXPECT_EQ(m.poses[1].rotations, m.rotation_triples + 9);
  EXPECT_EQ(m.rotation_triple_count, 6u);

  EXPECT_EQ(host_mesh_find_display_list(&m, "arm"), 2);
  EXPECT_EQ(host_mesh_find_display_list(&m, "legs"), -1);
  EXPECT_EQ(host_mesh_find_display_list(&m, nullptr), -1);
  EXPECT_EQ(host_mesh_find_display_list(nullptr, "arm"), -1);
  EXPECT_EQ(host_mesh_find_pose(&m, "still"), 1);
  // Look-ups respect case.
  EXPECT_EQ(host_mesh_find_pose(&m, "Still"), -1);

  // Rest pose: "head" on limb 1 at z 5; "arm" through limb 2 (rotated 90
  // degrees about z) and limb 0 lands at (0, 3, 5), (0, 5, 5), (-0.5, 3, 4).
  const float want_min[3] = {-1, -1, 4}, want_max[3] = {1, 5, 5.5f};
  // The bounds leave out model_scale, which is 2 here: "head" reaches 0.5 above its limb at z 5,
  // giving 5.5 and not 11. The small tolerance allows for the sine and cosine of the quarter turn.
  for (int a = 0; a < 3; a++) {
    EXPECT_NEAR(m.bounds_min[a], want_min[a], 1e-5) << a;
    EXPECT_NEAR(m.bounds_max[a], want_max[a], 1e-5) << a;
  }
}

// One damaged copy of a good blob per message; the first failing step
// decides which message is given.
TEST(MeshLoad, EachFaultGivesItsMessage) {
  // Floats between 2^19 and 2^20 are 1/16 apart, so this is the smallest float that breaks the
  // limit of one million. The exact limit is shown to load in EdgesThatLoad.
  const float kNextAfterMillion = std::nextafter(1000000.0f, 2000000.0f);  // 1,000,000.0625
  ASSERT_EQ(kNextAfterMillion, 1000000.0625f);
  struct Case {
    const char *name;
    // A std::function rather than a plain function pointer, because one of the lambdas captures
    // kNextAfterMillion.
    std::function<void(MeshBlob &)> damage;
    const char *message;
  };
  // Each edit must leave all earlier checks passing, or an earlier message hides the one under
  // test. Offsets add up from the record start: 60 + 16 in a triangle is 4 + 2 * 28, the third
  // vertex, then its second texture coordinate. The limits are worked from the sample: pose 1
  // moved to float 12 needs 12 + 9 = 21 floats, but the section has 18. Height 1025 is 0x0401 in
  // the upper half of the word, above width 4.
  const Case cases[] = {
      {"one byte short of a header", [](MeshBlob &b) { b.resize(83); }, "host_mesh: blob missing or implausible size"},
      {"magic", [](MeshBlob &b) { b[7] = 'C'; }, "host_mesh: bad magic"},
      {"version", [](MeshBlob &b) { mesh_set_u32(b, kMeshVersion, 2); }, "host_mesh: unsupported version"},
      {"texture count", [](MeshBlob &b) { mesh_set_u32(b, kMeshTextureCount, 1048577); },
       "host_mesh: count out of range"},
      {"pose count", [](MeshBlob &b) { mesh_set_u32(b, kMeshPoseCount, 0xFFFFFFFF); }, "host_mesh: count out of range"},
      // Counts at the cap pass that step and fail the section bounds.
      {"texture count at the cap", [](MeshBlob &b) { mesh_set_u32(b, kMeshTextureCount, 1048576); },
       "host_mesh: section out of bounds"},
      {"total size", [](MeshBlob &b) { mesh_set_u32(b, kMeshTotalSize, (uint32_t)b.size() + 4); },
       "host_mesh: total_size mismatch"},
      {"blob longer than its total", [](MeshBlob &b) { b.resize(b.size() + 4); }, "host_mesh: total_size mismatch"},
      {"scale zero", [](MeshBlob &b) { mesh_set_f32(b, kMeshModelScale, 0.0f); }, "host_mesh: bad model_scale"},
      {"scale negative", [](MeshBlob &b) { mesh_set_f32(b, kMeshModelScale, -1.0f); }, "host_mesh: bad model_scale"},
      {"scale NaN", [](MeshBlob &b) { mesh_set_f32(b, kMeshModelScale, NAN); }, "host_mesh: bad model_scale"},
      {"scale infinite", [](MeshBlob &b) { mesh_set_f32(b, kMeshModelScale, INFINITY); },
       "host_mesh: bad model_scale"},
      {"misaligned section", [](MeshBlob &b) { mesh_set_u32(b, kMeshLimbsOffset, mesh_u32(b, kMeshLimbsOffset) + 2); },
       "host_mesh: section out of bounds"},
      {"texel size not whole words", [](MeshBlob &b) { mesh_set_u32(b, kMeshTexelsSize, 78); },
       "host_mesh: section out of bounds"},
      {"section past the end", [](MeshBlob &b) { mesh_set_u32(b, kMeshPosesOffset, (uint32_t)b.size() - 48); },
       "host_mesh: section out of bounds"},
      // 0xFFFFFFFC + 3 * 88 wraps to 260 in 32 bits.
      {"section end wraps in 32 bits", [](MeshBlob &b) { mesh_set_u32(b, kMeshTrianglesOffset, 0xFFFFFFFCu); },
       "host_mesh: section out of bounds"},
      {"rotations wrap in 32 bits",
       [](MeshBlob &b) {
         // 0xFFFFFF00 + 0x100 is exactly 2^32, which is 0 in 32 bits and would pass as an end
         // inside the blob. The sum has to be taken in a wider type. Both values are multiples of
         // 4, so alignment is not what fails.
         mesh_set_u32(b, kMeshRotationsOffset, 0xFFFFFF00u);
         mesh_set_u32(b, kMeshRotationsSize, 0x100u);
       },
       "host_mesh: section out of bounds"},
      {"no limbs", [](MeshBlob &b) { mesh_set_u32(b, kMeshLimbCount, 0); }, "host_mesh: empty mesh"},
      {"no materials", [](MeshBlob &b) { mesh_set_u32(b, kMeshMaterialCount, 0); }, "host_mesh: empty mesh"},
      {"texture width 0", [](MeshBlob &b) { b[texture_at(b, 1)] = 0; }, "host_mesh: invalid texture record"},
      {"texture height 1025", [](MeshBlob &b) { mesh_set_u32(b, texture_at(b, 0), 0x04010004u); },
       "host_mesh: invalid texture record"},
      {"wrap code 3", [](MeshBlob &b) { b[texture_at(b, 0) + 5] = 3; }, "host_mesh: invalid texture record"},
      {"mask 11", [](MeshBlob &b) { b[texture_at(b, 1) + 6] = 11; }, "host_mesh: invalid texture record"},
      {"texels past the section", [](MeshBlob &b) { mesh_set_u32(b, texture_at(b, 1) + 8, 17); },
       "host_mesh: invalid texture record"},
      // 0xFFFFFFFF + 4 wraps to 3 in 32 bits, inside the 20 words.
      {"texel range wraps in 32 bits", [](MeshBlob &b) { mesh_set_u32(b, texture_at(b, 1) + 8, 0xFFFFFFFFu); },
       "host_mesh: invalid texture record"},
      {"material texture -2", [](MeshBlob &b) { mesh_set_u32(b, material_at(b, 1) + 4, (uint32_t)-2); },
       "host_mesh: invalid material texture"},
      {"material texture = count", [](MeshBlob &b) { mesh_set_u32(b, material_at(b, 0) + 4, 2); },
       "host_mesh: invalid material texture"},
      {"textured without texture", [](MeshBlob &b) { mesh_set_u32(b, material_at(b, 1), kHostMeshTextured); },
       "host_mesh: invalid material texture"},
      {"triangle material = count", [](MeshBlob &b) { mesh_set_u32(b, triangle_at(b, 2), 3); },
       "host_mesh: triangle material out of range"},
      {"vertex NaN", [](MeshBlob &b) { mesh_set_f32(b, triangle_at(b, 0) + 4 + 28 + 8, NAN); },
       "host_mesh: non-finite vertex"},
      {"texture coordinate infinite", [](MeshBlob &b) { mesh_set_f32(b, triangle_at(b, 1) + 60 + 16, -INFINITY); },
       "host_mesh: non-finite vertex"},
      {"vertex just above a million",
       [=](MeshBlob &b) { mesh_set_f32(b, triangle_at(b, 2) + 4, kNextAfterMillion); },
       "host_mesh: non-finite vertex"},
      {"display list past the triangles", [](MeshBlob &b) { mesh_set_u32(b, display_list_at(b, 2) + 36, 2); },
       "host_mesh: display list range out of bounds"},
      {"display list range wraps in 32 bits",
       [](MeshBlob &b) { mesh_set_u32(b, display_list_at(b, 0) + 32, 0xFFFFFFFFu); },
       "host_mesh: display list range out of bounds"},
      {"limb its own parent", [](MeshBlob &b) { mesh_set_u32(b, limb_at(b, 2), 2); }, "host_mesh: invalid limb record"},
      {"limb parent = count", [](MeshBlob &b) { mesh_set_u32(b, limb_at(b, 0), 3); }, "host_mesh: invalid limb record"},
      {"limb parent -2", [](MeshBlob &b) { mesh_set_u32(b, limb_at(b, 1), (uint32_t)-2); },
       "host_mesh: invalid limb record"},
      {"limb display list = count", [](MeshBlob &b) { mesh_set_u32(b, limb_at(b, 2) + 4, 3); },
       "host_mesh: invalid limb record"},
      {"limb translation NaN", [](MeshBlob &b) { mesh_set_f32(b, limb_at(b, 1) + 16, NAN); },
       "host_mesh: invalid limb record"},
      {"limb rotation infinite", [](MeshBlob &b) { mesh_set_f32(b, limb_at(b, 0) + 20, INFINITY); },
       "host_mesh: invalid limb record"},
      {"mutual parents",
       [](MeshBlob &b) {
         // Every index here is in range and no limb is its own parent, so the record checks pass
         // and the fault appears when the limbs are put in order.
         mesh_set_u32(b, limb_at(b, 1), 2);  // 1 -> 2 -> 1, and 0 hangs below them
       },
       "host_mesh: limb parent cycle"},
      {"pose index not a triple", [](MeshBlob &b) { mesh_set_u32(b, pose_at(b, 1) + 44, 10); },
       "host_mesh: invalid pose record"},
      {"pose past the rotations", [](MeshBlob &b) { mesh_set_u32(b, pose_at(b, 1) + 44, 12); },
       "host_mesh: invalid pose record"},
      // 0xFFFFFFFF is a multiple of 3; + 9 wraps to 8 in 32 bits.
      {"pose range wraps in 32 bits", [](MeshBlob &b) { mesh_set_u32(b, pose_at(b, 0) + 44, 0xFFFFFFFFu); },
       "host_mesh: invalid pose record"},
      {"pose vector NaN", [](MeshBlob &b) { mesh_set_f32(b, pose_at(b, 0) + 36, NAN); },
       "host_mesh: invalid pose record"},
      {"pose rotation infinite",
       [](MeshBlob &b) { mesh_set_f32(b, mesh_u32(b, kMeshRotationsOffset) + 4 * 16, INFINITY); },
       "host_mesh: non-finite pose rotation"},
  };
  const MeshBlob good = mesh_sample_blob();
  for (const Case &c : cases) {
    // A fresh copy per case, so that one case's damage does not carry over into the next.
    MeshBlob blob = good;
    c.damage(blob);
    Loaded l(blob);
    EXPECT_EQ(l.mesh, nullptr) << c.name;
    // The whole text is compared, so rewording a message in the loader means changing this table
    // as well.
    EXPECT_EQ(l.error, c.message) << c.name;
  }
}

TEST(MeshLoad, SizeLimitsAndEmptyHeader) {
  // 260 is a plausible size, which leaves the null pointer as the one fault.
  EXPECT_EQ(Loaded(nullptr, 260).error, "host_mesh: blob missing or implausible size");
  // Without an error pointer the result is the same.
  const MeshBlob small = mesh_minimal_blob();
  // 83 is one byte less than the header.
  EXPECT_EQ(host_mesh_load(small.data(), 83, nullptr), nullptr);

  // 84 bytes pass the size test; all-zero counts are an empty mesh.
  MeshBlob header(84, 0);
  memcpy(header.data(), "N64MESHB", 8);
  mesh_set_u32(header, kMeshVersion, 1);
  mesh_set_f32(header, kMeshModelScale, 1.0f);
  // Every section starts at 84, the end of the blob, where an empty section is still within
  // bounds.
  for (size_t f = kMeshTexturesOffset; f <= kMeshRotationsOffset; f += 4) mesh_set_u32(header, f, 84);
  // The sizes are cleared after the loop, because it writes 84 into every word of its range and a
  // size field among them would otherwise claim 84 bytes.
  mesh_set_u32(header, kMeshTexelsSize, 0);
  mesh_set_u32(header, kMeshRotationsSize, 0);
  mesh_set_u32(header, kMeshTotalSize, 84);
  EXPECT_EQ(Loaded(header).error, "host_mesh: empty mesh");

  // 64 MiB exactly gets past the size test; one byte more does not.
  MeshBlob big(64u << 20, 0);
  // The copied header still gives the minimal blob's 260 as its total. The mismatch message
  // therefore proves that the earlier size test let 64 MiB through.
  memcpy(big.data(), small.data(), small.size());
  EXPECT_EQ(Loaded(big).error, "host_mesh: total_size mismatch");
  big.push_back(0);
  EXPECT_EQ(Loaded(big).error, "host_mesh: blob missing or implausible size");
}

TEST(MeshLoad, EveryFailedAllocationIsReportedAndReleased) {
  const MeshBlob blob = mesh_sample_blob();
  bool loaded = false;
  // Each round lets one more allocation succeed, so the failure moves through the load step by
  // step until a load gets through. The cap of 40 ends the loop if none does.
  for (int n = 0; n < 40 && !loaded; n++) {
    host_mesh_fail_allocation_after(n);
    Loaded l(blob);
    // Switched off straight after the load, so that the assertions and the next round's set-up do
    // not run with a failure pending.
    host_mesh_fail_allocation_after(-1);
    if (l.mesh) {
      loaded = true;
      // Only the rest-pose bounds' scratch array is left to fail: the load
      // still succeeds, with zero bounds.
    } else {
      EXPECT_EQ(l.error, "host_mesh: out of memory") << "allocation " << n;
    }
  }
  // Without this check, forty failures in a row with the right message would pass.
  EXPECT_TRUE(loaded);
}

TEST(MeshLoad, EdgesThatLoad) {
  const float zero[3] = {0, 0, 0};
  HostMeshBuilder *b = host_mesh_builder_create();
  // 1024 is the largest side that loads, since 1025 is refused above. Likewise 10 is the largest
  // mask, as 11 is refused.
  std::vector<uint32_t> big(1024 * 1024, 0xFF102030u);
  ASSERT_EQ(host_mesh_builder_add_texture(b, 1024, 1024, 0, 0, 10, 10, big.data()), 0);
  // Untextured with no texture; a texture named while the textured bit is
  // clear; a coordinate of exactly one million.
  const int plain = host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  const int named = host_mesh_builder_add_material(b, kHostMeshTextured, 0, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "far");
  HostMeshVertex v[3] = {mesh_vertex(1000000.0f, -1000000.0f, 0), mesh_vertex(1, 0, 0, 1000000.0f),
                         mesh_vertex(0, 1, 0)};
  ASSERT_TRUE(host_mesh_builder_add_triangle(b, plain, v));
  ASSERT_TRUE(host_mesh_builder_add_triangle(b, named, v));
  // A root with display list -1. The triangles stay in the mesh but no limb shows them, which is
  // what makes the bounds zero below.
  host_mesh_builder_add_limb(b, -1, -1, zero, zero);
  MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  // The named texture with the textured bit clear.
  mesh_set_u32(blob, material_at(blob, 1), 0);
  {
    Loaded l(blob);
    ASSERT_NE(l.mesh, nullptr) << l.error;
    EXPECT_EQ(l.mesh->materials[1].texture, 0);
    // The last of 1,048,576 texels, to show that the largest texture arrives whole.
    EXPECT_EQ(l.mesh->textures[0].texels[1024 * 1024 - 1], 0xFF102030u);
    // No limb shows a display list: zero bounds.
    for (int a = 0; a < 3; a++) {
      EXPECT_EQ(l.mesh->bounds_min[a], 0.0f);
      EXPECT_EQ(l.mesh->bounds_max[a], 0.0f);
    }
    // Without poses, the pose array still exists.
    EXPECT_NE(l.mesh->poses, nullptr);
    EXPECT_NE(l.mesh->rotation_triples, nullptr);
  }

  // Without textures or poses all arrays exist; a rotation section that is
  // not whole triples loads, its tail unused; long names are cut at 31.
  MeshBlob minimal = mesh_minimal_blob();
  // Header, one material, one triangle, one display list and one limb: 84 + 16 + 88 + 40 + 32 =
  // 260.
  ASSERT_EQ(minimal.size(), 260u);
  // The 8 added bytes become the rotation section. A triple needs 12, so the triple count comes
  // out as 0. The section size and the total must both be raised to match, or the load stops at a
  // bounds or size check.
  minimal.resize(268);
  mesh_set_u32(minimal, kMeshRotationsSize, 8);
  mesh_set_u32(minimal, kMeshTotalSize, 268);
  // Fills all 32 name bytes and leaves no terminator, so the loader has to supply one in the last
  // place.
  memset(minimal.data() + display_list_at(minimal, 0), 'n', 32);
  Loaded l(minimal);
  ASSERT_NE(l.mesh, nullptr) << l.error;
  EXPECT_NE(l.mesh->textures, nullptr);
  EXPECT_NE(l.mesh->texel_words, nullptr);
  EXPECT_EQ(l.mesh->rotation_triple_count, 0u);
  EXPECT_EQ(std::string(l.mesh->display_lists[0].name), std::string(31, 'n'));
  // The cut name is found by its 31 characters, because the terminator is the 32nd character
  // compared.
  EXPECT_EQ(host_mesh_find_display_list(l.mesh, std::string(31, 'n').c_str()), 0);
  // Look-ups compare 32 characters, so a longer name does not match.
  EXPECT_EQ(host_mesh_find_display_list(l.mesh, std::string(40, 'n').c_str()), -1);
  EXPECT_EQ(host_mesh_find_pose(l.mesh, "x"), -1);
}

// The limb order is the one that repeated passes in index order give.
std::vector<uint32_t> order_by_passes(const std::vector<int32_t> &parent) {
  std::vector<uint32_t> order;
  std::vector<bool> placed(parent.size(), false);
  // A pass that places nothing ends the loop, so parents in a cycle give a short result instead of
  // an endless loop.
  for (bool progress = true; progress && order.size() < parent.size();) {
    progress = false;
    for (size_t i = 0; i < parent.size(); i++) {
      // The sign is tested first because -1 must not be used as an index.
      if (!placed[i] && (parent[i] < 0 || placed[parent[i]])) {
        placed[i] = true;
        order.push_back((uint32_t)i);
        progress = true;
      }
    }
  }
  return order;
}

TEST(MeshLoad, LimbOrderMatchesRepeatedPasses) {
  // A fixed seed keeps the generator's numbers the same from run to run.
  std::mt19937 rng(7);
  const float zero[3] = {0, 0, 0};
  for (int round = 0; round < 40; round++) {
    const int n = 1 + (int)(rng() % 40);
    // A random forest: each limb hangs below one placed before it in a
    // random sequence, so indices run both ways.
    std::vector<int> seq(n);
    for (int i = 0; i < n; i++) seq[i] = i;
    std::shuffle(seq.begin(), seq.end(), rng);
    std::vector<int32_t> parent(n, -1);
    // Four limbs in five get a parent from earlier in the sequence, which rules out cycles. The
    // rest stay roots, and seq[0] is one in each round.
    for (int k = 1; k < n; k++)
      if (rng() % 5) parent[seq[k]] = seq[rng() % k];
    HostMeshBuilder *b = host_mesh_builder_create();
    host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
    host_mesh_builder_begin_display_list(b, "d");
    const HostMeshVertex v[3] = {mesh_vertex(0, 0, 0), mesh_vertex(1, 0, 0), mesh_vertex(0, 1, 0)};
    host_mesh_builder_add_triangle(b, 0, v);
    // Limbs are added in index order so that limb i gets parent[i]. That parent may have a higher
    // index and not be added yet.
    for (int i = 0; i < n; i++) host_mesh_builder_add_limb(b, parent[i], 0, zero, zero);
    const MeshBlob blob = mesh_finish(b);
    host_mesh_builder_destroy(b);
    Loaded l(blob);
    ASSERT_NE(l.mesh, nullptr) << l.error;
    EXPECT_EQ(std::vector<uint32_t>(l.mesh->limb_order, l.mesh->limb_order + n), order_by_passes(parent))
        << "round " << round;
  }

  // A long chain whose parents all have the higher index needs one pass
  // per limb; it loads quickly all the same, deepest parent first.
  const int n = 100000;
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  const HostMeshVertex v[3] = {mesh_vertex(0, 0, 0), mesh_vertex(1, 0, 0), mesh_vertex(0, 1, 0)};
  host_mesh_builder_add_triangle(b, 0, v);
  // Limb i hangs below i + 1 and the last limb is the root.
  for (int i = 0; i < n; i++) host_mesh_builder_add_limb(b, i + 1 < n ? i + 1 : -1, -1, zero, zero);
  const MeshBlob chain = mesh_finish(b);
  host_mesh_builder_destroy(b);
  Loaded l(chain);
  ASSERT_NE(l.mesh, nullptr) << l.error;
  // The order runs from 99,999 down to 0. ASSERT stops at the first difference instead of
  // reporting up to 100,000 of them.
  for (int k = 0; k < n; k++) ASSERT_EQ(l.mesh->limb_order[k], (uint32_t)(n - 1 - k));

  // No root at all is a cycle too.
  MeshBlob rootless = chain;
  // Closes the chain into a ring, 0 to 1 and on to 99,999 and back to 0. Each record is valid by
  // itself, so the fault lies in the order alone.
  mesh_set_u32(rootless, limb_at(rootless, n - 1), 0);
  EXPECT_EQ(Loaded(rootless).error, "host_mesh: limb parent cycle");
}

}  // namespace
