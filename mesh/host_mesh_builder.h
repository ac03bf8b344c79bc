// Building packed meshes: append textures, materials, display lists with
// their triangles, limbs and poses, then write one blob that
// host_mesh_load reads. Identical textures and materials are stored once.
// Call order: create, append (in any order, as long as each triangle's
// material exists and a display list is open), finish (any number of
// times), destroy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mesh/host_mesh.h"

// A texture as it is written into the blob.
struct HostMeshBuilderTexture {
  uint16_t width, height;
  uint8_t wrap_s, wrap_t, mask_s, mask_t;
  uint32_t texel_index;                    // first word in the texel data
};

struct HostMeshBuilderPose {
  char name[32];
  float pose_vector[3];
  uint32_t rotation_index;                 // first float in the rotation data
  uint32_t limb_count;                     // triples handed to the pose
};

struct HostMeshBuilder {
  HostMeshBuilderTexture *textures;
  size_t texture_count, texture_capacity;
  HostMeshMaterial *materials;
  size_t material_count, material_capacity;
  HostMeshTriangle *triangles;
  size_t triangle_count, triangle_capacity;
  HostMeshDisplayList *display_lists;
  size_t display_list_count, display_list_capacity;
  HostMeshLimb *limbs;
  size_t limb_count, limb_capacity;
  HostMeshBuilderPose *poses;
  size_t pose_count, pose_capacity;
  uint32_t *texels;                        // all textures' words back to back
  size_t texel_count, texel_capacity;
  float *rotations;                        // all poses' triples back to back
  size_t rotation_count, rotation_capacity;
  int32_t open_display_list;               // -1 when none is open
  float model_scale;
  int error;                               // an append failed to grow an array
};

// Every function accepts a null builder and then does nothing or refuses.
// Index results are 0-based; -1 means refused.
HostMeshBuilder *host_mesh_builder_create();
void host_mesh_builder_destroy(HostMeshBuilder *builder);
// width x height (1 to 1024 each) words of 0xAARRGGBB; the four bytes are
// stored as given.
int host_mesh_builder_add_texture(HostMeshBuilder *builder, uint16_t width, uint16_t height, uint8_t wrap_s,
                                  uint8_t wrap_t, uint8_t mask_s, uint8_t mask_t, const uint32_t *texels);
// texture must name an existing texture when flags has the textured bit,
// and is stored as -1 otherwise. A null colour is 255, 255, 255, 255.
int host_mesh_builder_add_material(HostMeshBuilder *builder, uint32_t flags, int32_t texture,
                                   const uint8_t *primary_colour, const uint8_t *secondary_colour);
// Opens a new display list (unique, non-empty name); the triangles added
// from now on belong to it.
int host_mesh_builder_begin_display_list(HostMeshBuilder *builder, const char *name);
// Appends three vertices to the open display list; 1, or 0 when refused.
int host_mesh_builder_add_triangle(HostMeshBuilder *builder, int32_t material, const HostMeshVertex *vertices);
// parent is checked by finish; display_list is -1 or an existing list.
int host_mesh_builder_add_limb(HostMeshBuilder *builder, int32_t parent, int32_t display_list,
                               const float *translation, const float *rotation);
// count rotation triples (x, y, z degrees), one per limb in index order.
int host_mesh_builder_add_pose(HostMeshBuilder *builder, const char *name, const float *pose_vector,
                               const float *rotations, uint32_t count);
// Stored only when scale > 0.
void host_mesh_builder_set_model_scale(HostMeshBuilder *builder, float scale);
uint32_t host_mesh_builder_texture_count(const HostMeshBuilder *builder);
uint32_t host_mesh_builder_material_count(const HostMeshBuilder *builder);
uint32_t host_mesh_builder_triangle_count(const HostMeshBuilder *builder);
uint32_t host_mesh_builder_display_list_count(const HostMeshBuilder *builder);
uint32_t host_mesh_builder_limb_count(const HostMeshBuilder *builder);
// Writes the blob (malloc'd; the caller frees it) and its size; 1, or 0
// with a "builder: ..." message through error (optional, null on success).
// The builder is left as it was.
int host_mesh_builder_finish(const HostMeshBuilder *builder, uint8_t **out_blob, uint64_t *out_size,
                             const char **error);
