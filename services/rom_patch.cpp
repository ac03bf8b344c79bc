// ROM patch appliers: IPS, IPS32 and BPS.
#include "services/rom_patch.h"

#include <cstdlib>
#include <cstring>

#include "platform/crc32.h"

namespace {

// Smallest BPS patch: magic, three one-byte numbers and the 12-byte footer.
constexpr uint64_t kBpsMinLength = 19;
constexpr uint64_t kBpsFooter = 12;
// Longest variable-length number a BPS patch may hold.
constexpr int kBpsNumberMaxBytes = 10;

typedef uint32_t (*Crc32Fn)(const void *data, uint64_t size);

uint32_t le32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint64_t be(const uint8_t *p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v = v << 8 | p[i];
  return v;
}

// CRC-32 one bit at a time, without a table.
uint32_t crc32_bitwise(const void *data, uint64_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < size; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// One BPS number at *pos, which must end before `limit`.
bool bps_number(const uint8_t *patch, uint64_t limit, uint64_t *pos, uint64_t *value) {
  uint64_t v = 0, shift = 1;
  for (int n = 0; n < kBpsNumberMaxBytes; n++) {
    if (*pos >= limit) return false;
    const uint8_t b = patch[(*pos)++];
    const uint64_t part = b & 0x7F;
    if (part && shift > UINT64_MAX / part) return false;
    if (v > UINT64_MAX - part * shift) return false;
    v += part * shift;
    if (b & 0x80) {
      *value = v;
      return true;
    }
    if (shift > UINT64_MAX / 128) return false;
    shift *= 128;
    if (v > UINT64_MAX - shift) return false;
    v += shift;
  }
  return false;
}

// Moves a copy cursor by a signed relative offset; false when it would go
// below 0 or overflow.
bool bps_move(uint64_t *cursor, uint64_t d) {
  const uint64_t mag = d >> 1;
  if (d & 1) {
    if (mag > *cursor) return false;
    *cursor -= mag;
  } else {
    if (mag > UINT64_MAX - *cursor) return false;
    *cursor += mag;
  }
  return true;
}

// The BPS decoder both entry points share. Returns the target (malloc'd,
// at least 1 byte) and its size, or null.
uint8_t *bps_decode(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len,
                    Crc32Fn crc, bool metadata_must_be_empty, uint64_t *size_out) {
  if (!patch || patch_len < kBpsMinLength || memcmp(patch, "BPS1", 4) != 0) return nullptr;
  if (source_len && !source) return nullptr;
  const uint64_t footer = patch_len - kBpsFooter;
  if (crc(patch, patch_len - 4) != le32(patch + patch_len - 4)) return nullptr;
  if (crc(source, source_len) != le32(patch + footer)) return nullptr;

  uint64_t pos = 4, source_size = 0, target_size = 0, metadata_size = 0;
  if (!bps_number(patch, footer, &pos, &source_size) || !bps_number(patch, footer, &pos, &target_size) ||
      !bps_number(patch, footer, &pos, &metadata_size))
    return nullptr;
  if (source_size != source_len) return nullptr;
  if (metadata_size > footer - pos) return nullptr;
  if (metadata_must_be_empty && metadata_size != 0) return nullptr;
  pos += metadata_size;
  if (target_size > kRomPatchMaxOutput) return nullptr;

  uint8_t *target = static_cast<uint8_t *>(malloc(target_size ? (size_t)target_size : 1));
  if (!target) return nullptr;
  uint64_t out = 0, source_rel = 0, target_rel = 0;
  while (out < target_size) {
    uint64_t action = 0;
    if (!bps_number(patch, footer, &pos, &action)) goto fail;
    const uint64_t length = (action >> 2) + 1;
    if (length > target_size - out) goto fail;
    switch (action & 3) {
      case 0:  // source read: the source bytes at the output position
        if (out > source_len || length > source_len - out) goto fail;
        memcpy(target + out, source + out, (size_t)length);
        break;
      case 1:  // target read: bytes from the patch
        if (length > footer - pos) goto fail;
        memcpy(target + out, patch + pos, (size_t)length);
        pos += length;
        break;
      case 2: {  // source copy
        uint64_t d = 0;
        if (!bps_number(patch, footer, &pos, &d) || !bps_move(&source_rel, d)) goto fail;
        if (source_rel > source_len || length > source_len - source_rel) goto fail;
        memcpy(target + out, source + source_rel, (size_t)length);
        source_rel += length;
        break;
      }
      default: {  // target copy: from bytes already written, overlap allowed
        uint64_t d = 0;
        if (!bps_number(patch, footer, &pos, &d) || !bps_move(&target_rel, d)) goto fail;
        // Cursor and output advance together, so every byte read has been
        // written exactly when the first one has.
        if (target_rel >= out) goto fail;
        for (uint64_t i = 0; i < length; i++) target[out + i] = target[target_rel + i];
        target_rel += length;
        break;
      }
    }
    out += length;
  }
  if (pos != footer) goto fail;
  if (crc(target, target_size) != le32(patch + footer + 4)) goto fail;
  *size_out = target_size;
  return target;

fail:
  free(target);
  return nullptr;
}

// Walks the records of an IPS or IPS32 patch from byte 5 on (the caller has
// checked that at least `width` bytes follow the magic). Without an output
// it only checks them and finds the output's length: the source length, or
// the furthest record end when one reaches beyond it. With an output of
// that length (the source already copied in, zeros after it) it writes
// every record into it. False for a record cut short or one ending beyond
// kRomPatchMaxOutput.
bool ips_walk(const uint8_t *patch, uint64_t patch_len, int width, const char *terminator, uint64_t source_len,
              uint8_t *output, uint64_t *len_out) {
  const uint64_t w = (uint64_t)width;
  uint64_t len = source_len;
  // Invariant at the loop head: at least `width` patch bytes remain.
  uint64_t pos = 5;
  for (;;) {
    if (memcmp(patch + pos, terminator, (size_t)width) == 0) break;
    if (patch_len - pos < w + 2) return false;
    const uint64_t offset = be(patch + pos, width);
    const uint64_t size = be(patch + pos + w, 2);
    pos += w + 2;
    uint64_t end, count = 0;
    const uint8_t *data = nullptr;
    uint8_t fill = 0;
    if (size) {
      if (patch_len - pos < size) return false;
      data = patch + pos;
      pos += size;
      end = offset + size;
    } else {
      if (patch_len - pos < 3) return false;
      count = be(patch + pos, 2);
      fill = patch[pos + 2];
      pos += 3;
      end = offset + count;
    }
    // No output beyond the limit.
    if (end > kRomPatchMaxOutput) return false;
    if (end > len) len = end;
    if (output) {
      if (size)
        memcpy(output + offset, data, (size_t)size);
      else
        memset(output + offset, fill, (size_t)count);
    }
    // A patch that ends after a whole record without its terminator is
    // taken as complete.
    if (patch_len - pos < w) break;
  }
  *len_out = len;
  return true;
}

}  // namespace

int ips_detect_format(const uint8_t *patch, uint64_t patch_len) {
  if (!patch || patch_len < 4) return 0;
  if (patch_len > 4 && memcmp(patch, "PATCH", 5) == 0) return 1;
  if (patch_len > 4 && memcmp(patch, "IPS32", 5) == 0) return 2;
  if (memcmp(patch, "BPS1", 4) == 0) return 3;
  return 0;
}

int ips_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len, uint8_t **out,
              uint64_t *out_len) {
  if (!out || !out_len) return 0;
  if (source_len && !source) return 0;
  if (!patch || patch_len <= 4) return 0;
  int width;
  const char *terminator;
  if (memcmp(patch, "PATCH", 5) == 0) {
    width = 3;
    terminator = "EOF";
  } else if (memcmp(patch, "IPS32", 5) == 0) {
    width = 4;
    terminator = "EEOF";
  } else {
    return 0;
  }
  if (patch_len < 5 + (uint64_t)width) return 0;
  if (source_len > kRomPatchMaxOutput) return 0;

  // The whole patch is checked and the output's length known before
  // anything is allocated, so the output is allocated once. It comes zeroed
  // from calloc, which for a large block is memory fresh from the system
  // and costs nothing to clear: a record far past the source's end leaves
  // a gap of zeros without the gap being written.
  uint64_t len = 0;
  if (!ips_walk(patch, patch_len, width, terminator, source_len, nullptr, &len)) return 0;
  uint8_t *buf = static_cast<uint8_t *>(calloc(len ? (size_t)len : 1, 1));
  if (!buf) return 0;
  if (source_len) memcpy(buf, source, (size_t)source_len);
  ips_walk(patch, patch_len, width, terminator, source_len, buf, &len);
  *out = buf;
  *out_len = len;
  return 1;
}

int bps_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len, uint8_t **out,
              uint64_t *out_len) {
  if (!out || !out_len) return 0;
  uint64_t size = 0;
  uint8_t *target = bps_decode(source, source_len, patch, patch_len, korvexui_crc32_compute, false, &size);
  if (!target) return 0;
  *out = target;
  *out_len = size;
  return 1;
}

int rom_patch_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len,
                    uint8_t **out, uint64_t *out_len) {
  if (patch && patch_len > 3 && memcmp(patch, "BPS1", 4) == 0)
    return bps_apply(source, source_len, patch, patch_len, out, out_len);
  return ips_apply(source, source_len, patch, patch_len, out, out_len);
}

uint8_t *ApplyBps(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len,
                  uint64_t *out_size) {
  if (!out_size) return nullptr;
  uint64_t size = 0;
  uint8_t *target = bps_decode(source, source_len, patch, patch_len, crc32_bitwise, true, &size);
  if (target) *out_size = size;
  return target;
}
