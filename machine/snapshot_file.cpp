#include "machine/snapshot_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "platform/atomic_file.h"
#include "runtime/cpu_state.h"

namespace {

constexpr uint8_t kMagic[4] = {'S', 'L', 'T', 'R'};
constexpr uint8_t kLegacyMagic[4] = {'B', 'W', 'S', 'S'};
constexpr uint32_t kLegacyVersion = 1;
constexpr size_t kHeader = kSnapshotFileHeaderSize;
constexpr size_t kChecked = 20;  // the checksum covers the file from here on
constexpr size_t kDigestAt = 24;
constexpr size_t kPlaceAt = 56;
constexpr size_t kResidueBridgeAt = offsetof(RollbackResidue, bridge);
constexpr size_t kResiduePpuAt = offsetof(RollbackResidue, ppu);
constexpr size_t kResidueSchedAt = offsetof(RollbackResidue, apu_sched);
constexpr size_t kResidueMasterAt = offsetof(RollbackResidue, cpu) + offsetof(CpuState, master);

uint32_t get32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
uint64_t get64(const uint8_t *p) { return get32(p) | (uint64_t)get32(p + 4) << 32; }
void put32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}
void put64(uint8_t *p, uint64_t v) {
  put32(p, (uint32_t)v);
  put32(p + 4, (uint32_t)(v >> 32));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The first 16 hexadecimal digits of a digest, for messages.
std::string digest_text(const uint8_t *d) {
  bool named = false;
  for (size_t i = 0; i < kSnapshotDigestSize; i++) named = named || d[i];
  if (!named) return "none";
  char text[17];
  for (int i = 0; i < 8; i++) snprintf(text + 2 * i, 3, "%02x", d[i]);
  return text;
}

// The size of the snapshot this console writes now: a file made on another
// board or by a build with another layout has a different one.
size_t own_snapshot_size() { return RtlSaveSnapshotToMemory(nullptr, 0); }

// The residue's contents that would become positions in the machine.
const char *check_residue(const uint8_t *r) {
  if (memcmp(r, "RBRS", 4) != 0 || get32(r + 4) != 6) return "damaged (scheduler state)";
  if (memcmp(r + kResidueBridgeAt, "SRBI", 4) != 0) return "damaged (interpreter state)";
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

// The files' own state: host-side, the messages of the last save or load
// (no snapshot holds any of it).
struct SnapshotFileState {
  char reason[320];
  char detail[64];          // what the printed line adds to the reason
  const char *last_error;   // RtlSnapshotFileError's answer
  char other_version[96];   // the reason a rollback buffer of another version gives
};
SnapshotFileState s_files;

// The rollback buffer a file holds, against this console.
const char *check_body(const uint8_t *b, size_t body, const uint8_t *header) {
  if (body < kSnapshotHeaderSize + kRollbackTrailerSize) return "damaged (too small)";
  if (memcmp(b, kMagic, 4) != 0) return "damaged (no snapshot)";
  if (get32(b + 4) != kSnapshotVersion) {
    snprintf(s_files.other_version, sizeof s_files.other_version,
             "snapshot of another version (%u, this one writes %u)", get32(b + 4), kSnapshotVersion);
    return s_files.other_version;
  }
  if (!g_snes) return "no console running";
  const size_t snap = own_snapshot_size();
  const uint32_t extra = get32(b + body - kRollbackTrailerSize);
  if (snap == 0 || body < snap + kRollbackTrailerSize || extra != body - snap - kRollbackTrailerSize)
    return "made for another board or build";
  if (extra && !(g_rtl_game_info && g_rtl_game_info->rollback_load_extra)) return "damaged (game data)";
  const uint8_t *residue = b + body - kRollbackResidueSize;
  if (const char *why = check_residue(residue)) return why;
  // A game under way stands between two frames, its processor at or past
  // the start of the frame it runs next: never before it, but any distance
  // beyond (one general DMA of eight 64 KiB channels alone takes it more
  // than eleven frames on, and an interrupt handler runs to its end with no
  // deadline). The frames it is ahead the frame driver runs without it.
  if (get32(header + kPlaceAt) != 0) {
    const uint64_t master = get64(residue + kResidueMasterAt), base = get64(header + kPlaceAt + 8);
    if (base > master) return "damaged (place in the game)";
  }
  return nullptr;
}

const char *fail(const char *why) {
  s_files.last_error = why;
  return why;
}

}  // namespace

void snapshot_file_image_digest(uint8_t out[kSnapshotDigestSize]) {
  memset(out, 0, kSnapshotDigestSize);
  const char *hex = RtlSaveOwner();
  if (!hex || strlen(hex) != 2 * kSnapshotDigestSize) return;
  for (size_t i = 0; i < kSnapshotDigestSize; i++) {
    const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      memset(out, 0, kSnapshotDigestSize);
      return;
    }
    out[i] = (uint8_t)(hi << 4 | lo);
  }
}

