// High-level SPC upload: the stream found through the direct page is copied
// into audio RAM, and the transfer is finished for the boot ROM, for a
// running upload program (live) or by clearing the ports; broken streams,
// undrained queues and silent programs are refused with their messages.
#include "machine/session.h"
#include "runtime/spc_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/spc.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

// Blocks of (destination, data) and a terminator with the start address.
std::vector<uint8_t> stream(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &blocks, uint16_t start) {
  std::vector<uint8_t> s;
  auto put16 = [&](uint16_t v) {
    s.push_back((uint8_t)v);
    s.push_back((uint8_t)(v >> 8));
  };
  // A block is its length, its destination and its data, both words low byte first. {0x0200,
  // {0xEF}} with start 0x0200 gives 01 00 00 02 EF, then 00 00 00 02. A block without data would
  // have length zero and so read as the terminator.
  for (const auto &[dst, data] : blocks) {
    put16((uint16_t)data.size());
    put16(dst);
    s.insert(s.end(), data.begin(), data.end());
  }
  put16(0);
  put16(start);
  return s;
}

// The three address bytes differ (45, 23, C1 in memory order), so a pointer read in the wrong
// order would miss the stream.
constexpr uint32_t kStreamAddr = 0xC12345;

// Fixture for the upload entry points. boot() must come first, since it creates the console and
// sets apu; run_from_ram() may then swap the sound program, and upload() makes the call under
// test.
class SpcUploadTest : public ::testing::Test {
 protected:
  // Console with a DSP-1 HiROM cartridge holding bytes at addr, and the
  // direct page (D = $0100) pointing at addr.
  void boot(const std::vector<uint8_t> &bytes, uint32_t addr = kStreamAddr) {
    std::vector<uint8_t> image = testkit::CartBuilder::dsp_hirom().place(addr, bytes).build();
    RtlSessionReset();
    testkit::CapturedOutput captured(testkit::kStdout);
    ASSERT_NE(SnesInit(image.data(), (int32_t)image.size()), nullptr);
    captured.out();
    apu = g_snes->apu;
    g_cpu.d = 0x0100;
    g_ram[0x0100] = (uint8_t)addr;
    g_ram[0x0101] = (uint8_t)(addr >> 8);
    g_ram[0x0102] = (uint8_t)(addr >> 16);
  }
  void TearDown() override {
    if (g_snes) snes_free(g_snes);
  }

  // Replaces the boot ROM with a program in audio RAM at pc.
  void run_from_ram(uint16_t pc, const std::vector<uint8_t> &code) {
    // pc plus the code size must not pass 0x10000; the 64-byte boot program at $FFC0 just fits.
    // Unmapping the boot ROM makes fetches from $FFC0 up see RAM, and zeroing the remaining cycles
    // drops what the previous instruction still had to run.
    memcpy(apu->ram + pc, code.data(), code.size());
    apu->rom_readable = 0;
    apu->spc->pc = pc;
    apu->cpu_cycles_left = 0;
  }

  // Takes the entry point as a pointer so that the plain, live and write-back variants share one
  // path. Returns the entry's result and leaves its stderr text in *err.
  int upload(int (*entry)(CpuState *), std::string *err) {
    testkit::CapturedOutput captured(testkit::kStderr);
    int r = entry(&g_cpu);
    *err = captured.err();
    return r;
  }

  Apu *apu = nullptr;
};

