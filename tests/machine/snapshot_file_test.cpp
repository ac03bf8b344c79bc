// Snapshot files on the moving scene cartridge: a state taken between
// frames plays on the same as before; a damaged, cut, foreign, other-image
// or other-version file is refused with its reason and one line, and leaves
// the running game as it was; a write that fails keeps the old file; a
// save state of the older form still loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/cpu/snes_cpu.h"
#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_state.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/scene_cart.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testkit::SceneConsole;

constexpr size_t kHeader = kSnapshotFileHeaderSize;

uint32_t get32(const Bytes &b, size_t at) {
  return (uint32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
}
void put32(Bytes &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = (uint8_t)(v >> (8 * k));
}
// The checksum made right again after a change behind it.
void reseal(Bytes &b) { put32(b, 16, snapshot_crc32(b.data() + 20, b.size() - 20)); }

// Two payloads' digests as game start names them.
const std::string kImageA = "a0a1a2a3a4a5a6a7" + std::string(48, 'a');
const std::string kImageB = "b0b1b2b3b4b5b6b7" + std::string(48, 'b');

class SnapshotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.name = "bwk";
    game_.save_prefix = "save";
    game_.run_frame = GameRunOneFrame;
    ASSERT_TRUE(scene_.start(&game_));
  }
  void TearDown() override {
    scene_.stop();
    RtlSetSramOwner(nullptr);
  }

  void frames(int n) {
    for (int i = 0; i < n; i++) {
      RtlRunFrame(0);
      scene_.drain_audio();
    }
  }

  static Bytes capture() {
    size_t size = 0;
    uint8_t *bytes = snapshot_file_capture(&size);
    Bytes out(bytes, bytes + size);
    free(bytes);
    return out;
  }

  std::vector<int16_t> frame_with_sound() {
    RtlRunFrame(0);
    return scene_.drain_audio();
  }

  // The machine as a file, but for the S-DSP's output ring: what the host
  // has of the sound, which a load leaves as it was (the sound itself is
  // compared as it comes out).
  static Bytes machine_bytes() {
    Bytes b = capture();
    const size_t ring = kHeader + kSnapshotHeaderSize + sizeof(Cpu) + kApuSaveBlockSize + offsetof(Dsp, ring) -
                        offsetof(Dsp, regs);
    if (b.size() > ring + kDspRingBlockBytes) memset(b.data() + ring, 0, kDspRingBlockBytes);
    memset(b.data() + 16, 0, 4);  // the checksum, over it
    return b;
  }

  // The same machine as a save state of the older form.
  static Bytes legacy(const Bytes &file) {
    const size_t body = file.size() - kHeader;
    Bytes b(kLegacySaveStateHeaderSize + body, 0);
    memcpy(b.data(), "BWSS", 4);
    put32(b, 4, 1);
    put32(b, 8, (uint32_t)kLegacySaveStateHeaderSize);
    put32(b, 12, (uint32_t)body);
    memcpy(b.data() + 20, file.data() + 56, 8);  // resume address, parked
    memcpy(b.data() + 32, file.data() + 64, 8);  // frame start clock
    memcpy(b.data() + kLegacySaveStateHeaderSize, file.data() + kHeader, body);
    put32(b, 16, snapshot_crc32(b.data() + kLegacySaveStateHeaderSize, b.size() - kLegacySaveStateHeaderSize));
    return b;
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

  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_{dir_.path()};
  GameInfo game_{};
  SceneConsole scene_;
};

TEST_F(SnapshotFileTest, ALoadedStatePlaysOnAsTheSavedOneDid) {
  RtlSetSramOwner(kImageA.c_str());
  frames(30);
  const Bytes state = capture();
  ASSERT_GT(state.size(), kHeader);
  EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "SLTR");
  EXPECT_EQ(get32(state, 4), kSnapshotFileVersion);
  EXPECT_EQ(get32(state, 8), kHeader);
  EXPECT_EQ(get32(state, 12), state.size() - kHeader);
  EXPECT_EQ(state[24], 0xA0);
  EXPECT_EQ(state[31], 0xA7) << "the image's digest";
  EXPECT_EQ(std::string(state.begin() + kHeader, state.begin() + kHeader + 4), "SLTR") << "the snapshot inside";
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
  ASSERT_TRUE(snapshot_file_apply(state.data(), state.size(), &reason)) << reason;
  EXPECT_EQ(reason, nullptr);
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);
  scene_.drain_audio();
  for (int i = 0; i < 20; i++) {
    RtlRunFrame(0);
    EXPECT_TRUE(scene_.picture_copy() == pictures[i]) << "frame " << i;
    EXPECT_EQ(scene_.drain_audio(), sound[i]) << "frame " << i;
  }
}

