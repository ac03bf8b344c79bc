// Packed mesh blobs: host_mesh_load on any bytes, then every mesh that
// loads is drawn into a small target.
//
// Input: the blob itself; the first byte after the header also picks the
// supersample count of the first draw.
//
// Invariants: a refused blob gives null and a "host_mesh: " message; a
// loaded mesh is consistent (counts within the cap and the header, texels,
// display list ranges, material textures and pose rotations inside their
// arrays, limb_order a permutation with every parent first, names
// terminated, look-ups find the first list of a name); a draw (rest pose
// and first pose, with and without instances) returns what its stats say,
// at most the target's pixel count, and writes only inside the target
// (the target is an exact heap block, so AddressSanitizer sees the rest).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mesh/host_mesh.h"

namespace {

constexpr int kSide = 24;

void pinhole(void *, float x, float y, float z, float *out_x, float *out_y) {
  *out_x = 12 + 24 * x / z;
  *out_y = 12 + 24 * y / z;
}

int hide_odd_limbs(void *, int limb, int32_t *display_list, float *translation, float *) {
  translation[0] += 0.5f;
  if (limb % 3 == 2) *display_list += 1;  // sometimes out of range
  return limb % 2 == 0;
}

void check_mesh(const HostMesh *m, uint64_t size) {
  FUZZ_CHECK(m->blob_size == size);
  FUZZ_CHECK(m->material_count >= 1 && m->triangle_count >= 1 && m->display_list_count >= 1 && m->limb_count >= 1);
  FUZZ_CHECK(m->texture_count <= kHostMeshMaxCount && m->pose_count <= kHostMeshMaxCount);
  FUZZ_CHECK(m->texel_word_count * 4 <= size && m->rotation_triple_count * 12 <= size);
  for (uint32_t i = 0; i < m->texture_count; i++) {
    const HostMeshTexture &t = m->textures[i];
    FUZZ_CHECK(t.width >= 1 && t.width <= 1024 && t.height >= 1 && t.height <= 1024);
    FUZZ_CHECK(t.wrap_s <= 2 && t.wrap_t <= 2 && t.mask_s <= 10 && t.mask_t <= 10);
    FUZZ_CHECK(t.texels >= m->texel_words &&
               (uint64_t)(t.texels - m->texel_words) + (uint64_t)t.width * t.height <= m->texel_word_count);
  }
  for (uint32_t i = 0; i < m->material_count; i++) {
    const HostMeshMaterial &mat = m->materials[i];
    FUZZ_CHECK(mat.texture >= -1 && (int64_t)mat.texture < (int64_t)m->texture_count);
    FUZZ_CHECK(!(mat.texture == -1 && (mat.flags & kHostMeshTextured)));
  }
  for (uint32_t i = 0; i < m->triangle_count; i++) FUZZ_CHECK(m->triangles[i].material < m->material_count);
  for (uint32_t i = 0; i < m->display_list_count; i++) {
    const HostMeshDisplayList &dl = m->display_lists[i];
    FUZZ_CHECK(memchr(dl.name, 0, 32) != nullptr);
    FUZZ_CHECK((uint64_t)dl.first_triangle + dl.triangle_count <= m->triangle_count);
    const int found = host_mesh_find_display_list(m, dl.name);
    FUZZ_CHECK(found >= 0 && (uint32_t)found <= i && strcmp(m->display_lists[found].name, dl.name) == 0);
  }
  std::vector<int> position(m->limb_count, -1);
  for (uint32_t k = 0; k < m->limb_count; k++) {
    const uint32_t i = m->limb_order[k];
    FUZZ_CHECK(i < m->limb_count && position[i] < 0);
    position[i] = (int)k;
  }
  for (uint32_t i = 0; i < m->limb_count; i++) {
    const int32_t parent = m->limbs[i].parent;
    FUZZ_CHECK(parent >= -1 && (int64_t)parent < (int64_t)m->limb_count && parent != (int32_t)i);
    FUZZ_CHECK(parent < 0 || position[parent] < position[i]);
  }
  for (uint32_t i = 0; i < m->pose_count; i++) {
    const HostMeshPose &p = m->poses[i];
    FUZZ_CHECK(memchr(p.name, 0, 32) != nullptr);
    FUZZ_CHECK(p.rotations >= m->rotation_triples && (p.rotations - m->rotation_triples) % 3 == 0);
    FUZZ_CHECK((uint64_t)(p.rotations - m->rotation_triples) / 3 + m->limb_count <= m->rotation_triple_count);
  }
}

void check_draw(HostMeshDrawParams &p, uint32_t *pixels) {
  HostMeshDrawStats stats;
  p.stats = &stats;
  const int n = host_mesh_draw(&p);
  FUZZ_CHECK(n >= 0 && n <= kSide * kSide && n == stats.pixels_written);
  if (n > 0) {
    FUZZ_CHECK(stats.min_x >= 0 && stats.max_x < kSide && stats.min_y >= 0 && stats.max_y < kSide);
    FUZZ_CHECK(stats.min_x <= stats.max_x && stats.min_y <= stats.max_y);
  }
  FUZZ_CHECK(stats.triangles_submitted >= 0 && stats.triangles_rasterised >= 0);
  for (int i = 0; i < kSide * kSide; i++) FUZZ_CHECK(pixels[i] == 0x11223344u || (pixels[i] >> 24) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact copy, so that a read past the end of the input is caught.
  uint8_t *blob = static_cast<uint8_t *>(malloc(size ? size : 1));
  if (size) memcpy(blob, data, size);
  const char *err = "untouched";
  HostMesh *m = host_mesh_load(blob, size, &err);
  free(blob);
  if (!m) {
    FUZZ_CHECK(err != nullptr && strncmp(err, "host_mesh: ", 11) == 0);
    return 0;
  }
  FUZZ_CHECK(err == nullptr);
  check_mesh(m, size);

  uint32_t *pixels = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * kSide * kSide));
  for (int i = 0; i < kSide * kSide; i++) pixels[i] = 0x11223344u;
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  p.project = pinhole;
  p.pixels = pixels;
  p.stride = kSide * 4;
  p.width = p.height = kSide;
  p.root_matrix[11] = 6;  // push the model in front of the camera
  p.supersample = size > 84 ? data[84] % 6 : 1;
  p.diffuse = 0.5f;
  check_draw(p, pixels);

  p.pose = 0;
  p.limb_override = hide_odd_limbs;
  p.flip_winding = 1;
  p.cutout_on_clear = 1;
  HostMeshInstance instances[3];
  for (int k = 0; k < 3; k++) {
    memset(&instances[k], 0, sizeof(instances[k]));
    instances[k].display_list = k - 1;
    instances[k].matrix[0] = instances[k].matrix[5] = instances[k].matrix[10] = 1;
    instances[k].matrix[3] = (float)k;
    instances[k].matrix[11] = 4;
    instances[k].alpha = 0.5f * k;
  }
  p.instances = instances;
  p.instance_count = 3;
  p.clip_x = 3;
  p.clip_y = 2;
  p.clip_w = 18;
  p.clip_h = 30;
  check_draw(p, pixels);

  float origin[3];
  FUZZ_CHECK(host_mesh_limb_origin(&p, (int)m->limb_count - 1, origin) == 1);
  free(pixels);
  host_mesh_free(m);
  return 0;
}
