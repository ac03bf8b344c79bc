#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/game_rtl.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/special_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool is_dir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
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
    memset(sram_, 0xEE, sizeof sram_);
    battery_save_reset();
  }
  void TearDown() override {
    // The keeper ends without a write (no battery RAM to store).
    g_sram = nullptr;
    g_sram_size = 0;
    RtlSramKeeperStop();
    g_rtl_game_info = saved_game_;
    g_sram = saved_sram_;
    g_sram_size = saved_size_;
    battery_save_reset();
  }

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
  EXPECT_EQ(RtlSramFilePath(small, sizeof small), 10);
  EXPECT_STREQ(small, "r/sav");
  // A root written with Windows' separator alone keeps it for its files;
  // one that holds "/" anywhere takes "/".
  RtlSetSaveRoot("C:\\Games\\saves");
  RtlSramFilePath(buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\Games\\saves\\save.srm");
  RtlSaveSlotPath(2, buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\Games\\saves\\save2.sav");
  RtlSetSaveRoot("C:/Games\\saves");
  RtlSramFilePath(buf, sizeof buf);
  EXPECT_STREQ(buf, "C:/Games\\saves/save.srm");
}

TEST_F(BatterySaveTest, WriteKeepsTheOldFileAsBackup) {
  for (size_t i = 0; i < sizeof sram_; i++) sram_[i] = (uint8_t)i;
  RtlWriteSram();
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(sram_, sram_ + 16));
  sram_[0] = 0x99;
  RtlWriteSram();
  EXPECT_EQ(read_bytes("saves/save.srm")[0], 0x99);
  EXPECT_EQ(read_bytes("saves/save.srm.bak")[0], 0x00);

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
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlReadSram();
  EXPECT_EQ(captured.err(), "Error reading saves/save.srm\n");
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
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlWriteSram();
  EXPECT_EQ(captured.err(), "Unable to write saves/x/save.srm\n");
}

TEST_F(BatterySaveTest, LegacyFileIsMigratedOnce) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlReadSram();
  EXPECT_EQ(captured.err(), "[saves] migrated legacy saves/bwk.srm -> saves/save.srm\n");
  EXPECT_EQ(sram_[7], 0x42);
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0x42));
  EXPECT_EQ(read_bytes("saves/bwk.srm"), Bytes(16, 0x42));  // stays

  // Once the new file exists the legacy one is left alone.
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x43)));
  captured.start(testkit::kStderr);
  RtlMigrateLegacySram("bwk");
  EXPECT_EQ(captured.err(), "");
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0x42));
}

// The legacy file names no cartridge image: it becomes save.srm, which the
// named image then owns, and never another image's file of its own.
TEST_F(BatterySaveTest, LegacyFileIsMigratedOnlyWhereItsOwnerIsKnown) {
  const std::string a(64, 'a'), b = "b0b1b2b3b4b5b6b7" + std::string(48, 'c');
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
  RtlSetSramOwner(a.c_str());
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlReadSram();
  EXPECT_EQ(captured.err(),
            "[saves] migrated legacy saves/bwk.srm -> saves/save.srm (now the battery save of this cartridge image, "
            "aaaaaaaaaaaaaaaa)\n");
  EXPECT_EQ(sram_[7], 0x42);
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0x42));
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");

  // save.srm gone while the owner file names another image: the legacy file
  // may be that image's, so it goes nowhere, and one line says why.
  ASSERT_EQ(unlink("saves/save.srm"), 0);
  captured.start(testkit::kStderr);
  RtlSetSramOwner(b.c_str());
  EXPECT_EQ(captured.err(),
            "[saves] saves/save.srm holds the records of another cartridge image; this one keeps its own in "
            "saves/save-b0b1b2b3b4b5b6b7.srm\n");
  memset(sram_, 0xEE, sizeof sram_);
  captured.start(testkit::kStderr);
  RtlReadSram();
  EXPECT_EQ(captured.err(),
            "[saves] saves/bwk.srm is not migrated: it names no cartridge image, and saves/save.srm belongs to "
            "another one; this one keeps its own battery save in saves/save-b0b1b2b3b4b5b6b7.srm\n");
  EXPECT_EQ(sram_[7], 0xEE);
  EXPECT_FALSE(exists("saves/save-b0b1b2b3b4b5b6b7.srm"));
  EXPECT_FALSE(exists("saves/save.srm"));
  EXPECT_EQ(read_bytes("saves/bwk.srm"), Bytes(16, 0x42));  // stays
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");
}

