// The triangle rasteriser: edge functions over the clamped sample box,
// perspective-correct attributes, texture sampling, the material's colour
// combine, alpha test and blending into the supersampled planes.
#include <cmath>
#include <cstring>
#include <utility>

#include "mesh/host_mesh.h"
#include "mesh/host_mesh_internal.h"

namespace {

// One axis of texel addressing: size n, mode (0 repeat, 1 mirror, 2 clamp),
// mask exponent m (the period is 2^m, or n when m is 0).
int64_t address(int64_t c, int64_t n, int mode, int m) {
  // Clamping ignores the mask: with n = 8, -3 gives 0 and 12 gives 7.
  if (mode == 2) return c < 0 ? 0 : c > n - 1 ? n - 1 : c;
  const int64_t p = m > 0 ? (int64_t)1 << (m < 30 ? m : 30) : n;
  // Coordinates mostly lie within one period already; the divisions are
  // only paid for those that do not.
  int64_t q;
  if (mode == 1) {
    // A mirrored pattern repeats every two periods. For p = 4, c = 5 lies in the reflected half
    // and gives 8 - 1 - 5 = 2; c = -1 has remainder -1, becomes 7 and gives 0.
    const int64_t span = 2 * p;
    q = c >= 0 && c < span ? c : c % span;
    if (q < 0) q += span;
    if (q >= p) q = span - 1 - q;
  } else {
    q = c >= 0 && c < p ? c : c % p;
    // The remainder of a negative number is zero or negative in C++, so a period is added: c = -1
    // with p = 4 gives 3.
    if (q < 0) q += p;
  }
  // A mask period can exceed the texture: with n = 6 and m = 3, q reaches 7 and is held at 5,
  // which keeps the texel index inside the array.
  return q < n - 1 ? q : n - 1;
}

// A texel's channels as bytes (red, green, blue, alpha).
void unpack(uint32_t word, float *rgba) {
  // Left in the range 0 to 255; sample_texture divides once, after mixing.
  rgba[0] = (float)((word >> 16) & 0xFF);
  rgba[1] = (float)((word >> 8) & 0xFF);
  rgba[2] = (float)(word & 0xFF);
  rgba[3] = (float)(word >> 24);
}

void sample_texture(const HostMeshTexture &tex, bool bilinear, float s, float t, float *out) {
  const int w = tex.width, h = tex.height;
  if (!bilinear) {
    // floorf rather than a cast, so that -0.25 falls in texel -1 and not in texel 0.
    const uint32_t c = texel(w, h, tex.wrap_s, tex.wrap_t, tex.mask_s, tex.mask_t, tex.texels,
                             host_mesh_clamp_int(floorf(s)), host_mesh_clamp_int(floorf(t)));
    out[0] = kHostMeshUnit[(c >> 16) & 0xFF];
    out[1] = kHostMeshUnit[(c >> 8) & 0xFF];
    out[2] = kHostMeshUnit[c & 0xFF];
    out[3] = kHostMeshUnit[c >> 24];
    return;
  }
  // Texel centres lie at half coordinates. s = 2.5 gives texel 2 with fs = 0, and s = 3.0 mixes
  // texels 2 and 3 equally.
  const float s1 = s - 0.5f, t1 = t - 0.5f;
  const float fi = floorf(s1), fj = floorf(t1);
  const float fs = s1 - fi, ft = t1 - fj;
  // The clamp to 2^30 also leaves room for the i + 1 and j + 1 below.
  const int32_t i = host_mesh_clamp_int(fi), j = host_mesh_clamp_int(fj);
  float c00[4], c10[4], c01[4], c11[4];
  unpack(texel(w, h, tex.wrap_s, tex.wrap_t, tex.mask_s, tex.mask_t, tex.texels, i, j), c00);
  unpack(texel(w, h, tex.wrap_s, tex.wrap_t, tex.mask_s, tex.mask_t, tex.texels, i + 1, j), c10);
  unpack(texel(w, h, tex.wrap_s, tex.wrap_t, tex.mask_s, tex.mask_t, tex.texels, i, j + 1), c01);
  unpack(texel(w, h, tex.wrap_s, tex.wrap_t, tex.mask_s, tex.mask_t, tex.texels, i + 1, j + 1), c11);
  for (int k = 0; k < 4; k++) {
    const float top = c00[k] + (c10[k] - c00[k]) * fs;
    const float bottom = c01[k] + (c11[k] - c01[k]) * fs;
    out[k] = (top + (bottom - top) * ft) / 255.0f;
  }
}

// NaN fails the first comparison and becomes 0.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// floor/ceil of a sample coordinate, clamped into [lo, hi].
int32_t box_edge(float v, int32_t lo, int32_t hi) {
  // Written so that NaN also yields lo. Doubles hold the int limits exactly, and the final cast
  // only sees values within range.
  if (!((double)v > (double)lo)) return lo;
  if ((double)v > (double)hi) return hi;
  return (int32_t)v;
}

}  // namespace

