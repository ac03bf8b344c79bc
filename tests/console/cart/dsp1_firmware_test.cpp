// Low-level DSP-1: firmware files and their search, clock conversion, and the
// signal-processor interpreter, driven by tiny programs written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cart/dsp1.h"
#include "support/captured_output.h"
#include "support/dsp1_host.h"
#include "support/special_files.h"

namespace {

using testkit::Dsp1Ptr;

// Instruction words.
uint32_t ld(uint16_t value, unsigned dst) { return 0xC00000u | (uint32_t(value) << 6) | dst; }
// The condition sits in nine bits from bit 13 and the target in eleven bits from bit 2, so
// jp(0x100, 1) is 0xA00004. Neither argument is masked: a target above 2047 would spill into the
// condition.
uint32_t jp(unsigned cond, unsigned target) { return 0x800000u | (cond << 13) | (target << 2); }
// The defaults make an instruction that does nothing: ALU operation 0, no pointer change and
// destination 0. A psel of 1 takes the ALU operand from the chosen source; 0 takes it from data
// RAM at DP.
struct Op {
  unsigned psel = 1, alu = 0, acc = 0, dpl = 0, dphm = 0, rpdcr = 0, src = 0, dst = 0;
  // Packs the fields without masking, so each must fit its own width or it changes its neighbour.
  // With rt set, bit 22 turns the same operation into a return: Op{}.word(true) is 0x500000.
  uint32_t word(bool rt = false) const {
    return (rt ? 0x400000u : 0u) | psel << 20 | alu << 16 | acc << 15 | dpl << 13 | dphm << 9 |
           rpdcr << 8 | src << 4 | dst;
  }
};

// Codes 8 and 9 both read DR, but 8 also raises RQM and 9 leaves it alone. Code 7 is no register:
// it yields 0x7FFF or 0x8000 according to a sign flag.
enum { kSrcTr = 3, kSrcDp = 4, kSrcSat = 7, kSrcDrRqm = 8, kSrcDr = 9, kSrcRam = 15 };
// The two combined K codes load both multiplier inputs in one instruction: kDstKRom puts the word
// in K and fetches L from data ROM at RP, while kDstKRam puts the word in L and fetches K from
// data RAM at DP|$40.
enum { kDstA = 1, kDstB = 2, kDstDp = 4, kDstRp = 5, kDstDr = 6, kDstSr = 7, kDstSo = 8,
       kDstK = 10, kDstKRom = 11, kDstKRam = 12, kDstL = 13, kDstRam = 15 };

// Builds a full 8192-byte firmware image: 2048 program words of three bytes, then 1024 data words
// of two. Words not given stay zero, which the interpreter runs as a NOP. The vectors are not
// checked against those limits, so a longer program would run into the data area.
std::vector<uint8_t> image(const std::vector<uint32_t> &program, bool little = true,
                           const std::vector<uint16_t> &data = {}) {
  std::vector<uint8_t> img(8192, 0);
  for (size_t i = 0; i < program.size(); ++i) {
    uint32_t w = program[i];
    uint8_t b0 = w & 0xFF, b1 = (w >> 8) & 0xFF, b2 = (w >> 16) & 0xFF;
    // Only the outer bytes trade places between the two orders; the middle byte stays put. The
    // word 0xC48D06 is stored as 06 8D C4 in little order and C4 8D 06 in big order.
    img[3 * i] = little ? b0 : b2;
    img[3 * i + 1] = b1;
    img[3 * i + 2] = little ? b2 : b0;
  }
  // Data words start at 6144, which is 2048 * 3, and follow the same byte order as the program.
  // Word j takes bytes 6144 + 2j and 6145 + 2j.
  for (size_t j = 0; j < data.size(); ++j) {
    img[6144 + 2 * j] = little ? data[j] & 0xFF : data[j] >> 8;
    img[6145 + 2 * j] = little ? data[j] >> 8 : data[j] & 0xFF;
  }
  return img;
}

// A record running the given program from a file in a scratch directory.
Dsp1Ptr with_program(const std::vector<uint32_t> &program, const std::vector<uint16_t> &data = {}) {
  // The scratch directory lives only until this function returns. That is enough because loading
  // fills program_rom and data_rom in the record, and the interpreter runs from those.
  testkit::TempDir dir;
  std::string path = dir.file("fw.rom");
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
  // cannot be used in a function that returns one. After a failure the record is still handed
  // back, so later checks may fail as well.
  EXPECT_TRUE(testkit::write_file(path, image(program, true, data)));
  Dsp1Ptr d(dsp1_create());
  // Loading reports the file on stderr. The text is captured and dropped here so that it does not
  // mix with what a test prints or checks itself.
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(dsp1_load_firmware_file(d.get(), path.c_str()), 1);
  captured.err();
  return d;
}

// The program the brief tests use: DR = $1234, then spin.
const std::vector<uint32_t> kSpin = {ld(0x1234, kDstDr), jp(0x100, 1)};

// The order is judged from the first program word. A file starting 06 8D C4 has its high byte last
// and is taken as the ares order; C4 8D 06 is taken as reversed. An all-zero file gives no hint
// and falls back to the ares order, so a blank image still loads.
TEST(Dsp1FirmwareFile, SizeAndByteOrder) {
  struct Case {
    const char *name;
    size_t size;
    std::vector<uint8_t> head;
    int result;
    std::string message;  // after the path
  };
  const Case cases[] = {
      {"one too many", 8193, {}, 0, " is 8193 bytes, expected 8192 - ignoring\n"},
      {"short", 100, {}, 0, " is 100 bytes, expected 8192 - ignoring\n"},
      {"empty", 0, {}, 0, " is 0 bytes, expected 8192 - ignoring\n"},
      {"marker little", 8192, {0x00, 0xC0, 0x97}, 1, " (ares firmware byte order)\n"},
      {"marker big", 8192, {0x97, 0xC0, 0x00}, 1, " (reversed firmware byte order)\n"},
      {"high top byte last", 8192, {0x06, 0x8D, 0xC4}, 1, " (ares firmware byte order)\n"},
      {"high top byte first", 8192, {0xC4, 0x8D, 0x06}, 1, " (reversed firmware byte order)\n"},
      {"zeros", 8192, {0, 0, 0}, 1, " (ares firmware byte order)\n"},
  };
  testkit::TempDir dir;
  for (const Case &c : cases) {
    // The head is laid over a zero-filled file of the wanted size. The cases with a wrong size
    // leave the head empty, which is what lets the copy work on a file of 0 bytes.
    std::vector<uint8_t> bytes(c.size, 0);
    std::copy(c.head.begin(), c.head.end(), bytes.begin());
    std::string path = dir.file("fw.bin");
    ASSERT_TRUE(testkit::write_file(path, bytes));
    Dsp1Ptr d(dsp1_create());
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(dsp1_load_firmware_file(d.get(), path.c_str()), c.result) << c.name;
    std::string err = captured.err();
    // The two outcomes are worded differently: success puts "loaded" before the path, refusal goes
    // straight to the path and the reason. The whole text is compared, so any extra line on stderr
    // fails the case.
    std::string want = c.result ? "[dsp1] loaded " + path + c.message : "[dsp1] " + path + c.message;
    EXPECT_EQ(err, want) << c.name;
    EXPECT_EQ(dsp1_firmware_loaded(d.get()), c.result) << c.name;
  }
  Dsp1Ptr d(dsp1_create());
  testkit::CapturedOutput captured(testkit::kStderr);
  // A file that does not exist is refused without a message, unlike one that exists with the wrong
  // size.
  EXPECT_EQ(dsp1_load_firmware_file(d.get(), dir.file("missing.rom").c_str()), 0);
  EXPECT_EQ(captured.err(), "");
}

// A firmware file is refused by its size before any of it is read, and only
// a regular file is opened at all: a FIFO would hold every start, a device
// would never end.
TEST(Dsp1FirmwareFile, OnlyARegularFileOfItsSizeIsRead) {
  testkit::TempDir dir;
  const std::string big = dir.file("dsp1b.rom");
  ASSERT_TRUE(testkit::write_file(big, {}));
  // Growing the empty file to 1 GiB costs little on file systems that support sparse files. The
  // size is 1 << 30, the 1073741824 expected in the message below.
  std::filesystem::resize_file(big, 1ull << 30);
  Dsp1Ptr d(dsp1_create());
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(dsp1_load_firmware_file(d.get(), big.c_str()), 0);
  EXPECT_EQ(captured.err(), "[dsp1] " + big + " is 1073741824 bytes, expected 8192 - ignoring\n");

  const std::string pipe = dir.file("dsp1.rom");
  SKIP_UNLESS_MADE(testkit::make_fifo(pipe), "a FIFO");
  std::vector<std::string> odd = {pipe};
  // Making a device node usually needs extra privileges, so this path joins the list only where it
  // could be created. The FIFO alone is enough for the loop.
  if (testkit::make_zero_device(dir.file("zero"))) odd.push_back(dir.file("zero"));
  for (const std::string &path : odd) {
    // Capture starts afresh for each path, so the exact comparison below sees the message for that
    // path alone.
    captured.start(testkit::kStderr);
    EXPECT_EQ(dsp1_load_firmware_file(d.get(), path.c_str()), 0);
    EXPECT_EQ(captured.err(), "[dsp1] " + path + " is not a regular file - ignoring\n");
  }
  EXPECT_EQ(dsp1_firmware_loaded(d.get()), 0);
}

TEST(Dsp1FirmwareFile, BothByteOrdersGiveTheSameWords) {
  // The marker word first: that is what tells the two orders apart.
  const std::vector<uint32_t> prog = {0x97C000, ld(0xBEEF, kDstA), jp(0x140, 7), 0x123456};
  // Each value has two different bytes, so a swapped read would show: 0x0102 would come back as
  // 0x0201 and 0x8000 as 0x0080.
  const std::vector<uint16_t> data = {0x0102, 0xFFEE, 0x8000};
  testkit::TempDir dir;
  Dsp1Ptr le(dsp1_create()), be(dsp1_create());
  ASSERT_TRUE(testkit::write_file(dir.file("le"), image(prog, true, data)));
  ASSERT_TRUE(testkit::write_file(dir.file("be"), image(prog, false, data)));
  testkit::CapturedOutput captured(testkit::kStderr);
  ASSERT_EQ(dsp1_load_firmware_file(le.get(), dir.file("le").c_str()), 1);
  ASSERT_EQ(dsp1_load_firmware_file(be.get(), dir.file("be").c_str()), 1);
  std::string err = captured.err();
  EXPECT_NE(err.find("ares"), std::string::npos);
  EXPECT_NE(err.find("reversed"), std::string::npos);
  for (size_t i = 0; i < prog.size(); ++i) {
    EXPECT_EQ(le->program_rom[i], prog[i]) << i;
    EXPECT_EQ(be->program_rom[i], prog[i]) << i;
  }
  for (size_t j = 0; j < data.size(); ++j) {
    EXPECT_EQ(le->data_rom[j], data[j]) << j;
    EXPECT_EQ(be->data_rom[j], data[j]) << j;
  }
}

// Each case lays out files in its own scratch directory and checks which one the search settles
// on. A candidate of the wrong size does not end the search: the 8193-byte dsp1b.rom is passed
// over and dsp1.rom is loaded. The files are zero-filled, hence the ares order in the expected
// message.
TEST(Dsp1FirmwareSearch, FirstFileThatLoadsWins) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, size_t>> files;  // relative name, size
    const char *env;       // relative to the scratch dir, or null
    const char *rom_path;  // relative to the scratch dir, or null
    std::string loaded;    // expected file, empty for none
  };
  const Case cases[] = {
      {"environment first", {{"mine.rom", 8192}, {"dsp1b.rom", 8192}}, "mine.rom", nullptr,
       "mine.rom"},
      {"empty environment skipped", {{"dsp1.rom", 8192}}, "", nullptr, "dsp1.rom"},
      {"wrong size skipped", {{"dsp1b.rom", 8193}, {"dsp1.rom", 8192}}, nullptr, nullptr,
       "dsp1.rom"},
      {"firmware folder", {{"firmware/dsp1.bin", 8192}}, nullptr, nullptr, "firmware/dsp1.bin"},
      {"beside the game", {{"games/dsp1.bin", 8192}}, nullptr, "games/game.sfc",
       "games/dsp1.bin"},
      {"nothing", {{"games/other.rom", 8192}}, nullptr, "games/game.sfc", ""},
  };
  for (const Case &c : cases) {
    testkit::TempDir dir;
    // Some cases give neither a variable nor a game path, so the search has only the current
    // directory to go by. Being declared after dir, this object is destroyed before the directory
    // is.
    testkit::ScopedCwd cwd(dir.path());
    std::filesystem::create_directories(dir.file("firmware"));
    std::filesystem::create_directories(dir.file("games"));
    for (const auto &f : c.files)
      ASSERT_TRUE(testkit::write_file(dir.file(f.first), std::vector<uint8_t>(f.second, 0)));
    // Three states have to be told apart: a null env passes a null pointer below, an empty one
    // sets the variable to an empty string, and a name becomes a full path in the scratch
    // directory.
    std::string env_path = c.env ? (c.env[0] ? dir.file(c.env) : std::string()) : std::string();
    testkit::ScopedEnv env("QUELLFORGE_DSP1_ROM", c.env ? env_path.c_str() : nullptr);
    std::string rom = c.rom_path ? dir.file(c.rom_path) : std::string();
    Dsp1Ptr d(dsp1_create());
    testkit::CapturedOutput captured(testkit::kStderr);
    int r = dsp1_load_firmware(d.get(), c.rom_path ? rom.c_str() : nullptr);
    std::string err = captured.err();
    EXPECT_EQ(r, c.loaded.empty() ? 0 : 1) << c.name;
    // The firmware-free engine is the fallback: it is active when the search finds nothing and
    // inactive once a file has loaded.
    EXPECT_EQ(dsp1_hle_active(d.get()), c.loaded.empty() ? 1 : 0) << c.name;
    if (!c.loaded.empty()) {
      EXPECT_NE(err.find("[dsp1] loaded "), std::string::npos) << c.name;
      // Only the tail of the path is matched, because the part before it depends on which place
      // the search was trying and on the scratch directory's name.
      EXPECT_NE(err.find(c.loaded + " (ares firmware byte order)"), std::string::npos)
          << c.name << ": " << err;
    } else {
      EXPECT_NE(err.find("[dsp1] no firmware found"), std::string::npos) << c.name;
    }
  }
}

