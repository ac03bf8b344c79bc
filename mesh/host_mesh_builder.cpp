// The mesh builder and the blob writer.
#include "mesh/host_mesh_builder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "mesh/host_mesh_internal.h"

namespace {

// Makes room for `extra` more elements: an empty array starts at 16 and
// grows by doubling until the new count fits. A failed growth leaves the
// array as it was and sets the builder's error flag.
template <typename T>
bool reserve(HostMeshBuilder *b, T *&data, size_t count, size_t &capacity, size_t extra) {
  // Written as a subtraction so that count + extra cannot overflow. Holding counts to INT32_MAX
  // also means the int results and uint32_t indices made by the appends lose nothing.
  if (extra > (size_t)INT32_MAX - count) {
    b->error = 1;
    return false;
  }
  const size_t need = count + extra;
  if (need <= capacity) return true;
  // With count 16, capacity 16 and extra 50, need is 66 and cap goes 16, 32, 64, 128. The count is
  // left alone; the append raises it once its element is written.
  size_t cap = capacity ? capacity : 16;
  while (cap < need) cap *= 2;
  void *p = host_mesh_realloc(data, cap * sizeof(T));
  if (!p) {
    b->error = 1;
    return false;
  }
  // The array may have moved, so references to its elements must be taken after reserve returns,
  // as the append functions do.
  data = static_cast<T *>(p);
  capacity = cap;
  return true;
}

// Keeps at most 31 characters and zeroes the rest of the 32 bytes, so the name is terminated and
// the blob, which takes the full 32, holds no leftover memory.
void store_name(char *dst, const char *name) {
  memset(dst, 0, 32);
  strncpy(dst, name, 31);
}

// The output blob: starts at 4096 bytes and doubles whenever the next
// value would not fit.
struct Writer {
  uint8_t *data = nullptr;
  size_t size = 0, capacity = 0;
  // Once set, bytes ignores further calls, so finish can write the whole blob and test for failure
  // once at the end.
  bool failed = false;

