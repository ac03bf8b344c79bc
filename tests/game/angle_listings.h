// 65816 listings of the Mode 7 matrix HDMA pointers ($81:FA61-$FB4E), the
// angle table build and the general angle routine ($81:E4B3, $F722 with
// the octant tables at $F7C3/$F7CB), and the octant angle lookup ($81:F638
// with its jump tables and octant routines), for the synthetic cartridge.
// The at() checks pin every block start, call site and return instruction
// to the address the translations name.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit::angles {

// Opcodes the kit's assembler has no mnemonic for.
namespace op {
constexpr uint8_t kLdxDp = 0xA6, kLdyDp = 0xA4, kStaDp = 0x85, kStxDp = 0x86, kStyDp = 0x84, kCmpDp = 0xC5;
constexpr uint8_t kCpyDp = 0xC4, kTsbDp = 0x04, kLsrDp = 0x46, kRorDp = 0x66, kAdcDp = 0x65, kJsrX = 0xFC;
constexpr uint8_t kPhx = 0xDA, kPhy = 0x5A, kPlx = 0xFA, kPly = 0x7A, kTya = 0x98, kTay = 0xA8, kXba = 0xEB;
constexpr uint8_t kEorImm = 0x49, kSbcImm = 0xE9, kAdcImm = 0x69, kCpxImm = 0xE0, kLdaLongX = 0xBF;
constexpr uint8_t kStaLongX = 0x9F, kAdcLongX = 0x7F, kSbcLongX = 0xFF, kStaAbsX = 0x9D, kBpl = 0x10, kBmi = 0x30;
}  // namespace op

// ---- Mode 7 matrix HDMA pointers ----

// $FA9D or $FAF6: the rotating view's entries from the angle at dp `angle`.
inline void place_angle_rows(Asm &a, uint16_t at, uint8_t angle, uint16_t entry) {
  a.at(at).sep(0x30).lda_i8(0x40).op8(op::kStaDp, 0x91).lda_i8(0xA0).op8(op::kStaDp, 0x47).stz_dp(0x90)
      .stz_dp(0x46).lda_i8(0xC0).sta_abs(0x4202).lda_dp(angle).rel(op::kBpl, (uint16_t)(at + 0x19));
  a.at((uint16_t)(at + 0x17)).op8(op::kEorImm, 0xFF);
  a.at((uint16_t)(at + 0x19)).sta_abs(0x4203).lda_dp(angle).sec().op8(op::kSbcImm, 0x40)
      .rel(op::kBpl, (uint16_t)(at + 0x25));
  a.at((uint16_t)(at + 0x23)).op8(op::kEorImm, 0xFF);
  a.at((uint16_t)(at + 0x25)).op(op::kTay).lda_dp(angle).clc().op8(op::kAdcImm, 0x40)
      .rel(op::kBpl, (uint16_t)(at + 0x2F));
  a.at((uint16_t)(at + 0x2D)).op8(op::kEorImm, 0xFF);
  a.at((uint16_t)(at + 0x2F)).tax().rep(0x30).lda_abs(0x4216).sty_abs(0x4203).clc().pha()
      .op8(op::kAdcDp, 0x90).sta_abs((uint16_t)(0x0640 + entry)).pla().op8(op::kAdcDp, 0x46)
      .sta_abs((uint16_t)(0x0667 + entry)).lda_abs(0x4216).stx_abs(0x4203).op8(op::kAdcDp, 0x90)
      .sta_abs((uint16_t)(0x065A + entry)).lda_abs(0x4216).op8(op::kAdcDp, 0x46)
      .sta_abs((uint16_t)(0x064D + entry));
  a.at((uint16_t)(at + 0x58)).rts();
}

