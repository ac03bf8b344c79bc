// Snapshots through the snapshot reader (RtlLoadSnapshotFromMemory, and
// RtlLoadSnapshot for the snapshot inside a file of the one file form) on
// consoles of five boards: DSP-1 HiROM with 2 KiB of
// battery RAM, CX4, SA-1 with 8 KiB, SuperFX with 64 KiB and S-DD1 with
// 8 KiB.
//
// A snapshot is some 300 KiB, so an input describes one rather than
// holding it: a snapshot the maker board's console wrote, with edits.
//   byte 0   the loading console's board, byte 1 the maker's (each mod 5);
//   byte 2   the version in the header (kVersions);
//   byte 3   bit 0: drop what that version's layout lacks (the SuperFX
//            block before 9, the joypad block before 8, the serial
//            latches before 7); bit 1: the older 216-byte DMA and 40-byte
//            console blocks; bit 2: load through a file (whose snapshot is
//            of version 9 or refused); bit 3: bad magic;
//   bytes 4-7  a signed change of length (bytes cut off or zeros appended);
//   byte 8   MDMAEN for the frame run after an accepted load;
//   then patches, each: block (mod the eleven blocks of the current
//   layout), a 16-bit offset in it (mod its size), a count n and n bytes.
// Patches land in the maker's current layout before the conversions.
//
// Invariants: no crash, no hang, no undefined behaviour. A load is refused
// when the header is bad or the length is not exactly the one the version's
// layout implies for the loading console (a snapshot of another board
// always is: every board's cartridge block has its own size), and a refused
// load leaves the console byte for byte as it was. An accepted load gives
// counts and indexes the console can hold, and saves back a snapshot that
// loads and saves back the same bytes (the very input, for an unedited
// snapshot of the console's own board); the console then runs a frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/cart/cart.h"
#include "console/cart/superfx.h"
#include "console/cpu/snes_cpu.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "fuzz_support.h"
#include "machine/frame_driver.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Board {
  const char *name;
  uint8_t kind;
  uint32_t sram;
};
constexpr Board kBoards[] = {
    {"DSP-1 HiROM", kCartDspHiRom, 0x800}, {"CX4", kCartCx4, 0},          {"SA-1", kCartSa1, 0x2000},
    {"SuperFX", kCartSuperFx, 0x10000},    {"S-DD1", kCartSdd1, 0x2000},
};
constexpr int kBoardCount = 5;
constexpr uint32_t kVersions[] = {9, 8, 7, 6, 9, 5, 10, 0, 0xFFFFFFFFu, 9, 7, 6, 9, 8, 9, 9};

// The blocks of a current-layout snapshot, in order.
enum Block { kHeader, kCpu, kApu, kDma, kPpu, kCart, kConsole, kWram, kPort, kSerial, kJoypad, kBlockCount };
constexpr uint8_t kOldTag[8] = {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00};

struct Console {
  Cart *cart = nullptr;
  Bytes baseline;                 // its snapshot, the state every input starts from
  size_t start[kBlockCount + 1];  // block offsets in baseline
  size_t superfx_block = 0;       // at the end of the cartridge block
};
Console s_consoles[kBoardCount];

uint64_t counted(void (*blocks)(SaveLoadStream *)) {
  MemorySaveLoadStream c;
  memory_sli_init(&c, nullptr, 0, true);
  blocks(&c.s);
  return c.position;
}

// Snapshot-sized buffers are kept from input to input: a fresh block of
// this size on every input costs more than the loads themselves.
void save_state(Bytes &b) {
  const size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
  b.resize(n);
  FUZZ_CHECK(n > 0 && RtlSaveSnapshotToMemory(b.data(), n) == n);
}

Bytes s_before, s_edited, s_snap, s_saved, s_again;

void use_board(int b) {
  g_snes->cart = s_consoles[b].cart;
  g_sram = g_snes->cart->sram;
  g_sram_size = (int32_t)g_snes->cart->sram_size;
}

