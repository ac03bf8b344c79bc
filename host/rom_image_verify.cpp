/*
 * Finds the ROM file to start with and checks that its contents are the expected cartridge image.
 * The resolve functions take a path from the command line, then from rom.cfg, then from the file
 * dialog, and write an accepted one back to rom.cfg for the next start. Their checks read the file
 * through rom_image_load, which takes any non-empty size. The load_and_verify_rom functions are
 * stricter: they demand the exact payload size, compare digests when some are configured, and hand
 * back the payload alone. Both ways leave a copier header out of the hashed bytes.
 */
#include "host/rom_image_verify.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "platform/atomic_file.h"
#include "platform/crc32.h"
#include "platform/line_reader.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "rom_digest_config.h"
#include "services/file_picker.h"
#include "services/host_paths.h"

namespace {

constexpr size_t kCopierHeaderSize = 512;

// Judged by size alone: 524,800 bytes leave 512 over a multiple of 1024 and so carry a header,
// while 524,288 leave 0 and do not.
bool has_copier_header(uint64_t file_size) { return file_size % 1024 == kCopierHeaderSize; }

void set_error(char *err, size_t size, const char *fmt, ...) {
  // Callers may pass no buffer when they do not want the message.
  if (!err || size == 0) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(err, size, fmt, ap);
  va_end(ap);
}

// Being constexpr, the expectation is built at compile time from the generated configuration. Two
// CRC-32 values are carried because either one is accepted.
constexpr RomDigestExpectation configured_expectation() {
  RomDigestExpectation e{};
  e.has_digest = BWK_ROM_DIGEST_CONFIGURED;
  for (size_t i = 0; i < sizeof(e.sha256); i++) e.sha256[i] = kExpectedSha256[i];
  e.crc32[0] = kExpectedCrc32[0];
  e.crc32[1] = kExpectedCrc32[1];
  return e;
}

void note_digest_checks_skipped() {
  static std::atomic<bool> s_noted{false};
  // exchange returns the old value, so just the first caller prints, even when several threads
  // arrive together.
  if (!s_noted.exchange(true)) fprintf(stderr, "[ROM] no expected digest configured; SHA-256 and CRC-32 checks skipped\n");
}

// Writes two lowercase digits per byte, high half first, and a terminator: 0xA7 becomes "a7", and
// 32 bytes fill all 65 characters.
void to_hex(const uint8_t digest[32], char out[65]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; i++) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[64] = 0;
}

void show_wrong_rom(const char *text) {
  fprintf(stderr, "[Launcher] %s\n", text);
  // The box has no parent window, and the call returns once the user has dismissed it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Wrong ROM", text, nullptr);
}

bool rom_cfg_path(char *dst, size_t size) { return quellforge_settings_path("rom.cfg", dst, size); }

// The first argument after the program name that is not empty and does not
// start with '-', made absolute into out (copied, truncated, when that fails).
bool command_line_rom(int argc, char **argv, char *out, size_t out_size) {
  for (int i = 1; i < argc && argv; i++) {
    const char *a = argv[i];
    if (!a || !a[0] || a[0] == '-') continue;
    if (!quellforge_abspath(a, out, out_size)) snprintf(out, out_size, "%s", a);
    return true;
  }
  return false;
}

// Only a ROM that verified is remembered: a rejected one would replace the
// good path of an earlier start.
void announce(const char *path, bool remember) {
  if (remember) quellforge_rom_cache_write(path);
  printf("[Launcher] ROM: %s\n", path);
}

// Empties out so that a rejected choice is not left behind for the caller, and returns the 0 that
// the resolve functions pass on.
int give_up(char *out) {
  fprintf(stderr, "[Launcher] No ROM selected - exiting.\n");
  out[0] = 0;
  return 0;
}

using Verifier = int (*)(const char *path, const void *expected);

// Command line (used even when it does not verify), then rom.cfg (only when
// it verifies), then the dialog until a chosen file verifies.
int resolve_verified(int argc, char **argv, char *out, size_t out_size, Verifier verify, const void *expected,
                     const char *mismatch_kind) {
  if (!out || out_size == 0) return 0;
  out[0] = 0;
  bool verified = true;
  if (command_line_rom(argc, argv, out, out_size)) {
    // A failed check only warns here, since the user named the file outright. verified then stays
    // false, which keeps the path out of rom.cfg.
    verified = verify(out, expected);
    if (!verified)
      fprintf(stderr, "[Launcher] Warning: %s mismatch for '%s' - continuing anyway\n", mismatch_kind, out);
  } else if (!(quellforge_rom_cache_read(out, out_size) && verify(out, expected))) {
    // Reached when rom.cfg gives no path or its ROM fails the check. Each rejected choice opens
    // the dialog again, and leaving it without a choice ends the search.
    for (;;) {
      if (!quellforge_pick_rom_file(out, out_size)) return give_up(out);
      if (verify(out, expected)) break;
    }
  }
  announce(out, verified);
  return 1;
}

