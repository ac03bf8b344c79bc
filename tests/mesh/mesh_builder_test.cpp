// The mesh builder: the blob it writes, duplicate removal, refused appends
// and the messages of finish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_builder.h"
#include "mesh/host_mesh_internal.h"
#include "support/mesh_fixture.h"

using namespace testkit;

namespace {

// These tests drive the mesh builder through its public calls and check both the finished blob and
// the builder's own arrays. Each test fills a fresh fixture object, which destroys its handle at
// scope exit. Return values carry the contract: texture, material, display list, limb and pose
// appends give an index or -1, while triangle appends and finish give 1 or 0. Some faults are
// refused at the append, others wait for finish, and a few surface only when the blob is loaded,
// so several tests pass finished bytes on to the loader.
const float kZero[3] = {0, 0, 0};

// Owns one builder handle. The destructor also runs when an ASSERT macro returns early from a
// test, so a failed check does not leak the handle.
struct Builder {
  HostMeshBuilder *b = host_mesh_builder_create();
  ~Builder() { host_mesh_builder_destroy(b); }
  // One material, display list and triangle and a root limb: the least
  // that finishes.
  void minimal() {
    host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
    host_mesh_builder_begin_display_list(b, "body");
    triangle(0);
    host_mesh_builder_add_limb(b, -1, 0, kZero, kZero);
  }
  // Appends one fixed triangle to the display list opened last and passes the result through: 1
  // when stored, 0 when refused.
  int triangle(int material) {
    const HostMeshVertex v[3] = {mesh_vertex(0, 0, 0), mesh_vertex(1, 0, 0), mesh_vertex(0, 1, 0)};
    return host_mesh_builder_add_triangle(b, material, v);
  }
  // Reduces finish to a string: empty on success, otherwise the message. A result of "untouched"
  // would mean finish failed without setting the message, and "(null)" that it failed and cleared
  // it.
  std::string finish_error() const {
    uint8_t *blob = nullptr;
    uint64_t size = 0;
    const char *err = "untouched";
    const int ok = host_mesh_builder_finish(b, &blob, &size, &err);
    // The finished blob belongs to the caller and is released with free. On failure the pointer
    // may still be null, which free accepts.
    free(blob);
    return ok ? "" : err ? err : "(null)";
  }
};

TEST(MeshBuilder, MinimalMeshIsLaidOutBackToBackAndLoads) {
  Builder t;
  const float move[3] = {1, 2, 3}, turn[3] = {0, 45, 0};
  host_mesh_builder_add_material(t.b, kHostMeshShade, 7, nullptr, nullptr);
  host_mesh_builder_begin_display_list(t.b, "body");
  // Distinct values in the first vertex, position (0, 0, 1), texture coordinates (2, 3) and normal
  // (-5, 6, 7), make a swapped or shifted field show up after loading.
  const HostMeshVertex v[3] = {mesh_vertex(0, 0, 1, 2, 3, 0x11223344u, -5, 6, 7), mesh_vertex(1, 0, 0),
                               mesh_vertex(0, 1, 0)};
  ASSERT_EQ(host_mesh_builder_add_triangle(t.b, 0, v), 1);
  ASSERT_EQ(host_mesh_builder_add_limb(t.b, -1, 0, move, turn), 0);
  host_mesh_builder_set_model_scale(t.b, 0.5f);

  uint8_t *data = nullptr;
  uint64_t size = 0;
  const char *err = "untouched";
  ASSERT_EQ(host_mesh_builder_finish(t.b, &data, &size, &err), 1);
  // Success overwrites the preset text with null, so callers need not clear the message
  // themselves.
  EXPECT_EQ(err, nullptr);
  const MeshBlob blob(data, data + size);
  free(data);
  ASSERT_EQ(size, 260u);
  EXPECT_EQ(memcmp(blob.data(), "N64MESHB", 8), 0);
  EXPECT_EQ(mesh_u32(blob, kMeshVersion), 1u);
  // Each offset is the previous one plus that section's size. No textures leaves 84 twice; one
  // material takes 16 bytes (84 to 100), one triangle 88 (a 4-byte material index and three
  // 28-byte vertices), one display list 40 and one limb 32, ending at 260. The remaining sections
  // are empty and all start at the end.
  const uint32_t offsets[] = {84, 84, 100, 188, 228, 260, 260};
  for (int i = 0; i < 7; i++) EXPECT_EQ(mesh_u32(blob, kMeshTexturesOffset + 4 * i), offsets[i]) << i;
  EXPECT_EQ(mesh_u32(blob, kMeshTexelsSize), 0u);
  EXPECT_EQ(mesh_u32(blob, kMeshRotationsOffset), 260u);
  EXPECT_EQ(mesh_u32(blob, kMeshRotationsSize), 0u);
  EXPECT_EQ(mesh_u32(blob, kMeshTotalSize), 260u);
  // The vertex's pad byte is written as zero.
  EXPECT_EQ(blob[100 + 4 + 23], 0);

  const char *load_err = "untouched";
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), &load_err);
  ASSERT_NE(m, nullptr) << load_err;
  EXPECT_EQ(load_err, nullptr);
  EXPECT_EQ(m->model_scale, 0.5f);
  EXPECT_EQ(m->materials[0].flags, kHostMeshShade);
  EXPECT_EQ(m->materials[0].texture, -1);  // not textured: stored as -1 whatever was passed
  // Null colours passed to the builder come out as opaque white.
  EXPECT_EQ(m->materials[0].primary_colour[0], 255);
  const HostMeshVertex &got = m->triangles[0].vertices[0];
  EXPECT_EQ(got.position[2], 1.0f);
  EXPECT_EQ(got.st[1], 3.0f);
  EXPECT_EQ(got.normal[0], -5);
  EXPECT_EQ(got.normal[2], 7);
  // The packed colour has red in its top byte, so 0x11223344 is stored as 0x11, 0x22, 0x33, 0x44.
  EXPECT_EQ(got.colour[0], 0x11);
  EXPECT_EQ(got.colour[3], 0x44);
  EXPECT_STREQ(m->display_lists[0].name, "body");
  EXPECT_EQ(m->limbs[0].translation[2], 3.0f);
  EXPECT_EQ(m->limbs[0].rotation[1], 45.0f);
  host_mesh_free(m);
}

