// The launcher window's sizing rules: the initial size from the usable
// display area, the UI scale and surface, the placement pass, and the two
// environment overrides; and no window at all where no display answers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/window/launcher_platform.h"
#include "launcher/window/launcher_window_fit.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

TEST(WindowFit, InitialSizeFollowsTheUsableArea) {
  struct Case {
    int usable_w, usable_h;
    bool has_usable;
    float force;
    int w, h;
  } cases[] = {
      {1366, 728, true, 0, 830, 664},   // height limits: 1100 x 880 scaled by 664 / 880
      {800, 600, true, 0, 670, 536},    // room 736 x 536, too small for the 820 x 600 floor
      {1920, 1080, true, 0, 1100, 880}, // fits
      {0, 0, false, 0, 1100, 880},      // no display bounds: the request
      {1920, 1080, true, 2.0f, 2200, 1760},  // a forced scale replaces the fitting
      {64, 64, true, 0, 1100, 880},     // no room at all: the request
  };
  for (const Case &c : cases) {
    const LauncherSize s = launcher_initial_window_size(1100, 880, c.has_usable, c.usable_w, c.usable_h, c.force);
    EXPECT_EQ(s.width, c.w) << c.usable_w << "x" << c.usable_h << " force " << c.force;
    EXPECT_EQ(s.height, c.h) << c.usable_w << "x" << c.usable_h << " force " << c.force;
  }
  // A small request is raised to 820 x 600 where the room allows it; a
  // request that is not positive is kept as it is.
  const LauncherSize small = launcher_initial_window_size(400, 300, true, 1920, 1080, 0);
  EXPECT_EQ(small.width, 820);
  EXPECT_EQ(small.height, 600);
  const LauncherSize zero = launcher_initial_window_size(0, 300, true, 1920, 1080, 0);
  EXPECT_EQ(zero.width, 0);
  EXPECT_EQ(zero.height, 300);
}

TEST(WindowFit, EnvironmentOverridesParseStrictly) {
  int w = -1, h = -1;
  EXPECT_TRUE(launcher_parse_usable_bounds("1024x700", &w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 700);
  for (const char *bad : {"1024", "x700", "0x700", "1024x-1", "", "wide"}) {
    w = h = -1;
    EXPECT_FALSE(launcher_parse_usable_bounds(bad, &w, &h)) << bad;
    EXPECT_EQ(w, -1) << bad;
  }
  EXPECT_FALSE(launcher_parse_usable_bounds(nullptr, &w, &h));

  float s = 0;
  EXPECT_TRUE(launcher_parse_force_scale("2", &s));
  EXPECT_FLOAT_EQ(s, 2.0f);
  EXPECT_TRUE(launcher_parse_force_scale("4", &s));
  EXPECT_TRUE(launcher_parse_force_scale("1.5", &s));
  for (const char *bad : {"5", "1", "0.5", "big", "", "-2"}) EXPECT_FALSE(launcher_parse_force_scale(bad, &s)) << bad;
  // Forced bounds of 1024x700 fit the window as such a display would.
  const LauncherSize fitted = launcher_initial_window_size(1100, 880, true, 1024, 700, 0);
  EXPECT_EQ(fitted.height, 636);  // the room height limits
  EXPECT_EQ(fitted.width, 820);   // 795 (636 / 880 of 1100), raised to the 820 floor
}

TEST(WindowFit, MetricsRelateWindowUnitsUiUnitsAndPixels) {
  struct Case {
    int ww, wh, dw, dh;
    float dpi, force;
    int ui_w, ui_h;
    float scale, ratio;
  } cases[] = {
      {1100, 880, 1100, 880, 0, 0, 1100, 880, 1.0f, 1.0f},       // plain 96 DPI
      {1100, 880, 2200, 1760, 0, 0, 1100, 880, 2.0f, 1.0f},      // drawable twice the window
      {1500, 1200, 1500, 1200, 144, 0, 1000, 800, 1.5f, 1.5f},   // pixel-sized window at 144 DPI
      {2200, 1760, 2200, 1760, 0, 2.0f, 1100, 880, 2.0f, 2.0f},  // forced scale
      {1100, 880, 1100, 880, 72, 0, 1100, 880, 1.0f, 1.0f},      // a low DPI never lowers the scale
  };
  for (const Case &c : cases) {
    const LauncherMetrics m = launcher_compute_metrics(c.ww, c.wh, c.dw, c.dh, c.dpi, c.force);
    EXPECT_EQ(m.ui_width, c.ui_w) << c.ww << " dpi " << c.dpi;
    EXPECT_EQ(m.ui_height, c.ui_h) << c.ww << " dpi " << c.dpi;
    EXPECT_FLOAT_EQ(m.ui_scale, c.scale) << c.ww << " dpi " << c.dpi;
    EXPECT_FLOAT_EQ(m.window_ratio, c.ratio) << c.ww << " dpi " << c.dpi;
  }
}

TEST(WindowFit, PlacementCentresAndMaximisesWhenTheRequestDoesNotFit) {
  const LauncherBorders borders{30, 1, 1, 1};
  // 1366 x 728: 1100 x 880 is too tall for the room under the borders and
  // the 2 x 16 margin: the room height, centred, maximised.
  LauncherPlacement p = launcher_place_window(1100, 880, LauncherRect{0, 0, 1366, 728}, borders, 1.0f);
  EXPECT_EQ(p.width, 1100);
  EXPECT_EQ(p.height, 728 - 30 - 1 - 32);
  EXPECT_TRUE(p.maximize);
  EXPECT_EQ(p.x, 1 + (1366 - 1100 - 2) / 2);
  EXPECT_EQ(p.y, 30 + 16);
  // 1920 x 1080 at an origin: fits, centred inside the bounds.
  p = launcher_place_window(1100, 880, LauncherRect{100, 50, 1920, 1080}, LauncherBorders{0, 0, 0, 0}, 1.0f);
  EXPECT_EQ(p.width, 1100);
  EXPECT_EQ(p.height, 880);
  EXPECT_FALSE(p.maximize);
  EXPECT_EQ(p.x, 100 + 410);
  EXPECT_EQ(p.y, 50 + 100);
  // The margin grows with the window ratio: 2 x trunc(16 x 1.5) = 48.
  p = launcher_place_window(1650, 1320, LauncherRect{0, 0, 1690, 2000}, LauncherBorders{0, 0, 0, 0}, 1.5f);
  EXPECT_EQ(p.width, 1642);
  EXPECT_TRUE(p.maximize);
  // No room at all: the target size as it is.
  p = launcher_place_window(1100, 880, LauncherRect{0, 0, 20, 20}, LauncherBorders{0, 0, 0, 0}, 1.0f);
  EXPECT_EQ(p.width, 1100);
  EXPECT_FALSE(p.maximize);
}

}  // namespace

// Where no display answers, SDL would open the launcher on a driver that
// shows nothing: the window refuses to open instead, unless SDL_VIDEODRIVER
// asked for such a driver.
TEST(WindowOpen, NoDisplayIsNoWindow) {
  testkit::ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  testkit::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  LauncherPlatform p{};
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(launcher_platform_open(&p, "Launcher", 1100, 880), 0);
  const std::string err = captured.err();
  EXPECT_NE(err.find("[launcher] no display answered; SDL fell back to its offscreen video driver\n"), std::string::npos)
      << err;
  EXPECT_EQ(p.window, nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