TEST_F(BatterySaveTest, AnotherPayloadNeverOverwritesTheSaveItDidNotWrite) {
  const std::string a(64, 'a'), b = "b0b1b2b3b4b5b6b7" + std::string(48, 'c');
  // The first named payload writes save.srm and is named beside it.
  RtlSetSramOwner(a.c_str());
  memset(sram_, 0xA1, sizeof sram_);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0xA1));
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");

  // Another payload reads and writes a file of its own, said once.
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlSetSramOwner(b.c_str());
  EXPECT_EQ(captured.err(),
            "[saves] saves/save.srm holds the records of another cartridge image; this one keeps its own in "
            "saves/save-b0b1b2b3b4b5b6b7.srm\n");
  char path[128];
  RtlSramFilePath(path, sizeof path);
  EXPECT_STREQ(path, "saves/save-b0b1b2b3b4b5b6b7.srm");
  memset(sram_, 0xEE, sizeof sram_);
  RtlReadSram();
  EXPECT_EQ(sram_[0], 0xEE);  // nothing of the other payload's records
  memset(sram_, 0xB2, sizeof sram_);
  ASSERT_TRUE(RtlWriteSram());
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(16, 0xA1));
  EXPECT_FALSE(exists("saves/save.srm.bak"));
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");
  EXPECT_EQ(read_bytes("saves/save-b0b1b2b3b4b5b6b7.srm"), Bytes(16, 0xB2));

  // The first payload finds its own records again.
  RtlSetSramOwner(a.c_str());
  RtlReadSram();
  EXPECT_EQ(sram_[0], 0xA1);
}

// The slot files follow the battery save: the payload named beside
// save.srm keeps the plain names, another one names its slots after itself,
// and saving a slot first names its payload when nobody is named yet.
TEST_F(BatterySaveTest, SlotsOfAnotherPayloadCarryItsMark) {
  const std::string a(64, 'a'), b = "b0b1b2b3b4b5b6b7" + std::string(48, 'c');
  char path[128];
  RtlSetSramOwner(a.c_str());
  ASSERT_EQ(RtlEnsureSaveDir(), 0);
  ASSERT_TRUE(RtlClaimSaveNames());
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");
  EXPECT_STREQ(RtlSaveOwner(), a.c_str());
  RtlSaveSlotPath(3, path, sizeof path);
  EXPECT_STREQ(path, "saves/save3.sav");

  testkit::CapturedOutput captured(testkit::kStderr);
  RtlSetSramOwner(b.c_str());
  captured.err();
  RtlSaveSlotPath(3, path, sizeof path);
  EXPECT_STREQ(path, "saves/save3-b0b1b2b3b4b5b6b7.sav");
  game_.save_prefix = nullptr;
  RtlSaveSlotPath(11, path, sizeof path);
  EXPECT_STREQ(path, "saves/bwk_save11-b0b1b2b3b4b5b6b7.sav");
  ASSERT_TRUE(RtlClaimSaveNames());
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n") << "the plain names stay the first payload's";

  RtlSetSramOwner(a.c_str());
  RtlSaveSlotPath(11, path, sizeof path);
  EXPECT_STREQ(path, "saves/bwk_save11.sav");
  // Nobody named: the plain names, and nothing is claimed.
  RtlSetSramOwner(nullptr);
  EXPECT_STREQ(RtlSaveOwner(), "");
  RtlSaveSlotPath(0, path, sizeof path);
  EXPECT_STREQ(path, "saves/bwk_save0.sav");
}

