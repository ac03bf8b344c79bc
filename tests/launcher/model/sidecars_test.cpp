// Sidecar files: reading the remembered media and writing rom.cfg,
// disc.cfg and bios.cfg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_sidecars.h"
#include "platform/crc32.h"
#include "services/host_paths.h"
#include "support/file_faults.h"
#include "support/special_files.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Keeps the executable's folder and the working directory apart, so a test can tell which copy of
// a sidecar was read or written. Bare names such as "rom.cfg" refer to `work_`.
class SidecarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_dir_ = dir_.file("bin");
    ASSERT_EQ(mkdir(exe_dir_.c_str(), 0755), 0);
    work_ = dir_.file("work");
    ASSERT_EQ(mkdir(work_.c_str(), 0755), 0);
    exe_ = std::make_unique<ScopedExe>(exe_dir_ + "/brindlewick");
    cwd_ = std::make_unique<testkit::ScopedCwd>(work_);
    rom_ = dir_.file("game.sfc");
    payload_ = pattern_bytes(4096, 21);
    ASSERT_TRUE(testkit::write_file(rom_, payload_));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, and before `dir_` is destroyed, so the process no
    // longer stands in the temporary directory when it goes away.
    cwd_.reset();
    exe_.reset();
  }
  testkit::TempDir dir_;
  std::string exe_dir_, work_, rom_;
  std::vector<uint8_t> payload_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::unique_ptr<ScopedExe> exe_;
};

TEST_F(SidecarTest, CandidatePathsAndNames) {
  char buf[64];
  EXPECT_TRUE(lm_cache_candidate_path("/a", "rom.cfg", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "/a/rom.cfg");
  EXPECT_TRUE(lm_cache_candidate_path("/a", "/abs/rom.cfg", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "/abs/rom.cfg");
  // A drive prefix counts as absolute even without a slash, so no folder is put in front.
  EXPECT_TRUE(lm_cache_candidate_path("/a", "C:rom.cfg", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "C:rom.cfg");
  EXPECT_TRUE(lm_cache_candidate_path(nullptr, "rom.cfg", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "rom.cfg");
  EXPECT_FALSE(lm_cache_candidate_path("/a", "", buf, sizeof(buf)));
  // "/a/rom.cfg" has 10 characters and needs 11 bytes with its terminator, so this buffer is one
  // byte short.
  EXPECT_FALSE(lm_cache_candidate_path("/a", "rom.cfg", buf, 10)) << "does not fit";
  // Only the last part of the path is compared, without regard to case; an empty name matches
  // nothing.
  EXPECT_TRUE(lm_same_cache_name("x/ROM.cfg", "rom.cfg"));
  EXPECT_FALSE(lm_same_cache_name("rom.cfg", ""));
  EXPECT_FALSE(lm_same_cache_name("disc.cfg", "rom.cfg"));
}

TEST_F(SidecarTest, ReadingTriesTheWorkingDirectoryThenTheExecutables) {
  char out[1024];
  EXPECT_FALSE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));
  // The line ends in CR LF, and neither character may end up in the path.
  ASSERT_TRUE(testkit::write_text(exe_dir_ + "/rom.cfg", rom_ + "\r\n"));
  EXPECT_TRUE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));
  EXPECT_EQ(std::string(out), rom_);
  // One in the working directory naming a file that is gone: the next one.
  ASSERT_TRUE(testkit::write_text("rom.cfg", dir_.file("gone.sfc") + "\r\n"));
  EXPECT_TRUE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));
  EXPECT_EQ(std::string(out), rom_);
  // A blank first line names no ROM, so the search goes on to the executable's folder.
  ASSERT_TRUE(testkit::write_text("rom.cfg", "\n"));
  EXPECT_TRUE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));

  // A rom.cfg that is a FIFO, or one that names a FIFO, is passed over at
  // once: neither is waited on.
  ASSERT_EQ(remove("rom.cfg"), 0);
  // Nothing ever writes to this FIFO, so an open that waits for a writer would hang the test here.
  SKIP_UNLESS_MADE(testkit::make_fifo("rom.cfg"), "a FIFO");
  EXPECT_TRUE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));
  EXPECT_EQ(std::string(out), rom_);
  ASSERT_TRUE(testkit::make_fifo(dir_.file("pipe.sfc")));
  // Now neither place has a usable entry: one is a FIFO, the other names one. The search must fail
  // without waiting.
  ASSERT_TRUE(testkit::write_text(exe_dir_ + "/rom.cfg", dir_.file("pipe.sfc") + "\n"));
  EXPECT_FALSE(lm_try_cached_rom_name("rom.cfg", out, sizeof(out)));
}

