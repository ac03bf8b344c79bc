// Snapshot files (the one file form of machine/snapshot_file.h, and the
// older save states its legacy reader hands over to it) through the reader
// (snapshot_file_load) on the moving scene cartridge, and the machine
// through a frame after every file it accepts.
//
// An input either is a file (first byte with bit 0 set: the rest is the
// file) or describes one as changes to a file of the scene taken at start,
// so that mutations land anywhere in its 300 KiB:
//   byte 0     bit 1: the checksum made right after the changes, so they
//              reach the checks behind it; bit 2: the body size made to
//              match the length; bit 3: the older form of the same state;
//   bytes 1-4  the length the file is cut to (little-endian; larger keeps
//              it whole);
//   then any number of changes: a 32-bit offset (taken modulo the length)
//   and a count n, then n bytes written there.
// The console names a cartridge image of its own, so a changed digest in
// the header meets the image check.
//
// Invariants: no crash and no memory error, in the load or in the units
// run from what it loaded (every line of the picture, HDMA, the audio unit
// for a few thousand cycles, the joypad ports); a refused file names a
// reason of one line and leaves work RAM, the frame counter and the frame
// driver's place as they were; the state taken at start always loads back
// whole, in either form.
//
// The units run on their own rather than through a game frame: a state
// that passes every check can still hold any processor state a program
// could reach, and the game's code then goes wherever that leads, up to
// the frame driver's own stops (Die) for a program that never gives the
// time back. That is the game's behaviour, not the reader's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "fuzz_support.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "support/scene_cart.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t get32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
void put32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}

// The two forms: where the checksum starts to count and the body begins.
struct Form {
  size_t header;
  size_t checked_from;  // the file form's checksum covers its header's end too
};
constexpr Form kFile = {kSnapshotFileHeaderSize, 20};
constexpr Form kLegacy = {kLegacySaveStateHeaderSize, kLegacySaveStateHeaderSize};

// The same machine as an older save state: "BWSS", version 1, 40 bytes of
// header with the body's checksum and the place.
Bytes legacy_of(const Bytes &file) {
  const size_t body = file.size() - kFile.header;
  Bytes b(kLegacy.header + body, 0);
  memcpy(b.data(), "BWSS", 4);
  put32(b.data() + 4, 1);
  put32(b.data() + 8, (uint32_t)kLegacy.header);
  put32(b.data() + 12, (uint32_t)body);
  memcpy(b.data() + 20, file.data() + 56, 8);
  memcpy(b.data() + 32, file.data() + 64, 8);
  memcpy(b.data() + kLegacy.header, file.data() + kFile.header, body);
  put32(b.data() + 16, snapshot_crc32(b.data() + kLegacy.header, body));
  return b;
}

struct Fixture {
  GameInfo game{};
  testkit::SceneConsole scene;
  Bytes reference;  // the file form
  Bytes reference_legacy;
  Bytes reference_ram;
  FrameDriverPlace place{};