// Follows one 16-bit answer through the handshake. The status byte is $80 when RQM is up and $90
// between the two halves, bit 4 being DRS, the mark that the low byte has gone. It falls to $00
// after the high byte.
TEST(Dsp1Firmware, ProgramAnswersThroughTheDataRegister) {
  Dsp1Ptr d = with_program(kSpin);
  testkit::Dsp1Host host(d.get());
  EXPECT_EQ(host.sr(), 0x00);  // the firmware raises RQM itself
  host.advance(10);
  EXPECT_EQ(host.sr(), 0x80);
  // 16-bit read: low byte first, RQM drops only after the high byte.
  EXPECT_EQ(host.read(), 0x34);
  EXPECT_EQ(host.sr(), 0x90);
  EXPECT_EQ(host.read(), 0x12);
  EXPECT_EQ(host.sr(), 0x00);
  // Four status reads and two data reads make the six.
  EXPECT_EQ(dsp1_host_reads(d.get()), 6u);  // SR reads count too
  EXPECT_GT(dsp1_instructions_executed(d.get()), 0u);
}

TEST(Dsp1Firmware, HostWritesInBothTransferWidths) {
  // Switch to 8-bit transfers, offer DR, then wait.
  Dsp1Ptr d = with_program({ld(0x0400, kDstSr), ld(0, kDstDr), jp(0x100, 2)});
  testkit::Dsp1Host host(d.get());
  host.advance(10);
  // $84 is RQM plus bit 2, the DRC flag that the program set by writing 0x0400 to SR. With DRC set
  // a single byte completes a transfer, so the write below drops RQM at once and leaves $04.
  ASSERT_EQ(host.sr(), 0x84);
  host.write(0x1A);  // RQM was up: a command byte
  EXPECT_EQ(dsp1_command_count(d.get(), 0x1A), 1u);
  EXPECT_EQ(host.sr(), 0x04);
  host.write(0x1B);  // RQM down: a data byte
  // A write made while RQM is down still reaches the low byte of DR and counts as a host write,
  // but it is not counted as a command.
  EXPECT_EQ(dsp1_command_count(d.get(), 0x1B), 0u);
  EXPECT_EQ(d->regs.dr & 0xFF, 0x1B);
  EXPECT_EQ(dsp1_host_writes(d.get()), 2u);

  // 16-bit writes: low byte then high byte.
  d->regs.drc = 0;
  // The fields are set by hand to start a 16-bit transfer. This holds because the program is
  // spinning at word 2 and touches neither of them again.
  d->regs.rqm = 1;
  host.write(0xCD);
  EXPECT_EQ(d->regs.drs, 1);
  EXPECT_EQ(d->regs.rqm, 1);
  host.write(0xAB);
  EXPECT_EQ(d->regs.dr, 0xABCD);
  EXPECT_EQ(d->regs.rqm, 0);
  EXPECT_EQ(d->regs.drs, 0);
}

