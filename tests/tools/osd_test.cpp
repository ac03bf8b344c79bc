// The on-screen display: message lifetime, frame-rate and turbo status
// line, the text image, the volume gauge, present requests and the SDL
// drawing path. The display's clocks are replaced by counters the tests
// advance.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/font8x8_basic.h"
#include "tools/snes_osd.h"

namespace {

uint32_t s_ms = 1000;
uint64_t s_counter = 0;
uint64_t s_freq = 6000;

struct Image {
  const uint32_t *px = nullptr;
  int w = -1, h = -1;
  uint32_t at(int x, int y) const { return px[y * w + x]; }
};

Image text_image() {
  Image i;
  snes_osd_image(&i.px, &i.w, &i.h);
  return i;
}

// Reads n characters of scale-2 white text from (x, y).
std::string read(const Image &img, int x, int y, int n) {
  std::string out;
  for (int i = 0; i < n; i++) {
    uint8_t rows[8];
    for (int r = 0; r < 8; r++) {
      rows[r] = 0;
      for (int c = 0; c < 8; c++) {
        const int px = x + 16 * i + 2 * c, py = y + 2 * r;
        if (px >= 0 && px < img.w && img.at(px, py) == 0xFFFFFFFFu) rows[r] |= (uint8_t)(1 << c);
      }
    }
    char ch = '#';
    for (int g = 0; g < 95; g++)
      if (memcmp(FONT8X8[g], rows, 8) == 0) ch = (char)(32 + g);
    out += ch;
  }
  return out;
}

class OsdTest : public testing::Test {
 protected:
  void SetUp() override {
    // Back to nothing shown, whatever an earlier test left.
    snes_osd_reset();
    static const SnesOsdClock clock = {[] { return s_ms; }, [] { return s_counter; }, [] { return s_freq; }};
    snes_osd_set_clock(&clock);
    ASSERT_FALSE(snes_osd_needs_present());
  }
  void TearDown() override { snes_osd_reset(); }

  // Frames at a steady rate: the counter advances freq / fps per frame.
  static void frames(int n, uint64_t ticks_per_frame) {
    for (int i = 0; i < n; i++) {
      s_counter += ticks_per_frame;
      snes_osd_note_frame();
    }
  }
};

TEST_F(OsdTest, MessagesExpireAfterTheirDuration) {
  snes_osd_push("Saved", 0);
  Image i = text_image();
  ASSERT_NE(i.px, nullptr);
  EXPECT_EQ(i.w, 16 * 5 + 8);
  EXPECT_EQ(i.h, 24);
  EXPECT_EQ(i.at(0, 0), 0xFF202020u);
  EXPECT_EQ(read(i, 4, 4, 5), "Saved");
  EXPECT_TRUE(snes_osd_needs_present());
  s_ms += 1999;
  EXPECT_NE(text_image().px, nullptr);
  s_ms += 1;
  i = text_image();
  EXPECT_EQ(i.px, nullptr);
  EXPECT_EQ(i.w, 0);
  EXPECT_EQ(i.h, 0);
  // Gone while nothing else shows: one more present is asked for.
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());

  // The expiry is found by the present query as well, and survives the tick wrapping.
  s_ms = 0xFFFFFF00u;
  snes_osd_push("Wrap", 500);
  s_ms += 400;  // past zero
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_NE(text_image().px, nullptr);
  s_ms += 100;
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_EQ(text_image().px, nullptr);

  // Null or empty texts are ignored; long ones keep 63 characters.
  snes_osd_push(nullptr, 100);
  snes_osd_push("", 100);
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());
  const std::string long_text(70, 'x');
  snes_osd_push(long_text.c_str(), 100);
  EXPECT_EQ(text_image().w, 16 * 63 + 8);
  // The slot messages last 2000 ms.
  snes_osd_push_slot_saved(3);
  i = text_image();
  EXPECT_EQ(read(i, 4, 4, 12), "Slot 3 saved");
  snes_osd_push_slot_loaded(0);
  EXPECT_EQ(read(text_image(), 4, 4, 13), "Slot 0 loaded");
  snes_osd_push_slot_empty(12);
  EXPECT_EQ(read(text_image(), 4, 4, 13), "Slot 12 empty");
  s_ms += 1999;
  EXPECT_NE(text_image().px, nullptr);
  s_ms += 1;
  EXPECT_EQ(text_image().px, nullptr);
}

