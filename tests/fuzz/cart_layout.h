// The described form of a cartridge image read by fuzz_cart_image and
// written by the seed maker: a size class, a size adjustment, the bytes
// around each header candidate and the opcode its reset vector points at,
// then a pattern repeated over the rest of the image.
#pragma once
#include <cstdint>

namespace fuzzkit {

// Image sizes: most sit on the edges of the loader's candidate and
// first-instruction reads, a few are large for the padding rules.
inline constexpr int32_t kCartSizes[32] = {
    0x7FFF,  0x8000,  0x8001,  0x81FF,  0x8200,  0x8201,  0x8240,  0x8400,
    0xA000,  0xC000,  0xFFFF,  0x10000, 0x10001, 0x101FF, 0x10200, 0x10240,
    0x14000, 0x18000, 0x18200, 0x1C000, 0x20000, 0x20200, 0x28000, 0x30000,
    0x40000, 0x40200, 0x50000, 0x60000, 0x80000, 0x80200, 0x100200, 0x180000,
};
inline constexpr int kCartSizeCount = 32;
inline constexpr int32_t kCartCandidates[4] = {0x7FC0, 0x81C0, 0xFFC0, 0x101C0};
// Bytes laid over candidate - $10 .. candidate + $40, then one opcode byte.
inline constexpr int kCartOverlay = 0x50;

}  // namespace fuzzkit