// ---- Programs whose processor stands anywhere at a frame's end ----

// Reset: native mode, 8-bit registers, channels 0-7 set to copy 64 KiB each
// from ROM bank $C0 to the work-RAM port.
const std::vector<uint8_t> kEightChannels = {
    0x78, 0x18, 0xFB,                    // SEI; CLC; XCE
    0xC2, 0x10,                          // REP #$10
    0xA2, 0xFF, 0x01, 0x9A,              // LDX #$01FF; TXS
    0xE2, 0x30,                          // SEP #$30
    0xA2, 0x70,                          // LDX #$70
    0x9E, 0x00, 0x43,                    // set: STZ $4300,X (one byte at a time, A to B)
    0xA9, 0x80, 0x9D, 0x01, 0x43,        // LDA #$80; STA $4301,X (WMDATA)
    0x9E, 0x02, 0x43, 0x9E, 0x03, 0x43,  // STZ $4302,X; STZ $4303,X
    0xA9, 0xC0, 0x9D, 0x04, 0x43,        // LDA #$C0; STA $4304,X
    0x9E, 0x05, 0x43, 0x9E, 0x06, 0x43,  // STZ $4305,X; STZ $4306,X (65,536 bytes)
    0x8A, 0x38, 0xE9, 0x10, 0xAA,        // TXA; SEC; SBC #$10; TAX
    0x10, 0xE0,                          // BPL set
};

// Then, for ever: one write of $420B with these channels, counting in $10.
std::vector<uint8_t> dma_loop(uint8_t channels) {
  std::vector<uint8_t> p = kEightChannels;
  p.insert(p.end(), {0xA9, channels, 0x8D, 0x0B, 0x42,  // loop: LDA #channels; STA $420B
                     0xE6, 0x10,                        // INC $10
                     0x80, 0xF7});                      // BRA loop
  return p;
}

// Then, for ever: 4 KiB on channel 0 (32,780 master clocks), so that a
// frame's end falls in one DMA or another.
std::vector<uint8_t> short_dma_loop() {
  std::vector<uint8_t> p = kEightChannels;
  p.insert(p.end(), {0xA9, 0x10, 0x8D, 0x06, 0x43,  // loop: LDA #$10; STA $4306
                     0xA9, 0x01, 0x8D, 0x0B, 0x42,  // LDA #$01; STA $420B
                     0xE6, 0x10,                    // INC $10
                     0x80, 0xF2});                  // BRA loop
  return p;
}

// Then a V-IRQ at line 261 and WAI for ever; the handler's 32 KiB DMA on
// channel 1 runs on past the frame's end.
std::vector<uint8_t> irq_dma_program() {
  std::vector<uint8_t> p = kEightChannels;
  p.insert(p.end(), {0xA9, 0x05, 0x8D, 0x09, 0x42,  // LDA #$05; STA $4209
                     0xA9, 0x01, 0x8D, 0x0A, 0x42,  // LDA #$01; STA $420A (line 261)
                     0xA9, 0x20, 0x8D, 0x00, 0x42,  // LDA #$20; STA $4200 (V-IRQ)
                     0x58,                          // CLI
                     0xCB, 0x80, 0xFD});            // loop: WAI; BRA loop
  return p;
}
const std::vector<uint8_t> kIrqDma = {
    0x48,              // PHA
    0xAD, 0x11, 0x42,  // LDA $4211
    0xA9, 0x80,        // LDA #$80
    0x8D, 0x16, 0x43,  // STA $4316 (32 KiB: a handler runs for less than a frame)
    0xA9, 0x04,        // LDA #$04
    0x8D, 0x11, 0x43,  // STA $4311 (to OAM, not over the stack)
    0xA9, 0x02,        // LDA #$02
    0x8D, 0x0B, 0x42,  // STA $420B
    0xE6, 0x10,        // INC $10
    0x68, 0x40,        // PLA; RTI
};

