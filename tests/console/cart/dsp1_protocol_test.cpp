// Host protocol of the firmware-free DSP-1: handshake bits, result delays,
// the same-time rule, raster continuation, stopping, resynchronisation and
// snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/cart/dsp1.h"
#include "console/saveload.h"
#include "support/captured_output.h"
#include "support/dsp1_host.h"

namespace {

using testkit::Dsp1Host;
using testkit::Dsp1Ptr;

// One DSP cycle is about 2.83 master clocks and clocks_for rounds up: 2 cycles need 5.65 clocks,
// so it gives 6, while 5 clocks hold only 1.77 cycles. Tests that step to just before a deadline
// rely on this rounding and on a chip that starts with no clocks left over.
constexpr uint64_t kMasterHz = 21477272;
constexpr uint64_t kDspHz = 7600000;

// Master clocks that give at least n DSP cycles from a zero remainder.
uint64_t clocks_for(uint64_t n) { return (n * kMasterHz + kDspHz - 1) / kDspHz; }

// Word order is that of the $02 set-up: centre x, y, z, distance, screen distance, turn, tilt. The
// tilt of 0x2800 is inside the accepted range of plus or minus 0x3800, so this set-up succeeds and
// leaves a valid view.
const std::vector<int16_t> kView = {0x0800, 0x0C00, 0, 0x0180, 0x0100, 0x1000, 0x2800};

// Runs the maths engine directly, without handshake or delays, to give the words the host protocol
// must deliver. The view lives in st, so $02 has to go through the same st before $06 or $0A. The
// buffer holds seven words, the length of the longest command used here, and a longer list would
// overrun it.
std::vector<int16_t> reference(Dsp1HleState *st, uint8_t cmd, const std::vector<int16_t> &in) {
  int16_t buf[7] = {};
  std::copy(in.begin(), in.end(), buf);
  int16_t out[4];
  int n = 0;
  EXPECT_TRUE(dsp1_hle_execute_state(st, cmd, buf, static_cast<int>(in.size()), out, 4, &n));
  return std::vector<int16_t>(out, out + n);
}

// Each test gets a fresh chip running the firmware-free engine, and a host that drives it through
// its registers. Tests look at dsp()->hle directly where the registers cannot show the state, for
// example the cycles still to wait.
class Dsp1Protocol : public ::testing::Test {
 protected:
  void SetUp() override {
    dsp_ = testkit::make_hle_dsp1();
    host_ = std::make_unique<Dsp1Host>(dsp_.get());
  }
  Dsp1 *dsp() { return dsp_.get(); }
  Dsp1Host &host() { return *host_; }
  // Owns the chip, while host_ is given only its raw pointer. Members are destroyed in reverse
  // order, so declaring this one first keeps the chip alive until the host is gone.
  Dsp1Ptr dsp_;
  std::unique_ptr<Dsp1Host> host_;
};

// The temporary working directory and the cleared variable keep an image on the developer's
// machine from changing the outcome. The chip comes from dsp1_create because the firmware search
// itself is under test.
TEST(Dsp1Startup, WithoutFirmwareTheEngineServesAtOnce) {
  testkit::TempDir dir;
  testkit::ScopedCwd cwd(dir.path());
  testkit::ScopedEnv env("QUELLFORGE_DSP1_ROM", nullptr);
  Dsp1Ptr d(dsp1_create());
  ASSERT_NE(d, nullptr);
  testkit::CapturedOutput captured(testkit::kStderr);
  // Zero here means that no firmware was loaded, not that the chip is unusable: the engine is
  // active straight afterwards. Callers have to ask dsp1_hle_active to tell the difference.
  EXPECT_EQ(dsp1_load_firmware(d.get(), nullptr), 0);
  EXPECT_EQ(captured.err(),
            "[dsp1] no firmware found; using firmware-free HLE. Unverified commands stop "
            "execution and request firmware.\n");
  EXPECT_EQ(dsp1_hle_active(d.get()), 1);
  EXPECT_EQ(dsp1_firmware_loaded(d.get()), 0);
  // 0x84 is the idle status: 0x80 is RQM (ready) and 0x04 is DRC (8-bit transfers). 0x10, seen
  // between the two bytes of a word, is DRS.
  EXPECT_EQ(dsp1_read(d.get(), 1), 0x84);
}

TEST(Dsp1Startup, NullRecordIsIgnoredEverywhere) {
  dsp1_destroy(nullptr);
  dsp1_reset(nullptr);
  dsp1_sync(nullptr, 100);
  dsp1_write(nullptr, 0, 1);
  // A missing chip reads as 0 and not as the idle 0x84, so a host polling for RQM never sees it as
  // ready.
  EXPECT_EQ(dsp1_read(nullptr, 1), 0);
  EXPECT_EQ(dsp1_load_firmware(nullptr, nullptr), 0);
  EXPECT_EQ(dsp1_hle_failed(nullptr), 0);
  EXPECT_EQ(dsp1_command_count(nullptr, 2), 0u);
  dsp1_saveload(nullptr, nullptr);
}

TEST_F(Dsp1Protocol, CommandAndParameterHandshake) {
  host().write(0x02);
  EXPECT_EQ(host().sr(), 0x00);  // 16-bit transfers, waiting
  host().advance(clocks_for(2) - 1);
  EXPECT_EQ(host().sr(), 0x00);
  host().advance(1);
  EXPECT_EQ(host().sr(), 0x80);
  // First byte of a word: DRS up, RQM stays; second: both down.
  host().write(0x34);
  EXPECT_EQ(host().sr(), 0x90);
  host().write(0x12);
  EXPECT_EQ(host().sr(), 0x00);
  // The low byte comes first, so 0x34 then 0x12 make 0x1234. The word is stored as soon as its
  // second byte arrives, long before all seven are in.
  EXPECT_EQ(dsp()->hle.inputs[0], 0x1234);
  // SR writes are ignored and not counted.
  uint64_t writes = dsp1_host_writes(dsp());
  dsp1_write(dsp(), 1, 0xFF);
  EXPECT_EQ(dsp1_host_writes(dsp()), writes);
  EXPECT_EQ(host().sr(), 0x00);
  // The count goes up with the command byte itself: only one of the seven parameter words has been
  // sent by now.
  EXPECT_EQ(dsp1_command_count(dsp(), 0x02), 1u);
}

TEST_F(Dsp1Protocol, ResultBytesComeLowFirstWithDrsBetween) {
  // The operands are fractions of 0x8000: 0.5 * 0.5 = 0.25, which is 0x2000 and reads as 0x00 then
  // 0x20. The last argument is the number of result words to fetch, so 0 leaves them in the chip
  // for the test to read byte by byte.
  host().command(0x00, {0x4000, 0x4000}, 0);
  ASSERT_TRUE(host().wait_ready());
  EXPECT_EQ(host().sr(), 0x80);
  EXPECT_EQ(host().read(), 0x00);
  EXPECT_EQ(host().sr(), 0x90);
  EXPECT_EQ(host().read(), 0x20);
  // Last result byte: back to 8-bit transfers, ready after 3 cycles.
  EXPECT_EQ(host().sr(), 0x04);
  ASSERT_TRUE(host().wait_ready());
  EXPECT_EQ(host().sr(), 0x84);
  EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
}

TEST_F(Dsp1Protocol, ReadingWhileParametersAreExpectedChangesNothing) {
  host().write(0x00);
  ASSERT_TRUE(host().wait_ready());
  host().write(0x11);
  uint8_t sr = host().sr();
  EXPECT_EQ(host().read(), 0);
  EXPECT_EQ(host().read(), 0);
  EXPECT_EQ(host().sr(), sr);
  // Positions count bytes, not words. Had a read moved this one, the 0x22 below would not have
  // become the high byte of the first word.
  EXPECT_EQ(dsp()->hle.input_pos, 1);
  host().write(0x22);
  EXPECT_EQ(dsp()->hle.inputs[0], 0x2211);
}

TEST_F(Dsp1Protocol, PollingWithoutTimeStillMovesTheChipOn) {
  // $10 leaves 40 cycles of delay; every DR access at the same master time
  // as the previous one takes 6 off, the seventh brings the result.
  host().command(0x10, {0x6000, 0}, 0);
  // Setting up the wait took no master time after the last parameter, so the full delay is still
  // there. Six reads take off 36 and leave 4; the seventh covers those 4, stops at 0 instead of
  // wrapping, and returns a byte in the same access.
  EXPECT_EQ(dsp()->hle.busy, 40u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(host().read(), 0) << i;
  EXPECT_EQ(dsp()->hle.busy, 4u);
  EXPECT_EQ(host().sr() & 0x80, 0);
  // 0x6000 is 0.75, whose inverse 1.3333 is kept as 0.6667 times a power of two: 0.6667 * 32768
  // rounds to 21846.
  EXPECT_EQ(host().read(), 0x56);  // 21846 = $5556
  EXPECT_EQ(dsp()->hle.busy, 0u);
  EXPECT_EQ(host().read(), 0x55);
  // Time passing between accesses does not count as polling.
  host().advance(1);
  EXPECT_EQ(host().read(), 0);
}

TEST_F(Dsp1Protocol, ResultDelayAfterTheLastParameter) {
  struct Case {
    const char *name;
    uint8_t cmd;
    std::vector<int16_t> params;
    // DSP cycles, not master clocks. For the view set-up the first word picks the delay, and for
    // 0x0EE0 the sixth word (turn) decides as well: 0x8000 gives 505, 0x00C0 gives 517 and 0x1234
    // gives 521.
    uint32_t busy;
  };
  const std::vector<int16_t> v0880 = {0x0880, 0, 0, 0x100, 0x100, 0, 0x1000};
  const std::vector<int16_t> v0800 = {0x0800, 0, 0, 0x100, 0x100, 0, 0x1000};
  const std::vector<int16_t> v0EE0a = {0x0EE0, 0, 0, 0x100, 0x100, static_cast<int16_t>(0x8000), 0x1000};
  const std::vector<int16_t> v0EE0b = {0x0EE0, 0, 0, 0x100, 0x100, 0x00C0, 0x1000};
  const std::vector<int16_t> v0EE0c = {0x0EE0, 0, 0, 0x100, 0x100, 0x1234, 0x1000};
  const std::vector<int16_t> vOther = {0x0123, 0, 0, 0x100, 0x100, 0, 0x1000};
  const Case cases[] = {
      {"mul", 0x00, {1, 2}, 4},     {"mul|1", 0x20, {1, 2}, 4},   {"sincos", 0x04, {1, 2}, 4},
      {"len", 0x08, {1, 2, 3}, 6},  {"rot", 0x0C, {1, 2, 3}, 4},  {"inv", 0x10, {1, 2}, 40},
      {"dist", 0x18, {1, 2, 3, 4}, 6}, {"root", 0x28, {3, 4, 0}, 65}, {"raster", 0x0A, {5}, 130},
      {"view 0880", 0x02, v0880, 529}, {"view 0800", 0x02, v0800, 483},
      {"view 0EE0/8000", 0x02, v0EE0a, 505}, {"view 0EE0/00C0", 0x02, v0EE0b, 517},
      {"view 0EE0/other", 0x02, v0EE0c, 521}, {"view other", 0x02, vOther, 503},
  };
  for (const Case &c : cases) {
    // A view first, so that $0A can run.
    host().command(0x02, kView, 4);
    host().command(c.cmd, c.params, 0);
    // No time passes between the last parameter byte and this check, and reading SR does not
    // shorten the wait, so the whole delay is visible.
    EXPECT_EQ(dsp()->hle.busy, c.busy) << c.name;
    EXPECT_EQ(host().sr() & 0x80, 0) << c.name;
    // The results were never fetched, so without a reset the next case would write its command
    // byte into pending output. Reset also drops the view, which is why each round sets one up
    // again.
    dsp1_reset(dsp());
  }
}

TEST_F(Dsp1Protocol, ProjectionDelayDependsOnTheView) {
  struct Case {
    // q0 and q5 are the first and sixth words of the view set-up, i0 and i1 the first two words of
    // the projection. The delay depends on both commands, so the chip has to remember the set-up
    // words: with q0 0x0800, moving i1 from 0x0B0F to 0x0B10 changes 336 to 334.
    int16_t q0, q5, i0, i1;
    uint32_t busy;
  };
  const int16_t k8000 = static_cast<int16_t>(0x8000);
  const Case cases[] = {
      {0x0800, 0, 0, 0x0B0F, 336},      {0x0800, 0, 0, 0x0B10, 334},
      {0x0EE0, 0x00C0, 0x0430, 0, 327}, {0x0EE0, k8000, 0x0100, 0, 339},
      {0x0EE0, 0x0040, 0x0100, 0, 334}, {0x0EE0, 0x00C0, 0x0E60, 0x0080, 351},
      {0x0EE0, 0x00C0, 0x0E60, 0x0000, 353}, {0x0EE0, k8000, 0x0E60, 0, 353},
      {0x0EE0, 0x0040, 0x0E60, 0, 356}, {0x0EE0, 0x00C0, 0x0EE0, 0x0BD0, 346},
      {0x0EE0, 0x00C0, 0x0EE0, 0x0B10, 346}, {0x0EE0, 0x00C0, 0x0EE0, 0x0A50, 342},
      {0x0EE0, 0x00C0, 0x0EE0, 0x0001, 344}, {0x0EE0, k8000, 0x0EE0, 0, 321},
      {0x0EE0, 0x0040, 0x0EE0, 0x0BD0, 298}, {0x0EE0, 0x0040, 0x0EE0, 0x0001, 338},
      {0x0EE0, 0x00C0, 0x0800, 0, 338}, {0x0123, 0, 0, 0, 338},
  };
  for (const Case &c : cases) {
    host().command(0x02, {c.q0, 0, 0, 0x100, 0x100, c.q5, 0x1000}, 4);
    host().command(0x06, {c.i0, c.i1, 0}, 0);
    EXPECT_EQ(dsp()->hle.busy, c.busy) << std::hex << c.q0 << " " << c.q5 << " " << c.i0 << " "
                                       << c.i1;
    dsp1_reset(dsp());
  }
}

TEST_F(Dsp1Protocol, RasterKeepsProducingLinesUntilTheHostWrites) {
  Dsp1HleState ref = {};
  reference(&ref, 0x02, kView);
  host().command(0x02, kView, 4);
  std::vector<int16_t> line5 = host().command(0x0A, {5}, 4);
  // The reference has no running line counter, so the test passes each line number itself: 5 here,
  // then 6 for the line the chip starts unasked.
  EXPECT_EQ(line5, reference(&ref, 0x0A, {5}));
  // No new command: line 6 follows after 121 cycles.
  EXPECT_EQ(dsp()->hle.busy, 121u);
  EXPECT_EQ(host().sr() & 0x80, 0);
  std::vector<int16_t> line6;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(host().wait_ready());
    line6.push_back(host().read_word());
  }
  EXPECT_EQ(line6, reference(&ref, 0x0A, {6}));
  // One write during the output: the command ends after its last byte.
  ASSERT_TRUE(host().wait_ready());
  // The line has eight result bytes: two are read here, one is taken by the write, one by the read
  // after it and four by the loop. The write only marks the command to end, so a host that stops
  // reading early leaves the chip in its output phase.
  host().read_word();
  host().write(0x00);  // takes the low byte of the second word
  host().read();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(host().wait_ready());
    host().read_word();
  }
  EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
  ASSERT_TRUE(host().wait_ready());
  EXPECT_EQ(host().sr(), 0x84);
  // And the next command is served.
  EXPECT_EQ(host().command(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

TEST_F(Dsp1Protocol, WritesDuringOutputConsumeResults) {
  host().command(0x10, {0x6000, 0}, 0);
  ASSERT_TRUE(host().wait_ready());
  for (int i = 0; i < 4; ++i) {
    host().write(0xEE);
    // This is 9 master clocks, enough for the 3 cycles after the last byte. $10 returns two words,
    // so four writes drain it and the final SR already shows ready.
    host().advance(clocks_for(3));
  }
  EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
  EXPECT_EQ(host().sr(), 0x84);
}

TEST_F(Dsp1Protocol, UnsupportedCommandStopsTheEngine) {
  // One good command first gives the dump some history and sets the $00 count to 1. The later
  // check against 1 then shows that the $00 bytes written to the stopped chip were not taken as
  // commands.
  host().command(0x00, {1, 2}, 1);
  ASSERT_TRUE(host().wait_ready());
  testkit::CapturedOutput captured(testkit::kStderr);
  host().write(0x03);
  std::string err = captured.err();
  const std::string last =
      "[dsp1] HLE stopped on unsupported or invalid command 03; provide DSP-1 firmware to "
      "continue\n";
  ASSERT_GE(err.size(), last.size());
  // Only the tail is compared, because the access dump comes before the message.
  EXPECT_EQ(err.substr(err.size() - last.size()), last);
  // The dump ends with the write of the bad byte, status as before it.
  EXPECT_NE(err.find(" W=03 sr=84 phase=0 command=00 input_byte=0 output_byte=0\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[dsp1-host] master="), std::string::npos);
  EXPECT_EQ(dsp1_hle_failed(dsp()), 1);
  EXPECT_EQ(dsp1_hle_failed_command(dsp()), 3);
  EXPECT_EQ(dsp1_command_count(dsp(), 0x03), 1u);
  for (int i = 0; i < 3; ++i) {
    // 600 cycles exceed the longest delay in these tests (529), so a low RQM here means the chip
    // has stopped and is not merely busy. Only the reset below brings it back.
    host().advance(clocks_for(600));
    EXPECT_EQ(host().sr(), 0x04);
    EXPECT_EQ(host().read(), 0);
    host().write(0x00);
  }
  EXPECT_EQ(dsp1_command_count(dsp(), 0x00), 1u);
  dsp1_reset(dsp());
  EXPECT_EQ(host().sr(), 0x84);
  EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
  EXPECT_EQ(host().command(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

TEST_F(Dsp1Protocol, DumpShowsAtMostTheLast32Accesses) {
  // Each multiply takes at least seven data accesses: one command byte, four parameter bytes and
  // two result bytes. Twenty of them make 140 or more, well past the 32 the dump keeps.
  for (int i = 0; i < 20; ++i) host().command(0x00, {1, 2}, 1);
  ASSERT_TRUE(host().wait_ready());
  testkit::CapturedOutput captured(testkit::kStderr);
  host().write(0x55);
  std::string err = captured.err();
  size_t lines = 0;
  for (size_t p = err.find("[dsp1-host]"); p != std::string::npos; p = err.find("[dsp1-host]", p + 1))
    lines++;
  EXPECT_EQ(lines, 32u);
}

TEST_F(Dsp1Protocol, ProjectionWithoutAViewStops) {
  for (uint8_t cmd : {0x06, 0x0A}) {
    testkit::CapturedOutput captured(testkit::kStderr);
    int params = 0;
    // Asks the engine for the parameter count, three words for $06 and one for $0A. The missing
    // view is noticed only when the last parameter arrives, so all of them must be sent.
    dsp1_hle_command_shape(cmd, &params, nullptr);
    host().command(cmd, std::vector<int16_t>(params, 0), 0);
    captured.err();
    // Unlike a rejected set-up, which lets the chip go on serving, a projection without a view
    // stops it until a reset.
    EXPECT_EQ(dsp1_hle_failed(dsp()), 1) << int(cmd);
    EXPECT_EQ(host().sr(), 0x04);
    dsp1_reset(dsp());
  }
}

// The game resynchronises the chip by writing $80 128 times, from whatever
// state a cut-off command left behind.
TEST_F(Dsp1Protocol, ResyncRecoversFromAnyPartlySentCommand) {
  struct Case {
    const char *name;
    uint8_t cmd;
    int bytes_sent;  // parameter bytes before the cut
  };
  const Case cases[] = {
      {"view cut after four words", 0x02, 8},
      {"view cut mid-word", 0x02, 13},
      {"view cut at once", 0x02, 0},
      {"root cut", 0x28, 2},
      {"projection cut", 0x06, 3},
      {"raster cut", 0x0A, 0},
      {"inverse cut", 0x10, 1},
  };
  Dsp1HleState ref = {};
  const std::vector<int16_t> want_view = reference(&ref, 0x02, kView);
  const std::vector<int16_t> point = {0x0830, 0x0C40, 0};
  const std::vector<int16_t> want_point = reference(&ref, 0x06, point);
  for (const Case &c : cases) {
    // A valid view comes first, because the $80 bytes complete a cut projection or raster command
    // and without a view that would stop the engine.
    host().command(0x02, kView, 4);
    ASSERT_TRUE(host().wait_ready());
    testkit::CapturedOutput captured(testkit::kStderr);
    host().write(c.cmd);
    for (int i = 0; i < c.bytes_sent; ++i) {
      ASSERT_TRUE(host().wait_ready());
      host().write(static_cast<uint8_t>(0x11 * (i + 1)));
    }
    for (int i = 0; i < 128; ++i) {
      // The first $80 bytes fill the missing parameters, later ones drain results, and the rest
      // arrive at an idle chip, where $80 must do nothing. A cut view ends with tilt 0x80xx and is
      // rejected without results. With 8 clocks each, the 128 writes span about 362 DSP cycles,
      // enough for the 130-cycle raster delay.
      host().write(0x80);
      host().advance(8);
    }
    captured.err();
    EXPECT_EQ(dsp1_hle_failed(dsp()), 0) << c.name;
    EXPECT_EQ(host().command(0x02, kView, 4), want_view) << c.name;
    // A projection shows more than the set-up results do: it matches only if the new view really
    // replaced whatever the cut command left.
    EXPECT_EQ(host().command(0x06, point, 3), want_point) << c.name;
    dsp1_reset(dsp());
  }
}

// The same after a cut behind every byte of the view set-up, the raster
// and the square root (parameters of real calls), with the $80 bytes sent
// as a polling loop does and as a tight loop does (no time between them):
// whatever the $80 bytes complete the command to, the chip ends idle, RQM
// rises, and the next commands are served (a rejected completion keeps its
// report).
TEST_F(Dsp1Protocol, ResyncRecoversFromACutAfterEveryByte) {
  struct Command {
    uint8_t cmd;
    std::vector<int16_t> params;
  };
  const Command commands[] = {
      {0x02, kView},
      {0x0A, {0x0040}},
      {0x28, {1000, 0, 0}},
      {0x28, {3, 4, 0}},
  };
  Dsp1HleState ref = {};
  const std::vector<int16_t> want_view = reference(&ref, 0x02, kView);
  const std::vector<int16_t> point = {0x0830, 0x0C40, 0};
  const std::vector<int16_t> want_point = reference(&ref, 0x06, point);
  // With a gap of 0 the master time stands still, and only the 6 cycles taken off per repeated
  // access move the chip on: at most 128 * 6 = 768 cycles. With a gap of 8 the clock does the work
  // instead.
  for (const uint64_t gap : {8, 0}) {
    for (const Command &c : commands) {
      // The bound stops one byte short of a full command, so the last parameter byte is always a
      // $80.
      for (size_t cut = 0; cut < 2 * c.params.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "command $" << std::hex << int(c.cmd) << std::dec << " cut after "
                                        << cut << " parameter bytes, " << gap << " clocks between $80 bytes");
        host().command(0x02, kView, 4);
        ASSERT_TRUE(host().wait_ready());
        testkit::CapturedOutput captured(testkit::kStderr);
        host().write(c.cmd);
        for (size_t i = 0; i < cut; ++i) {
          ASSERT_TRUE(host().wait_ready());
          const uint16_t word = (uint16_t)c.params[i / 2];
          // Even positions send the low byte and odd ones the high byte: 0x0180 goes out as 0x80,
          // then 0x01.
          host().write((uint8_t)(i & 1 ? word >> 8 : word));
        }
        for (int i = 0; i < 128; ++i) {
          host().write(0x80);
          host().advance(gap);
        }
        const std::string err = captured.err();
        if (c.cmd == 0x02) {  // the tilt completes as $80xx: out of range
          EXPECT_NE(err.find("[dsp1] HLE stopped on unsupported or invalid command 02;"), std::string::npos);
        }
        EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
        EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
        // With no time between the writes, the few cycles after the last byte may still be
        // running, so readiness is waited for and not read at once.
        EXPECT_TRUE(host().wait_ready());
        EXPECT_EQ(host().command(0x02, kView, 4), want_view);
        EXPECT_EQ(host().command(0x06, point, 3), want_point);
        dsp1_reset(dsp());
      }
    }
  }
}

TEST_F(Dsp1Protocol, RejectedParametersAreReportedAndTheNextCommandIsServed) {
  testkit::CapturedOutput captured(testkit::kStderr);
  // 0x8080 is the tilt a resync leaves when its $80 bytes fill the whole last word.
  host().command(0x02, {0, 0, 0, 0x100, 0x100, 0, static_cast<int16_t>(0x8080)}, 0);
  std::string err = captured.err();
  EXPECT_NE(err.find("[dsp1] HLE stopped on unsupported or invalid command 02; provide DSP-1 "
                     "firmware to continue\n"),
            std::string::npos);
  EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
  // The number of the rejected command stays readable although the failed flag is 0, so a nonzero
  // number does not mean that the engine has stopped.
  EXPECT_EQ(dsp1_hle_failed_command(dsp()), 2);
  EXPECT_EQ(host().sr(), 0x84);
  // The set-up is refused as a whole: no result words, no delay and no view, so a projection now
  // needs a new set-up first.
  EXPECT_EQ(dsp()->hle.math.valid, 0);
  EXPECT_EQ(host().command(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

TEST_F(Dsp1Protocol, ResetReturnsToIdleAndKeepsCounters) {
  // Two of the four result words are left unread, so the reset has to cut a command short in the
  // middle of its output.
  host().command(0x02, kView, 2);
  uint64_t reads = dsp1_host_reads(dsp());
  dsp1_reset(dsp());
  EXPECT_EQ(host().sr(), 0x84);
  EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
  EXPECT_EQ(dsp()->hle.math.valid, 0);
  // The extra one is the SR read just above: status reads count as host reads, and the reset keeps
  // the earlier total.
  EXPECT_EQ(dsp1_host_reads(dsp()), reads + 1);
  EXPECT_EQ(dsp1_command_count(dsp(), 0x02), 1u);
}

TEST_F(Dsp1Protocol, RandomHostTrafficKeepsTheEngineConsistent) {
  // Arbitrary bytes, reads and time steps, with the game's resync after each
  // burst: positions stay inside the command, and unless a byte named no
  // command at all, the resync leaves the chip serving.
  uint32_t seed = 12345;
  // The fixed seed makes a failing burst repeatable. The low 8 bits are dropped because in a
  // generator modulo 2^32 they repeat after short periods, and below the choice of action depends
  // on the lowest bits of r.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const uint8_t commands[] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x10, 0x18, 0x20, 0x28};
  host().command(0x02, kView, 4);
  for (int burst = 0; burst < 300; ++burst) {
    for (int i = 0; i < 40; ++i) {
      uint32_t r = next();
      switch (r % 4) {
        case 0: host().write(commands[(r >> 4) % 11]); break;
        case 1: host().write(static_cast<uint8_t>(r >> 4)); break;
        case 2: host().read(); break;
        default: host().advance((r >> 4) % 64); break;
      }
      const Dsp1Hle &h = dsp()->hle;
      ASSERT_LE(h.phase, kDsp1HleStopped);
      if (h.phase == kDsp1HleParams) {
        // Strictly below, since the position names the next byte to fill. With three words it may
        // be 0 to 5; at 6 the command has to have left this phase already.
        ASSERT_LT(h.input_pos, 2 * h.input_count);
      }
      if (h.phase == kDsp1HleResults) {
        ASSERT_LT(h.output_pos, 2 * h.output_count);
      }
    }
    testkit::CapturedOutput captured(testkit::kStderr);
    for (int i = 0; i < 128; ++i) {
      host().write(0x80);
      host().advance(8);
    }
    captured.err();
    if (dsp1_hle_failed(dsp())) {
      const uint8_t bad = static_cast<uint8_t>(dsp1_hle_failed_command(dsp()));
      const bool named_a_command = dsp1_hle_command_shape(bad, nullptr, nullptr);
      // Only a byte outside the table, or a projection without a view, stops.
      EXPECT_TRUE(!named_a_command || bad == 0x06 || bad == 0x0A) << std::hex << int(bad);
      dsp1_reset(dsp());
      // The reset dropped the view, and without a new one the next burst's projections would stop
      // the engine early.
      host().command(0x02, kView, 4);
    }
    ASSERT_EQ(host().command(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000}) << burst;
  }
}

// --- snapshots -------------------------------------------------------------

std::vector<uint8_t> save(Dsp1 *d) {
  MemorySaveLoadStream ms;
  // The first pass has no buffer and only moves the position, which gives the size. The second
  // pass writes the same fields into a buffer of exactly that size.
  memory_sli_init(&ms, nullptr, 0, true);
  dsp1_saveload(d, &ms.s);
  std::vector<uint8_t> buf(ms.position);
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  dsp1_saveload(d, &ms.s);
  EXPECT_EQ(ms.error, 0);
  return buf;
}

// Taken by value because the stream gets a writable pointer; the caller's snapshot stays as it
// was.
void load(Dsp1 *d, std::vector<uint8_t> buf) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  dsp1_saveload(d, &ms.s);
  EXPECT_EQ(ms.error, 0);
}

TEST_F(Dsp1Protocol, SnapshotBlockLayout) {
  host().command(0x02, kView, 0);
  std::vector<uint8_t> buf = save(dsp());
  // These offsets are the snapshot format. Adding, moving or resizing a field shifts what follows,
  // and snapshots saved earlier would load wrongly.
  ASSERT_EQ(buf.size(), 716u);
  // Engine block at 612: inputs at 38, phase at 60, command at 61, busy at 68.
  EXPECT_EQ(buf[612 + 60], kDsp1HleResults);
  EXPECT_EQ(buf[612 + 61], 0x02);
  EXPECT_EQ(buf[612 + 38], 0x00);
  EXPECT_EQ(buf[612 + 39], 0x08);
  uint32_t busy;
  // Copied in host byte order, so this comparison expects a little-endian host, as do the
  // low-then-high checks on the first input word 0x0800.
  memcpy(&busy, &buf[612 + 68], 4);
  EXPECT_EQ(busy, dsp()->hle.busy);
  // The view lives in the maths state: valid at 36.
  EXPECT_EQ(buf[612 + 36], 1);
  // Status bits of the register block at 512 + 62: drc is the sixth.
  EXPECT_EQ(buf[512 + 62 + 5], 0);
}

TEST_F(Dsp1Protocol, SnapshotMidCommandResumesIdentically) {
  host().command(0x02, kView, 4);
  host().write(0x06);
  ASSERT_TRUE(host().wait_ready());
  host().write(0x30);
  host().write(0x08);
  // No wait is needed before this byte: an access at the same master time takes 6 cycles off the
  // short delay between words. The snapshot therefore holds one whole word, 0x0830, and half of
  // the next.
  host().write(0x40);
  std::vector<uint8_t> snap = save(dsp());

  Dsp1Ptr other = testkit::make_hle_dsp1();
  load(other.get(), snap);
  Dsp1Host again(other.get());
  for (Dsp1Host *h : {&host(), &again}) {
    h->write(0x0C);
    ASSERT_TRUE(h->wait_ready());
    h->write_word(0);
  }
  std::vector<int16_t> a, b;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(host().wait_ready());
    a.push_back(host().read_word());
    ASSERT_TRUE(again.wait_ready());
    b.push_back(again.read_word());
  }
  EXPECT_EQ(a, b);
  Dsp1HleState ref = {};
  reference(&ref, 0x02, kView);
  // Comparing the two chips alone would pass if both were wrong in the same way, so the result is
  // also held against the maths engine.
  EXPECT_EQ(a, reference(&ref, 0x06, {0x0830, 0x0C40, 0}));
}

TEST_F(Dsp1Protocol, RestoredPositionsAndPhaseAreBounded) {
  struct Case {
    const char *name;
    // Each case overwrites a single byte of the engine block. For busy it is the top byte of a
    // little-endian 32-bit value, which makes the restored delay more than four billion cycles
    // unless loading limits it.
    size_t offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"phase", 612 + 60, 9},
      {"input position", 612 + 64, 200},
      {"input count", 612 + 62, 250},
      {"command", 612 + 61, 0x03},
      {"output position in results", 612 + 65, 8},
      {"output count", 612 + 63, 40},
      {"busy", 612 + 71, 0xFF},
  };
  // A snapshot taken while parameters are arriving and one while results
  // are pending.
  host().command(0x02, kView, 4);
  host().write(0x06);
  ASSERT_TRUE(host().wait_ready());
  host().write(0x30);
  std::vector<uint8_t> params = save(dsp());
  host().write(0x08);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(host().wait_ready());
    host().write_word(0x0C40);
  }
  ASSERT_TRUE(host().wait_ready());
  std::vector<uint8_t> results = save(dsp());
  ASSERT_EQ(results[612 + 60], kDsp1HleResults);

  for (const std::vector<uint8_t> *base : {&params, &results}) {
    for (const Case &c : cases) {
      std::vector<uint8_t> snap = *base;
      snap[c.offset] = c.value;
      Dsp1Ptr d = testkit::make_hle_dsp1();
      load(d.get(), snap);
      const Dsp1Hle &h = d->hle;
      EXPECT_LE(h.phase, kDsp1HleStopped) << c.name;
      EXPECT_LE(h.input_count, 7) << c.name;
      EXPECT_LE(h.output_count, 4) << c.name;
      if (h.phase == kDsp1HleParams) {
        EXPECT_LT(h.input_pos, 2 * h.input_count) << c.name;
      }
      if (h.phase == kDsp1HleResults) {
        EXPECT_LT(h.output_pos, 2 * h.output_count) << c.name;
      }
      EXPECT_LE(h.busy, 529u) << c.name;
      // Whatever was restored, the host can finish or drop it and go on.
      Dsp1Host again(d.get());
      // Waiting 600 cycles per write outlasts any permitted delay, so each $80 meets a ready chip.
      // The longest command needs 14 parameter and 8 result bytes, 22 in all, so 32 writes are
      // enough, and the limit turns a stuck phase into a failure instead of an endless loop.
      for (int i = 0; i < 32 && d->hle.phase != kDsp1HleIdle; ++i) {
        again.write(0x80);
        again.advance(clocks_for(600));
      }
      again.advance(clocks_for(600));
      ASSERT_EQ(dsp1_hle_failed(d.get()), 0) << c.name;
      EXPECT_EQ(again.command(0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000})
          << c.name;
    }
  }
}

TEST_F(Dsp1Protocol, RestoredRegistersAreMaskedToTheirWidths) {
  std::vector<uint8_t> snap = save(dsp());
  // Four 16-bit registers filled with ones: 0xFFFF must come back as 11 bits for pc, 10 for rp, 8
  // for dp and 4 for sp.
  for (size_t off = 512 + 32; off < 512 + 40; ++off) snap[off] = 0xFF;  // pc, rp, dp, sp
  for (size_t off = 512 + 62; off < 512 + 75; ++off) snap[off] = 0xFF;  // status bits
  Dsp1Ptr d = testkit::make_hle_dsp1();
  load(d.get(), snap);
  EXPECT_EQ(d->regs.pc, 0x7FF);
  EXPECT_EQ(d->regs.rp, 0x3FF);
  EXPECT_EQ(d->regs.dp, 0xFF);
  EXPECT_EQ(d->regs.sp, 0xF);
  // The status flags are stored as a byte each but are single bits, so 0xFF has to load as 1.
  EXPECT_EQ(d->regs.rqm, 1);
  EXPECT_EQ(d->regs.drc, 1);
}

}  // namespace
