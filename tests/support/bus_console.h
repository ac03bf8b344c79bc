// A started console (SnesInit) over a synthetic cartridge image, for tests
// of the memory bus of translated code: g_cpu, g_snes, g_rom, g_sram and
// the unit pointers are live until the test ends.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "machine/session.h"
#include "runtime/cpu_state.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace testkit {

class BusConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    snes_free(g_snes);
    g_memsel = 0;
  }

  // Starts the console with this image; the ROM bytes stay available in rom.
  void start(const CartBuilder &builder) {
    if (g_snes) snes_free(g_snes);
    RtlSessionReset();
    image = builder.build();
    // The loader and the DSP-1 say what they found; nothing to check here.
    testkit::CapturedOutput captured;
    Snes *snes = SnesInit(image.data(), (int32_t)image.size());
    captured.err();
    captured.out();
    ASSERT_NE(snes, nullptr);
    ASSERT_NE(snes->cart, nullptr);
    cart = snes->cart;
    g_memsel = 0;
  }

  std::vector<uint8_t> image;
  Cart *cart = nullptr;
  CpuState *cpu = &g_cpu;
};

}  // namespace testkit