TEST_F(SidecarTest, CommitRemembersOnlyAVerifiedRom) {
  const uint32_t crc = crc32_compute(payload_.data(), payload_.size());
  LauncherHostDescriptor d = snes_descriptor();
  // Flips one bit of the real checksum, so the mismatch is certain.
  d.expected_crc32 = crc ^ 1;
  d.has_expected_crc32 = 1;
  HostSettings host = zero_settings();
  // Unverified with a digest listed: nothing written.
  auto m = init_model(nullptr, &d, "../game.sfc");
  launcher_model_commit(m.get(), &host);
  EXPECT_FALSE(file_exists("rom.cfg"));
  EXPECT_FALSE(file_exists(exe_dir_ + "/rom.cfg"));

  // Verified: the absolute path, beside the working directory and the
  // executable.
  d.expected_crc32 = crc;
  m = init_model(nullptr, &d, "../game.sfc");
  // Changed in the model only; the commit has to copy it to the host's settings.
  m->settings.volume = 42;
  launcher_model_commit(m.get(), &host);
  EXPECT_EQ(host.volume, 42);
  EXPECT_EQ(testkit::read_text("rom.cfg"), rom_ + "\n");
  EXPECT_EQ(testkit::read_text(exe_dir_ + "/rom.cfg"), rom_ + "\n");
  EXPECT_EQ(testkit::dir_entries(work_), std::set<std::string>{"rom.cfg"}) << "no temporary file left";

  // With no digest listed the ROM is remembered as it is; an absolute
  // remembered-media name is written at that path only.
  LauncherHostDescriptor none = snes_descriptor();
  const std::string own = dir_.file("own.cfg");
  none.rom_cache_name = own.c_str();
  m = init_model(nullptr, &none, rom_.c_str());
  // The host settings may be null; the ROM is remembered all the same.
  launcher_model_commit(m.get(), nullptr);
  EXPECT_EQ(testkit::read_text(own), rom_ + "\n");

  // A file the host's own check refuses is never remembered, digests or not.
  remove(own.c_str());
  // Returning 0 refuses the file, and the text left in `reason` is what the model reports. The
  // lambda captures nothing, so it converts to a plain function pointer.
  none.check_media = [](const char *, char reason[256]) {
    snprintf(reason, 256, "%s", "ROM does not have DSP-1 coprocessor!");
    return 0;
  };
  m = init_model(nullptr, &none, rom_.c_str());
  EXPECT_TRUE(m->media_rejected);
  EXPECT_STREQ(m->media_reject_reason, "ROM does not have DSP-1 coprocessor!");
  launcher_model_commit(m.get(), nullptr);
  EXPECT_FALSE(file_exists(own));
  // Taken away again, so that the next case depends on build_tooling alone.
  none.check_media = nullptr;

  // Disc consoles and the build-tooling flow do not use this file.
  remove("rom.cfg");
  none.rom_cache_name = "rom.cfg";
  none.build_tooling = 1;
  m = init_model(nullptr, &none, rom_.c_str());
  launcher_model_commit(m.get(), nullptr);
  EXPECT_FALSE(file_exists("rom.cfg"));
}