// This and verify_sha_erased hide the type of the expected value, so that resolve_verified serves
// both. The pointer must lead to a uint32_t here and to 32 digest bytes there.
int verify_crc_erased(const char *path, const void *expected) {
  return quellforge_rom_verify_crc32(path, *static_cast<const uint32_t *>(expected));
}

int verify_sha_erased(const char *path, const void *expected) {
  return quellforge_rom_verify_sha256(path, static_cast<const uint8_t *>(expected));
}

}  // namespace

// The object is static, so the pointer stays valid for the whole run and must not be freed.
const RomDigestExpectation *quellforge_rom_expected_digests() {
  static constexpr RomDigestExpectation kExpected = configured_expectation();
  return &kExpected;
}

uint8_t *load_and_verify_rom(const char *path, uint64_t *size_out, char *err, size_t err_size) {
  return load_and_verify_rom_expecting(path, quellforge_rom_expected_digests(), size_out, err, err_size);
}

namespace {

// The size, copier-header and read checks of load_and_verify_rom; on success
// the whole file (caller frees) and where its payload starts.
uint8_t *read_checked_file(const char *path, const uint8_t **payload_out, char *err, size_t err_size) {
  // Cleared first, so after a success the message is empty and not left over from an earlier call.
  if (err && err_size) err[0] = 0;
  if (!path || !path[0]) {
    set_error(err, err_size, "No ROM path provided.");
    return nullptr;
  }
  bool not_regular = false;
  FILE *f = plat_open_regular_file(path, &not_regular);
  if (!f) {
    // A folder, FIFO or device is no cartridge image (and a FIFO must not
    // hold start-up waiting for a writer).
    set_error(err, err_size, not_regular ? "ROM path is not a file: %s" : "Cannot open ROM file: %s", path);
    return nullptr;
  }
  // A failed seek or tell gives -1, which the next test rejects along with short files. The
  // payload size is cast to long there to keep that comparison signed.
  long file_size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (file_size < (long)kRomPayloadSize) {
    fclose(f);
    set_error(err, err_size, "ROM file size too small: %ld bytes (expected 524,288).", file_size);
    return nullptr;
  }
  // 524,800 bytes lose the header and pass as 524,288. A file of 525,312 bytes has no header by
  // the size rule, so its payload is too large and it is refused.
  size_t payload_size = (size_t)file_size - (has_copier_header((uint64_t)file_size) ? kCopierHeaderSize : 0);
  if (payload_size != kRomPayloadSize) {
    fclose(f);
    set_error(err, err_size, "Invalid ROM payload size: %zu bytes (expected 524,288).", payload_size);
    return nullptr;
  }
  uint8_t *file = static_cast<uint8_t *>(malloc((size_t)file_size));
  // The steps stop at the first failure, so nothing is read into a null buffer, and a short read
  // counts as a failure.
  bool ok = file && fseek(f, 0, SEEK_SET) == 0 && fread(file, 1, (size_t)file_size, f) == (size_t)file_size;
  fclose(f);
  if (!ok) {
    free(file);
    set_error(err, err_size, "Failed to read ROM file: %s", path);
    return nullptr;
  }
  *payload_out = file + ((size_t)file_size - payload_size);
  // The payload pointer leads into this buffer: free the returned pointer, never the payload, and
  // only when the payload is no longer needed.
  return file;
}

}  // namespace

// On success the caller owns the returned buffer and frees it. On failure the result is null,
// size_out is untouched and err holds the reason.
uint8_t *load_and_verify_rom_expecting(const char *path, const RomDigestExpectation *expected,
                                       uint64_t *size_out, char *err, size_t err_size) {
  const uint8_t *payload = nullptr;
  uint8_t *file = read_checked_file(path, &payload, err, err_size);
  if (!file) return nullptr;
  const size_t payload_size = kRomPayloadSize;

  // A null expectation, or one without a digest, skips both comparisons; the size checks have been
  // made by then.
  if (expected && expected->has_digest) {
    uint8_t digest[32];
    sha256_compute(payload, payload_size, digest);
    if (memcmp(digest, expected->sha256, sizeof(digest)) != 0) {
      free(file);
      set_error(err, err_size, "ROM SHA-256 verification mismatch! Expected Brindlewick (USA).");
      return nullptr;
    }
    uint32_t crc = crc32_compute(payload, payload_size);
    // The CRC-32 is compared after the SHA-256 has matched, and it fails only when it equals
    // neither accepted value.
    if (crc != expected->crc32[0] && crc != expected->crc32[1]) {
      free(file);
      set_error(err, err_size, "ROM CRC32 verification mismatch! Expected %08X.", expected->crc32[0]);
      return nullptr;
    }
  } else {
    note_digest_checks_skipped();
  }

  // The payload may start 512 bytes into the file buffer, where free cannot be used. A copy gives
  // the caller a pointer that it can free.
  uint8_t *out = static_cast<uint8_t *>(malloc(kRomPayloadSize));
  if (!out) {
    free(file);
    set_error(err, err_size, "Failed to read ROM file: %s", path);
    return nullptr;
  }
  memcpy(out, payload, kRomPayloadSize);
  free(file);
  if (size_out) *size_out = kRomPayloadSize;
  return out;
}