TEST(Dsp1Firmware, MasterClockConvertsExactlyInAnySplit) {
  // 21,477,272 master clocks are 7,600,000 DSP cycles, one instruction each.
  for (uint64_t chunk : {21477272ull, 10000019ull, 357368ull, 1364ull, 3ull}) {
    Dsp1Ptr d = with_program(kSpin);
    uint64_t master = 0;
    while (master < 21477272) {
      // The last chunk is clipped so that each split ends on the same clock. Steps of 3 are the
      // hard case: each is worth about 1.06 DSP cycles, so dropping the fraction on each of the
      // 7,159,091 calls would leave the count well short of 7,600,000.
      master = std::min<uint64_t>(master + chunk, 21477272);
      dsp1_sync(d.get(), master);
    }
    EXPECT_EQ(dsp1_instructions_executed(d.get()), 7600000u) << chunk;
    // The total is a whole number of cycles, so nothing may be left over. A remainder here would
    // mean that the conversion drifts over time.
    EXPECT_EQ(d->clock_remainder, 0u) << chunk;
  }
}

TEST(Dsp1Firmware, SyncBackwardsOnlyMovesTheMark) {
  Dsp1Ptr d = with_program(kSpin);
  dsp1_sync(d.get(), 1000);
  uint64_t n = dsp1_instructions_executed(d.get());
  dsp1_sync(d.get(), 400);
  EXPECT_EQ(d->synced_master, 400u);
  EXPECT_EQ(dsp1_instructions_executed(d.get()), n);
  // 600 master clocks are about 212 DSP cycles, so the instruction count has to grow.
  dsp1_sync(d.get(), 1000);  // the 600 clocks are run again
  EXPECT_GT(dsp1_instructions_executed(d.get()), n);
}