TEST_F(BatterySaveTest, UnownedSaveIsTakenOverAndNobodyNamedKeepsTheOldName) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/save.srm", Bytes(16, 0x11)));
  // Nobody named (or a malformed name): save.srm as ever, no owner file.
  for (const char *owner : {(const char *)nullptr, "", "ABCD", "A" /* cut */}) {
    RtlSetSramOwner(owner);
    memset(sram_, 0x22, sizeof sram_);
    ASSERT_TRUE(RtlWriteSram());
    EXPECT_FALSE(exists("saves/save.srm.sha256"));
  }
  // A save written before owners were kept belongs to the first named
  // payload that writes it.
  const std::string a(64, '1');
  RtlSetSramOwner(a.c_str());
  RtlReadSram();
  EXPECT_EQ(sram_[0], 0x22);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(testkit::read_text("saves/save.srm.sha256"), a + "\n");
}

TEST_F(BatterySaveTest, MigrationOnlyForTheDefaultRoot) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
  RtlSetSaveRoot("saves/");  // trimmed to "saves": still the default
  RtlSetSaveRoot("saves/alt");
  RtlMigrateLegacySram("bwk");
  EXPECT_FALSE(is_dir("saves/alt"));
  RtlSetSaveRoot("saves");
  RtlMigrateLegacySram("");
  RtlMigrateLegacySram(nullptr);
  EXPECT_EQ(testkit::read_text("saves/save.srm"), "");
  // A legacy name that is the new name itself is no migration.
  RtlMigrateLegacySram("save");
  EXPECT_EQ(testkit::read_text("saves/save.srm"), "");
}

// Migration never waits on a FIFO, never reads a device, never takes more
// than a battery RAM can hold, and never replaces whatever is at the new
// path: the legacy file stays, the battery RAM keeps what it held.
TEST_F(BatterySaveTest, MigrationTakesOnlyARegularLegacyFileOfBatteryRamSize) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  SKIP_UNLESS_MADE(testkit::make_fifo("pipe"), "a FIFO");
  const bool device = testkit::make_zero_device("zero");
  struct Case {
    const char *what;
    std::string save_link, legacy_link;  // what save.srm and bwk.srm are made as (empty: nothing)
    const char *line;
  } cases[] = {
      {"a FIFO at the new path", "../pipe", "", ""},
      {"a FIFO as the legacy file", "", "../pipe",
       "[saves] saves/bwk.srm is not a battery save (not a regular file that can be read); it is not migrated\n"},
      {"a legacy file larger than any battery RAM", "", "../big",
       "[saves] saves/bwk.srm is not a battery save (larger than any battery RAM); it is not migrated\n"},
      {"a device as the legacy file", "", "../zero",
       "[saves] saves/bwk.srm is not a battery save (not a regular file that can be read); it is not migrated\n"},
  };
  ASSERT_TRUE(testkit::write_file("big", {}));
  std::filesystem::resize_file("big", kCartMaxSramSize + 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.legacy_link == "../zero" && !device) continue;  // root only
    if (!c.save_link.empty()) {
      ASSERT_TRUE(testkit::make_link(c.save_link, "saves/save.srm"));
    }
    if (!c.legacy_link.empty()) {
      ASSERT_TRUE(testkit::make_link(c.legacy_link, "saves/bwk.srm"));
    } else {
      ASSERT_TRUE(testkit::write_file("saves/bwk.srm", Bytes(16, 0x42)));
    }
    memset(sram_, 0xEE, sizeof sram_);
    testkit::CapturedOutput captured(testkit::kStderr);
    RtlReadSram();
    EXPECT_EQ(captured.err(), c.line);
    EXPECT_EQ(sram_[0], 0xEE);
    EXPECT_EQ(c.save_link.empty(), !std::filesystem::exists(std::filesystem::symlink_status("saves/save.srm")))
        << "nothing new at the new path";
    std::filesystem::remove("saves/save.srm");
    std::filesystem::remove("saves/bwk.srm");
  }
  EXPECT_TRUE(testkit::is_fifo("pipe"));
  EXPECT_EQ(std::filesystem::file_size("big"), kCartMaxSramSize + 1);
}

