// Widescreen present and the BMP frame dumps: the schedule read from the
// environment, the file format (read back with stb_image) and failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "console/ppu/widescreen_present.h"
#include "support/captured_output.h"
#include "support/file_faults.h"
#include "support/special_files.h"

namespace fs = std::filesystem;

namespace {

// Drives the frame-dump schedule and the BMP writer, then reads the resulting files back. A test
// sets environment variables, turns them into a state with schedule(), passes frame numbers and
// the shared pixel pattern to RtlFrameBmpStep and inspects its own temporary directory. The
// variables must be set before schedule() runs, since that is where the state is filled. They are
// process-wide, so the names listed here are unset both before and after a test.
const char *const kVars[] = {"QUELLFORGE_FRAME_BMP",       "QUELLFORGE_FRAME_BMP_FRAME", "QUELLFORGE_FRAME_BMP_DIR",
                             "QUELLFORGE_FRAME_BMP_START", "QUELLFORGE_FRAME_BMP_END",   "QUELLFORGE_FRAME_BMP_STEP"};

class FrameBmp : public ::testing::Test {
 protected:
  static constexpr int kW = 5, kH = 3;
  void SetUp() override {
    for (const char *v : kVars) unsetenv(v);
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/frame_bmp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    pixels.resize(kW * kH * 4);
    // 7 shares no factor with 256, so the 60 bytes are all different and a swapped channel, column
    // or row shows up in a comparison.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i * 7 + 1);
  }
  void TearDown() override {
    for (const char *v : kVars) unsetenv(v);
    fs::remove_all(dir);
  }
  RtlFrameBmpState schedule() {
    RtlFrameBmpState st;
    RtlFrameBmpReadEnv(&st);
    return st;
  }
  // A file that cannot be opened yields an empty vector, so callers check the size or existence
  // before indexing.
  std::vector<uint8_t> bytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // The top byte is cast before the shift because as a promoted int a value of 128 or more would
  // move into the sign bit.
  static uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
  std::string dir;
  std::vector<uint8_t> pixels;
};

TEST_F(FrameBmp, NumberedFilesAreReadableBitmaps) {
  setenv("QUELLFORGE_FRAME_BMP_DIR", (dir + "/out").c_str(), 1);
  setenv("QUELLFORGE_FRAME_BMP_START", "7", 1);
  setenv("QUELLFORGE_FRAME_BMP_STEP", "10", 1);
  setenv("QUELLFORGE_FRAME_BMP_END", "30", 1);
  fs::create_directory(dir + "/out");
  RtlFrameBmpState st = schedule();
  // START 7 and STEP 10 make 7, 17 and 27 due; 37 lies past END 30. The result counts failed
  // dumps, so it is 0 on frames that write nothing as well.
  for (int frame = 0; frame <= 40; frame++) EXPECT_EQ(RtlFrameBmpStep(&st, frame, pixels.data(), kW, kH), 0);
  EXPECT_EQ(testkit::dir_entries(dir + "/out"),
            (std::set<std::string>{"frame_000007.bmp", "frame_000017.bmp", "frame_000027.bmp"}));

  const std::vector<uint8_t> b = bytes(dir + "/out/frame_000007.bmp");
  // 54 header bytes plus 5 * 3 * 4 pixel bytes make 114.
  ASSERT_EQ(b.size(), 54u + kW * kH * 4);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(&b[2]), b.size());
  EXPECT_EQ(le32(&b[10]), 54u);
  EXPECT_EQ(le32(&b[18]), (uint32_t)kW);
  // A negative height marks the rows as stored top to bottom, the same order as the pixel buffer.
  EXPECT_EQ((int32_t)le32(&b[22]), -kH);
  EXPECT_EQ(b[28], 32);
  int w = 0, h = 0, n = 0;
  stbi_uc *img = stbi_load((dir + "/out/frame_000007.bmp").c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  for (int i = 0; i < kW * kH; i++) {
    // The buffer holds blue first while stb_image returns red first, hence the crossed indices 0
    // and 2. The fourth byte is not compared.
    ASSERT_EQ(img[4 * i + 0], pixels[4 * i + 2]) << i;  // red
    ASSERT_EQ(img[4 * i + 1], pixels[4 * i + 1]) << i;
    ASSERT_EQ(img[4 * i + 2], pixels[4 * i + 0]) << i;  // blue
  }
  stbi_image_free(img);
}

TEST_F(FrameBmp, AJumpingCounterFillsEveryScheduledNumber) {
  setenv("QUELLFORGE_FRAME_BMP_DIR", dir.c_str(), 1);
  setenv("QUELLFORGE_FRAME_BMP_STEP", "2", 1);
  RtlFrameBmpState st = schedule();
  // START is unset and defaults to 0. Jumping straight to frame 5 makes 0, 2 and 4 due in one
  // call, and the next due number becomes 6.
  EXPECT_EQ(RtlFrameBmpStep(&st, 5, pixels.data(), kW, kH), 0);
  EXPECT_EQ(testkit::dir_entries(dir),
            (std::set<std::string>{"frame_000000.bmp", "frame_000002.bmp", "frame_000004.bmp"}));
  EXPECT_EQ(st.dump_dir_next, 6);
}

TEST_F(FrameBmp, ScheduleFromTheEnvironment) {
  struct Case {
    const char *start, *step;
    int64_t next, step_out;
  };
  // A step of 0 or below falls back to 60, while a negative start is kept as given.
  const Case cases[] = {{nullptr, nullptr, 0, 60}, {"3", "0", 3, 60}, {"3", "-5", 3, 60}, {"-1", "5", -1, 5},
                        {"", "", 0, 60}};
  for (const Case &c : cases) {
    // The directory has to be present in each round, or START and STEP would not be read.
    setenv("QUELLFORGE_FRAME_BMP_DIR", dir.c_str(), 1);
    if (c.start) setenv("QUELLFORGE_FRAME_BMP_START", c.start, 1);
    else unsetenv("QUELLFORGE_FRAME_BMP_START");
    if (c.step) setenv("QUELLFORGE_FRAME_BMP_STEP", c.step, 1);
    else unsetenv("QUELLFORGE_FRAME_BMP_STEP");
    RtlFrameBmpState st = schedule();
    EXPECT_EQ(st.dump_dir_next, c.next) << (c.start ? c.start : "-");
    EXPECT_EQ(st.dump_dir_step, c.step_out) << (c.step ? c.step : "-");
  }
  // START -1: no numbered file is ever written.
  setenv("QUELLFORGE_FRAME_BMP_START", "-1", 1);
  RtlFrameBmpState st = schedule();
  for (int f = 0; f < 100; f++) RtlFrameBmpStep(&st, f, pixels.data(), kW, kH);
  EXPECT_TRUE(testkit::dir_entries(dir).empty());
  // The companions are read only with a directory.
  unsetenv("QUELLFORGE_FRAME_BMP_DIR");
  setenv("QUELLFORGE_FRAME_BMP_STEP", "9", 1);
  // The 9 is ignored and the default of 60 remains.
  EXPECT_EQ(schedule().dump_dir_step, 60);
}

TEST_F(FrameBmp, SingleFileEverySixtiethPresent) {
  const std::string path = dir + "/shot.bmp";
  setenv("QUELLFORGE_FRAME_BMP", path.c_str(), 1);
  RtlFrameBmpState st = schedule();
  // These are 59 calls. Frame 1020 is a multiple of 60 and still writes nothing, so the period
  // counts calls and not frame numbers.
  for (int i = 1; i < 60; i++) RtlFrameBmpStep(&st, 1000 + i, pixels.data(), kW, kH);
  EXPECT_FALSE(fs::exists(path));
  RtlFrameBmpStep(&st, 1060, pixels.data(), kW, kH);
  ASSERT_TRUE(fs::exists(path));
  // This byte lands at file offset 54, right behind the header, and so tells which dump the file
  // holds.
  pixels[0] = 0xAB;
  for (int i = 61; i < 120; i++) RtlFrameBmpStep(&st, 1000 + i, pixels.data(), kW, kH);
  EXPECT_NE(bytes(path)[54], 0xAB);
  // The 120th call is the second one due and replaces the file.
  RtlFrameBmpStep(&st, 1120, pixels.data(), kW, kH);
  EXPECT_EQ(bytes(path)[54], 0xAB);
}

TEST_F(FrameBmp, TargetFrameWritesOnce) {
  const std::string path = dir + "/shot.bmp";
  setenv("QUELLFORGE_FRAME_BMP", path.c_str(), 1);
  setenv("QUELLFORGE_FRAME_BMP_FRAME", "0", 1);
  RtlFrameBmpState st = schedule();
  RtlFrameBmpStep(&st, 0, pixels.data(), kW, kH);
  ASSERT_TRUE(fs::exists(path));
  // Removing the file makes a second write visible. The loop below passes the 60th, 120th and
  // 180th calls, so a target frame also switches the periodic dump off.
  fs::remove(path);
  for (int f = 1; f < 200; f++) RtlFrameBmpStep(&st, f, pixels.data(), kW, kH);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FrameBmp, FailedDumpsAreReportedAndTheScheduleMovesOn) {
  setenv("QUELLFORGE_FRAME_BMP_DIR", (dir + "/missing").c_str(), 1);
  setenv("QUELLFORGE_FRAME_BMP_STEP", "1", 1);
  RtlFrameBmpState st = schedule();
  testkit::CapturedOutput captured(testkit::kStderr);
  // With step 1 both numbers up to frame 1 are due, and each fails because the directory does not
  // exist.
  EXPECT_EQ(RtlFrameBmpStep(&st, 1, pixels.data(), kW, kH), 2);  // frames 0 and 1
  const std::string err = captured.err();
  EXPECT_NE(err.find("[frame_bmp] cannot write " + dir + "/missing/frame_000000.bmp"), std::string::npos) << err;
  // The same frame again gives 0: failed numbers are skipped, not retried.
  EXPECT_EQ(RtlFrameBmpStep(&st, 1, pixels.data(), kW, kH), 0);
  EXPECT_EQ(st.dump_dir_next, 2);
}

TEST_F(FrameBmp, AFailedRewriteKeepsThePreviousFile) {
  const std::string path = dir + "/shot.bmp";
  ASSERT_TRUE(RtlFrameBmpWrite(path.c_str(), pixels.data(), kW, kH));
  const std::vector<uint8_t> before = bytes(path);
  std::vector<uint8_t> big(64 * 64 * 4, 0x5A);
  {
    // The 114-byte file was written before the limit applied; the 64 x 64 image needs 16438 bytes
    // and is cut off at 1000.
    testkit::ScopedFileSizeLimit cap(1000);
    EXPECT_FALSE(RtlFrameBmpWrite(path.c_str(), big.data(), 64, 64));
  }
  EXPECT_EQ(bytes(path), before);
  EXPECT_EQ(testkit::dir_entries(dir), (std::set<std::string>{"shot.bmp"}));  // no temporary left
  EXPECT_FALSE(RtlFrameBmpWrite("", pixels.data(), kW, kH));
  EXPECT_FALSE(RtlFrameBmpWrite(path.c_str(), pixels.data(), 0, kH));
}

// The old fixed temporary name "<path>.tmp" is nobody's: a link there keeps
// its target's bytes and a FIFO there never makes the dump wait.
TEST_F(FrameBmp, APlantedTemporaryNameIsNeverOpened) {
  const std::string path = dir + "/shot.bmp", victim = dir + "/victim";
  { std::ofstream(victim) << "victim bytes"; }
  // The second round also finds shot.bmp from the first, so it covers replacing an existing dump.
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    SKIP_UNLESS_MADE(fifo ? testkit::make_fifo(path + ".tmp") : testkit::make_link(victim, path + ".tmp"),
                     fifo ? "a FIFO" : "a symbolic link");
    ASSERT_TRUE(RtlFrameBmpWrite(path.c_str(), pixels.data(), kW, kH));
    EXPECT_EQ(bytes(path).size(), 54u + kW * kH * 4);
    EXPECT_EQ(bytes(victim), std::vector<uint8_t>({'v', 'i', 'c', 't', 'i', 'm', ' ', 'b', 'y', 't', 'e', 's'}));
    // The planted entry must still be there with its type unchanged, neither replaced nor cleaned
    // up.
    EXPECT_TRUE(fifo ? testkit::is_fifo(path + ".tmp") : testkit::is_link(path + ".tmp"));
    EXPECT_EQ(testkit::dir_entries(dir), (std::set<std::string>{"shot.bmp", "shot.bmp.tmp", "victim"}));
    // Removes the link itself, not its target, and frees the name for the FIFO round.
    fs::remove(path + ".tmp");
  }
}

TEST_F(FrameBmp, PresentCopiesRowsToThePitch) {
  // A row has 20 bytes but the pitch is 32, so bytes 20 to 31 of each row must keep the 0xEE fill.
  std::vector<uint8_t> dst(3 * 32, 0xEE);
  EXPECT_EQ(RtlWidescreenPresent(dst.data(), 32, pixels.data(), kW, kH), 0);
  for (int y = 0; y < kH; y++) {
    for (int i = 0; i < kW * 4; i++) ASSERT_EQ(dst[y * 32 + i], pixels[y * kW * 4 + i]) << y << " " << i;
    for (int i = kW * 4; i < 32; i++) ASSERT_EQ(dst[y * 32 + i], 0xEE);
  }
}

}  // namespace