// The record has never been through dsp1_load_firmware, whose failed search would have switched on
// the firmware-free engine. Here nothing can execute, and five syncs give the message once.
TEST(Dsp1Firmware, MissingFirmwareIsReportedOnce) {
  Dsp1Ptr d(dsp1_create());
  testkit::CapturedOutput captured(testkit::kStderr);
  for (uint64_t m = 1000; m <= 5000; m += 1000) dsp1_sync(d.get(), m);
  std::string err = captured.err();
  EXPECT_EQ(err,
            "[dsp1] firmware missing; DSP-1 will not execute. Set QUELLFORGE_DSP1_ROM or place "
            "dsp1b.rom/dsp1.rom nearby.\n");
  EXPECT_EQ(dsp1_instructions_executed(d.get()), 0u);
  // Time that passes without firmware is not saved up, so no backlog of cycles builds up across
  // the syncs.
  EXPECT_EQ(d->owed_cycles, 0);
  EXPECT_EQ(dsp1_read(d.get(), 1), 0x00);
}

TEST(Dsp1Firmware, ResetClearsRegistersButKeepsMemory) {
  Dsp1Ptr d = with_program(kSpin);
  // Runs both words of the program, leaving PC at 1 and RQM raised. Without this the zeros checked
  // after the reset would prove nothing.
  dsp1_sync(d.get(), 100);
  dsp1_write_data_ram(d.get(), 3, 0x77);
  dsp1_reset(d.get());
  EXPECT_EQ(d->regs.pc, 0);
  EXPECT_EQ(d->regs.rqm, 0);
  EXPECT_EQ(d->synced_master, 0u);
  EXPECT_EQ(dsp1_read_data_ram(d.get(), 3), 0x77);
  // Data RAM is addressed by byte from outside and kept as words. Byte 3 is the high half of word
  // 1, so 0x77 appears as 0x7700.
  EXPECT_EQ(d->data_ram[1], 0x7700);
  EXPECT_EQ(d->program_rom[0], kSpin[0]);
}