  void bytes(const void *src, size_t n) {
    if (failed) return;
    if (size + n > capacity) {
      size_t cap = capacity ? capacity : 4096;
      while (cap < size + n) cap *= 2;
      void *p = host_mesh_realloc(data, cap);
      // A failed realloc leaves the old block allocated. data still points to it, and since Writer
      // has no destructor, finish has to free it.
      if (!p) {
        failed = true;
        return;
      }
      data = static_cast<uint8_t *>(p);
      capacity = cap;
    }
    memcpy(data + size, src, n);
    size += n;
  }
  void u8(uint8_t v) { bytes(&v, 1); }
  void u16(uint16_t v) {
    // Low byte first whatever the host's byte order: 0x0102 is written as 02 01. u32 does the same
    // with four bytes.
    const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    bytes(b, 2);
  }
  void u32(uint32_t v) {
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    bytes(b, 4);
  }
  void i32(int32_t v) { u32((uint32_t)v); }
  void f32(float v) {
    uint32_t u;
    // Copies the bit pattern. A cast would convert the value instead and turn 1.5 into 1.
    memcpy(&u, &v, 4);
    u32(u);
  }
};

// Stores msg when the caller asked for one and returns false, which finish passes on as 0. The
// text is not copied, so msg must outlive the call; finish passes string literals.
bool finish_fails(const char **error, const char *msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

HostMeshBuilder *host_mesh_builder_create() {
  // The memory comes back zeroed, so the arrays start null with count and capacity 0, which is the
  // empty state reserve grows from.
  HostMeshBuilder *b = static_cast<HostMeshBuilder *>(host_mesh_alloc(1, sizeof(HostMeshBuilder)));
  if (!b) return nullptr;
  // Zero would name the first display list, so "none open" needs its own value.
  b->open_display_list = -1;
  b->model_scale = 1.0f;
  return b;
}

// Blobs written by finish are separate allocations and stay valid after this.
void host_mesh_builder_destroy(HostMeshBuilder *b) {
  if (!b) return;
  free(b->textures);
  free(b->materials);
  free(b->triangles);
  free(b->display_lists);
  free(b->limbs);
  free(b->poses);
  free(b->texels);
  free(b->rotations);
  free(b);
}

int host_mesh_builder_add_texture(HostMeshBuilder *b, uint16_t width, uint16_t height, uint8_t wrap_s, uint8_t wrap_t,
                                  uint8_t mask_s, uint8_t mask_t, const uint32_t *texels) {
  if (!b || !texels || width < 1 || width > kHostMeshMaxTextureSide || height < 1 ||
      height > kHostMeshMaxTextureSide)
    return -1;
  const size_t words = (size_t)width * height;
  for (size_t i = 0; i < b->texture_count; i++) {
    const HostMeshBuilderTexture &t = b->textures[i];
    // The sizes are compared before the texels, so memcmp reads no further than the stored
    // texture's own words. The same texels with a different wrap or mask value make a second
    // texture.
    if (t.width == width && t.height == height && t.wrap_s == wrap_s && t.wrap_t == wrap_t && t.mask_s == mask_s &&
        t.mask_t == mask_t && memcmp(b->texels + t.texel_index, texels, words * 4) == 0)
      return (int)i;
  }
  // Both arrays grow before anything is written. If the second reserve fails, neither count has
  // changed and no half-added texture is left behind.
  if (!reserve(b, b->texels, b->texel_count, b->texel_capacity, words) ||
      !reserve(b, b->textures, b->texture_count, b->texture_capacity, 1))
    return -1;
  HostMeshBuilderTexture &t = b->textures[b->texture_count];
  t.width = width;
  t.height = height;
  t.wrap_s = wrap_s;
  t.wrap_t = wrap_t;
  t.mask_s = mask_s;
  t.mask_t = mask_t;
  // Counted in words, not bytes: after a single 32 x 32 texture the next one starts at 1024.
  t.texel_index = (uint32_t)b->texel_count;
  memcpy(b->texels + b->texel_count, texels, words * 4);
  b->texel_count += words;
  return (int)b->texture_count++;
}

int host_mesh_builder_add_material(HostMeshBuilder *b, uint32_t flags, int32_t texture, const uint8_t *primary_colour,
                                   const uint8_t *secondary_colour) {
  if (!b) return -1;
  HostMeshMaterial mat;
  memset(&mat, 0, sizeof(mat));
  mat.flags = flags;
  if (flags & kHostMeshTextured) {
    if (texture < 0 || (size_t)texture >= b->texture_count) return -1;
    mat.texture = texture;
  } else {
    // Normalised so that the duplicate search ignores an unused argument: two untextured materials
    // passed texture 3 and 7 but otherwise equal share one index.
    mat.texture = -1;
  }
  static const uint8_t kWhite[4] = {255, 255, 255, 255};
  memcpy(mat.primary_colour, primary_colour ? primary_colour : kWhite, 4);
  memcpy(mat.secondary_colour, secondary_colour ? secondary_colour : kWhite, 4);
  // The search below compares raw bytes, so padding with stray contents would make equal materials
  // look different.
  static_assert(sizeof(HostMeshMaterial) == 16, "material records are 16 bytes without padding");
  for (size_t i = 0; i < b->material_count; i++)
    if (memcmp(&b->materials[i], &mat, sizeof(mat)) == 0) return (int)i;
  if (!reserve(b, b->materials, b->material_count, b->material_capacity, 1)) return -1;
  b->materials[b->material_count] = mat;
  return (int)b->material_count++;
}

int host_mesh_builder_begin_display_list(HostMeshBuilder *b, const char *name) {
  if (!b || !name || !name[0]) return -1;
  for (size_t i = 0; i < b->display_list_count; i++)
    if (strncmp(b->display_lists[i].name, name, 32) == 0) return -1;
  if (!reserve(b, b->display_lists, b->display_list_count, b->display_list_capacity, 1)) return -1;
  HostMeshDisplayList &dl = b->display_lists[b->display_list_count];
  store_name(dl.name, name);
  // A list is a run in the shared triangle array. Opening the next list ends the previous one,
  // which keeps runs contiguous: lists of 2 and 3 triangles start at 0 and 2.
  dl.first_triangle = (uint32_t)b->triangle_count;
  dl.triangle_count = 0;
  b->open_display_list = (int32_t)b->display_list_count;
  return (int)b->display_list_count++;
}

int host_mesh_builder_add_triangle(HostMeshBuilder *b, int32_t material, const HostMeshVertex *vertices) {
  if (!b || !vertices || b->open_display_list < 0 || material < 0 || (size_t)material >= b->material_count) return 0;
  if (!reserve(b, b->triangles, b->triangle_count, b->triangle_capacity, 1)) return 0;
  HostMeshTriangle &tri = b->triangles[b->triangle_count++];
  memset(&tri, 0, sizeof(tri));
  tri.material = (uint32_t)material;
  memcpy(tri.vertices, vertices, sizeof(tri.vertices));
  b->display_lists[b->open_display_list].triangle_count++;
  return 1;
}

int host_mesh_builder_add_limb(HostMeshBuilder *b, int32_t parent, int32_t display_list, const float *translation,
                               const float *rotation) {
  // The comparison is made in 64-bit signed arithmetic because -1 converted to size_t would become
  // a huge index. parent is stored unchecked, since it may name a limb that is added later.
  if (!b || !translation || !rotation || display_list < -1 || (int64_t)display_list >= (int64_t)b->display_list_count)
    return -1;
  if (!reserve(b, b->limbs, b->limb_count, b->limb_capacity, 1)) return -1;
  HostMeshLimb &limb = b->limbs[b->limb_count];
  limb.parent = parent;
  limb.display_list = display_list;
  memcpy(limb.translation, translation, sizeof(limb.translation));
  memcpy(limb.rotation, rotation, sizeof(limb.rotation));
  return (int)b->limb_count++;
}

int host_mesh_builder_add_pose(HostMeshBuilder *b, const char *name, const float *pose_vector, const float *rotations,
                               uint32_t count) {
  if (!b || !name || !rotations || count == 0 || !pose_vector) return -1;
  for (size_t i = 0; i < b->pose_count; i++)
    if (strncmp(b->poses[i].name, name, 32) == 0) return -1;
  const size_t floats = (size_t)count * 3;
  // As with textures, both arrays grow before either count changes, so a failure leaves no
  // rotations without a pose.
  if (!reserve(b, b->rotations, b->rotation_count, b->rotation_capacity, floats) ||
      !reserve(b, b->poses, b->pose_count, b->pose_capacity, 1))
    return -1;
  HostMeshBuilderPose &pose = b->poses[b->pose_count];
  store_name(pose.name, name);
  memcpy(pose.pose_vector, pose_vector, sizeof(pose.pose_vector));
  pose.rotation_index = (uint32_t)b->rotation_count;
  // Poses may be added before the limbs are complete, so the count is kept here and compared with
  // the limb count in finish.
  pose.limb_count = count;
  memcpy(b->rotations + b->rotation_count, rotations, floats * sizeof(float));
  b->rotation_count += floats;
  return (int)b->pose_count++;
}

void host_mesh_builder_set_model_scale(HostMeshBuilder *b, float scale) {
  // NaN fails this comparison too, so the previous scale stays, 1.0 at first.
  if (b && scale > 0.0f) b->model_scale = scale;
}

uint32_t host_mesh_builder_texture_count(const HostMeshBuilder *b) { return b ? (uint32_t)b->texture_count : 0; }
uint32_t host_mesh_builder_material_count(const HostMeshBuilder *b) { return b ? (uint32_t)b->material_count : 0; }
uint32_t host_mesh_builder_triangle_count(const HostMeshBuilder *b) { return b ? (uint32_t)b->triangle_count : 0; }
uint32_t host_mesh_builder_display_list_count(const HostMeshBuilder *b) {
  return b ? (uint32_t)b->display_list_count : 0;
}
uint32_t host_mesh_builder_limb_count(const HostMeshBuilder *b) { return b ? (uint32_t)b->limb_count : 0; }

int host_mesh_builder_finish(const HostMeshBuilder *b, uint8_t **out_blob, uint64_t *out_size, const char **error) {
  // The message is cleared first so that a success leaves null. out_blob and out_size are written
  // on success alone.
  if (error) *error = nullptr;
  if (!b || !out_blob || !out_size) return finish_fails(error, "builder: bad arguments");
  // reserve sets this flag and nothing here clears it, so after one failed growth finish keeps
  // refusing instead of writing a mesh that lacks an element.
  if (b->error) return finish_fails(error, "builder: out of memory during construction");
  if (!b->triangle_count || !b->display_list_count || !b->limb_count || !b->material_count)
    return finish_fails(error, "builder: empty mesh");
  for (size_t i = 0; i < b->limb_count; i++) {
    const int32_t parent = b->limbs[i].parent;
    // A parent may have a higher index than its child. -1 is accepted, while a limb naming itself
    // is refused.
    if (parent < -1 || (int64_t)parent >= (int64_t)b->limb_count || parent == (int64_t)i)
      return finish_fails(error, "builder: limb parent out of range");
  }
  for (size_t i = 0; i < b->pose_count; i++)
    if (b->poses[i].limb_count != b->limb_count) return finish_fails(error, "builder: pose limb count mismatch");

  // The header, in 32-bit arithmetic as the format stores it.
  const uint32_t textures_offset = 84;
  // The factors are the record sizes written below. With one 2 x 2 texture, one material,
  // triangle, list and limb and no poses, the sections start at 84, 96, 112, 200, 240 and 272,
  // texels at 272, rotations at 288, and the total is 288.
  const uint32_t materials_offset = textures_offset + (uint32_t)b->texture_count * 12u;
  const uint32_t triangles_offset = materials_offset + (uint32_t)b->material_count * 16u;
  const uint32_t display_lists_offset = triangles_offset + (uint32_t)b->triangle_count * 88u;
  const uint32_t limbs_offset = display_lists_offset + (uint32_t)b->display_list_count * 40u;
  const uint32_t poses_offset = limbs_offset + (uint32_t)b->limb_count * 32u;
  const uint32_t texels_offset = poses_offset + (uint32_t)b->pose_count * 48u;
  const uint32_t texels_size = (uint32_t)b->texel_count * 4u;
  const uint32_t rotations_offset = texels_offset + texels_size;
  const uint32_t rotations_size = (uint32_t)b->rotation_count * 4u;
  const uint32_t total_size = rotations_offset + rotations_size;

  // A blob whose true size does not fit the 32-bit header is refused before
  // gigabytes are written only to be thrown away.
  const uint64_t true_size = 84ull + 12ull * b->texture_count + 16ull * b->material_count +
                             88ull * b->triangle_count + 40ull * b->display_list_count + 32ull * b->limb_count +
                             48ull * b->pose_count + 4ull * b->texel_count + 4ull * b->rotation_count;
  if (true_size != total_size) return finish_fails(error, "builder: size");

  Writer w;
  // The header is 8 bytes, eight 4-byte values and eleven offsets and sizes: 8 + 32 + 44 = 84.
  // Writer can only append, so the sections must follow in the order of their offsets.
  w.bytes("N64MESHB", 8);
  w.u32(1);
  w.u32((uint32_t)b->texture_count);
  w.u32((uint32_t)b->material_count);
  w.u32((uint32_t)b->triangle_count);
  w.u32((uint32_t)b->display_list_count);
  w.u32((uint32_t)b->limb_count);
  w.u32((uint32_t)b->pose_count);
  w.f32(b->model_scale);
  for (uint32_t v : {textures_offset, materials_offset, triangles_offset, display_lists_offset, limbs_offset,
                     poses_offset, texels_offset, texels_size, rotations_offset, rotations_size, total_size})
    w.u32(v);

  for (size_t i = 0; i < b->texture_count; i++) {
    const HostMeshBuilderTexture &t = b->textures[i];
    w.u16(t.width);
    w.u16(t.height);
    w.u8(t.wrap_s);
    w.u8(t.wrap_t);
    w.u8(t.mask_s);
    w.u8(t.mask_t);
    w.u32(t.texel_index);
  }
  for (size_t i = 0; i < b->material_count; i++) {
    const HostMeshMaterial &m = b->materials[i];
    w.u32(m.flags);
    w.i32(m.texture);
    w.bytes(m.primary_colour, 4);
    w.bytes(m.secondary_colour, 4);
  }
  for (size_t i = 0; i < b->triangle_count; i++) {
    const HostMeshTriangle &tri = b->triangles[i];
    w.u32(tri.material);
    for (const HostMeshVertex &v : tri.vertices) {
      for (float f : v.position) w.f32(f);
      w.f32(v.st[0]);
      w.f32(v.st[1]);
      for (int8_t n : v.normal) w.u8((uint8_t)n);
      // Pads the three normal bytes to four. A vertex is then 12 + 8 + 4 + 4 = 28 bytes, and a
      // triangle 4 + 3 * 28 = 88.
      w.u8(0);
      w.bytes(v.colour, 4);
    }
  }
  for (size_t i = 0; i < b->display_list_count; i++) {
    const HostMeshDisplayList &dl = b->display_lists[i];
    w.bytes(dl.name, 32);
    w.u32(dl.first_triangle);
    w.u32(dl.triangle_count);
  }
  for (size_t i = 0; i < b->limb_count; i++) {
    const HostMeshLimb &limb = b->limbs[i];
    w.i32(limb.parent);
    w.i32(limb.display_list);
    for (float f : limb.translation) w.f32(f);
    for (float f : limb.rotation) w.f32(f);
  }
  for (size_t i = 0; i < b->pose_count; i++) {
    const HostMeshBuilderPose &pose = b->poses[i];
    w.bytes(pose.name, 32);
    for (float f : pose.pose_vector) w.f32(f);
    // limb_count is not written per pose, because it was checked above to equal the header's limb
    // count.
    w.u32(pose.rotation_index);
  }
  for (size_t i = 0; i < b->texel_count; i++) w.u32(b->texels[i]);
  for (size_t i = 0; i < b->rotation_count; i++) w.f32(b->rotations[i]);

  if (w.failed) {
    free(w.data);
    return finish_fails(error, "builder: out of memory");
  }
  // Ties the writes to the offsets: changing a record's fields without changing its factor above
  // ends here instead of yielding a blob with misplaced sections.
  if (w.size != total_size) {
    free(w.data);
    return finish_fails(error, "builder: size");
  }
  *out_blob = w.data;
  *out_size = w.size;
  return 1;
}