TEST_F(SpcUploadTest, BootRomUploadStartsTheProgram) {
  // The first block is SPC700 code, MOV $F6,#$5A then SLEEP. The second starts at $FFFE, so its
  // third byte lands at $0000.
  boot(stream({{0x0200, {0x8F, 0x5A, 0xF6, 0xEF}}, {0xFFFE, {0x11, 0x22, 0x33}}}, 0x0200));
  // Ports, catch-up and pacing counters get odd values first, so the checks below can tell a real
  // reset or copy from a value that was already there.
  apu->in_ports[1] = 0x99;
  apu->out_ports[0] = 0xAA;
  g_snes->apu_catchup = 123.0;
  g_apu_pace_cycles_estimate = 7777;
  g_cpu.master = 4242;
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDp, &err), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(apu->ram[0x0200], 0x8F);
  EXPECT_EQ(apu->ram[0x0203], 0xEF);
  // Destinations wrap at 16 bits.
  EXPECT_EQ(apu->ram[0xFFFE], 0x11);
  EXPECT_EQ(apu->ram[0xFFFF], 0x22);
  EXPECT_EQ(apu->ram[0x0000], 0x33);
  EXPECT_EQ(apu->rom_readable, 0);
  EXPECT_EQ(apu->spc->pc, 0x0200);
  // $EF is also the stack pointer the boot ROM sets, so the program starts as after a hardware
  // upload.
  EXPECT_EQ(apu->spc->sp, 0xEF);
  EXPECT_EQ(apu->spc->a | apu->spc->x | apu->spc->y, 0);
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(apu->in_ports[p], 0);
    EXPECT_EQ(apu->out_ports[p], 0);
  }
  EXPECT_EQ(g_snes->apu_catchup, 0.0);
  EXPECT_EQ(g_apu_last_sync_cycles, 7777u);
  EXPECT_EQ(g_apu_last_sync_master, 4242u);
  // The uploaded program runs: it writes $5A to output port 2.
  for (int i = 0; i < 64; i++) apu_cycle(apu);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
}

TEST_F(SpcUploadTest, StartAddressZeroLeavesTheProcessorAlone) {
  boot(stream({{0x0300, {1, 2, 3, 4}}}, 0x0000));
  // A marker: the register reset seen with a nonzero start address would turn it into 0.
  apu->spc->a = 0x12;
  uint16_t pc = apu->spc->pc;
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDp, &err), 1);
  EXPECT_EQ(apu->ram[0x0303], 4);
  EXPECT_EQ(apu->spc->pc, pc);
  EXPECT_EQ(apu->spc->a, 0x12);
  EXPECT_EQ(apu->rom_readable, 0);
}

TEST_F(SpcUploadTest, HandleSpcUploadWritesBackTheRegisters) {
  boot(stream({{0x0200, {0xEF}}}, 0x0200));
  // Only the low byte of A is cleared, so $12FF becomes $1200.
  g_cpu.a = 0x12FF;
  g_cpu.x = 0x55;
  g_cpu.y = 0x66;
  // N and Z exist both as separate fields and as bits of the packed P. Both forms start as
  // negative and must end as zero: P goes from $80 to $02.
  g_cpu.p = 0x80;
  g_cpu.n = 1;
  g_cpu.z = 0;
  std::string err;
  ASSERT_EQ(upload(RtlHandleSpcUpload, &err), 1);
  EXPECT_EQ(g_cpu.a, 0x1200);
  EXPECT_EQ(g_cpu.x, 0);
  EXPECT_EQ(g_cpu.y, 0);
  EXPECT_EQ(g_cpu.z, 1);
  EXPECT_EQ(g_cpu.n, 0);
  EXPECT_EQ(g_cpu.p, 0x02);
}

TEST_F(SpcUploadTest, WithoutBootRomAndNotLiveThePortsAreCleared) {
  boot(stream({{0x0500, {9, 8}}}, 0x0500));
  // The program is a lone SLEEP. With the boot ROM unmapped and a non-live entry point, no
  // uploader is asked to jump, so the stream's start address goes unused.
  run_from_ram(0x0400, {0xEF});
  apu->in_ports[2] = 7;
  apu->out_ports[3] = 9;
  g_cpu.x = 0x44;
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDp, &err), 1);
  EXPECT_EQ(apu->ram[0x0501], 8);
  EXPECT_EQ(apu->in_ports[2], 0);
  EXPECT_EQ(apu->out_ports[3], 0);
  EXPECT_EQ(apu->spc->pc, 0x0400) << "the running program is not redirected";
  EXPECT_EQ(g_cpu.x, 0x44) << "no write-back";
}

TEST_F(SpcUploadTest, LiveUploadFinishesThroughTheRunningUploader) {
  // The boot program's own code, copied to RAM and run from there with the
  // boot ROM unmapped: it signals ready and answers the $CC command.
  boot(stream({{0x0600, {0x8F, 0x77, 0xF7, 0xEF}}}, 0x0600));
  // The copy sits at the boot ROM's own address, so the code runs where it normally would.
  run_from_ram(0xFFC0, std::vector<uint8_t>(bootRom, bootRom + 64));
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDpLive, &err), 1);
  EXPECT_EQ(err, "");
  for (int p = 0; p < 4; p++) EXPECT_EQ(apu->in_ports[p], 0);
  // The upload can return before the new program has written its port, so the APU is run on, for
  // at most 2000 cycles.
  for (int i = 0; i < 2000 && apu->out_ports[3] != 0x77; i++) apu_cycle(apu);
  EXPECT_EQ(apu->out_ports[3], 0x77) << "the uploader jumped to the start address";
}