uint32_t texel(int width, int height, int wrap_s, int wrap_t, int mask_s, int mask_t, const uint32_t *texels,
               int32_t s, int32_t t) {
  // Unusable textures read as 0, transparent black.
  if (width < 1 || height < 1 || !texels) return 0;
  const int64_t x = address(s, width, wrap_s, mask_s), y = address(t, height, wrap_t, mask_t);
  return texels[y * width + x];
}

void raster_triangle(HostMeshRasterContext *ctx, const HostMeshMaterial *material, const HostMeshRasterVertex *p,
                     const HostMeshRasterVertex *q, const HostMeshRasterVertex *r, HostMeshDrawStats *stats) {
  // Twice the signed area: (0,0), (4,0), (0,4) gives 16. Its sign tells the winding, and a zero or
  // non-finite value leaves nothing to divide by.
  float k = (q->x - p->x) * (r->y - p->y) - (q->y - p->y) * (r->x - p->x);
  if (k == 0.0f || !std::isfinite(k)) return;
  const uint32_t flags = material->flags;
  // Negative k counts as front-facing unless flip_winding reverses it. This and the culling must
  // precede the swap below, which discards the sign.
  const bool facing = (k < 0.0f) != (ctx->params.flip_winding != 0);
  if ((flags & kHostMeshCullBack) && !facing) return;
  if ((flags & kHostMeshCullFront) && facing) return;
  if (k < 0.0f) {
    // Only the local pointers change places. Afterwards the three edge functions are non-negative
    // inside the triangle, so one test serves both windings.
    std::swap(q, r);
    k = -k;
  }

  const float min_x = fminf(p->x, fminf(q->x, r->x)), max_x = fmaxf(p->x, fmaxf(q->x, r->x));
  const float min_y = fminf(p->y, fminf(q->y, r->y)), max_y = fmaxf(p->y, fmaxf(q->y, r->y));
  // The limits differ so that a triangle off the planes gives an empty range: far right gives x0 =
  // sw against x1 = sw - 1, far left gives x0 = 0 against x1 = -1.
  const int32_t x0 = box_edge(floorf(min_x), 0, ctx->sw), x1 = box_edge(ceilf(max_x), -1, ctx->sw - 1);
  const int32_t y0 = box_edge(floorf(min_y), 0, ctx->sh), y1 = box_edge(ceilf(max_y), -1, ctx->sh - 1);
  if (x0 > x1 || y0 > y1) return;
  // Counted once past culling and the box test, even if no sample ends up covered; the counter
  // stops at its maximum instead of overflowing.
  if (stats && stats->triangles_rasterised < INT32_MAX) stats->triangles_rasterised++;

  const HostMesh *mesh = ctx->params.mesh;
  const HostMeshTexture *tex = nullptr;
  if ((flags & kHostMeshTextured) && mesh && material->texture >= 0 &&
      (uint32_t)material->texture < mesh->texture_count)
    tex = &mesh->textures[material->texture];
  const bool bilinear = flags & kHostMeshBilinear;
  const bool blendish = flags & (kHostMeshBlend | kHostMeshAdditive);
  float primary[4], secondary[4];
  for (int c = 0; c < 4; c++) {
    primary[c] = kHostMeshUnit[material->primary_colour[c]];
    secondary[c] = kHostMeshUnit[material->secondary_colour[c]];
  }
  const float *tint = ctx->params.tint;
  const float inv_k = 1.0f / k;

  for (int32_t j = y0; j <= y1; j++) {
    const float py = (float)j + 0.5f;
    for (int32_t i = x0; i <= x1; i++) {
      const float px = (float)i + 0.5f;
      // Each function belongs to the edge opposite its vertex, and the three add up to k. For the
      // triangle above and the sample (0.5, 0.5) they are 12, 2 and 2, giving weights 0.75, 0.125
      // and 0.125.
      const float ep = (r->x - q->x) * (py - q->y) - (r->y - q->y) * (px - q->x);
      const float eq = (p->x - r->x) * (py - r->y) - (p->y - r->y) * (px - r->x);
      const float er = (q->x - p->x) * (py - p->y) - (q->y - p->y) * (px - p->x);
      // A sample exactly on an edge counts as inside; the negated form also drops NaN.
      if (!(ep >= 0.0f && eq >= 0.0f && er >= 0.0f)) continue;
      const float bp = ep * inv_k, bq = eq * inv_k, br = er * inv_k;
      // 1 / z varies linearly across the screen while z does not, so w is interpolated and then
      // inverted. Multiplying by z below likewise undoes the w held in the other attributes.
      const float w = bp * p->w + bq * q->w + br * r->w;
      if (!(w > 0.0f)) continue;
      const float z = 1.0f / w;
      const size_t idx = (size_t)j * (size_t)ctx->sw + (size_t)i;
      // Smaller z is nearer. Equal depth passes, so a later triangle on the same surface replaces
      // or mixes with the earlier one.
      if (!(flags & kHostMeshNoDepthTest) && z > ctx->depth[idx]) continue;

      float shade[4];
      for (int c = 0; c < 4; c++) shade[c] = (bp * p->colour_w[c] + bq * q->colour_w[c] + br * r->colour_w[c]) * z;
      // White is the neutral start: without a texture the shade and material colours come through
      // unchanged.
      float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      if (tex) {
        const float s = (bp * p->st_w[0] + bq * q->st_w[0] + br * r->st_w[0]) * z;
        const float t = (bp * p->st_w[1] + bq * q->st_w[1] + br * r->st_w[1]) * z;
        sample_texture(*tex, bilinear, s, t, v);
      }

      if (flags & kHostMeshShade)
        for (int c = 0; c < 4; c++) v[c] *= shade[c];
      if (flags & kHostMeshLerpColours) {
        // Used in place of the primary and secondary RGB products: an input of 0 gives the
        // secondary colour, 1 the primary. Alpha is left to its own flags below.
        for (int c = 0; c < 3; c++) v[c] = secondary[c] + (primary[c] - secondary[c]) * v[c];
      } else {
        if (flags & kHostMeshPrimaryRgb)
          for (int c = 0; c < 3; c++) v[c] *= primary[c];
        if (flags & kHostMeshSecondaryRgb)
          for (int c = 0; c < 3; c++) v[c] *= secondary[c];
      }
      if (flags & kHostMeshPrimaryAlpha) v[3] *= primary[3];
      if (flags & kHostMeshSecondaryAlpha) v[3] *= secondary[3];
      for (int c = 0; c < 3; c++) v[c] = clamp01(v[c] * tint[c]);
      float a = v[3] * tint[3];

      if (a != a) a = 0.0f;  // NaN from a caller's tint or alpha counts as transparent
      if (a < 0.0f) {
        // Negative alpha drops alpha-tested and opaque samples; a blended one carries on with
        // alpha 0.
        if ((flags & kHostMeshAlphaTest) || !blendish) continue;
        a = 0.0f;
      } else {
        if (a > 1.0f) a = 1.0f;
        // The cutoff of 0.5 is inclusive. Without the test, an opaque material drops only zero
        // alpha, so a sample at 0.1 is drawn at full strength.
        if (flags & kHostMeshAlphaTest) {
          if (!(a >= 0.5f)) continue;
        } else if (!blendish && !(a > 0.0f)) {
          continue;
        }
      }

      // Coverage, not the colour word, tells whether there is something to mix with, since black
      // is a valid stored colour.
      const bool covered = ctx->coverage[idx] != 0;
      float d[3] = {0, 0, 0};  // the stored colour, read only when mixing with it
      if (blendish && covered) {
        const uint32_t dw = ctx->colour[idx];
        d[0] = kHostMeshUnit[(dw >> 16) & 0xFF];
        d[1] = kHostMeshUnit[(dw >> 8) & 0xFF];
        d[2] = kHostMeshUnit[dw & 0xFF];
      }
      float out[3];
      uint32_t alpha_byte = 255;
      bool store = true;
      // Additive wins when both mixing flags are set, and each channel saturates at 1: 0.8 * 0.5 +
      // 0.7 gives 1.
      if ((flags & kHostMeshAdditive) && covered) {
        for (int c = 0; c < 3; c++) {
          const float sum = v[c] * a + d[c];
          out[c] = sum < 1.0f ? sum : 1.0f;
        }
      } else if ((flags & kHostMeshBlend) && covered) {
        for (int c = 0; c < 3; c++) out[c] = d[c] + (v[c] - d[c]) * a;
      } else if (blendish) {
        // The first blended write to an empty sample keeps its colour unmixed and records its
        // alpha. An alpha that rounds to byte 0, such as 0.001, is not stored, so the sample still
        // counts as empty.
        for (int c = 0; c < 3; c++) out[c] = v[c];
        alpha_byte = host_mesh_to_byte(a);
        store = alpha_byte != 0;
      } else {
        for (int c = 0; c < 3; c++) out[c] = v[c];
      }
      if (store) {
        ctx->colour[idx] = alpha_byte << 24 | (uint32_t)host_mesh_to_byte(out[0]) << 16 |
                           (uint32_t)host_mesh_to_byte(out[1]) << 8 | host_mesh_to_byte(out[2]);
        ctx->coverage[idx] = 1;
      }
      // Samples dropped by a continue above never get here, so they leave the depth as it was.
      if (!(flags & kHostMeshNoDepthWrite)) ctx->depth[idx] = z;
    }
  }
}
