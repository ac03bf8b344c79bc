// A console record with a cartridge loaded from a synthetic image, and a
// filler that gives every ROM byte outside the header areas its own value so
// that mapping tests can tell offsets apart.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace testkit {

inline uint8_t pattern_byte(size_t offset) { return (uint8_t)(((uint32_t)offset * 2654435761u) >> 24); }

// Fills the ROM with pattern_byte, leaving the board's header, the other
// header candidates and the reset code as the builder made them.
inline CartBuilder &fill_pattern(CartBuilder &b) {
  std::vector<uint8_t> &rom = b.rom();
  const size_t header = b.header_offset();
  const size_t reset_code = b.rom_offset(0x008000);
  const size_t keep[][2] = {{header - 0x10, header + 0x40}, {0x7FB0, 0x8000}, {0x81B0, 0x8200},
                            {0xFFB0, 0x10000},              {0x101B0, 0x10200}, {reset_code, reset_code + 2}};
  for (size_t i = 0; i < rom.size(); i++) {
    bool skip = false;
    for (const auto &k : keep) skip = skip || (i >= k[0] && i < k[1]);
    if (!skip) rom[i] = pattern_byte(i);
  }
  return b;
}

// A zeroed console record owning one cartridge.
struct CartFixture {
  Snes snes{};
  Cart *cart = nullptr;
  std::string out;  // what the loader printed

  CartFixture() {
    cart = cart_init(&snes);
    snes.cart = cart;
  }
  ~CartFixture() { cart_free(cart); }
  CartFixture(const CartFixture &) = delete;
  CartFixture &operator=(const CartFixture &) = delete;

  bool load(const std::vector<uint8_t> &image) {
    testkit::CapturedOutput captured(testkit::kStdout);
    bool ok = snes_loadRom(&snes, image.data(), (int32_t)image.size());
    out = captured.out();
    return ok;
  }
};

}  // namespace testkit
