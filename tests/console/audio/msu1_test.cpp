// MSU-1: switching on through QUELLFORGE_MSU1, the registers (status, data
// port, identification, track selection), the track mixer with its loop
// point and resampling, pack folders, and damaged or missing files.
#include "console/audio/msu1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/audio/audio_resample.h"
#include "console/audio/msu1_internal.h"
#include "runtime/cpu_bus.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/special_files.h"

namespace {

// Frames left = base + i, right = -(base + i).
std::vector<uint8_t> frames_bytes(int count, int base = 1) {
  std::vector<uint8_t> b;
  for (int i = 0; i < count; i++) {
    int16_t l = (int16_t)(base + i), r = (int16_t)-(base + i);
    // Samples are 16-bit little-endian, left before right, four bytes a frame. The default base of
    // 1 keeps 0 out of short tracks, so a zero in the output means silence.
    b.insert(b.end(), {(uint8_t)l, (uint8_t)(l >> 8), (uint8_t)r, (uint8_t)(r >> 8)});
  }
  return b;
}

// A track file starts with the letters MSU1 and a 32-bit little-endian loop point counted in
// frames, not bytes. The samples follow at offset 8.
std::vector<uint8_t> with_header(uint32_t loop, const std::vector<uint8_t> &body) {
  std::vector<uint8_t> b(8 + body.size());
  const uint8_t head[8] = {'M', 'S', 'U', '1', (uint8_t)loop, (uint8_t)(loop >> 8), (uint8_t)(loop >> 16),
                           (uint8_t)(loop >> 24)};
  std::copy(head, head + 8, b.begin());
  std::copy(body.begin(), body.end(), b.begin() + 8);
  return b;
}

// The unit is a process-wide object configured from the environment, so the fixture starts it for
// each test with a pack in a fresh temporary folder and switches it off afterwards.
class Msu1Test : public ::testing::Test {
 protected:
  void SetUp() override { saved_rate_ = RtlAudioOutputRate(); }
  void TearDown() override {
    // The variable has to go before the unit is initialised again, since that call reads it. In
    // the other order the unit would stay on for the next test.
    unsetenv("QUELLFORGE_MSU1");
    msu1_init();
    RtlSetAudioOutputRate((int)saved_rate_);
  }

  // Starts the unit with QUELLFORGE_MSU1 = value; returns what it printed.
  std::string start(const std::string &value) {
    setenv("QUELLFORGE_MSU1", value.c_str(), 1);
    // The capture must exist before the call below, which prints its message while starting.
    testkit::CapturedOutput captured(testkit::kStdout);
    msu1_init();
    return captured.out();
  }

  std::string base() const { return dir.file("pack"); }
  void track(int n, const std::vector<uint8_t> &bytes) {
    // Tracks are named after the base, a dash and the number. The assertion only leaves this
    // helper, so a failed write does not end the calling test.
    ASSERT_TRUE(testkit::write_file(base() + "-" + std::to_string(n) + ".pcm", bytes));
  }

  void select(uint16_t n) {
    // The low byte goes first, because the write of the high byte at $2005 is what selects the
    // track.
    msu1_write(0x2004, (uint8_t)n);
    msu1_write(0x2005, (uint8_t)(n >> 8));
  }
  // The bits these tests use are 0x01 for the revision, 0x08 for a missing track, 0x10 for playing
  // and 0x20 for repeat.
  uint8_t status() { return msu1_read(0x2000); }

  // Mixes frames into silence; interleaved left, right.
  std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(2 * (size_t)frames, 0);
    msu1_mix(out.data(), frames);
    return out;
  }

  testkit::TempDir dir;
  double saved_rate_ = 0;
};

TEST_F(Msu1Test, OffOrAwaitingTheRomPathLeavesTheRegistersAlone) {
  unsetenv("QUELLFORGE_MSU1");
  testkit::CapturedOutput captured(testkit::kStdout);
  msu1_init();
  EXPECT_EQ(captured.out(), "");
  EXPECT_FALSE(msu1_enabled());

  EXPECT_EQ(start("AUTO"), "[MSU-1] enabled: base='(awaiting ROM path)'\n");
  // Two different questions: the state records that the unit was asked for, while msu1_enabled()
  // stays false until there is a base to open files from.
  EXPECT_TRUE(msu1_state().enabled);
  EXPECT_FALSE(msu1_enabled());
  EXPECT_EQ(msu1_read(0x2002), 0);
  EXPECT_EQ(ReadRegOpenBus(0x2002, 0x5C), 0x5C) << "the bus answers open bus as without MSU-1";

  // The words that ask for the ROM's own path are matched without regard to case.
  for (const char *v : {"1", "on", "TRUE", "Auto"}) {
    start(v);
    EXPECT_TRUE(msu1_state().awaiting_rom) << v;
  }
}