TEST_F(OsdTest, StatusLineFollowsFrameRateAndTurbo) {
  snes_osd_set_fps_visible(true);
  EXPECT_TRUE(snes_osd_fps_visible());
  EXPECT_EQ(snes_osd_fps(), 0.0f);
  frames(1, 100);  // the first frame only sets the reference
  EXPECT_EQ(snes_osd_fps(), 0.0f);
  frames(5, 100);  // 6000 / 100 = 60 Hz
  EXPECT_FLOAT_EQ(snes_osd_fps(), 60.0f);
  Image i = text_image();
  EXPECT_EQ(read(i, 4, 4, 6), "60 FPS");
  EXPECT_EQ(i.w, 16 * 6 + 8);
  snes_osd_set_turbo(true);
  EXPECT_TRUE(snes_osd_turbo());
  EXPECT_EQ(read(text_image(), 4, 4, 13), "60 FPS  TURBO");
  snes_osd_toggle_fps();
  EXPECT_FALSE(snes_osd_fps_visible());
  i = text_image();
  EXPECT_EQ(i.w, 16 * 5 + 8);
  EXPECT_EQ(read(i, 4, 4, 5), "TURBO");
  EXPECT_TRUE(snes_osd_needs_present()) << "an active status line keeps asking";
  // Turbo off empties the line: one more present, then quiet.
  snes_osd_set_turbo(false);
  EXPECT_EQ(text_image().px, nullptr);
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());

  // A frame rate rounds to the nearest whole number; a frozen counter or a
  // zero frequency measures nothing.
  snes_osd_set_fps_visible(true);
  frames(1, 1);
  frames(3, 101);  // 59.4
  EXPECT_EQ(read(text_image(), 4, 4, 6), "59 FPS");
  frames(1, 0);
  s_freq = 0;
  frames(1, 100);
  s_freq = 6000;
  EXPECT_NEAR(snes_osd_fps(), 6000.0f / 101, 1e-3);
}

TEST_F(OsdTest, FrameRateIsTheFramesOverTheTimeTheyTook) {
  snes_osd_set_fps_visible(true);
  frames(1, 1);
  for (int i = 1; i <= 10; i++) frames(1, 10 * (uint64_t)i);  // 600, 300, 200, ... Hz
  EXPECT_NEAR(snes_osd_fps(), 10 * 6000.0 / 550, 0.01) << "10 frames in 550 ticks, not the mean of their rates";
  // Intervals that jitter around a steady rate read as that rate.
  for (int i = 0; i < 32; i++) {
    frames(1, 80);
    frames(1, 120);
  }
  EXPECT_NEAR(snes_osd_fps(), 60.0, 1e-3);
  // Once the ring has wrapped only the last 64 count.
  frames(64, 200);
  EXPECT_NEAR(snes_osd_fps(), 30.0, 1e-3);
  // Turning the rate on again starts a new measurement.
  snes_osd_set_fps_visible(false);
  snes_osd_set_fps_visible(true);
  EXPECT_EQ(snes_osd_fps(), 0.0f);
  frames(1, 100);
  EXPECT_EQ(snes_osd_fps(), 0.0f) << "the previous counter value was forgotten";
}

