/*
 * Builds mesh blobs in memory and patches single header or record fields in them. Each blob maker
 * creates a builder, adds materials before the triangles that use them, opens a display list
 * before its triangles, then adds limbs, copies out the finished bytes and destroys the builder.
 * Textures, display lists and parent limbs are named by plain index, so the order of the add calls
 * is part of the data. A rejected triangle or a failed finish aborts the process.
 */
#include "support/mesh_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testkit {

// Reads little-endian whatever the host order; at() throws std::out_of_range when any of the four
// bytes lies past the end.
uint32_t mesh_u32(const MeshBlob &blob, size_t offset) {
  return (uint32_t)blob.at(offset) | (uint32_t)blob.at(offset + 1) << 8 | (uint32_t)blob.at(offset + 2) << 16 |
         (uint32_t)blob.at(offset + 3) << 24;
}

void mesh_set_u32(MeshBlob &blob, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; i++) blob.at(offset + i) = (uint8_t)(value >> (8 * i));
}

void mesh_set_f32(MeshBlob &blob, size_t offset, float value) {
  // Copies the float's bit pattern, so 2.0f is stored as 0x40000000 rather than as the integer 2.
  uint32_t u;
  memcpy(&u, &value, 4);
  mesh_set_u32(blob, offset, u);
}

size_t mesh_record(const MeshBlob &blob, size_t offset_field, size_t record_size, size_t i) {
  // The section offset comes from the blob itself, so damaging that field moves the result; i is
  // not checked against the record count.
  return mesh_u32(blob, offset_field) + record_size * i;
}

MeshBlob mesh_finish(const HostMeshBuilder *builder) {
  uint8_t *data = nullptr;
  uint64_t size = 0;
  const char *err = nullptr;
  if (!host_mesh_builder_finish(builder, &data, &size, &err)) {
    fprintf(stderr, "mesh fixture: %s\n", err ? err : "finish failed");
    abort();
  }
  // The vector takes its own copy, because the buffer from the builder has to be released with
  // free(). The builder stays with the caller, who still destroys it.
  MeshBlob blob(data, data + size);
  free(data);
  return blob;
}

HostMeshVertex mesh_vertex(float x, float y, float z, float s, float t, uint32_t rgba, int8_t nx, int8_t ny,
                           int8_t nz) {
  HostMeshVertex v;
  // Leaves no stray stack bytes in padding or in fields not set below.
  memset(&v, 0, sizeof(v));
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.st[0] = s;
  v.st[1] = t;
  v.normal[0] = nx;
  v.normal[1] = ny;
  v.normal[2] = nz;
  // Red is the top byte and alpha the lowest: 0x0000FF80 gives blue 255 with alpha 128.
  v.colour[0] = (uint8_t)(rgba >> 24);
  v.colour[1] = (uint8_t)(rgba >> 16);
  v.colour[2] = (uint8_t)(rgba >> 8);
  v.colour[3] = (uint8_t)rgba;
  return v;
}

namespace {

const float kZero3[3] = {0, 0, 0};

void add_triangle(HostMeshBuilder *b, int material, const HostMeshVertex &a, const HostMeshVertex &c,
                  const HostMeshVertex &d) {
  const HostMeshVertex v[3] = {a, c, d};
  if (!host_mesh_builder_add_triangle(b, material, v)) abort();
}

}  // namespace

MeshBlob mesh_minimal_blob() {
  HostMeshBuilder *b = host_mesh_builder_create();
  const int mat = host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "body");
  add_triangle(b, mat, mesh_vertex(0, 0, 0), mesh_vertex(1, 0, 0), mesh_vertex(0, 1, 0));
  host_mesh_builder_add_limb(b, -1, 0, kZero3, kZero3);
  MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