// A battery save that is a link to a device node is refused: the node stays
// a node, and the write says it failed.
TEST_F(BatterySaveTest, ASaveLinkedToADeviceIsNeverReplaced) {
  ASSERT_EQ(mkdir("saves", 0777), 0);
  SKIP_UNLESS_MADE(testkit::make_zero_device("zero"), "a device node");
  ASSERT_TRUE(testkit::make_link("../zero", "saves/save.srm"));
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_FALSE(RtlWriteSram());
  EXPECT_EQ(captured.err(),
            "[files] saves/save.srm is not a regular file (nor a link to one); it is left as it is\n"
            "Unable to write saves/save.srm\n");
  EXPECT_TRUE(testkit::is_char_device("zero"));
  EXPECT_TRUE(testkit::is_link("saves/save.srm"));
}

// The trial of a cut write: 2 KiB of battery RAM, a 1 KiB size limit during
// one store, then two more stores. Every file keeps a good image, and the
// damaged one never becomes the backup.
TEST_F(BatterySaveTest, FailedWriteKeepsBothFilesAndLaterStoresGoOn) {
  std::vector<uint8_t> ram(2048);
  g_sram = ram.data();
  g_sram_size = (int32_t)ram.size();
  auto image = [&](uint8_t v) {
    std::fill(ram.begin(), ram.end(), v);
    return Bytes(ram.size(), v);
  };
  const Bytes v1 = image(1);
  ASSERT_TRUE(RtlWriteSram());
  const Bytes v2 = image(2);
  ASSERT_TRUE(RtlWriteSram());
  image(3);
  testkit::CapturedOutput captured(testkit::kStderr);
  {
    testkit::ScopedFileSizeLimit limit(1024);
    EXPECT_FALSE(RtlWriteSram());
  }
  EXPECT_EQ(captured.err(), "Unable to write saves/save.srm\n");
  EXPECT_EQ(read_bytes("saves/save.srm"), v2);
  EXPECT_EQ(read_bytes("saves/save.srm.bak"), v1);
  EXPECT_EQ(testkit::dir_entries("saves"), (std::set<std::string>{"save.srm", "save.srm.bak"}));

  const Bytes v4 = image(4);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm"), v4);
  EXPECT_EQ(read_bytes("saves/save.srm.bak"), v2);
  const Bytes v5 = image(5);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm"), v5);
  EXPECT_EQ(read_bytes("saves/save.srm.bak"), v4);
}

// Which file a start loads when the battery save is missing or cut short.
TEST_F(BatterySaveTest, WholeBackupStandsInForAMissingOrShortFile) {
  struct Case {
    const char *what;
    int srm;  // bytes of save.srm (0x11 each), -1: none
    int bak;  // bytes of save.srm.bak (0x22 each), -1: none
    uint8_t first, last;
    const char *printed;
  };
  const Case cases[] = {
      {"whole file", 16, 16, 0x11, 0x11, ""},
      {"file longer than the RAM", 20, -1, 0x11, 0x11, ""},
      {"file missing, whole backup", -1, 16, 0x22, 0x22,
       "[saves] saves/save.srm is missing or short; loaded the backup saves/save.srm.bak\n"},
      {"file cut short, whole backup", 3, 16, 0x22, 0x22,
       "[saves] saves/save.srm is missing or short; loaded the backup saves/save.srm.bak\n"},
      {"file cut short, short backup", 3, 5, 0x11, 0xEE, "Error reading saves/save.srm\n"},
      {"neither", -1, -1, 0xEE, 0xEE, ""},
      {"short backup only", -1, 5, 0xEE, 0xEE, ""},
  };
  ASSERT_EQ(mkdir("saves", 0777), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    remove("saves/save.srm");
    remove("saves/save.srm.bak");
    if (c.srm >= 0) {
      ASSERT_TRUE(testkit::write_file("saves/save.srm", Bytes((size_t)c.srm, 0x11)));
    }
    if (c.bak >= 0) {
      ASSERT_TRUE(testkit::write_file("saves/save.srm.bak", Bytes((size_t)c.bak, 0x22)));
    }
    memset(sram_, 0xEE, sizeof sram_);
    testkit::CapturedOutput captured(testkit::kStderr);
    RtlReadSram();
    EXPECT_EQ(captured.err(), c.printed);
    EXPECT_EQ(sram_[0], c.first);
    EXPECT_EQ(sram_[15], c.last);
  }

  // The next store replaces a file cut short without making it the backup.
  ASSERT_TRUE(testkit::write_file("saves/save.srm", Bytes(3, 0x11)));
  ASSERT_TRUE(testkit::write_file("saves/save.srm.bak", Bytes(16, 0x22)));
  testkit::CapturedOutput captured(testkit::kStderr);
  RtlReadSram();
  captured.err();
  sram_[0] = 0x23;
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm.bak"), Bytes(16, 0x22));
  EXPECT_EQ(read_bytes("saves/save.srm"), Bytes(sram_, sram_ + 16));
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_bytes("saves/save.srm.bak"), Bytes(sram_, sram_ + 16));
}

