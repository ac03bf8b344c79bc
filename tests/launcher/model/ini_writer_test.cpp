/*
 * Checks the launcher's single-key INI writer by comparing whole files before and after a call. A
 * table of cases, run as one parameterised test, fixes which line is replaced, where a new line
 * goes and what happens to everything else. Separate tests cover length limits and long lines, and
 * a fixture with its own temporary folder covers failed writes, invalid targets and arguments,
 * file permissions and symbolic links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "launcher/model/launcher_ini.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"

namespace {

using testkit::read_text;
using testkit::TempDir;

// Writes the text as the file's whole contents (the empty text included).
bool write_text(const std::string &path, const std::string &text) {
  // Binary mode keeps carriage returns and line feeds exactly as the case spells them, which the
  // CRLF cases depend on.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush forces the buffered bytes out, so a failed open or write is reported here and not
  // lost in the destructor.
  return bool(out.flush());
}

// One call of the writer, with the complete file text expected after it. A missing file and an
// empty one are different starting points, hence the optional.
struct WriteCase {
  const char *name;
  std::optional<std::string> before;  // nullopt: no file
  const char *section;
  const char *key;
  const char *value;
  std::string after;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Section and key match without regard to case, and only the first matching section is edited.
// There a live key line is replaced first, then one commented out with a single #; a semicolon
// comment is never taken for the key. Otherwise the new line goes after the section's last
// non-blank line: with "A = 1" and two blank lines before [Sound], it lands directly under "A = 1"
// and both blanks stay below. A missing section is appended after one empty line, which is not
// doubled if the file already ends in one.
const WriteCase kCases[] = {
    {"MissingFileGetsTwoLines", std::nullopt, "Graphics", "WindowScale", "3", "[Graphics]\nWindowScale = 3\n"},
    {"EmptyFileGetsTwoLines", "", "Graphics", "WindowScale", "3", "[Graphics]\nWindowScale = 3\n"},
    {"LowerCaseHeaderAndKeyReplacedOthersKept",
     "; top comment\n[graphics]\n# keep me\nwindowscale=2\nFullscreen = 1\n\n[Sound]\nVolume = 5\n", "Graphics",
     "WindowScale", "3",
     "; top comment\n[graphics]\n# keep me\nWindowScale = 3\nFullscreen = 1\n\n[Sound]\nVolume = 5\n"},
    {"SpacesInsideBracketsDoNotMatch", "[ Graphics ]\nWindowScale = 2\n", "Graphics", "WindowScale", "3",
     "[ Graphics ]\nWindowScale = 2\n\n[Graphics]\nWindowScale = 3\n"},
    {"LongerKeyIsNotTheKey", "[Graphics]\nWindowScaleMax = 8\nWindowScale \t = 2\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScaleMax = 8\nWindowScale = 3\n"},
    {"OnlyLongerKeyPresent", "[Graphics]\nWindowScaleMax = 8\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScaleMax = 8\nWindowScale = 3\n"},
    {"HashCommentReplacedInPlace", "[Graphics]\n#WindowScale = 2\nOther = 1\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScale = 3\nOther = 1\n"},
    {"HashCommentWithBlankReplacedInPlace", "[Graphics]\n  #  WindowScale=2\nOther = 1\n", "Graphics", "WindowScale",
     "3", "[Graphics]\nWindowScale = 3\nOther = 1\n"},
    {"SemicolonCommentIsKept", "[Graphics]\n; WindowScale = 2\nOther = 1\n\n", "Graphics", "WindowScale", "3",
     "[Graphics]\n; WindowScale = 2\nOther = 1\nWindowScale = 3\n\n"},
    {"DoubleHashIsNotTheKey", "[Graphics]\n##WindowScale = 2\n", "Graphics", "WindowScale", "3",
     "[Graphics]\n##WindowScale = 2\nWindowScale = 3\n"},
    {"LiveLineBeatsEarlierComment", "[Graphics]\n# WindowScale = 1\nWindowScale = 2\n", "Graphics", "WindowScale", "3",
     "[Graphics]\n# WindowScale = 1\nWindowScale = 3\n"},
    {"OnlyFirstOccurrenceReplaced", "[Graphics]\nWindowScale = 1\nWindowScale = 2\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScale = 3\nWindowScale = 2\n"},
    {"KeyInOtherSectionLeftAlone", "[Sound]\nWindowScale = 1\n[Graphics]\nA = 1\n", "Graphics", "WindowScale", "3",
     "[Sound]\nWindowScale = 1\n[Graphics]\nA = 1\nWindowScale = 3\n"},
    {"EmptySectionBeforeNextHeader", "[Graphics]\n[Sound]\nVolume = 1\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScale = 3\n[Sound]\nVolume = 1\n"},
    {"BlankOnlyBodyGetsLineAfterHeader", "[Graphics]\n  \t\n[Sound]\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nWindowScale = 3\n  \t\n[Sound]\n"},
    {"TrailingBlankLinesStayBelow", "[Graphics]\nA = 1\n\n\n[Sound]\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nA = 1\nWindowScale = 3\n\n\n[Sound]\n"},
    {"LaterDuplicateSectionNeverEdited", "[Graphics]\nA = 1\n[Sound]\n[Graphics]\nWindowScale = 2\n", "Graphics",
     "WindowScale", "3", "[Graphics]\nA = 1\nWindowScale = 3\n[Sound]\n[Graphics]\nWindowScale = 2\n"},
    {"IndentedHeaderIsAHeader", "  [Graphics]\nWindowScale = 2\n", "Graphics", "WindowScale", "3",
     "  [Graphics]\nWindowScale = 3\n"},
    {"HeaderWithoutBracketNamesRestOfLine", "[Graphics\nWindowScale = 2\n", "Graphics", "WindowScale", "3",
     "[Graphics\nWindowScale = 3\n"},
    {"AppendAfterLastLineWithoutFeed", "[Sound]\nVolume = 1", "Graphics", "WindowScale", "3",
     "[Sound]\nVolume = 1\n\n[Graphics]\nWindowScale = 3\n"},
    {"AppendAfterEmptyLastLine", "[Sound]\nVolume = 1\n\n", "Graphics", "WindowScale", "3",
     "[Sound]\nVolume = 1\n\n[Graphics]\nWindowScale = 3\n"},
    {"SpacesOnlyLastLineIsNotEmpty", "[Sound]\n  \n", "Graphics", "WindowScale", "3",
     "[Sound]\n  \n\n[Graphics]\nWindowScale = 3\n"},
    {"CrlfComesBackAsLf", "[Graphics]\r\nA = 1\r\nWindowScale = 2\r\n\r\n[Sound]\r\nVolume = 5\r\n", "Graphics",
     "WindowScale", "3", "[Graphics]\nA = 1\nWindowScale = 3\n\n[Sound]\nVolume = 5\n"},
    {"CarriageReturnAtEndOfText", "[Graphics]\r\nA = 1\r", "Graphics", "WindowScale", "3",
     "[Graphics]\nA = 1\nWindowScale = 3\n"},
    {"EveryTrailingCarriageReturnDropped", "[Graphics]\nA = 1\r\r\n[Sound]\r\r\r", "Graphics", "WindowScale", "3",
     "[Graphics]\nA = 1\nWindowScale = 3\n[Sound]\n"},
    {"InnerCarriageReturnKept", "[Graphics]\nA = 1\r2\n", "Graphics", "WindowScale", "3",
     "[Graphics]\nA = 1\r2\nWindowScale = 3\n"},
    {"AbsentValueWritesEmpty", "[Graphics]\nWindowScale = 2\n", "Graphics", "WindowScale", nullptr,
     "[Graphics]\nWindowScale = \n"},
};

class IniWriterCases : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriterCases, FileBeforeCallFileAfter) {
  const WriteCase &c = GetParam();
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // With no starting text the file is left absent, so the writer has to create it.
  if (c.before) {
    ASSERT_TRUE(write_text(path, *c.before));
  }
  // The value may be null, which writes the key with nothing after the equals sign; a null path,
  // section or key is refused instead, as a later test shows.
  launcher_ini_kv_write(path.c_str(), c.section, c.key, c.value);
  EXPECT_EQ(read_text(path), c.after);
  // Writing the same key again changes nothing more.
  launcher_ini_kv_write(path.c_str(), c.section, c.key, c.value);
  EXPECT_EQ(read_text(path), c.after) << "after a second write";
}

// The row's name becomes the test's name, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(All, IniWriterCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IniWriter, OverlongLineAndHeaderAreCut) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // Both strings are longer than the writer's line limits. The file does not exist yet, so the
  // header and the key line are both built from them, and the cut header loses its closing bracket
  // as well.
  const std::string value = repeat('v', 800);
  const std::string section = repeat('s', 120);
  launcher_ini_kv_write(path.c_str(), section.c_str(), "K", value.c_str());
  // "[" + 94 characters of the name (95 in all), then "K = " + 763 characters (767 in all).
  EXPECT_EQ(read_text(path), "[" + repeat('s', 94) + "\nK = " + repeat('v', 763) + "\n");
}

// The writer reads lines whole: a 5,000-character comment that ends in the
// key is kept as it is and is not taken for the key's line.
TEST(IniWriter, LongCommentEndingInTheKeyIsKept) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // The lengths add up to 2 + 2000 + 2988 + 10 = 5000. The long run of blanks before "Volume = 5"
  // matters: a reader that split the line into chunks could see a piece holding only blanks and
  // the key, and replace it as if it were a live line.
  const std::string comment = "# " + repeat('c', 2000) + repeat(' ', 5000 - 2002 - 10) + "Volume = 5";
  ASSERT_EQ(comment.size(), 5000u);
  ASSERT_TRUE(write_text(path, "[Sound]\n" + comment + "\n"));
  // The key is therefore missing from the section, and the new line goes below the comment.
  launcher_ini_kv_write(path.c_str(), "Sound", "Volume", "80");
  EXPECT_EQ(read_text(path), "[Sound]\n" + comment + "\nVolume = 80\n");
}

// Writing is all or nothing: a write that fails part-way leaves the old file.
class IniWriterFailures : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initialiser uses it.
  TempDir dir;
  std::string path = dir.file("config.ini");
};

TEST_F(IniWriterFailures, FailedWriteKeepsOldFile) {
  // These two lines take 11 + 16 = 27 bytes. The new line adds 9 + 400 + 1 = 410, giving 437, so
  // the limit of 100 stops the write part-way.
  const std::string old = "[Graphics]\nWindowScale = 2\n";
  ASSERT_TRUE(write_text(path, old));
  const std::string big = repeat('x', 400);
  {
    // The limit lasts only for this block; the second write further down needs it lifted.
    testkit::ScopedFileSizeLimit cap(100);  // the old file fits, the new one does not
    launcher_ini_kv_write(path.c_str(), "Graphics", "Shader", big.c_str());
  }
  EXPECT_EQ(read_text(path), old);
  // The listing must hold the target alone; a half-written temporary left beside it would show up
  // here.
  EXPECT_EQ(testkit::dir_entries(dir.path()), std::set<std::string>{"config.ini"});  // no temporary left
  // The same write goes through once the cap is gone.
  launcher_ini_kv_write(path.c_str(), "Graphics", "Shader", big.c_str());
  EXPECT_EQ(read_text(path), old + "Shader = " + big + "\n");
}

TEST_F(IniWriterFailures, UnreadableTargetIsLeftAlone) {
  // A directory in the file's place gives a read error on a path that exists. The writer must not
  // mistake that for an empty file and replace what is there.
  ASSERT_TRUE(std::filesystem::create_directory(path));  // opens, but reading fails
  launcher_ini_kv_write(path.c_str(), "Graphics", "WindowScale", "3");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(std::filesystem::is_empty(path));
  EXPECT_EQ(testkit::dir_entries(dir.path()), std::set<std::string>{"config.ini"});
}

TEST_F(IniWriterFailures, MissingFolderCreatesNothing) {
  // The parent folder is absent as well, and the writer must not create it.
  const std::string nowhere = dir.file("absent/config.ini");
  launcher_ini_kv_write(nowhere.c_str(), "Graphics", "WindowScale", "3");
  EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
  launcher_ini_kv_write(nullptr, "Graphics", "WindowScale", "3");
  // This path lies in an existing folder, so a writer that let a null section or key through could
  // create the file, and the last check would catch it.
  launcher_ini_kv_write(path.c_str(), nullptr, "WindowScale", "3");
  launcher_ini_kv_write(path.c_str(), "Graphics", nullptr, "3");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Replacing the file must not change what kind of file it is.
TEST_F(IniWriterFailures, PermissionsAndLinksSurviveReplacement) {
  ASSERT_TRUE(write_text(path, "[Graphics]\n"));
  // Group read without world read differs from both 0600 and 0644, the usual modes of newly
  // created files, so a replacement that did not copy the mode would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  launcher_ini_kv_write(path.c_str(), "Graphics", "WindowScale", "3");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file-type bits and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir.file("link.ini");
  std::filesystem::create_symlink(path, link);
  // Renaming a new file over the link's own path would turn the link into a regular file and leave
  // the target unchanged. The link must survive and the new line must appear in the file it points
  // to.
  launcher_ini_kv_write(link.c_str(), "Graphics", "Fullscreen", "1");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(path), "[Graphics]\nWindowScale = 3\nFullscreen = 1\n");
}

}  // namespace