inline void place_mode7_pointers(GameKitTest &k) {
  Asm a = k.code(0x81FA61);
  a.op8(op::kLdxDp, 0xA4).at(0xFA63).op16(op::kJsrX, 0xFA6C);
  a.at(0xFA66).op8(op::kLdxDp, 0xA6).at(0xFA68).op16(op::kJsrX, 0xFA74);
  a.at(0xFA6B).rtl();
  a.at(0xFA6C);
  for (uint16_t t : {0xFA9D, 0xFA9D, 0xFA9D, 0xFA7C, 0xFAF6, 0xFAF6, 0xFAF6, 0xFA81})
    a.bytes({(uint8_t)t, (uint8_t)(t >> 8)});
  a.at(0xFA7C).ldx_i16(0x0004).bra(0xFA84);
  a.at(0xFA81).ldx_i16(0x000A);
  a.at(0xFA84);
  const uint16_t tables[4] = {0x0640, 0x064D, 0x065A, 0x0667};
  const uint16_t lines[4] = {0x3C80, 0x3D60, 0x3E40, 0x3F20};
  for (int i = 0; i < 4; i++) a.lda_i16(lines[i]).op16(op::kStaAbsX, tables[i]);
  a.at(0xFA9C).rts();
  place_angle_rows(a, 0xFA9D, 0x95, 4);
  place_angle_rows(a, 0xFAF6, 0x97, 10);
  a.at(0xFB4F);
}

// ---- Angle table build and the general angle routine ----

// The octant tables of $F722: negate flags at $F7C3, base angles at $F7CB
// (test values; the cartridge has its own).
constexpr uint8_t kNegate[8] = {0, 1, 0, 1, 1, 0, 1, 0};
constexpr uint8_t kBase[8] = {0x40, 0x80, 0xC0, 0x00, 0x00, 0xC0, 0x80, 0x40};

inline void place_general_angle(GameKitTest &k) {
  Asm a = k.code(0x81F722);
  a.stz_dp(0x04).op(op::kTya).beq(0xF79D);
  a.at(0xF727).rel(op::kBpl, 0xF72F);
  a.at(0xF729).op16(op::kEorImm, 0xFFFF).inc_a().inc_dp(0x04);
  a.at(0xF72F).op8(op::kStaDp, 0x06).op(op::kTay).txa().beq(0xF7AF);
  a.at(0xF735).rel(op::kBpl, 0xF73F);
  a.at(0xF737).op16(op::kEorImm, 0xFFFF).inc_a().inc_dp(0x04).inc_dp(0x04);
  a.at(0xF73F).op8(op::kCmpDp, 0x06).bcc(0xF749);
  a.at(0xF743).op8(op::kStaDp, 0x06).op8(op::kStyDp, 0x0A).bra(0xF750);
  a.at(0xF749).op8(op::kStaDp, 0x0A).lda_i16(0x0004).op8(op::kTsbDp, 0x04);
  a.at(0xF750).stz_dp(0x08).lda_i16(0x0100);
  a.at(0xF755).op8(op::kCmpDp, 0x06).bcs(0xF761);
  a.at(0xF759).op8(op::kLsrDp, 0x06).op8(op::kLsrDp, 0x0A).op8(op::kRorDp, 0x08).bra(0xF755);
  a.at(0xF761).lda_dp(0x09).sta_abs(0x4204).lda_dp(0x06).sta_abs(0x4206);
  for (int i = 0; i < 7; i++) a.nop();
  a.ldx_abs(0x4214).op16(op::kCpxImm, 0x0100).bcc(0xF77D);
  a.at(0xF77A).ldx_i16(0x00FF);
  a.at(0xF77D).sep(0x30).op24(op::kLdaLongX, 0x7F0000).op8(op::kLdxDp, 0x04).pha().op24(op::kLdaLongX, 0x81F7C3)
      .beq(0xF796);
  a.at(0xF78C).pla().op8(op::kEorImm, 0xFF).inc_a().clc().op24(op::kAdcLongX, 0x81F7CB);
  a.at(0xF795).rts();
  a.at(0xF796).pla().clc().op24(op::kAdcLongX, 0x81F7CB);
  a.at(0xF79C).rts();
  a.at(0xF79D).txa().beq(0xF7AA);
  a.at(0xF7A0).sep(0x30).rel(op::kBmi, 0xF7A7);
  a.at(0xF7A4).lda_i8(0x40).at(0xF7A6).rts();
  a.at(0xF7A7).lda_i8(0xC0).at(0xF7A9).rts();
  a.at(0xF7AA).sep(0x30).lda_i8(0x00).at(0xF7AE).rts();
  a.at(0xF7AF).sep(0x30).lda_dp(0x04).beq(0xF7B7);
  a.at(0xF7B5).lda_i8(0x80);
  a.at(0xF7B7).rts();
  Asm t = k.code(0x81F7C3);
  for (uint8_t v : kNegate) t.bytes({v});
  for (uint8_t v : kBase) t.bytes({v});
  t.at(0xF7D3);
}

