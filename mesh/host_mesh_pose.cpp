// Posing: one world matrix per limb from its translation and rotation
// (T * Rz * Ry * Rx), chained from the root matrix through the parents.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_internal.h"

namespace {

// Pi / 180; rotations are held in degrees.
constexpr float kDegToRad = 0.017453292f;

// Matrices here are three rows of four in row-major order, with the translation in elements 3, 7
// and 11 and an implied last row of 0 0 0 1.
const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// A positive angle turns +x towards +y: at 90 degrees the first column becomes (0, 1, 0).
void rotation_z(float *m, float deg) {
  const float a = deg * kDegToRad, s = sinf(a), c = cosf(a);
  const float r[12] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
  memcpy(m, r, sizeof(r));
}
// A positive angle turns +z towards +x, which is why the sign of s sits opposite to the other two
// rotations.
void rotation_y(float *m, float deg) {
  const float a = deg * kDegToRad, s = sinf(a), c = cosf(a);
  const float r[12] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0};
  memcpy(m, r, sizeof(r));
}
// A positive angle turns +y towards +z.
void rotation_x(float *m, float deg) {
  const float a = deg * kDegToRad, s = sinf(a), c = cosf(a);
  const float r[12] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0};
  memcpy(m, r, sizeof(r));
}

}  // namespace

// Forms a * b, which applies b first and then a. The product is built in r and copied at the end,
// so dst may be the same array as a or b, as place_limbs relies on.
void mat_mul(float *dst, const float *a, const float *b) {
  float r[12];
  for (int row = 0; row < 3; row++) {
    const float *ar = a + 4 * row;
    for (int c = 0; c < 3; c++) r[4 * row + c] = ar[0] * b[c] + ar[1] * b[4 + c] + ar[2] * b[8 + c];
    // The implied last row of b adds a's own translation, unscaled.
    r[4 * row + 3] = ar[0] * b[3] + ar[1] * b[7] + ar[2] * b[11] + ar[3];
  }
  memcpy(dst, r, sizeof(r));
}

// Expands a 3x3 row-major rotation with a uniform scale; the translation is not scaled, and null
// means zero. out must not overlap rotation, since out[3] is written before rotation[3] is read.
float *host_mesh_matrix_compose(float *out, const float *rotation, float scale, const float *translation) {
  for (int row = 0; row < 3; row++) {
    for (int c = 0; c < 3; c++) out[4 * row + c] = scale * rotation[3 * row + c];
    out[4 * row + 3] = translation ? translation[row] : 0.0f;
  }
  return out;
}

int finite3(const float *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) ? 1 : 0; }

void place_limbs(const HostMeshDrawParams *params, HostMeshPlacedLimb *placed) {
  const HostMesh *m = params->mesh;
  // An index outside the pose table, negative ones included, selects the rest rotations stored in
  // the limbs. A pose replaces rotations only; translations still come from the limbs.
  const HostMeshPose *pose =
      params->pose >= 0 && (uint32_t)params->pose < m->pose_count ? &m->poses[params->pose] : nullptr;
  // Follows limb_order so that a parent's world matrix is finished before a child reads it, while
  // results are stored under the limb's own index.
  for (uint32_t k = 0; k < m->limb_count; k++) {
    const uint32_t i = m->limb_order[k];
    const HostMeshLimb &limb = m->limbs[i];
    float translation[3], rotation[3];
    memcpy(translation, limb.translation, sizeof(translation));
    memcpy(rotation, pose ? pose->rotations + 3 * i : limb.rotation, sizeof(rotation));
    int32_t dl = limb.display_list;
    int visible;
    if (params->limb_override) {
      // The callback edits local copies, so the mesh stays unchanged. Its translation and rotation
      // changes also reach the descendants through the world matrix; hiding a limb does not, as a
      // hidden limb is still placed.
      const int show = params->limb_override(params->limb_override_user, (int)i, &dl, translation, rotation);
      // The callback may have written a bad index, so it is checked again before later code uses
      // it on the display list array.
      if (dl < -1 || (int64_t)dl >= (int64_t)m->display_list_count) {
        dl = -1;
        visible = 0;
      } else {
        visible = show != 0 && dl != -1;
      }
    } else {
      visible = dl != -1;
    }

    float local[12], x[12];
    // Builds T * Rz * Ry * Rx by multiplying on the right, so a vertex is turned about x first and
    // moved last. With x and z both at 90 degrees, +y goes to +z and then stays there.
    memcpy(local, kIdentity, sizeof(local));
    memcpy(x, kIdentity, sizeof(x));
    x[3] = translation[0];
    x[7] = translation[1];
    x[11] = translation[2];
    mat_mul(local, local, x);
    rotation_z(x, rotation[2]);
    mat_mul(local, local, x);
    rotation_y(x, rotation[1]);
    mat_mul(local, local, x);
    rotation_x(x, rotation[0]);
    mat_mul(local, local, x);

    HostMeshPlacedLimb &out = placed[i];
    const float *parent = limb.parent < 0 ? params->root_matrix : placed[limb.parent].world;
    mat_mul(out.world, parent, local);
    out.display_list = dl;
    out.visible = visible;
  }
}

// Places the whole mesh, since a limb's position depends on its ancestors, so a limb override is
// called for every limb here too. Returns 0 and leaves out untouched on bad arguments or failed
// allocation.
int host_mesh_limb_origin(const HostMeshDrawParams *params, int limb, float *out) {
  if (!params || !params->mesh || !out || limb < 0 || (uint32_t)limb >= params->mesh->limb_count) return 0;
  HostMeshPlacedLimb *placed =
      static_cast<HostMeshPlacedLimb *>(host_mesh_alloc(params->mesh->limb_count, sizeof(HostMeshPlacedLimb)));
  if (!placed) return 0;
  place_limbs(params, placed);
  const float *w = placed[limb].world;
  out[0] = w[3];
  out[1] = w[7];
  out[2] = w[11];
  free(placed);
  return 1;
}

// Measures raw vertex positions, with no limb matrix applied. Returns 0 without writing for a bad
// index or an empty list; either output may be null.
int host_mesh_display_list_bounds(const HostMesh *mesh, int display_list, float *out_min, float *out_max) {
  if (!mesh || display_list < 0 || (uint32_t)display_list >= mesh->display_list_count) return 0;
  const HostMeshDisplayList &dl = mesh->display_lists[display_list];
  if (dl.triangle_count == 0) return 0;
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (uint32_t t = 0; t < dl.triangle_count; t++) {
    for (const HostMeshVertex &v : mesh->triangles[dl.first_triangle + t].vertices) {
      for (int a = 0; a < 3; a++) {
        if (v.position[a] < lo[a]) lo[a] = v.position[a];
        if (v.position[a] > hi[a]) hi[a] = v.position[a];
      }
    }
  }
  if (out_min) memcpy(out_min, lo, sizeof(lo));
  if (out_max) memcpy(out_max, hi, sizeof(hi));
  return 1;
}
