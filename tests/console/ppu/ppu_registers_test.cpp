/*
 * Checks the PPU's register ports by writing and reading them by the low byte of their $21xx
 * address and comparing the Ppu record with worked values. Many ports take two accesses through a
 * latch or step an address, so the order of calls in a test matters. Later tests carry state over
 * by three routes: the residue, the save block of registers and memories, and the ports block with
 * the half-finished accesses that the save block leaves out. The last group covers the layer mask
 * switch, which is process-wide state and needs a fresh process or a unit reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "support/cart_builder.h"

namespace {

// Gives a test a freshly reset Ppu and a zeroed console, made current through g_snes, whose beam
// position the test can set directly.
class PpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ppu = ppu_init();
    ASSERT_NE(ppu, nullptr);
    ppu_reset(ppu);
    memset(&snes, 0, sizeof snes);
    saved_snes = g_snes;
    g_snes = &snes;
    // The CPU's clock at the console's: the latch reads the beam there.
    saved_master = *g_snes_cpu_link.master;
    *g_snes_cpu_link.master = 0;
  }
  void TearDown() override {
    *g_snes_cpu_link.master = saved_master;
    g_snes = saved_snes;
    ppu_free(ppu);
  }
  // Sends the values to one port in order, which is how a two-byte register is filled, low byte
  // first.
  void w(uint8_t adr, std::initializer_list<uint8_t> vals) {
    for (uint8_t v : vals) ppu_write(ppu, adr, v);
  }
  // Repeated reads of one port give different bytes where it alternates between low and high or
  // steps an address.
  std::vector<uint8_t> r(uint8_t adr, int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; i++) out.push_back(ppu_read(ppu, adr));
    return out;
  }
  // Both writes refill the VRAM read buffer, so it holds the word of the full address once the
  // second is done.
  void set_vram_addr(uint16_t a) { w(0x16, {(uint8_t)a}), w(0x17, {(uint8_t)(a >> 8)}); }

  Ppu *ppu = nullptr;
  Snes snes;
  uint64_t saved_master = 0;
  Snes *saved_snes = nullptr;
};

using Bytes = std::vector<uint8_t>;

TEST_F(PpuTest, InitAndResetStartState) {
  Ppu *fresh = ppu_init();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->last_line, -1);
  EXPECT_EQ(fresh->vram_step, 0);  // init does not reset
  ppu_free(fresh);
  // A step of 0 would leave the VRAM address standing still, so a new record needs ppu_reset, or a
  // VMAIN write, before its VRAM ports are used.
  EXPECT_EQ(ppu->vram_step, 1);
  EXPECT_EQ(ppu->last_line, -1);
}

TEST_F(PpuTest, VramPairsWithIncrementOnHigh) {
  // Bit 7 of VMAIN moves the step to the high byte, so a low and high pair fills one word: 0x11
  // then 0x22 makes 0x2211 at 0x100, and the address goes on to 0x101.
  w(0x15, {0x80});
  set_vram_addr(0x0100);
  w(0x18, {0x11}), w(0x19, {0x22}), w(0x18, {0x33}), w(0x19, {0x44});
  EXPECT_EQ(ppu->vram[0x100], 0x2211);
  EXPECT_EQ(ppu->vram[0x101], 0x4433);
  EXPECT_EQ(ppu->vram_addr, 0x102);
}

TEST_F(PpuTest, VramLowOnlyWithIncrementOnLow) {
  // The preset high byte 0xAB shows that a low-byte write leaves the other half of the word alone.
  ppu->vram[0x200] = ppu->vram[0x201] = 0xAB00;
  w(0x15, {0x00});
  set_vram_addr(0x0200);
  w(0x18, {0x01, 0x02});
  EXPECT_EQ(ppu->vram[0x200], 0xAB01);
  EXPECT_EQ(ppu->vram[0x201], 0xAB02);
  // A high-byte write does not step in this mode.
  w(0x19, {0x77});
  EXPECT_EQ(ppu->vram[0x202], 0x7700);
  EXPECT_EQ(ppu->vram_addr, 0x202);
}

TEST_F(PpuTest, VramStepByVmainLowBits) {
  // Bits 0-1 choose the step, and 2 and 3 both give 128. Bit 7 is clear, so one low-byte write is
  // enough to step.
  const struct { uint8_t vmain; uint16_t step; } cases[] = {{0x00, 1}, {0x01, 32}, {0x02, 128}, {0x03, 128}};
  for (auto c : cases) {
    w(0x15, {c.vmain});
    set_vram_addr(0x1000);
    w(0x18, {0});
    EXPECT_EQ(ppu->vram_addr, 0x1000 + c.step) << "VMAIN " << int(c.vmain);
  }
}

TEST_F(PpuTest, VramAddressWrapsUntranslatedAndIndexIsMasked) {
  w(0x15, {0x80});
  // The address register keeps 16 bits and wraps from 0xFFFF to 0. Bit 15 is dropped at the
  // access, which keeps the index inside the 32K words.
  set_vram_addr(0xFFFF);  // word $7FFF after masking
  w(0x18, {0x12}), w(0x19, {0x34});
  EXPECT_EQ(ppu->vram[0x7FFF], 0x3412);
  EXPECT_EQ(ppu->vram_addr, 0x0000);
}

TEST(PpuVramRemap, TranslatesAddresses) {
  // Remaps 1, 2 and 3 rotate the low 8, 9 or 10 bits left by three and keep the bits above them.
  // With remap 1, 0x21 << 3 is 0x108, whose bit 8 comes back as bit 0, giving 0x09; 0x0120 keeps
  // its 0x100 and turns 0x20 into 0x01.
  const struct { uint8_t remap; uint16_t in, out; } cases[] = {
      {0, 0x1234, 0x1234}, {0, 0xFFFF, 0x7FFF}, {1, 0x0021, 0x0009}, {1, 0x0120, 0x0101},
      {1, 0x8021, 0x0009}, {2, 0x0041, 0x0009}, {2, 0x0200, 0x0200}, {3, 0x0081, 0x0009},
      {3, 0x0400, 0x0400}, {3, 0x03FF, 0x03FF},
  };
  for (auto c : cases)
    EXPECT_EQ(ppu_translateVramAddr(c.in, c.remap), c.out) << "remap " << int(c.remap) << " of " << c.in;
}

TEST_F(PpuTest, RemapAppliesToPortWritesNotToTheAddress) {
  // Bits 2-3 of VMAIN hold the remap. Translation is done at the access, where 0x21 becomes 0x09,
  // while the stored address steps from 0x21 to 0x22.
  w(0x15, {0x80 | 0x04});  // remap 1
  set_vram_addr(0x0021);
  w(0x18, {0xCD}), w(0x19, {0xAB});
  EXPECT_EQ(ppu->vram[0x0009], 0xABCD);
  EXPECT_EQ(ppu->vram[0x0021], 0);
  EXPECT_EQ(ppu->vram_addr, 0x0022);
}

TEST_F(PpuTest, VramReadsReturnPrefetchedWord) {
  ppu->vram[0x1234] = 0xBEEF;
  ppu->vram[0x1235] = 0xCAFE;
  // Increment on high: the refill reads the current address, then steps.
  w(0x15, {0x80});
  set_vram_addr(0x1234);
  Bytes got;
  // Setting the address loads 0xBEEF without stepping. The first high read refills from 0x1234
  // again and then steps, so the word comes out twice before 0xCAFE. Three refills move the
  // address by three.
  for (uint8_t adr : {0x39, 0x3A, 0x39, 0x3A, 0x39, 0x3A}) got.push_back(ppu_read(ppu, adr));
  EXPECT_EQ(got, (Bytes{0xEF, 0xBE, 0xEF, 0xBE, 0xFE, 0xCA}));
  EXPECT_EQ(ppu->vram_addr, 0x1237);

  // Increment on low: only $2139 steps.
  w(0x15, {0x00});
  set_vram_addr(0x1234);
  EXPECT_EQ(ppu_read(ppu, 0x3A), 0xBE);
  EXPECT_EQ(ppu->vram_addr, 0x1234);
  EXPECT_EQ(ppu_read(ppu, 0x39), 0xEF);
  EXPECT_EQ(ppu->vram_addr, 0x1235);
}

TEST_F(PpuTest, VramAddressWriteReloadsPrefetch) {
  ppu->vram[0x0010] = 0x1111;
  ppu->vram[0x0210] = 0x2222;
  // The high address byte is 0 after reset, so this write alone points at 0x0010 and loads that
  // word at once.
  w(0x16, {0x10});
  EXPECT_EQ(ppu->vram_read_buf, 0x1111);
  w(0x17, {0x02});
  EXPECT_EQ(ppu->vram_read_buf, 0x2222);
}

TEST_F(PpuTest, CgramWriteKeepsBit15ReadMasksIt) {
  w(0x21, {5});
  w(0x22, {0xFF, 0xFF});
  EXPECT_EQ(ppu->cgram[5], 0xFFFF);
  EXPECT_EQ(ppu->cgram_addr, 6);
  w(0x21, {5});
  // Bit 15 is stored but cleared on the way out, so the high byte reads 0x7F. The second read also
  // steps the index.
  EXPECT_EQ(r(0x3B, 2), (Bytes{0xFF, 0x7F}));
  EXPECT_EQ(ppu->cgram_addr, 6);
}

TEST_F(PpuTest, CgramAddressWrapsAndAddressWriteResetsByteOrder) {
  w(0x21, {0xFF});
  // The index is 8 bits wide, so the first pair lands in entry 0xFF and the second in entry 0.
  w(0x22, {0x34, 0x12, 0x78, 0x56});
  EXPECT_EQ(ppu->cgram[0xFF], 0x1234);
  EXPECT_EQ(ppu->cgram[0x00], 0x5678);
  w(0x21, {0x10});
  w(0x22, {0xAA});
  w(0x21, {0x10});  // drops the waiting low byte
  w(0x22, {0x01, 0x02});
  EXPECT_EQ(ppu->cgram[0x10], 0x0201);
}

TEST_F(PpuTest, FullOamUploadThenWrapToHighTable) {
  w(0x02, {0}), w(0x03, {0});
  // 512 bytes are 256 words, and word n takes bytes 2n and 2n + 1, so word 255 gets 0xFE and 0xFF.
  // Stepping past it moves the port to the high table at address 0.
  for (int i = 0; i < 512; i++) ppu_write(ppu, 0x04, (uint8_t)i);
  EXPECT_EQ(ppu->oam_in_high, 1);
  EXPECT_EQ(ppu->oam_addr, 0);
  // The address counts words in the high table too, so 32 bytes move it by 16.
  for (int i = 0; i < 32; i++) ppu_write(ppu, 0x04, (uint8_t)(0xA0 + i));
  EXPECT_EQ(ppu->oam_addr, 16);
  EXPECT_EQ(ppu->oam_in_high, 1);
  EXPECT_EQ(ppu->oam[0], 0x0100);
  EXPECT_EQ(ppu->oam[255], 0xFFFE);
  for (int i = 0; i < 32; i++) EXPECT_EQ(ppu->high_oam[i], 0xA0 + i) << i;
  // One byte shows at once because the high table does not hold back the first byte of a pair as
  // the main table does.
  ppu_write(ppu, 0x04, 0x5A);  // byte 545: the high table repeats every 16 words
  EXPECT_EQ(ppu->high_oam[0], 0x5A);
}

TEST_F(PpuTest, OamWordCommitsOnlyOnSecondByte) {
  w(0x02, {3}), w(0x03, {0});
  // The first byte waits in a latch, so an upload broken off here leaves the old word whole.
  w(0x04, {0x11});
  EXPECT_EQ(ppu->oam[3], 0);
  w(0x04, {0x22});
  EXPECT_EQ(ppu->oam[3], 0x2211);
}

TEST_F(PpuTest, OamReadsFollowTheSamePort) {
  ppu->oam[0x7F] = 0xB2A1;
  ppu->oam[0x80] = 0xD4C3;
  ppu->high_oam[2] = 0x66;
  ppu->high_oam[3] = 0x77;
  w(0x02, {0x7F}), w(0x03, {0});
  EXPECT_EQ(r(0x38, 4), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
  // OAMADDH bit 0 selects the high table; word address 1 is bytes 2-3.
  w(0x02, {0x01}), w(0x03, {0x01});
  EXPECT_EQ(r(0x38, 2), (Bytes{0x66, 0x77}));
  EXPECT_EQ(ppu->oam_addr, 2);
}

TEST_F(PpuTest, OamHighTableClearsOnlyWhenAddressWraps) {
  // Word 0xFF is masked to 15 in the high table, which is bytes 30 and 31. Stepping past 0xFF
  // clears oam_in_high, so the port goes on in the main table.
  w(0x02, {0xFF}), w(0x03, {0x01});
  w(0x04, {0x01, 0x02});
  EXPECT_EQ(ppu->oam_addr, 0);
  EXPECT_EQ(ppu->oam_in_high, 0);
  EXPECT_EQ(ppu->high_oam[30], 0x01);
  EXPECT_EQ(ppu->high_oam[31], 0x02);
}

TEST_F(PpuTest, ScrollAndMode7Latches) {
  // One pair feeds two registers of different width: the Mode 7 offset keeps 13 bits, 0x1234, and
  // the BG1 scroll keeps 10, 0x234.
  w(0x0D, {0x34, 0x12});
  EXPECT_EQ(ppu->m7hofs, 0x1234);
  EXPECT_EQ(ppu->hofs[0], 0x234);
  w(0x0E, {0xFF, 0xFF});
  EXPECT_EQ(ppu->m7vofs, 0x1FFF);
  EXPECT_EQ(ppu->vofs[0], 0x3FF);

  // Reset also clears the scroll latches, so bytes from the writes above cannot enter the next
  // value.
  ppu_reset(ppu);
  w(0x11, {0xFF, 0x03});  // BG3HOFS: old byte split 0xF8 / 7
  EXPECT_EQ(ppu->hofs[2], 0x3FF);
  w(0x14, {0x20, 0x01});  // BG4VOFS
  EXPECT_EQ(ppu->vofs[3], 0x120);
  // BG2HOFS takes bits 3-7 of the last scroll byte (here a VOFS write) and
  // bits 0-2 of the last HOFS byte.
  ppu_reset(ppu);
  w(0x0F, {0x07});
  w(0x10, {0xF8});
  w(0x0F, {0x00});
  // Here 0xF8 gives the upper five bits and the earlier 0x07 the lower three, making 0xFF. The
  // next case leaves out the 0x07 write and gets 0xF8.
  EXPECT_EQ(ppu->hofs[1], 0xFF);
  ppu_reset(ppu);
  w(0x10, {0xF8});
  w(0x0F, {0x00});
  EXPECT_EQ(ppu->hofs[1], 0xF8);

  ppu_reset(ppu);
  w(0x1B, {0x00, 0x80});  // M7A: 16 bits, no mask
  EXPECT_EQ(ppu->m7a, -32768);
  w(0x1F, {0xFF, 0xFF});  // M7X: 13 bits
  EXPECT_EQ(ppu->m7x, 0x1FFF);
  w(0x20, {0x34});        // latch shared by every Mode 7 register
  // The latch still holds 0xFF from M7X, so this single write makes 0x34FF, cut to 0x14FF.
  EXPECT_EQ(ppu->m7y, (0x34 << 8 | 0xFF) & 0x1FFF);
}

TEST_F(PpuTest, ColdataSetsSelectedComponents) {
  // Bits 5, 6 and 7 select red, green and blue, and the low five bits are the level. 0x40 over
  // 0xFFFF clears green alone and keeps bit 15, while 0x00 selects nothing.
  const struct { uint16_t before; uint8_t val; uint16_t after; } cases[] = {
      {0x0000, 0xE0 | 0x11, 0x11 << 10 | 0x11 << 5 | 0x11},
      {0x0000, 0x9F, 0x1F << 10},
      {0x8000 | 0x7FFF, 0x40, 0x8000 | 0x1F << 10 | 0x1F},
      {0x1234, 0x00, 0x1234},
      {0x0000, 0x25, 0x05},
  };
  for (auto c : cases) {
    ppu->fixed_color = c.before;
    w(0x32, {c.val});
    EXPECT_EQ(ppu->fixed_color, c.after) << "COLDATA " << int(c.val);
  }
}

TEST_F(PpuTest, MultiplyResult) {
  // The product is signed, 16 by 8 bits, and read back as three bytes. 0xFFFE is -2 and 0x80 is
  // -128, so the result 256 reads as 0x00, 0x01, 0x00.
  const struct { uint16_t m7a; uint8_t m7b_high; uint8_t l, m, h; } cases[] = {
      {0xFFFE, 0x80, 0x00, 0x01, 0x00},
      {0x7FFF, 0x7F, 0x81, 0x7F, 0x3F},
      {0x0001, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x8000, 0x80, 0x00, 0x00, 0x40},
      {0x1234, 0x00, 0x00, 0x00, 0x00},
  };
  for (auto c : cases) {
    w(0x1B, {(uint8_t)c.m7a, (uint8_t)(c.m7a >> 8)});
    // The factor is M7B's high byte, so the 0x55 written first must not affect the product.
    w(0x1C, {0x55, c.m7b_high});
    EXPECT_EQ(r(0x34, 1)[0], c.l) << c.m7a;
    EXPECT_EQ(r(0x35, 1)[0], c.m) << c.m7a;
    EXPECT_EQ(r(0x36, 1)[0], c.h) << c.m7a;
  }
}

TEST_F(PpuTest, CounterLatchAndStatusReads) {
  snes.h_pos = 1000;
  snes.v_pos = 0x105;
  EXPECT_EQ(ppu_read(ppu, 0x37), 0);
  // Four clocks make a dot, so position 1000 latches as 250. The port alternates low and high
  // bytes, and the third read is the low one again.
  EXPECT_EQ(r(0x3C, 3), (Bytes{250, 0, 250}));
  EXPECT_EQ(r(0x3D, 2), (Bytes{0x05, 0x01}));
  EXPECT_EQ(ppu_read(ppu, 0x3F) & 0x40, 0x40);
  // Reading STAT78 takes the latched flag with it, so a second read finds bit 6 clear.
  EXPECT_EQ(ppu_read(ppu, 0x3F) & 0x40, 0x00);
  // STAT78 also restarts both counter reads at the low byte.
  EXPECT_EQ(ppu_read(ppu, 0x3C), 250);
  ppu->even_frame = 1;
  EXPECT_EQ(ppu_read(ppu, 0x3F), 0x83);
  ppu->time_over = 1;
  EXPECT_EQ(ppu_read(ppu, 0x3E), 0x81);
  ppu->range_over = 1;
  EXPECT_EQ(ppu_read(ppu, 0x3E), 0xC1);
}

TEST_F(PpuTest, CounterLatchWithoutConsoleReadsZero) {
  g_snes = nullptr;
  // A nonzero start value shows that the latch stores 0 instead of leaving the old count.
  ppu->h_count = 7;
  ppu_read(ppu, 0x37);
  EXPECT_EQ(ppu->h_count, 0);
  EXPECT_EQ(ppu->counters_latched, 1);
}

TEST_F(PpuTest, WriteOnlyRegistersReadZeroWithoutSideEffects) {
  ppu->vram[0] = 0xFFFF;
  // With the registers full of 0xFF, a port that echoed one would not read 0. The byte copy of the
  // record then shows a change made by a read.
  for (int adr = 0; adr < 0x34; adr++) ppu_write(ppu, (uint8_t)adr, 0xFF);
  std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(ppu), reinterpret_cast<uint8_t *>(ppu) + sizeof(Ppu));
  for (int adr = 0; adr < 0x100; adr++) {
    // These ports return data, and reading some of them moves latches or addresses, so they would
    // spoil the comparison.
    if (adr >= 0x34 && adr <= 0x3F) continue;
    EXPECT_EQ(ppu_read(ppu, (uint8_t)adr), 0) << adr;
  }
  EXPECT_EQ(memcmp(before.data(), ppu, sizeof(Ppu)), 0);
}

TEST_F(PpuTest, WritesAboveSetiniAreIgnored) {
  std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(ppu), reinterpret_cast<uint8_t *>(ppu) + sizeof(Ppu));
  for (int adr = 0x34; adr < 0x100; adr++) ppu_write(ppu, (uint8_t)adr, 0xA5);
  EXPECT_EQ(memcmp(before.data(), ppu, sizeof(Ppu)), 0);
  ppu_write(nullptr, 0x00, 1);  // no record: nothing to do
  EXPECT_EQ(ppu_read(nullptr, 0x3F), 0);
}

TEST_F(PpuTest, ResetKeepsHostBindingOnly) {
  uint8_t fb[16];
  uint32_t surface[4];
  uint16_t override_vram[4];
  ppu->pitch = 1024;
  ppu->pixels = fb;
  ppu->render_flags = 9;
  ppu->m7hd_pixels = surface;
  ppu->m7hd_pitch = 4096;
  ppu->m7hd_width = 256;
  ppu->m7hd_height = 224;
  ppu->m7hd_scale = 2;
  ppu->overlay_pitch[4] = 2048;
  ppu->overlay_pixels[4] = surface;
  ppu->vram_override = override_vram;
  ppu->extra_left_right = 40;
  ppu->ws.ws_elastic_seg[5][3][7].dst_x1 = 3;
  ppu->ws_line_enhancer_ctx = fb;
  ppu->overlay_capture[2].x1 = 5;
  ppu->mode2_capture[223][255] = 1;
  w(0x00, {0x8F});
  w(0x15, {0x80});
  ppu->vram[0x7FFF] = 1;
  ppu->last_line = 100;

  ppu_reset(ppu);
  EXPECT_EQ(ppu->pitch, 1024u);
  EXPECT_EQ(ppu->pixels, fb);
  EXPECT_EQ(ppu->render_flags, 9u);
  EXPECT_EQ(ppu->m7hd_pixels, surface);
  EXPECT_EQ(ppu->m7hd_pitch, 4096u);
  EXPECT_EQ(ppu->m7hd_scale, 2u);
  EXPECT_EQ(ppu->overlay_pitch[4], 2048u);
  EXPECT_EQ(ppu->overlay_pixels[4], surface);
  // This pointer is dropped although the drawing surfaces above are kept, so it has to be set
  // again after a reset.
  EXPECT_EQ(ppu->vram_override, nullptr);
  EXPECT_EQ(ppu->extra_left_right, 0);
  EXPECT_EQ(ppu->ws.ws_elastic_seg[5][3][7].dst_x1, 0);
  EXPECT_EQ(ppu->ws_line_enhancer_ctx, nullptr);
  EXPECT_EQ(ppu->overlay_capture[2].x1, 0);
  EXPECT_EQ(ppu->mode2_capture[223][255], 0);
  EXPECT_EQ(ppu->inidisp, 0);
  EXPECT_EQ(ppu->vram_inc_on_high, 0);
  EXPECT_EQ(ppu->vram[0x7FFF], 0);
  EXPECT_EQ(ppu->vram_step, 1);
  EXPECT_EQ(ppu->last_line, -1);
}

TEST_F(PpuTest, VblankReloadsOamPortUnlessForcedBlank) {
  w(0x02, {0x40}), w(0x03, {0x01});
  w(0x04, {1, 2, 3});
  // 0x05 sets interlace (bit 0) and overscan (bit 2). The two are latched at different points, the
  // first in ppu_handleVblank and the second in ppu_checkOverscan.
  w(0x33, {0x05});
  w(0x00, {0x80});
  ppu_checkOverscan(ppu);
  ppu_handleVblank(ppu);
  EXPECT_EQ(ppu->oam_second, 1);  // forced blank: port left alone
  EXPECT_EQ(ppu->frame_overscan, 1);
  EXPECT_EQ(ppu->frame_interlace, 1);
  w(0x00, {0x0F});
  w(0x33, {0x00});
  // The three writes had moved the port to word 0x41 with a byte waiting. With the screen on,
  // vblank returns it to the address last set and drops that byte.
  ppu_handleVblank(ppu);
  EXPECT_EQ(ppu->oam_addr, 0x40);
  EXPECT_EQ(ppu->oam_in_high, 1);
  EXPECT_EQ(ppu->oam_second, 0);
  EXPECT_EQ(ppu->frame_interlace, 0);
  EXPECT_EQ(ppu->frame_overscan, 1);  // latched only by the overscan check
}

TEST_F(PpuTest, ResidueRoundTripAndFlagNormalising) {
  ppu->oam_addr = 0x42;
  ppu->oam_in_high = 1;
  ppu->oam_latch = 0x99;
  ppu->last_line = 123;
  ppu->sprite_history.pos[127] = -12;
  ppu->sprite_history.sig[0] = 0x01020304;
  ppu->sprite_history.valid[15] = 0x80;
  ppu->sprite_history.stable[127] = 4;
  PpuResidue res;
  // The fill pattern makes a byte that the getter left out stand out.
  memset(&res, 0xEE, sizeof res);
  ppu_rb_residue_get(ppu, &res);
  EXPECT_EQ(res.sprite_flags[15], 0x80);
  // The flags hold 16 valid bytes, then 128 stable bytes, so stable[127] is at 16 + 127 = 143.
  EXPECT_EQ(res.sprite_flags[143], 4);

  ppu_reset(ppu);
  // The setter reduces this flag to 0 or 1, so 7 comes back as 1.
  res.oam_second = 7;
  ppu_rb_residue_set(ppu, &res);
  EXPECT_EQ(ppu->oam_addr, 0x42);
  EXPECT_EQ(ppu->oam_in_high, 1);
  EXPECT_EQ(ppu->oam_second, 1);
  EXPECT_EQ(ppu->oam_latch, 0x99);
  EXPECT_EQ(ppu->last_line, 123);
  EXPECT_EQ(ppu->sprite_history.pos[127], -12);
  EXPECT_EQ(ppu->sprite_history.sig[0], 0x01020304u);
  EXPECT_EQ(ppu->sprite_history.valid[15], 0x80);
  EXPECT_EQ(ppu->sprite_history.stable[127], 4);

  // Null arguments are ignored. The check is that these calls return at all.
  ppu_rb_residue_get(nullptr, &res);
  ppu_rb_residue_get(ppu, nullptr);
  ppu_rb_residue_set(ppu, nullptr);
}

// --- Save block -------------------------------------------------------------

std::vector<uint8_t> save_ppu(Ppu *ppu) {
  // Runs the save twice: the first pass has no buffer and just counts bytes in position, the
  // second writes into a buffer of exactly that size.
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, nullptr, 0, true);
  EXPECT_TRUE(ppu_saveload(ppu, &ms.s));
  std::vector<uint8_t> buf(ms.position);
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  EXPECT_TRUE(ppu_saveload(ppu, &ms.s));
  EXPECT_EQ(ms.error, 0);
  return buf;
}

TEST_F(PpuTest, SaveBlockLayout) {
  w(0x00, {0x0F});
  w(0x0D, {0x34, 0x12});
  w(0x30, {0x02});
  ppu->cgram[0] = 0x7C1F;
  ppu->high_oam[31] = 0xAB;
  ppu->vram[0x7FFF] = 0x1234;
  std::vector<uint8_t> b = save_ppu(ppu);
  // The parts are an 8-byte header, 64 bytes of registers and the memories: 512 for cgram, 512 for
  // oam, 32 for high_oam and 65536 for vram, 66592 together.
  ASSERT_EQ(b.size(), 8u + 64u + 66592u);
  // The size field is little-endian and leaves out the header: 0x00010460 is 66656, or 64 + 66592.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00}));
  EXPECT_EQ(b[8 + 0], 0x0F);                    // inidisp
  EXPECT_EQ(b[8 + 14], 0x34);                   // hofs[0] low
  EXPECT_EQ(b[8 + 15], 0x02);                   // hofs[0] high
  EXPECT_EQ(b[8 + 42], 0x34);                   // m7hofs
  EXPECT_EQ(b[8 + 43], 0x12);
  EXPECT_EQ(b[8 + 63], 0x02);                   // cgwsel
  EXPECT_EQ(b[72 + 0], 0x1F);                   // cgram[0]
  EXPECT_EQ(b[72 + 1], 0x7C);
  EXPECT_EQ(b[72 + 1024 + 31], 0xAB);           // high_oam[31]
  EXPECT_EQ(b[b.size() - 2], 0x34);             // vram[$7FFF]
  EXPECT_EQ(b[b.size() - 1], 0x12);
}

TEST_F(PpuTest, LoadRestoresRegistersAndMemoriesButNotPorts) {
  w(0x2C, {0x13});
  ppu->vram[5] = 0x5555;
  ppu->oam[9] = 0x9999;
  std::vector<uint8_t> b = save_ppu(ppu);

  ppu_reset(ppu);
  w(0x15, {0x80});
  set_vram_addr(0x0321);
  w(0x21, {0x44});
  w(0x22, {0x01});
  w(0x02, {0x10});
  w(0x04, {0x01});
  const uint16_t vram_addr_before = ppu->vram_addr;
  const uint16_t read_buf_before = ppu->vram_read_buf;

  MemorySaveLoadStream ms;
  memory_sli_init(&ms, b.data(), b.size(), false);
  // The load replaces vram but not the port state, so the read buffer may still hold a word from
  // before it.
  EXPECT_TRUE(ppu_saveload(ppu, &ms.s));
  EXPECT_EQ(ms.error, 0);
  EXPECT_EQ(ms.position, b.size());
  EXPECT_EQ(ppu->tm, 0x13);
  EXPECT_EQ(ppu->vram[5], 0x5555);
  EXPECT_EQ(ppu->oam[9], 0x9999);
  EXPECT_EQ(ppu->vram_addr, vram_addr_before);
  EXPECT_EQ(ppu->vram_inc_on_high, 1);
  EXPECT_EQ(ppu->vram_read_buf, read_buf_before);
  EXPECT_EQ(ppu->cgram_addr, 0x44);
  EXPECT_EQ(ppu->cgram_second, 1);
  EXPECT_EQ(ppu->cgram_latch, 0x01);
  EXPECT_EQ(ppu->oam_addr, 0x10);
  EXPECT_EQ(ppu->oam_second, 1);
}

TEST_F(PpuTest, LoadRefusesForeignHeader) {
  std::vector<uint8_t> good = save_ppu(ppu);
  const struct { int offset; uint8_t value; } damage[] = {
      {0, 'Q'},   // tag
      {3, '1'},   // tag
      {4, 0x5F},  // size
      {7, 0x01},  // size
  };
  for (auto d : damage) {
    std::vector<uint8_t> b = good;
    b[d.offset] = d.value;
    // If the payload were applied before the header was checked, inidisp would become 0x8F instead
    // of staying 0.
    b[8] = 0x8F;  // would become inidisp
    ppu_reset(ppu);
    ppu->vram[0] = 0x4242;
    MemorySaveLoadStream ms;
    memory_sli_init(&ms, b.data(), b.size(), false);
    EXPECT_FALSE(ppu_saveload(ppu, &ms.s)) << d.offset;
    EXPECT_EQ(ms.error, 1) << d.offset;
    EXPECT_EQ(ppu->inidisp, 0) << d.offset;
    EXPECT_EQ(ppu->vram[0], 0x4242) << d.offset;
  }
}

TEST_F(PpuTest, LoadRefusalReachesFileStreams) {
  std::vector<uint8_t> b = save_ppu(ppu);
  b[0] = 'X';
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_file(dir.file("ppu.bin"), b));
  FILE *f = fopen(dir.file("ppu.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  FileSaveLoadStream fs;
  file_sli_init(&fs, f, false);
  // The refusal is reported through the common stream interface, so a file stream gets its error
  // set like a memory one.
  EXPECT_FALSE(ppu_saveload(ppu, &fs.s));
  EXPECT_EQ(fs.error, 1);
  fclose(f);
}

TEST_F(PpuTest, TruncatedLoadLeavesStreamFailed) {
  std::vector<uint8_t> b = save_ppu(ppu);
  // 100 bytes hold the header, the registers and 28 bytes of the memories, so the data runs out
  // partway through them.
  b.resize(100);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, b.data(), b.size(), false);
  ppu_saveload(ppu, &ms.s);
  EXPECT_EQ(ms.error, 1);
}

// The ports and latches outside the blocks: a PPU in the middle of a VRAM
// upload, a CGRAM pair and a scroll pair, with its counters latched, goes
// on the same in another PPU that takes them; a block that kept none
// leaves the PPU as it is, and any bytes load into their registers' range.
TEST_F(PpuTest, PortsOutsideTheBlocksCarryAnUploadOn) {
  w(0x15, {0x81});  // VMAIN: step 32 after the high byte
  set_vram_addr(0x1234);
  w(0x18, {0x11});
  w(0x19, {0x22});
  // The step of 32 put the address at 0x1254, where this low byte is stored and the high byte is
  // still to come.
  w(0x18, {0x33});
  w(0x21, {0x40});
  w(0x22, {0x55});  // half a colour
  w(0x0D, {0x66});  // half a scroll
  ppu->h_count = 0x123;
  ppu->counters_latched = 1;
  ppu->even_frame = 1;
  uint8_t ports[kPpuPortsSize];
  ppu_ports_save(ppu, ports);

  Ppu *other = ppu_init();
  ASSERT_NE(other, nullptr);
  ppu_reset(other);
  ppu_ports_load(other, ports);
  // The same writes finish the open pairs in both records. The new one has no 0x33 in its vram,
  // but its address, colour and scroll latches must match.
  for (Ppu *p : {ppu, other}) {
    ppu_write(p, 0x19, 0x44);
    ppu_write(p, 0x18, 0x77);
    ppu_write(p, 0x22, 0x01);
    ppu_write(p, 0x0D, 0x02);
  }
  EXPECT_EQ(ppu->vram[0x1254], 0x4433);
  EXPECT_EQ(other->vram[0x1254], 0x4400) << "the same word, its low byte written before";
  EXPECT_EQ(ppu->vram[0x1274], 0x0077);
  EXPECT_EQ(other->vram[0x1274], 0x0077);
  EXPECT_EQ(other->cgram[0x40], 0x0155);
  EXPECT_EQ(other->hofs[0], ppu->hofs[0]);
  // Both records get the same reads because these move the byte order and clear the latched flag,
  // which would make the blocks compared below differ.
  EXPECT_EQ(ppu_read(other, 0x3C), ppu_read(ppu, 0x3C));
  EXPECT_EQ(ppu_read(other, 0x3F), ppu_read(ppu, 0x3F));
  uint8_t again[kPpuPortsSize];
  ppu_ports_save(other, again);
  ppu_ports_save(ppu, ports);
  EXPECT_EQ(memcmp(again, ports, sizeof ports), 0);

  // The first byte marks a block as filled. It is 0 here, so the load changes nothing, and the
  // junk block below sets it to 1 to have its bytes taken.
  uint8_t none[kPpuPortsSize] = {};
  ppu_ports_load(other, none);
  ppu_ports_save(other, none);
  EXPECT_EQ(memcmp(none, ports, sizeof ports), 0) << "a block that kept nothing";

  uint8_t junk[kPpuPortsSize];
  memset(junk, 0xFF, sizeof junk);
  junk[0] = 1;
  ppu_ports_load(other, junk);
  // Bytes of 0xFF are cut to the field: two bits of remap give 3 and nine bits of counter give
  // 0x1FF. A step that VMAIN cannot select becomes 1.
  EXPECT_EQ(other->vram_remap, 3);
  EXPECT_EQ(other->vram_step, 1);
  EXPECT_EQ(other->h_count, 0x1FF);
  EXPECT_EQ(other->cgram_second, 1);
  ppu_free(other);
}

// --- Layer mask -------------------------------------------------------------
// The switch is read once per run, so each value is checked in a fresh
// process.

void begin_drawing_and_exit_with_mask(const char *value) {
  if (value)
    setenv("QUELLFORGE_LAYER_MASK", value, 1);
  else
    unsetenv("QUELLFORGE_LAYER_MASK");
  Ppu *p = ppu_init();
  static uint8_t fb[1024];
  PpuBeginDrawing(p, fb, 1024, 0);
  // Later changes are not seen.
  setenv("QUELLFORGE_LAYER_MASK", "0x01", 1);
  PpuBeginDrawing(p, fb, 1024, 0);
  bool bound = p->pixels == fb && p->pitch == 1024;
  // The mask travels as the exit code. 300 does not fit in the 8 bits a parent sees and arrives as
  // 44, which matches none of the expected masks.
  exit(bound ? g_snes_ppu_dbg_layer_mask : 300);
}

TEST(PpuLayerMaskDeathTest, ReadOnceWithAutomaticBase) {
  // This style runs the test program anew for the child, so the switch has not been read there
  // yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The prefix sets the base, so 017 is octal 15, and the value is cut to 8 bits, so 0x1F3 becomes
  // 0xF3. An unset variable gives 0xFF, with no layer masked.
  const struct { const char *value; int mask; } cases[] = {
      {nullptr, 0xFF}, {"", 0xFF}, {"0x0F", 0x0F}, {"12", 12}, {"017", 15}, {"0x1F3", 0xF3},
  };
  for (auto c : cases)
    EXPECT_EXIT(begin_drawing_and_exit_with_mask(c.value), ::testing::ExitedWithCode(c.mask), "")
        << (c.value ? c.value : "(unset)");
}

// The unit's reset puts the mask back and has the switch read again when
// drawing next starts.
TEST(PpuLayerMask, UnitResetReadsTheSwitchAgain) {
  Ppu *p = ppu_init();
  ASSERT_NE(p, nullptr);
  static uint8_t fb[1024];
  setenv("QUELLFORGE_LAYER_MASK", "0x0F", 1);
  // An earlier test in this process may already have used up the single read, so the unit is reset
  // before the first check.
  ppu_unit_reset();
  PpuBeginDrawing(p, fb, 1024, 0);
  EXPECT_EQ(g_snes_ppu_dbg_layer_mask, 0x0F);
  unsetenv("QUELLFORGE_LAYER_MASK");
  ppu_unit_reset();
  EXPECT_EQ(g_snes_ppu_dbg_layer_mask, 0xFF);
  setenv("QUELLFORGE_LAYER_MASK", "0x03", 1);
  PpuBeginDrawing(p, fb, 1024, 0);
  unsetenv("QUELLFORGE_LAYER_MASK");
  EXPECT_EQ(g_snes_ppu_dbg_layer_mask, 0x03);
  // Leaves the default mask and an unread switch for tests that run later in the process.
  ppu_unit_reset();
  ppu_free(p);
}

}  // namespace
