// Drawing a posed mesh: transform, shade and near-clip every triangle of
// the visible limbs and instances, rasterise them into supersampled planes
// that cover only the projected model, then resolve those planes onto the
// caller's pixels by coverage-weighted blending.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_internal.h"

namespace {

// Three rows of four, the fourth column being the translation, as transform reads it.
const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Clamps the upper end alone; the counts passed in are not negative.
int32_t saturate32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (int32_t)v; }

// out must not overlap p, because the later rows still read p after out[0] is written.
void transform(const float *m, const float *p, float *out) {
  for (int r = 0; r < 3; r++) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}

// Bounds pass for one display list under one matrix.
struct Extent {
  // The bounds start inside out, so the first finite point sets all four. If there is none they
  // stay infinite, and host_mesh_draw stops on that.
  float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  int64_t triangles = 0;
};

void extend(const HostMeshDrawParams &p, float near_plane, const float *matrix, const HostMeshDisplayList &dl,
            Extent *e) {
  // Counts triangles before clipping, including those that later turn out to be hidden.
  e->triangles += dl.triangle_count;
  for (uint32_t t = 0; t < dl.triangle_count; t++) {
    for (const HostMeshVertex &v : p.mesh->triangles[dl.first_triangle + t].vertices) {
      float q[3];
      transform(matrix, v.position, q);
      float px = 0.0f, py = 0.0f;
      p.project(p.project_user, q[0], q[1], q[2] > near_plane ? q[2] : near_plane, &px, &py);
      // One infinite or NaN coordinate would spoil the region, so such a point is left out of the
      // bounds.
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      if (px < e->min_x) e->min_x = px;
      if (px > e->max_x) e->max_x = px;
      if (py < e->min_y) e->min_y = py;
      if (py > e->max_y) e->max_y = py;
    }
  }
}

// Runs after the planes exist. Vertices are shaded before clipping, so the corners that clip_near
// creates get interpolated colours and texture coordinates.
void draw_display_list(HostMeshRasterContext *ctx, float near_plane, const float *matrix,
                       const HostMeshDisplayList &dl, HostMeshDrawStats *stats) {
  const HostMesh *m = ctx->params.mesh;
  for (uint32_t t = 0; t < dl.triangle_count; t++) {
    const HostMeshTriangle &tri = m->triangles[dl.first_triangle + t];
    const HostMeshMaterial *mat = &m->materials[tri.material];
    HostMeshClipVertex cv[3], clipped[4];
    for (int k = 0; k < 3; k++) {
      const HostMeshVertex &v = tri.vertices[k];
      transform(matrix, v.position, cv[k].position);
      cv[k].st[0] = v.st[0];
      cv[k].st[1] = v.st[1];
      vertex_shade(&ctx->params, mat->flags, matrix, &v, cv[k].colour);
    }
    const int n = clip_near(cv, near_plane, clipped);
    if (n < 3) continue;
    HostMeshRasterVertex rv[4];
    for (int k = 0; k < n; k++) to_raster_vertex(ctx, &clipped[k], &rv[k]);
    raster_triangle(ctx, mat, &rv[0], &rv[1], &rv[2], stats);
    // Clipping one corner off leaves four vertices in outline order, drawn as the fan 0, 1, 2 and
    // 0, 2, 3.
    if (n == 4) raster_triangle(ctx, mat, &rv[0], &rv[2], &rv[3], stats);
  }
}

// Clamps floor/ceil results into [lo, hi] before they become integers.
int64_t clamp_to(double v, int64_t lo, int64_t hi) {
  // The negated test sends NaN to lo as well. Both limits are tested before the cast, since
  // converting an out-of-range double to an integer is undefined.
  if (!(v > (double)lo)) return lo;
  if (v > (double)hi) return hi;
  return (int64_t)v;
}

}  // namespace

void host_mesh_draw_params_init(HostMeshDrawParams *params) {
  if (!params) return;
  // Mesh, pixels and project stay null, so host_mesh_draw refuses until the caller sets them. A
  // clip size of zero means no clip rectangle.
  memset(params, 0, sizeof(*params));
  params->pose = -1;
  memcpy(params->root_matrix, kIdentity, sizeof(kIdentity));
  params->near_plane = 1.0f;
  params->supersample = 1;
  params->light_dir[2] = -1.0f;
  // With ambient 1 and diffuse 0, lit materials come out at full brightness whatever the light
  // direction.
  params->ambient = 1.0f;
  params->diffuse = 0.0f;
  for (float &c : params->tint) c = 1.0f;
}

