// Pieces shared by the mesh loader, posing, draw pipeline and rasteriser.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "mesh/host_mesh.h"

// One limb after posing.
struct HostMeshPlacedLimb {
  float world[12];
  int32_t display_list;                    // -1 for none
  int32_t visible;                         // non-zero when drawn
};

// ---- Posing (host_mesh_pose.cpp) ----

// Fills placed (limb_count records) for the mesh, pose, root matrix and
// limb override of params.
void place_limbs(const HostMeshDrawParams *params, HostMeshPlacedLimb *placed);

// ---- The draw's vertices and planes ----

// A vertex on its way through near clipping.
struct HostMeshClipVertex {
  float position[3];                       // view space
  float st[2];
  float colour[4];                         // shade colour, 0 to 1
};

// A vertex ready for the rasteriser; the attributes are pre-multiplied by w.
struct HostMeshRasterVertex {
  float view[3];
  float x, y;                              // sample space
  float w;                                 // 1 / z
  float st_w[2];
  float colour_w[4];
};

// The planes one draw renders into, sw x sh samples; sample (i, j) is
// element j * sw + i of each.
struct HostMeshRasterContext {
  HostMeshDrawParams params;               // mesh, flip_winding and tint are read
  int32_t supersample;
  int32_t region_left, region_top;         // target pixels
  int32_t sw, sh;
  float *depth;                            // +infinity initially
  uint32_t *colour;                        // 0xAARRGGBB, zero initially
  uint8_t *coverage;                       // 0 empty, 1 written
};

// ---- The rasteriser (host_mesh_raster.cpp) ----

void raster_triangle(HostMeshRasterContext *ctx, const HostMeshMaterial *material, const HostMeshRasterVertex *p,
                     const HostMeshRasterVertex *q, const HostMeshRasterVertex *r, HostMeshDrawStats *stats);
// The texel word at integer texel coordinates (s, t) under the texture's
// addressing.
uint32_t texel(int width, int height, int wrap_s, int wrap_t, int mask_s, int mask_t, const uint32_t *texels,
               int32_t s, int32_t t);

// ---- The draw pipeline's steps (host_mesh_draw.cpp) ----

void vertex_shade(const HostMeshDrawParams *params, uint32_t flags, const float *world, const HostMeshVertex *vertex,
                  float *out_colour);
// Clips a triangle against z = near; writes 0, 3 or 4 vertices to out and
// returns their number.
int clip_near(const HostMeshClipVertex *in, float near_plane, HostMeshClipVertex *out);
void to_raster_vertex(const HostMeshRasterContext *ctx, const HostMeshClipVertex *in, HostMeshRasterVertex *out);

// Stats as a draw starts them.
void host_mesh_stats_reset(HostMeshDrawStats *stats);

// ---- Inline helpers of every stage ----

// A float as an int, clamped to +-2^30 (NaN gives 0): safe to convert
// whatever a projection or an overflowing matrix produced.
inline int32_t host_mesh_clamp_int(double v) {
  if (!(v == v)) return 0;
  if (v > 1073741824.0) return 1073741824;
  if (v < -1073741824.0) return -1073741824;
  return (int32_t)v;
}

// byte / 255 for every byte, so that per-sample code looks it up instead
// of dividing (the values are the divisions' own results).
constexpr std::array<float, 256> host_mesh_unit_table() {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; i++) t[i] = (float)i / 255.0f;
  return t;
}
inline constexpr std::array<float, 256> kHostMeshUnit = host_mesh_unit_table();

// A colour value 0 to 1 as a byte: the integer part of v * 255 + 0.5,
// values outside 0 to 1 (and NaN) clamped first.
inline uint8_t host_mesh_to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return (uint8_t)(v * 255.0f + 0.5f);
}

// ---- Allocation (host_mesh_alloc.cpp) ----

// Allocation used by the loader, builder and draw. Tests can make the n-th
// allocation from now fail (0 the next one, -1 never).
void *host_mesh_alloc(size_t count, size_t size);   // zero-filled
void *host_mesh_realloc(void *p, size_t size);
void host_mesh_fail_allocation_after(int n);