testkit::CartBuilder cart_with(const std::vector<uint8_t> &reset, const std::vector<uint8_t> &irq = {0x40}) {
  testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
  cart.place(0x008000, reset).place(0x008200, irq);
  cart.reset_vector(0x8000).nmi_vector(0x8200).irq_vector(0x8200);
  return cart;
}

// Every state the program itself writes between two frames loads again and
// plays on as it did: main lines deep in long DMAs (one write of $420B
// takes the processor a frame and a half, or eleven frames, past the next
// frame's start), one whose DMAs straddle the frames' ends, an interrupt
// handler whose DMA runs across the end of the frame, and a main line
// parked in WAI.
TEST_F(SnapshotFileTest, EveryStateTheProgramWritesLoadsAndPlaysOn) {
  struct Case {
    const char *what;
    testkit::CartBuilder cart;
    uint64_t ahead_at_least;  // how far past a frame's start the processor gets at some frame's end
  };
  const Case cases[] = {
      {"a 64 KiB DMA after another", cart_with(dma_loop(0x01)), kMasterClocksPerFrame},
      {"eight 64 KiB channels in one write", cart_with(dma_loop(0xFF)), 10 * kMasterClocksPerFrame},
      {"4 KiB DMAs across every frame's end", cart_with(short_dma_loop()), 1},
      {"an interrupt handler's DMA across the frame's end", cart_with(irq_dma_program(), kIrqDma),
       kMasterClocksPerFrame / 2},
      {"a main line parked in WAI", testkit::scene_cart(), 0},
  };
  const std::string path = dir_.file("state.sav");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(scene_.start(&game_, c.cart));
    frames(3);
    std::vector<Bytes> states, after;
    std::vector<std::vector<int16_t>> sound;
    uint64_t ahead = 0;
    for (int k = 0; k < 14; k++) {
      ASSERT_GE(g_cpu.master, frame_driver_base_clock()) << "frame " << k;
      ahead = std::max(ahead, g_cpu.master - frame_driver_base_clock());
      testkit::CapturedOutput captured(testkit::kStdout);
      const bool saved = RtlSaveSnapshot(path.c_str());
      EXPECT_EQ(captured.out(), "");
      ASSERT_TRUE(saved) << "frame " << k << ": " << RtlSnapshotFileError();
      const std::string text = testkit::read_text(path);
      states.emplace_back(text.begin(), text.end());
      sound.push_back(frame_with_sound());
      after.push_back(machine_bytes());
    }
    if (c.ahead_at_least == 0) {
      EXPECT_EQ(ahead, 0u) << "parked at the frame's start";
    } else {
      EXPECT_GE(ahead, c.ahead_at_least);
    }
    for (size_t k = 0; k < states.size(); k++) {
      ASSERT_TRUE(testkit::write_file(path, states[k]));
      ASSERT_TRUE(RtlLoadSnapshot(path.c_str())) << "frame " << k << ": " << RtlSnapshotFileError();
      EXPECT_EQ(frame_with_sound(), sound[k]) << "the sound of the frame after state " << k;
      EXPECT_TRUE(machine_bytes() == after[k]) << "the frame after state " << k << " differs";
    }
  }
}

