// Colour LUT: kinds and names, set-up results, the mapped colours of each
// display model and the frame mapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ppu/color_lut.h"

namespace {

// A 32-bit pixel whose top five bits per component select console colour c.
uint32_t pixel_of(uint16_t c, uint32_t top = 0) {
  return top | ((uint32_t)(c & 31) << 19) | ((uint32_t)((c >> 5) & 31) << 11) | ((uint32_t)((c >> 10) & 31) << 3);
}
uint32_t mapped(uint32_t p) {
  snes_color_lut_map(&p, &p, 1);
  return p;
}

class ColorLut : public ::testing::Test {
 protected:
  void TearDown() override { snes_color_lut_setup_kind(kColorLutRaw); }
};

TEST(ColorLutNames, KindsAndNames) {
  const struct {
    const char *setting, *display;
    int kind;
  } kinds[] = {{"raw", "Raw", 0}, {"crt", "CRT", 1}, {"composite", "Composite", 2}, {"trinitron", "Trinitron", 3}};
  for (const auto &k : kinds) {
    int kind = -9;
    EXPECT_TRUE(snes_color_lut_kind_from_name(k.setting, &kind)) << k.setting;
    EXPECT_EQ(kind, k.kind);
    EXPECT_STREQ(snes_color_lut_kind_name(k.kind), k.display);
  }
  int kind = -9;
  for (const char *bad : {"CRT", "pal", "", "crt "}) EXPECT_FALSE(snes_color_lut_kind_from_name(bad, &kind)) << bad;
  EXPECT_FALSE(snes_color_lut_kind_from_name(nullptr, &kind));
  EXPECT_FALSE(snes_color_lut_kind_from_name("crt", nullptr));
  EXPECT_EQ(kind, -9);
  EXPECT_STREQ(snes_color_lut_kind_name(7), "Raw");
  EXPECT_STREQ(snes_color_lut_kind_name(-1), "Raw");
}

TEST_F(ColorLut, SetupKindResults) {
  EXPECT_FALSE(snes_color_lut_active());
  EXPECT_EQ(snes_color_lut_setup_kind(4), -1);
  EXPECT_FALSE(snes_color_lut_active());
  EXPECT_EQ(snes_color_lut_setup_kind(kColorLutCrt), 1);
  EXPECT_TRUE(snes_color_lut_active());
  EXPECT_EQ(snes_color_lut_setup_kind(4), -1);  // a failed set-up switches mapping off
  EXPECT_FALSE(snes_color_lut_active());
  EXPECT_EQ(snes_color_lut_setup_kind(kColorLutComposite), 1);
  EXPECT_EQ(snes_color_lut_setup_kind(-1), -1);
  EXPECT_FALSE(snes_color_lut_active());
  EXPECT_EQ(snes_color_lut_setup_kind(kColorLutTrinitron), 1);
  EXPECT_EQ(snes_color_lut_setup_kind(kColorLutRaw), 0);
  EXPECT_FALSE(snes_color_lut_active());
}

// Reference colours of each model, worked out independently from the model
// parameters: black at the black level, white below full white, the three
// primaries and mid grey ($4210).
TEST_F(ColorLut, ModelColours) {
  const struct {
    int kind;
    uint32_t black, white, red, green, blue, grey;
  } models[] = {
      {kColorLutCrt, 0x0D0D0D, 0xF6F6F6, 0xEF270D, 0x3FF20D, 0x1F26F6, 0x797979},
      {kColorLutComposite, 0x1D1D1D, 0xF4F4F4, 0xED2E1D, 0x43F01D, 0x282DF4, 0x767676},
      {kColorLutTrinitron, 0x070707, 0xF9F9F9, 0xFF2C0C, 0x07F531, 0x1C23F6, 0x7C7C7C},
  };
  for (const auto &m : models) {
    ASSERT_EQ(snes_color_lut_setup_kind(m.kind), 1);
    const std::string name = snes_color_lut_kind_name(m.kind);
    EXPECT_EQ(mapped(pixel_of(0x0000)), m.black) << name;
    EXPECT_EQ(mapped(pixel_of(0x7FFF)), m.white) << name;
    EXPECT_EQ(mapped(pixel_of(0x001F)), m.red) << name;
    EXPECT_EQ(mapped(pixel_of(0x03E0)), m.green) << name;
    EXPECT_EQ(mapped(pixel_of(0x7C00)), m.blue) << name;
    EXPECT_EQ(mapped(pixel_of(0x4210)), m.grey) << name;
  }
}

TEST_F(ColorLut, MapKeepsTopByteAndIgnoresLowBits) {
  ASSERT_EQ(snes_color_lut_setup_kind(kColorLutCrt), 1);
  EXPECT_EQ(mapped(0x12345678) >> 24, 0x12u);
  // Red $34, green $56, blue $78 select console colour (6, 10, 15).
  EXPECT_EQ(mapped(0x12345678), 0x12000000u | mapped(pixel_of(6 | (10 << 5) | (15 << 10))));
  // The three low bits of each component do not select the entry.
  EXPECT_EQ(mapped(0x00070707), mapped(0x00000000));
  EXPECT_EQ(mapped(0xFF070707), 0xFF000000u | 0x0D0D0D);

  // Separate buffers: the source stays as it was.
  std::vector<uint32_t> src = {pixel_of(0), pixel_of(0x7FFF, 0xAB000000)}, dst(2, 0);
  snes_color_lut_map(src.data(), dst.data(), src.size());
  EXPECT_EQ(dst[0], 0x0D0D0Du);
  EXPECT_EQ(dst[1], 0xABF6F6F6u);
  EXPECT_EQ(src[0], pixel_of(0));
}

TEST_F(ColorLut, InactiveMapCopies) {
  std::vector<uint32_t> src = {0x12345678, 0x00FFFFFF, 0}, dst(3, 0);
  snes_color_lut_map(src.data(), dst.data(), src.size());
  EXPECT_EQ(dst, src);
  snes_color_lut_map(src.data(), src.data(), src.size());
  EXPECT_EQ(src[0], 0x12345678u);
  // A table built earlier is not used once mapping is off.
  ASSERT_EQ(snes_color_lut_setup_kind(kColorLutCrt), 1);
  ASSERT_EQ(snes_color_lut_setup_kind(kColorLutRaw), 0);
  EXPECT_EQ(mapped(0), 0u);
}

// QUELLFORGE_SCREEN is read once per process, so each case runs in a child.
int setup_with(const char *value) {
  if (value) setenv("QUELLFORGE_SCREEN", value, 1);
  else unsetenv("QUELLFORGE_SCREEN");
  return snes_color_lut_setup();
}

TEST(ColorLutDeathTest, SetupFromTheScreenSwitch) {
  struct Case {
    const char *value;
    int result;
    bool active;
  } cases[] = {{nullptr, 0, false}, {"", 0, false},         {"raw", 0, false},       {"pal", 0, false},
               {"crt", 1, true},    {"composite", 1, true}, {"trinitron", 1, true}, {"Trinitron", 0, false}};
  for (const Case &c : cases) {
    EXPECT_EXIT(std::exit(setup_with(c.value) == c.result && snes_color_lut_active() == c.active ? 0 : 1),
                ::testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "(unset)");
  }
  // A value it does not know leaves mapping as it was.
  EXPECT_EXIT(
      {
        snes_color_lut_setup_kind(kColorLutComposite);
        const int r = setup_with("pal");
        std::exit(r == 0 && snes_color_lut_active() && mapped(0) == 0x1D1D1D ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The crt switch builds the CRT table.
  EXPECT_EXIT(std::exit(setup_with("crt") == 1 && mapped(pixel_of(0x7FFF)) == 0xF6F6F6 ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
