// Save-state files on the moving scene cartridge: a state taken between
// frames plays on the same as before; a damaged, cut, foreign or other-
// version file is refused with its reason and leaves the running game as
// it was; a write that fails keeps the old file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/snes.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/savestate.h"
#include "machine/snapshot.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/scene_cart.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testkit::SceneConsole;

// Takes save states of a running scene, loads them back and checks that the picture and sound that
// follow match the first run. Refusals are tried by editing one good file: each case changes a
// copy, repairs the sizes and checksum where those would stop it too early, and expects a given
// reason with work RAM, frame counter and clock unchanged. The fixture starts the console before
// each test, and the little-endian helpers reach header words and fields deep in the body. The
// file cases write, read back and check what a failed write leaves behind.
uint32_t get32(const Bytes &b, size_t at) {
  // The top byte is widened before the shift, since a promoted int shifted by 24 would run into
  // the sign bit for values from 0x80 up.
  return (uint32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
}
void put32(Bytes &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = (uint8_t)(v >> (8 * k));
}
// The body's checksum made right again after a change inside it.
void reseal(Bytes &b) {
  // The checksum at offset 16 covers only the bytes after the header, so edits to other header
  // words need no reseal, while a body edit would be refused for its checksum before the later
  // checks.
  put32(b, 16, savestate_crc32(b.data() + kSaveStateHeaderSize, b.size() - kSaveStateHeaderSize));
}

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.name = "bwk";
    game_.save_prefix = "save";
    game_.run_frame = GameRunOneFrame;
    ASSERT_TRUE(scene_.start(&game_));
  }
  void TearDown() override { scene_.stop(); }

  void frames(int n) {
    for (int i = 0; i < n; i++) {
      RtlRunFrame(0);
      scene_.drain_audio();
    }
  }

  Bytes capture() {
    size_t size = 0;
    uint8_t *bytes = savestate_capture(&size);
    // The captured buffer belongs to the caller, so it is copied into a vector and freed here.
    Bytes out(bytes, bytes + size);
    free(bytes);
    return out;
  }

  // What a refused load must leave alone.
  struct Machine {
    Bytes ram;
    int32_t frame;
    uint64_t clock;
    bool operator==(const Machine &o) const { return ram == o.ram && frame == o.frame && clock == o.clock; }
  };
  static Machine machine() {
    return Machine{Bytes(g_ram, g_ram + 0x20000), snes_frame_counter, frame_driver_place().base_clock};
  }

  // Declared before scene_, which is handed its address in SetUp, so the record is destroyed after
  // the scene.
  GameInfo game_{};
  SceneConsole scene_;
};

TEST_F(SaveStateTest, ALoadedStatePlaysOnAsTheSavedOneDid) {
  frames(30);
  const Bytes state = capture();
  ASSERT_GT(state.size(), kSaveStateHeaderSize);
  EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "BWSS");
  EXPECT_EQ(get32(state, 4), kSaveStateVersion);
  const uint16_t saved_at = SceneConsole::scene_frames();
  std::vector<std::vector<uint32_t>> pictures;
  std::vector<std::vector<int16_t>> sound;
  for (int i = 0; i < 20; i++) {
    RtlRunFrame(0);
    pictures.push_back(scene_.picture_copy());
    sound.push_back(scene_.drain_audio());
  }
  ASSERT_NE(SceneConsole::scene_frames(), saved_at);

  const char *reason = "unset";
  ASSERT_TRUE(savestate_apply(state.data(), state.size(), &reason)) << reason;
  EXPECT_EQ(reason, nullptr);
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);
  // Sound left in the queue is thrown away first, so the drains below line up frame by frame with
  // the recorded ones.
  scene_.drain_audio();
  for (int i = 0; i < 20; i++) {
    RtlRunFrame(0);
    EXPECT_TRUE(scene_.picture_copy() == pictures[i]) << "frame " << i;
    EXPECT_EQ(scene_.drain_audio(), sound[i]) << "frame " << i;
  }
}

