// The freed block kept for the next allocation of its size, and the units
// made from it: a picture unit from a kept block starts as a fresh one, and
// a ROM block goes only to a ROM of its own size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "console/spare_block.h"
#include "machine/session.h"
#include "support/cart_builder.h"

#if defined(__SANITIZE_ADDRESS__)
#define BWK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BWK_TEST_ASAN 1
#endif
#endif

namespace {

TEST(SpareBlock, GoesOnlyToTheNextAllocationOfItsSize) {
  SpareBlock spare;
  EXPECT_EQ(spare_block_take(&spare, 64), nullptr);
  void *a = malloc(64);
  spare_block_keep(&spare, a, 64);
  EXPECT_EQ(spare_block_take(&spare, 63), nullptr);
  EXPECT_EQ(spare_block_take(&spare, 65), nullptr);
  EXPECT_EQ(spare_block_take(&spare, 64), a);
  EXPECT_EQ(spare_block_take(&spare, 64), nullptr) << "handed out twice";
  // A second block takes the place of the first, which is freed.
  void *b = malloc(32);
  spare_block_keep(&spare, a, 64);
  spare_block_keep(&spare, b, 32);
  EXPECT_EQ(spare_block_take(&spare, 64), nullptr);
  EXPECT_EQ(spare_block_take(&spare, 32), b);
  spare_block_keep(&spare, nullptr, 16);
  EXPECT_EQ(spare_block_take(&spare, 16), nullptr);
  free(b);
}

#ifdef BWK_TEST_ASAN
TEST(SpareBlockDeathTest, KeptBlockIsPoisoned) {
  SpareBlock spare;
  auto *p = static_cast<volatile uint8_t *>(malloc(256));
  spare_block_keep(&spare, (void *)p, 256);
  EXPECT_DEATH(p[100] = 1, "use-after-poison");
  void *again = spare_block_take(&spare, 256);
  ASSERT_EQ(again, (void *)p);
  p[100] = 1;  // handed out again: usable
  free(again);
}
#endif

// A picture unit made from the block of one that ran is byte for byte the
// one calloc gives.
TEST(SpareBlock, PictureUnitFromAKeptBlockStartsFresh) {
  Ppu *first = ppu_init();
  ASSERT_NE(first, nullptr);
  memset(first, 0xA5, sizeof(Ppu));
  ppu_free(first);
  Ppu *again = ppu_init();
  ASSERT_NE(again, nullptr);
  auto *fresh = static_cast<Ppu *>(calloc(1, sizeof(Ppu)));
  ASSERT_NE(fresh, nullptr);
  fresh->last_line = -1;
  EXPECT_EQ(memcmp(again, fresh, sizeof(Ppu)), 0);
  free(fresh);
  ppu_free(again);
}

// A console started again on the same image gets its ROM bytes right in
// the reused block, and an image of another size a block of its own.
TEST(SpareBlock, ReloadedRomHoldsTheNewImage) {
  for (size_t kib : {256, 256, 128, 256}) {
    testkit::CartBuilder b = testkit::CartBuilder::lorom(kib * 1024);
    std::vector<uint8_t> pattern(4096);
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = (uint8_t)(i * 7 + kib);
    b.place_rom(0x10000, pattern);
    std::vector<uint8_t> image = b.build();
    RtlSessionReset();
    Snes *snes = SnesInit(image.data(), (int32_t)image.size());
    ASSERT_NE(snes, nullptr) << kib;
    ASSERT_EQ(snes->cart->rom_size, image.size()) << kib;
    EXPECT_EQ(memcmp(snes->cart->rom, image.data(), image.size()), 0) << kib;
    snes_free(snes);
  }
}

}  // namespace