TEST(MeshBuilder, DuplicateTexturesAndMaterialsAreStoredOnce) {
  Builder t;
  uint32_t texels[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 3, 2, 0, 1, 2, 0, texels), 0);
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 3, 2, 0, 1, 2, 0, texels), 0);
  // The second call returned index 0 and added no texels: the count stays at 3 * 2 = 6.
  EXPECT_EQ(t.b->texel_count, 6u);
  // Same size and bytes with one texel changed, or a different wrap byte:
  // new textures.
  texels[5] = 7;
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 3, 2, 0, 1, 2, 0, texels), 1);
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 3, 2, 1, 1, 2, 0, texels), 2);
  // Swapping width and height keeps six identical texels but still makes a new texture, so the
  // size is part of the comparison.
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 2, 3, 1, 1, 2, 0, texels), 3);
  // Texture 2 has the same texels as texture 1 yet keeps its own copy: textures 0 and 1 take 6
  // texels each, so it starts at 12.
  EXPECT_EQ(t.b->textures[2].texel_index, 12u);
  EXPECT_EQ(host_mesh_builder_texture_count(t.b), 4u);
  // Sizes and texels are required; bytes are stored as given.
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 0, 2, 0, 0, 0, 0, texels), -1);
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 1025, 1, 0, 0, 0, 0, texels), -1);
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 1, 1, 0, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_add_texture(t.b, 1, 1, 9, 0, 200, 0, texels), 4);

  const uint8_t white[4] = {255, 255, 255, 255}, red[4] = {255, 0, 0, 255};
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshShade, 2, nullptr, nullptr), 0);
  // Merges with material 0 because both sides are normalised before comparing: without the
  // textured flag any texture index becomes -1, and null colours equal explicit white.
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshShade, -7, white, white), 0);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshShade, -1, red, nullptr), 1);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshTextured, 1, nullptr, nullptr), 2);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshTextured, 1, white, nullptr), 2);
  // Five textures exist by now, so index 4 is the last one a textured material may name; 5 and -1
  // are refused.
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshTextured, 4, nullptr, nullptr), 3);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshTextured, 5, nullptr, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, kHostMeshTextured, -1, nullptr, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_material_count(t.b), 4u);
  EXPECT_EQ(t.b->materials[1].primary_colour[1], 0);
  EXPECT_EQ(t.b->materials[1].secondary_colour[1], 255);
}

