// 65816 ADC and SBC as pure functions over values: the accumulator, the
// operand, the carry in and the D flag give the result and the C and V flags
// out. N and Z, and where the result goes, are the caller's business. The
// interpreter and the translated-routine helpers both use these.
#pragma once
#include <cstdint>

struct Alu816Result {
  uint16_t value;  // 8-bit operations use the low byte only
  bool c, v;
};

// `carry` is added as it stands (the record's C byte).
inline Alu816Result alu816_adc8(uint8_t acc, uint8_t value, uint32_t carry, bool decimal) {
  const uint32_t a = acc, v = value;
  uint32_t r;
  bool overflow;
  if (decimal) {
    r = (a & 0xF) + (v & 0xF) + carry;
    if (r >= 0xA) r = ((r + 6) & 0xF) + 0x10;
    r = (a & 0xF0) + (v & 0xF0) + r;
    overflow = (~(a ^ v) & (v ^ r) & 0x80) != 0;
    if (r > 0x9F) r += 0x60;
  } else {
    r = a + v + carry;
    overflow = (~(a ^ v) & (a ^ r) & 0x80) != 0;
  }
  return {(uint16_t)(r & 0xFF), r > 0xFF, overflow};
}

inline Alu816Result alu816_adc16(uint16_t acc, uint16_t value, uint32_t carry, bool decimal) {
  const uint32_t a = acc, v = value;
  uint32_t r;
  bool overflow;
  if (decimal) {
    r = (a & 0xF) + (v & 0xF) + carry;
    if (r >= 0xA) r = ((r + 6) & 0xF) + 0x10;
    r = (a & 0xF0) + (v & 0xF0) + r;
    if (r >= 0xA0) r = ((r + 0x60) & 0xFF) + 0x100;
    r = (a & 0xF00) + (v & 0xF00) + r;
    if (r >= 0xA00) r = ((r + 0x600) & 0xFFF) + 0x1000;
    r = (a & 0xF000) + (v & 0xF000) + r;
    overflow = (~(a ^ v) & (v ^ r) & 0x8000) != 0;
    if (r > 0x9FFF) r += 0x6000;
  } else {
    r = a + v + carry;
    overflow = (~(a ^ v) & (a ^ r) & 0x8000) != 0;
  }
  return {(uint16_t)r, r > 0xFFFF, overflow};
}

// Decimal SBC adds the one's complement of the operand and adjusts each
// digit downward. A digit sum of 5 or less (only possible with non-BCD
// digits) drops below zero: it keeps its low bits and passes no borrow bit
// on. The final sum below $100 ($10000) loses $60 ($6000); when that goes
// below zero the result keeps its low bits and C is 0. This is what real
// processors measurably do ($90 - $0F with C = 1 gives $8B).
inline Alu816Result alu816_sbc8(uint8_t acc, uint8_t value, uint32_t carry, bool decimal) {
  const int32_t a = acc, v = ~value & 0xFF;
  int32_t r;
  bool overflow;
  if (decimal) {
    r = (a & 0xF) + (v & 0xF) + (int32_t)carry;
    if (r <= 0xF) r = (r - 0x6) & (r <= 0x5 ? 0xF : 0x1F);
    r = (a & 0xF0) + (v & 0xF0) + r;
    overflow = (~(a ^ v) & (a ^ r) & 0x80) != 0;
    if (r < 0x100) r -= 0x60;
  } else {
    r = a + v + (int32_t)carry;
    overflow = (~(a ^ v) & (a ^ r) & 0x80) != 0;
  }
  return {(uint16_t)(r & 0xFF), r > 0xFF, overflow};
}

inline Alu816Result alu816_sbc16(uint16_t acc, uint16_t value, uint32_t carry, bool decimal) {
  const int32_t a = acc, v = ~value & 0xFFFF;
  int32_t r;
  bool overflow;
  if (decimal) {
    r = (a & 0xF) + (v & 0xF) + (int32_t)carry;
    if (r <= 0xF) r = (r - 0x6) & (r <= 0x5 ? 0xF : 0x1F);
    r = (a & 0xF0) + (v & 0xF0) + r;
    if (r <= 0xFF) r = (r - 0x60) & (r <= 0x5F ? 0xFF : 0x1FF);
    r = (a & 0xF00) + (v & 0xF00) + r;
    if (r <= 0xFFF) r = (r - 0x600) & (r <= 0x5FF ? 0xFFF : 0x1FFF);
    r = (a & 0xF000) + (v & 0xF000) + r;
    overflow = (~(a ^ v) & (a ^ r) & 0x8000) != 0;
    if (r < 0x10000) r -= 0x6000;
  } else {
    r = a + v + (int32_t)carry;
    overflow = (~(a ^ v) & (a ^ r) & 0x8000) != 0;
  }
  return {(uint16_t)(r & 0xFFFF), r > 0xFFFF, overflow};
}
