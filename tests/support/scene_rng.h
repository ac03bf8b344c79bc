// The small linear-congruential generator the PPU scene tests draw their
// random scenes from. Its sequence is part of recorded digests: a change
// here changes every scene built from it.
#pragma once
#include <cstdint>

namespace testkit {

struct Rng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  bool one_in(uint32_t n) { return next() % n == 0; }
};

}  // namespace testkit