// --- the interpreter -------------------------------------------------------

class Interp : public ::testing::Test {
 protected:
  // The tests below also call this inside their loops. Replacing the record gives each case
  // cleared registers and flags and frees the previous one. No firmware is needed, since dsp1_op
  // is handed its instruction word directly.
  void SetUp() override { d_.reset(dsp1_create()); }
  // Runs one OP whose source is TR holding `p`, on the chosen accumulator.
  void alu(unsigned op, unsigned acc, uint16_t p) {
    d_->regs.tr = p;
    Op o;
    o.alu = op;
    o.acc = acc;
    o.src = kSrcTr;
    dsp1_op(d_.get(), o.word());
  }
  Dsp1Ptr d_;
};

TEST_F(Interp, AluResultsAndFlags) {
  struct Case {
    const char *name;
    unsigned op, acc;
    // q is the accumulator before the operation and p the operand. The dec and inc cases pass
    // 0x5555 as p to show that it is ignored.
    uint16_t q, p;
    // Carry-in comes from the other accumulator's flags, not from the one being changed. With it
    // set, 5 - 1 - 1 gives 3; clear, the result is 4.
    uint8_t other_c;
    uint16_t r;
    uint8_t c, z, s0, ov0;
  };
  const Case cases[] = {
      {"or", 1, 0, 0x00F0, 0x0F00, 0, 0x0FF0, 0, 0, 0, 0},
      {"and", 2, 0, 0x00F0, 0x0FF0, 1, 0x00F0, 0, 0, 0, 0},
      {"xor to zero", 3, 1, 0x1234, 0x1234, 0, 0, 0, 1, 0, 0},
      {"sub borrow", 4, 0, 0x0000, 0x0001, 0, 0xFFFF, 1, 0, 1, 0},
      {"sub overflow", 4, 0, 0x8000, 0x0001, 0, 0x7FFF, 0, 0, 0, 1},
      {"add overflow", 5, 0, 0x7FFF, 0x0001, 0, 0x8000, 0, 0, 1, 1},
      {"add carry", 5, 1, 0xFFFF, 0x0001, 0, 0x0000, 1, 1, 0, 0},
      {"sbb other carry", 6, 1, 0x0005, 0x0001, 1, 0x0003, 0, 0, 0, 0},
      {"sbb no carry", 6, 0, 0x0005, 0x0001, 0, 0x0004, 0, 0, 0, 0},
      {"adc other carry", 7, 0, 0x0001, 0x0001, 1, 0x0003, 0, 0, 0, 0},
      {"adc carry out", 7, 1, 0xFFFF, 0x0000, 1, 0x0000, 1, 1, 0, 0},
      {"dec", 8, 0, 0x0000, 0x5555, 0, 0xFFFF, 1, 0, 1, 0},
      {"inc", 9, 1, 0x7FFF, 0x5555, 0, 0x8000, 0, 0, 1, 1},
      {"not", 10, 0, 0x00FF, 0, 0, 0xFF00, 0, 0, 1, 0},
      {"shift right keeps sign", 11, 0, 0x8001, 0, 0, 0xC000, 1, 0, 1, 0},
      {"shift left with other carry", 12, 0, 0x8001, 0, 1, 0x0003, 1, 0, 0, 0},
      {"shift left 2", 13, 1, 0x4000, 0, 0, 0x0003, 0, 0, 0, 0},
      {"shift left 4", 14, 0, 0x0000, 0, 0, 0x000F, 0, 0, 0, 0},
      {"swap bytes", 15, 0, 0x12F4, 0, 0, 0xF412, 0, 0, 1, 0},
  };
  for (const Case &c : cases) {
    SetUp();
    (c.acc ? d_->regs.b : d_->regs.a) = c.q;
    (c.acc ? d_->flags_a : d_->flags_b).c = c.other_c;
    alu(c.op, c.acc, c.p);
    const Dsp1Flags &f = c.acc ? d_->flags_b : d_->flags_a;
    EXPECT_EQ(c.acc ? d_->regs.b : d_->regs.a, c.r) << c.name;
    EXPECT_EQ(f.c, c.c) << c.name;
    EXPECT_EQ(f.z, c.z) << c.name;
    EXPECT_EQ(f.s0, c.s0) << c.name;
    EXPECT_EQ(f.ov0, c.ov0) << c.name;
    // The other accumulator is untouched.
    EXPECT_EQ(c.acc ? d_->regs.a : d_->regs.b, 0) << c.name;
  }
}

