// The launcher's colours and sizes, chosen by the console family the host
// descriptor names.
#pragma once
#include <cstdint>

struct LauncherColor {
  float r, g, b, a;
};

struct LauncherTheme {
  LauncherColor bg;            // window background and clear colour
  LauncherColor bg_mid;        // second background shade
  LauncherColor panel;         // child, popup and scrollbar background
  LauncherColor panel_raised;  // raised panel shade
  LauncherColor field;         // control background
  LauncherColor field_hover;   // control under the pointer
  LauncherColor border;
  LauncherColor accent;
  LauncherColor accent_deep;  // second accent
  LauncherColor on_accent;    // text drawn on the accent
  LauncherColor heading;      // link text
  LauncherColor text;
  LauncherColor text_muted;
  LauncherColor ok;
  LauncherColor warn;
  LauncherColor focus;     // keyboard-navigation highlight
  LauncherColor scanline;  // shadow, and the scanline lines
  float gap_tiny;
  float gap_small;  // vertical space inside controls and between items
  float gap;        // horizontal space
  float pad;        // window edge to contents
  float rounding;
  float card_rounding;
  float row_height;
  float font_px;  // base font size
  float metric_8;
  float metric_9;
  float focus_width;
  int32_t crt_look;  // draw faint scanlines over the background
};

enum class LauncherFamily { kSnes, kPsx, kN64, kGb, kGbc, kGba, kNes, kGenesis, kNds };

// The family of a console identifier ("psx", "gba", "n64", ...); null or
// anything unknown is the SNES family.
LauncherFamily launcher_theme_family(const char *console_id);
void launcher_theme_build(LauncherFamily family, LauncherTheme *out);