TEST_F(Msu1Test, RomPathSuppliesTheBaseWithoutItsExtension) {
  // The extension is cut at the last dot, but only if that dot is in the file name. The dot in the
  // folder v1.2 stays, with either kind of slash, and a.b.smc loses only its final part.
  struct Case {
    const char *rom;
    const char *base;
  } cases[] = {
      {"/games/Brindle.sfc", "/games/Brindle"},
      {"/games/v1.2/Brindle", "/games/v1.2/Brindle"},
      {"C:\\v1.2\\Brindle", "C:\\v1.2\\Brindle"},
      {"a.b.smc", "a.b"},
  };
  for (const Case &c : cases) {
    start("auto");
    // An empty path is not taken as the first one; the unit goes on waiting.
    msu1_set_rom_path("");
    EXPECT_FALSE(msu1_enabled());
    msu1_set_rom_path(c.rom);
    EXPECT_TRUE(msu1_enabled()) << c.rom;
    EXPECT_STREQ(msu1_state().base, c.base);
    msu1_set_rom_path("/other.sfc");  // only the first path counts
    EXPECT_STREQ(msu1_state().base, c.base);
  }
  start(base());
  msu1_set_rom_path("/games/x.sfc");
  EXPECT_STREQ(msu1_state().base, base().c_str()) << "an explicit base stays";
}

TEST_F(Msu1Test, StatusAndIdentification) {
  EXPECT_EQ(start(base()), "[MSU-1] enabled: base='" + base() + "'\n");
  ASSERT_TRUE(msu1_enabled());
  EXPECT_EQ(status(), 0x01);
  std::string id;
  // Six registers, one letter each. The letter M is the third and so sits at $2004, which the read
  // through the bus below relies on.
  for (uint16_t a = 0x2002; a <= 0x2007; a++) id += (char)msu1_read(a);
  EXPECT_EQ(id, "S-MSU1");
  EXPECT_EQ(ReadRegOpenBus(0x2004, 0x00), 'M') << "the bus reaches the unit";
}

// Tracks and the data file are read with the audio lock held: anything that
// is not a regular file (a FIFO would block, a device never ends) counts as
// missing.
TEST_F(Msu1Test, OnlyRegularFilesAreOpened) {
  start(base());
  SKIP_UNLESS_MADE(testkit::make_fifo(base() + "-3.pcm"), "a FIFO");
  ASSERT_TRUE(testkit::make_fifo(base() + ".msu"));
  select(3);
  EXPECT_EQ(status(), 0x01 | 0x08) << "a FIFO track is no track";
  // The play bit is ignored when the selected track could not be opened.
  msu1_write(0x2007, 0x01);
  EXPECT_EQ(status() & 0x10, 0);
  EXPECT_EQ(msu1_read(0x2001), 0) << "a FIFO data file reads as none";
  // Where the device cannot be created, this half is left out and the FIFO checks still count.
  if (testkit::make_zero_device(base() + "-4.pcm")) {
    select(4);
    EXPECT_EQ(status(), 0x01 | 0x08) << "nor is a device";
  }
}

TEST_F(Msu1Test, MissingTrackSetsTheErrorAndNeverPlays) {
  start(base());
  select(7);
  EXPECT_EQ(status(), 0x01 | 0x08);
  // 0x03 asks for play and repeat together, and the two bits are handled separately.
  msu1_write(0x2007, 0x03);
  EXPECT_EQ(status(), 0x01 | 0x08 | 0x20) << "repeat is kept, playing is not";
  // Selecting a track that exists clears the error.
  track(8, frames_bytes(10));
  select(8);
  msu1_write(0x2007, 0x01);
  // Writing 0x01 also drops the repeat flag that was kept from the missing track.
  EXPECT_EQ(status(), 0x01 | 0x10);
}