// Frames of the battery RAM keeper.
void keeper_frames(int n) {
  for (int i = 0; i < n; i++) RtlSramKeeperFrame();
}

// The keeper compares once every 60 frames and writes only a change.
TEST_F(BatterySaveTest, KeeperWritesOnlyWhatChangedAtItsChecks) {
  std::vector<uint8_t> ram(2048, 0xEE);
  g_sram = ram.data();
  g_sram_size = (int32_t)ram.size();
  RtlSramKeeperFrame();  // not started: nothing happens
  ASSERT_EQ(mkdir("saves", 0777), 0);
  ASSERT_TRUE(testkit::write_file("saves/save.srm", Bytes(ram.size(), 0x30)));
  RtlSramKeeperStart();
  EXPECT_EQ(ram[0], 0x30);  // loaded before the first frame
  remove("saves/save.srm");  // from now on a write shows as a new file
  keeper_frames(600);
  EXPECT_EQ(testkit::dir_entries("saves").size(), 0u) << "unchanged RAM is not written";

  ram[4] = 0x31;
  keeper_frames(kSramCheckInterval - 1);
  EXPECT_EQ(testkit::dir_entries("saves").size(), 0u);
  keeper_frames(1);
  Bytes want(ram.size(), 0x30);
  want[4] = 0x31;
  EXPECT_EQ(read_bytes("saves/save.srm"), want);
  keeper_frames(600);
  EXPECT_EQ(testkit::dir_entries("saves"), (std::set<std::string>{"save.srm"})) << "one write for one change";

  // Stop writes a change made since the last check, and ends the keeping.
  ram[6] = 0x33;
  RtlSramKeeperStop();
  want[6] = 0x33;
  EXPECT_EQ(read_bytes("saves/save.srm"), want);
  ram[7] = 0x34;
  keeper_frames(2 * kSramCheckInterval);
  RtlSramKeeperStop();
  EXPECT_EQ(read_bytes("saves/save.srm"), want);
}

// A write that fails says so once, is tried again at each check, and lands
// once the disk takes it.
TEST_F(BatterySaveTest, KeeperTriesAFailedWriteAgainAtEachCheck) {
  // 2 KiB, as on the cartridge: a 1 KiB size limit cuts a write short while
  // the captured standard error (a file as well) still takes its line.
  std::vector<uint8_t> ram(2048, 0xEE);
  g_sram = ram.data();
  g_sram_size = (int32_t)ram.size();
  ASSERT_EQ(mkdir("saves", 0777), 0);
  const Bytes before(ram.size(), 0x30);
  ASSERT_TRUE(testkit::write_file("saves/save.srm", before));
  RtlSramKeeperStart();
  ram[5] = 0x32;
  testkit::CapturedOutput captured(testkit::kStderr);
  {
    testkit::ScopedFileSizeLimit limit(1024);
    keeper_frames(3 * kSramCheckInterval);
  }
  EXPECT_EQ(captured.err(), "Unable to write saves/save.srm\n");
  EXPECT_EQ(read_bytes("saves/save.srm"), before);
  keeper_frames(kSramCheckInterval);
  EXPECT_EQ(read_bytes("saves/save.srm"), ram);
  RtlSramKeeperStop();
}

}  // namespace