void host_mesh_stats_reset(HostMeshDrawStats *stats) {
  stats->limbs_drawn = 0;
  stats->triangles_submitted = 0;
  stats->triangles_rasterised = 0;
  stats->pixels_written = 0;
  // Reversed limits let the first written pixel set all four. When nothing is written, min stays
  // above max.
  stats->min_x = INT32_MAX;
  stats->min_y = INT32_MAX;
  stats->max_x = INT32_MIN;
  stats->max_y = INT32_MIN;
}

// Alpha comes from the vertex either way. Lit materials replace the vertex's red, green and blue
// with one grey level. light_dir must already have unit length, because just the normal's length
// is divided out here; host_mesh_draw sees to that.
void vertex_shade(const HostMeshDrawParams *params, uint32_t flags, const float *world, const HostMeshVertex *vertex,
                  float *out_colour) {
  out_colour[3] = kHostMeshUnit[vertex->colour[3]];
  if (!(flags & kHostMeshLit)) {
    for (int c = 0; c < 3; c++) out_colour[c] = kHostMeshUnit[vertex->colour[c]];
    return;
  }
  const float n[3] = {vertex->normal[0] / 127.0f, vertex->normal[1] / 127.0f, vertex->normal[2] / 127.0f};
  float r[3];
  for (int a = 0; a < 3; a++) r[a] = world[4 * a] * n[0] + world[4 * a + 1] * n[1] + world[4 * a + 2] * n[2];
  const float len = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  float d = 0.0f;
  // A zero normal has no direction; it gets ambient light alone, and the division by zero is
  // avoided.
  if (len > 0.000001f) {
    d = (r[0] * params->light_dir[0] + r[1] * params->light_dir[1] + r[2] * params->light_dir[2]) / len;
    if (d < 0.0f) d = 0.0f;
  }
  // Ambient 0.3, diffuse 0.7 and d 0.5 give 0.65. The clamp below keeps the result within 0 to 1
  // and turns NaN into 0.
  float v = d * params->diffuse + params->ambient;
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  out_colour[0] = out_colour[1] = out_colour[2] = v;
}

// Walks the three edges, keeping vertices at or beyond the plane and adding a point where an edge
// crosses it. The result is 0, 3 or 4 vertices, so out needs room for four.
int clip_near(const HostMeshClipVertex *in, float near_plane, HostMeshClipVertex *out) {
  int n = 0;
  for (int e = 0; e < 3; e++) {
    const HostMeshClipVertex &a = in[e], &b = in[(e + 1) % 3];
    const bool a_in = near_plane <= a.position[2], b_in = near_plane <= b.position[2];
    if (a_in) out[n++] = a;
    if (a_in != b_in) {
      // The edge's ends lie on different sides, so the divisor is not zero. With the plane at 1
      // and depths 3 and -1, f is -2 / -4 = 0.5 and the new depth is 1.
      const float f = (near_plane - a.position[2]) / (b.position[2] - a.position[2]);
      const float *av = a.position, *bv = b.position;  // the nine floats are contiguous
      float *ov = out[n++].position;
      static_assert(sizeof(HostMeshClipVertex) == 9 * sizeof(float), "clip vertex is nine floats");
      for (int k = 0; k < 9; k++) ov[k] = av[k] + (bv[k] - av[k]) * f;
    }
  }
  return n;
}

// Needs a positive depth, which clip_near guarantees. Values divided by depth vary linearly across
// the screen, so they can be interpolated there and divided by w afterwards: depth 4 and st 8 give
// w 0.25 and st_w 2, and 2 / 0.25 is 8 again.
void to_raster_vertex(const HostMeshRasterContext *ctx, const HostMeshClipVertex *in, HostMeshRasterVertex *out) {
  memcpy(out->view, in->position, sizeof(out->view));
  float px = 0.0f, py = 0.0f;
  ctx->params.project(ctx->params.project_user, in->position[0], in->position[1], in->position[2], &px, &py);
  // Moves from target pixels to samples of the region: px 12.5 with region_left 10 and supersample
  // 2 gives 5.
  out->x = (px - (float)ctx->region_left) * (float)ctx->supersample;
  out->y = (py - (float)ctx->region_top) * (float)ctx->supersample;
  out->w = 1.0f / in->position[2];
  out->st_w[0] = in->st[0] * out->w;
  out->st_w[1] = in->st[1] * out->w;
  for (int c = 0; c < 4; c++) out->colour_w[c] = in->colour[c] * out->w;
}

