// The ROM patch appliers: rom_patch_apply, ips_apply, bps_apply and ApplyBps
// over a small source image and a patch.
//
// Input layout: bytes 0-1 the source length (little-endian, cut to the bytes
// that follow), then the source, then the patch.
//
// Invariants: no crash, no read or write outside the buffers; no single
// allocation larger than the 64 MiB output limit while a patch is applied;
// a success gives an output of at most 64 MiB, at least as long as the
// source for IPS, and for BPS one whose CRC-32 is the patch's target value;
// a failure leaves both destinations untouched; rom_patch_apply gives what
// the applier its magic chooses gives (outputs above 4 MiB compared at
// their ends and at places spread over them); bps_apply and ApplyBps agree
// on patches without metadata.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/crc32.h"
#include "services/rom_patch.h"

namespace {

// The largest block asked for while the hooks are armed.
volatile bool s_armed;
size_t s_largest;

// No block is touched in advance: the IPS output comes from calloc, and of
// megabytes of it only the pages the source and the records write are
// ever brought in.
void on_malloc(const volatile void *, size_t size) {
  if (s_armed && size > s_largest) s_largest = size;
}
void on_free(const volatile void *) {}

// An applier's result, kept in the block the applier made: the outputs run
// to megabytes, and every fresh block of that size costs more than the
// applier itself (its pages are new to the process each time).
struct Output {
  int ok = 0;
  uint8_t *data = nullptr;
  uint64_t size = 0;
  Output() = default;
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  Output(Output &&o) noexcept : ok(o.ok), data(o.data), size(o.size) { o.data = nullptr; }
  ~Output() { free(data); }
  bool same(const Output &o) const { return size == o.size && same_bytes(data, o.data, size); }

  // Outputs up to 4 MiB are compared whole. A larger one is mostly a
  // zero-filled gap a record far past the source's end left, and reading
  // two of them whole would cost several times the appliers' own work: its
  // first and last 64 KiB and 4 KiB at 256 places spread over the rest are
  // compared.
  static bool same_bytes(const uint8_t *a, const uint8_t *b, uint64_t n) {
    constexpr uint64_t kWhole = 4 << 20, kEnds = 64 << 10, kPiece = 4 << 10, kPlaces = 256;
    if (n <= kWhole) return n == 0 || memcmp(a, b, n) == 0;
    if (memcmp(a, b, kEnds) != 0 || memcmp(a + n - kEnds, b + n - kEnds, kEnds) != 0) return false;
    for (uint64_t k = 0; k < kPlaces; k++) {
      const uint64_t at = kEnds + (n - 2 * kEnds - kPiece) * k / (kPlaces - 1);
      if (memcmp(a + at, b + at, kPiece) != 0) return false;
    }
    return true;
  }
};

typedef int (*Applier)(const uint8_t *, uint64_t, const uint8_t *, uint64_t, uint8_t **, uint64_t *);

Output apply(Applier f, const std::vector<uint8_t> &source, const std::vector<uint8_t> &patch) {
  uint8_t sentinel = 0;
  uint8_t *out = &sentinel;
  uint64_t len = 0x5A5A5A5A;
  s_largest = 0;
  s_armed = true;
  const int ok = f(source.empty() ? nullptr : source.data(), source.size(), patch.empty() ? nullptr : patch.data(),
                   patch.size(), &out, &len);
  s_armed = false;
  FUZZ_CHECK_MSG(s_largest <= kRomPatchMaxOutput, "an allocation of " + std::to_string(s_largest) + " bytes");
  Output o;
  o.ok = ok;
  if (!ok) {
    FUZZ_CHECK(out == &sentinel && len == 0x5A5A5A5A);
    return o;
  }
  FUZZ_CHECK(ok == 1);
  FUZZ_CHECK(out != nullptr && out != &sentinel);
  FUZZ_CHECK_MSG(len <= kRomPatchMaxOutput, std::to_string(len) + " bytes");
  o.data = out;
  o.size = len;
  return o;
}

int apply_bps_adapter(const uint8_t *s, uint64_t sl, const uint8_t *p, uint64_t pl, uint8_t **out, uint64_t *len) {
  uint64_t size = 0;
  uint8_t *t = ApplyBps(s, sl, p, pl, &size);
  if (!t) return 0;
  *out = t;
  *len = size;
  return 1;
}

uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t source_len = (size_t)(data[0] | data[1] << 8);
  if (source_len > size - 2) source_len = size - 2;
  const std::vector<uint8_t> source(data + 2, data + 2 + source_len);
  const std::vector<uint8_t> patch(data + 2 + source_len, data + size);
  const bool bps = patch.size() > 3 && memcmp(patch.data(), "BPS1", 4) == 0;

  const Output any = apply(rom_patch_apply, source, patch);
  const Output ips = apply(ips_apply, source, patch);
  const Output bps_out = apply(bps_apply, source, patch);
  const Output &chosen = bps ? bps_out : ips;
  FUZZ_CHECK(any.ok == chosen.ok);
  FUZZ_CHECK(any.same(chosen));
  if (ips.ok) FUZZ_CHECK(ips.size >= source.size());
  if (bps_out.ok) {
    FUZZ_CHECK(patch.size() >= 12);
    FUZZ_CHECK(crc32_compute(bps_out.data, bps_out.size) == le32(patch.data() + patch.size() - 8));
  }
  const Output plain = apply(apply_bps_adapter, source, patch);
  if (plain.ok) {
    FUZZ_CHECK(bps_out.ok);
    FUZZ_CHECK(plain.same(bps_out));
  }
  return 0;
}