// Every refusal names its reason and touches nothing.
TEST_F(SaveStateTest, DamagedForeignAndOtherVersionFilesAreRefusedUntouched) {
  frames(12);
  const Bytes good = capture();
  const size_t body = good.size() - kSaveStateHeaderSize;
  const size_t residue = good.size() - kRollbackResidueSize;
  // The machine moves seven frames past the good state, so a refused load that still copied
  // something would show in the comparison.
  frames(7);
  struct Case {
    const char *what;
    std::function<void(Bytes &)> change;
    const char *reason;  // its start
  };
  const Case cases[] = {
      {"no header", [](Bytes &b) { b[0] = 'X'; }, "not a save state"},
      {"a bare snapshot", [&](Bytes &b) { b.erase(b.begin(), b.begin() + kSaveStateHeaderSize); },
       "an older snapshot"},
      {"empty", [](Bytes &b) { b.clear(); }, "empty file"},
      {"another format version", [](Bytes &b) { put32(b, 4, 2); }, "made by another version (format 2"},
      {"another header size", [](Bytes &b) { put32(b, 8, 48); }, "damaged (header)"},
      {"a reserved word set", [](Bytes &b) { put32(b, 28, 1); }, "damaged (header)"},
      {"a byte more", [](Bytes &b) { b.push_back(0); }, "damaged (bytes after the end)"},
      {"a body size beyond the file", [](Bytes &b) { put32(b, 12, get32(b, 12) + 1); }, "cut short"},
      {"a resume address past 24 bits", [](Bytes &b) { put32(b, 20, 0x1000000); }, "damaged (place in the game)"},
      {"a parked flag of 2", [](Bytes &b) { put32(b, 24, 2); }, "damaged (place in the game)"},
      {"one work-RAM bit flipped", [&](Bytes &b) { b[kSaveStateHeaderSize + body / 2] ^= 0x10; }, "damaged (checksum)"},
      {"a snapshot of version 8",
       [](Bytes &b) {
         put32(b, kSaveStateHeaderSize + 4, 8);
         reseal(b);
       },
       "snapshot of another version (8"},
      {"a snapshot one byte shorter (another board)",
       [&](Bytes &b) {
         // The body size in the header drops by one with the erased byte, so the file is
         // consistent and the refusal comes from the snapshot's length.
         b.erase(b.begin() + kSaveStateHeaderSize + 100);
         put32(b, 12, get32(b, 12) - 1);
         reseal(b);
       },
       "made for another cartridge or build"},
      {"game data the game cannot take",
       [&](Bytes &b) {
         // The word just before the residue is the length of the game's extra data. Four bytes go
         // in ahead of it, so it now starts at the old residue offset; it is set to 4 and the body
         // size grows by 4. The record under test has no load_extra to take them.
         b.insert(b.begin() + (long)(residue - 4), {1, 2, 3, 4});
         put32(b, b.size() - kRollbackResidueSize - 4, 4);
         put32(b, 12, get32(b, 12) + 4);
         reseal(b);
       },
       "damaged (game data)"},
      {"a damaged residue tag",
       [&](Bytes &b) {
         b[residue] = 'X';
         reseal(b);
       },
       "damaged (scheduler state)"},
      {"an audio queue claiming 1025 writes",
       [&](Bytes &b) {
         const size_t sched = residue + offsetof(RollbackResidue, apu_sched);
         // The two words are set 1025 apart whatever the first one holds: 40 in the first gives
         // 1065 in the second.
         put32(b, sched + 16388, get32(b, sched + 16384) + 1025);
         reseal(b);
       },
       "damaged (audio port queue)"},
      {"an audio write to port 4",
       [&](Bytes &b) {
         b[residue + offsetof(RollbackResidue, apu_sched) + 8] = 4;
         reseal(b);
       },
       "damaged (audio port queue)"},
      {"a picture line of 300",
       [&](Bytes &b) {
         const size_t line = residue + offsetof(RollbackResidue, ppu) + offsetof(PpuResidue, last_line);
         // Low byte first: 300 is 0x12C, so 0x2C and then 0x01.
         b[line] = 300 & 0xFF;
         b[line + 1] = 300 >> 8;
         reseal(b);
       },
       "damaged (picture unit state)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.change(b);
    const Machine before = machine();
    const char *reason = nullptr;
    EXPECT_FALSE(savestate_apply(b.data(), b.size(), &reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(std::string(reason).rfind(c.reason, 0), 0u) << reason;
    EXPECT_EQ(strchr(reason, '\n'), nullptr) << "one line";
    EXPECT_TRUE(machine() == before);
  }

  // Cut at every length: each one is refused before anything is read.
  const Machine before = machine();
  size_t accepted = 0;
  // Each accepted prefix would add 1, from length 0 to one byte short of the whole; the full file
  // passing afterwards shows that the cut alone is what is refused.
  for (size_t n = 0; n < good.size(); n++) accepted += savestate_check(good.data(), n) == nullptr;
  EXPECT_EQ(accepted, 0u);
  EXPECT_TRUE(machine() == before);
  EXPECT_EQ(savestate_check(good.data(), good.size()), nullptr);
}

TEST_F(SaveStateTest, FilesAreReplacedWholeAndReadBackChecked) {
  // The body's checksum is the IEEE CRC-32, eight bytes a step and the
  // tail one by one.
  const std::string check = "123456789";
  // Nine bytes make one step of eight and a single tail byte, so both paths are run.
  EXPECT_EQ(savestate_crc32(reinterpret_cast<const uint8_t *>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(savestate_crc32(nullptr, 0), 0u);
  testkit::TempDir dir;
  const std::string path = dir.file("save0.sav");
  const char *reason = "unset";
  EXPECT_FALSE(savestate_read_file(path.c_str(), &reason));
  EXPECT_STREQ(reason, "empty slot");
  EXPECT_FALSE(savestate_read_file(dir.path().c_str(), &reason)) << "a folder";
  EXPECT_STREQ(reason, "not a regular file");

  frames(5);
  ASSERT_TRUE(savestate_write_file(path.c_str(), &reason));
  const uint16_t saved_at = SceneConsole::scene_frames();
  frames(9);
  ASSERT_TRUE(savestate_read_file(path.c_str(), &reason)) << reason;
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);

  // A file larger than any save state is not read at all.
  const std::string big = dir.file("big.sav");
  ASSERT_TRUE(testkit::write_file(big, Bytes(kSaveStateMaxFileSize + 1, 0)));
  EXPECT_FALSE(savestate_read_file(big.c_str(), &reason));
  EXPECT_STREQ(reason, "too large for a save state");
}

TEST_F(SaveStateTest, AFailedWriteKeepsTheOldFile) {
  testkit::TempDir dir;
  const std::string path = dir.file("save3.sav");
  frames(4);
  const char *reason = nullptr;
  ASSERT_TRUE(savestate_write_file(path.c_str(), &reason));
  const Bytes old = capture();
  frames(6);
  {
    // The cap is an object of this block so that it ends before the directory and file checks.
    testkit::ScopedFileSizeLimit cap(64 * 1024);
    EXPECT_FALSE(savestate_write_file(path.c_str(), &reason));
  }
  EXPECT_STREQ(reason, strerror(EFBIG));
  EXPECT_EQ(testkit::dir_entries(dir.path()), std::set<std::string>{"save3.sav"}) << "no temporary file left";
  // The old state is still there and whole.
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // One spare byte lets a file longer than the old state show up as a size mismatch instead of
  // being cut to fit.
  Bytes kept(old.size() + 1);
  kept.resize(fread(kept.data(), 1, kept.size(), f));
  fclose(f);
  EXPECT_EQ(savestate_check(kept.data(), kept.size()), nullptr);
  EXPECT_EQ(kept.size(), old.size());
}

}  // namespace