// Asks only whether the image's board is one of the two DSP kinds, LoROM or HiROM. No digest is
// compared, so an unknown image of the right size and board passes.
int quellforge_rom_check_media(const char *path, char *reason, size_t reason_size) {
  const uint8_t *payload = nullptr;
  uint8_t *file = read_checked_file(path, &payload, reason, reason_size);
  if (!file) return 0;
  const int kind = snes_rom_board_kind(payload, (int32_t)kRomPayloadSize);
  // The board kind is a plain number, so the buffer can go before it is tested.
  free(file);
  if (kind != kCartDspLoRom && kind != kCartDspHiRom) {
    set_error(reason, reason_size, "%s", kRomLacksDsp1);
    return 0;
  }
  return 1;
}

int quellforge_rom_cache_read(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  // Every later failure leaves an empty string, not a stale path.
  buf[0] = 0;
  char path[1024];
  if (!rom_cfg_path(path, sizeof(path))) return 0;
  std::string text;
  const FileRead read = quellforge_read_file(path, kTextFileMaxBytes, &text);
  if (read != FileRead::kRead) {
    // A ROM that verifies is remembered in its place where it can be.
    quellforge_report_unread_text_file("ROM", path, read, "it is not read");
    return 0;
  }
  // The first line is the path; one longer than the buffer is no path.
  const std::string line = first_text_line(text);
  // Equality is refused too, because the terminator needs a byte: a 1024-byte buffer takes at most
  // 1023 characters.
  if (line.size() >= size) return 0;
  size_t n = strlen(line.c_str());  // a zero byte ends it
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) n--;
  if (n == 0) return 0;
  memcpy(buf, line.c_str(), n);
  buf[n] = 0;
  return 1;
}

int quellforge_rom_cache_write(const char *path) {
  if (!path || !path[0]) return 0;
  char cfg[1024];
  if (!rom_cfg_path(cfg, sizeof(cfg))) return 0;
  // Replaced whole: a full disk keeps the previous path instead of an empty file.
  std::string text = std::string(path) + "\n";
  // The path is stored as the first line, which is the one quellforge_rom_cache_read takes back.
  return quellforge_replace_file(cfg, text.data(), text.size()) ? 1 : 0;
}

int rom_image_load(const char *path, RomImage *image) {
  if (!image) return 0;
  // Cleared before anything can fail, so after a 0 the caller holds no pointer to free.
  image->data = nullptr;
  image->payload = nullptr;
  image->payload_size = 0;
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) {
    fprintf(stderr, "[Launcher] Cannot open '%s'\n", path ? path : "");
    return 0;
  }
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  // An empty file is refused here, as is one whose size cannot be found.
  if (size <= 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  uint8_t *data = static_cast<uint8_t *>(malloc((size_t)size));
  bool ok = data && fread(data, 1, (size_t)size, f) == (size_t)size;
  fclose(f);
  if (!ok) {
    free(data);
    return 0;
  }
  size_t skip = has_copier_header((uint64_t)size) ? kCopierHeaderSize : 0;
  image->data = data;
  // payload points into data, so the caller frees data and must not use payload afterwards.
  image->payload = data + skip;
  image->payload_size = (uint64_t)size - skip;
  return 1;
}

// Shows that the path opens as a regular file; no content is read.
int quellforge_rom_is_readable(const char *path) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return 0;
  fclose(f);
  return 1;
}

