// The scripted driver (LNG_SCRIPT) and its PNG screenshots, against the
// stand-in window and framebuffer of window_double.h.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_debug.h"
#include "launcher/window/launcher_platform.h"
#include "support/captured_output.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
namespace wd = windowdouble;

// A script goes in through LNG_SCRIPT: start() has the driver parse it, and each step() plays one
// frame, which runs at most one command. The effects show up in the model, in SDL's real event
// queue, in the calls noted by the window double and in the text on stderr. The queue is shared by
// the whole process, so SetUp empties it before a test counts events.
class DebugDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dummy video driver gives SDL its key map (key names to scancodes).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    wd::reset();
    wd::g.active = true;
    model_ = init_model(nullptr, nullptr);
    platform_ = LauncherPlatform{};
  }
  void TearDown() override {
    wd::reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Starts a script and returns what the driver printed.
  std::string start(const char *script) {
    // The variable is set only while this function runs, so the driver has to keep its own copy of
    // the script for the later steps.
    testkit::ScopedEnv env("LNG_SCRIPT", script);
    testkit::CapturedOutput captured(testkit::kStderr);
    launcher_debug_init();
    return captured.err();
  }
  std::string step() {
    testkit::CapturedOutput captured(testkit::kStderr);
    launcher_debug_step(&platform_, model_.get());
    return captured.err();
  }
  std::vector<SDL_Event> events() {
    std::vector<SDL_Event> out;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) out.push_back(ev);
    return out;
  }
  // Set as a member because members are built before SetUp runs: SDL must find the driver name
  // when its video part starts.
  testkit::ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  std::unique_ptr<LauncherModel> model_;
  LauncherPlatform platform_{};
};

TEST_F(DebugDriverTest, OneCommandPerFrameThenQuit) {
  // Empty and blank pieces between semicolons are not commands, which leaves three: view, wait and
  // quit.
  EXPECT_EQ(start(";;view:settings; ;wait:2;quit"), "[dbg] script: 3 commands\n");
  EXPECT_TRUE(launcher_debug_active());
  step();
  EXPECT_EQ(model_->view, 1);
  // "wait:2" takes three frames, the one that reads it and two more, so quit runs in frame 5.
  for (int frame = 2; frame <= 4; frame++) {
    step();
    EXPECT_EQ(model_->action, 0) << frame;
  }
  step();
  EXPECT_EQ(model_->action, kActionQuit);
  // An action already set stops the driver.
  model_->action = kActionPlay;
  // The script is used up by now, which would make the driver ask to quit, but it must not
  // overwrite an action already chosen.
  step();
  EXPECT_EQ(model_->action, kActionPlay);
}

TEST_F(DebugDriverTest, LongScriptsRunEveryCommand) {
  // More than 64 commands and more than 2,048 characters: nothing is
  // dropped, and the last command keeps its whole text.
  std::string script;
  const int n = 150;
  for (int i = 0; i < n; i++) script += "text:t" + std::to_string(i) + ";";
  // The short commands come to 10 * 8 + 90 * 9 + 50 * 10 = 1390 characters; this last one adds
  // 1005, for 2395 in all.
  script += "text:" + std::string(1000, 'z');
  ASSERT_GT(script.size(), 2048u);
  EXPECT_EQ(start(script.c_str()), "[dbg] script: " + std::to_string(n + 1) + " commands\n");
  for (int i = 0; i <= n; i++) step();
  EXPECT_EQ(model_->action, 0);
  // One step more than there are commands: a script that has run out quits by itself.
  step();
  EXPECT_EQ(model_->action, kActionQuit);
  const auto ev = events();
  ASSERT_EQ(ev.size(), (size_t)n + 1);
  EXPECT_STREQ(ev[n - 1].text.text, ("t" + std::to_string(n - 1)).c_str());
  EXPECT_EQ(ev.back().type, SDL_TEXTINPUT);
}