TEST(MeshBuilder, RefusedAppendsChangeNothing) {
  Builder t;
  host_mesh_builder_add_material(t.b, 0, -1, nullptr, nullptr);
  EXPECT_EQ(t.triangle(0), 0);  // no display list open yet
  EXPECT_EQ(host_mesh_builder_begin_display_list(t.b, "a"), 0);
  EXPECT_EQ(t.triangle(0), 1);
  EXPECT_EQ(t.triangle(1), 0);  // no such material
  EXPECT_EQ(t.triangle(-1), 0);
  EXPECT_EQ(host_mesh_builder_add_triangle(t.b, 0, nullptr), 0);
  EXPECT_EQ(host_mesh_builder_begin_display_list(t.b, "a"), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(t.b, ""), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(t.b, nullptr), -1);
  // A refused name leaves "a" open.
  EXPECT_EQ(t.triangle(0), 1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(t.b, "b"), 1);
  EXPECT_EQ(t.triangle(0), 1);
  EXPECT_EQ(t.b->display_lists[0].triangle_count, 2u);
  // List "b" starts at triangle 2 because "a" received exactly two. The refused triangles between
  // them took no slot.
  EXPECT_EQ(t.b->display_lists[1].first_triangle, 2u);
  EXPECT_EQ(t.b->display_lists[1].triangle_count, 1u);
  EXPECT_EQ(host_mesh_builder_display_list_count(t.b), 2u);
  EXPECT_EQ(host_mesh_builder_triangle_count(t.b), 3u);

  // Display list -1 is allowed and means the limb shows nothing. With two lists present, 0 and 1
  // are also valid, while 2 and -2 are refused at once.
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, -1, -1, kZero, kZero), 0);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 0, 1, kZero, kZero), 1);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 0, 2, kZero, kZero), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 0, -2, kZero, kZero), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 0, 0, nullptr, kZero), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 0, 0, kZero, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(t.b, 99, 0, kZero, kZero), 2);  // checked by finish
  EXPECT_EQ(host_mesh_builder_limb_count(t.b), 3u);

  const float rot[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "p", kZero, rot, 3), 0);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "p", kZero, rot, 3), -1);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "q", kZero, rot, 0), -1);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "q", nullptr, rot, 3), -1);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "q", kZero, nullptr, 3), -1);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, nullptr, kZero, rot, 3), -1);
  EXPECT_EQ(host_mesh_builder_add_pose(t.b, "q", kZero, rot + 3, 2), 1);
  // The rotation index counts floats, not limbs: pose "p" stored 3 limbs * 3 angles = 9, and the
  // two limbs of "q" bring the total to 15. The refused poses in between added none.
  EXPECT_EQ(t.b->poses[1].rotation_index, 9u);
  EXPECT_EQ(t.b->rotation_count, 15u);

  host_mesh_builder_set_model_scale(t.b, 3.0f);
  // Zero, negative and NaN scales are ignored, so the earlier 3.0 stays.
  for (float bad : {0.0f, -1.0f, NAN}) host_mesh_builder_set_model_scale(t.b, bad);
  EXPECT_EQ(t.b->model_scale, 3.0f);

  // Everything accepts a null builder.
  EXPECT_EQ(host_mesh_builder_texture_count(nullptr), 0u);
  EXPECT_EQ(host_mesh_builder_add_material(nullptr, 0, -1, nullptr, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(nullptr, "x"), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(nullptr, -1, -1, kZero, kZero), -1);
  host_mesh_builder_set_model_scale(nullptr, 2.0f);
  host_mesh_builder_destroy(nullptr);
}

