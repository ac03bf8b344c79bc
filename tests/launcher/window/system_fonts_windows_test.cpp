// The Windows launcher's Japanese font: the system's own UI font from the
// Fonts folder, the first of Yu Gothic UI, Meiryo and MS Gothic there is,
// with the face its name table gives; a file that is not what its name
// says, or is over the bound for font files, is passed over.
#include <gtest/gtest.h>

#include <string>

#include "launcher/window/launcher_system_fonts.h"
#include "launcher/window/launcher_textures.h"
#include "support/cart_builder.h"
#include "tests/launcher/window/font_names_fixture.h"

namespace {

using fontnames::Name;

struct FontsFolder {
  testkit::TempDir dir;
  FontsFolder() { launcher_system_fonts_set_folder((dir.path() + "\\").c_str()); }
  ~FontsFolder() { launcher_system_fonts_set_folder(nullptr); }
  std::string put(const char *name, const std::vector<uint8_t> &bytes) {
    const std::string path = dir.path() + "\\" + name;
    EXPECT_TRUE(testkit::write_file(path, bytes));
    return path;
  }
};

TEST(SystemFontsWindows, TheFirstJapaneseUiFontOfTheFontsFolderIsTaken) {
  FontsFolder fonts;
  EXPECT_TRUE(launcher_system_japanese_font().path.empty());
  const std::string gothic = fonts.put("msgothic.ttc", fontnames::font_file({{{3, 1, 1, "MS Gothic"}},
                                                                            {{3, 1, 1, "MS UI Gothic"}}}));
  SystemFontFile f = launcher_system_japanese_font();
  EXPECT_EQ(f.path, gothic);
  EXPECT_EQ(f.index, 0);

  const std::string meiryo = fonts.put("meiryo.ttc", fontnames::font_file({{{3, 1, 1, "Meiryo"}}}));
  f = launcher_system_japanese_font();
  EXPECT_EQ(f.path, meiryo);

  // The regular weight's file holds only "Yu Gothic UI Semilight": not it.
  fonts.put("YuGothR.ttc", fontnames::font_file({{{3, 1, 1, "Yu Gothic"}}, {{3, 1, 1, "Yu Gothic UI Semilight"}}}));
  EXPECT_EQ(launcher_system_japanese_font().path, meiryo);
  const std::string yu =
      fonts.put("YuGothM.ttc", fontnames::font_file({{{3, 1, 1, "Yu Gothic Medium"}}, {{3, 1, 1, "Yu Gothic UI"}}}));
  f = launcher_system_japanese_font();
  EXPECT_EQ(f.path, yu);
  EXPECT_EQ(f.index, 1);
  EXPECT_EQ(launcher_system_font("Meiryo").path, meiryo);
  EXPECT_TRUE(launcher_system_font("Noto Sans CJK JP").path.empty());
}

TEST(SystemFontsWindows, FilesThatAreNotTheFontOrTooLargeArePassedOver) {
  FontsFolder fonts;
  const std::string gothic = fonts.put("msgothic.ttc", fontnames::font_file({{{1, 0, 1, "MS Gothic"}}}));
  fonts.put("YuGothM.ttc", std::vector<uint8_t>(100, 0));                         // no font
  fonts.put("meiryo.ttc", fontnames::font_file({{{3, 1, 1, "Meiryo UI"}}}));  // another family
  EXPECT_EQ(launcher_system_japanese_font().path, gothic);
  // Over the bound, even with the right name inside: never read.
  std::vector<uint8_t> big = fontnames::font_file({{{3, 1, 1, "Meiryo"}}});
  big.resize(kLauncherFontFileMax + 1);
  fonts.put("meiryo.ttc", big);
  EXPECT_EQ(launcher_system_japanese_font().path, gothic);
}

}  // namespace
