// load_and_verify_rom on a file.
//
// Input layout:
//   byte 0  bit 7 clear: the file is the rest of the input as it stands;
//           bit 7 set: the file has one of the sizes around the accepted
//           one (kShapes, low bits) and the rest of the input repeated as
//           its contents;
//           bits 4-5: the path given: the file, an empty path, a missing
//           file, a folder, or with bit 6 also set a FIFO without a writer
//           (only the file is built from the rest);
//   byte 1  the digests expected (kExpect*);
//   bytes 2-3  the size of the error buffer, 0-767.
//
// Invariants: no crash, no write outside the error buffer; the checks run
// in their order (path, open, size, payload size, SHA-256, CRC-32) and the
// first one that fails gives its message, cut to the buffer (a folder or a
// FIFO is "not a file", and the FIFO is refused without waiting for a
// writer); a refused file returns nothing and leaves the size alone; an
// accepted one returns the last 524288 bytes of the file.
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "host/rom_image_verify.h"
#include "platform/crc32.h"
#include "platform/sha256.h"

namespace {

constexpr uint64_t kPayload = kRomPayloadSize;
constexpr uint64_t kShapes[16] = {
    kPayload,        kPayload + 512,  kPayload - 1,        kPayload + 1,  kPayload + 511,      kPayload + 513,
    kPayload + 1024, kPayload + 1536, kPayload - 512,      kPayload + 2048 + 512, 2 * kPayload, 2 * kPayload + 512,
    kPayload,        kPayload + 512,  kPayload + 512 - 1024, 1024 + 512,
};

enum Expect : uint8_t {
  kExpectBuild = 0,       // what this build was configured with
  kExpectNothing,         // no expectation at all
  kExpectMatch,           // the payload's own digest and CRC-32
  kExpectMatchAltCrc,     // its digest; its CRC-32 only as the second value
  kExpectWrongCrc,        // its digest, neither CRC-32 its own
  kExpectWrongSha,        // another digest, its own CRC-32
  kExpectSwitchedOff,     // junk digests with has_digest 0
  kExpectCount,
};

enum PathKind { kPathFile = 0, kPathEmpty, kPathMissing, kPathFolder, kPathFifo };

// The payload's own digests, worked out once per input.
struct PayloadDigests {
  bool present;
  uint8_t sha256[32];
  uint32_t crc32;
};

// The harness keeps the last file it wrote and the last payload it hashed:
// a run of inputs that differ only in their first four bytes (shape, digests
// expected, error buffer) then costs neither a new file nor a second hash.
// These two helpers carry no coverage feedback, so that whether an input
// finds the file or the digests already there does not steer the fuzzer.
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

FUZZ_NO_COVERAGE PayloadDigests digests_of(const uint8_t *payload) {
  static std::string last;  // the payload hashed last
  static PayloadDigests last_digests;
  PayloadDigests d{};
  if (!payload) return d;
  if (last.size() == kPayload && memcmp(last.data(), payload, kPayload) == 0) return last_digests;
  d.present = true;
  sha256_compute(payload, kPayload, d.sha256);
  d.crc32 = crc32_compute(payload, kPayload);
  last.assign((const char *)payload, kPayload);
  last_digests = d;
  return d;
}

FUZZ_NO_COVERAGE void write_if_changed(const std::string &path, const std::string &contents) {
  static std::string written;  // what the file holds
  static bool have = false;
  if (have && written == contents) return;
  fuzzkit::write_bytes(path, contents);
  written = contents;
  have = true;
}

// The message the loader must give, or nothing when it must accept the file.
std::string expected_error(PathKind kind, const std::string &path, uint64_t file_size,
                           const RomDigestExpectation *expect, const PayloadDigests &own) {
  char text[1024];
  if (kind == kPathEmpty) return "No ROM path provided.";
  if (kind == kPathMissing) {
    snprintf(text, sizeof(text), "Cannot open ROM file: %s", path.c_str());
    return text;
  }
  if (kind == kPathFolder || kind == kPathFifo) {
    // Refused before its size is read (neither has one worth reporting).
    snprintf(text, sizeof(text), "ROM path is not a file: %s", path.c_str());
    return text;
  }
  if (file_size < kPayload) {
    snprintf(text, sizeof(text), "ROM file size too small: %ld bytes (expected 524,288).", (long)file_size);
    return text;
  }
  const uint64_t payload_size = file_size % 1024 == 512 ? file_size - 512 : file_size;
  if (payload_size != kPayload) {
    snprintf(text, sizeof(text), "Invalid ROM payload size: %zu bytes (expected 524,288).", (size_t)payload_size);
    return text;
  }
  if (expect && expect->has_digest) {
    FUZZ_CHECK(own.present);
    if (memcmp(own.sha256, expect->sha256, 32) != 0) return "ROM SHA-256 verification mismatch! Expected Brindlewick (USA).";
    if (own.crc32 != expect->crc32[0] && own.crc32 != expect->crc32[1]) {
      snprintf(text, sizeof(text), "ROM CRC32 verification mismatch! Expected %08X.", expect->crc32[0]);
      return text;
    }
  }
  return std::string();
}

RomDigestExpectation make_expectation(uint8_t mode, const PayloadDigests &own, const uint8_t *fill) {
  RomDigestExpectation e{};
  const uint32_t crc = own.crc32;
  e.has_digest = 1;
  memcpy(e.sha256, own.sha256, 32);
  switch (mode) {
    case kExpectMatch:
      e.crc32[0] = crc;
      e.crc32[1] = fill[0];
      break;
    case kExpectMatchAltCrc:
      e.crc32[0] = ~crc;
      e.crc32[1] = crc;
      break;
    case kExpectWrongCrc:
      e.crc32[0] = crc ^ 0x80000000u;
      e.crc32[1] = crc ^ 1u;
      break;
    case kExpectWrongSha:
      e.sha256[fill[1] & 31] ^= (uint8_t)(1u << (fill[2] & 7));
      e.crc32[0] = e.crc32[1] = crc;
      break;
    default:
      e.has_digest = 0;
      memset(e.sha256, fill[0], 32);
      e.crc32[0] = e.crc32[1] = 0xDEADBEEF;
      break;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  fuzzkit::prefault_large_blocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const uint8_t shape = data[0];
  const uint8_t mode = data[1] % kExpectCount;
  const size_t err_size = (size_t)((data[2] | data[3] << 8) % 768);
  const uint8_t *rest = data + 4;
  const size_t rest_size = size - 4;
  PathKind kind = (PathKind)((shape >> 4) & 3);
  if (kind == kPathFolder && (shape & 0x40)) kind = kPathFifo;

  // Only a file that is handed over is built, written and hashed.
  static std::string file;
  file.clear();
  if (kind == kPathFile) {
    if (shape & 0x80) {
      // The rest of the input, repeated by doubling.
      const size_t want = kShapes[shape & 15];
      file.assign((const char *)rest, std::min(rest_size, want));
      if (file.empty()) file.assign(want, '\0');
      while (file.size() < want) file.append(file, 0, std::min(file.size(), want - file.size()));
    } else {
      file.assign((const char *)rest, rest_size);
    }
  }

  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  std::string path;
  switch (kind) {
    case kPathFile:
      path = dir.file("game.sfc");
      write_if_changed(path, file);
      break;
    case kPathEmpty:
      break;
    case kPathMissing:
      path = dir.file("no such file.sfc");
      break;
    case kPathFolder:
      path = dir.path();
      break;
    case kPathFifo: {
      path = dir.file("pipe.sfc");
      static const bool made = mkfifo(path.c_str(), 0600) == 0;
      FUZZ_CHECK(made);
      break;
    }
  }

  const uint8_t fill[3] = {rest_size ? rest[0] : (uint8_t)0, rest_size > 1 ? rest[1] : (uint8_t)0,
                           rest_size > 2 ? rest[2] : (uint8_t)0};
  const uint8_t *payload = file.size() >= kPayload ? (const uint8_t *)file.data() + (file.size() - kPayload) : nullptr;
  // Digests are worked out only where a check will need them: a file of the
  // accepted payload size, checked against digests. Other paths fail before
  // any hashing, so their expectation is made from no digests at all.
  const RomDigestExpectation *build = quellforge_rom_expected_digests();
  const bool hashed = kind == kPathFile && mode != kExpectNothing && mode != kExpectSwitchedOff &&
                      (mode != kExpectBuild || build->has_digest) &&
                      (file.size() % 1024 == 512 ? file.size() - 512 : file.size()) == kPayload;
  const PayloadDigests own = hashed ? digests_of(payload) : PayloadDigests{};
  RomDigestExpectation chosen = make_expectation(mode, own, fill);
  const RomDigestExpectation *expect = mode == kExpectBuild     ? build
                                       : mode == kExpectNothing ? nullptr
                                                                : &chosen;

  // The error buffer is a heap block of exactly err_size bytes (one byte,
  // never to be written, when the size is 0).
  char *err = static_cast<char *>(malloc(err_size ? err_size : 1));
  memset(err, 0x5A, err_size ? err_size : 1);
  uint64_t size_out = 0xC0FFEE;
  uint8_t *got = load_and_verify_rom_expecting(kind == kPathEmpty ? "" : path.c_str(), expect, &size_out, err,
                                               err_size);

  {
    const std::string want = expected_error(kind, path, file.size(), expect, own);
    if (want.empty()) {
      FUZZ_CHECK_MSG(got != nullptr, err_size ? fuzzkit::printable(std::string(err, strnlen(err, err_size))) : "");
      FUZZ_CHECK(size_out == kPayload);
      FUZZ_CHECK(memcmp(got, payload, kPayload) == 0);
      if (err_size) FUZZ_CHECK(err[0] == 0);
    } else {
      FUZZ_CHECK_MSG(got == nullptr, want);
      if (err_size) {
        FUZZ_CHECK(memchr(err, 0, err_size) != nullptr);
        const std::string cut = want.substr(0, err_size - 1);
        FUZZ_CHECK_MSG(cut == err, "wanted \"" + fuzzkit::printable(cut) + "\", got \"" + fuzzkit::printable(err) + "\"");
      }
    }
  }
  if (!got) FUZZ_CHECK(size_out == 0xC0FFEE);
  if (!err_size) FUZZ_CHECK(err[0] == 0x5A);
  free(got);
  free(err);
  return 0;
}