// Every refusal names its reason and touches nothing.
TEST_F(SnapshotFileTest, DamagedForeignAndOtherVersionFilesAreRefusedUntouched) {
  frames(12);
  const Bytes good = capture();
  const size_t body = good.size() - kHeader;
  const size_t residue = good.size() - kRollbackResidueSize;
  frames(7);
  struct Case {
    const char *what;
    std::function<void(Bytes &)> change;
    const char *reason;  // its start
  };
  const Case cases[] = {
      {"no header", [](Bytes &b) { b[0] = 'X'; }, "not a snapshot file"},
      {"a bare snapshot", [&](Bytes &b) { b.erase(b.begin(), b.begin() + kHeader); },
       "a bare snapshot without image or place"},
      {"empty", [](Bytes &b) { b.clear(); }, "empty file"},
      {"another file version", [](Bytes &b) { put32(b, 4, 11); }, "made by another version (format 11"},
      {"another header size", [](Bytes &b) { put32(b, 8, 80); }, "damaged (header)"},
      {"a reserved word set", [](Bytes &b) { put32(b, 20, 1); }, "damaged (header)"},
      {"a byte more", [](Bytes &b) { b.push_back(0); }, "damaged (bytes after the end)"},
      {"a body size beyond the file", [](Bytes &b) { put32(b, 12, get32(b, 12) + 1); }, "cut short"},
      {"one work-RAM bit flipped", [&](Bytes &b) { b[kHeader + body / 2] ^= 0x10; }, "damaged (checksum)"},
      {"a header bit flipped", [&](Bytes &b) { b[60] ^= 1; }, "damaged (checksum)"},
      {"another image's digest",
       [](Bytes &b) {
         b[24] ^= 0xFF;
         reseal(b);
       },
       "made from another cartridge image"},
      {"a resume address past 24 bits",
       [](Bytes &b) {
         put32(b, 56, 0x1000000);
         reseal(b);
       },
       "damaged (place in the game)"},
      {"a parked flag of 2",
       [](Bytes &b) {
         put32(b, 60, 2);
         reseal(b);
       },
       "damaged (place in the game)"},
      {"a snapshot of version 8",
       [](Bytes &b) {
         put32(b, kHeader + 4, 8);
         reseal(b);
       },
       "snapshot of another version (8"},
      {"a snapshot one byte shorter (another board)",
       [&](Bytes &b) {
         b.erase(b.begin() + kHeader + 100);
         put32(b, 12, get32(b, 12) - 1);
         reseal(b);
       },
       "made for another board or build"},
      {"game data the game cannot take",
       [&](Bytes &b) {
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
         b[line] = 300 & 0xFF;
         b[line + 1] = 300 >> 8;
         reseal(b);
       },
       "damaged (picture unit state)"},
      {"a frame start far ahead of the processor's clock",
       [](Bytes &b) {
         put32(b, 68, get32(b, 68) + 1);
         reseal(b);
       },
       "damaged (place in the game)"},
      {"a frame start one clock ahead of the processor's",
       [&](Bytes &b) {
         const size_t master = residue + offsetof(RollbackResidue, cpu) + offsetof(CpuState, master);
         const uint64_t m = get32(b, master) | (uint64_t)get32(b, master + 4) << 32;
         put32(b, 64, (uint32_t)(m + 1));
         put32(b, 68, (uint32_t)((m + 1) >> 32));
         reseal(b);
       },
       "damaged (place in the game)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.change(b);
    const Machine before = machine();
    const char *reason = nullptr;
    EXPECT_FALSE(snapshot_file_apply(b.data(), b.size(), &reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(std::string(reason).rfind(c.reason, 0), 0u) << reason;
    EXPECT_EQ(strchr(reason, '\n'), nullptr) << "one line";
    EXPECT_TRUE(machine() == before);
  }

  // Cut at every length: each one is refused before anything is read.
  const Machine before = machine();
  size_t accepted = 0;
  for (size_t n = 0; n < good.size(); n++) accepted += snapshot_file_check(good.data(), n) == nullptr;
  EXPECT_EQ(accepted, 0u);
  EXPECT_TRUE(machine() == before);
  EXPECT_EQ(snapshot_file_check(good.data(), good.size()), nullptr);
}

// A state names its image: another image's state is refused with one line
// on standard output and the reason for the screen, even on the same board.
TEST_F(SnapshotFileTest, AnotherImagesStateIsRefusedWithOneLine) {
  const std::string path = dir_.file("save0.sav");
  RtlSetSramOwner(kImageA.c_str());
  frames(6);
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  frames(5);
  RtlSetSramOwner(kImageB.c_str());
  const Machine before = machine();
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(),
            "Save file " + path +
                ": made from another cartridge image (a0a1a2a3a4a5a6a7; this one is b0b1b2b3b4b5b6b7); not loaded\n");
  EXPECT_STREQ(RtlSnapshotFileError(), "made from another cartridge image");
  EXPECT_TRUE(machine() == before);
  // Nor into a console that names no image.
  RtlSetSramOwner(nullptr);
  captured.start(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(),
            "Save file " + path + ": made from another cartridge image (a0a1a2a3a4a5a6a7; this one is none); not "
                                  "loaded\n");
  // Its own image loads it.
  RtlSetSramOwner(kImageA.c_str());
  captured.start(testkit::kStdout);
  EXPECT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(), "");
  EXPECT_EQ(RtlSnapshotFileError(), nullptr);
}

TEST_F(SnapshotFileTest, FilesAreReplacedWholeAndReadBackChecked) {
  // The checksum is the IEEE CRC-32, eight bytes a step and the tail one by
  // one.
  const std::string check = "123456789";
  EXPECT_EQ(snapshot_crc32(reinterpret_cast<const uint8_t *>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(snapshot_crc32(nullptr, 0), 0u);
  const std::string path = dir_.file("save0.sav");
  // A missing file only fails; anything else there says why in one line.
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(), "");
  EXPECT_STREQ(RtlSnapshotFileError(), "empty slot");
  struct Refused {
    std::string path;
    Bytes bytes;  // written there unless the path is the folder
    std::string line;
  };
  const Refused refused[] = {
      {dir_.path(), {}, ": not a regular file; not loaded"},
      {dir_.file("empty.sav"), {}, ": empty file; not loaded"},
      {dir_.file("big.sav"), Bytes(kSnapshotFileMaxSize + 1, 0), ": too large for a snapshot file; not loaded"},
      {dir_.file("text.sav"), Bytes(64, 'Z'), ": bad magic/version (legacy StateRecorder format no longer supported)"},
      {dir_.file("v5.sav"), Bytes{'S', 'L', 'T', 'R', 5, 0, 0, 0}, ": bad magic/version (legacy StateRecorder format no longer supported)"},
      {dir_.file("v9.sav"), Bytes{'S', 'L', 'T', 'R', 9, 0, 0, 0}, ": a bare snapshot without image or place; not loaded"},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.path);
    if (r.path != dir_.path()) {
      ASSERT_TRUE(testkit::write_file(r.path, r.bytes));
    }
    captured.start(testkit::kStdout);
    EXPECT_FALSE(RtlLoadSnapshot(r.path.c_str()));
    EXPECT_EQ(captured.out(), "Save file " + r.path + r.line + "\n");
    EXPECT_NE(RtlSnapshotFileError(), nullptr);
  }

  frames(5);
  captured.start(testkit::kStdout);
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  const uint16_t saved_at = SceneConsole::scene_frames();
  frames(9);
  ASSERT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(), "");
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);
  // The slot routine of the console core writes and reads the same files.
  frames(3);
  const uint16_t slot_at = SceneConsole::scene_frames();
  captured.start(testkit::kStdout);
  ASSERT_TRUE(RtlSaveLoad(1, 3));
  frames(4);
  ASSERT_TRUE(RtlSaveLoad(0, 3));
  EXPECT_EQ(captured.out(),
            "*** Saving slot 3: saves/save3.sav\n*** Loading slot 3: saves/save3.sav\n");
  EXPECT_EQ(SceneConsole::scene_frames(), slot_at);
}