// The length a version's layout implies for a console.
size_t layout_size(const Console &c, uint32_t version, bool old_layout) {
  size_t n = c.baseline.size();
  if (version <= 8) n -= c.superfx_block;
  if (version <= 7) n -= sizeof(Joypads);
  if (version <= 6) n -= 7;
  if (old_layout) n -= (kDmaSaveBlockSize - kDmaOldSaveBlockSize) + (kSnesStateBlockSize - kSnesOldStateBlockSize);
  return n;
}

// The maker's snapshot as the input describes it, into out.
void build_snapshot(const Console &maker, const uint8_t *data, size_t size, uint32_t version, uint8_t flags,
                    Bytes &out) {
  Bytes &b = s_edited;
  b = maker.baseline;
  for (size_t pos = 9; pos + 4 <= size;) {
    const int block = data[pos] % kBlockCount;
    const size_t span = maker.start[block + 1] - maker.start[block];
    size_t at = maker.start[block] + (size_t)(data[pos + 1] | data[pos + 2] << 8) % span;
    size_t n = data[pos + 3];
    pos += 4;
    for (size_t i = 0; i < n && pos < size && at < b.size(); i++) b[at++] = data[pos++];
  }
  const size_t dma_at = maker.start[kDma], console_at = maker.start[kConsole];
  out.clear();
  auto copy = [&](size_t from, size_t to) { out.insert(out.end(), b.begin() + (long)from, b.begin() + (long)to); };
  const bool cut = flags & 1, old_layout = flags & 2;
  copy(0, dma_at);
  if (old_layout) {
    copy(dma_at, dma_at + 208);
    copy(dma_at + 210, dma_at + 215);  // dma_wait, dma_busy
    out.insert(out.end(), 3, 0);
  } else {
    copy(dma_at, dma_at + kDmaSaveBlockSize);
  }
  size_t cart_end = maker.start[kCart + 1];
  if (cut && version <= 8) cart_end -= maker.superfx_block;
  copy(maker.start[kPpu], cart_end);
  if (old_layout) {
    const uint8_t *p = b.data() + console_at;
    uint8_t con[40] = {};
    memcpy(con, p, 4);             // h_pos, v_pos
    memcpy(con + 8, p + 8, 11);    // apu_catchup, the three enables
    memcpy(con + 20, p + 20, 6);   // timers, nmi_flag, irq_flag
    con[26] = p[80];               // in_vblank
    con[27] = p[82];               // auto_joy_enabled
    memcpy(con + 28, p + 84, 2);   // auto_joy_timer
    memcpy(con + 32, p + 88, 6);   // multiply_result, dividend, quotient
    out.insert(out.end(), con, con + sizeof con);
  } else {
    copy(console_at, console_at + kSnesStateBlockSize);
  }
  copy(maker.start[kWram], maker.start[kSerial]);
  if (!cut || version >= 7) copy(maker.start[kSerial], maker.start[kJoypad]);
  if (!cut || version >= 8) copy(maker.start[kJoypad], maker.start[kBlockCount]);

  memcpy(out.data() + 4, &version, 4);
  if (flags & 8) out[0] = 'X';
  if (size >= 8) {
    int32_t delta;
    memcpy(&delta, data + 4, 4);
    if (delta < -(int32_t)out.size()) delta = -(int32_t)out.size();
    if (delta > 0x20000) delta = 0x20000;
    out.resize((size_t)((int64_t)out.size() + delta), 0);
  }
}

// Through a file the snapshot goes in the one file form: a rollback buffer
// of it with the console's own residue, behind the file's header.
bool load(const Bytes &b, bool through_file) {
  if (!through_file) return RtlLoadSnapshotFromMemory(b.empty() ? nullptr : b.data(), b.size());
  static Bytes rollback;
  rollback.assign(b.begin(), b.end());
  rollback.resize(b.size() + kRollbackTrailerSize, 0);
  RollbackResidue residue;
  rtl_rb_residue_capture(&residue);
  memset(residue.cpu + offsetof(CpuState, ram), 0, sizeof(void *));
  memcpy(rollback.data() + b.size() + 4, &residue, sizeof residue);
  size_t size = 0;
  uint8_t *file = snapshot_file_wrap(rollback.data(), rollback.size(), frame_driver_place(), &size);
  if (!file) return false;
  const std::string path = fuzzkit::scratch().file("input.sav");
  fuzzkit::write_bytes(path, file, size);
  free(file);
  return RtlLoadSnapshot(path.c_str());
}

