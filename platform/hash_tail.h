// Message padding shared by the SHA-1 and SHA-256 one-shot functions: whole
// 64-byte blocks go straight from the input, the remaining 0-63 bytes are
// padded with 0x80, zeros and the 64-bit big-endian bit length into one or
// two tail blocks.
#pragma once
#include <cstdint>
#include <cstring>

template <typename State, typename Block>
void hash_blocks_with_tail(State &st, const uint8_t *p, uint64_t size, Block block) {
  uint64_t whole = size / 64;
  for (uint64_t i = 0; i < whole; i++) block(st, p + i * 64);
  uint64_t rest = size - whole * 64;
  uint8_t tail[128] = {};
  if (rest) memcpy(tail, p + whole * 64, rest);
  tail[rest] = 0x80;
  int blocks = rest <= 55 ? 1 : 2;
  uint64_t bits = size * 8;
  for (int i = 0; i < 8; i++) tail[blocks * 64 - 1 - i] = (uint8_t)(bits >> (8 * i));
  for (int b = 0; b < blocks; b++) block(st, tail + b * 64);
}
