/*
 * Turns display measurements into the launcher window's first size, its UI scale and surface, and
 * its final place. Everything is computed from the arguments alone, with no state kept and no call
 * to SDL. The two parsers write their outputs only on success.
 */
#include "launcher/window/launcher_window_fit.h"

#include <cstdio>
#include <cstdlib>

bool launcher_parse_usable_bounds(const char *text, int *width, int *height) {
  if (!text) return false;
  int w = 0, h = 0;
  if (sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

bool launcher_parse_force_scale(const char *text, float *scale) {
  if (!text || !*text) return false;
  char *end = nullptr;
  const float s = strtof(text, &end);
  // Written as a negated range so that a NaN, which strtof accepts and which fails both
  // comparisons, is refused too.
  if (end == text || !(s > 1.0f && s <= 4.0f)) return false;
  *scale = s;
  return true;
}

LauncherSize launcher_initial_window_size(int req_w, int req_h, bool has_usable, int usable_w, int usable_h,
                                          float force_scale) {
  if (force_scale > 0) return {(int)((float)req_w * force_scale), (int)((float)req_h * force_scale)};
  LauncherSize size{req_w, req_h};
  if (req_w <= 0 || req_h <= 0 || !has_usable) return size;
  const long long room_w = (long long)usable_w - 64, room_h = (long long)usable_h - 64;
  if (room_w <= 0 || room_h <= 0) return size;
  if (req_w > room_w || req_h > room_h) {
    // Uniform scale min(room_w / req_w, room_h / req_h), truncated: the
    // limiting side takes the room exactly, the other its share.
    if (room_w * req_h <= room_h * req_w) {
      size.width = (int)room_w;
      size.height = (int)(room_w * req_h / req_w);
    } else {
      size.height = (int)room_h;
      size.width = (int)(room_h * req_w / req_h);
    }
    if (size.width <= 0) size.width = req_w;
    if (size.height <= 0) size.height = req_h;
  }
  // A side is raised to its minimum only where the room holds that minimum, so this never pushes
  // it past the room.
  if (room_w >= 820 && size.width < 820) size.width = 820;
  if (room_h >= 600 && size.height < 600) size.height = 600;
  return size;
}

LauncherMetrics launcher_compute_metrics(int win_w, int win_h, int draw_w, int draw_h, float dpi, float force_scale) {
  const float r = (win_w >= 1 && draw_w >= 1) ? (float)draw_w / (float)win_w : 1.0f;
  float scale = r;
  if (r <= 1.001f && dpi > 0 && dpi / 96.0f > scale) scale = dpi / 96.0f;
  const bool forced = force_scale > 0;
  if (forced) scale = force_scale;
  LauncherMetrics m{win_w, win_h, scale, 1.0f};
  // When window units are pixels, or the scale is forced, the UI gets a smaller surface: 1920x1080
  // at 1.5 gives 1280x720 and a ratio of 1.5.
  if (win_w > 0 && scale > 1.0f && (win_w == draw_w || forced)) {
    m.ui_width = (int)((float)draw_w / scale);
    m.ui_height = (int)((float)draw_h / scale);
    if (m.ui_width > 0) m.window_ratio = (float)win_w / (float)m.ui_width;
  }
  return m;
}

LauncherPlacement launcher_place_window(int target_w, int target_h, const LauncherRect &b, const LauncherBorders &e,
                                        float g) {
  const int margin = 2 * (int)(16.0f * g);
  const int aw = b.w - e.left - e.right - margin;
  const int ah = b.h - e.top - e.bottom - margin;
  LauncherPlacement p{0, 0, target_w, target_h, false};
  if (aw > 0 && ah > 0 && !(aw >= target_w && ah >= target_h)) {
    p.width = aw < target_w ? aw : target_w;
    p.height = ah < target_h ? ah : target_h;
    p.maximize = true;
  }
  p.x = b.x + e.left + (b.w - p.width - e.left - e.right) / 2;
  // A window larger than the bounds would centre to a negative offset; pinning it keeps the left
  // border, and below the top one, on screen.
  if (p.x < b.x + e.left) p.x = b.x + e.left;
  p.y = b.y + e.top + (b.h - p.height - e.top - e.bottom) / 2;
  if (p.y < b.y + e.top) p.y = b.y + e.top;
  return p;
}
