// Finding the face of a family in a font file's name tables: the form the
// system's Japanese fonts on Windows come in (collections whose faces are
// different families), and files that lie about their sizes.
#include <gtest/gtest.h>

#include "launcher/window/launcher_system_fonts.h"
#include "tests/launcher/window/font_names_fixture.h"

namespace {

using fontnames::Name;

int face_of(const std::vector<uint8_t> &file, const char *family) {
  return launcher_font_face_of_family(file.data(), file.size(), family);
}

TEST(FontFaces, TheFaceWhoseFamilyNameMatchesIsFound) {
  // As Windows' YuGothM.ttc: "Yu Gothic Medium" first, "Yu Gothic UI" second;
  // the typographic family (ID 16) of the first face does not count.
  const std::vector<uint8_t> yu = fontnames::font_file({
      {{3, 1, 1, "Yu Gothic Medium"}, {3, 1, 16, "Yu Gothic UI"}, {3, 1, 2, "Regular"}},
      {{3, 1, 1, "Yu Gothic UI"}, {3, 1, 2, "Regular"}},
  });
  EXPECT_EQ(face_of(yu, "Yu Gothic UI"), 1);
  EXPECT_EQ(face_of(yu, "yu gothic ui"), 1);
  EXPECT_EQ(face_of(yu, "Yu Gothic Medium"), 0);
  EXPECT_EQ(face_of(yu, "Yu Gothic"), -1);
  EXPECT_EQ(face_of(yu, "Yu Gothic UI Semilight"), -1);
  EXPECT_EQ(face_of(yu, ""), -1);
  // A single face, named in the Macintosh Roman form only.
  EXPECT_EQ(face_of(fontnames::font_file({{{1, 0, 1, "MS Gothic"}}}), "MS Gothic"), 0);
  // Other platforms' and encodings' records are not read as text.
  EXPECT_EQ(face_of(fontnames::font_file({{{0, 3, 1, "Meiryo"}, {3, 5, 1, "Meiryo"}}}), "Meiryo"), -1);
}

TEST(FontFaces, SizesThatLeaveTheFileAreRefused) {
  const std::vector<uint8_t> good = fontnames::font_file({{{3, 1, 1, "Meiryo"}}, {{3, 1, 1, "Meiryo UI"}}});
  ASSERT_EQ(face_of(good, "Meiryo UI"), 1);
  // Every cut of the file, and each size or offset field set to its largest
  // value, gives no face (and reads nothing outside the bytes).
  for (size_t cut = 0; cut < good.size(); cut++) {
    const std::vector<uint8_t> part(good.begin(), good.begin() + (long)cut);
    EXPECT_EQ(face_of(part, "Meiryo UI"), -1) << cut;
  }
  for (size_t at = 4; at + 1 < good.size(); at++) {
    std::vector<uint8_t> bad = good;
    bad[at] = bad[at + 1] = 0xFF;
    const int face = face_of(bad, "Meiryo UI");
    EXPECT_TRUE(face == -1 || face == 1) << at;
  }
  EXPECT_EQ(launcher_font_face_of_family(nullptr, 100, "Meiryo"), -1);
  EXPECT_EQ(face_of(std::vector<uint8_t>(64, 0), "Meiryo"), -1);
}

}  // namespace