void check_bounded_state() {
  const Dma *dma = g_snes->dma;
  FUZZ_CHECK(dma->dma_wait >= 0 && dma->dma_wait <= kDmaWaitMax);
  FUZZ_CHECK(dma->dma_busy <= 1);
  for (const DmaChannel &ch : dma->channel) FUZZ_CHECK(ch.mode <= 7 && ch.off_index <= 3);
  FUZZ_CHECK(g_snes->h_pos <= 1363 && g_snes->v_pos <= 261);
  FUZZ_CHECK(g_snes->wram_port_addr <= 0x1FFFF);
}

// One frame of the console after a load: an MDMAEN write on the first of
// the chosen channels with at most 1 KiB to move (none when there is no
// such channel: the write still meets the loaded idle count), then the
// beam through 262 lines.
void run_frame(uint8_t mdmaen) {
  uint8_t channel = 0;
  for (int c = 0; c < 8 && !channel; c++) {
    const uint16_t n = g_snes->dma->channel[c].size;
    if ((mdmaen >> c & 1) && n != 0 && n <= 0x400) channel = (uint8_t)(1 << c);
  }
  snes_writeReg(g_snes, 0x420B, channel);
  g_cpu.master = g_snes->master_clock + 262 * 1364;
  for (int guard = 0; guard < 1000 && g_snes->master_clock < g_cpu.master; guard++) {
    snes_sync_master_clock(g_snes, g_cpu.master);
    g_snes->irq_flag = 0;
  }
  FUZZ_CHECK(g_snes->master_clock >= g_cpu.master);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  fuzzkit::prefault_large_blocks();
  // One console; each board's cartridge is put in for the inputs that
  // need it.
  FUZZ_CHECK(SnesInit(nullptr, 0) != nullptr);
  Cart *spare = g_snes->cart;
  Bytes rom(0x80000);
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7 + (i >> 9));
  for (int b = 0; b < kBoardCount; b++) {
    Console &c = s_consoles[b];
    c.cart = cart_init(g_snes);
    cart_load(c.cart, kBoards[b].kind, rom.data(), (uint32_t)rom.size(), kBoards[b].sram);
    cart_set_master_clock_source(c.cart, g_snes_cpu_link.master_at_block);
    use_board(b);
    snes_reset(g_snes, true);
    SnesEnterNativeMode();
    // Something of everything, so that edits meet real values.
    for (size_t i = 0; i < 0x20000; i += 61) g_ram[i] = (uint8_t)(i * 13 + b);
    for (size_t i = 0; i < g_snes->cart->sram_size; i += 7) g_snes->cart->sram[i] = (uint8_t)(i + b);
    for (uint16_t r = 0; r < 0x80; r++) snes_write(g_snes, (uint16_t)(0x4300 + r), (uint8_t)(r * 29 + b));
    for (int ch = 0; ch < 8; ch++) g_snes->dma->channel[ch].size = (uint16_t)(0x10 * ch + b + 1);
    snes_write(g_snes, 0x420C, 0x05);
    g_snes->h_pos = (uint16_t)(300 + b);
    g_snes->v_pos = (uint16_t)(100 + b);
    g_snes->apu->ram[0x200] = (uint8_t)b;
    save_state(c.baseline);
    size_t *s = c.start;
    s[kHeader] = 0;
    s[kCpu] = kSnapshotHeaderSize;
    s[kApu] = s[kCpu] + counted([](SaveLoadStream *st) { cpu_saveload(g_snes->cpu, st); });
    s[kDma] = s[kApu] + counted([](SaveLoadStream *st) { apu_saveload(g_snes->apu, st); });
    s[kPpu] = s[kDma] + kDmaSaveBlockSize;
    s[kCart] = s[kPpu] + counted([](SaveLoadStream *st) { ppu_saveload(g_snes->ppu, st); });
    s[kConsole] = s[kCart] + counted([](SaveLoadStream *st) { cart_saveload(g_snes->cart, st); });
    s[kWram] = s[kConsole] + kSnesStateBlockSize;
    s[kPort] = s[kWram] + 0x20000;
    s[kSerial] = s[kPort] + 4;
    s[kJoypad] = s[kSerial] + 7;
    s[kBlockCount] = s[kJoypad] + sizeof(Joypads);
    FUZZ_CHECK(s[kBlockCount] == c.baseline.size());
    c.superfx_block = counted([](SaveLoadStream *st) { superfx_saveload(g_snes->cart->superfx, st); });
  }
  cart_free(spare);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const int loader = data[0] % kBoardCount, maker = data[1] % kBoardCount;
  const uint32_t version = kVersions[data[2] & 15];
  const uint8_t flags = data[3];
  Console &own = s_consoles[loader];

  use_board(loader);
  FUZZ_CHECK(RtlLoadSnapshotFromMemory(own.baseline.data(), own.baseline.size()));
  const Bytes &before = s_before;
  save_state(s_before);
  FUZZ_CHECK_MSG(before == own.baseline, std::string("the baseline of the ") + kBoards[loader].name +
                                             " console does not save back as it was loaded");

  const Bytes &snap = s_snap;
  build_snapshot(s_consoles[maker], data, size, version, flags, s_snap);
  const bool header_ok = snap.size() >= kSnapshotHeaderSize && memcmp(snap.data(), "SLTR", 4) == 0 &&
                         version >= kSnapshotOldestVersion && version <= kSnapshotVersion;
  const size_t tag_at = own.start[kDma] + kDmaOldSaveBlockSize;
  const bool old_layout = version <= 7 && snap.size() >= tag_at + 8 && memcmp(snap.data() + tag_at, kOldTag, 8) == 0;
  // A file holds a snapshot of the version this console writes.
  const bool file_ok = !(flags & 4) || version == kSnapshotVersion;
  const bool right_length = header_ok && file_ok && snap.size() == layout_size(own, version, old_layout);
  const bool edited = size > 9;
  int32_t delta = 0;
  if (size >= 8) memcpy(&delta, data + 4, 4);

  const bool accepted = load(snap, flags & 4);
  if (!accepted) {
    save_state(s_saved);
    FUZZ_CHECK_MSG(s_saved == before, "a refused load changed the console");
    // An unedited snapshot of the console's own board in a layout it reads
    // (the current one, or a faithful conversion to an older one) loads.
    FUZZ_CHECK_MSG(!right_length || edited || maker != loader || delta != 0,
                   "an unedited snapshot of the console's own board was refused");
    return 0;
  }
  FUZZ_CHECK_MSG(right_length, std::string("a snapshot of ") + std::to_string(snap.size()) + " bytes (version " +
                                   std::to_string(version) + ") was loaded by the " + kBoards[loader].name +
                                   " console");
  check_bounded_state();
  const Bytes &saved = s_saved;
  save_state(s_saved);
  FUZZ_CHECK(saved.size() == own.baseline.size());
  if (!edited && maker == loader && version == kSnapshotVersion && delta == 0 && !(flags & 2))
    FUZZ_CHECK_MSG(saved == snap, "an unedited snapshot did not save back the same bytes");
  FUZZ_CHECK(RtlLoadSnapshotFromMemory(saved.data(), saved.size()));
  save_state(s_again);
  FUZZ_CHECK_MSG(s_again == saved, "a loaded snapshot does not save back the same bytes");
  run_frame(size > 8 ? data[8] : 0);
  return 0;
}