TEST_F(Interp, OverflowHistoryKeepsTheSignForSaturation) {
  d_->regs.a = 0x7FFF;
  // 0x7FFF + 1 gives 0x8000, which looks negative although the true sum is positive. So s1 = 1
  // stands for an overflow upwards, and source 7 answers it with 0x7FFF.
  alu(5, 0, 0x0001);  // first overflow: remember the sign
  EXPECT_EQ(d_->flags_a.ov1, 1);
  EXPECT_EQ(d_->flags_a.s1, 1);
  alu(5, 0, 0x8000);  // second overflow brings it back in range
  EXPECT_EQ(d_->regs.a, 0x0000);
  EXPECT_EQ(d_->flags_a.ov0, 1);
  EXPECT_EQ(d_->flags_a.ov1, 0);  // the two cancel
  EXPECT_EQ(d_->flags_a.s1, 1);   // kept while ov1 was set
  // Source 7 gives the saturation value for the sign in s1.
  Op o;
  o.src = kSrcSat;
  o.dst = kDstB;
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.b, 0x7FFF);
  // Flips the remembered sign by hand to reach the other limit. The instruction in o has ALU
  // operation 0, so running it again does not disturb the flags.
  d_->flags_a.s1 = 0;
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.b, 0x8000);
  // A logical operation clears the overflow flags.
  alu(1, 0, 0);
  EXPECT_EQ(d_->flags_a.ov0 | d_->flags_a.ov1 | d_->flags_a.c, 0);
}

TEST_F(Interp, OperandOfRamReadsBeforeThePointersMove) {
  d_->data_ram[0x10] = 0x0100;
  d_->data_ram[0x11] = 0x0200;
  d_->regs.dp = 0x10;
  Op o;
  o.psel = 0;  // operand: data_ram[dp]
  o.alu = 5;   // A += P
  o.dpl = 1;   // dp low nibble + 1
  o.src = kSrcRam;
  o.dst = kDstRam;  // writes back the same word it read
  // The two words differ so that a wrong order shows. If DP moved before the operand was read, A
  // would be 0x0200; if it moved before the write, word 0x11 would be overwritten with 0x0100.
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.a, 0x0100);
  EXPECT_EQ(d_->regs.dp, 0x11);
  EXPECT_EQ(d_->data_ram[0x10], 0x0100);
  EXPECT_EQ(d_->data_ram[0x11], 0x0200);
}

// DP's two nibbles change independently, with no carry from low to high: 0x2B with +1 and XOR $F
// gives 0xDC. RP counts down in ten bits, so 0 becomes 0x3FF. When DP or RP is itself the
// destination, the written value replaces the change.
TEST_F(Interp, PointerChanges) {
  struct Case {
    const char *name;
    uint16_t dp, rp;
    unsigned dpl, dphm, rpdcr, dst;
    uint16_t want_dp, want_rp;
  };
  const Case cases[] = {
      {"low nibble wraps up", 0x2F, 5, 1, 0, 0, 0, 0x20, 5},
      {"low nibble wraps down", 0x20, 5, 2, 0, 0, 0, 0x2F, 5},
      {"low nibble cleared", 0x2B, 5, 3, 0, 0, 0, 0x20, 5},
      {"high nibble xor", 0x2B, 5, 0, 0x3, 0, 0, 0x1B, 5},
      {"both", 0x2B, 5, 1, 0xF, 0, 0, 0xDC, 5},
      {"rp wraps", 0x00, 0, 0, 0, 1, 0, 0x00, 0x3FF},
      {"dp destination wins", 0x2B, 5, 1, 0xF, 0, kDstDp, 0x00, 5},
      {"rp destination wins", 0x00, 5, 0, 0, 1, kDstRp, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    SetUp();
    d_->regs.dp = c.dp;
    d_->regs.rp = c.rp;
    Op o;
    o.dpl = c.dpl;
    o.dphm = c.dphm;
    o.rpdcr = c.rpdcr;
    o.src = kSrcTr;  // TR is 0
    o.dst = c.dst;
    dsp1_op(d_.get(), o.word());
    EXPECT_EQ(d_->regs.dp, c.want_dp) << c.name;
    EXPECT_EQ(d_->regs.rp, c.want_rp) << c.name;
  }
}

TEST_F(Interp, StatusWritesCannotTouchTheHandshake) {
  d_->regs.rqm = 1;
  d_->regs.drs = 1;
  d_->regs.drc = 0;
  Op o;
  o.src = kSrcTr;
  o.dst = kDstSr;
  d_->regs.tr = 0xFFFF;
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.rqm, 1);
  EXPECT_EQ(d_->regs.drs, 1);  // bit 12 of the status before the write
  // DRS is still 1 inside, yet bit 12 reads as 0 because the write has also set DRC, which hides
  // it. Bits 6 to 2 stay 0 although ones were written to them.
  EXPECT_EQ(status_pack(&d_->regs), 0xEF83);
  d_->regs.tr = 0x0000;  // DRC was 1, so DRS reads as 0 and becomes 0
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.rqm, 1);
  EXPECT_EQ(d_->regs.drs, 0);
  EXPECT_EQ(status_pack(&d_->regs), 0x8000);
}