TEST_F(SnapshotFileTest, AFailedWriteKeepsTheOldFile) {
  const std::string path = dir_.file("save3.sav");
  frames(4);
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  const Bytes old = capture();
  frames(6);
  testkit::CapturedOutput captured(testkit::kStdout);
  {
    testkit::ScopedFileSizeLimit cap(64 * 1024);
    EXPECT_FALSE(RtlSaveSnapshot(path.c_str()));
  }
  EXPECT_EQ(captured.out(), "Failed to write save " + path + ": " + strerror(EFBIG) + "\n");
  EXPECT_STREQ(RtlSnapshotFileError(), strerror(EFBIG));
  EXPECT_EQ(testkit::dir_entries(dir_.path()), std::set<std::string>{"save3.sav"}) << "no temporary file left";
  // The old state is still there and whole.
  const std::string kept_text = testkit::read_text(path);
  const Bytes kept(kept_text.begin(), kept_text.end());
  EXPECT_EQ(snapshot_file_check(kept.data(), kept.size()), nullptr);
  EXPECT_EQ(kept.size(), old.size());
}

// A state the reader would refuse is never written: the old file stays
// byte for byte, and the refusal is said in one line.
TEST_F(SnapshotFileTest, AStateTheReaderWouldRefuseNeverReplacesTheFile) {
  const std::string path = dir_.file("save3.sav");
  frames(4);
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  const std::string old = testkit::read_text(path);
  frames(3);
  // A frame driver whose next frame would start ahead of the processor.
  const FrameDriverPlace place = frame_driver_place();
  frame_driver_set_place({place.resume_pc, place.parked, place.base_clock + 2 * kMasterClocksPerFrame});
  testkit::CapturedOutput captured(testkit::kStdout);
  const bool saved = RtlSaveSnapshot(path.c_str());
  const std::string said = captured.out();
  frame_driver_set_place(place);
  EXPECT_FALSE(saved);
  EXPECT_EQ(said, "Failed to write save " + path +
                      ": the new state would not load (damaged (place in the game)); the old file is kept\n");
  EXPECT_STREQ(RtlSnapshotFileError(), "would not load: damaged (place in the game)");
  EXPECT_EQ(testkit::read_text(path), old);
  EXPECT_EQ(testkit::dir_entries(dir_.path()), std::set<std::string>{"save3.sav"}) << "no temporary file left";

}

