/*
 * Holds the SHA-256, SHA-1 and CRC-32 functions to well-known check values. SHA-256 and CRC-32 are
 * each called under two names, plain and korvexui_, and both must give the same expected result,
 * so a difference between them fails here. Raw digests pass through one hex helper and are
 * compared as lower-case text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/sha1.h"
#include "platform/sha256.h"

namespace {

// Writes two digits a byte, high half first, so 0xBA becomes "ba" and n bytes give 2n characters.
std::string hex(const uint8_t *d, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

// The input is a std::string so that its length comes from size(), which leaves the terminator out
// of the hash.
struct DigestCase {
  std::string input;
  const char *sha256;
  const char *sha1;
};

// FIPS 180-4 examples and lengths around the one/two tail-block boundary
// (55/56 bytes) and the whole-block boundary (63/64/65 bytes).
const DigestCase kCases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
     "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
     "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34",
     "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
     "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0",
     "11655326c708d70319be2610e8a57d9a5b959d3b"},
};

TEST(Hashes, Sha256AndSha1MatchKnownDigests) {
  for (const auto &c : kCases) {
    uint8_t d256[32], d256ui[32], d1[20];
    sha256_compute(c.input.data(), c.input.size(), d256);
    korvexui_sha256_compute(c.input.data(), c.input.size(), d256ui);
    korvexui_sha1_compute(c.input.data(), c.input.size(), d1);
    // The length is printed because several inputs differ in nothing else.
    EXPECT_EQ(hex(d256, 32), c.sha256) << "len " << c.input.size();
    EXPECT_EQ(hex(d256ui, 32), c.sha256) << "len " << c.input.size();
    EXPECT_EQ(hex(d1, 20), c.sha1) << "len " << c.input.size();
  }
}

TEST(Hashes, MillionAsSpansManyBlocks) {
  // 1000000 is exactly 15625 blocks of 64 bytes, so the padding falls in a block of its own.
  std::string m(1000000, 'a');
  uint8_t d[32];
  sha256_compute(m.data(), m.size(), d);
  EXPECT_EQ(hex(d, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  uint8_t d1[20];
  korvexui_sha1_compute(m.data(), m.size(), d1);
  EXPECT_EQ(hex(d1, 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Hashes, Crc32) {
  EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(korvexui_crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32_compute("", 0), 0u);
  // A null pointer is passed here, so a length of zero must be enough to keep it from being read.
  EXPECT_EQ(korvexui_crc32_compute(nullptr, 0), 0u);
  // The running form, split anywhere, agrees with the one-shot form.
  uint32_t st = crc32_update(0xFFFFFFFFu, "1234", 4);
  // The state goes on uninverted between calls; the caller supplies the all-ones start and the
  // final inversion.
  st = crc32_update(st, "56789", 5);
  EXPECT_EQ(~st, 0xCBF43926u);
}

TEST(Hashes, Sha1HexIsFortyLowerCaseDigitsAndTerminator) {
  uint8_t d[20];
  for (int i = 0; i < 20; i++) d[i] = (uint8_t)(0xA0 + i);
  // Room for 40 digits, the terminator and one guard byte, which must still be X afterwards.
  char out[42];
  memset(out, 'X', sizeof(out));
  korvexui_sha1_hex(d, out);
  EXPECT_EQ(std::string(out), "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
  EXPECT_EQ(out[40], 0);
  EXPECT_EQ(out[41], 'X');
}

}  // namespace