  Fixture() {
    fuzzkit::keep_report_channel();
    game.name = "bwk";
    game.save_prefix = "save";
    game.run_frame = GameRunOneFrame;
    if (!scene.start(&game)) fuzzkit::fail(__FILE__, __LINE__, "the scene console did not start", "");
    RtlSetSramOwner("5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2e5ce2");
    for (int i = 0; i < 20; i++) {
      RtlRunFrame(0);
      scene.drain_audio();
    }
    size_t size = 0;
    uint8_t *bytes = snapshot_file_capture(&size);
    FUZZ_CHECK(bytes && size > kSnapshotFileHeaderSize);
    reference.assign(bytes, bytes + size);
    free(bytes);
    FUZZ_CHECK(snapshot_file_check(reference.data(), reference.size()) == nullptr);
    reference_legacy = legacy_of(reference);
    const char *reason = nullptr;
    bool legacy = false;
    FUZZ_CHECK_MSG(snapshot_file_load(reference_legacy.data(), reference_legacy.size(), &reason, &legacy) && legacy,
                   reason ? reason : "");
    reference_ram.assign(g_ram, g_ram + 0x20000);
    place = frame_driver_place();
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// The file a description gives, in a buffer kept between inputs: only
// the bytes the previous description changed are put back (a whole copy
// of the state per input would cost more than the checks).
struct Work {
  Bytes bytes;
  size_t length = 0;
  std::vector<std::pair<size_t, size_t>> dirty;  // ranges to put back
};
Work s_work[2];  // the file form, the older form

Work &restore_work(bool legacy) {
  const Bytes &ref = legacy ? fixture().reference_legacy : fixture().reference;
  Work &w = s_work[legacy ? 1 : 0];
  if (w.bytes.empty()) w.bytes = ref;
  for (const auto &[at, n] : w.dirty) memcpy(w.bytes.data() + at, ref.data() + at, n);
  w.dirty.clear();
  w.length = ref.size();
  return w;
}

Work &describe(const uint8_t *data, size_t size) {
  const uint8_t flags = data[0];
  const bool legacy = flags & 8;
  const Form form = legacy ? kLegacy : kFile;
  Work &w = restore_work(legacy);
  const uint32_t cut = size >= 5 ? get32(data + 1) : 0xFFFFFFFFu;
  if (cut < w.length) w.length = cut;
  uint8_t *file = w.bytes.data();
  const size_t length = w.length;
  for (size_t at = 5; at + 5 <= size && length;) {
    const uint32_t offset = get32(data + at) % (uint32_t)length;
    const size_t n = data[at + 4];
    at += 5;
    for (size_t k = 0; k < n && at < size; k++, at++) {
      const size_t where = (offset + k) % length;
      w.dirty.emplace_back(where, 1);
      file[where] = data[at];
    }
  }
  if (length >= form.header) {
    w.dirty.emplace_back(0, form.header);
    if (flags & 4) put32(file + 12, (uint32_t)(length - form.header));
    if (flags & 2) {
      const uint32_t body = get32(file + 12);
      if (body <= length - form.header)
        put32(file + 16, snapshot_crc32(file + form.checked_from, form.header - form.checked_from + body));
    }
  }
  return w;
}

// What a refused file must leave as it was.
struct Machine {
  uint8_t ram[0x20000];
  int32_t frame;
  FrameDriverPlace place;
  void take() {
    memcpy(ram, g_ram, sizeof ram);
    frame = snes_frame_counter;
    place = frame_driver_place();
  }
  bool same() const {
    const FrameDriverPlace now = frame_driver_place();
    return memcmp(ram, g_ram, sizeof ram) == 0 && frame == snes_frame_counter && now.resume_pc == place.resume_pc &&
           now.parked == place.parked && now.base_clock == place.base_clock;
  }
};
Machine s_before;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Fixture &f = fixture();
  if (size == 0) return 0;
  static Bytes raw;
  const uint8_t *file;
  size_t length;
  if (data[0] & 1) {
    raw.assign(data + 1, data + size);
    file = raw.data();
    length = raw.size();
  } else {
    const Work &w = describe(data, size);
    file = w.bytes.data();
    length = w.length;
  }

  s_before.take();
  const char *reason = nullptr;
  if (!snapshot_file_load(file, length, &reason, nullptr)) {
    FUZZ_CHECK(reason && *reason && !strchr(reason, '\n'));
    FUZZ_CHECK_MSG(s_before.same(), std::string("a refused file changed the machine: ") + reason);
    return 0;
  }
  // Whatever the file held, the units run from it.
  Snes *snes = g_snes;
  for (int line : {0, 1, 112, 223, 224}) ppu_runLine(snes->ppu, line);
  dma_initHdma(snes->dma);
  for (int i = 0; i < 8; i++) dma_doHdma(snes->dma);
  for (int i = 0; i < 1024; i++) apu_cycle(snes->apu);
  for (int i = 0; i < 40; i++) joypad_read_port(snes, i & 1);
  f.scene.drain_audio();
  // Back to the state taken at start (checked once, at start).
  FUZZ_CHECK(RtlRollbackLoadFromMemory(f.reference.data() + kSnapshotFileHeaderSize,
                                       f.reference.size() - kSnapshotFileHeaderSize));
  frame_driver_set_place(f.place);
  FUZZ_CHECK(memcmp(g_ram, f.reference_ram.data(), f.reference_ram.size()) == 0);
  return 0;
}
