// ROM patch appliers: IPS, its 32-bit-offset variant IPS32, and BPS.
//
// Patches come from outside the program: every read of a patch, the source
// or the growing output is bounds-checked and every size is checked for
// overflow. The appliers allocate the output; the caller releases it with
// free(). They return 1 on success (both destinations set) and 0 on failure
// (destinations untouched, nothing left allocated); failures print nothing.
// An output larger than kRomPatchMaxOutput is refused before anything is
// allocated for it: no cartridge image of this console comes near it, and a
// patch of a few bytes could otherwise ask for gigabytes.
#pragma once
#include <cstdint>

constexpr uint64_t kRomPatchMaxOutput = 64ull << 20;  // 64 MiB

// Chooses by the patch's magic: "BPS1" goes to bps_apply, everything else
// to ips_apply (which rejects what is neither "PATCH" nor "IPS32").
int rom_patch_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len,
                    uint8_t **out, uint64_t *out_len);

// IPS ("PATCH" ... "EOF", 3-byte offsets) and IPS32 ("IPS32" ... "EEOF",
// 4-byte offsets). Records past the source's end grow the output, with the
// gap zero-filled; a patch that stops after a whole record without its
// terminator is complete.
int ips_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len, uint8_t **out,
              uint64_t *out_len);

// BPS ("BPS1"), checked against its patch, source and target CRC-32 values.
int bps_apply(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len, uint8_t **out,
              uint64_t *out_len);

// 1 IPS, 2 IPS32 (each longer than 4 bytes), 3 BPS, 0 anything else.
int ips_detect_format(const uint8_t *patch, uint64_t patch_len);

// BPS for patches without metadata, with its own bitwise CRC-32. Returns the
// target (free() it) and stores its size, or returns null.
uint8_t *ApplyBps(const uint8_t *source, uint64_t source_len, const uint8_t *patch, uint64_t patch_len,
                  uint64_t *out_size);
