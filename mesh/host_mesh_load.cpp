// Loading a packed mesh blob: every size and offset is checked in 64 bits
// against the blob before anything is read or allocated from it, and all
// reads go through the private copy, byte by byte, so the caller's buffer
// needs no alignment.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_internal.h"

namespace {

const char kMsgSize[] = "host_mesh: blob missing or implausible size";
const char kMsgMemory[] = "host_mesh: out of memory";
const char kMsgMagic[] = "host_mesh: bad magic";
const char kMsgVersion[] = "host_mesh: unsupported version";
const char kMsgCount[] = "host_mesh: count out of range";
const char kMsgTotal[] = "host_mesh: total_size mismatch";
const char kMsgScale[] = "host_mesh: bad model_scale";
const char kMsgSection[] = "host_mesh: section out of bounds";
const char kMsgEmpty[] = "host_mesh: empty mesh";
const char kMsgTexture[] = "host_mesh: invalid texture record";
const char kMsgMaterial[] = "host_mesh: invalid material texture";
const char kMsgTriangle[] = "host_mesh: triangle material out of range";
const char kMsgVertex[] = "host_mesh: non-finite vertex";
const char kMsgDisplayList[] = "host_mesh: display list range out of bounds";
const char kMsgLimb[] = "host_mesh: invalid limb record";
const char kMsgCycle[] = "host_mesh: limb parent cycle";
const char kMsgPose[] = "host_mesh: invalid pose record";
const char kMsgPoseRotation[] = "host_mesh: non-finite pose rotation";

// Eight characters with no terminating zero, so it is compared with memcmp over exactly 8 bytes
// and not as a string.
constexpr char kMagic[8] = {'N', '6', '4', 'M', 'E', 'S', 'H', 'B'};
// Packed record sizes in the blob, independent of the sizes of the structs in memory. A triangle
// is a 4-byte material index plus three 28-byte vertices, 4 + 3 * 28 = 88. The 64-bit type makes
// each count * size product in sections_ok a 64-bit one.
constexpr uint64_t kTextureBytes = 12, kMaterialBytes = 16, kTriangleBytes = 88, kDisplayListBytes = 40,
                   kLimbBytes = 32, kPoseBytes = 48, kVertexBytes = 28;

// The blob is little-endian whatever the host is: bytes 34 12 (hex) give 0x1234.
uint16_t rd16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift; a plain int would overflow for a top byte of
// 0x80 or more.
uint32_t rd32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
// Keeps the bit pattern, so FF FF FF FF reads as -1, the marker for no parent, texture or display
// list.
int32_t rdi32(const uint8_t *p) { return (int32_t)rd32(p); }
// Copies the bits through memcpy, which avoids aliasing trouble. NaN and infinity come through
// unchanged, so finiteness has to be tested by the code that uses the value.
float rdf(const uint8_t *p) {
  const uint32_t u = rd32(p);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

// The header fields in host form. The order inside counts matters: sections_ok and host_mesh_load
// pick entries by number, for instance counts[4] for limbs.
struct Header {
  uint32_t version;
  uint32_t counts[6];  // textures, materials, triangles, display lists, limbs, poses
  float model_scale;
  uint32_t textures_offset, materials_offset, triangles_offset, display_lists_offset, limbs_offset, poses_offset;
  uint32_t texels_offset, texels_size, rotations_offset, rotations_size, total_size;
};

// Reads bytes 8 to 83 without a bounds check, so the blob must be known to hold at least 84 bytes
// before the call. Nothing is validated here; the caller judges the values.
Header read_header(const uint8_t *b) {
  Header h;
  h.version = rd32(b + 8);
  for (int i = 0; i < 6; i++) h.counts[i] = rd32(b + 12 + 4 * i);
  h.model_scale = rdf(b + 36);
  h.textures_offset = rd32(b + 40);
  h.materials_offset = rd32(b + 44);
  h.triangles_offset = rd32(b + 48);
  h.display_lists_offset = rd32(b + 52);
  h.limbs_offset = rd32(b + 56);
  h.poses_offset = rd32(b + 60);
  h.texels_offset = rd32(b + 64);
  h.texels_size = rd32(b + 68);
  h.rotations_offset = rd32(b + 72);
  h.rotations_size = rd32(b + 76);
  h.total_size = rd32(b + 80);
  return h;
}

bool aligned(uint32_t v) { return (v & 3) == 0; }
// offset + bytes, formed in 64 bits so that nothing wraps, within the blob.
bool fits(uint32_t offset, uint64_t bytes, uint64_t size) { return (uint64_t)offset + bytes <= size; }

// The section checks in the order that decides which one is reported.
bool sections_ok(const Header &h, uint64_t size) {
  // A 32-bit count times the largest record size, 88, stays below 2^39, so neither the products
  // nor the sums in fits can wrap. An empty section passes even when its offset equals the blob
  // size. The texel and rotation sizes are already in bytes and need no multiplication.
  const uint32_t *c = h.counts;
  return aligned(h.textures_offset) && aligned(h.materials_offset) &&
         fits(h.textures_offset, kTextureBytes * c[0], size) && fits(h.materials_offset, kMaterialBytes * c[1], size) &&
         aligned(h.triangles_offset) && aligned(h.display_lists_offset) &&
         fits(h.triangles_offset, kTriangleBytes * c[2], size) &&
         fits(h.display_lists_offset, kDisplayListBytes * c[3], size) && aligned(h.limbs_offset) &&
         aligned(h.poses_offset) && fits(h.limbs_offset, kLimbBytes * c[4], size) &&
         fits(h.poses_offset, kPoseBytes * c[5], size) && aligned(h.texels_offset) && aligned(h.texels_size) &&
         fits(h.texels_offset, h.texels_size, size) && aligned(h.rotations_offset) && aligned(h.rotations_size) &&
         fits(h.rotations_offset, h.rotations_size, size);
}

// The limit of one million is inclusive and applies to both signs; it keeps later matrix and
// projection arithmetic on vertex data within moderate magnitudes.
bool vertex_float_ok(float v) { return std::isfinite(v) && std::fabs(v) <= 1000000.0f; }

template <typename T>
T *alloc_array(uint64_t count) {
  // A count of zero still asks for one element, so a null result means the allocation failed and
  // not that the section was empty. The memory is zero-filled, which order_limbs and the prefix
  // sums rely on.
  return static_cast<T *>(host_mesh_alloc(count ? (size_t)count : 1, sizeof(T)));
}

// Orders the limbs so that every parent precedes its children, exactly as
// repeated passes in index order would (each pass placing every limb whose
// parent is a root marker or already placed, earlier in the same pass
// included), but in linear time: a limb lands in its parent's pass when the
// parent has the lower index and in the pass after it otherwise, and the
// order is by pass, then index. Returns kMsgCycle when some limb can never
// be placed, kMsgMemory when scratch space runs out, else null.
const char *order_limbs(const HostMeshLimb *limbs, uint32_t n, uint32_t *order) {
  // Example: limbs 0, 1 and 2 with parents 2, -1 and 1. Limb 1 is a root and gets pass 0, limb 2
  // follows its lower-numbered parent in pass 0, and limb 0 has a higher-numbered parent and so
  // gets pass 1. The order is 1, 2, 0.
  uint32_t *pass = alloc_array<uint32_t>(n);
  uint32_t *stack = alloc_array<uint32_t>(n);
  uint8_t *state = alloc_array<uint8_t>(n);  // 0 unseen, 1 on the walk, 2 done
  uint32_t *start = alloc_array<uint32_t>((uint64_t)n + 1);
  const char *err = nullptr;
  if (!pass || !stack || !state || !start) err = kMsgMemory;
  uint32_t max_pass = 0;
  // Each round climbs from limb i towards its root, stacking limbs until it meets a finished one
  // or a root. A limb is stacked only while unseen, so n stack entries suffice and the total work
  // is linear. The explicit stack keeps long chains off the call stack.
  for (uint32_t i = 0; !err && i < n; i++) {
    if (state[i] == 2) continue;
    uint32_t top = 0, cur = i;
    for (;;) {
      if (state[cur] == 2) break;
      // Earlier walks have left their limbs in state 2, so a limb in state 1 belongs to this walk
      // and the chain has closed on itself.
      if (state[cur] == 1) {
        err = kMsgCycle;
        break;
      }
      state[cur] = 1;
      stack[top++] = cur;
      if (limbs[cur].parent < 0) break;
      cur = (uint32_t)limbs[cur].parent;
    }
    // Unwinds from the root end, so a parent's pass is known before its child's is derived from
    // it.
    while (!err && top > 0) {
      const uint32_t c = stack[--top];
      const int32_t p = limbs[c].parent;
      pass[c] = p < 0 ? 0 : (uint32_t)p < c ? pass[p] : pass[p] + 1;
      if (pass[c] > max_pass) max_pass = pass[c];
      state[c] = 2;
    }
  }
  if (!err) {
    // Counting sort by pass; index order within a pass.
    for (uint32_t i = 0; i < n; i++) start[pass[i] + 1]++;
    // start[k + 1] holds the size of pass k, and the running sum turns it into the first slot of
    // pass k + 1. In the example above the sizes 2 and 1 give first slots 0 and 2.
    for (uint32_t k = 0; k < max_pass; k++) start[k + 1] += start[k];
    // The increment moves the pass's next free slot on, and taking i in rising order keeps index
    // order within a pass.
    for (uint32_t i = 0; i < n; i++) order[start[pass[i]]++] = i;
  }
  // The success and error paths both come through here; free ignores the null of a failed
  // allocation.
  free(pass);
  free(stack);
  free(state);
  free(start);
  return err;
}

// Rest-pose extent of every shown vertex; all zero when none is shown.
void rest_bounds(HostMesh *m) {
  // Set first, so that both early returns below leave the zero bounds in place. A failed scratch
  // allocation therefore does not fail the load.
  for (int a = 0; a < 3; a++) m->bounds_min[a] = m->bounds_max[a] = 0.0f;
  HostMeshPlacedLimb *placed = static_cast<HostMeshPlacedLimb *>(host_mesh_alloc(m->limb_count, sizeof(HostMeshPlacedLimb)));
  if (!placed) return;
  HostMeshDrawParams params;
  host_mesh_draw_params_init(&params);
  params.mesh = m;
  place_limbs(&params, placed);
  // The inverted infinite range lets the first finite coordinate replace both ends.
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  for (uint32_t i = 0; i < m->limb_count; i++) {
    const HostMeshPlacedLimb &pl = placed[i];
    // The display list index can be used directly because place_limbs turns an out-of-range one
    // into -1.
    if (!pl.visible || pl.display_list < 0) continue;
    const HostMeshDisplayList &dl = m->display_lists[pl.display_list];
    const float *w = pl.world;
    for (uint32_t t = 0; t < dl.triangle_count; t++) {
      const HostMeshTriangle &tri = m->triangles[dl.first_triangle + t];
      for (const HostMeshVertex &v : tri.vertices) {
        const float *p = v.position;
        for (int a = 0; a < 3; a++) {
          // Row a of the row-major 3x4 matrix: three rotation terms, then the translation in the
          // fourth column.
          const float x = w[4 * a] * p[0] + w[4 * a + 1] * p[1] + w[4 * a + 2] * p[2] + w[4 * a + 3];
          if (x < lo[a]) lo[a] = x;
          if (x > hi[a]) hi[a] = x;
        }
        any = true;
      }
    }
  }
  free(placed);
  if (!any) return;
  for (int a = 0; a < 3; a++) {
    m->bounds_min[a] = lo[a];
    m->bounds_max[a] = hi[a];
  }
}

// The common exit for a failed load. It copes with a null or half-built mesh because the struct
// starts zero-filled and host_mesh_free accepts null members. The message is a static string, so
// the caller must not free it.
HostMesh *fail(HostMesh *mesh, const char **error, const char *msg) {
  host_mesh_free(mesh);
  if (error) *error = msg;
  return nullptr;
}

}  // namespace

// The result owns all its memory and is released with host_mesh_free; the caller keeps the blob
// and may drop it after the call. On failure the result is null and error, when given, receives
// the first problem found. The steps depend on each other: header, sections, arrays, records, limb
// order, poses, then bounds.
HostMesh *host_mesh_load(const void *blob, uint64_t size, const char **error) {
  if (error) *error = nullptr;
  // Must come first: it bounds the copy below and guards the fixed-offset header reads.
  if (!blob || size < kHostMeshMinBlob || size > kHostMeshMaxBlob) return fail(nullptr, error, kMsgSize);

  HostMesh *m = static_cast<HostMesh *>(host_mesh_alloc(1, sizeof(HostMesh)));
  if (!m) return fail(nullptr, error, kMsgMemory);
  m->blob = static_cast<uint8_t *>(host_mesh_alloc((size_t)size, 1));
  if (!m->blob) return fail(m, error, kMsgMemory);
  memcpy(m->blob, blob, (size_t)size);
  m->blob_size = size;
  const uint8_t *b = m->blob;

  if (memcmp(b, kMagic, 8) != 0) return fail(m, error, kMsgMagic);
  const Header h = read_header(b);
  if (h.version != 1) return fail(m, error, kMsgVersion);
  for (uint32_t c : h.counts)
    if (c > kHostMeshMaxCount) return fail(m, error, kMsgCount);
  // An exact match is required, so both a truncated blob and one with trailing bytes are rejected.
  if (h.total_size != size) return fail(m, error, kMsgTotal);
  if (!std::isfinite(h.model_scale) || !(h.model_scale > 0.0f)) return fail(m, error, kMsgScale);
  if (!sections_ok(h, size)) return fail(m, error, kMsgSection);
  // Textures and poses may be absent, while the other four kinds need at least one record. Later
  // code relies on it, as in rest_bounds, which allocates limb_count records directly.
  if (h.counts[3] == 0 || h.counts[2] == 0 || h.counts[4] == 0 || h.counts[1] == 0) return fail(m, error, kMsgEmpty);

  m->texture_count = h.counts[0];
  m->material_count = h.counts[1];
  m->triangle_count = h.counts[2];
  m->display_list_count = h.counts[3];
  m->limb_count = h.counts[4];
  m->pose_count = h.counts[5];
  m->model_scale = h.model_scale;
  // Exact, since sections_ok has required a multiple of 4 bytes.
  m->texel_word_count = h.texels_size / 4;
  // Rounds down to whole triples: 40 bytes are 10 floats, of which 3 triples are kept and the last
  // float is dropped.
  m->rotation_triple_count = h.rotations_size / 12;

  // All eight are requested before the one test below; if some fail, fail releases the ones that
  // succeeded.
  m->textures = alloc_array<HostMeshTexture>(m->texture_count);
  m->materials = alloc_array<HostMeshMaterial>(m->material_count);
  m->triangles = alloc_array<HostMeshTriangle>(m->triangle_count);
  m->display_lists = alloc_array<HostMeshDisplayList>(m->display_list_count);
  m->limbs = alloc_array<HostMeshLimb>(m->limb_count);
  m->poses = alloc_array<HostMeshPose>(m->pose_count);
  m->texel_words = alloc_array<uint32_t>(m->texel_word_count);
  m->rotation_triples = alloc_array<float>(m->rotation_triple_count * 3);
  if (!m->textures || !m->materials || !m->triangles || !m->display_lists || !m->limbs || !m->poses ||
      !m->texel_words || !m->rotation_triples)
    return fail(m, error, kMsgMemory);

  // Every record read below lies inside a section whose end was checked
  // against the blob size above.
  for (uint64_t i = 0; i < m->texel_word_count; i++) m->texel_words[i] = rd32(b + h.texels_offset + 4 * i);
  // Non-finite values are accepted at this point; only triples that a pose refers to are tested,
  // further down.
  for (uint64_t i = 0; i < m->rotation_triple_count * 3; i++)
    m->rotation_triples[i] = rdf(b + h.rotations_offset + 4 * i);

  for (uint32_t i = 0; i < m->texture_count; i++) {
    const uint8_t *r = b + h.textures_offset + kTextureBytes * i;
    HostMeshTexture &t = m->textures[i];
    t.width = rd16(r);
    t.height = rd16(r + 2);
    t.wrap_s = r[4];
    t.wrap_t = r[5];
    t.mask_s = r[6];
    t.mask_t = r[7];
    const uint32_t first = rd32(r + 8);
    // The sides are limited before their product is formed, and the sum is 64-bit. With first =
    // 100 and a 32 x 32 texture, 100 + 1024 = 1124 words must exist.
    if (t.width < 1 || t.width > kHostMeshMaxTextureSide || t.height < 1 || t.height > kHostMeshMaxTextureSide ||
        t.wrap_s > 2 || t.wrap_t > 2 || t.mask_s > 10 || t.mask_t > 10 ||
        (uint64_t)first + (uint64_t)t.width * t.height > m->texel_word_count)
      return fail(m, error, kMsgTexture);
    // Points into the shared word array and is not owned by the texture, so several textures may
    // use the same words.
    t.texels = m->texel_words + first;
  }

  for (uint32_t i = 0; i < m->material_count; i++) {
    const uint8_t *r = b + h.materials_offset + kMaterialBytes * i;
    HostMeshMaterial &mat = m->materials[i];
    mat.flags = rd32(r);
    mat.texture = rdi32(r + 4);
    memcpy(mat.primary_colour, r + 8, 4);
    memcpy(mat.secondary_colour, r + 12, 4);
    // The index is widened to 64 bits so that comparing it with the unsigned count cannot turn a
    // negative value into a huge one. A material without a texture is valid as long as it does not
    // carry the textured flag.
    if (mat.texture < -1 || (int64_t)mat.texture >= (int64_t)m->texture_count ||
        (mat.texture == -1 && (mat.flags & kHostMeshTextured)))
      return fail(m, error, kMsgMaterial);
  }

  for (uint32_t i = 0; i < m->triangle_count; i++) {
    const uint8_t *r = b + h.triangles_offset + kTriangleBytes * i;
    HostMeshTriangle &tri = m->triangles[i];
    tri.material = rd32(r);
    if (tri.material >= m->material_count) return fail(m, error, kMsgTriangle);
    for (int k = 0; k < 3; k++) {
      // The vertices start at bytes 4, 32 and 60 of the record, the last ending at 88.
      const uint8_t *vr = r + 4 + kVertexBytes * k;
      HostMeshVertex &v = tri.vertices[k];
      for (int a = 0; a < 3; a++) v.position[a] = rdf(vr + 4 * a);
      v.st[0] = rdf(vr + 12);
      v.st[1] = rdf(vr + 16);
      // Normal components are signed bytes, so 0x81 becomes -127. Byte 23 of the vertex is
      // skipped.
      for (int a = 0; a < 3; a++) v.normal[a] = (int8_t)vr[20 + a];
      memcpy(v.colour, vr + 24, 4);
      if (!vertex_float_ok(v.position[0]) || !vertex_float_ok(v.position[1]) || !vertex_float_ok(v.position[2]) ||
          !vertex_float_ok(v.st[0]) || !vertex_float_ok(v.st[1]))
        return fail(m, error, kMsgVertex);
    }
  }

  for (uint32_t i = 0; i < m->display_list_count; i++) {
    const uint8_t *r = b + h.display_lists_offset + kDisplayListBytes * i;
    HostMeshDisplayList &dl = m->display_lists[i];
    memcpy(dl.name, r, 32);
    // Forces termination when the field is full, leaving at most 31 usable characters.
    dl.name[31] = 0;
    dl.first_triangle = rd32(r + 32);
    dl.triangle_count = rd32(r + 36);
    // The sum is formed in 64 bits so that two large values cannot wrap into range. A list of zero
    // triangles passes, even with first_triangle equal to the count.
    if ((uint64_t)dl.first_triangle + dl.triangle_count > m->triangle_count) return fail(m, error, kMsgDisplayList);
  }

  for (uint32_t i = 0; i < m->limb_count; i++) {
    const uint8_t *r = b + h.limbs_offset + kLimbBytes * i;
    HostMeshLimb &limb = m->limbs[i];
    limb.parent = rdi32(r);
    limb.display_list = rdi32(r + 4);
    for (int a = 0; a < 3; a++) {
      limb.translation[a] = rdf(r + 8 + 4 * a);
      limb.rotation[a] = rdf(r + 20 + 4 * a);
    }
    // Catches a limb that is its own parent; longer loops such as 0 to 1 to 0 need the walk in
    // order_limbs.
    if (limb.parent < -1 || (int64_t)limb.parent >= (int64_t)m->limb_count || limb.parent == (int64_t)i ||
        limb.display_list < -1 || (int64_t)limb.display_list >= (int64_t)m->display_list_count ||
        !finite3(limb.translation) || !finite3(limb.rotation))
      return fail(m, error, kMsgLimb);
  }

  m->limb_order = alloc_array<uint32_t>(m->limb_count);
  if (!m->limb_order) return fail(m, error, kMsgMemory);
  // Runs only after every parent index has passed the range check above, because the walk indexes
  // its arrays by parent.
  if (const char *err = order_limbs(m->limbs, m->limb_count, m->limb_order)) return fail(m, error, err);

  if (m->pose_count) {
    // bad[k]: non-finite triples among the first k, so that each pose's
    // run is checked in constant time however many poses share it.
    uint32_t *bad = alloc_array<uint32_t>(m->rotation_triple_count + 1);
    if (!bad) return fail(m, error, kMsgMemory);
    // If only triple 1 of three is non-finite, bad becomes 0, 0, 1, 1. A run covering triple 1
    // sees 1 against 0 and fails; a run of triple 2 alone sees 1 against 1 and passes.
    for (uint64_t k = 0; k < m->rotation_triple_count; k++)
      bad[k + 1] = bad[k] + (finite3(m->rotation_triples + 3 * k) ? 0 : 1);
    // Counts the floats before rounding down to triples. Because first and the run length are both
    // multiples of 3, a run that fits this count also ends within the whole triples.
    const uint64_t float_count = h.rotations_size / 4;
    const char *err = nullptr;
    for (uint32_t i = 0; i < m->pose_count && !err; i++) {
      const uint8_t *r = b + h.poses_offset + kPoseBytes * i;
      HostMeshPose &pose = m->poses[i];
      memcpy(pose.name, r, 32);
      pose.name[31] = 0;
      for (int a = 0; a < 3; a++) pose.pose_vector[a] = rdf(r + 32 + 4 * a);
      // An index in floats, not bytes or triples. With two limbs, first = 6 selects triples 2 and
      // 3, floats 6 to 11, and needs float_count to be at least 12.
      const uint32_t first = rd32(r + 44);
      if (first % 3 != 0 || (uint64_t)first + 3ull * m->limb_count > float_count || !finite3(pose.pose_vector)) {
        err = kMsgPose;
      } else {
        // bad may only be indexed here, after the range check, as k + limb_count is then at most
        // the triple count.
        const uint64_t k = first / 3;
        if (bad[k + m->limb_count] != bad[k]) err = kMsgPoseRotation;
        // Borrowed from the mesh's rotation array, with one triple per limb in limb index order.
        pose.rotations = m->rotation_triples + 3 * k;
      }
    }
    // Released before err is looked at, so that both outcomes free it.
    free(bad);
    if (err) return fail(m, error, err);
  }

  // Last, because it poses the mesh and needs the limb order, display lists and triangles in
  // place.
  rest_bounds(m);
  return m;
}

// Accepts null and partly loaded meshes. The texel pointers of textures and the rotation pointers
// of poses lead into arrays freed here and must not be freed on their own.
void host_mesh_free(HostMesh *mesh) {
  if (!mesh) return;
  free(mesh->textures);
  free(mesh->materials);
  free(mesh->triangles);
  free(mesh->display_lists);
  free(mesh->limbs);
  free(mesh->poses);
  free(mesh->texel_words);
  free(mesh->rotation_triples);
  free(mesh->limb_order);
  free(mesh->blob);
  free(mesh);
}

// Returns the first match when names repeat, or -1 for no match or a null argument. Stored names
// end by byte 31, so a longer name does not match its own truncated form.
int host_mesh_find_display_list(const HostMesh *mesh, const char *name) {
  if (!mesh || !name) return -1;
  for (uint32_t i = 0; i < mesh->display_list_count; i++)
    if (strncmp(mesh->display_lists[i].name, name, 32) == 0) return (int)i;
  return -1;
}

// Works like the display list search. A result of -1 used as params->pose makes place_limbs fall
// back to the limbs' own rotations.
int host_mesh_find_pose(const HostMesh *mesh, const char *name) {
  if (!mesh || !name) return -1;
  for (uint32_t i = 0; i < mesh->pose_count; i++)
    if (strncmp(mesh->poses[i].name, name, 32) == 0) return (int)i;
  return -1;
}
