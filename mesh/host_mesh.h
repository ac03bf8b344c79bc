// Packed model meshes: a hierarchy of limbs, each showing at most one
// display list of textured, coloured triangles, posed by per-limb rotations
// and drawn in software into a 32-bit pixel buffer.
//
// A mesh travels as one little-endian blob that starts with "N64MESHB"
// (written by host_mesh_builder_finish, read by host_mesh_load). The blob
// is an 84-byte header followed by eight sections located by byte offset:
// texture records (12 bytes), materials (16), triangles (88), display
// lists (40), limbs (32), poses (48), texel words (u32 0xAARRGGBB) and
// rotation floats (used as x, y, z triples in degrees).
//
// Matrices are 3 x 4 affine, 12 floats row by row; they map a column vector
// (x' = m00 x + m01 y + m02 z + m03, ...) under an implicit last row of
// 0, 0, 0, 1.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kHostMeshMaxCount = 1048576;         // cap on every record count
constexpr uint64_t kHostMeshMinBlob = 84;               // header size
constexpr uint64_t kHostMeshMaxBlob = 64ull << 20;      // 64 MiB
constexpr int kHostMeshMaxTextureSide = 1024;
constexpr int kHostMeshMaxInstances = 8;

// Material flag bits.
enum : uint32_t {
  kHostMeshTextured = 0x1,          // sample the material's texture
  kHostMeshShade = 0x2,             // multiply by the interpolated shade colour
  kHostMeshLit = 0x4,               // shade red, green, blue from normal and light
  kHostMeshPrimaryRgb = 0x8,        // multiply red, green, blue by the primary colour
  kHostMeshPrimaryAlpha = 0x10,     // multiply alpha by the primary alpha
  kHostMeshSecondaryRgb = 0x20,     // multiply red, green, blue by the secondary colour
  kHostMeshSecondaryAlpha = 0x40,   // multiply alpha by the secondary alpha
  kHostMeshBlend = 0x80,            // alpha blend over what the sample holds
  kHostMeshAlphaTest = 0x100,       // write only where alpha >= 0.5
  kHostMeshCullBack = 0x200,        // draw only triangles whose facing is true
  kHostMeshCullFront = 0x400,       // draw only triangles whose facing is false
  kHostMeshBilinear = 0x800,        // bilinear texture filtering
  kHostMeshNoDepthWrite = 0x1000,
  kHostMeshNoDepthTest = 0x2000,
  kHostMeshAdditive = 0x4000,       // additive blend
  kHostMeshLerpColours = 0x8000,    // rgb = secondary + (primary - secondary) * value
};

struct HostMeshTexture {
  uint16_t width, height;                  // 1 to 1024
  uint8_t wrap_s, wrap_t;                  // 0 repeat, 1 mirror, 2 clamp
  uint8_t mask_s, mask_t;                  // period 2^mask texels; 0 means the size
  const uint32_t *texels;                  // width * height words, row by row
};

struct HostMeshMaterial {
  uint32_t flags;
  int32_t texture;                         // texture index, or -1
  uint8_t primary_colour[4];               // red, green, blue, alpha
  uint8_t secondary_colour[4];
};

struct HostMeshVertex {
  float position[3];
  float st[2];                             // texture coordinates in texels
  int8_t normal[3];                        // each read as value / 127
  uint8_t colour[4];                       // red, green, blue, alpha
};

struct HostMeshTriangle {
  uint32_t material;
  HostMeshVertex vertices[3];
};

struct HostMeshDisplayList {
  char name[32];                           // NUL-terminated, at most 31 characters
  uint32_t first_triangle;
  uint32_t triangle_count;
};

struct HostMeshLimb {
  int32_t parent;                          // -1 for a root
  int32_t display_list;                    // -1 for none
  float translation[3];                    // offset from the parent
  float rotation[3];                       // rest rotation in degrees about x, y, z
};

struct HostMeshPose {
  char name[32];
  float pose_vector[3];                    // carried with the pose, not applied by posing
  const float *rotations;                  // limb_count triples; triple i belongs to limb i
};

struct HostMesh {
  uint32_t texture_count, material_count, triangle_count, display_list_count, limb_count, pose_count;
  HostMeshTexture *textures;
  HostMeshMaterial *materials;
  HostMeshTriangle *triangles;
  HostMeshDisplayList *display_lists;
  HostMeshLimb *limbs;
  HostMeshPose *poses;
  uint32_t *limb_order;                    // every parent before its children
  float model_scale;                       // not applied by the renderer
  float bounds_min[3], bounds_max[3];      // rest-pose bounds; all zero when nothing is shown
  uint8_t *blob;                           // private copy of the loaded blob
  uint64_t blob_size;
  uint32_t *texel_words;                   // texel section, texel_word_count words
  uint64_t texel_word_count;
  float *rotation_triples;                 // rotation section as whole triples
  uint64_t rotation_triple_count;
};