int quellforge_rom_verify_crc32(const char *path, uint32_t expected) {
  // Zero stands for no expected checksum: the answer is 1 without opening the file.
  if (expected == 0) return 1;
  RomImage img;
  // A file that cannot be loaded returns 0 without the message box, which is kept for a ROM that
  // was read and did not match.
  if (!rom_image_load(path, &img)) return 0;
  uint32_t got = crc32_compute(img.payload, img.payload_size);
  free(img.data);
  if (got == expected) return 1;
  char text[256];
  snprintf(text, sizeof(text),
           "ROM CRC32 mismatch.\n\nExpected: %08X\nGot:      %08X\n\nPlease select the correct ROM file.", expected,
           got);
  show_wrong_rom(text);
  return 0;
}

int quellforge_rom_verify_sha256(const char *path, const uint8_t *expected) {
  // Null means there is nothing to compare with, as zero does for the CRC-32 check.
  if (!expected) return 1;
  RomImage img;
  if (!rom_image_load(path, &img)) return 0;
  uint8_t got[32];
  sha256_compute(img.payload, img.payload_size, got);
  free(img.data);
  if (memcmp(got, expected, sizeof(got)) == 0) return 1;
  // Each hex buffer holds 64 digits and the terminator that to_hex writes.
  char want_hex[65], got_hex[65], text[512];
  to_hex(expected, want_hex);
  to_hex(got, got_hex);
  snprintf(text, sizeof(text),
           "ROM SHA-256 mismatch.\n\nExpected:\n%s\n\nGot:\n%s\n\nPlease select the correct ROM file.", want_hex,
           got_hex);
  show_wrong_rom(text);
  return 0;
}

// Returns the index of the first equal digest. -1 covers both a file that cannot be loaded and one
// that matches none, so callers cannot tell these apart.
int quellforge_rom_match_sha256(const char *path, const uint8_t (*digests)[32], int count) {
  RomImage img;
  if (!rom_image_load(path, &img)) return -1;
  uint8_t got[32];
  sha256_compute(img.payload, img.payload_size, got);
  free(img.data);
  for (int i = 0; digests && i < count; i++)
    if (memcmp(got, digests[i], sizeof(got)) == 0) return i;
  char hex[65];
  to_hex(got, hex);
  fprintf(stderr, "[Launcher] ROM SHA-256 %s matches no known hash.\n", hex);
  return -1;
}

int quellforge_pick_rom_file(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  static const FilePickFilter kFilters[] = {
      {"SNES ROMs (*.sfc;*.smc)", "*.sfc;*.smc"},
      {"All Files (*.*)", "*.*"},
  };
  FilePickRequest request{"Select SNES ROM", kFilters, 2};
  FilePickResult r = quellforge_file_picker_open(&request, buf, size);
  if (r == kFilePickUnavailable) fprintf(stderr, "[Launcher] No file dialog is available in this build.\n");
  // A cancelled dialog and an unavailable one both return 0, and the callers then stop asking.
  return r == kFilePickChosen;
}

int quellforge_launcher_resolve_rom(int argc, char **argv, char *out, size_t out_size, uint32_t expected_crc32) {
  // The address of the parameter is good enough, since every check runs before this call returns.
  return resolve_verified(argc, argv, out, out_size, verify_crc_erased, &expected_crc32, "CRC");
}

int quellforge_launcher_resolve_rom_sha256(int argc, char **argv, char *out, size_t out_size,
                                           const uint8_t *expected_sha256) {
  return resolve_verified(argc, argv, out, out_size, verify_sha_erased, expected_sha256, "SHA-256");
}

// Accepts an unlisted ROM with a warning where the single-digest resolver would ask again. Only an
// unreadable path from rom.cfg or the dialog leads to another choice.
int quellforge_launcher_resolve_rom_sha256_multi(int argc, char **argv, char *out, size_t out_size,
                                                 const uint8_t (*digests)[32], int count) {
  if (!out || out_size == 0) return 0;
  out[0] = 0;
  if (!command_line_rom(argc, argv, out, out_size)) {
    bool have = quellforge_rom_cache_read(out, out_size);
    for (;;) {
      // The remembered path gets one try: if it is not readable, have turns false and each further
      // round opens the dialog.
      if (!have && !quellforge_pick_rom_file(out, out_size)) return give_up(out);
      if (quellforge_rom_is_readable(out)) break;
      fprintf(stderr, "[Launcher] '%s' is not readable - pick again.\n", out);
      have = false;
    }
  }
  // With no digests, or a count of 0, the file is not hashed and counts as recognised. Otherwise a
  // result of -1 brings the warning and keeps the path out of rom.cfg, while the call still
  // returns 1.
  const bool recognised = !(digests && count > 0 && quellforge_rom_match_sha256(out, digests, count) < 0);
  if (!recognised)
    fprintf(stderr,
            "[Launcher] Warning: '%s' is not a recognized ROM for this build - loading anyway; the game may "
            "misbehave.\n",
            out);
  announce(out, recognised);
  return 1;
}