uint8_t *snapshot_file_wrap(const uint8_t *rollback, size_t size, const FrameDriverPlace &place, size_t *file_size) {
  if (file_size) *file_size = 0;
  if (!rollback || size == 0 || size > kSnapshotFileMaxSize - kHeader) return nullptr;
  uint8_t *bytes = static_cast<uint8_t *>(malloc(kHeader + size));
  if (!bytes) return nullptr;
  memset(bytes, 0, kHeader);
  memcpy(bytes, kMagic, 4);
  put32(bytes + 4, kSnapshotFileVersion);
  put32(bytes + 8, (uint32_t)kHeader);
  put32(bytes + 12, (uint32_t)size);
  snapshot_file_image_digest(bytes + kDigestAt);
  put32(bytes + kPlaceAt, place.resume_pc & 0xFFFFFF);
  put32(bytes + kPlaceAt + 4, place.parked ? 1 : 0);
  put64(bytes + kPlaceAt + 8, place.base_clock);
  memcpy(bytes + kHeader, rollback, size);
  put32(bytes + 16, snapshot_crc32(bytes + kChecked, kHeader + size - kChecked));
  if (file_size) *file_size = kHeader + size;
  return bytes;
}

uint8_t *snapshot_file_capture(size_t *size) {
  if (size) *size = 0;
  if (!g_snes) return nullptr;
  const size_t bound = RtlRollbackSnapshotBound();
  uint8_t *rollback = static_cast<uint8_t *>(malloc(bound));
  if (!rollback) return nullptr;
  const size_t body = RtlRollbackSaveToMemory(rollback, bound);
  uint8_t *file = nullptr;
  if (body) {
    // The residue holds the address of work RAM, which is never restored: a
    // file carries zeros there.
    constexpr size_t kPointerSize = sizeof(void *);
    memset(rollback + body - kRollbackResidueSize + offsetof(RollbackResidue, cpu) + offsetof(CpuState, ram), 0,
           kPointerSize);
    file = snapshot_file_wrap(rollback, body, frame_driver_place(), size);
  }
  free(rollback);
  return file;
}

