// Writes the synthetic cartridge the executable tests start the program on:
// a DSP-1 HiROM board of 512 KiB whose reset code sets the backdrop colour
// to pure red, turns the screen on at full brightness and waits.
//
// usage: bwk_fixture_cart <output path> [--copier-header | --no-dsp1]
// --no-dsp1 writes the same program on a plain HiROM board (no DSP-1).
#include <cstdio>
#include <cstring>

#include "support/cart_builder.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <output path> [--copier-header | --no-dsp1]\n", argv[0]);
    return 2;
  }
  const bool copier = argc > 2 && strcmp(argv[2], "--copier-header") == 0;
  const bool plain = argc > 2 && strcmp(argv[2], "--no-dsp1") == 0;
  testkit::CartBuilder cart = plain ? testkit::CartBuilder::hirom() : testkit::CartBuilder::dsp_hirom();
  cart.place(0x008000, {
                           0x78,              // SEI
                           0x18, 0xFB,        // CLC; XCE: native mode
                           0xE2, 0x30,        // SEP #$30
                           0xA9, 0x8F,        // LDA #$8F: forced blank while colours are set
                           0x8D, 0x00, 0x21,  // STA $2100
                           0x9C, 0x21, 0x21,  // STZ $2121: colour 0 (backdrop)
                           0xA9, 0x1F,        // LDA #$1F: red 31, green 0, blue 0
                           0x8D, 0x22, 0x21,  // STA $2122
                           0x9C, 0x22, 0x21,  // STZ $2122
                           0xA9, 0x0F,        // LDA #$0F: screen on, full brightness
                           0x8D, 0x00, 0x21,  // STA $2100
                           0x80, 0xFE,        // BRA *
                       });
  cart.place(0x008100, {0x40});  // RTI for the interrupt vectors
  cart.nmi_vector(0x8100).irq_vector(0x8100).emu_nmi_vector(0x8100).emu_irq_vector(0x8100);
  if (!testkit::write_file(argv[1], cart.build(copier))) {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
