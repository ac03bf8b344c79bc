// Locating, verifying and loading the player's cartridge image, and the
// remembered ROM path in rom.cfg.
#pragma once
#include <cstddef>
#include <cstdint>

// The only payload size this game accepts (512 KiB, after an optional
// 512-byte copier header).
constexpr uint64_t kRomPayloadSize = 524288;

// Digests that identify the accepted payload. With has_digest 0 the SHA-256
// and CRC-32 checks are skipped.
struct RomDigestExpectation {
  int has_digest;
  uint8_t sha256[32];
  uint32_t crc32[2];  // accepted values; the first is shown to the player
};

// The digests this build was configured with (CMake cache variables).
const RomDigestExpectation *quellforge_rom_expected_digests();

// Reads, checks and returns the payload (malloc'd, exactly 524288 bytes,
// caller frees) and stores its size. On failure returns null and writes one
// error text into err (truncated to err_size). Only a regular file is
// opened, without waiting: a folder, FIFO or device is refused as "not a
// file". Never prints, except for one
// line per process saying that the digest checks are skipped when the build
// has no digest configured.
uint8_t *load_and_verify_rom(const char *path, uint64_t *size_out, char *err, size_t err_size);
// The same against the given digests (null: none).
uint8_t *load_and_verify_rom_expecting(const char *path, const RomDigestExpectation *expected,
                                       uint64_t *size_out, char *err, size_t err_size);

// What game start says of a board without the DSP-1.
inline constexpr char kRomLacksDsp1[] = "ROM does not have DSP-1 coprocessor!";

// The checks a file must pass before the launcher offers it for play,
// besides the digests (which the launcher compares itself): the size,
// copier-header and read checks of load_and_verify_rom, with its texts, and
// a board with the DSP-1 (kRomLacksDsp1). 1 when all pass; otherwise 0 with
// the reason in reason (truncated to reason_size). Never prints.
int quellforge_rom_check_media(const char *path, char *reason, size_t reason_size);

// rom.cfg in the settings folder (quellforge_settings_path): one line
// holding the last ROM played. Reading takes only a regular file; writing
// replaces the file whole (quellforge_replace_file), so a failed write keeps
// the previous path.
int quellforge_rom_cache_read(char *buf, size_t size);
int quellforge_rom_cache_write(const char *path);

struct RomImage {
  uint8_t *data;          // the whole file, malloc'd, caller frees
  uint8_t *payload;       // data after the copier header
  uint64_t payload_size;
};

int rom_image_load(const char *path, RomImage *image);
int quellforge_rom_is_readable(const char *path);

// Verification with a report on standard error and a "Wrong ROM" message
// box. An expected CRC of 0 or an absent digest accepts anything.
int quellforge_rom_verify_crc32(const char *path, uint32_t expected);
int quellforge_rom_verify_sha256(const char *path, const uint8_t *expected);
// Index of the first digest equal to the file's, or -1.
int quellforge_rom_match_sha256(const char *path, const uint8_t (*digests)[32], int count);

// The system's open-file dialog for a ROM; 1 with the chosen path in buf.
int quellforge_pick_rom_file(char *buf, size_t size);

// ROM resolution without the launcher: command line, then rom.cfg, then the
// file dialog. 1 with the path in out, 0 when the player gives up.
int quellforge_launcher_resolve_rom(int argc, char **argv, char *out, size_t out_size, uint32_t expected_crc32);
int quellforge_launcher_resolve_rom_sha256(int argc, char **argv, char *out, size_t out_size,
                                           const uint8_t *expected_sha256);
int quellforge_launcher_resolve_rom_sha256_multi(int argc, char **argv, char *out, size_t out_size,
                                                 const uint8_t (*digests)[32], int count);