// ---------------------------------------------------------------------------
// Loading (host_mesh_load.cpp).

// Validates a blob and returns a new mesh, or null. error (optional) is set
// to null on success and to a static "host_mesh: ..." message on failure.
// The caller's blob is copied, not retained, and need not be aligned.
HostMesh *host_mesh_load(const void *blob, uint64_t size, const char **error);
// Releases the mesh and everything it owns; null does nothing.
void host_mesh_free(HostMesh *mesh);
// Index of the first display list (pose) named name over at most 32
// characters, or -1.
int host_mesh_find_display_list(const HostMesh *mesh, const char *name);
int host_mesh_find_pose(const HostMesh *mesh, const char *name);

// ---------------------------------------------------------------------------
// Drawing (host_mesh_draw.cpp).

// Writes the screen position, in target pixels, of a view-space point.
typedef void (*HostMeshProjectFn)(void *user, float x, float y, float z, float *out_x, float *out_y);
// Called per limb while posing with writable display list, translation and
// rotation; returns non-zero to show the limb.
typedef int (*HostMeshLimbOverrideFn)(void *user, int limb, int32_t *display_list, float *translation,
                                      float *rotation);

// One more copy of a display list, placed by its own view-space matrix.
struct HostMeshInstance {
  int32_t display_list;
  float matrix[12];                        // used as is, not multiplied by root_matrix
  float alpha;                             // multiplies the tint alpha for this copy
};

struct HostMeshDrawStats {
  int32_t limbs_drawn;
  int32_t triangles_submitted;
  int32_t triangles_rasterised;
  int32_t pixels_written;
  int32_t min_x, min_y, max_x, max_y;      // target pixels written, inclusive
};

struct HostMeshDrawParams {
  const HostMesh *mesh;
  int32_t pose;                            // -1: rest rotations
  float root_matrix[12];                   // model space to view space (z: distance ahead)
  HostMeshProjectFn project;
  void *project_user;
  float near_plane;                        // at least 0.001 is used
  HostMeshLimbOverrideFn limb_override;
  void *limb_override_user;
  void *pixels;                            // 0xAARRGGBB words
  uint64_t stride;                         // bytes per row, at least width * 4
  int32_t width, height;
  int32_t clip_x, clip_y, clip_w, clip_h;  // used when clip_w and clip_h are both >= 1
  int32_t supersample;                     // samples per pixel side, 1 to 4
  int32_t flip_winding;
  float light_dir[3];
  float ambient;
  float diffuse;
  float tint[4];
  int32_t cutout_on_clear;
  const HostMeshInstance *instances;
  int32_t instance_count;                  // at most the first 8 are drawn
  HostMeshDrawStats *stats;                // optional
};

// Defaults: pose -1, identity root, near 1, supersample 1, light (0, 0, -1),
// ambient 1, diffuse 0, tint 1, 1, 1, 1; everything else zero or null.
void host_mesh_draw_params_init(HostMeshDrawParams *params);
// Draws the posed mesh and its instances; returns the number of target
// pixels written (0 when nothing was drawn or an argument or allocation
// failed).
int host_mesh_draw(const HostMeshDrawParams *params);

// ---------------------------------------------------------------------------
// Posing and matrices (host_mesh_pose.cpp).

// dst = a * b; dst may be a or b.
void mat_mul(float *dst, const float *a, const float *b);
// out = scale * rotation (3 x 3, row by row) with translation (or zeros
// when null) as its last column. Returns out.
float *host_mesh_matrix_compose(float *out, const float *rotation, float scale, const float *translation);
// World position of a limb posed by params into out (3 floats); 1, or 0
// when params, its mesh or the limb is invalid or memory runs out.
int host_mesh_limb_origin(const HostMeshDrawParams *params, int limb, float *out);
// Per-axis extent of the untransformed vertices of a display list; either
// output may be null. 0 (outputs untouched) for a bad index or no triangle.
int host_mesh_display_list_bounds(const HostMesh *mesh, int display_list, float *out_min, float *out_max);
// 1 when all three floats are finite.
int finite3(const float *v);