int host_mesh_draw(const HostMeshDrawParams *in) {
  if (!in || !in->mesh || !in->pixels || !in->project || in->width <= 0 || in->height <= 0 ||
      in->stride < (uint64_t)in->width * 4)
    return 0;
  HostMeshDrawStats own;
  HostMeshDrawStats *stats = in->stats ? in->stats : &own;
  host_mesh_stats_reset(stats);
  const HostMesh *m = in->mesh;

  // Asks for at least one element, since a zero-sized allocation may return null and would be
  // taken for a failure.
  HostMeshPlacedLimb *placed = static_cast<HostMeshPlacedLimb *>(host_mesh_alloc(m->limb_count ? m->limb_count : 1,
                                                                                 sizeof(HostMeshPlacedLimb)));
  if (!placed) return 0;
  place_limbs(in, placed);

  // The light direction is normalised in this copy, leaving the caller's parameters alone.
  HostMeshDrawParams p = *in;
  const float len = sqrtf(p.light_dir[0] * p.light_dir[0] + p.light_dir[1] * p.light_dir[1] +
                          p.light_dir[2] * p.light_dir[2]);
  if (len > 0.000001f)
    for (float &c : p.light_dir) c /= len;
  const float near_plane = p.near_plane > 0.001f ? p.near_plane : 0.001f;

  int64_t tx0 = 0, ty0 = 0, tx1 = p.width, ty1 = p.height;
  if (p.clip_w >= 1 && p.clip_h >= 1) {
    tx0 = p.clip_x > 0 ? p.clip_x : 0;
    ty0 = p.clip_y > 0 ? p.clip_y : 0;
    // Added in 64 bits so that a large position plus size cannot overflow. clip_x -5 with clip_w
    // 20 leaves columns 0 to 14.
    const int64_t cx1 = (int64_t)p.clip_x + p.clip_w, cy1 = (int64_t)p.clip_y + p.clip_h;
    tx1 = cx1 < tx1 ? cx1 : tx1;
    ty1 = cy1 < ty1 ? cy1 : ty1;
  }
  if (tx0 >= tx1 || ty0 >= ty1) {
    free(placed);
    return 0;
  }

  const int instance_count =
      p.instances ? (p.instance_count < kHostMeshMaxInstances ? p.instance_count : kHostMeshMaxInstances) : 0;
  // Returns null for an index outside the mesh. The bounds and drawing loops both use it, so they
  // skip the same instances.
  auto instance_dl = [&](int k) -> const HostMeshDisplayList * {
    const int32_t dl = p.instances[k].display_list;
    return dl >= 0 && (uint32_t)dl < m->display_list_count ? &m->display_lists[dl] : nullptr;
  };

  Extent e;
  for (uint32_t i = 0; i < m->limb_count; i++)
    if (placed[i].visible) extend(p, near_plane, placed[i].world, m->display_lists[placed[i].display_list], &e);
  for (int k = 0; k < instance_count; k++)
    if (const HostMeshDisplayList *dl = instance_dl(k)) extend(p, near_plane, p.instances[k].matrix, *dl, &e);
  stats->triangles_submitted = saturate32(e.triangles);
  if (e.triangles == 0 || !std::isfinite(e.min_x) || !std::isfinite(e.min_y) || !std::isfinite(e.max_x) ||
      !std::isfinite(e.max_y)) {
    free(placed);
    return 0;
  }

  // The region is half open with a margin: bounds 10.4 to 20.2 give 9 and 23, so columns 9 to 22.
  // A model wholly off one side has both ends clamped to the same edge and is dropped below.
  const int64_t rx0 = clamp_to(std::floor((double)e.min_x) - 1, tx0, tx1);
  const int64_t rx1 = clamp_to(std::ceil((double)e.max_x) + 2, tx0, tx1);
  const int64_t ry0 = clamp_to(std::floor((double)e.min_y) - 1, ty0, ty1);
  const int64_t ry1 = clamp_to(std::ceil((double)e.max_y) + 2, ty0, ty1);
  if (rx0 >= rx1 || ry0 >= ry1) {
    free(placed);
    return 0;
  }
  const int ss = p.supersample < 1 ? 1 : p.supersample > 4 ? 4 : p.supersample;
  const int64_t sw = (rx1 - rx0) * ss, sh = (ry1 - ry0) * ss;
  const uint64_t samples = (uint64_t)sw * (uint64_t)sh;
  HostMeshRasterContext ctx;
  ctx.params = p;
  ctx.supersample = ss;
  ctx.region_left = (int32_t)rx0;
  ctx.region_top = (int32_t)ry0;
  ctx.sw = (int32_t)sw;
  ctx.sh = (int32_t)sh;
  ctx.depth = nullptr;
  ctx.colour = nullptr;
  ctx.coverage = nullptr;
  // The casts to int32_t above are relied on only if this holds; otherwise the planes stay null
  // and the next test returns 0.
  if (sw <= INT32_MAX && sh <= INT32_MAX && samples <= SIZE_MAX / sizeof(float)) {
    ctx.depth = static_cast<float *>(host_mesh_alloc((size_t)samples, sizeof(float)));
    ctx.colour = static_cast<uint32_t *>(host_mesh_alloc((size_t)samples, sizeof(uint32_t)));
    ctx.coverage = static_cast<uint8_t *>(host_mesh_alloc((size_t)samples, 1));
  }
  if (!ctx.depth || !ctx.colour || !ctx.coverage) {
    free(ctx.depth);
    free(ctx.colour);
    free(ctx.coverage);
    free(placed);
    return 0;
  }
  // The other planes are ready as allocated: zero coverage marks a sample that nothing has drawn.
  for (uint64_t i = 0; i < samples; i++) ctx.depth[i] = INFINITY;

  for (uint32_t i = 0; i < m->limb_count; i++) {
    if (!placed[i].visible) continue;
    if (stats->limbs_drawn < INT32_MAX) stats->limbs_drawn++;
    draw_display_list(&ctx, near_plane, placed[i].world, m->display_lists[placed[i].display_list], stats);
  }
  if (instance_count > 0) {
    // The copy shares the planes, so instances and limbs meet in the same depth buffer.
    HostMeshRasterContext ictx = ctx;
    for (int k = 0; k < instance_count; k++) {
      const HostMeshDisplayList *dl = instance_dl(k);
      if (!dl) continue;
      // Starts from p.tint each time so that alphas do not multiply up from one instance to the
      // next.
      ictx.params.tint[3] = p.tint[3] * p.instances[k].alpha;
      draw_display_list(&ictx, near_plane, p.instances[k].matrix, *dl, stats);
    }
  }

  // Resolve.
  int64_t written = 0;
  const float inv_samples = 1.0f / (float)(ss * ss);
  for (int64_t y = ry0; y < ry1; y++) {
    uint8_t *row = static_cast<uint8_t *>(p.pixels) + (uint64_t)y * p.stride;
    for (int64_t x = rx0; x < rx1; x++) {
      float weight = 0.0f, sum[3] = {0.0f, 0.0f, 0.0f};
      bool any = false;
      for (int sj = 0; sj < ss; sj++) {
        // Index of the pixel's first sample in this sample row. With ss 2, sw 28, the pixel 3
        // across and 1 down and sj 1, it is 3 * 28 + 6 = 90.
        const uint64_t base = (uint64_t)((y - ry0) * ss + sj) * (uint64_t)sw + (uint64_t)((x - rx0) * ss);
        for (int si = 0; si < ss; si++) {
          if (!ctx.coverage[base + si]) continue;
          any = true;
          const uint32_t c = ctx.colour[base + si];
          const float a = kHostMeshUnit[c >> 24];
          // Colours are summed times alpha, so dividing by weight gives their mean. Two samples of
          // alpha 1 out of four give weight 2 and coverage 0.5.
          weight += a;
          sum[0] += kHostMeshUnit[(c >> 16) & 0xFF] * a;
          sum[1] += kHostMeshUnit[(c >> 8) & 0xFF] * a;
          sum[2] += kHostMeshUnit[c & 0xFF] * a;
        }
      }
      if (!any || weight <= 0.0f) continue;
      const float coverage = weight * inv_samples;
      uint8_t *px = row + 4 * x;
      uint32_t target;
      memcpy(&target, px, 4);
      uint8_t out[3];
      // A pixel that is still zero is not blended with: it takes the full mean colour from half
      // coverage up and is otherwise left untouched.
      if (p.cutout_on_clear && target == 0) {
        if (coverage < 0.5f) continue;
        for (int c = 0; c < 3; c++) out[c] = host_mesh_to_byte(sum[c] / weight);
      } else {
        for (int c = 0; c < 3; c++) {
          const float t = kHostMeshUnit[(target >> (16 - 8 * c)) & 0xFF];
          out[c] = host_mesh_to_byte(t + (sum[c] / weight - t) * coverage);
        }
      }
      // The alpha byte is forced to 255, so even a black result is no longer zero and a later
      // cutout draw blends with it.
      const uint32_t word = 0xFF000000u | (uint32_t)out[0] << 16 | (uint32_t)out[1] << 8 | out[2];
      memcpy(px, &word, 4);
      written++;
      if (x < stats->min_x) stats->min_x = (int32_t)x;
      if (y < stats->min_y) stats->min_y = (int32_t)y;
      if (x > stats->max_x) stats->max_x = (int32_t)x;
      if (y > stats->max_y) stats->max_y = (int32_t)y;
    }
  }
  stats->pixels_written = saturate32(written);

  free(ctx.depth);
  free(ctx.colour);
  free(ctx.coverage);
  free(placed);
  return stats->pixels_written;
}