// Save states of the older form ("BWSS", naming no image) are read through
// the legacy reader, which checks its own header and checksum and hands the
// contents on as a file of the running image.
TEST_F(SnapshotFileTest, OlderSaveStatesStillLoad) {
  RtlSetSramOwner(kImageA.c_str());
  frames(8);
  const Bytes old = legacy(capture());
  const uint16_t saved_at = SceneConsole::scene_frames();
  frames(10);
  const std::string path = dir_.file("save0.sav");
  ASSERT_TRUE(testkit::write_file(path, old));
  RtlSetSramOwner(kImageB.c_str());
  testkit::CapturedOutput captured(testkit::kStdout);
  ASSERT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(),
            "Save file " + path +
                ": a save state of the older form, which names no cartridge image; loaded as this image's\n");
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);

  // Its own checks come first; then the contents get every check of a file.
  struct Case {
    const char *what;
    std::function<void(Bytes &)> change;
    const char *reason;
  };
  const Case cases[] = {
      {"cut", [](Bytes &b) { b.resize(b.size() / 2); }, "cut short"},
      {"header only", [](Bytes &b) { b.resize(20); }, "cut short"},
      {"another version", [](Bytes &b) { put32(b, 4, 2); }, "made by another version (format 2, this one reads 1)"},
      {"a byte more", [](Bytes &b) { b.push_back(0); }, "damaged (bytes after the end)"},
      {"a bit flipped", [](Bytes &b) { b[b.size() / 2] ^= 1; }, "damaged (checksum)"},
      {"a parked flag of 2", [](Bytes &b) { put32(b, 24, 2); }, "damaged (place in the game)"},
      {"a damaged residue",
       [](Bytes &b) {
         b[b.size() - kRollbackResidueSize] = 'X';
         put32(b, 16, snapshot_crc32(b.data() + kLegacySaveStateHeaderSize, b.size() - kLegacySaveStateHeaderSize));
       },
       "damaged (scheduler state)"},
  };
  frames(3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = old;
    c.change(b);
    const Machine before = machine();
    const char *reason = nullptr;
    bool was_legacy = false;
    EXPECT_FALSE(snapshot_file_load(b.data(), b.size(), &reason, &was_legacy));
    EXPECT_TRUE(was_legacy);
    ASSERT_NE(reason, nullptr);
    EXPECT_STREQ(reason, c.reason);
    EXPECT_TRUE(machine() == before);
  }
}

}  // namespace