MeshBlob mesh_sample_blob() {
  HostMeshBuilder *b = host_mesh_builder_create();
  uint32_t t0[16], t1[4];
  for (uint32_t i = 0; i < 16; i++) t0[i] = 0xFF000000u | i * 0x010203u;
  // The shift goes 0, 8, 16, 0, so the words are 0x80000040, 0x80004000, 0x80400000 and 0x80000040
  // again.
  for (uint32_t i = 0; i < 4; i++) t1[i] = 0x80000000u | (0x40u << (8 * (i % 3)));
  host_mesh_builder_add_texture(b, 4, 4, 0, 1, 0, 0, t0);
  host_mesh_builder_add_texture(b, 2, 2, 2, 2, 1, 0, t1);
  const uint8_t orange[4] = {255, 128, 0, 255};
  const int m0 = host_mesh_builder_add_material(b, kHostMeshTextured, 0, orange, nullptr);
  const int m1 = host_mesh_builder_add_material(b, kHostMeshShade, -1, nullptr, nullptr);
  const int m2 = host_mesh_builder_add_material(b, kHostMeshTextured | kHostMeshBilinear | kHostMeshBlend, 1,
                                                nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "head");
  add_triangle(b, m0, mesh_vertex(-1, -1, 0, 0, 0), mesh_vertex(1, -1, 0, 4, 0), mesh_vertex(-1, 1, 0, 0, 4));
  add_triangle(b, m1, mesh_vertex(1, -1, 0, 0, 0, 0xFF0000FFu), mesh_vertex(1, 1, 0.5f, 0, 0, 0x00FF00FFu, 0, 127, 0),
               mesh_vertex(-1, 1, 0, 0, 0, 0x0000FF80u, -127, 0, 0));
  // Opening the next list straight away leaves this one without triangles, yet it still takes
  // index 1, which makes "arm" index 2.
  host_mesh_builder_begin_display_list(b, "empty");
  host_mesh_builder_begin_display_list(b, "arm");
  add_triangle(b, m2, mesh_vertex(0, 0, 0, 0, 0), mesh_vertex(2, 0, 0, 2, 0), mesh_vertex(0, 0.5f, -1, 0, 2));
  const float x1[3] = {1, 0, 0}, z5[3] = {0, 0, 5}, y2[3] = {0, 2, 0}, rz90[3] = {0, 0, 90};
  // Limb 0 hangs from limb 2, which hangs from limb 1, the root, so a parent can come later in the
  // table than its child.
  host_mesh_builder_add_limb(b, 2, 2, x1, kZero3);
  host_mesh_builder_add_limb(b, -1, 0, z5, kZero3);
  host_mesh_builder_add_limb(b, 1, -1, y2, rz90);
  // Three angles per limb in limb order; the last three turn limb 2 by 45 about z.
  const float wave[9] = {10, 20, 30, 0, 0, 0, 0, 0, 45}, still[9] = {};
  const float vec[3] = {1, 2, 3};
  host_mesh_builder_add_pose(b, "wave", vec, wave, 3);
  host_mesh_builder_add_pose(b, "still", kZero3, still, 3);
  host_mesh_builder_set_model_scale(b, 2.0f);
  MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

MeshBlob mesh_grid_blob(int cols, int rows, float cell, int side, uint32_t flags) {
  HostMeshBuilder *b = host_mesh_builder_create();
  int texture = -1;
  if (side > 0) {
    std::vector<uint32_t> texels((size_t)side * side);
    uint32_t s = 12345;
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on each call; the shift
    // keeps the upper 24 bits as colour under a top byte of 0xFF.
    for (uint32_t &t : texels) t = 0xFF000000u | ((s = s * 1664525u + 1013904223u) >> 8);
    texture = host_mesh_builder_add_texture(b, (uint16_t)side, (uint16_t)side, 0, 0, 0, 0, texels.data());
    flags |= kHostMeshTextured;
  }
  const int mat = host_mesh_builder_add_material(b, flags, texture, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "grid");
  // Texels per cell: side 64 over 16 columns gives 4, so the last column ends at s = 64.
  const float ds = side > 0 ? (float)side / (float)cols : 0, dt = side > 0 ? (float)side / (float)rows : 0;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      const float x0 = c * cell, y0 = r * cell, x1 = x0 + cell, y1 = y0 + cell;
      const float s0 = c * ds, t0 = r * dt, s1 = s0 + ds, t1 = t0 + dt;
      const HostMeshVertex a = mesh_vertex(x0, y0, 0, s0, t0), q = mesh_vertex(x1, y0, 0, s1, t0),
                           p = mesh_vertex(x1, y1, 0, s1, t1), d = mesh_vertex(x0, y1, 0, s0, t1);
      // Both triangles share the diagonal a-p and run counterclockwise seen from +z, the side the
      // default normal faces.
      add_triangle(b, mat, a, q, p);
      add_triangle(b, mat, a, p, d);
    }
  }
  host_mesh_builder_add_limb(b, -1, 0, kZero3, kZero3);
  MeshBlob blob = mesh_finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

}  // namespace testkit
