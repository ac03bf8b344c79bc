// The sizing rules of the launcher window as plain functions: the initial
// window size from the usable display area, the UI scale and UI surface
// from the window and drawable sizes, and the placement pass after the
// window exists. The window code feeds them what SDL reports.
#pragma once

struct LauncherSize {
  int width, height;
};

// "WxH" with both numbers positive (LNG_FORCE_USABLE_BOUNDS); false for
// anything else, including null.
bool launcher_parse_usable_bounds(const char *text, int *width, int *height);
// A number s with 1 < s <= 4 (LNG_FORCE_SCALE); false for anything else.
bool launcher_parse_force_scale(const char *text, float *scale);

// The initial window size for a request in UI units. has_usable: the usable
// display area is known (usable_w x usable_h). force_scale: 0 when not
// forced, else the forced scale, which replaces the fitting.
LauncherSize launcher_initial_window_size(int req_w, int req_h, bool has_usable, int usable_w, int usable_h,
                                          float force_scale);

struct LauncherMetrics {
  int ui_width, ui_height;
  float ui_scale;
  float window_ratio;
};

// win_w x win_h: window size in window units; draw_w x draw_h: drawable in
// pixels; dpi: horizontal DPI of the window's display (0 when unknown);
// force_scale: 0 when not forced.
LauncherMetrics launcher_compute_metrics(int win_w, int win_h, int draw_w, int draw_h, float dpi, float force_scale);

struct LauncherRect {
  int x, y, w, h;
};
struct LauncherBorders {
  int top, left, bottom, right;
};
struct LauncherPlacement {
  int x, y, width, height;
  bool maximize;
};

// The placement pass: target size A x B (request x window ratio), the
// usable bounds of the window's display and the window borders; g is the
// window ratio (the margin is 2 x trunc(16 g)).
LauncherPlacement launcher_place_window(int target_w, int target_h, const LauncherRect &bounds,
                                        const LauncherBorders &borders, float g);
