/*
 * Drives the snapshot, rollback and execution-state code against a real console built from a
 * synthetic DSP HiROM cartridge. The usual pattern is to fill the units with values derived from
 * one number, save, overwrite them with another number, load, and compare whole snapshots byte by
 * byte. Damaged, foreign or older streams are made by editing the bytes of a good one at offsets
 * measured with counting streams. The console, the game description and the hook records are
 * globals, so the fixture rebuilds them for each test, and game callbacks report through one
 * shared record. The rollback tests extend the same fixture with checks of the trailer and the
 * sound ring.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/cart/cart.h"
#include "console/cpu/snes_cpu.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "machine/snapshot.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"

namespace {

using testkit::CartBuilder;
using Bytes = std::vector<uint8_t>;
// Width of the host pointer inside the saved CPU state, which the residue test overwrites with
// junk.
constexpr size_t kPointerSize = sizeof(void *);

// Game data hooks the tests can switch on.
struct Hooks {
  Bytes saved_extra;              // appended by save_extra
  Bytes loaded_extra;             // what load_extra read
  // Stays -1 until the hook runs, so a test can tell "not called" from "called with no data".
  int load_extra_version = -1;
  int after_load_version = -1;
  Bytes rollback_extra;           // written by rollback_save_extra
  int rollback_accept = 1;        // result of rollback_load_extra
  Bytes rollback_seen;
};
// The hooks are plain function pointers with no context argument, so what they record has to live
// in a global. SetUp replaces it, which keeps one test's data out of the next.
Hooks g_hooks;

// Writes nothing when no bytes are set, which lets a test install the hook and still get a file
// without game data.
void save_extra(SaveLoadStream *s) {
  if (!g_hooks.saved_extra.empty()) sl_transfer(s, g_hooks.saved_extra.data(), g_hooks.saved_extra.size());
}
// Takes whatever is left in the stream as game data. The remaining count can be -1 when it is
// unknown, so only a positive value is used as a size.
void load_extra(SaveLoadStream *s, int version) {
  g_hooks.load_extra_version = version;
  const int64_t left = RtlStateBytesRemaining(s);
  g_hooks.loaded_extra.assign(left > 0 ? (size_t)left : 0, 0);
  if (left > 0) sl_transfer(s, g_hooks.loaded_extra.data(), (size_t)left);
}
void after_load(int version) { g_hooks.after_load_version = version; }
// Returns the bytes written, with 0 as the failure answer when the data does not fit. An empty
// blob also returns 0, so tests that expect success must set some bytes.
size_t rollback_save(uint8_t *b, size_t cap) {
  if (g_hooks.rollback_extra.size() > cap) return 0;
  memcpy(b, g_hooks.rollback_extra.data(), g_hooks.rollback_extra.size());
  return g_hooks.rollback_extra.size();
}
// Records what was offered before giving its verdict, so the bytes can be checked even when the
// answer is a refusal.
int rollback_load(const uint8_t *b, size_t len) {
  g_hooks.rollback_seen.assign(b, b + len);
  return g_hooks.rollback_accept;
}

GameInfo test_game() {
  GameInfo g{};
  g.name = "bwk";
  g.save_prefix = "save";
  return g;
}

// Owns one console per test. The global game description points at the member game_, so a test
// changes hooks or the minimum version just by assigning to game_, even after the console is
// running.
class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hooks = Hooks{};
    game_ = test_game();
    // Kept so TearDown can put it back; otherwise the global would point into a destroyed fixture.
    saved_game_ = g_rtl_game_info;
    g_rtl_game_info = &game_;
    image_ = CartBuilder::dsp_hirom().build();
    RtlSessionReset();
    // Swallows what the console prints while starting, so it does not mix with the output later
    // tests compare exactly.
    testkit::CapturedOutput captured;
    Snes *snes = SnesInit(image_.data(), (int32_t)image_.size());
    captured.err();
    captured.out();
    // These are fatal checks because the helpers dereference the units directly. The battery RAM
    // must not be empty, since mark() writes its first and last byte.
    ASSERT_NE(snes, nullptr);
    ASSERT_NE(g_snes->apu, nullptr);
    ASSERT_NE(g_snes->dma, nullptr);
    ASSERT_GT(g_sram_size, 0);
    joypad_reset_state();
  }

  // Also runs after a fatal failure. The console is freed while image_ still exists, and the
  // global pointers and save root are then reset for the next test.
  void TearDown() override {
    snes_free(g_snes);
    g_rom = nullptr;
    g_rtl_game_info = saved_game_;
    RtlSetSaveRoot(nullptr);
  }

  // Every field a snapshot holds, as a snapshot.
  static Bytes state() {
    // A null buffer only asks for the size. The second call must report that same size, so the
    // vector holds the complete snapshot with no slack.
    const size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
    Bytes b(n);
    EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), b.size()), n);
    return b;
  }

  // Puts recognisable values into every unit.
  static void mark(uint8_t k) {
    // Steps by 97 to touch the whole 128 KiB cheaply. Later tests check g_ram[97], which for k = 8
    // is (679 + 8) & 0xFF = 175.
    for (size_t i = 0; i < 0x20000; i += 97) g_ram[i] = (uint8_t)(i * 7 + k);
    g_snes->apu->ram[0x1234] = k;
    g_snes->ppu->vram[0x4321] = (uint16_t)(0x1100 + k);
    g_snes->ppu->cgram[5] = (uint16_t)(0x0200 + k);
    g_snes->dma->channel[3].a_adr = (uint16_t)(0x8000 + k);
    g_snes->dma->channel[3].mode = (uint8_t)(k & 7);
    g_sram[0] = k;
    // The last byte gets the complement, so a block copied short or from the wrong place shows up
    // at one end or the other.
    g_sram[g_sram_size - 1] = (uint8_t)~k;
    g_snes->h_pos = (uint16_t)(100 + k);
    g_snes->v_pos = (uint16_t)(10 + k);
    g_snes->nmi_enabled = 1;
    g_snes->multiply_result = (uint16_t)(0x4000 + k);
    g_snes->wram_port_addr = 0x10000u + k;
    g_snes->strobe = 1;
    g_snes->serial_index[1] = 3;
    g_snes->serial_shift[0] = (uint16_t)(0xA500 + k);
    g_snes->cpu->a = (uint16_t)(0x7700 + k);
    // The pad value is 0x0F0 + k, so mark(1) gives 0x0F1 and mark(8) gives 0x0F8, the numbers
    // expected further down.
    joypad_set_pad(2, (uint16_t)(0x0F0 + k));
  }

  Bytes image_;
  GameInfo game_{};
  const GameInfo *saved_game_ = nullptr;
};

// Sizes of the leading blocks, as counting streams see them.
struct Layout {
  size_t cpu_apu;  // header + CPU + audio unit
  size_t dma = kDmaSaveBlockSize;
  size_t ppu;
  size_t cart;
};

// Runs the real save routines over streams without a buffer, which only advance their position.
// The offsets therefore follow the blocks when their sizes change, instead of being fixed numbers
// here. It needs a live console, as the sizes come from its units.
Layout layout() {
  Layout l{};
  MemorySaveLoadStream c;
  memory_sli_init(&c, nullptr, 0, true);
  // Both units go through one stream without a restart, so the position ends at their sum. With
  // the header added it is also the offset of the DMA block.
  cpu_saveload(g_snes->cpu, &c.s);
  apu_saveload(g_snes->apu, &c.s);
  l.cpu_apu = kSnapshotHeaderSize + (size_t)c.position;
  memory_sli_init(&c, nullptr, 0, true);
  ppu_saveload(g_snes->ppu, &c.s);
  l.ppu = (size_t)c.position;
  memory_sli_init(&c, nullptr, 0, true);
  cart_saveload(g_snes->cart, &c.s);
  l.cart = (size_t)c.position;
  return l;
}

// The header is four magic bytes followed by the version as a 32-bit word. Only the label changes;
// the caller must also adjust the body if the version calls for another length.
void set_version(Bytes &b, uint32_t v) { memcpy(b.data() + 4, &v, 4); }

TEST_F(SnapshotTest, CountedSizeIsTheWrittenSize) {
  const size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
  const Layout l = layout();
  // After the console block come the 128 KiB of work RAM, 4 bytes of WRAM port address, 7 bytes of
  // strobe and serial latches, and the joypad block. Adding a block breaks this sum on purpose.
  EXPECT_EQ(n, l.cpu_apu + l.dma + l.ppu + l.cart + kSnesStateBlockSize + 0x20000 + 4 + 7 + sizeof(Joypads));
  Bytes b(n);
  EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), n), n);
  EXPECT_EQ(memcmp(b.data(), "SLTR\x09\0\0\0", 8), 0);
  // One byte too few yields 0 rather than a partial size, so callers can treat 0 as the single
  // failure value. Seven bytes cannot even hold the magic and version.
  EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), n - 1), 0u);
  EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), 7), 0u);
}

TEST_F(SnapshotTest, MemoryRoundTripRestoresEveryUnit) {
  game_.after_load = after_load;
  mark(1);
  const Bytes want = state();
  mark(2);
  // The two clocks are set to different values so that the check below can tell which one the load
  // goes by: master_clock must become 5555, not stay 1.
  g_snes->master_clock = 1;
  g_cpu.master = 5555;
  const uint64_t gen = RtlStateGeneration();
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(want.data(), want.size()));
  EXPECT_EQ(state(), want);
  EXPECT_EQ(g_sram[0], 1);
  EXPECT_EQ(joypad_get_pad(2), 0x0F1);
  EXPECT_EQ(g_snes->master_clock, 5555u);  // follows the CPU clock
  EXPECT_EQ(RtlStateGeneration(), gen + 1);
  EXPECT_EQ(g_hooks.after_load_version, 9);
}

TEST_F(SnapshotTest, StateSavedInTheBootProgramRunsOn) {
  // Saved part-way through the audio unit's boot program, in the middle of
  // an instruction of its direct-page clear. The boot ROM itself is not in
  // the snapshot; its mapping, the processor registers and the cycles left
  // of the instruction are.
  Apu *apu = g_snes->apu;
  // 1001 cycles is a point where an instruction is under way; the assertion on the remaining
  // cycles guards that choice if instruction timing changes.
  for (int k = 0; k < 1001; k++) apu_cycle(apu);
  ASSERT_EQ(apu->rom_readable, 1);
  ASSERT_GE(apu->spc->pc, 0xFFC0);
  const uint16_t pc = apu->spc->pc;
  const uint8_t x = apu->spc->x, left = apu->cpu_cycles_left;
  ASSERT_GT(left, 0) << "saved between the cycles of an instruction";
  const Bytes saved = state();
  // Counts cycles until the boot program shows 0xAA and 0xBB on its first two ports. The cap of
  // 100000 turns a program that never gets there into a failed comparison instead of a hang.
  auto cycles_to_ready = [apu] {
    uint32_t n = 0;
    for (; n < 100000 && !(apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB); n++) apu_cycle(apu);
    return n;
  };
  const uint32_t want = cycles_to_ready();
  // The signature comes 2407 cycles after reset, and 1001 have run, so 1406 remain. The same count
  // after the load proves that not even one cycle of the interrupted instruction was lost.
  EXPECT_EQ(want, 2407u - 1001u) << "the ready signature of a boot from reset";

  // Disturbs what the load has to bring back: the processor state, the boot ROM mapping and the
  // program counter. Unmapping the ROM matters, because execution at 0xFFC0 and above would
  // otherwise read RAM.
  apu_reset(apu);
  apu->rom_readable = 0;
  apu->spc->pc = 0x1234;
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(saved.data(), saved.size()));
  EXPECT_EQ(apu->rom_readable, 1);
  EXPECT_EQ(apu->spc->pc, pc);
  EXPECT_EQ(apu->spc->x, x);
  EXPECT_EQ(apu->cpu_cycles_left, left);
  EXPECT_EQ(cycles_to_ready(), want);
  // MOV $F6,#$5A; BRA *: the jump command reaches it.
  const uint8_t marker[] = {0x8F, 0x5A, 0xF6, 0x2F, 0xFE};
  memcpy(apu->ram + 0x0300, marker, sizeof marker);
  ASSERT_TRUE(apu_finishHleTransfer(apu, 0x0300, 1000));
  // Address $F6 is the third port, hence index 2. The branch offset 0xFE is -2, so the program
  // loops on itself and the marker stays on the port.
  for (int k = 0; k < 100 && apu->out_ports[2] != 0x5A; k++) apu_cycle(apu);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
}

TEST_F(SnapshotTest, FileRoundTripAndGameData) {
  testkit::TempDir dir;
  const std::string path = dir.file("a.sav");
  game_.save_extra = save_extra;
  game_.load_extra = load_extra;
  g_hooks.saved_extra = {9, 8, 7};
  mark(3);
  // Taken without the game's three bytes in mind: it serves to compare console state before the
  // save and after the load, while the hook records check the game data separately.
  const Bytes want = state();
  testkit::CapturedOutput captured(testkit::kStdout);
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  mark(4);
  ASSERT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(captured.out(), "");
  EXPECT_EQ(g_hooks.loaded_extra, (Bytes{9, 8, 7}));
  EXPECT_EQ(g_hooks.load_extra_version, 9);
  EXPECT_EQ(state(), want);

  // No data after the console state: the game's loader is not called.
  g_hooks = Hooks{};
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  ASSERT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(g_hooks.load_extra_version, -1);
}

TEST_F(SnapshotTest, MissingOrUnwritableFiles) {
  testkit::TempDir dir;
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshot(dir.file("none.sav").c_str()));
  const std::string bad = dir.file("no/such/dir.sav");
  EXPECT_FALSE(RtlSaveSnapshot(bad.c_str()));
  // The failed load before it prints nothing, since the captured text holds only the save's
  // message. The reason is the system's text for the error.
  EXPECT_EQ(captured.out(), "Failed to write save " + bad + ": No such file or directory\n");
}

// A write that fails part-way (here: the disk full at 4 KiB) keeps the
// slot's previous snapshot whole and leaves no stray file beside it.
TEST_F(SnapshotTest, FailedWriteKeepsThePreviousSnapshot) {
  testkit::TempDir dir;
  const std::string path = dir.file("slot.sav");
  mark(6);
  const Bytes want = state();
  ASSERT_TRUE(RtlSaveSnapshot(path.c_str()));
  const std::string before = testkit::read_text(path);
  mark(7);
  testkit::CapturedOutput captured(testkit::kStdout);
  {
    // The limit applies to the whole process, so it is confined to this block and lifted before
    // the files are read back.
    testkit::ScopedFileSizeLimit limit(4096);
    EXPECT_FALSE(RtlSaveSnapshot(path.c_str()));
  }
  EXPECT_EQ(captured.out(), "Failed to write save " + path + ": File too large\n");
  EXPECT_EQ(testkit::read_text(path), before);
  // The directory must hold just the slot itself, which catches a partly written temporary file
  // left behind by the failed save.
  EXPECT_EQ(testkit::dir_entries(dir.path()), (std::set<std::string>{"slot.sav"}));
  ASSERT_TRUE(RtlLoadSnapshot(path.c_str()));
  EXPECT_EQ(state(), want);
}

// Headers that are refused before anything is read.
TEST_F(SnapshotTest, BadHeadersAreRefusedUntouched) {
  testkit::TempDir dir;
  mark(5);
  const Bytes before = state();
  const uint64_t gen = RtlStateGeneration();
  struct Case {
    const char *name;
    Bytes bytes;
  };
  Bytes good = before;
  std::vector<Case> cases;
  // (Version 10 is the file form's, which a file of these bytes is not.)
  for (uint32_t v : {0u, 5u, 10u, 11u, 0xFFFFFFFFu}) {
    Bytes b = good;
    set_version(b, v);
    cases.push_back({"version", b});
  }
  Bytes magic = good;
  magic[0] = 'X';
  cases.push_back({"magic", magic});
  // Five bytes hold the magic and one byte of the version, which is too short to read a version
  // word from.
  cases.push_back({"short", Bytes{'S', 'L', 'T', 'R', 9}});
  cases.push_back({"empty", Bytes{}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("bad.sav");
    ASSERT_TRUE(testkit::write_file(path, c.bytes));
    testkit::CapturedOutput captured(testkit::kStdout);
    EXPECT_FALSE(RtlLoadSnapshot(path.c_str()));
    const std::string said = captured.out();
    // Three messages are possible: nothing in the file, a version 10 label whose file header does
    // not hold up, and everything else. The size test comes first because byte 4 is only inspected
    // on cases that hold a full header.
    if (c.bytes.empty())
      EXPECT_EQ(said, "Save file " + path + ": empty file; not loaded\n");
    else if (c.bytes.size() >= 8 && c.bytes[4] == 10)
      EXPECT_EQ(said, "Save file " + path + ": damaged (header); not loaded\n");
    else
      EXPECT_EQ(said, "Save file " + path + ": bad magic/version (legacy StateRecorder format no longer supported)\n");
    captured.start(testkit::kStdout);
    // The same bytes from memory are refused silently; the messages about a save file belong to
    // the file path. The empty case passes a null pointer with length 0.
    EXPECT_FALSE(RtlLoadSnapshotFromMemory(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(captured.out(), "");
  }
  // The game's minimum version.
  game_.min_snapshot_version = 10;
  EXPECT_FALSE(RtlLoadSnapshotFromMemory(good.data(), good.size()));
  game_.min_snapshot_version = 9;
  EXPECT_TRUE(RtlLoadSnapshotFromMemory(good.data(), good.size()));
  EXPECT_EQ(state(), before);
  // Of all the attempts in this test only the last one succeeded, so the generation moves by
  // exactly one.
  EXPECT_EQ(RtlStateGeneration(), gen + 1);
}

// A body that breaks part-way leaves the console exactly as it was.
TEST_F(SnapshotTest, DamagedBodiesLeaveTheConsoleAsItWas) {
  game_.after_load = after_load;
  mark(6);
  // The damaged streams come from a different state than the live one. If a refused load left some
  // of its bytes behind, the comparison with the earlier state would show it.
  const Bytes other = state();
  mark(7);
  const Bytes before = state();
  const uint64_t gen = RtlStateGeneration();
  const Layout l = layout();
  const size_t ppu_at = l.cpu_apu + l.dma;
  struct Case {
    const char *name;
    Bytes bytes;
    bool short_file;  // refused for its length before anything is read
  };
  std::vector<Case> cases;
  // Cuts at chosen places: near the header, inside the DMA block, between the PPU tag and its
  // size, just into the cartridge block, in work RAM, and one byte before the end.
  for (size_t keep : {(size_t)12, l.cpu_apu + 100, ppu_at + 4, ppu_at + l.ppu + 1, other.size() - 1000,
                      other.size() - 1}) {
    cases.push_back({"truncated", Bytes(other.begin(), other.begin() + (long)keep), true});
  }
  Bytes tag = other;
  // These two keep the full length, so the length check passes and the fault is met only after the
  // CPU, audio and DMA blocks. That is where undoing a partial load matters.
  tag[ppu_at] = 'Q';  // not a PPU block
  cases.push_back({"ppu tag", tag, false});
  Bytes size = other;
  size[ppu_at + 4] ^= 1;  // PPU block of another size
  cases.push_back({"ppu size", size, false});
  // (Files hold a snapshot inside the file form: snapshot_file_test.cpp.)
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.bytes.size()));
    testkit::CapturedOutput captured(testkit::kStdout);
    EXPECT_FALSE(RtlLoadSnapshotFromMemory(c.bytes.data(), c.bytes.size()));
    const std::string said = captured.out();
    if (c.short_file)
      EXPECT_EQ(said, "[snapshot] snapshot in memory: " + std::to_string(c.bytes.size()) +
                          " bytes, but a version 9 snapshot of this console's DSP HiROM board has " +
                          std::to_string(other.size()) + "; not loaded\n");
    else
      EXPECT_EQ(said, "");
    EXPECT_EQ(state(), before);
  }
  // A refused load must look like no load at all: no new generation, and the game's after-load
  // hook not run.
  EXPECT_EQ(RtlStateGeneration(), gen);
  EXPECT_EQ(g_hooks.after_load_version, -1);
}

// Out-of-range console fields from a foreign file are brought back in range.
TEST_F(SnapshotTest, LoadedConsoleFieldsAreRepaired) {
  Bytes b = state();
  const Layout l = layout();
  const size_t console_at = l.cpu_apu + l.dma + l.ppu + l.cart;
  // Values past the end of the range are clamped, not wrapped: 5000 becomes 1363, where a
  // remainder by 1364 would give 908, and 999 becomes 261.
  const uint16_t h = 5000, v = 999;
  const uint32_t port = 0xFFFFFFFF;
  memcpy(b.data() + console_at, &h, 2);
  memcpy(b.data() + console_at + 2, &v, 2);
  // The port address follows the console block and work RAM. It has to stay within 17 bits because
  // it indexes the 128 KiB.
  memcpy(b.data() + console_at + kSnesStateBlockSize + 0x20000, &port, 4);
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(b.data(), b.size()));
  EXPECT_EQ(g_snes->h_pos, 1363);
  EXPECT_EQ(g_snes->v_pos, 261);
  EXPECT_EQ(g_snes->wram_port_addr, 0x1FFFFu);
}

// Version 6 and 8 streams lack the serial latches / the joypad block.
TEST_F(SnapshotTest, OlderVersionsSkipLaterBlocks) {
  mark(8);
  const Bytes v9 = state();
  const size_t joy = sizeof(Joypads);
  struct Case {
    uint32_t version;
    size_t drop;  // bytes missing at the end
    bool serial_kept;
  };
  // Version 8 has the same length as 9 on this board, version 7 ends before the joypads, and
  // version 6 also lacks the 7 latch bytes.
  for (const Case &c : {Case{8, 0, true}, Case{7, joy, true}, Case{6, joy + 7, false}}) {
    SCOPED_TRACE(c.version);
    Bytes b(v9.begin(), v9.end() - (long)(c.version == 8 ? 0 : c.drop));
    set_version(b, c.version);
    mark(9);
    // A pad value that mark() does not produce, so it is clear whether the pads came from the
    // stream or were left alone.
    joypad_set_pad(2, 0x555);
    ASSERT_TRUE(RtlLoadSnapshotFromMemory(b.data(), b.size()));
    EXPECT_EQ(g_ram[97], (uint8_t)(97 * 7 + 8));
    // Missing blocks are treated differently: absent joypads keep their live value 0x555, while
    // absent serial latches are cleared to 0, although mark(9) had just set them.
    EXPECT_EQ(joypad_get_pad(2), c.version >= 8 ? 0x0F8 : 0x555);
    EXPECT_EQ(g_snes->serial_shift[0], c.serial_kept ? 0xA508 : 0);
    EXPECT_EQ(g_snes->strobe, c.serial_kept ? 1 : 0);
    EXPECT_EQ(g_snes->serial_index[1], c.serial_kept ? 3 : 0);
  }
}

// Versions 6 and 7 with the older 216-byte DMA block and 40-byte console
// block.
TEST_F(SnapshotTest, OlderLayoutIsRecognisedAndConverted) {
  // The fields set here need values that differ from their defaults, as the test checks after
  // conversion that each landed in the right place.
  mark(10);
  g_snes->dma->dma_wait = 10;
  g_snes->dma->dma_busy = 1;
  g_snes->apu_catchup = 2.5;
  g_snes->h_timer = 0x111;
  g_snes->v_timer = 0x0AB;
  g_snes->irq_flag = 1;
  g_snes->in_vblank = 1;
  g_snes->auto_joy_enabled = 1;
  g_snes->auto_joy_timer = 33;
  g_snes->dividend = 0xBEEF;
  g_snes->quotient = 0x1234;
  const Bytes v9 = state();
  const Layout l = layout();
  const size_t dma_at = l.cpu_apu, console_at = l.cpu_apu + l.dma + l.ppu + l.cart;

  // Builds the older stream from the current one. The blocks before DMA are the same in both, so
  // they are copied unchanged.
  Bytes old(v9.begin(), v9.begin() + (long)dma_at);
  const uint8_t *dma = v9.data() + dma_at;
  // The old DMA block is 208 shared bytes, 4 of dma_wait, 1 busy byte and 3 of padding, 216 in
  // all. In the current block dma_wait sits at offset 210, so bytes 208 and 209 have no place in
  // the old one.
  old.insert(old.end(), dma, dma + 208);
  old.insert(old.end(), dma + 210, dma + 214);  // dma_wait
  old.push_back(7);                             // busy: non-zero
  old.insert(old.end(), {0, 0, 0});
  old.insert(old.end(), dma + l.dma, dma + l.dma + l.ppu + l.cart);
  // The old console block is filled field by field at fixed offsets. The bytes not written stay 0
  // as padding, and fields it has no room for, such as irq_count and multiply_a, must come out of
  // the load as 0.
  Bytes con(40, 0);
  const Snes &s = *g_snes;
  memcpy(&con[0], &s.h_pos, 2);
  memcpy(&con[2], &s.v_pos, 2);
  memcpy(&con[8], &s.apu_catchup, 8);
  con[16] = s.h_irq_enabled;
  con[17] = s.v_irq_enabled;
  con[18] = s.nmi_enabled;
  memcpy(&con[20], &s.h_timer, 2);
  memcpy(&con[22], &s.v_timer, 2);
  con[24] = s.nmi_flag;
  con[25] = s.irq_flag;
  // Flags are stored as whole bytes here, so 5 and 9, like the busy byte 7 above, must load as 1.
  con[26] = 5;  // in_vblank, non-zero
  con[27] = 9;  // auto_joy_enabled, non-zero
  memcpy(&con[28], &s.auto_joy_timer, 2);
  memcpy(&con[32], &s.multiply_result, 2);
  memcpy(&con[34], &s.dividend, 2);
  memcpy(&con[36], &s.quotient, 2);
  old.insert(old.end(), con.begin(), con.end());
  const uint8_t *rest = v9.data() + console_at + kSnesStateBlockSize;
  // Work RAM, port address and serial latches, without the joypad block, which version 7 does not
  // have.
  old.insert(old.end(), rest, rest + 0x20000 + 4 + 7);
  set_version(old, 7);

  // A shallow copy: its pointers still lead to the live units, so only its plain fields can serve
  // as expected values.
  const Snes want = *g_snes;
  mark(11);
  // Non-zero values in fields the old layout lacks, so the zeros expected after the load prove
  // they were cleared and not just left alone.
  g_snes->irq_count = 77;
  g_snes->multiply_a = 5;
  g_snes->dma->dma_wait = 0;
  g_snes->dma->dma_busy = 0;
  g_snes->dma->hdma_init_pending = 0xFF;
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(old.data(), old.size()));
  EXPECT_EQ(g_snes->dma->channel[3].a_adr, 0x800A);
  EXPECT_EQ(g_snes->dma->dma_wait, 10);
  EXPECT_EQ(g_snes->dma->dma_busy, 1);
  EXPECT_EQ(g_snes->dma->hdma_init_pending, 0);
  EXPECT_EQ(g_snes->h_pos, want.h_pos);
  EXPECT_EQ(g_snes->v_pos, want.v_pos);
  EXPECT_EQ(g_snes->apu_catchup, 2.5);
  EXPECT_EQ(g_snes->h_timer, 0x111);
  EXPECT_EQ(g_snes->v_timer, 0x0AB);
  EXPECT_EQ(g_snes->irq_flag, 1);
  EXPECT_EQ(g_snes->in_vblank, 1);
  EXPECT_EQ(g_snes->auto_joy_enabled, 1);
  EXPECT_EQ(g_snes->auto_joy_timer, 33);
  EXPECT_EQ(g_snes->multiply_result, want.multiply_result);
  EXPECT_EQ(g_snes->dividend, 0xBEEF);
  EXPECT_EQ(g_snes->quotient, 0x1234);
  EXPECT_EQ(g_snes->irq_count, 0u);
  EXPECT_EQ(g_snes->multiply_a, 0);
  EXPECT_EQ(g_ram[97], (uint8_t)(97 * 7 + 10));
  EXPECT_EQ(g_snes->serial_shift[0], 0xA50A);

  // Version 8 never takes the older layout, whatever the bytes look like.
  set_version(old, 8);
  mark(12);
  const Bytes before = state();
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshotFromMemory(old.data(), old.size()));
  captured.out();
  EXPECT_EQ(state(), before);
}

// A snapshot of this console as another board (or battery RAM size) makes
// it: the stream holds no board field, but every board's cartridge block
// has its own size.
Bytes snapshot_as_board(uint8_t kind, uint32_t sram_size) {
  // Lends the console another cartridge just long enough to save. The other units keep their live
  // state, so the result differs from a normal snapshot only through the cartridge block.
  Cart *own = g_snes->cart;
  Cart *board = cart_init(g_snes);
  const Bytes rom(0x80000, 0);
  testkit::CapturedOutput captured;
  cart_load(board, kind, rom.data(), (uint32_t)rom.size(), sram_size);
  captured.err();
  captured.out();
  g_snes->cart = board;
  const size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
  Bytes b(n);
  EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), n), n);
  // The console's own cartridge goes back before the borrowed one is freed; the other order would
  // leave g_snes pointing at freed memory.
  g_snes->cart = own;
  cart_free(board);
  return b;
}

// Snapshots of other boards, with bytes appended or relabelled with another
// version are refused with one line before anything is read.
TEST_F(SnapshotTest, ForeignBoardsAndOtherLengthsAreRefusedUntouched) {
  game_.after_load = after_load;
  mark(13);
  const Bytes own = state();
  struct Case {
    std::string name;
    Bytes bytes;
    uint32_t version;
  };
  std::vector<Case> cases;
  // From a single stray byte up to 64 KiB, since a length check that allowed some slack would let
  // the smallest case through.
  for (size_t extra : {(size_t)1, (size_t)100, (size_t)65536}) {
    Bytes b = own;
    b.insert(b.end(), extra, 0);
    cases.push_back({std::to_string(extra) + " bytes appended", b, 9});
  }
  // (Versions 8 and 9 differ only on a SuperFX board.)
  for (uint32_t v : {6u, 7u}) {
    Bytes b = own;
    set_version(b, v);
    cases.push_back({"version 9 relabelled " + std::to_string(v), b, v});
  }
  const struct { const char *name; uint8_t kind; uint32_t sram; } boards[] = {
      {"CX4", kCartCx4, 0},           {"SA-1", kCartSa1, 0x2000},  {"SuperFX", kCartSuperFx, 0x10000},
      {"S-DD1", kCartSdd1, 0x2000},   {"HiROM", kCartHiRom, 0x800}, {"LoROM", kCartLoRom, 0},
      {"DSP HiROM, 8 KiB battery RAM", kCartDspHiRom, 0x2000},
  };
  for (const auto &b : boards) cases.push_back({b.name, snapshot_as_board(b.kind, b.sram), 9});
  Bytes superfx_v8 = snapshot_as_board(kCartSuperFx, 0x10000);
  // Takes 754 bytes off the end whatever blocks they belong to. That is enough here, as the
  // refusal goes by length before the contents are read.
  superfx_v8.resize(superfx_v8.size() - 696 - 58);
  set_version(superfx_v8, 7);
  cases.push_back({"SuperFX at version 7", superfx_v8, 7});

  mark(14);
  const Bytes before = state();
  const uint64_t gen = RtlStateGeneration();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the test itself: a case that happened to have the expected length would pass the
    // length check and prove nothing. The expression is the size for the case's version, 58 less
    // up to 7 and 65 less at 6.
    ASSERT_NE(c.bytes.size(), own.size() - (c.version <= 7 ? 58 : 0) - (c.version <= 6 ? 7 : 0));
    const std::string why = ": " + std::to_string(c.bytes.size()) + " bytes, but a version " +
                            std::to_string(c.version) + " snapshot of this console's DSP HiROM board has " +
                            std::to_string(own.size() - (c.version <= 7 ? 58 : 0) - (c.version <= 6 ? 7 : 0)) +
                            "; not loaded\n";
    testkit::CapturedOutput captured(testkit::kStdout);
    EXPECT_FALSE(RtlLoadSnapshotFromMemory(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(captured.out(), "[snapshot] snapshot in memory" + why);
    EXPECT_EQ(state(), before);
  }
  EXPECT_EQ(RtlStateGeneration(), gen);
  EXPECT_EQ(g_hooks.after_load_version, -1);

  // With a game loader the bytes after the console state are the game's;
  // fewer than the console's own are still refused.
  game_.load_extra = load_extra;
  Bytes with_data = own;
  with_data.insert(with_data.end(), {1, 2, 3});
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(with_data.data(), with_data.size()));
  EXPECT_EQ(g_hooks.loaded_extra, (Bytes{1, 2, 3}));
  EXPECT_EQ(state(), own);
  mark(15);
  const Bytes marked = state();
  const Bytes lorom = snapshot_as_board(kCartLoRom, 0);
  // The LoROM snapshot has to be the shorter one; a longer one would be over the minimum and test
  // a different path.
  ASSERT_LT(lorom.size(), own.size());
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_FALSE(RtlLoadSnapshotFromMemory(lorom.data(), lorom.size()));
  EXPECT_EQ(captured.out(),
            "[snapshot] snapshot in memory: " + std::to_string(lorom.size()) +
                " bytes, but a version 9 snapshot of this console's DSP HiROM board has at least " +
                std::to_string(own.size()) + "; not loaded\n");
  EXPECT_EQ(state(), marked);
}

// ---- Rollback ----

class RollbackTest : public SnapshotTest {
 protected:
  // Allocates the upper bound, then trims to the size actually written. Trimming matters because
  // the loader finds the trailer by counting back from the end of the buffer.
  static Bytes rollback() {
    Bytes b(RtlRollbackSnapshotBound());
    const size_t n = RtlRollbackSaveToMemory(b.data(), b.size());
    EXPECT_NE(n, 0u);
    b.resize(n);
    return b;
  }
  // Samples the sound ring: one channel of the first 64 frames plus the write position, enough to
  // notice whether a rollback touched it.
  static std::vector<int16_t> ring() {
    std::vector<int16_t> r;
    Dsp *d = g_snes->apu->dsp;
    for (uint32_t i = 0; i < 64; i++) r.push_back(d->ring.frames[i][0]);
    r.push_back((int16_t)d->ring.write);
    return r;
  }
};

TEST_F(RollbackTest, RoundTripRestoresStateAndResidue) {
  mark(20);
  snes_frame_counter = 41;
  g_memsel = 1;
  g_cpu.master = 123456;
  // Differs from the CPU clock on purpose. An ordinary load makes this clock follow the CPU's,
  // while a rollback must bring back both values, 123456 and 123000.
  g_snes->master_clock = 123000;
  g_apu_pace_cycles_estimate = 99;
  g_snes->dma->hdma_init_pending = 0x05;
  const Bytes rb = rollback();
  EXPECT_EQ(rb.size(), RtlSaveSnapshotToMemory(nullptr, 0) + kRollbackTrailerSize);
  const Bytes want = state();

  mark(21);
  snes_frame_counter = 99;
  g_memsel = 0;
  g_cpu.master = 999999;
  g_apu_pace_cycles_estimate = 0;
  g_snes->dma->hdma_init_pending = 0;
  int16_t &sample = g_snes->apu->dsp->ring.frames[3][0];
  const int16_t saved_sample = sample;
  sample = 1234;  // sound produced since the save stays
  const auto sound = ring();
  const uint64_t gen = RtlStateGeneration();
  ASSERT_TRUE(RtlRollbackLoadFromMemory(rb.data(), rb.size()));
  EXPECT_EQ(ring(), sound);
  // A normal snapshot includes the ring, so the sample changed above must be put back by hand
  // before whole states can be compared.
  sample = saved_sample;
  EXPECT_EQ(state(), want);
  EXPECT_EQ(snes_frame_counter, 41);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(g_cpu.master, 123456u);
  EXPECT_EQ(g_cpu.ram, g_ram);
  EXPECT_EQ(g_snes->master_clock, 123000u);
  EXPECT_EQ(g_apu_pace_cycles_estimate, 99u);
  EXPECT_EQ(g_snes->dma->hdma_init_pending, 0x05);
  // Unlike loading a snapshot, a rollback does not count as a new generation.
  EXPECT_EQ(RtlStateGeneration(), gen);
}

TEST_F(RollbackTest, DamagedBuffersAreRefusedUntouched) {
  mark(22);
  const Bytes good = rollback();
  // Without game data the trailer starts right after the snapshot, with the 32-bit length of that
  // data first. The residue takes up the last kRollbackResidueSize bytes.
  const size_t snap = good.size() - kRollbackTrailerSize;
  mark(23);
  snes_frame_counter = 7;
  g_snes->apu->dsp->ring.frames[1][0] = 77;
  const Bytes before = state();
  const auto sound = ring();
  struct Case {
    const char *name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes magic = good;
  magic[good.size() - kRollbackResidueSize] = 'X';
  cases.push_back({"residue magic", magic});
  Bytes version = good;
  version[good.size() - kRollbackResidueSize + 4] = 5;
  cases.push_back({"residue version", version});
  Bytes header = good;
  header[1] = 'X';
  cases.push_back({"snapshot header", header});
  Bytes length = good;
  // Claims as many bytes of game data as the whole buffer holds, which cannot fit between the
  // snapshot and the residue.
  const uint32_t huge = (uint32_t)good.size();
  memcpy(length.data() + snap, &huge, 4);
  cases.push_back({"extra length", length});
  const Layout l = layout();
  Bytes body = good;
  // Breaks the PPU tag while the header and trailer stay good, so the fault lies behind three
  // blocks that must not be left changed.
  body[l.cpu_apu + l.dma] = 'Q';
  cases.push_back({"snapshot body", body});
  cases.push_back({"trailer only", Bytes(good.end() - (long)kRollbackTrailerSize, good.end())});
  // Only the front is missing, so the residue at the end still checks out and the snapshot in
  // front of it has to be found wanting.
  Bytes cut(good.begin() + 1000, good.end());
  cases.push_back({"cut in front", cut});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RtlRollbackLoadFromMemory(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(snes_frame_counter, 7);
    EXPECT_EQ(ring(), sound);
  }
  EXPECT_FALSE(RtlRollbackLoadFromMemory(nullptr, good.size()));
  EXPECT_FALSE(RtlRollbackLoadFromMemory(good.data(), kRollbackTrailerSize));
}

TEST_F(RollbackTest, GameRollbackData) {
  game_.rollback_save_extra = rollback_save;
  game_.rollback_load_extra = rollback_load;
  g_hooks.rollback_extra = {1, 2, 3, 4, 5};
  mark(30);
  snes_frame_counter = 3;
  const Bytes rb = rollback();
  // The five bytes of game data add exactly five to the size; their length word is already part of
  // the trailer.
  EXPECT_EQ(rb.size(), RtlSaveSnapshotToMemory(nullptr, 0) + 5 + kRollbackTrailerSize);
  const Bytes want = state();

  mark(31);
  snes_frame_counter = 4;
  ASSERT_TRUE(RtlRollbackLoadFromMemory(rb.data(), rb.size()));
  EXPECT_EQ(g_hooks.rollback_seen, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(state(), want);
  EXPECT_EQ(snes_frame_counter, 3);

  // Refused game data: nothing of the buffer stays.
  mark(32);
  snes_frame_counter = 5;
  const Bytes before = state();
  // The hook now refuses data it accepted a moment ago, so the whole load must be undone,
  // including the frame counter.
  g_hooks.rollback_accept = 0;
  EXPECT_FALSE(RtlRollbackLoadFromMemory(rb.data(), rb.size()));
  EXPECT_EQ(state(), before);
  EXPECT_EQ(snes_frame_counter, 5);

  // Game data without a game loader is refused too.
  game_.rollback_load_extra = nullptr;
  EXPECT_FALSE(RtlRollbackLoadFromMemory(rb.data(), rb.size()));

  // A save hook that fails, or claims more room than it had, fails the save.
  Bytes b(RtlRollbackSnapshotBound());
  // Data as long as the entire buffer cannot fit beside the snapshot, so the hook returns 0. The
  // next hook instead returns one more than its capacity, and that count must not be believed.
  g_hooks.rollback_extra.assign(b.size(), 0);
  EXPECT_EQ(RtlRollbackSaveToMemory(b.data(), b.size()), 0u);
  game_.rollback_save_extra = [](uint8_t *, size_t cap) { return cap + 1; };
  EXPECT_EQ(RtlRollbackSaveToMemory(b.data(), b.size()), 0u);
}

TEST_F(RollbackTest, SaveNeedsRoomForTheTrailer) {
  const size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
  Bytes b(n + kRollbackTrailerSize);
  // An exact fit works and one byte less gives 0.
  EXPECT_EQ(RtlRollbackSaveToMemory(b.data(), b.size() - 1), 0u);
  EXPECT_EQ(RtlRollbackSaveToMemory(b.data(), b.size()), b.size());
  EXPECT_EQ(RtlRollbackSaveToMemory(nullptr, b.size()), 0u);
  // The bound is a fixed number that does not depend on the current board. The game's own bound is
  // added on top: 1067116 + 100 = 1067216.
  EXPECT_EQ(RtlRollbackSnapshotBound(), 1067116u);
  game_.rollback_extra_bound = [] { return (size_t)100; };
  EXPECT_EQ(RtlRollbackSnapshotBound(), 1067216u);
}

TEST_F(RollbackTest, ResidueLayout) {
  snes_frame_counter = 0x01020304;
  g_memsel = 1;
  // Stored as a flag: 9 goes in, and 1 comes back when the residue is applied below.
  g_interp_apu_driving = 9;
  g_cpu.a = 0xABCD;
  snes_refresh_state_set(17, 4242);
  interp_bridge_set_lle_resume_pc(0x80C123);
  RollbackResidue r;
  rtl_rb_residue_capture(&r);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
  // Pins the byte layout, because buffers are read back by offset. Multi-byte values are checked
  // by their low byte, for example 0xCD of 0xABCD at offset 8, where the CPU state begins.
  EXPECT_EQ(memcmp(p, "RBRS\x06\0\0\0", 8), 0);
  EXPECT_EQ(p[8], 0xCD);
  EXPECT_EQ(p[16552], 0x04);
  EXPECT_EQ(p[17584], 1);
  EXPECT_EQ(p[17586], 1);
  EXPECT_EQ(p[17592], 17);
  EXPECT_EQ(memcmp(p + 16560, "SRBI", 4), 0);
  EXPECT_EQ(p[16560 + 56], 0x23);
  for (size_t i = 17144; i < 17184; i++) ASSERT_EQ(p[i], 0) << i;  // no coprocessor, no extended timeline
  EXPECT_EQ(p[17184], 1) << "the PPU's ports kept";
  for (size_t i = 17216; i < 17584; i++) ASSERT_EQ(p[i], 0) << i;

  g_cpu.a = 0;
  g_memsel = 0;
  g_interp_apu_driving = 0;
  snes_refresh_state_set(0, 0);
  interp_bridge_set_lle_resume_pc(0);
  uint8_t *const ram = g_cpu.ram;
  RollbackResidue foreign = r;
  // A residue from another process carries a pointer that means nothing here. Applying it must
  // restore the registers but keep the live RAM pointer.
  memset(foreign.cpu + offsetof(CpuState, ram), 0x5A, kPointerSize);
  rtl_rb_residue_apply(&foreign);
  EXPECT_EQ(g_cpu.a, 0xABCD);
  EXPECT_EQ(g_cpu.ram, ram);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(g_interp_apu_driving, 1);
  uint64_t phase = 0, charged = 0;
  snes_refresh_state_get(&phase, &charged);
  EXPECT_EQ(phase, 17u);
  EXPECT_EQ(charged, 4242u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x80C123u);
  // TearDown does not touch these globals, so they are put back by hand for the tests that follow.
  g_interp_apu_driving = 0;
  g_memsel = 0;
  interp_bridge_set_lle_resume_pc(0);
}

// ---- Execution state, stream questions, slots, generation ----

TEST_F(SnapshotTest, ExecutionStateAppliesOnce) {
  // The stream form is a 4-byte size word followed by the residue. The CPU state therefore starts
  // at 4 + 8, after the residue's own magic and version.
  Bytes buf(kRollbackResidueSize + 4);
  snes_frame_counter = 12;
  g_memsel = 1;
  MemorySaveLoadStream out;
  memory_sli_init(&out, buf.data(), buf.size(), true);
  RtlSaveExecutionState(&out.s);
  ASSERT_EQ(out.error, 0);
  EXPECT_EQ(out.position, buf.size());
  const uint8_t *cpu = buf.data() + 4 + 8;
  // The host pointer is written as zeros, so the saved bytes do not depend on where RAM happened
  // to be allocated.
  for (size_t i = 0; i < sizeof(uint8_t *); i++) EXPECT_EQ(cpu[offsetof(CpuState, ram) + i], 0);

  snes_frame_counter = 50;
  g_memsel = 0;
  MemorySaveLoadStream in;
  memory_sli_init(&in, buf.data(), buf.size(), false);
  // Loading only sets the state aside; the counter still reads 50 until the apply call. The caller
  // must therefore make both calls, in this order.
  ASSERT_TRUE(RtlLoadExecutionState(&in.s));
  EXPECT_EQ(snes_frame_counter, 50);
  RtlApplyExecutionState();
  EXPECT_EQ(snes_frame_counter, 12);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(g_cpu.ram, g_ram);
  snes_frame_counter = 60;
  RtlApplyExecutionState();  // once only
  EXPECT_EQ(snes_frame_counter, 60);
  g_memsel = 0;

  struct Case {
    const char *name;
    Bytes bytes;
  };
  Bytes wrong_size = buf;
  wrong_size[0] ^= 1;
  Bytes wrong_magic = buf;
  wrong_magic[4] = 'X';
  for (const Case &c : {Case{"size word", wrong_size}, Case{"magic", wrong_magic},
                        Case{"cut short", Bytes(buf.begin(), buf.end() - 1)}}) {
    SCOPED_TRACE(c.name);
    memory_sli_init(&in, const_cast<uint8_t *>(c.bytes.data()), c.bytes.size(), false);
    EXPECT_FALSE(RtlLoadExecutionState(&in.s));
    // After a refused load nothing may be pending, so applying must leave the counter at 60.
    RtlApplyExecutionState();
    EXPECT_EQ(snes_frame_counter, 60);
  }
}

TEST_F(SnapshotTest, BytesRemaining) {
  EXPECT_EQ(RtlStateBytesRemaining(nullptr), -1);
  uint8_t buf[10] = {};
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf, sizeof buf, false);
  uint8_t tmp[4];
  sl_transfer(&ms.s, tmp, 4);
  // Of 10 bytes, 4 are read and 6 remain. The next read leaves 2, and the third asks for 4, so the
  // answer changes from a count to -1.
  EXPECT_EQ(RtlStateBytesRemaining(&ms.s), 6);
  sl_transfer(&ms.s, tmp, 4);
  sl_transfer(&ms.s, tmp, 4);  // runs past the end
  EXPECT_EQ(RtlStateBytesRemaining(&ms.s), -1);
  memory_sli_init(&ms, buf, sizeof buf, true);
  EXPECT_EQ(RtlStateBytesRemaining(&ms.s), -1);

  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_file(dir.file("f"), Bytes(100, 1)));
  FILE *f = fopen(dir.file("f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  FileSaveLoadStream fs;
  file_sli_init(&fs, f, false);
  sl_transfer(&fs.s, tmp, 4);
  EXPECT_EQ(RtlStateBytesRemaining(&fs.s), 96);
  // Asking must not move the file position, or the next read would start in the wrong place.
  EXPECT_EQ(ftell(f), 4);
  fclose(f);

  // A stream of a kind the function does not know gives -1 instead of a guess, as writing and null
  // streams do.
  SaveLoadStream other{[](SaveLoadStream *, void *, size_t) {}, nullptr};
  EXPECT_EQ(RtlStateBytesRemaining(&other), -1);
}

TEST_F(SnapshotTest, SlotsSaveAndLoadUnderTheSaveRoot) {
  testkit::TempDir dir;
  // The slot paths are relative, so the working directory is moved to keep the saves out of the
  // source tree.
  testkit::ScopedCwd cwd(dir.path());
  mark(40);
  const Bytes want = state();
  testkit::CapturedOutput captured;
  // The first argument picks the direction, 1 to save and 0 to load. Slot 4 was not written, so
  // loading it announces the path and then fails.
  ASSERT_TRUE(RtlSaveLoad(1, 3));
  mark(41);
  ASSERT_TRUE(RtlSaveLoad(0, 3));
  EXPECT_FALSE(RtlSaveLoad(0, 4));
  const std::string out = captured.out();
  const std::string err = captured.err();
  EXPECT_EQ(out,
            "*** Saving slot 3: saves/save3.sav\n*** Loading slot 3: saves/save3.sav\n"
            "*** Loading slot 4: saves/save4.sav\n");
  EXPECT_NE(err.find("savestate save: saves/save3.sav"), std::string::npos);
  EXPECT_NE(err.find("savestate load: saves/save3.sav"), std::string::npos);
  EXPECT_EQ(state(), want);
}

// A reset and a successful load each advance the counter by one, so code holding an older number
// can tell that the state was replaced.
TEST_F(SnapshotTest, ResetsAndLoadsCountGenerations) {
  const uint64_t g0 = RtlStateGeneration();
  RtlReset(1);
  EXPECT_EQ(RtlStateGeneration(), g0 + 1);
  const Bytes b = state();
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(b.data(), b.size()));
  EXPECT_EQ(RtlStateGeneration(), g0 + 2);
}

// Needs no console, since the version is a global setting. It is left at 9 when the test ends.
TEST(SnapshotVersion, ZeroMeansSeven) {
  snes_saveload_set_version(0);
  EXPECT_EQ(snes_saveload_get_version(), 7u);
  snes_saveload_set_version(9);
  EXPECT_EQ(snes_saveload_get_version(), 9u);
}

}  // namespace