TEST_F(SpcUploadTest, LiveUploadTimesOutWhenTheProgramNeverSignalsReady) {
  boot(stream({{0x0600, {1}}}, 0x0600));
  run_from_ram(0x0400, {0xEF});  // sleeps at once
  // These two bytes reappear in the report as edge=1200 and buf=0034. The pc of 0401 is just past
  // the one-byte SLEEP at $0400.
  apu->ram[0x0000] = 0x12;
  apu->ram[0x0005] = 0x34;
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDpLive, &err), 0);
  EXPECT_EQ(err, "[apu] SPC transfer-ready timeout pc=0401 stopped=1 in=0000 out=0000 edge=1200 buf=0034\n");
  EXPECT_EQ(apu->ram[0x0600], 0) << "nothing was copied";
}

TEST_F(SpcUploadTest, LiveUploadTimesOutWithoutTheTerminatorEcho) {
  boot(stream({{0x0600, {5}}}, 0x0600));
  // Two MOVs put $AA and $BB in output ports 0 and 1, the boot ROM's ready signal. That lets the
  // copy go ahead, but nothing is awake to echo the terminator.
  run_from_ram(0x0400, {0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0xEF});  // ready, then sleeps
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDpLive, &err), 0);
  EXPECT_EQ(err, "[apu] SPC transfer terminator timed out\n");
  // The copy comes before the final handshake and is not undone, so a result of 0 can still leave
  // audio RAM changed.
  EXPECT_EQ(apu->ram[0x0600], 5);
}

TEST_F(SpcUploadTest, UndrainedPortQueueRefusesTheUpload) {
  boot(stream({{0x0600, {5}}}, 0x0600));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  // Due 0x500000 (5,242,880) after the first event, too far ahead for the upload to drain the
  // queue.
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, 1000 + 0x500000));
  std::string err;
  ASSERT_EQ(upload(RtlUploadSpcImageFromDp, &err), 0);
  EXPECT_EQ(err, "[apu] queued port events did not reach upload boundary\n");
  // The refusal comes before any change: the boot ROM is still mapped and no data was copied.
  EXPECT_EQ(apu->rom_readable, 1);
  EXPECT_EQ(apu->ram[0x0600], 0);
}

TEST_F(SpcUploadTest, BadStreamsAreRefused) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    uint32_t addr;
    const char *message;
  };
  // One-byte blocks to the same address keep both streams small (512 blocks take 2564 bytes), so
  // the two cases differ just in block count: 512 is accepted, 513 refused.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> many(512, {0x1000, {0xAB}});
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> too_many(513, {0x1000, {0xAB}});
  std::vector<uint8_t> runs_off = {0x00, 0x01, 0x00, 0x20};  // 256 bytes announced, 12 left in ROM
  // The ROM ends at $C7:FFFF. From $FFF0 the four header bytes fit but not the 256 data bytes;
  // from $FFFE there is room for the length word but not the destination.
  const Case cases[] = {
      {"513 data blocks", stream(too_many, 0x1000), kStreamAddr, "[apu] bad SPC upload stream at C1:2345\n"},
      {"data past the end of ROM", runs_off, 0xC7FFF0, "[apu] bad SPC upload stream at C7:FFF0\n"},
      {"header past the end of ROM", {0x01, 0x00}, 0xC7FFFE, "[apu] bad SPC upload stream at C7:FFFE\n"},
      {"512 data blocks are fine", stream(many, 0x1000), kStreamAddr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    boot(c.bytes, c.addr);
    std::string err;
    int r = upload(RtlUploadSpcImageFromDp, &err);
    EXPECT_EQ(err, c.message);
    // An empty expected message stands for an accepted stream, so the result must be 1 there and 0
    // otherwise.
    EXPECT_EQ(r, c.message[0] ? 0 : 1);
    snes_free(g_snes);
  }
}

}  // namespace
