// A compressor for the S-DD1 decompressor's stream format, written from the
// format's description (context model, probability state machine, eight
// Golomb bit generators) rather than from the decompressor's code, so that
// a round trip checks one against the other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

struct Sdd1Stream {
  std::vector<uint8_t> bytes;  // header nibble, codewords, then zero padding
  uint32_t consumed;           // bytes the decompressor has moved past at the end
};

// header: bitplane type (bits 7-6) | context bits (bits 5-4).
Sdd1Stream sdd1_encode(const std::vector<uint8_t> &data, uint8_t header);

// Data with the structure the chip is made for: 8x8 tiles of few colours in
// interleaved bitplanes, runs and repeats. Deterministic for a seed.
std::vector<uint8_t> sdd1_tile_data(size_t size, uint32_t seed);

}  // namespace testkit