const char *snapshot_file_check(const uint8_t *bytes, size_t size) {
  s_files.detail[0] = 0;
  if (!bytes || size == 0) return "empty file";
  if (size < kSnapshotHeaderSize || memcmp(bytes, kMagic, 4) != 0) return "not a snapshot file";
  const uint32_t version = get32(bytes + 4);
  if (version >= kSnapshotOldestVersion && version <= kSnapshotVersion)
    return "a bare snapshot without image or place";
  if (version != kSnapshotFileVersion) {
    snprintf(s_files.reason, sizeof s_files.reason, "made by another version (format %u, this one reads %u)", version,
             kSnapshotFileVersion);
    return s_files.reason;
  }
  if (size < kHeader) return "cut short";
  if (get32(bytes + 8) != kHeader || get32(bytes + 20) != 0) return "damaged (header)";
  const uint64_t body = get32(bytes + 12);
  if (size - kHeader < body) return "cut short";
  if (size - kHeader > body) return "damaged (bytes after the end)";
  if (snapshot_crc32(bytes + kChecked, size - kChecked) != get32(bytes + 16)) return "damaged (checksum)";
  uint8_t own[kSnapshotDigestSize];
  snapshot_file_image_digest(own);
  if (memcmp(bytes + kDigestAt, own, sizeof own) != 0) {
    snprintf(s_files.detail, sizeof s_files.detail, " (%s; this one is %s)", digest_text(bytes + kDigestAt).c_str(),
             digest_text(own).c_str());
    return "made from another cartridge image";
  }
  if (get32(bytes + kPlaceAt) > 0xFFFFFF || get32(bytes + kPlaceAt + 4) > 1) return "damaged (place in the game)";
  return check_body(bytes + kHeader, (size_t)body, bytes);
}

bool snapshot_file_apply(const uint8_t *bytes, size_t size, const char **reason) {
  const char *why = snapshot_file_check(bytes, size);
  if (!why) {
    if (RtlRollbackLoadFromMemory(bytes + kHeader, size - kHeader)) {
      const uint8_t *p = bytes + kPlaceAt;
      frame_driver_set_place({get32(p), get32(p + 4) != 0, get64(p + 8)});
      rtl_state_generation_advance();
    } else {
      why = "refused by the console (its contents are out of range)";
    }
  }
  if (reason) *reason = why;
  return why == nullptr;
}

// ---- The older save states ----
//
//   0  "BWSS"                 16  CRC-32 of the body
//   4  format version (1)     20  main line's resume address (24 bits)
//   8  header size (40)       24  main line parked (0 or 1)
//  12  body size              28  0
//                             32  frame start clock (64 bits)
//  40  body: the rollback buffer

uint8_t *snapshot_file_from_legacy(const uint8_t *bytes, size_t size, size_t *file_size, const char **reason) {
  if (file_size) *file_size = 0;
  const char *why = nullptr;
  const size_t h = kLegacySaveStateHeaderSize;
  uint64_t body = 0;
  if (!bytes || size < 4 || memcmp(bytes, kLegacyMagic, 4) != 0) {
    why = "not a save state";
  } else if (size < h) {
    why = "cut short";
  } else if (get32(bytes + 4) != kLegacyVersion) {
    snprintf(s_files.reason, sizeof s_files.reason, "made by another version (format %u, this one reads %u)", get32(bytes + 4),
             kLegacyVersion);
    why = s_files.reason;
  } else if (get32(bytes + 8) != h || get32(bytes + 28) != 0) {
    why = "damaged (header)";
  } else if ((body = get32(bytes + 12)) > size - h) {
    why = "cut short";
  } else if (body < size - h) {
    why = "damaged (bytes after the end)";
  } else if (get32(bytes + 20) > 0xFFFFFF || get32(bytes + 24) > 1) {
    why = "damaged (place in the game)";
  } else if (snapshot_crc32(bytes + h, (size_t)body) != get32(bytes + 16)) {
    why = "damaged (checksum)";
  }
  uint8_t *file = nullptr;
  if (!why) {
    const FrameDriverPlace place{get32(bytes + 20), get32(bytes + 24) != 0, get64(bytes + 32)};
    file = snapshot_file_wrap(bytes + h, (size_t)body, place, file_size);
    if (!file && body == 0)
      why = "damaged (too small)";
    else if (!file && body > kSnapshotFileMaxSize - kSnapshotFileHeaderSize)
      why = "too large for a snapshot file";
    else if (!file)
      why = "out of memory";
  }
  if (reason) *reason = why;
  return file;
}

