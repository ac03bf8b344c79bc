/*
 * Packs the running console into one block of bytes and restores it from such a block, in memory
 * or through a file. A block is a header with length, checksum and the frame driver's place,
 * followed by a rollback snapshot whose end is the residue. Capturing fills in the header after
 * the snapshot is written; applying runs the whole check first and loads only if it finds nothing
 * wrong. The file functions wrap these two. Failures are reported as short texts for the user.
 */
#include "machine/savestate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/snes.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "runtime/cpu_state.h"

namespace {

constexpr uint8_t kMagic[4] = {'B', 'W', 'S', 'S'};
// Taken from the structure itself, so the checks on raw bytes follow any change to its layout.
constexpr size_t kResidueBridgeAt = offsetof(RollbackResidue, bridge);
constexpr size_t kResiduePpuAt = offsetof(RollbackResidue, ppu);
constexpr size_t kResidueSchedAt = offsetof(RollbackResidue, apu_sched);
constexpr size_t kResidueMasterAt = offsetof(RollbackResidue, cpu) + offsetof(CpuState, master);
// One frame, 357,368 master clocks.
constexpr uint64_t kFrameClocks = 1364 * 262;

// Put together byte by byte, lowest first, so neither the host's byte order nor the alignment of p
// matters.
uint32_t get32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
uint64_t get64(const uint8_t *p) { return get32(p) | (uint64_t)get32(p + 4) << 32; }
void put32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}
void put64(uint8_t *p, uint64_t v) {
  put32(p, (uint32_t)v);
  put32(p + 4, (uint32_t)(v >> 32));
}

// The size of the snapshot this console writes now: a file made on another
// board or by a build with another layout has a different one.
size_t own_snapshot_size() { return RtlSaveSnapshotToMemory(nullptr, 0); }

// The residue's contents that would become positions in the machine.
const char *check_residue(const uint8_t *r) {
  if (memcmp(r, "RBRS", 4) != 0 || get32(r + 4) != 6) return "damaged (scheduler state)";
  if (memcmp(r + kResidueBridgeAt, "SRBI", 4) != 0) return "damaged (interpreter state)";
  // The 1024 entries of 16 bytes are followed by the read and write counts. The unsigned
  // difference survives a wrap: read 0xFFFFFFF0 and write 0x10 give 32 entries. A read count just
  // ahead of the write count gives a huge number and is refused.
  const uint32_t read = get32(r + kResidueSchedAt + 16384), write = get32(r + kResidueSchedAt + 16388);
  if (write - read > 1024) return "damaged (audio port queue)";
  for (int k = 0; k < 1024; k++)
    if (r[kResidueSchedAt + 16 * k + 8] > 3) return "damaged (audio port queue)";
  // The residue lies wherever the snapshot's length puts it: copied out.
  PpuResidue ppu;
  memcpy(&ppu, r + kResiduePpuAt, sizeof ppu);
  if (ppu.oam_in_high > 1 || ppu.oam_second > 1) return "damaged (picture unit state)";
  if (ppu.last_line < -1 || ppu.last_line > 224) return "damaged (picture unit state)";
  return nullptr;
}

// Shared by all reasons that contain a number or a system message: such a text lasts only until
// the next one is built.
char s_reason[320];

}  // namespace