TEST_F(Msu1Test, RepeatContinuesFromTheLoopPoint) {
  RtlSetAudioOutputRate(44100);  // one track frame per output frame
  // Frame i holds i + 1. Output frame 150 is therefore track frame 100 with value 101, and the
  // section of 50 frames then repeats.
  track(1, with_header(100, frames_bytes(150)));
  start(base());
  select(1);
  msu1_write(0x2007, 0x03);
  std::vector<int16_t> out = mix(160);
  EXPECT_EQ(out[2 * 0], 1);
  EXPECT_EQ(out[2 * 0 + 1], -1);
  EXPECT_EQ(out[2 * 149], 150);
  EXPECT_EQ(out[2 * 150], 101) << "frame 100 follows the last frame";
  EXPECT_EQ(out[2 * 159], 110);
  EXPECT_EQ(status() & 0x10, 0x10);
  // Across blocks the position carries on.
  out = mix(5);
  EXPECT_EQ(out[0], 111);
}

TEST_F(Msu1Test, WithoutRepeatPlaybackStopsAtTheEnd) {
  RtlSetAudioOutputRate(44100);
  // The loop point lies beyond the 50 frames, which does not matter because it is not used without
  // repeat.
  track(2, with_header(100, frames_bytes(50)));
  start(base());
  select(2);
  msu1_write(0x2007, 0x01);
  std::vector<int16_t> out = mix(60);
  EXPECT_EQ(out[2 * 49], 50);
  EXPECT_EQ(out[2 * 50], 0);
  EXPECT_EQ(out[2 * 59 + 1], 0);
  EXPECT_EQ(status() & 0x10, 0) << "status bit 4 clears";
  // Later blocks stay silent too: the track does not start again by itself.
  std::vector<int16_t> more = mix(10);
  EXPECT_EQ(more, std::vector<int16_t>(20, 0));
}

TEST_F(Msu1Test, VolumeResamplingAndClamping) {
  track(1, frames_bytes(400, 1000));  // no header: frames from offset 0
  start(base());
  select(1);
  // No volume has been written yet, so the exact values below also show that the unit starts at
  // full volume.
  msu1_write(0x2007, 0x01);

  // Four output frames move the track on by eight, so the next part starts at frame 8, value 1008.
  RtlSetAudioOutputRate(22050);  // two track frames per output frame
  std::vector<int16_t> out = mix(4);
  EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6]}), (std::vector<int16_t>{1000, 1002, 1004, 1006}));

  // Three steps of a half lead from position 8 to 9.5, which is where the volume check begins.
  RtlSetAudioOutputRate(88200);  // half a frame: halfway values, truncated
  out = mix(3);
  EXPECT_EQ(out[0], 1008);
  EXPECT_EQ(out[1], -1008);
  EXPECT_EQ(out[2], 1008);  // 1008 + 0.5 truncates
  EXPECT_EQ(out[3], -1008);  // -1008.5 truncates towards zero
  EXPECT_EQ(out[4], 1009);

  RtlSetAudioOutputRate(44100);
  msu1_write(0x2006, 128);
  out = mix(1);
  EXPECT_EQ(out[0], 1009 * 128 / 255);  // halfway between 1009 and 1010
  EXPECT_EQ(out[1], -(1009 * 128 / 255));

  msu1_write(0x2006, 0);
  // One frame at volume 128 brought the position to 10.5. These ten silent ones take it to 20.5,
  // whose value 1020.5 truncates to the 1020 expected below.
  out = mix(10);
  EXPECT_EQ(out, std::vector<int16_t>(20, 0)) << "volume 0 mixes nothing";
  msu1_write(0x2006, 255);
  out = mix(1);
  EXPECT_EQ(out[0], 1020) << "but the track advanced";

  // The track adds 1021 to the left and takes it from the right, so both sums pass the 16-bit
  // limits and are clamped.
  std::vector<int16_t> loud = {32000, -32000};
  msu1_mix(loud.data(), 1);
  EXPECT_EQ(loud[0], 32767);
  EXPECT_EQ(loud[1], -32768);
}

