// Packed mesh blobs for the tests, the fuzz seeds and the benchmarks, all
// made with the mesh builder, and byte access to their headers for the
// tests that damage them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_builder.h"

namespace testkit {

using MeshBlob = std::vector<uint8_t>;

// Byte offsets of the header fields.
enum : size_t {
  kMeshVersion = 8,
  kMeshTextureCount = 12,
  kMeshMaterialCount = 16,
  kMeshTriangleCount = 20,
  kMeshDisplayListCount = 24,
  kMeshLimbCount = 28,
  kMeshPoseCount = 32,
  kMeshModelScale = 36,
  kMeshTexturesOffset = 40,
  kMeshMaterialsOffset = 44,
  kMeshTrianglesOffset = 48,
  kMeshDisplayListsOffset = 52,
  kMeshLimbsOffset = 56,
  kMeshPosesOffset = 60,
  kMeshTexelsOffset = 64,
  kMeshTexelsSize = 68,
  kMeshRotationsOffset = 72,
  kMeshRotationsSize = 76,
  kMeshTotalSize = 80,
};

uint32_t mesh_u32(const MeshBlob &blob, size_t offset);
void mesh_set_u32(MeshBlob &blob, size_t offset, uint32_t value);
void mesh_set_f32(MeshBlob &blob, size_t offset, float value);
// Byte offset of record i of the section whose offset field is given
// (kMeshTexturesOffset ...), with records of record_size bytes.
size_t mesh_record(const MeshBlob &blob, size_t offset_field, size_t record_size, size_t i);

// The builder's blob; aborts when finishing fails.
MeshBlob mesh_finish(const HostMeshBuilder *builder);

HostMeshVertex mesh_vertex(float x, float y, float z, float s = 0, float t = 0, uint32_t rgba = 0xFFFFFFFFu,
                           int8_t nx = 0, int8_t ny = 0, int8_t nz = 127);

// One untextured material, display list "body" with one triangle, one root
// limb showing it: 260 bytes.
MeshBlob mesh_minimal_blob();

// Every section in use:
//   textures  0: 4 x 4, repeat / mirror, word i = 0xFF000000 | i * 0x010203
//             1: 2 x 2, clamp, mask 1 / 0
//   materials 0: textured (texture 0), primary 255, 128, 0, 255
//             1: shaded, untextured
//             2: textured (texture 1), bilinear, blended
//   display lists 0 "head" (2 triangles), 1 "empty" (none), 2 "arm" (1)
//   limbs     0: parent 2, shows "arm", translation (1, 0, 0)
//             1: root, shows "head", translation (0, 0, 5)
//             2: parent 1, shows nothing, translation (0, 2, 0), rotation (0, 0, 90)
//   poses     0 "wave": (10, 20, 30), (0, 0, 0), (0, 0, 45); vector (1, 2, 3)
//             1 "still": all zero
//   model scale 2
MeshBlob mesh_sample_blob();

// A flat grid of cols x rows squares (two triangles each) of side `cell`
// in the z = 0 plane from (0, 0), one display list on one root limb, with
// a side x side texture mapped across it and the given material flags
// (textured is added when side > 0).
MeshBlob mesh_grid_blob(int cols, int rows, float cell, int side, uint32_t flags);

}  // namespace testkit