// Eight bytes a step (slicing by eight): a state is a third of a megabyte.
uint32_t savestate_crc32(const uint8_t *bytes, size_t size) {
  static uint32_t table[8][256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[0][i] = c;
    }
    // table[t][i] is the effect of byte i followed by t zero bytes, each table being made from the
    // one before.
    for (uint32_t i = 0; i < 256; i++)
      for (int t = 1; t < 8; t++) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // The running value is folded into the first four bytes. The first byte has seven more after
    // it and so uses table 7; the last uses table 0.
    const uint32_t lo = crc ^ get32(bytes + i), hi = get32(bytes + i + 4);
    crc = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^ table[4][lo >> 24] ^
          table[3][hi & 0xFF] ^ table[2][(hi >> 8) & 0xFF] ^ table[1][(hi >> 16) & 0xFF] ^ table[0][hi >> 24];
  }
  // Takes the up to seven bytes left over: 20 bytes are two steps of eight and four single ones.
  // The result is the usual CRC-32, and 0 for no bytes.
  for (; i < size; i++) crc = table[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Returns a malloc block that the caller frees, or null with *size 0 if there is no console, no
// memory or no snapshot.
uint8_t *savestate_capture(size_t *size) {
  if (size) *size = 0;
  if (!g_snes) return nullptr;
  const size_t bound = RtlRollbackSnapshotBound();
  uint8_t *bytes = static_cast<uint8_t *>(malloc(kSaveStateHeaderSize + bound));
  if (!bytes) return nullptr;
  const size_t body = RtlRollbackSaveToMemory(bytes + kSaveStateHeaderSize, bound);
  // The length must fit the header's 32-bit field.
  if (body == 0 || body > 0xFFFFFFFFu) {
    free(bytes);
    return nullptr;
  }
  uint8_t *b = bytes + kSaveStateHeaderSize;
  // The residue holds the address of work RAM, which is never restored: a
  // file carries zeros there.
  constexpr size_t kPointerSize = sizeof(void *);
  // Has to happen before the checksum is taken, which covers these zeros.
  memset(b + body - kRollbackResidueSize + offsetof(RollbackResidue, cpu) + offsetof(CpuState, ram), 0,
         kPointerSize);
  const FrameDriverPlace place = frame_driver_place();
  // Also zeroes the unused field at offset 28, which savestate_check requires to be 0.
  memset(bytes, 0, kSaveStateHeaderSize);
  memcpy(bytes, kMagic, 4);
  put32(bytes + 4, kSaveStateVersion);
  put32(bytes + 8, (uint32_t)kSaveStateHeaderSize);
  put32(bytes + 12, (uint32_t)body);
  put32(bytes + 16, savestate_crc32(b, body));
  put32(bytes + 20, place.resume_pc & 0xFFFFFF);
  put32(bytes + 24, place.parked ? 1 : 0);
  put64(bytes + 32, place.base_clock);
  if (size) *size = kSaveStateHeaderSize + body;
  return bytes;
}

// Returns null if the state can be loaded, otherwise the reason. The order matters: each test
// makes the next one's reads valid, from the header's length through the checksum to the positions
// inside the body.
const char *savestate_check(const uint8_t *bytes, size_t size) {
  if (!bytes || size < kSaveStateHeaderSize || memcmp(bytes, kMagic, 4) != 0) {
    // A bare snapshot is a file of the older slot form.
    if (bytes && size >= 4 && memcmp(bytes, "SLTR", 4) == 0) return "an older snapshot without its place in the game";
    return size == 0 ? "empty file" : "not a save state";
  }
  const uint32_t version = get32(bytes + 4);
  if (version != kSaveStateVersion) {
    snprintf(s_reason, sizeof s_reason, "made by another version (format %u, this one reads %u)", version,
             kSaveStateVersion);
    return s_reason;
  }
  if (get32(bytes + 8) != kSaveStateHeaderSize || get32(bytes + 28) != 0) return "damaged (header)";
  const uint64_t body = get32(bytes + 12);
  // The subtraction cannot wrap, because a size below the header's was refused above.
  if (size - kSaveStateHeaderSize < body) return "cut short";
  if (size - kSaveStateHeaderSize > body) return "damaged (bytes after the end)";
  if (get32(bytes + 20) > 0xFFFFFF || get32(bytes + 24) > 1) return "damaged (place in the game)";
  const uint8_t *b = bytes + kSaveStateHeaderSize;
  if (savestate_crc32(b, body) != get32(bytes + 16)) return "damaged (checksum)";

  if (body < kSnapshotHeaderSize + kRollbackTrailerSize) return "damaged (too small)";
  if (memcmp(b, "SLTR", 4) != 0) return "damaged (no snapshot)";
  if (get32(b + 4) != kSnapshotVersion) {
    snprintf(s_reason, sizeof s_reason, "snapshot of another version (%u, this one writes %u)", get32(b + 4),
             kSnapshotVersion);
    return s_reason;
  }
  if (!g_snes) return "no console running";
  const size_t snap = own_snapshot_size();
  const uint32_t extra = get32(b + body - kRollbackTrailerSize);
  // The body is snapshot, game data and trailer, and the trailer starts with the length of the
  // game data. With a snapshot of 1000 bytes and a trailer of 200, a body of 1250 must state 50.
  // The middle test keeps the subtraction from wrapping.
  if (snap == 0 || body < snap + kRollbackTrailerSize || extra != body - snap - kRollbackTrailerSize)
    return "made for another cartridge or build (sizes differ)";
  if (extra && !(g_rtl_game_info && g_rtl_game_info->rollback_load_extra)) return "damaged (game data)";
  const uint8_t *residue = b + body - kRollbackResidueSize;
  if (const char *why = check_residue(residue)) return why;
  // A game under way stands between two frames: the frame it starts next
  // begins within a frame of the processor's clock.
  if (get32(bytes + 20) != 0) {
    const uint64_t master = get64(residue + kResidueMasterAt), base = get64(bytes + 32);
    // Written as sums because an unsigned difference would wrap when the other clock is ahead.
    // With master at 1,000,000, a base from 642,632 to 1,357,368 passes.
    if (base > master + kFrameClocks || master > base + kFrameClocks) return "damaged (place in the game)";
  }
  return nullptr;
}

bool savestate_apply(const uint8_t *bytes, size_t size, const char **reason) {
  const char *why = savestate_check(bytes, size);
  if (!why) {
    const uint8_t *b = bytes + kSaveStateHeaderSize;
    const size_t body = get32(bytes + 12);
    if (RtlRollbackLoadFromMemory(b, body)) {
      // Set only after the load succeeded, so a refused state leaves the frame driver where it
      // was.
      frame_driver_set_place({get32(bytes + 20), get32(bytes + 24) != 0, get64(bytes + 32)});
      rtl_state_generation_advance();
    } else {
      why = "refused by the console (its contents are out of range)";
    }
  }
  // On success the caller's reason becomes null.
  if (reason) *reason = why;
  return why == nullptr;
}

bool savestate_write_file(const char *path, const char **reason) {
  size_t size = 0;
  uint8_t *bytes = savestate_capture(&size);
  if (!bytes) {
    if (reason) *reason = "the console could not be saved";
    return false;
  }
  const bool ok = quellforge_replace_file(path, bytes, size);
  // Saved at once, since free may change errno before the message is made.
  const int err = errno;
  free(bytes);
  if (!ok) {
    snprintf(s_reason, sizeof s_reason, "%s", strerror(err));
    if (reason) *reason = s_reason;
    return false;
  }
  if (reason) *reason = nullptr;
  return true;
}

bool savestate_read_file(const char *path, const char **reason) {
  bool not_regular = false;
  FILE *f = plat_open_regular_file(path, &not_regular);
  if (!f) {
    if (reason) *reason = not_regular ? "not a regular file" : (errno == ENOENT ? "empty slot" : strerror(errno));
    return false;
  }
  // One byte more than the limit tells a file that is too large.
  uint8_t *bytes = static_cast<uint8_t *>(malloc(kSaveStateMaxFileSize + 1));
  // A short count alone does not tell the end of the file from a failure, hence the ferror test,
  // made before the file is closed. An empty file goes on with size 0 and is named as such by
  // savestate_check.
  size_t size = bytes ? fread(bytes, 1, kSaveStateMaxFileSize + 1, f) : 0;
  const bool read_error = ferror(f) != 0;
  fclose(f);
  bool ok = false;
  if (!bytes) {
    if (reason) *reason = "out of memory";
  } else if (read_error) {
    if (reason) *reason = "could not be read";
  } else if (size > kSaveStateMaxFileSize) {
    if (reason) *reason = "too large for a save state";
  } else {
    ok = savestate_apply(bytes, size, reason);
  }
  free(bytes);
  return ok;
}