bool snapshot_file_load(const uint8_t *bytes, size_t size, const char **reason, bool *legacy) {
  const bool old = bytes && size >= 4 && memcmp(bytes, kLegacyMagic, 4) == 0;
  if (legacy) *legacy = old;
  if (!old) return snapshot_file_apply(bytes, size, reason);
  size_t file_size = 0;
  uint8_t *file = snapshot_file_from_legacy(bytes, size, &file_size, reason);
  if (!file) return false;
  const bool ok = snapshot_file_apply(file, file_size, reason);
  free(file);
  return ok;
}

void snapshot_file_reset() { s_files = SnapshotFileState{}; }

const char *RtlSnapshotFileError() { return s_files.last_error; }

// ---- The console core's file routines ----

// The file is built in memory, checked as the reader checks it and then
// replaces the old one whole, so a failed write or a state that would not
// load leaves the previous file as it was.
bool RtlSaveSnapshot(const char *path) {
  s_files.last_error = nullptr;
  if (!path || !g_snes) return fail("no console running"), false;
  size_t size = 0;
  uint8_t *bytes = snapshot_file_capture(&size);
  if (!bytes) {
    printf("Save write error: %s\n", path);
    fail("the console could not be saved");
    return false;
  }
  // The reader's own checks first: a state it would refuse never takes the
  // place of the file there.
  if (const char *refused = snapshot_file_check(bytes, size)) {
    const std::string why = std::string(refused) + s_files.detail;
    free(bytes);
    printf("Failed to write save %s: the new state would not load (%s); the old file is kept\n", path, why.c_str());
    snprintf(s_files.reason, sizeof s_files.reason, "would not load: %s", why.c_str());
    fail(s_files.reason);
    return false;
  }
  const bool written = quellforge_replace_file(path, bytes, size);
  const int err = errno;
  free(bytes);
  if (!written) {
    snprintf(s_files.reason, sizeof s_files.reason, "%s", strerror(err));
    printf("Failed to write save %s: %s\n", path, s_files.reason);
    fail(s_files.reason);
  }
  return written;
}

// Every refusal says so in one line; a missing file only fails.
bool RtlLoadSnapshot(const char *path) {
  s_files.last_error = nullptr;
  s_files.detail[0] = 0;
  if (!path) return fail("no file"), false;
  std::string data;
  const FileRead read = quellforge_read_file(path, kSnapshotFileMaxSize, &data);
  const char *why = nullptr;
  switch (read) {
    case FileRead::kRead:
      break;
    case FileRead::kMissing:
      return fail("empty slot"), false;
    case FileRead::kNotRegular:
      why = "not a regular file";
      break;
    case FileRead::kTooLarge:
      why = "too large for a snapshot file";
      break;
    case FileRead::kFailed:
      snprintf(s_files.reason, sizeof s_files.reason, "could not be read (%s)", strerror(errno));
      why = s_files.reason;
      break;
  }
  const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
  const size_t size = data.size();
  if (!why) {
    bool legacy = false;
    const bool bare_header = size >= kSnapshotHeaderSize && memcmp(bytes, kMagic, 4) == 0;
    const uint32_t version = bare_header ? get32(bytes + 4) : 0;
    const bool known = bare_header && version >= kSnapshotOldestVersion && version <= kSnapshotFileVersion;
    if (size > 0 && !known && !(size >= 4 && memcmp(bytes, kLegacyMagic, 4) == 0)) {
      printf("Save file %s: bad magic/version (legacy StateRecorder format no longer supported)\n", path);
      fflush(stdout);
      return fail(bare_header ? "made by another version" : "not a snapshot file"), false;
    }
    if (snapshot_file_load(bytes, size, &why, &legacy)) {
      if (legacy)
        printf("Save file %s: a save state of the older form, which names no cartridge image; loaded as this "
               "image's\n",
               path);
      fflush(stdout);
      return true;
    }
  }
  printf("Save file %s: %s%s; not loaded\n", path, why, s_files.detail);
  fflush(stdout);
  fail(why);
  return false;
}
