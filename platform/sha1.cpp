/*
 * Hashes a buffer with SHA-1 in one call and spells a digest in hexadecimal. The compute call
 * seeds a state on its own stack, lets hash_blocks_with_tail drive sha1_block over the data, then
 * writes the state to the caller's buffer. No hash state is kept between calls.
 */
#include "platform/sha1.h"

#include "platform/hash_tail.h"

namespace {

struct Sha1State {
  uint32_t h[5];
};

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void sha1_block(Sha1State &st, const uint8_t *b) {
  uint32_t w[80];
  // Words are loaded big-endian, byte by byte, so neither the host's byte order nor the alignment
  // of b matters.
  for (int i = 0; i < 16; i++)
    w[i] = (uint32_t)b[i * 4] << 24 | (uint32_t)b[i * 4 + 1] << 16 | (uint32_t)b[i * 4 + 2] << 8 | b[i * 4 + 3];
  for (int i = 16; i < 80; i++) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = st.h[0], bb = st.h[1], c = st.h[2], d = st.h[3], e = st.h[4];
  for (int i = 0; i < 80; i++) {
    uint32_t f, k;
    if (i < 20) {
      f = (bb & c) | (~bb & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = bb ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (bb & c) | (bb & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = bb ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl(bb, 30);
    bb = a;
    a = t;
  }
  // Adding the working values to the old state, not replacing it, chains this block to those
  // before it.
  st.h[0] += a;
  st.h[1] += bb;
  st.h[2] += c;
  st.h[3] += d;
  st.h[4] += e;
}

}  // namespace

void korvexui_sha1_compute(const void *data, uint64_t size, uint8_t out[20]) {
  Sha1State st = {{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}};
  hash_blocks_with_tail(st, static_cast<const uint8_t *>(data), size, sha1_block);
  // Highest byte first: a word 0x67452301 goes out as 67 45 23 01.
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 4; k++) out[i * 4 + k] = (uint8_t)(st.h[i] >> (24 - 8 * k));
}

void korvexui_sha1_hex(const uint8_t digest[20], char out[41]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 20; i++) {
    out[i * 2] = kHex[digest[i] >> 4];
    out[i * 2 + 1] = kHex[digest[i] & 15];
  }
  out[40] = 0;
}