TEST_F(Interp, DataRegisterSources) {
  d_->regs.dr = 0x4321;
  Op o;
  o.src = kSrcDr;
  o.dst = kDstA;
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.a, 0x4321);
  EXPECT_EQ(d_->regs.rqm, 0);
  o.src = kSrcDrRqm;
  dsp1_op(d_.get(), o.word());
  EXPECT_EQ(d_->regs.rqm, 1);
}

TEST(Dsp1Programs, MultiplierFollowsKAndL) {
  // K from a word, L from the data ROM at RP; then K from RAM[dp|$40].
  Dsp1Ptr d = with_program(
      {ld(3, kDstRp), ld(0x4000, kDstKRom), ld(0x0040, kDstKRam), jp(0x100, 3)},
      {0, 0, 0, 0x2000});
  // The image holds program and data ROM only, so data RAM is filled after loading. DP is 0, which
  // makes DP|$40 this word.
  d->data_ram[0x40] = static_cast<uint16_t>(-0x4000);
  // RP has to be set by the first step, because the second takes L from data ROM at RP. The
  // product is ready in M and N as soon as the step that loads K and L ends.
  dsp1_step(d.get());
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.k, 0x4000);
  EXPECT_EQ(d->regs.l, 0x2000);
  // 0.5 * 0.25 = 0.125: M holds the 1.15 product, N the low part.
  EXPECT_EQ(d->regs.m, 0x1000);
  EXPECT_EQ(d->regs.n, 0x0000);
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.k, static_cast<uint16_t>(-0x4000));
  EXPECT_EQ(d->regs.l, 0x0040);
  // -0.5 * 64/32768 = -2^-10: -32 in 1.15.
  EXPECT_EQ(d->regs.m, static_cast<uint16_t>(-0x20));
  EXPECT_EQ(d->regs.n, 0x0000);
}

// Each case changes at most one flag or register on a fresh record and runs a single jump. PC ends
// at 0x123 if it was taken and at 1 if not. DP values such as 0x30 show that only the low nibble
// is tested, and an unknown condition falls through.
TEST(Dsp1Programs, ConditionalJumps) {
  struct Case {
    const char *name;
    unsigned cond;
    void (*set)(Dsp1 *);
    bool taken;
  };
  const Case cases[] = {
      {"carry A clear", 0x080, [](Dsp1 *) {}, true},
      {"carry A set", 0x082, [](Dsp1 *d) { d->flags_a.c = 1; }, true},
      {"carry A set, not", 0x082, [](Dsp1 *) {}, false},
      {"carry B set", 0x086, [](Dsp1 *d) { d->flags_b.c = 1; }, true},
      {"zero A", 0x08A, [](Dsp1 *d) { d->flags_a.z = 1; }, true},
      {"zero B clear", 0x08C, [](Dsp1 *d) { d->flags_b.z = 1; }, false},
      {"ov0 B", 0x096, [](Dsp1 *d) { d->flags_b.ov0 = 1; }, true},
      {"ov1 A", 0x09A, [](Dsp1 *d) { d->flags_a.ov1 = 1; }, true},
      {"s0 A", 0x0A2, [](Dsp1 *d) { d->flags_a.s0 = 1; }, true},
      {"s1 B clear", 0x0AC, [](Dsp1 *d) { d->flags_b.s1 = 1; }, false},
      {"dp nibble zero", 0x0B0, [](Dsp1 *d) { d->regs.dp = 0x30; }, true},
      {"dp nibble not zero", 0x0B1, [](Dsp1 *d) { d->regs.dp = 0x30; }, false},
      {"dp nibble F", 0x0B2, [](Dsp1 *d) { d->regs.dp = 0x3F; }, true},
      {"dp nibble not F", 0x0B3, [](Dsp1 *d) { d->regs.dp = 0x3F; }, false},
      {"rqm set", 0x0BE, [](Dsp1 *d) { d->regs.rqm = 1; }, true},
      {"rqm clear", 0x0BC, [](Dsp1 *d) { d->regs.rqm = 1; }, false},
      {"unknown condition", 0x0C0, [](Dsp1 *) {}, false},
  };
  for (const Case &c : cases) {
    Dsp1Ptr d = with_program({jp(c.cond, 0x123)});
    c.set(d.get());
    dsp1_step(d.get());
    EXPECT_EQ(d->regs.pc, c.taken ? 0x123 : 1) << c.name;
  }
}