inline void place_angle_build(GameKitTest &k) {
  Asm a = k.code(0x81E4B3);
  a.rep(0x30).lda_i16(0x00C6).ldx_i16(0x0000).ldy_i16(0x1F46).at(0xE4BE).jsl(0x84E09E);
  a.at(0xE4C2).ldx_i16(0x0000).stz_dp(0x10);
  a.at(0xE4C7).stz_dp(0x12);
  a.at(0xE4C9).op(op::kPhx).op8(op::kLdyDp, 0x12).op8(op::kCpyDp, 0x10).bcc(0xE4DC);
  a.at(0xE4D0).op8(op::kLdxDp, 0x10).op(op::kPhy).at(0xE4D3).jsr(0xF722);
  a.at(0xE4D6).rep(0x10).op(op::kPly).op(op::kPlx).bra(0xE4EE);
  a.at(0xE4DC).op8(op::kLdxDp, 0x12).op8(op::kLdyDp, 0x10).op(op::kPhy).at(0xE4E1).jsr(0xF722);
  a.at(0xE4E4).rep(0x10).op(op::kPly).op(op::kPlx).sec().op8(op::kSbcImm, 0x40).op8(op::kEorImm, 0xFF).inc_a();
  a.at(0xE4EE).op24(op::kStaLongX, 0x7F9000).inx().rep(0x30).lda_dp(0x12).cmp_i16(0x003F).beq(0xE500);
  a.at(0xE4FC).inc_dp(0x12).bra(0xE4C9);
  a.at(0xE500).lda_dp(0x10).inc_a().cmp_i16(0x0040).beq(0xE50C);
  a.at(0xE508).op8(op::kStaDp, 0x10).bra(0xE4C7);
  a.at(0xE50C).rtl();
}

// The general angle routine in C++: the angle byte, the octant code, the
// dividend and divisor it hands the divider and its words $06, $08, $0A.
struct AngleModel {
  uint8_t angle = 0;
  int octant = -1;  // -1 on the axis and zero paths
  uint16_t dividend = 0, divisor = 0, w06 = 0, w08 = 0, w0a = 0;
  uint16_t quotient = 0;
};

inline AngleModel model_angle(int16_t x, int16_t y, const uint8_t *arctan) {
  AngleModel m;
  if (y == 0) {
    m.angle = x == 0 ? 0x00 : x < 0 ? 0xC0 : 0x40;
    return m;
  }
  if (x == 0) {
    m.angle = y < 0 ? 0x80 : 0x00;
    return m;
  }
  const uint16_t ay = (uint16_t)(y < 0 ? -y : y), ax = (uint16_t)(x < 0 ? -x : x);
  int oct = (y < 0 ? 1 : 0) | (x < 0 ? 2 : 0);
  uint16_t big = ay, small = ax;
  if (ax >= ay) {
    big = ax;
    small = ay;
  } else {
    oct |= 4;
  }
  uint16_t shifted = 0;
  while (big > 0x0100) {
    big >>= 1;
    shifted = (uint16_t)(shifted >> 1 | (small & 1) << 15);
    small >>= 1;
  }
  m.octant = oct;
  m.w06 = big;
  m.w08 = shifted;
  m.w0a = small;
  m.dividend = (uint16_t)((small & 0xFF) << 8 | shifted >> 8);
  m.divisor = big;
  const uint8_t d = (uint8_t)big;
  m.quotient = d ? (uint16_t)(m.dividend / d) : 0xFFFF;
  const uint8_t t = arctan[m.quotient >= 0x100 ? 0xFF : m.quotient];
  m.angle = (uint8_t)(kNegate[oct] ? kBase[oct] - t : kBase[oct] + t);
  return m;
}