TEST_F(OsdTest, StatusAndMessageMakeATwoLineImage) {
  snes_osd_set_turbo(true);
  snes_osd_push("Twenty characters!!!", 1000);
  Image i = text_image();
  EXPECT_EQ(i.w, 328);
  EXPECT_EQ(i.h, 42);
  EXPECT_EQ(read(i, 4, 4, 5), "TURBO");
  EXPECT_EQ(read(i, 4, 22, 20), "Twenty characters!!!");
  // Codes outside 32..126 draw "?".
  snes_osd_push("a\x7f\xe9", 1000);
  EXPECT_EQ(read(text_image(), 4, 22, 3), "a??");
}

// A wrap width breaks the lines to keep the image within it: at the last
// space that fits (the spaces there dropped), inside a word only when it is
// longer than a line; the status line wraps the same way, and the size the
// display reports for a width is the image built at that width.
TEST_F(OsdTest, LinesBreakToStayWithinTheWrapWidth) {
  const char *refusal = "Slot 1 not loaded: made from another cartridge image";
  snes_osd_push(refusal, 1000);
  struct Case {
    int wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {refusal}},
      {16 * 52 + 8, {refusal}},
      {16 * 52 + 7, {"Slot 1 not loaded: made from another cartridge", "image"}},
      {16 * 28 + 8, {"Slot 1 not loaded: made from", "another cartridge image"}},
      {16 * 17 + 8, {"Slot 1 not", "loaded: made from", "another cartridge", "image"}},
      {16 * 8 + 8, {"Slot 1", "not", "loaded:", "made", "from", "another", "cartridg", "e image"}},
      {1, {"Slot", "1", "not", "load", "ed:", "made", "from", "anot", "her", "cart", "ridg", "e", "imag", "e"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wrap);
    snes_osd_set_wrap_width(c.wrap);
    Image i = text_image();
    size_t longest = 0;
    for (const std::string &l : c.lines) longest = std::max(longest, l.size());
    EXPECT_EQ(i.w, 16 * (int)longest + 8);
    EXPECT_EQ(i.h, 6 + 18 * (int)c.lines.size());
    for (size_t k = 0; k < c.lines.size(); k++)
      EXPECT_EQ(read(i, 4, 4 + 18 * (int)k, (int)longest), c.lines[k] + std::string(longest - c.lines[k].size(), ' '));
    int w = 0, h = 0;
    EXPECT_TRUE(snes_osd_image_size(c.wrap, &w, &h));
    EXPECT_EQ(w, i.w);
    EXPECT_EQ(h, i.h);
  }
  // The status line first, wrapped too; the size for another width leaves
  // the image as it was.
  snes_osd_set_wrap_width(16 * 8 + 8);
  snes_osd_set_turbo(true);
  snes_osd_set_fps_visible(true);
  frames(2, 100);
  Image i = text_image();
  EXPECT_EQ(read(i, 4, 4, 6), "60 FPS");
  EXPECT_EQ(read(i, 4, 22, 5), "TURBO");
  EXPECT_EQ(read(i, 4, 40, 6), "Slot 1");
  int w = 0, h = 0;
  EXPECT_TRUE(snes_osd_image_size(0, &w, &h));
  EXPECT_EQ(w, 16 * 52 + 8);
  EXPECT_EQ(h, 42);
  EXPECT_EQ(text_image().h, 6 + 18 * 10);
  snes_osd_set_wrap_width(0);
  snes_osd_set_fps_visible(false);
  snes_osd_set_turbo(false);
  s_ms += 100000;
  EXPECT_FALSE(snes_osd_image_size(0, &w, &h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(OsdTest, VolumeGauge) {
  // The very first note draws the gauge even for 0 %.
  snes_osd_note_volume(0);
  Image g;
  ASSERT_TRUE(snes_osd_volume_image(&g.px, &g.w, &g.h));
  EXPECT_EQ(g.w, 60);
  EXPECT_EQ(g.h, 160);
  EXPECT_EQ(g.at(0, 0), 0xC0202020u);
  EXPECT_EQ(g.at(22, 131), 0xFF505050u) << "an empty track";
  EXPECT_EQ(read(g, 14, 138, 2), "0%");

  snes_osd_note_volume(50);
  snes_osd_volume_image(&g.px, &g.w, &g.h);
  EXPECT_EQ(g.at(22, 67), 0xFF505050u);
  EXPECT_EQ(g.at(22, 68), 0xFFFFFFFFu) << "50 % fills the lower 64 rows";
  EXPECT_EQ(g.at(37, 131), 0xFFFFFFFFu);
  EXPECT_EQ(g.at(38, 68), 0xFFC0C0C0u);
  EXPECT_EQ(g.at(21, 37), 0xFFC0C0C0u);
  EXPECT_EQ(g.at(20, 100), 0xFFC0C0C0u);
  EXPECT_EQ(g.at(20, 102), 0xC0202020u);
  EXPECT_EQ(read(g, 30 - 24, 138, 3), "50%");

  snes_osd_note_volume(150);  // clamped to 100
  snes_osd_volume_image(&g.px, &g.w, &g.h);
  EXPECT_EQ(g.at(22, 4), 0xFFFFFFFFu);
  EXPECT_EQ(g.at(22, 3), 0xC0202020u);
  EXPECT_EQ(read(g, 30 - 32 + 16, 138, 3), "00%") << "\"100%\" starts at x -2";
  EXPECT_EQ(g.at(0, 138 + 2), 0xFFFFFFFFu) << "the clipped '1': its column 1 lands at x 0";

  // Shown for 1500 ms after the last note, then one more present.
  s_ms += 1499;
  EXPECT_TRUE(snes_osd_volume_image(nullptr, nullptr, nullptr));
  snes_osd_note_volume(-5);
  s_ms += 1499;
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_volume_image(&g.px, &g.w, &g.h);
  EXPECT_EQ(g.at(22, 131), 0xFF505050u) << "-5 shows 0 %";
  s_ms += 1;
  EXPECT_FALSE(snes_osd_volume_image(&g.px, &g.w, &g.h));
  EXPECT_EQ(g.px, nullptr);
  EXPECT_EQ(g.w, 0);
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());
  // The present query also notices the expiry and still asks once.
  snes_osd_note_volume(10);
  s_ms += 1500;
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_FALSE(snes_osd_volume_image(nullptr, nullptr, nullptr));
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());
}

TEST_F(OsdTest, DrawsTheTextImageThroughTheSdlRenderer) {
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 128, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  auto pixel = [&](int x, int y) { return ((uint32_t *)surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF; };

  snes_osd_draw_sdl(nullptr);
  snes_osd_draw_sdl(renderer);  // nothing to show
  SDL_RenderPresent(renderer);
  EXPECT_EQ(pixel(8, 8), 0u);

  snes_osd_push("Hi", 1000);
  snes_osd_draw_sdl(renderer);
  SDL_RenderPresent(renderer);
  // A 40x24 image at (8, 8).
  EXPECT_EQ(pixel(8, 8), 0x202020u);
  EXPECT_EQ(pixel(47, 31), 0x202020u);
  EXPECT_EQ(pixel(7, 8), 0u);
  EXPECT_EQ(pixel(48, 8), 0u);
  EXPECT_EQ(pixel(8, 32), 0u);
  // 'H' row 0 is 0x33: columns 0 and 1 lit, so (12..15, 12..13) is white.
  EXPECT_EQ(pixel(12, 12), 0xFFFFFFu);
  EXPECT_EQ(pixel(16, 12), 0x202020u);

  // A bigger image takes a new texture; the draw ends a pending clear.
  snes_osd_set_turbo(true);
  SDL_FillRect(surface, nullptr, 0);
  snes_osd_draw_sdl(renderer);
  SDL_RenderPresent(renderer);
  EXPECT_EQ(pixel(8, 8 + 41), 0x202020u);
  snes_osd_set_turbo(false);
  s_ms += 1000;
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_draw_sdl(renderer);
  EXPECT_FALSE(snes_osd_needs_present());

  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