TEST_F(SidecarTest, SetupSidecarsAndTheHostCallbacks) {
  // Stands in for the host. The callbacks are plain functions, so they record their arguments
  // through the user pointer, here `seen`. The different results, 7 and 9, show which of the two
  // was called.
  struct Host {
    static int media(void *user, const char *rom, const char *bios) {
      *static_cast<std::string *>(user) = std::string(rom) + "|" + bios;
      return 7;
    }
    static int discs(void *user, const char *const *paths, int count, const char *bios) {
      std::string s;
      for (int i = 0; i < count; i++) s += std::string(paths[i]) + ",";
      *static_cast<std::string *>(user) = s + bios;
      return 9;
    }
  };
  std::string seen;
  LauncherHostDescriptor d = snes_descriptor();
  d.persist_media = Host::media;
  d.persist_disc_set = Host::discs;
  d.host_user_data = &seen;
  d.bios_required = 1;
  HostSettings s = zero_settings();
  strcpy(s.bios_path, "/bios/scph.bin");
  auto m = init_model(&s, &d, rom_.c_str());
  EXPECT_EQ(lm_persist_setup_sidecars(m.get()), 7);
  EXPECT_EQ(seen, rom_ + "|/bios/scph.bin");
  for (const std::string &dir : {work_, exe_dir_}) {
    EXPECT_EQ(testkit::read_text(dir + "/rom.cfg"), rom_ + "\n");
    // With no disc set in the descriptor, disc.cfg gets the ROM path as its only line.
    EXPECT_EQ(testkit::read_text(dir + "/disc.cfg"), rom_ + "\n");
    EXPECT_EQ(testkit::read_text(dir + "/bios.cfg"), "/bios/scph.bin\n");
  }
  // Clearing the BIOS removes bios.cfg everywhere, the relaunch folder too.
  const std::string relaunch = dir_.file("rebuilt");
  ASSERT_EQ(mkdir(relaunch.c_str(), 0755), 0);
  // The relaunch folder is taken from this path, so only the part before the last slash has to
  // exist.
  snprintf(m->relaunch_exe, sizeof(m->relaunch_exe), "%s/game.exe", relaunch.c_str());
  ASSERT_TRUE(testkit::write_text(relaunch + "/bios.cfg", "old\n"));
  m->settings.bios_path[0] = 0;
  lm_persist_setup_sidecars(m.get());
  // The same call that removes bios.cfg also writes rom.cfg to all three folders, the relaunch
  // folder included.
  for (const std::string &dir : {work_, exe_dir_, relaunch}) {
    EXPECT_FALSE(file_exists(dir + "/bios.cfg")) << dir;
    EXPECT_TRUE(file_exists(dir + "/rom.cfg")) << dir;
  }

  // A two-disc set: one path per slot; an empty slot leaves an empty line.
  static LauncherDiscEntry discs[2] = {{1, "A", nullptr}, {2, "B", "second.cue"}};
  const std::string first = dir_.file("first.cue");
  ASSERT_TRUE(testkit::write_text(first, "x"));
  discs[0].default_path = first.c_str();
  d.console_name = "PLAYSTATION";
  d.discs = discs;
  d.disc_count = 2;
  auto p = init_model(nullptr, &d, first.c_str());
  // With two discs the disc set callback supplies the result, 9 instead of 7.
  EXPECT_EQ(lm_persist_setup_sidecars(p.get()), 9);
  EXPECT_EQ(seen, first + ",second.cue,");
  EXPECT_EQ(testkit::read_text("disc.cfg"), first + "\nsecond.cue\n");
  // Slot 2 got its path from the default in the descriptor, so both are emptied to leave the slot
  // really empty.
  strcpy(p->disc_paths[1], "");
  discs[1].default_path = "";
  lm_persist_setup_sidecars(p.get());
  // The empty line holds the place of slot 2: a line's position tells which disc it belongs to.
  EXPECT_EQ(testkit::read_text("disc.cfg"), first + "\n\n");

  // Without a model nothing is touched.
  EXPECT_EQ(lm_persist_setup_sidecars(nullptr), 0);
  EXPECT_TRUE(file_exists("rom.cfg"));
  EXPECT_TRUE(file_exists("disc.cfg"));
}

TEST_F(SidecarTest, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(testkit::write_text("rom.cfg", "/old/path.sfc\n"));
  {
    // The path is far longer than four bytes, so the write breaks off partway.
    testkit::ScopedFileSizeLimit limit(4);
    // A null folder means the working directory.
    lm_write_sidecar_in_dir(nullptr, "rom.cfg", "/a/much/longer/path.sfc");
  }
  EXPECT_EQ(testkit::read_text("rom.cfg"), "/old/path.sfc\n");
  // Both checks matter: the old contents are still there, and the unfinished file has been
  // removed.
  EXPECT_EQ(testkit::dir_entries(work_), std::set<std::string>{"rom.cfg"});
}

}  // namespace