// A packed block for the unpacker: literal runs of up to 32 bytes, then
// the end byte.
inline std::vector<uint8_t> packed_literals(const std::vector<uint8_t> &bytes) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bytes.size(); i += 32) {
    const size_t n = std::min<size_t>(32, bytes.size() - i);
    out.push_back((uint8_t)(n - 1));
    out.insert(out.end(), bytes.begin() + (long)i, bytes.begin() + (long)(i + n));
  }
  out.push_back(0xFF);
  return out;
}

// An arctangent table in the game's units: entry q is atan(q / 256) in
// 1/256 turn, rounded.
inline std::vector<uint8_t> arctan_table() {
  std::vector<uint8_t> t(256);
  for (int q = 0; q < 256; q++) t[q] = (uint8_t)std::lround(std::atan(q / 256.0) * 128.0 / M_PI);
  return t;
}

// ---- Octant angle lookup ----

// A synthetic angle table for the lookup (at $7F:9000): row 0 zero (as
// the build leaves it), the rest a pattern that differs from byte to byte.
inline uint8_t octant_table_byte(uint32_t k) { return k < 64 ? 0 : (uint8_t)(k * 37 + 11); }

// The lookup of (dx, dy) over that table: A, X, carry and the scratch
// words $00 and $02 it leaves (w00 and w02 on entry).
struct Lookup {
  uint16_t a, x;
  bool carry;
  uint16_t w00, w02;
};

inline Lookup model_lookup(int16_t dx, int16_t dy, uint16_t w00, uint16_t w02) {
  if (dx == 0) {
    if (dy == 0) return {0, 0, true, w00, w02};
    return {(uint16_t)(dy < 0 ? 0x0000 : 0x8000), 0, false, w00, w02};
  }
  uint16_t ax = (uint16_t)(dx < 0 ? -(int32_t)dx : dx);
  if (dy == 0) return {(uint16_t)(dx < 0 ? 0xC000 : 0x4000), (uint16_t)(dx < 0 ? 4 : 0), false, ax, w02};
  uint16_t ay = (uint16_t)(dy < 0 ? -(int32_t)dy : dy);
  const int index = (dx < 0 ? 2 : 0) + (dy < 0 ? 1 : 0);  // entry of the jump table
  const bool near_x = ay < ax;
  uint16_t &larger = near_x ? ax : ay;
  while (larger > 63) {
    ax >>= 1;
    ay >>= 1;
  }
  const uint16_t k = near_x ? (uint16_t)(ay * 64 + ax) : (uint16_t)(ax * 64 + ay);
  const uint16_t w = (uint16_t)(octant_table_byte(k) << 8 | octant_table_byte(k - 1u));
  static const uint16_t kBases[2][4] = {{0x4000, 0x40FF, 0xC0FF, 0xC000}, {0x80FF, 0, 0x8000, 0}};
  static const int kKind[2][4] = {{0, 1, 1, 0}, {1, 2, 0, 3}};  // 0 add, 1 subtract, 2 W, 3 minus
  const int g = near_x ? 0 : 1;
  uint16_t r = 0;
  switch (kKind[g][index]) {
    case 0: r = (uint16_t)(kBases[g][index] + w); break;
    case 1: r = (uint16_t)(kBases[g][index] - w); break;
    case 2: r = w; break;
    case 3: r = (uint16_t)(0 - (w & 0xFF00)); break;
  }
  return {(uint16_t)(r & 0xFF00), k, false, ax, ay};
}

