// Writers of IPS, IPS32 and BPS patches for tests and fuzz seeds, with the
// freedom to write inconsistent sizes for hostile patches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crc32.h"

namespace testkit {

using PatchBytes = std::vector<uint8_t>;

inline PatchBytes patch_text(const std::string &s) { return PatchBytes(s.begin(), s.end()); }

inline void patch_append(PatchBytes &b, const PatchBytes &more) { b.insert(b.end(), more.begin(), more.end()); }

inline void put_be(PatchBytes &b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; i--) b.push_back((uint8_t)(v >> (8 * i)));
}

inline void put_le32(PatchBytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

// ---- IPS and IPS32 ----
struct Ips {
  int width = 3;
  PatchBytes bytes;
  explicit Ips(bool ips32 = false) : width(ips32 ? 4 : 3), bytes(patch_text(ips32 ? "IPS32" : "PATCH")) {}
  Ips &record(uint64_t offset, const PatchBytes &data) {
    put_be(bytes, offset, width);
    put_be(bytes, data.size(), 2);
    patch_append(bytes, data);
    return *this;
  }
  Ips &run(uint64_t offset, uint16_t count, uint8_t fill) {
    put_be(bytes, offset, width);
    put_be(bytes, 0, 2);
    put_be(bytes, count, 2);
    bytes.push_back(fill);
    return *this;
  }
  PatchBytes done() const {
    PatchBytes b = bytes;
    patch_append(b, patch_text(width == 4 ? "EEOF" : "EOF"));
    return b;
  }
};

// ---- BPS ----
inline void put_number(PatchBytes &b, uint64_t v) {
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      b.push_back(0x80 | x);
      return;
    }
    b.push_back(x);
    v--;
  }
}

inline void put_offset(PatchBytes &b, int64_t rel) {
  put_number(b, rel < 0 ? ((uint64_t)(-rel) << 1) | 1 : (uint64_t)rel << 1);
}

struct Bps {
  PatchBytes actions;
  Bps &source_read(uint64_t len) {
    put_number(actions, (len - 1) << 2 | 0);
    return *this;
  }
  Bps &target_read(const PatchBytes &data) {
    put_number(actions, (data.size() - 1) << 2 | 1);
    patch_append(actions, data);
    return *this;
  }
  Bps &source_copy(uint64_t len, int64_t rel) {
    put_number(actions, (len - 1) << 2 | 2);
    put_offset(actions, rel);
    return *this;
  }
  Bps &target_copy(uint64_t len, int64_t rel) {
    put_number(actions, (len - 1) << 2 | 3);
    put_offset(actions, rel);
    return *this;
  }
  Bps &raw(const PatchBytes &b) {
    patch_append(actions, b);
    return *this;
  }
  // A patch with consistent CRCs for `source` and `target`; the sizes and
  // metadata written may differ from the real ones to build hostile patches.
  PatchBytes build(const PatchBytes &source, const PatchBytes &target, uint64_t source_size, uint64_t target_size,
                   const PatchBytes &metadata = {}, bool good_target_crc = true) const {
    PatchBytes b = patch_text("BPS1");
    put_number(b, source_size);
    put_number(b, target_size);
    put_number(b, metadata.size());
    patch_append(b, metadata);
    patch_append(b, actions);
    put_le32(b, crc32_compute(source.data(), source.size()));
    put_le32(b, crc32_compute(target.data(), target.size()) ^ (good_target_crc ? 0u : 1u));
    put_le32(b, crc32_compute(b.data(), b.size()));
    return b;
  }
  PatchBytes build(const PatchBytes &source, const PatchBytes &target) const {
    return build(source, target, source.size(), target.size());
  }
};

// Patches that ask for outputs far beyond any cartridge image: an IPS32 run
// record at offset $FFFFFF00 (4 GiB) and a BPS header promising 4 GiB, each
// otherwise well formed for `source`.
inline PatchBytes ips32_asking_4gib() { return Ips(true).run(0xFFFFFF00u, 0x00FF, 0xAA).done(); }
inline PatchBytes bps_asking_4gib(const PatchBytes &source) {
  return Bps().target_read({0x11}).build(source, {0x11}, source.size(), 0xFFFFFFFFull);
}

}  // namespace testkit
