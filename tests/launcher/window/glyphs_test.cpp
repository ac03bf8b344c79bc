// The characters noted from texts on screen, which decide what the large
// merged font gives to the GUI font's atlas.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_glyphs_internal.h"

namespace {

struct GlyphsTest : ::testing::Test {
  void SetUp() override { launcher_glyphs_reset(); }
  void TearDown() override { launcher_glyphs_reset(); }
};

TEST_F(GlyphsTest, OnlyCharactersOutsideTheFixedRangesAreNotedOnceEachAsRanges) {
  struct Case {
    const char *text;
    bool changes;  // something new for the atlas
  };
  const Case cases[] = {
      {nullptr, false},
      {"", false},
      {"Browse For ROM \xE2\x80\xA6 caf\xC3\xA9", false},        // ASCII, Latin-1, the ellipsis
      {"\xE2\x98\x85 \xF0\x9F\x98\x80", false},                   // a star, an emoji outline
      {"\xF3\xB0\x80\x80", false},                                // U+F0000: an emoji picture's glyph
      {"\xE3\x81\x82\xE3\x81\x84 \xE6\x97\xA5.sfc", true},       // あい 日
      {"\xE3\x81\x84\xE6\x97\xA5", false},                        // noted already
      {"\xE3\x81\x83", true},                                     // ぃ, between あ and い
      {"\xE3\x81\xFF\xE3 \x80\xC3", false},                       // cut or broken sequences
      {"\xED\xA0\x80", false},                                    // a surrogate
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    launcher_glyphs_note(c.text);
    EXPECT_EQ(launcher_glyphs_changed(), c.changes);
    launcher_glyphs_ranges();  // the atlas took them
  }
  EXPECT_EQ(launcher_glyphs_count(), 4u);
  const std::vector<ImWchar> want = {0x3042, 0x3044, 0x65E5, 0x65E5, 0};
  EXPECT_EQ(launcher_glyphs_ranges(), want) << "あ ぃ い run together";
  EXPECT_FALSE(launcher_glyphs_changed());
  launcher_glyphs_reset();
  EXPECT_EQ(launcher_glyphs_ranges(), std::vector<ImWchar>{0});
}

TEST_F(GlyphsTest, FixedRangesAreTheMainSymbolAndEmojiFontsRanges) {
  for (const uint32_t c : {0x20u, 0x7Eu, 0xE9u, 0x2014u, 0x2026u, 0x2192u, 0x2605u, 0x1F600u})
    EXPECT_TRUE(launcher_glyph_is_fixed(c)) << std::hex << c;
  for (const uint32_t c : {0x100u, 0x3042u, 0x65E5u, 0xAC00u, 0xFF01u, 0x1F700u})
    EXPECT_FALSE(launcher_glyph_is_fixed(c)) << std::hex << c;
}

}  // namespace