inline void place_octant_angle(GameKitTest &k) {
  Asm a = k.code(0x81F638);
  a.txa().ldx_i16(0x0000).cmp_i16(0x0000).beq(0xF6A7);
  a.at(0xF641).rel(op::kBpl, 0xF64A);
  a.at(0xF643).ldx_i16(0x0004).op16(op::kEorImm, 0xFFFF).inc_a();
  a.at(0xF64A).op8(op::kStaDp, 0x00).op(op::kTya).beq(0xF6B8);
  a.at(0xF64F).rel(op::kBpl, 0xF657);
  a.at(0xF651).op16(op::kEorImm, 0xFFFF).inc_a().inx().inx();
  a.at(0xF657).op8(op::kStaDp, 0x02).op8(op::kCmpDp, 0x00).bcs(0xF67A);
  a.at(0xF65D).lda_i16(0x003F);
  a.at(0xF660).op8(op::kCmpDp, 0x00).bcs(0xF66A);
  a.at(0xF664).op8(op::kLsrDp, 0x00).op8(op::kLsrDp, 0x02).bra(0xF660);
  a.at(0xF66A).lda_dp(0x02).op(op::kXba).lsr_a().lsr_a().clc().op8(op::kAdcDp, 0x00);
  a.at(0xF672).op16(op::kJsrX, 0xF697);
  a.at(0xF675).and_i16(0xFF00).clc().at(0xF679).rtl();
  a.at(0xF67A).lda_i16(0x003F);
  a.at(0xF67D).op8(op::kCmpDp, 0x02).bcs(0xF687);
  a.at(0xF681).op8(op::kLsrDp, 0x00).op8(op::kLsrDp, 0x02).bra(0xF67D);
  a.at(0xF687).lda_dp(0x00).op(op::kXba).lsr_a().lsr_a().clc().op8(op::kAdcDp, 0x02);
  a.at(0xF68F).op16(op::kJsrX, 0xF69F);
  a.at(0xF692).and_i16(0xFF00).clc().at(0xF696).rtl();
  a.at(0xF697);
  for (uint16_t t : {0xF6C7, 0xF6D2, 0xF6DD, 0xF6E8, 0xF6F3, 0xF6FE, 0xF705, 0xF710})
    a.bytes({(uint8_t)t, (uint8_t)(t >> 8)});
  a.at(0xF6A7).op(op::kTya).bne(0xF6AC);
  a.at(0xF6AA).sec().at(0xF6AB).rtl();
  a.at(0xF6AC).rel(op::kBmi, 0xF6B3);
  a.at(0xF6AE).lda_i16(0x8000).clc().at(0xF6B2).rtl();
  a.at(0xF6B3).lda_i16(0x0000).clc().at(0xF6B7).rtl();
  a.at(0xF6B8).op16(op::kCpxImm, 0x0000).bne(0xF6C2);
  a.at(0xF6BD).lda_i16(0x4000).clc().at(0xF6C1).rtl();
  a.at(0xF6C2).lda_i16(0xC000).clc().at(0xF6C6).rtl();
  // The octant routines.
  struct Octant {
    uint16_t at, base;
    int kind;  // 0 add, 1 subtract, 2 W, 3 minus the high byte
  };
  for (const Octant &o : {Octant{0xF6C7, 0x4000, 0}, Octant{0xF6D2, 0x40FF, 1}, Octant{0xF6DD, 0xC0FF, 1},
                          Octant{0xF6E8, 0xC000, 0}, Octant{0xF6F3, 0x80FF, 1}, Octant{0xF6FE, 0, 2},
                          Octant{0xF705, 0x8000, 0}, Octant{0xF710, 0, 3}}) {
    a.at(o.at).tax();
    if (o.kind == 0) a.lda_i16(o.base).clc().op24(op::kAdcLongX, 0x7F8FFF).clc();
    if (o.kind == 1) a.lda_i16(o.base).sec().op24(op::kSbcLongX, 0x7F8FFF).clc();
    if (o.kind == 2) a.op24(op::kLdaLongX, 0x7F8FFF).clc();
    if (o.kind == 3) a.op24(op::kLdaLongX, 0x7F8FFF).and_i16(0xFF00).op16(op::kEorImm, 0xFFFF).inc_a().clc();
    a.rts();
  }
  a.at(0xF71E);
}

}  // namespace gamekit::angles