TEST(Dsp1Programs, CallReturnAndIndirectJump) {
  Dsp1Ptr d = with_program({
      jp(0x140, 4),         // 0: call 4
      ld(0x0055, kDstB),    // 1: back here
      jp(0x000, 0),         // 2: jump to SO
      0,                    // 3
      ld(0x0009, kDstSo),   // 4: sub: SO = 9
      Op{}.word(true),      // 5: return
  });
  // The call stores the address of the next word, 1, in the slot at SP and then moves SP up. The
  // return at word 5 takes it back.
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.pc, 4);
  EXPECT_EQ(d->regs.sp, 1);
  EXPECT_EQ(d->regs.stack[0], 1);
  dsp1_step(d.get());
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.pc, 1);
  EXPECT_EQ(d->regs.sp, 0);
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.b, 0x0055);
  // SO was loaded inside the subroutine and survives the return, so condition 0 jumps to 9 rather
  // than to the target coded in the instruction.
  dsp1_step(d.get());
  EXPECT_EQ(d->regs.pc, 9);
}

TEST(Dsp1Programs, ProgramCounterAndStackWrap) {
  std::vector<uint32_t> prog(2048, 0);
  prog[2047] = jp(0x140, 2047);  // calls itself forever
  Dsp1Ptr d = with_program(prog);
  for (int i = 0; i < 2047; ++i) dsp1_step(d.get());  // NOPs up to the last word
  EXPECT_EQ(d->regs.pc, 2047);
  for (int i = 0; i < 20; ++i) dsp1_step(d.get());
  EXPECT_EQ(d->regs.pc, 2047);
  // The stack has 16 slots and SP wraps without an error, so 20 calls leave it at 4. The last call
  // wrote slot 3.
  EXPECT_EQ(d->regs.sp, 20 % 16);
  EXPECT_EQ(d->regs.stack[3], 0);  // the return address 2048 wraps to 0
}

// The timing trace switch is read once per process, so its test runs in a
// fresh process of its own.
TEST(Dsp1FirmwareTrace, ReportsCyclesFromCommandToReady) {
  // The threadsafe style starts the test program again for the child, which then runs this test
  // from its beginning. The switch is therefore read with the variable below already set, whatever
  // earlier tests did in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The 5 cycles expected for stage 3 can be counted in the program: after the last parameter the
  // wait at 7 falls through, words 8 to 10 run, and word 11 raises RQM. The child leaves through
  // _Exit, which flushes nothing, hence the explicit fflush before it.
  testkit::ScopedEnv env("QUELLFORGE_DSP1_TIMING_TRACE", "1");
  EXPECT_EXIT(
      {
        // 8-bit command byte, then 16-bit parameter words; the program
        // raises RQM once per transfer after a short computation.
        Dsp1Ptr d = with_program({
            ld(0x0400, kDstSr),           // 0: 8-bit
            ld(0, kDstDr),                // 1: ready for the command
            jp(0x0BE, 2),                 // 2: wait while RQM is set
            ld(0x0000, kDstSr),           // 3: 16-bit
            ld(0, kDstDr),                // 4: ready for parameter 1
            jp(0x0BE, 5),                 // 5
            ld(0, kDstDr),                // 6: ready for parameter 2
            jp(0x0BE, 7),                 // 7
            0, 0, 0,                      // 8-10: "compute"
            ld(0x0777, kDstDr),           // 11: result ready
            jp(0x100, 12),                // 12
        });
        testkit::Dsp1Host host(d.get());
        host.advance(10);
        host.write(0x00);  // command $00 takes two parameters
        host.advance(10);
        host.write_word(0x1111);
        host.advance(10);
        host.write_word(0x2222);
        host.advance(40);
        fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      // \w rather than a bracket class: GoogleTest's own regex on Windows has none.
      "\\[dsp1-timing\\] command=00 stage=1 dsp_cycles=\\w+\n"
      "\\[dsp1-timing\\] command=00 stage=2 dsp_cycles=\\w+\n"
      "\\[dsp1-timing\\] command=00 stage=3 dsp_cycles=5\n"
      "\\[dsp1-compute\\] command=00 input=1111,2222 dsp_cycles=5\n");
}

}  // namespace
