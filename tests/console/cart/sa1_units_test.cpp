/*
 * Exercises the SA-1's DMA, arithmetic unit, bit reader and the two kinds of character conversion
 * through their registers. A test sets the mode first, then source and count, and last the
 * register whose write starts the work, so the order of the writes matters. Results are read back
 * through registers, I-RAM or BW-RAM. Values set directly in the record replace a longer set-up or
 * clear a counter before the measured step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cart/sa1.h"
#include "support/sa1_rig.h"

namespace {

using testkit::Sa1Rig;

// The SA-1's writes of a little-endian register group.
void sa1_regs(Sa1Rig &r, uint16_t first, std::initializer_list<uint8_t> bytes) {
  // The bytes go out one at a time at rising addresses, so if the group contains a register that
  // starts something, it starts after the lower ones are set.
  uint16_t a = first;
  for (uint8_t b : bytes) r.sa1_write(a++, b);
}

// Puts the 40-bit result together from $2306 to $230A, lowest byte first. The cast comes before
// the shift because the fifth byte moves by 32 bits.
uint64_t mr_of(Sa1Rig &r) {
  uint64_t v = 0;
  for (int i = 0; i < 5; i++) v |= (uint64_t)r.sa1_read((uint32_t)(0x2306 + i)) << (8 * i);
  return v;
}

TEST(Sa1Units, ZeroCountDmaMoves64KiB) {
  // 128 KiB of BW-RAM, so that the byte just after the 64 KiB exists and can be checked as
  // untouched.
  Sa1Rig r(0x100000, 0x20000);
  for (size_t i = 0; i < r.rom().size(); i++) r.rom()[i] = (uint8_t)(i * 5 + (i >> 8));
  Sa1 *s = r.sa1();
  r.cpu_write(0x2226, 0x80);               // BW-RAM writable
  r.sa1_write(0x002230, 0x84);             // DMA on, ROM to BW-RAM
  sa1_regs(r, 0x2232, {0x00, 0x00, 0xC0});  // from $C0:0000
  sa1_regs(r, 0x2238, {0x00, 0x00});       // 0 bytes: 65,536
  r.cpu_write(0x2235, 0x00);
  r.cpu_write(0x2236, 0x00);
  EXPECT_EQ(s->regs.dma_irq_flag, 0) << "a BW-RAM destination waits for the $2237 write";
  EXPECT_EQ(r.bwram()[0], 0);
  r.cpu_write(0x2237, 0x00);
  EXPECT_EQ(memcmp(r.bwram().data(), r.rom().data(), 0x10000), 0);
  EXPECT_EQ(r.bwram()[0x10000], 0) << "not one byte more";
  EXPECT_EQ(s->regs.dtc, 0);
  EXPECT_EQ(s->regs.dma_irq_flag, 1);
  // Both addresses are left one past the last byte moved: $C00000 + $10000 and 0 + $10000.
  EXPECT_EQ(s->regs.sda, 0xC10000u);
  EXPECT_EQ(s->regs.dda, 0x010000u);
  EXPECT_EQ(r.sa1_read(0x002301) & 0x20, 0x20) << "seen by the SA-1 as its DMA flag";
}

TEST(Sa1Units, DmaSourcesAndDestinations) {
  struct Case {
    const char *name;
    uint8_t dcnt;  // enable | destination (bit 2) | source
    uint32_t sda;
    uint8_t expect[4];
    // One wait for a byte, or two as soon as BW-RAM is the source or the destination.
    uint32_t wait_per_byte;
  } cases[] = {
      {"ROM to I-RAM", 0x80, 0xC00010, {0x10, 0x11, 0x12, 0x13}, 1},
      {"ROM to BW-RAM", 0x84, 0xC00010, {0x10, 0x11, 0x12, 0x13}, 2},
      {"BW-RAM to I-RAM", 0x81, 0x000020, {0xA0, 0xA1, 0xA2, 0xA3}, 2},
      {"I-RAM to BW-RAM", 0x86, 0x000040, {0x40, 0x41, 0x42, 0x43}, 2},
      // The open bus holds the byte of the write that started the transfer.
      {"ROM outside the view gives open bus", 0x80, 0x001000, {0x04, 0x04, 0x04, 0x04}, 1},
  };
  for (const Case &c : cases) {
    Sa1Rig r(0x10000, 0x2000);
    Sa1 *s = r.sa1();
    // ROM and I-RAM hold the same pattern, but the rows read them at $10 and $40, so a mixed-up
    // source gives other bytes. BW-RAM starts at $80, so its offset $20 holds $A0.
    for (int i = 0; i < 0x100; i++) {
      r.rom()[i] = (uint8_t)i;
      r.bwram()[i] = (uint8_t)(0x80 + i);
      s->iram[i] = (uint8_t)i;
    }
    r.sa1_write(0x002227, 0x80);
    r.sa1_write(0x002230, c.dcnt);
    sa1_regs(r, 0x2232, {(uint8_t)c.sda, (uint8_t)(c.sda >> 8), (uint8_t)(c.sda >> 16)});
    sa1_regs(r, 0x2238, {4, 0});
    // Cleared just before the start, so that waits from the set-up are not counted.
    s->wait_cycles = 0;
    // An I-RAM destination starts at the $2236 write, which is why the open bus row reads back
    // $04. A BW-RAM destination waits for the third byte.
    sa1_regs(r, 0x2235, {0x00, 0x04, 0x00});  // to $000400 (I-RAM $400 or BW-RAM $400)
    const uint8_t *dst = (c.dcnt & 0x04) ? r.bwram().data() + 0x400 : s->iram + 0x400;
    for (int i = 0; i < 4; i++) EXPECT_EQ(dst[i], c.expect[i]) << c.name << " byte " << i;
    EXPECT_EQ(s->wait_cycles, 4 * c.wait_per_byte) << c.name;
  }
}

TEST(Sa1Units, Arithmetic) {
  struct Case {
    const char *name;
    uint8_t mcnt;
    uint64_t mr_before;  // placed after the MCNT write
    int16_t ma;
    uint16_t mb;
    // Division puts the remainder in bits 31-16 and the quotient in bits 15-0. The remainder is
    // not negative: -7 / 2 is -4 with remainder 1, giving $0001FFFC. Sums have 40 bits: 5 - 10 =
    // -5 is $FFFFFFFFFB, with the overflow flag set.
    uint64_t mr;
    uint8_t overflow;
  } cases[] = {
      {"signed multiply", 0x00, 0, -3, 7, 0xFFFFFFEBull, 0},
      {"divide -7 by 2", 0x01, 0, -7, 2, 0x0001FFFCull, 0},
      {"divide 100 by 7", 0x01, 0, 100, 7, 0x0002000Eull, 0},
      {"divide by 0", 0x01, 0x1234, 5, 0, 0, 0},
      {"multiply-accumulate", 0x02, 1000000, 1000, 1000, 2000000, 0},
      {"accumulate past 40 bits", 0x02, 0xFFFFFFFFFFull, 1, 1, 0, 1},
      {"negative product past a smaller sum", 0x02, 5, -1, 10, 0xFFFFFFFFFBull, 1},
  };
  for (const Case &c : cases) {
    Sa1Rig r;
    Sa1 *s = r.sa1();
    r.sa1_write(0x002250, c.mcnt);
    if (c.mcnt & 2) {
      EXPECT_EQ(s->regs.mr, 0u) << c.name << ": switching to sums clears the result";
    }
    // Must follow the MCNT write, which would clear the starting sum again.
    s->regs.mr = c.mr_before;
    sa1_regs(r, 0x2251, {(uint8_t)c.ma, (uint8_t)((uint16_t)c.ma >> 8), (uint8_t)c.mb, (uint8_t)(c.mb >> 8)});
    EXPECT_EQ(mr_of(r), c.mr) << c.name;
    EXPECT_EQ(r.sa1_read(0x00230B), c.overflow << 7) << c.name;
    EXPECT_EQ(s->regs.mb, 0) << c.name;
    // Multiplying keeps the first operand, so the next product needs only a new second one;
    // dividing clears both.
    EXPECT_EQ(s->regs.ma, (c.mcnt & 1) ? 0 : (uint16_t)c.ma) << c.name;
  }
}

TEST(Sa1Units, BitReader) {
  Sa1Rig r(0x10000, 0x2000);
  Sa1 *s = r.sa1();
  const uint8_t stream[] = {0xB4, 0x6C, 0x1F, 0x80, 0x00, 0x7E};
  memcpy(r.rom().data() + 0x100, stream, sizeof stream);
  sa1_regs(r, 0x2259, {0x00, 0x01, 0xC0});  // $C0:0100
  r.sa1_write(0x002258, 0x84);               // automatic, 4 bits
  EXPECT_EQ(r.sa1_read(0x00230C), 0xB4);
  EXPECT_EQ(r.sa1_read(0x00230C), 0xB4) << "$230C never advances";
  EXPECT_EQ(r.sa1_read(0x00230D), 0x6C);
  EXPECT_EQ(s->regs.vb_bit, 4);
  // Bits are taken from the low end. After 4 bits, the bytes $B4, $6C, $1F form $1F6CB4, and
  // shifting that right by 4 gives $1F6CB: low byte $CB, then $F6. Reading $230D is what advances,
  // by 4 bits each time here.
  EXPECT_EQ(r.sa1_read(0x00230C), 0xCB);
  EXPECT_EQ(r.sa1_read(0x00230D), 0xF6);
  EXPECT_EQ(s->regs.vda, 0xC00101u);
  EXPECT_EQ(s->regs.vb_bit, 0);

  r.sa1_write(0x002258, 0x80);  // automatic, length 0 = 16 bits
  r.sa1_read(0x00230D);
  EXPECT_EQ(s->regs.vda, 0xC00103u);
  r.sa1_write(0x002258, 0x03);  // not automatic: advances 3 bits at once
  EXPECT_EQ(s->regs.vb_bit, 3);
  r.sa1_read(0x00230D);
  EXPECT_EQ(s->regs.vb_bit, 3);
  r.sa1_write(0x00225B, 0xC0);
  EXPECT_EQ(s->regs.vb_bit, 0) << "a new address starts at bit 0";

  // Where the reader finds its bytes.
  s->iram[0x10] = 0x21;
  r.bwram()[0x30] = 0x43;
  struct Where {
    uint32_t vda;
    uint8_t want;
  } where[] = {{0x000010, 0x21}, {0x003010, 0x21}, {0x400030, 0x43}, {0x006030, 0x43}, {0x7F0000, 0xFF}};
  for (const Where &w : where) {
    sa1_regs(r, 0x2259, {(uint8_t)w.vda, (uint8_t)(w.vda >> 8), (uint8_t)(w.vda >> 16)});
    EXPECT_EQ(r.sa1_read(0x00230C), w.want) << std::hex << w.vda;
  }
  // The function itself reports an address without memory as -1, which a byte cannot hold; the
  // register turns that into $FF.
  EXPECT_EQ(variable_read(s, 0x7F0000), -1);
}

TEST(Sa1Units, CdmaStoresItsLimits) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // $1F has depth 3 in bits 1-0 and size 7 in bits 4-2, both beyond the limits.
  r.cpu_write(0x2231, 0x1F);
  EXPECT_EQ(s->regs.cdma_size, 5) << "size 7 is stored as 5";
  EXPECT_EQ(s->regs.cdma_depth, 2) << "depth 3 is stored as 2";
  s->cc1_active = 1;
  r.cpu_write(0x2231, 0x80);
  EXPECT_EQ(s->cc1_active, 0) << "the end bit stops a type 1 conversion";
  EXPECT_EQ(s->regs.cdma_end, 1);
}

// Type 1: the S-CPU reads BW-RAM and gets bitplane tiles converted from the
// packed bitmap at `sda`.
TEST(Sa1Units, CharacterConversionType1) {
  struct Case {
    const char *name;
    uint8_t cdma;              // depth | size << 2
    uint32_t read_at;          // offset from sda of the tile's first byte
    // Differs from read_at because the sizes differ: a 2-bit tile takes 16 bytes, but its row of
    // eight pixels only 2. The second tile is thus read at 16 while its pixels start at 2.
    uint32_t row_at;           // offset from sda of row 0's pixels
    std::vector<uint8_t> row;  // packed pixels of row 0
    // The leftmost pixel goes to bit 7. In the first row pixel 0 is 3 and pixel 7 is 1, so plane 0
    // is $81 and plane 1 is $80. Planes 2 and 3 of a row are at 16 and 17, planes 6 and 7 at 48
    // and 49.
    std::vector<std::pair<int, uint8_t>> out;  // tile bytes
  } cases[] = {
      {"2 bits", 0x02, 0, 0, {0x03, 0x40}, {{0, 0x81}, {1, 0x80}, {2, 0}}},
      {"4 bits", 0x01, 0, 0, {0x0F, 0x00, 0x00, 0x20}, {{0, 0x80}, {1, 0x81}, {16, 0x80}, {17, 0x80}}},
      {"8 bits", 0x00, 0, 0, {0x81, 0, 0, 0, 0, 0, 0, 0x01}, {{0, 0x81}, {1, 0}, {48, 0}, {49, 0x80}}},
      {"2 bits, second tile of a 2-tile line", 0x06, 16, 2, {0x03, 0x40}, {{0, 0x81}, {1, 0x80}}},
  };
  for (const Case &c : cases) {
    Sa1Rig r(0x10000, 0x2000);
    Sa1 *s = r.sa1();
    const uint32_t sda = 0x100, dda = 0x200;
    memcpy(r.bwram().data() + sda + c.row_at, c.row.data(), c.row.size());
    r.sa1_write(0x002230, 0xB0);  // DMA on, conversion, type 1
    r.cpu_write(0x2231, c.cdma);
    sa1_regs(r, 0x2232, {(uint8_t)sda, (uint8_t)(sda >> 8), 0});
    r.cpu_write(0x2235, (uint8_t)dda);
    r.cpu_write(0x2236, (uint8_t)(dda >> 8));
    ASSERT_EQ(s->cc1_active, 1) << c.name;
    EXPECT_EQ(s->regs.chdma_irq_flag, 1) << c.name;
    EXPECT_EQ(sa1_cpu_memory_ptr(s, 0, 0x6000), nullptr) << "converted bytes have no pointer";
    const uint16_t first = (uint16_t)(0x6000 + sda + c.read_at);
    // Reading the tile's first byte comes before the I-RAM checks below, as the read is what makes
    // the tile appear at dda.
    EXPECT_EQ(r.cpu_read(first), c.out[0].second) << c.name;
    for (auto [i, v] : c.out) {
      EXPECT_EQ(s->iram[dda + i], v) << c.name << " byte " << i;
      EXPECT_EQ(r.cpu_read((uint16_t)(first + i)), v) << c.name << " read " << i;
    }
    r.cpu_write(0x2231, 0x80 | c.cdma);
    // After the end bit the same window shows the packed bitmap again, so the first pixel byte
    // comes back unconverted.
    EXPECT_EQ(r.cpu_read((uint16_t)(0x6000 + sda + c.row_at)), c.row[0]) << c.name << ": plain again";
  }
}

// Type 2: each row of eight pixels the SA-1 writes into the bitmap
// registers becomes a row of a tile in I-RAM.
TEST(Sa1Units, CharacterConversionType2) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  r.sa1_write(0x002230, 0xA0);  // DMA on, conversion, type 2
  r.sa1_write(0x002231, 0x02);  // 2 bits
  sa1_regs(r, 0x2235, {0x10, 0x03});  // dda $0310: low 5 bits dropped, $0300
  EXPECT_EQ(s->cc1_active, 0);
  // The eighth pixel completes the row. Pixels 3 and 1 at the two ends give plane 0 $81 and plane
  // 1 $80.
  sa1_regs(r, 0x2240, {3, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(s->iram[0x300], 0x81);
  EXPECT_EQ(s->iram[0x301], 0x80);
  EXPECT_EQ(s->cc2_line, 1);
  sa1_regs(r, 0x2248, {0, 0, 0, 0, 0, 0, 0, 2});
  EXPECT_EQ(s->iram[0x302], 0x00);
  EXPECT_EQ(s->iram[0x303], 0x01);
  // Even rows go through $2240-$2247 and odd ones through $2248-$224F. Rows 0 and 1 are already
  // done, so fourteen more fill two tiles.
  for (int line = 2; line < 16; line++) sa1_regs(r, line & 1 ? 0x2248 : 0x2240, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(s->cc2_line, 0) << "sixteen rows, then round again";
  EXPECT_EQ(s->iram[0x300 + 16 + 14], 0xFF) << "row 15 in the second tile";
  // Moves the row counter off 0, so that the reset below can be told from the wrap.
  sa1_regs(r, 0x2240, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(s->cc2_line, 1);
  r.sa1_write(0x002230, 0x20);
  EXPECT_EQ(s->cc2_line, 0) << "turning the DMA off restarts at row 0";
}

}  // namespace