TEST(MeshBuilder, FinishMessagesInTheirOrder) {
  uint8_t *blob = nullptr;
  uint64_t size = 0;
  const char *err = nullptr;
  {
    Builder t;
    t.minimal();
    EXPECT_EQ(host_mesh_builder_finish(nullptr, &blob, &size, &err), 0);
    EXPECT_STREQ(err, "builder: bad arguments");
    EXPECT_EQ(host_mesh_builder_finish(t.b, nullptr, &size, &err), 0);
    EXPECT_STREQ(err, "builder: bad arguments");
    // The message pointer is optional, even when finish fails.
    EXPECT_EQ(host_mesh_builder_finish(t.b, &blob, nullptr, nullptr), 0);
  }
  {
    Builder t;
    EXPECT_EQ(t.finish_error(), "builder: empty mesh");
    host_mesh_builder_add_material(t.b, 0, -1, nullptr, nullptr);
    host_mesh_builder_begin_display_list(t.b, "d");
    host_mesh_builder_add_limb(t.b, -1, 0, kZero, kZero);
    EXPECT_EQ(t.finish_error(), "builder: empty mesh");  // no triangle yet
    t.triangle(0);
    EXPECT_EQ(t.finish_error(), "");
  }
  // The added limb has index 1 in a mesh of two, so parent 1 is the limb itself, 2 is past the end
  // and -2 is below the root marker -1.
  for (int32_t parent : {1, 2, -2}) {
    Builder t;
    t.minimal();
    host_mesh_builder_add_limb(t.b, parent, -1, kZero, kZero);
    EXPECT_EQ(t.finish_error(), "builder: limb parent out of range") << parent;
  }
  {
    // A cycle passes finish and is refused by the loader.
    Builder t;
    t.minimal();
    // Limb 1 names limb 2 before it exists. Both parents are in range by the time finish runs,
    // which is why parents are not checked on append.
    host_mesh_builder_add_limb(t.b, 2, -1, kZero, kZero);
    host_mesh_builder_add_limb(t.b, 1, -1, kZero, kZero);
    const MeshBlob cyclic = mesh_finish(t.b);
    const char *load_err = nullptr;
    EXPECT_EQ(host_mesh_load(cyclic.data(), cyclic.size(), &load_err), nullptr);
    EXPECT_STREQ(load_err, "host_mesh: limb parent cycle");
  }
  {
    Builder t;
    t.minimal();
    const float rot[6] = {};
    host_mesh_builder_add_pose(t.b, "p", kZero, rot, 1);
    EXPECT_EQ(t.finish_error(), "");
    // The pose covers one limb and matched until now. A second limb makes it stale, so the counts
    // can only be compared in finish.
    host_mesh_builder_add_limb(t.b, 0, -1, kZero, kZero);
    EXPECT_EQ(t.finish_error(), "builder: pose limb count mismatch");
  }
  {
    // An infinite scale is stored and refused on loading.
    Builder t;
    t.minimal();
    host_mesh_builder_set_model_scale(t.b, INFINITY);
    const MeshBlob b = mesh_finish(t.b);
    const char *load_err = nullptr;
    EXPECT_EQ(host_mesh_load(b.data(), b.size(), &load_err), nullptr);
    EXPECT_STREQ(load_err, "host_mesh: bad model_scale");
  }
  {
    // The output buffer cannot grow.
    Builder t;
    t.minimal();
    // An argument of 0 makes the next allocation fail, and -1 turns the failures off again.
    // Running out of memory inside finish is not remembered: the retry below succeeds.
    host_mesh_fail_allocation_after(0);
    EXPECT_EQ(t.finish_error(), "builder: out of memory");
    host_mesh_fail_allocation_after(-1);
    EXPECT_EQ(t.finish_error(), "");
  }
  {
    // Texel data of 4 GiB does not fit the 32-bit header; the check comes
    // before any of it is read.
    Builder t;
    t.minimal();
    const size_t real = t.b->texel_count;
    // 2^30 texels of 4 bytes are 2^32 bytes, one more than a 32-bit field can hold. Only the count
    // is faked, so reading the texels would run far past the real array.
    t.b->texel_count = (size_t)1 << 30;
    EXPECT_EQ(t.finish_error(), "builder: size");
    t.b->texel_count = real;
  }
}

TEST(MeshBuilder, FailedGrowthIsRememberedByFinish) {
  Builder t;
  // This takes material 0 with flags 0. The loop gives the other fifteen different flags, since
  // equal materials would merge and the array would never fill.
  t.minimal();
  // The 17th material needs the array to grow past its first 16.
  for (uint32_t i = 1; i < 16; i++)
    ASSERT_EQ(host_mesh_builder_add_material(t.b, i << 16, -1, nullptr, nullptr), (int)i);
  const HostMeshMaterial *before = t.b->materials;
  host_mesh_fail_allocation_after(0);
  EXPECT_EQ(host_mesh_builder_add_material(t.b, 0xFF0000, -1, nullptr, nullptr), -1);
  host_mesh_fail_allocation_after(-1);
  // A failed growth leaves the old array, its capacity and its contents in place.
  EXPECT_EQ(t.b->materials, before);
  EXPECT_EQ(t.b->material_capacity, 16u);
  EXPECT_EQ(host_mesh_builder_material_count(t.b), 16u);
  EXPECT_EQ(t.b->materials[15].flags, 15u << 16);
  // Later appends work, but every finish fails from now on.
  EXPECT_EQ(host_mesh_builder_add_material(t.b, 0xFF0000, -1, nullptr, nullptr), 16);
  EXPECT_EQ(t.finish_error(), "builder: out of memory during construction");
  EXPECT_EQ(t.finish_error(), "builder: out of memory during construction");
}

}  // namespace