TEST_F(DebugDriverTest, Commands) {
  start("player:12;player:-1;view:netplay;view:nowhere;capbtn:3;caphk:5;bogus;size:800x600;size:0x5;"
        "key:Return;key:NoSuchKey;click:10.5,20;text:hello");
  step();
  // Player numbers are clamped to 0..7: 12 becomes 7 and -1 becomes 0.
  EXPECT_EQ(model_->config_player, 7);
  step();
  EXPECT_EQ(model_->config_player, 0);
  // Set by hand to show that entering the netplay view clears it, so that the lobby list can start
  // again.
  model_->lobby_list_started = true;
  step();
  EXPECT_EQ(model_->view, 3);
  EXPECT_FALSE(model_->lobby_list_started);
  step();
  EXPECT_EQ(model_->view, 3);
  step();
  EXPECT_TRUE(model_->capture_active);
  EXPECT_EQ(model_->capture_index, 3);
  step();
  EXPECT_TRUE(model_->hk_capture_active);
  EXPECT_EQ(model_->hk_capture_index, 5);
  // Starting a hotkey capture ends the button capture, so the two are not active together.
  EXPECT_FALSE(model_->capture_active);
  EXPECT_EQ(step(), "[dbg] unknown command: bogus\n");
  step();
  step();
  EXPECT_EQ(wd::g.calls, std::vector<std::string>{"metrics"}) << "a non-positive size does nothing";
  step();
  EXPECT_EQ(step(), "[dbg] unknown key: NoSuchKey\n");
  step();
  step();
  const auto ev = events();
  // Two from key:Return, none from the unknown key, three from the click (move, press, release)
  // and one from the text.
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].type, SDL_KEYDOWN);
  EXPECT_EQ(ev[0].key.keysym.sym, SDLK_RETURN);
  EXPECT_EQ(ev[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(ev[1].type, SDL_KEYUP);
  EXPECT_EQ(ev[1].key.state, SDL_RELEASED);
  EXPECT_EQ(ev[2].type, SDL_MOUSEMOTION);
  // SDL's mouse events hold whole numbers, so 10.5 arrives as 10.
  EXPECT_EQ(ev[2].motion.x, 10);
  EXPECT_EQ(ev[3].type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(ev[3].button.button, SDL_BUTTON_LEFT);
  EXPECT_EQ(ev[3].button.clicks, 1);
  EXPECT_EQ(ev[3].button.y, 20);
  EXPECT_EQ(ev[4].type, SDL_MOUSEBUTTONUP);
  EXPECT_EQ(ev[5].type, SDL_TEXTINPUT);
  EXPECT_STREQ(ev[5].text.text, "hello");
}

TEST_F(DebugDriverTest, ShotWritesAnRgbPngTopRowFirst) {
  testkit::TempDir dir;
  const int w = 5, h = 3;
  wd::g.gl_active = true;
  wd::g.gl_width = w;
  wd::g.gl_height = h;
  for (int y = 0; y < h; y++)      // OpenGL row y counts from the bottom
    for (int x = 0; x < w; x++) {
      // Red tells the column and green the row, so a swapped or flipped image shows up. Alpha is 0
      // and must not reach the file.
      const unsigned char px[4] = {(unsigned char)(10 * x), (unsigned char)(100 + y), 7, 0};
      wd::g.gl_rgba.insert(wd::g.gl_rgba.end(), px, px + 4);
    }
  platform_.drawable_width = w;
  platform_.drawable_height = h;
  const std::string path = dir.file("out.png");
  start(("shot:" + path).c_str());
  EXPECT_EQ(step(), "[dbg] shot -> " + path + " (5x3)\n");
  // A row of 5 three-byte pixels is 15 bytes; OpenGL's default alignment of 4 would pad it to 16
  // and shift the rows that follow.
  EXPECT_EQ(wd::g.pack_alignment, 1);

  int rw = 0, rh = 0, channels = 0;
  // Asking for 0 channels makes stb report and return the file's own count, so the 3 below is what
  // was written.
  unsigned char *png = stbi_load(path.c_str(), &rw, &rh, &channels, 0);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  EXPECT_EQ(channels, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char *p = png + (y * w + x) * 3;
      EXPECT_EQ(p[0], 10 * x);
      // The top PNG row (y = 0) must hold 100 + 2 = 102, the green of the last OpenGL row.
      EXPECT_EQ(p[1], 100 + (h - 1 - y)) << "top row first";
      EXPECT_EQ(p[2], 7);
    }
  stbi_image_free(png);

  // No drawable: nothing; a path that cannot be written: the failure line.
  platform_.drawable_width = 0;
  start(("shot:" + dir.file("none.png")).c_str());
  EXPECT_EQ(step(), "");
  EXPECT_FALSE(file_exists(dir.file("none.png")));
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_FALSE(launcher_capture_png(dir.file("no/such/dir.png").c_str(), w, h));
  EXPECT_EQ(captured.err(), "[dbg] shot FAILED -> " + dir.file("no/such/dir.png") + "\n");
  // The path can be written, as the shot above shows, so the zero width alone causes the refusal.
  EXPECT_FALSE(launcher_capture_png(path.c_str(), 0, h));
}

}  // namespace