TEST_F(Msu1Test, DamagedTracksEndPlaybackQuietly) {
  RtlSetAudioOutputRate(44100);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    bool repeat;       // the loop seek is tried too
    int frames_heard;  // leading frames that sound before silence
  };
  // Two stray bytes after three whole frames are half a frame, which must not be played.
  std::vector<uint8_t> odd = frames_bytes(3);
  odd.push_back(0x55);
  odd.push_back(0x66);
  // The largest loop point checks the offset arithmetic: 0xFFFFFFFF × 4 + 8 cut to 32 bits is 4,
  // inside the file, and playback would go on instead of stopping after four frames. The odd track
  // with repeat gives 3 + 3 frames and stops at its second end within the block. Text other than
  // MSU1 is sample data, here two frames.
  const Case cases[] = {
      {"shorter than a header", {'M', 'S', 'U'}, true, 0},
      {"header only", with_header(0, {}), true, 0},
      {"partial last frame", odd, false, 3},
      {"partial last frame, looped once in the block", odd, true, 6},
      {"loop point past the end", with_header(1000, frames_bytes(4)), true, 4},
      {"largest loop point", with_header(0xFFFFFFFFu, frames_bytes(4)), true, 4},
      {"header-like text that is not one", {'M', 'S', 'U', '2', 1, 0, 0xFF, 0xFF}, false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    track(3, c.bytes);
    start(base());
    select(3);
    msu1_write(0x2007, c.repeat ? 0x03 : 0x01);
    std::vector<int16_t> out = mix(20);
    // Only left samples are counted, and each case keeps them nonzero in its whole frames, so the
    // first zero marks the end.
    int heard = 0;
    while (heard < 20 && out[2 * heard] != 0) heard++;
    EXPECT_EQ(heard, c.frames_heard);
    for (int i = heard; i < 20; i++) ASSERT_EQ(out[2 * i], 0) << i;
    EXPECT_EQ(status() & 0x10, 0);
  }
}

TEST_F(Msu1Test, DataPortReadsAndSeeks) {
  // Each byte is its offset plus 10, so a read shows the position it came from.
  ASSERT_TRUE(testkit::write_file(base() + ".msu", {10, 11, 12, 13, 14, 15}));
  start(base());
  EXPECT_EQ(msu1_read(0x2001), 10);
  EXPECT_EQ(msu1_read(0x2001), 11);
  // Seek address bytes go to $2000-$2003, the seek happens at $2003.
  msu1_write(0x2000, 4);
  msu1_write(0x2001, 0);
  msu1_write(0x2002, 0);
  msu1_write(0x2003, 0);
  EXPECT_EQ(msu1_read(0x2001), 14);
  EXPECT_EQ(msu1_read(0x2001), 15);
  EXPECT_EQ(msu1_read(0x2001), 0) << "end of file";
  msu1_write(0x2000, 0xFF);
  // With 0x7F as its top byte the address is at least 0x7F000000, and the read gives 0 as at the
  // end of the file.
  msu1_write(0x2003, 0x7F);  // far past the end
  EXPECT_EQ(msu1_read(0x2001), 0);
}

TEST_F(Msu1Test, MissingDataFileIsNotRetried) {
  start(base());
  EXPECT_EQ(msu1_read(0x2001), 0);
  ASSERT_TRUE(testkit::write_file(base() + ".msu", {42}));
  EXPECT_EQ(msu1_read(0x2001), 0);
  // Even a seek does not look for the file again; the first failed read settles it.
  msu1_write(0x2003, 0);
  EXPECT_EQ(msu1_read(0x2001), 0);
}

TEST_F(Msu1Test, PackFolderResolvesToItsMostCommonPrefix) {
  for (const char *name : {"a-1.pcm", "a-2.pcm", "b-1.pcm", "readme.txt", "x1.pcm", "c-.pcm", "a-x.pcm"})
    ASSERT_TRUE(testkit::write_file(dir.file(name), {0}));
  // Only names of the form prefix, dash, number and .pcm count, which leaves two for a and one for
  // b. The slash at the end of the path is not doubled in the base.
  std::string out = start(dir.path() + "/");
  EXPECT_EQ(out, "[MSU-1] pack base auto-detected: " + dir.path() + "/a (2 tracks)\n[MSU-1] enabled: base='" +
                     dir.path() + "/a'\n");
  EXPECT_STREQ(msu1_state().base, (dir.path() + "/a").c_str());
}

TEST_F(Msu1Test, PackFolderTiesAndCaseOfTheExtension) {
  // Two tracks for each prefix, written with zed first so that the order of creation does not
  // favour the expected answer.
  for (const char *name : {"zed-1.PCM", "alpha-10.pcm", "alpha-2.Pcm", "zed-02.pcm"})
    ASSERT_TRUE(testkit::write_file(dir.file(name), {0}));
  start(dir.path());
  EXPECT_STREQ(msu1_state().base, (dir.path() + "/alpha").c_str()) << "a tie goes to the first in name order";
}

TEST_F(Msu1Test, FolderWithoutTracksStaysTheBase) {
  ASSERT_TRUE(testkit::write_file(dir.file("notes.txt"), {0}));
  // With nothing to detect, the folder path itself is the base and no detection line is printed.
  EXPECT_EQ(start(dir.path()), "[MSU-1] enabled: base='" + dir.path() + "'\n");
  EXPECT_STREQ(msu1_state().base, dir.path().c_str());
}

}  // namespace
