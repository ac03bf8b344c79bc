/*
 * Checks how battery RAM travels between g_sram and the files under the save root: path building,
 * folder creation, the backup made on writing, short reads and the copying of an older file name.
 * The calls work on process-wide state, namely the save root, g_rtl_game_info and g_sram with its
 * size, so the fixture points these at its own game and buffer and restores them afterwards. Paths
 * are relative to the working directory, which is a temporary one for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/battery_save.h"
#include "console/game_rtl.h"
#include "console/snes.h"
#include "support/cart_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool is_dir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Bytes read_bytes(const std::string &p) {
  const std::string t = testkit::read_text(p);
  return Bytes(t.begin(), t.end());
}

// A working directory of its own, a registered game and 16 bytes of
// battery RAM.
class BatterySaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.name = "bwk";
    game_.save_prefix = "save";
    saved_game_ = g_rtl_game_info;
    g_rtl_game_info = &game_;
    saved_sram_ = g_sram;
    saved_size_ = g_sram_size;
    g_sram = sram_;
    g_sram_size = sizeof sram_;
    // $EE marks bytes that no read has touched, which the short-file test depends on.
    memset(sram_, 0xEE, sizeof sram_);
    RtlSetSaveRoot(nullptr);
  }
  void TearDown() override {
    g_rtl_game_info = saved_game_;
    g_sram = saved_sram_;
    g_sram_size = saved_size_;
    RtlSetSaveRoot(nullptr);
  }

  // dir_ must be declared before cwd_, which takes its path from it. Destruction runs backwards,
  // so cwd_ goes first while the folder object still exists.
  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_{dir_.path()};
  GameInfo game_{};
  const GameInfo *saved_game_ = nullptr;
  uint8_t sram_[16];
  uint8_t *saved_sram_ = nullptr;
  int32_t saved_size_ = 0;
};

TEST_F(BatterySaveTest, SaveRootIsTrimmedAndBounded) {
  struct Case {
    const char *in;
    std::string want;
  };
  const std::string long_root(200, 'r');
  // Trailing slashes and backslashes go, but a lone "/" survives as the root itself. An empty
  // string falls back to the default, and 200 characters are cut to 95.
  for (const Case &c : {Case{"dir///", "dir"}, Case{"/", "/"}, Case{"//", "/"}, Case{"", "saves"},
                        Case{"a\\/\\", "a"}, Case{"x/y", "x/y"}, Case{long_root.c_str(), std::string(95, 'r')}}) {
    RtlSetSaveRoot(c.in);
    EXPECT_EQ(RtlSaveRoot(), c.want) << c.in;
  }
  RtlSetSaveRoot(nullptr);
  EXPECT_STREQ(RtlSaveRoot(), "saves");
}

TEST_F(BatterySaveTest, EnsureSaveDirMakesTheParentFirst) {
  RtlSetSaveRoot("saves/alt");
  // 0 means that the folder was made by this call, so non-zero is no proof that it is absent.
  EXPECT_EQ(RtlEnsureSaveDir(), 0);
  EXPECT_TRUE(is_dir("saves"));
  EXPECT_TRUE(is_dir("saves/alt"));
  EXPECT_NE(RtlEnsureSaveDir(), 0);  // there already
  RtlSetSaveRoot("other/deep");
  EXPECT_NE(RtlEnsureSaveDir(), 0);  // no parent is made outside "saves"
  EXPECT_FALSE(is_dir("other"));
}

TEST_F(BatterySaveTest, SlotPathsFollowTheGame) {
  char buf[128];
  // The result is the length without the terminator: "saves/" 6, "save3" 5 and ".sav" 4 make 15.
  // Without a prefix the game's name plus "_save" is used, and without a game plain "save".
  EXPECT_EQ(RtlSaveSlotPath(3, buf, sizeof buf), 15);
  EXPECT_STREQ(buf, "saves/save3.sav");
  game_.save_prefix = nullptr;
  RtlSaveSlotPath(3, buf, sizeof buf);
  EXPECT_STREQ(buf, "saves/bwk_save3.sav");
  g_rtl_game_info = nullptr;
  RtlSaveSlotPath(12, buf, sizeof buf);
  EXPECT_STREQ(buf, "saves/save12.sav");
  RtlSetSaveRoot("r");
  EXPECT_EQ(RtlSramFilePath(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "r/save.srm");
  char small[6];
  // As with snprintf, the full length 10 comes back although only five characters and the
  // terminator fit, so a caller can detect the cut.
  EXPECT_EQ(RtlSramFilePath(small, sizeof small), 10);
  EXPECT_STREQ(small, "r/sav");
}

TEST_F(BatterySaveTest, WriteKeepsTheOldFileAsBackup) {
  for (size_t i = 0; i < sizeof sram_; i++) sram_[i] = (uint8_t)i;
  RtlWriteSram();
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(sram_, sram_ + 16));
  sram_[0] = 0x99;
  RtlWriteSram();
  EXPECT_EQ(read_bytes("saves/save.srm")[0], 0x99);
  EXPECT_EQ(read_bytes("saves/save.srm.bak")[0], 0x00);

  // Wiped so that the values checked next can only have come from the file.
  memset(sram_, 0, sizeof sram_);
  RtlReadSram();
  EXPECT_EQ(sram_[0], 0x99);
  EXPECT_EQ(sram_[15], 15);
}

TEST_F(BatterySaveTest, ReadHandlesMissingAndShortFiles) {
  RtlReadSram();  // no file: unchanged
  EXPECT_EQ(sram_[0], 0xEE);
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/save.srm", {1, 2, 3}));
  testing::internal::CaptureStderr();
  RtlReadSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading saves/save.srm\n");
  // The three bytes that the file has are kept despite the error; the rest of the RAM stays as it
  // was.
  EXPECT_EQ(sram_[0], 1);
  EXPECT_EQ(sram_[2], 3);
  EXPECT_EQ(sram_[3], 0xEE);

  // Without battery RAM nothing is touched.
  g_sram_size = 0;
  RtlWriteSram();
  EXPECT_EQ(read_bytes("saves/save.srm").size(), 3u);
}

TEST_F(BatterySaveTest, WriteReportsAnUnwritableFile) {
  RtlSetSaveRoot("saves/x");
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/x", {1}));  // a file where the folder should be
  testing::internal::CaptureStderr();
  RtlWriteSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write saves/x/save.srm\n");
}

TEST_F(BatterySaveTest, LegacyFileIsMigratedOnce) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
  testing::internal::CaptureStderr();
  // The read itself sets off the migration, then loads the copied file in the same call.
  RtlReadSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[saves] migrated legacy saves/bwk.srm -> saves/save.srm\n");
  EXPECT_EQ(sram_[7], 0x42);
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0x42));
  EXPECT_EQ(read_bytes("saves/bwk.srm"), Bytes(16, 0x42));  // stays

  // Once the new file exists the legacy one is left alone.
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x43)));
  testing::internal::CaptureStderr();
  RtlMigrateLegacySram("bwk");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0x42));
}

TEST_F(BatterySaveTest, MigrationOnlyForTheDefaultRoot) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
  RtlSetSaveRoot("saves/");  // trimmed to "saves": still the default
  // Under any other root the call must stop before it creates the folder, although saves/bwk.srm
  // is there to be copied.
  RtlSetSaveRoot("saves/alt");
  RtlMigrateLegacySram("bwk");
  EXPECT_FALSE(is_dir("saves/alt"));
  // Back on the default root, so that only the empty or null name can stop the copy. read_text
  // gives an empty string for a file that is not there.
  RtlSetSaveRoot("saves");
  RtlMigrateLegacySram("");
  RtlMigrateLegacySram(nullptr);
  EXPECT_EQ(testkit::read_text("saves/save.srm"), "");
  // A legacy name that is the new name itself is no migration.
  RtlMigrateLegacySram("save");
  EXPECT_EQ(testkit::read_text("saves/save.srm"), "");
}

}  // namespace
