// The game window: its size from scale and aspect, the texture's byte order
// (read back from the renderer on SDL's dummy video driver) and the
// fullscreen toggle keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/desktop.h"
#include "host/desktop_internal.h"
#include "host/desktop_window.h"
#include "host/desktop_window_internal.h"
#include "services/host_settings.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

// The fit takes the frame off the usable area, shrinks width and height by one common factor when
// either is too big, and centres the result in the room left. In the 1080p case 1040 less the
// 30-pixel title bar leaves 1010 rows, so the width is 1792 * 1010 / 1344 = 1346, x is (1920 -
// 1346) / 2 = 287 and y is 40 + 30 = 70.
TEST(WindowGeometry, WindowLargerThanTheUsableAreaIsScaledDownWithItsAspect) {
  struct Case {
    int w, h;                          // wanted
    int ax, ay, aw, ah;                // usable area
    int top, left, bottom, right;      // frame
    // The wanted x and y are the corner of the window's contents, inside the frame: the
    // width-bound area starts at 100 and the left frame takes 2, so x is 102.
    WindowFit want;
  };
  const Case cases[] = {
      // Fits: centred, unchanged.
      {896, 672, 0, 0, 1280, 1024, 0, 0, 0, 0, {192, 176, 896, 672, false}},
      // Scale 3 at 4:3 on a 1024x600 screen: height-bound.
      {896, 672, 0, 0, 1024, 600, 0, 0, 0, 0, {112, 0, 800, 600, true}},
      // Scale 6 on 1080p under a 30-pixel title bar and a 40-pixel panel.
      {1792, 1344, 0, 40, 1920, 1040, 30, 0, 0, 0, {287, 70, 1346, 1010, true}},
      // Width-bound: a wide window on a narrow, tall area.
      {1536, 1344, 100, 0, 800, 2000, 0, 2, 0, 2, {102, 652, 796, 696, true}},
      // No room at all: left as it is.
      {896, 672, 0, 0, 0, 0, 0, 0, 0, 0, {-448, -336, 896, 672, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.aw << "x" << c.ah);
    const WindowFit f = desktop_window_fit(c.w, c.h, c.ax, c.ay, c.aw, c.ah, c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(f.clamped, c.want.clamped);
    EXPECT_EQ(f.width, c.want.width);
    EXPECT_EQ(f.height, c.want.height);
    EXPECT_EQ(f.x, c.want.x);
    EXPECT_EQ(f.y, c.want.y);
    // Only a shrunk window is held to the area. With an area of 0x0 the size is kept and centring
    // gives x = (0 - 896) / 2 = -448, which would fail these bounds.
    if (f.clamped) {
      EXPECT_GE(f.y - c.top, c.ay);
      EXPECT_LE(f.y + f.height + c.bottom, c.ay + c.ah);
      EXPECT_LE(f.x + f.width + c.right, c.ax + c.aw);
    }
  }
}

TEST(WindowDisplay, SdlsStandInDriversCountOnlyWhenNamed) {
  testkit::ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  char why[256] = "";
  {
    // With no display SDL would fall back to its offscreen driver.
    testkit::ScopedEnv unset("SDL_VIDEODRIVER", nullptr);
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_FALSE(desktop_display_available(why, sizeof(why)));
    EXPECT_EQ(captured.err(), "") << "the probe's libraries stay quiet";
    EXPECT_STREQ(why, "No display found (DISPLAY is not set, WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is not set).");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the probe leaves SDL's video part down";
    // A DISPLAY that is set but dead must be told apart from one that is unset, so the probe has
    // to try the server and not just look at the variable.
    testkit::ScopedEnv gone("DISPLAY", ":7919");  // no server there
    EXPECT_FALSE(desktop_display_available(why, sizeof(why)));
    EXPECT_STREQ(why, "No display found (DISPLAY=:7919 does not answer, WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is "
                      "not set).");
  }
  for (const char *named : {"dummy", "offscreen"}) {
    testkit::ScopedEnv driver("SDL_VIDEODRIVER", named);
    EXPECT_TRUE(desktop_display_available(why, sizeof(why))) << named;
  }
}

// The height is 224 * scale. The width is 256 * scale for 8:7, 224 * scale for 1:1 and, for 4:3,
// 1792 * scale / 6 rounded to the nearest pixel. The logical size does not depend on the scale,
// and its 4:3 width is cut down instead of rounded: 298.67 becomes 298 there but 299 for the
// window at scale 1.
TEST(WindowGeometry, SizeFollowsScaleAndAspect) {
  struct Case {
    int scale, aspect;
    WindowGeometry g;
  };
  const Case cases[] = {
      {3, 0, {896, 672, 298, 224}},  // 4:3
      {3, 1, {768, 672, 256, 224}},  // 8:7
      {3, 2, {672, 672, 224, 224}},  // 1:1
      {1, 0, {299, 224, 298, 224}},  // (1792 + 3) / 6
      {2, 0, {597, 448, 298, 224}},
      {6, 1, {1536, 1344, 256, 224}},
      {7, 0, {896, 672, 298, 224}},  // the launcher's 7 and 8 fall back to 3
      {8, 2, {672, 672, 224, 224}},
      {0, 0, {896, 672, 298, 224}},
      {3, 5, {896, 672, 298, 224}},  // an unknown aspect is 4:3
      {3, -1, {896, 672, 298, 224}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " aspect " << c.aspect);
    WindowGeometry g = desktop_window_geometry(c.scale, c.aspect);
    EXPECT_EQ(g.width, c.g.width);
    EXPECT_EQ(g.height, c.g.height);
    EXPECT_EQ(g.logical_width, c.g.logical_width);
    EXPECT_EQ(g.logical_height, c.g.logical_height);
  }
}

namespace {

// SDL runs on its dummy driver here. SetUp does not open the window, because a test first changes
// settings_ and then calls create(), which hands them over. The driver is named by a member
// initialiser, so it is in place before SetUp starts SDL's video part.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    settings_ = HostSettings{};
    settings_.window_scale = 3;
    settings_.linear_filtering = 1;
  }
  void TearDown() override {
    // The window goes before the video part it belongs to. TearDown also runs when a test stopped
    // before create(), so w_ may still be all zero here.
    desktop_window_destroy(&w_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  // A fatal assertion in a helper returns from the helper only, so the test body carries on after
  // a failed create().
  void create() {
    char error[256] = "";
    ASSERT_TRUE(desktop_window_create(&w_, &settings_, nullptr, "normal", error, sizeof(error))) << error;
  }
  // Only queues the key press, addressed to the game window by its ID; it takes effect when
  // desktop_process_events reads the queue.
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.windowID = SDL_GetWindowID(w_.window);
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
  }
  // Asks SDL for the real state, to be compared with w_.fs, the program's own record of it. The
  // desktop flag shares a bit with plain SDL_WINDOW_FULLSCREEN, so either mode counts.
  bool fullscreen_flag() const { return (SDL_GetWindowFlags(w_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

  testkit::ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  HostSettings settings_{};
  DesktopWindow w_{};
};

}  // namespace

TEST_F(WindowTest, WindowIsCreatedAtItsSizeAndTitle) {
  settings_.window_scale = 2;
  settings_.display_aspect = 2;
  create();
  int width = 0, height = 0;
  SDL_GetWindowSize(w_.window, &width, &height);
  EXPECT_EQ(width, 448);
  EXPECT_EQ(height, 448);
  EXPECT_STREQ(SDL_GetWindowTitle(w_.window), "Brindlewick");
  EXPECT_TRUE(SDL_GetWindowFlags(w_.window) & SDL_WINDOW_RESIZABLE);
  int lw = 0, lh = 0;
  // The logical size stays at the unscaled 224x224 while the window is 2 * 224 = 448 each way; SDL
  // stretches the one to the other.
  SDL_RenderGetLogicalSize(w_.renderer, &lw, &lh);
  EXPECT_EQ(lw, 224);
  EXPECT_EQ(lh, 224);
  EXPECT_FALSE(w_.fs);
}

TEST_F(WindowTest, FrameBufferBytesBlueGreenRedReachTheScreenAsThoseColours) {
  // 8:7 at scale 1 maps the frame 1:1 onto the window.
  settings_.window_scale = 1;
  settings_.display_aspect = 1;
  create();
  std::vector<uint8_t> fb(256 * kFramePitch, 0xEE);  // rows 224-255 are never shown
  for (int y = 0; y < kFrameHeight; y++) {
    for (int x = 0; x < kFrameWidth; x++) {
      // Each channel gets its own pattern so that swapped channels show up: the pixel at x 1, y 2
      // holds the bytes 01 02 5B 00 and must read back as 0x5B0201.
      uint8_t *p = &fb[(size_t)y * kFramePitch + (size_t)x * 4];
      p[0] = (uint8_t)x;          // blue
      p[1] = (uint8_t)y;          // green
      p[2] = (uint8_t)(x ^ 0x5A);  // red
      p[3] = 0;                   // unused, and zero as the picture unit writes it
    }
  }
  desktop_window_upload(&w_, fb.data(), kFramePitch);
  std::vector<uint32_t> shot(256 * 224);
  // The read has to come before desktop_window_present, since SDL treats the back buffer as
  // invalid after a present. The upload must therefore have drawn the frame, not just filled the
  // texture.
  ASSERT_EQ(SDL_RenderReadPixels(w_.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.data(), 256 * 4), 0)
      << SDL_GetError();
  int wrong = 0;
  for (int y = 0; y < kFrameHeight; y++) {
    for (int x = 0; x < kFrameWidth; x++) {
      const uint32_t px = shot[(size_t)y * 256 + x];
      const uint32_t want = (uint32_t)(x ^ 0x5A) << 16 | (uint32_t)y << 8 | (uint32_t)x;
      // The top byte is masked off because the frame's fourth byte carries no colour. wrong counts
      // every mismatch but only the first five are printed, so a wrong byte order does not flood
      // the log.
      if ((px & 0xFFFFFF) != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << (px & 0xFFFFFF) << " want " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
  desktop_window_present(&w_);
}

// BWK_DIAG_PRESENTED=N: one line on standard output once the Nth frame has
// been presented, nothing before or after it; unset or 0, nothing at all.
TEST_F(WindowTest, PresentedSignalComesOnceAfterTheNthFrame) {
  create();
  const struct {
    const char *value;
    int line_after;  // the present after which the line comes, 0 for none
  } cases[] = {{"3", 3}, {"1", 1}, {nullptr, 0}, {"0", 0}, {"-2", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    testkit::ScopedEnv env("BWK_DIAG_PRESENTED", c.value);
    // The reload must read the variable again and restart the frame count: "1" has to fire at its
    // first present although the "3" case has already made five.
    desktop_window_reload_switches();
    for (int n = 1; n <= 5; n++) {
      testkit::CapturedOutput captured(testkit::kStdout);
      desktop_window_present(&w_);
      const std::string out = captured.out();
      EXPECT_EQ(out, n == c.line_after ? "[Window] frame " + std::to_string(n) + " presented\n" : "") << n;
    }
  }
  // The loop's variable is out of scope by now; reading the switches once more keeps its last
  // value from staying in force.
  desktop_window_reload_switches();
}

TEST_F(WindowTest, FullscreenSettingOpensFullscreenAndF11LeavesIt) {
  settings_.fullscreen = 1;
  create();
  EXPECT_TRUE(w_.fs);
  EXPECT_TRUE(fullscreen_flag());
  key(SDLK_F11);
  EXPECT_FALSE(desktop_process_events(&w_));
  EXPECT_FALSE(w_.fs);
  EXPECT_FALSE(fullscreen_flag());
}

TEST_F(WindowTest, ToggleKeysAndQuitKeys) {
  create();
  ASSERT_FALSE(w_.fs);
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool toggles;
    bool quits;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_LALT, true, false}, {SDLK_RETURN, KMOD_RALT, true, false},
      {SDLK_RETURN, KMOD_NONE, false, false}, {SDLK_F11, KMOD_NONE, true, false},
      {SDLK_F10, KMOD_NONE, false, false},    {SDLK_ESCAPE, KMOD_NONE, false, true},
  };
  // The window state carries over from case to case, so each is judged against the state just
  // before it. Three toggles come before Escape, which therefore arrives in fullscreen and must
  // quit, not merely leave fullscreen.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.sym << " mod " << c.mod);
    const bool before = w_.fs;
    key(c.sym, c.mod);
    EXPECT_EQ(desktop_process_events(&w_), c.quits);
    EXPECT_EQ(w_.fs != before, c.toggles);
    EXPECT_EQ(fullscreen_flag(), w_.fs);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(desktop_process_events(&w_));
}
