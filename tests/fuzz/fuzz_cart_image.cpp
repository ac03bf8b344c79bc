// Cartridge images through header scoring and loading (snes_loadRom on a
// console from snes_init).
//
// An input describes an image rather than holding one, so that mutations
// land where the loader looks and images of half a megabyte cost a few
// hundred input bytes:
//   byte 0     size class (kCartSizes), byte 1 a signed size adjustment;
//   then, for each of the four header candidates, 80 bytes laid over
//   candidate - $10 .. candidate + $40 (extended header, header, vectors)
//   and one byte placed where that candidate's reset vector points;
//   the rest is repeated over the whole image before those overlays.
// Everything that does not fit the image is dropped.
//
// Invariants: no crash, no read outside the image (the bytes past it are
// poisoned); an image shorter than 32 KiB, or one whose
// winning header names a DSP board other than the two accepted ones, is
// refused; a refused image leaves the cartridge empty; an accepted one is
// the image (less the copier header when candidate 1 or 3 wins) padded by
// mirroring to the next power of two, with battery RAM no larger than the
// cartridge allows.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "cart_layout.h"
#include "fuzz_support.h"

namespace {

using fuzzkit::kCartCandidates;
using fuzzkit::kCartOverlay;
using fuzzkit::kCartSizeCount;
using fuzzkit::kCartSizes;

uint8_t s_ram[0x20000];
Snes *s_snes;

// Copies pattern over buf until it is full.
void repeat(uint8_t *buf, size_t size, const uint8_t *pattern, size_t n) {
  if (!n) {
    memset(buf, 0, size);
    return;
  }
  size_t done = std::min(n, size);
  memcpy(buf, pattern, done);
  while (done < size) {
    size_t step = std::min(done, size - done);
    memcpy(buf + done, buf, step);
    done += step;
  }
}

// One block for every image, as large as the largest: fresh half-megabyte
// blocks for every input would cost more than the loader itself. The bytes
// past the current image are poisoned, so a read beyond its end is caught
// just as for a block of its own size.
uint8_t *image_block(size_t size) {
  static uint8_t *block = static_cast<uint8_t *>(malloc((size_t)kCartSizes[kCartSizeCount - 1] + 256));
  static size_t capacity = (size_t)kCartSizes[kCartSizeCount - 1] + 256;
  ASAN_UNPOISON_MEMORY_REGION(block, capacity);
  ASAN_POISON_MEMORY_REGION(block + size, capacity - size);
  return block;
}

// The image described by the input.
uint8_t *build_image(const uint8_t *data, size_t size, int32_t *image_size_out) {
  int32_t image_size = kCartSizes[size > 0 ? data[0] % kCartSizeCount : 1];
  if (size > 1) image_size += (int8_t)data[1];
  size_t pos = std::min<size_t>(size, 2);
  const size_t overlays = std::min(size - pos, (size_t)4 * (kCartOverlay + 1));
  const uint8_t *overlay = data + pos;
  const uint8_t *tile = overlay + overlays;
  const size_t tile_size = size - pos - overlays;
  
  uint8_t *image = image_block((size_t)image_size);
  repeat(image, (size_t)image_size, tile, tile_size);
  for (int c = 0; c < 4; c++) {
    const size_t from = (size_t)c * (kCartOverlay + 1);
    if (from >= overlays) break;
    const int64_t base = (int64_t)kCartCandidates[c] - 0x10;
    const size_t n = std::min<size_t>(kCartOverlay, overlays - from);
    for (size_t i = 0; i < n; i++)
      if (base + (int64_t)i < image_size) image[(size_t)(base + (int64_t)i)] = overlay[from + i];
    if (from + kCartOverlay >= overlays) continue;  // no opcode byte
    // The opcode byte goes where the candidate's reset vector points.
    const int64_t vec_at = kCartCandidates[c] + 0x3C;
    if (vec_at + 1 >= image_size) continue;
    const uint16_t reset = (uint16_t)(image[(size_t)vec_at] | image[(size_t)vec_at + 1] << 8);
    const int64_t first = (int64_t)kCartCandidates[c] - 0x7FC0 + (reset & 0x7FFF);
    if (first >= 0 && first < image_size) image[(size_t)first] = overlay[from + kCartOverlay];
  }
  *image_size_out = image_size;
  return image;
}

// The candidate the loader must pick: the highest score, the lower number
// on a tie; an unread candidate scores -50 and candidate 0 never below 0.
int expected_winner(const uint8_t *image, int32_t size, CartHeader headers[4]) {
  int winner = 0;
  for (int i = 0; i < 4; i++) {
    if (kCartCandidates[i] + 0x40 <= size) {
      readHeader(image, size, kCartCandidates[i], &headers[i]);
    } else {
      memset(&headers[i], 0, sizeof(headers[i]));
      headers[i].score = -50;
    }
    if (i == 0 && headers[0].score < 0) headers[0].score = 0;
    if (headers[i].score > headers[winner].score) winner = i;
  }
  return winner;
}

// Where a byte of the padded ROM comes from: each set bit b of the length,
// lowest first, appends a copy of the b bytes before it.
uint32_t mirror_source(uint32_t offset, uint32_t length, uint32_t padded) {
  struct Segment {
    uint32_t start, size;
  };
  Segment segments[40];
  int count = 0;
  uint64_t used = length;
  for (uint64_t bit = 1; used < padded && count < 40; bit <<= 1) {
    if (used & bit) {
      segments[count++] = {(uint32_t)used, (uint32_t)bit};
      used += bit;
    }
  }
  while (offset >= length) {
    bool moved = false;
    for (int i = 0; i < count; i++) {
      if (offset >= segments[i].start && offset - segments[i].start < segments[i].size) {
        offset -= segments[i].size;
        moved = true;
        break;
      }
    }
    FUZZ_CHECK(moved);
  }
  return offset;
}

bool dsp_board_refused(const CartHeader &h) {
  if (h.coprocessor != 0 || (h.chips != 3 && h.chips != 5)) return false;
  const uint8_t map = (uint8_t)(h.speed << 4 | h.map_type);
  if (map == 0x20 && h.chips == 3) return false;
  return !(map == 0x31 && h.chips == 5 && strcmp(h.title, "BRINDLEWICK          ") == 0);
}

void check_empty(const Cart *cart) {
  FUZZ_CHECK(cart->kind == kCartNone);
  FUZZ_CHECK(cart->rom == nullptr && cart->rom_size == 0);
  FUZZ_CHECK(cart->sram == nullptr && cart->sram_size == 0);
  FUZZ_CHECK(cart->dsp1 == nullptr);
}

void check_loaded(Cart *cart, const uint8_t *image, int32_t size, int winner, const CartHeader &h) {
  const bool copier = winner == 1 || winner == 3;
  const uint8_t *payload = image + (copier ? 512 : 0);
  const uint32_t length = (uint32_t)size - (copier ? 512 : 0);
  uint32_t padded = 0x8000;
  while (padded < length) padded <<= 1;

  FUZZ_CHECK(cart->kind >= kCartLoRom && cart->kind <= kCartSdd1);
  FUZZ_CHECK_MSG(cart->rom != nullptr && cart->rom_size == padded,
                 "rom_size " + std::to_string(cart->rom_size) + ", expected " + std::to_string(padded));
  FUZZ_CHECK(memcmp(cart->rom, payload, length) == 0);
  // A spread of padding bytes, both ends included, against the mirroring rule.
  if (padded > length) {
    const uint32_t span = padded - length;
    for (uint32_t k = 0; k <= 64; k++) {
      const uint32_t off = length + (uint32_t)((uint64_t)span * k / 65);
      const uint32_t src = mirror_source(off, length, padded);
      FUZZ_CHECK_MSG(cart->rom[off] == payload[src], "padding byte " + std::to_string(off));
    }
    FUZZ_CHECK(cart->rom[padded - 1] == payload[mirror_source(padded - 1, length, padded)]);
  }

  FUZZ_CHECK(cart->sram_size <= kCartMaxSramSize);
  FUZZ_CHECK((cart->sram == nullptr) == (cart->sram_size == 0));
  FUZZ_CHECK((cart->sram_size & (cart->sram_size - 1)) == 0);
  if (cart->kind == kCartCx4) FUZZ_CHECK(cart->sram_size == 0);
  if (cart->kind == kCartSuperFx) FUZZ_CHECK(cart->sram_size >= 0x800);
  if (cart->kind == kCartDspLoRom || cart->kind == kCartDspHiRom) FUZZ_CHECK(cart->dsp1 != nullptr);
  if (cart->kind == kCartCx4) FUZZ_CHECK(cart->cx4 != nullptr);
  if (cart->kind == kCartSdd1) FUZZ_CHECK(cart->sdd1 != nullptr);
  if (cart->kind == kCartSuperFx) FUZZ_CHECK(cart->superfx != nullptr);
  if (cart->kind == kCartSa1) FUZZ_CHECK(cart->sa1 != nullptr);
  if (cart->kind == kCartLoRom || cart->kind == kCartHiRom)
    FUZZ_CHECK(cart->sram_size == 0 || h.chips != 0);

  // Reads through every mapping: ROM halves of every bank and the $6000
  // window where boards put battery RAM and coprocessor registers.
  unsigned sum = 0;
  for (int bank = 0; bank < 256; bank++) {
    sum += cart_read(cart, (uint8_t)bank, 0x8000);
    sum += cart_read(cart, (uint8_t)bank, 0xFFFF);
    if ((bank & 0x0F) == 0) {
      sum += cart_read(cart, (uint8_t)bank, 0x0000);
      sum += cart_read(cart, (uint8_t)bank, 0x6000);
      sum += cart_read(cart, (uint8_t)bank, 0x7FFF);
    }
  }
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  fuzzkit::prefault_large_blocks();
  // One console for the whole run; every input gets a fresh cartridge.
  s_snes = snes_init(s_ram);
  FUZZ_CHECK(s_snes != nullptr && s_snes->cart != nullptr);
  cart_free(s_snes->cart);
  s_snes->cart = nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int32_t image_size = 0;
  uint8_t *image = build_image(data, size, &image_size);
  // The cartridge lives for this input alone: an input that ends with
  // blocks it did not free makes libFuzzer look for a leak in the whole
  // heap after every input that finds something new.
  s_snes->cart = cart_init(s_snes);
  FUZZ_CHECK(s_snes->cart != nullptr);
  const bool loaded = snes_loadRom(s_snes, image, image_size);

  if (image_size < 0x8000) {
    FUZZ_CHECK(!loaded);
    check_empty(s_snes->cart);
  } else {
    CartHeader headers[4];
    const int winner = expected_winner(image, image_size, headers);
    if (dsp_board_refused(headers[winner])) FUZZ_CHECK_MSG(!loaded, "DSP board with an unaccepted map or title");
    if (loaded)
      check_loaded(s_snes->cart, image, image_size, winner, headers[winner]);
    else
      check_empty(s_snes->cart);
  }
  cart_free(s_snes->cart);
  s_snes->cart = nullptr;
  return 0;
}
