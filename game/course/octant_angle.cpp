// The octant angle lookup: the direction of a vector (dx, dy) as an angle
// word (high byte in 1/256 turn, low byte 0; $0000 along -dy, $4000 along
// +dx) from the angle table at $7F:9000, without dividing. Both magnitudes
// are halved together until the larger fits in six bits; the table byte
// T[k] at k = smaller * 64 + larger is then placed in its octant by one of
// eight routines, which read the word W at $7F:8FFF + k (T[k] in its high
// byte) and add it to or subtract it from their base ($xx00 or $xxFF, so
// that the low byte, T[k - 1], never reaches the high byte).
//
// The routines yield to the deadline only at their entries.
#include "game/course/angle_lookup.h"

#include "game/form.h"

namespace {

using form::kM0X0;
using form::Rt;
using form::variant;

// $F697: |dy| < |dx|, by the octant index 0 (dx +, dy +), 2 (dy -),
// 4 (dx -), 6 (both -); $F69F: |dy| >= |dx|, in the same order.
constexpr form::Target kNearX[4] = {
    variant(0x81F6C7, kM0X0, bank_81_F6C7_M0X0),
    variant(0x81F6D2, kM0X0, bank_81_F6D2_M0X0),
    variant(0x81F6DD, kM0X0, bank_81_F6DD_M0X0),
    variant(0x81F6E8, kM0X0, bank_81_F6E8_M0X0),
};
constexpr form::Target kNearY[4] = {
    variant(0x81F6F3, kM0X0, bank_81_F6F3_M0X0),
    variant(0x81F6FE, kM0X0, bank_81_F6FE_M0X0),
    variant(0x81F705, kM0X0, bank_81_F705_M0X0),
    variant(0x81F710, kM0X0, bank_81_F710_M0X0),
};

// $F638, dx in X and dy in Y. Carry set (A = X = 0) for the zero vector.
template <uint8_t B>
uint32_t octant_angle_F638(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF638, 10);
  f.txa16();                          // TXA
  f.ldx16(0x0000);                    // LDX #$0000   octant index
  f.cmp16(0x0000);                    // CMP #$0000
  if (f.beq()) goto dx_zero;          // BEQ $F6A7
  FORM_STEP(f, 2);  // $F641
  if (f.bpl()) goto dx_positive;      // BPL $F64A
  FORM_STEP(f, 8);  // $F643
  f.ldx16(0x0004);                    // LDX #$0004
  f.eor16(0xFFFF);                    // EOR #$FFFF
  f.inc_a16();                        // INC A
dx_positive:
  FORM_STEP(f, 8);  // $F64A
  f.sta16(f.dp(0x00));                // STA $00      |dx|
  f.tya16();                          // TYA
  if (f.beq()) goto dy_zero;          // BEQ $F6B8
  FORM_STEP(f, 2);  // $F64F
  if (f.bpl()) goto dy_positive;      // BPL $F657
  FORM_STEP(f, 9);  // $F651
  f.eor16(0xFFFF);                    // EOR #$FFFF
  f.inc_a16();                        // INC A
  f.inx();                            // INX
  f.inx();                            // INX
dy_positive:
  FORM_STEP(f, 10);  // $F657
  f.sta16(f.dp(0x02));                // STA $02      |dy|
  f.cmp16(f.dp(0x00));                // CMP $00
  if (f.bcs()) goto near_y;           // BCS $F67A
  FORM_STEP(f, 3);  // $F65D
  f.lda16(0x003F);                    // LDA #$003F
halve_x:
  FORM_STEP(f, 6);  // $F660
  f.cmp16(f.dp(0x00));                // CMP $00
  if (f.bcs()) goto index_x;          // BCS $F66A
  FORM_STEP(f, 17);  // $F664
  f.lsr16(f.dp(0x00));                // LSR $00
  f.lsr16(f.dp(0x02));                // LSR $02
  goto halve_x;                       // BRA $F660
index_x:
  FORM_STEP(f, 25);  // $F66A
  f.lda16(f.dp(0x02));                // LDA $02
  f.xba();                            // XBA
  f.lsr_a16();                        // LSR A
  f.lsr_a16();                        // LSR A
  f.clc();                            // CLC
  f.adc16(f.rd16(f.dp(0x00)));        // ADC $00      |dy| * 64 + |dx|
  FORM_TRY(f.jsr_x(0xF672, 0xF697, kNearX, 4));  // JSR ($F697,X)
  FORM_STEP(f, 11);  // $F675
  f.and16(0xFF00);                    // AND #$FF00
  f.clc();                            // CLC
  return f.rtl(0xF679);               // RTL
near_y:
  FORM_STEP(f, 3);  // $F67A
  f.lda16(0x003F);                    // LDA #$003F
halve_y:
  FORM_STEP(f, 6);  // $F67D
  f.cmp16(f.dp(0x02));                // CMP $02
  if (f.bcs()) goto index_y;          // BCS $F687
  FORM_STEP(f, 17);  // $F681
  f.lsr16(f.dp(0x00));                // LSR $00
  f.lsr16(f.dp(0x02));                // LSR $02
  goto halve_y;                       // BRA $F67D
index_y:
  FORM_STEP(f, 25);  // $F687
  f.lda16(f.dp(0x00));                // LDA $00
  f.xba();                            // XBA
  f.lsr_a16();                        // LSR A
  f.lsr_a16();                        // LSR A
  f.clc();                            // CLC
  f.adc16(f.rd16(f.dp(0x02)));        // ADC $02      |dx| * 64 + |dy|
  FORM_TRY(f.jsr_x(0xF68F, 0xF69F, kNearY, 4));  // JSR ($F69F,X)
  FORM_STEP(f, 11);  // $F692
  f.and16(0xFF00);                    // AND #$FF00
  f.clc();                            // CLC
  return f.rtl(0xF696);               // RTL
dx_zero:
  FORM_STEP(f, 4);  // $F6A7
  f.tya16();                          // TYA
  if (f.bne()) goto along_y;          // BNE $F6AC
  FORM_STEP(f, 8);  // $F6AA
  f.sec();                            // SEC          the zero vector
  return f.rtl(0xF6AB);               // RTL
along_y:
  FORM_STEP(f, 2);  // $F6AC
  if (f.bmi()) goto minus_y;          // BMI $F6B3
  FORM_STEP(f, 11);  // $F6AE
  f.lda16(0x8000);                    // LDA #$8000
  f.clc();                            // CLC
  return f.rtl(0xF6B2);               // RTL
minus_y:
  FORM_STEP(f, 11);  // $F6B3
  f.lda16(0x0000);                    // LDA #$0000
  f.clc();                            // CLC
  return f.rtl(0xF6B7);               // RTL
dy_zero:
  FORM_STEP(f, 5);  // $F6B8
  f.cpx16(0x0000);                    // CPX #$0000
  if (f.bne()) goto minus_x;          // BNE $F6C2
  FORM_STEP(f, 11);  // $F6BD
  f.lda16(0x4000);                    // LDA #$4000
  f.clc();                            // CLC
  return f.rtl(0xF6C1);               // RTL
minus_x:
  FORM_STEP(f, 11);  // $F6C2
  f.lda16(0xC000);                    // LDA #$C000
  f.clc();                            // CLC
  return f.rtl(0xF6C6);               // RTL
}

// The octant routines, A = k: X = k, W = the word at $7F:8FFF + k.
constexpr uint32_t kTableWord = 0x7F8FFF;

// LDA #base; CLC; ADC W; CLC (F6C7, F6E8, F705).
template <uint8_t B, uint16_t At, uint16_t Base>
uint32_t base_plus(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, At, 21);
  f.tax();                            // TAX
  f.lda16(Base);                      // LDA #base
  f.clc();                            // CLC
  f.adc16(f.rd16(f.lngx(kTableWord)));  // ADC $7F8FFF,X
  f.clc();                            // CLC
  return f.rts((uint16_t)(At + 10));  // RTS
}

// LDA #base; SEC; SBC W; CLC (F6D2, F6DD, F6F3).
template <uint8_t B, uint16_t At, uint16_t Base>
uint32_t base_minus(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, At, 21);
  f.tax();                            // TAX
  f.lda16(Base);                      // LDA #base
  f.sec();                            // SEC
  f.sbc16(f.rd16(f.lngx(kTableWord)));  // SBC $7F8FFF,X
  f.clc();                            // CLC
  return f.rts((uint16_t)(At + 10));  // RTS
}

template <uint8_t B> uint32_t octant_F6C7(CpuState *cpu) { return base_plus<B, 0xF6C7, 0x4000>(cpu); }
template <uint8_t B> uint32_t octant_F6D2(CpuState *cpu) { return base_minus<B, 0xF6D2, 0x40FF>(cpu); }
template <uint8_t B> uint32_t octant_F6DD(CpuState *cpu) { return base_minus<B, 0xF6DD, 0xC0FF>(cpu); }
template <uint8_t B> uint32_t octant_F6E8(CpuState *cpu) { return base_plus<B, 0xF6E8, 0xC000>(cpu); }
template <uint8_t B> uint32_t octant_F6F3(CpuState *cpu) { return base_minus<B, 0xF6F3, 0x80FF>(cpu); }
template <uint8_t B> uint32_t octant_F705(CpuState *cpu) { return base_plus<B, 0xF705, 0x8000>(cpu); }

// $F6FE: W itself.
template <uint8_t B>
uint32_t octant_F6FE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF6FE, 16);
  f.tax();                            // TAX
  f.lda16(f.lngx(kTableWord));        // LDA $7F8FFF,X
  f.clc();                            // CLC
  return f.rts(0xF704);               // RTS
}

// $F710: minus T[k], the low byte cleared first.
template <uint8_t B>
uint32_t octant_F710(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF710, 24);
  f.tax();                            // TAX
  f.lda16(f.lngx(kTableWord));        // LDA $7F8FFF,X
  f.and16(0xFF00);                    // AND #$FF00
  f.eor16(0xFFFF);                    // EOR #$FFFF
  f.inc_a16();                        // INC A
  f.clc();                            // CLC
  return f.rts(0xF71D);               // RTS
}

}  // namespace

FORM_FUNCTION(81, F638, M0X0, octant_angle_F638)
FORM_FUNCTION(81, F6C7, M0X0, octant_F6C7)
FORM_FUNCTION(81, F6D2, M0X0, octant_F6D2)
FORM_FUNCTION(81, F6DD, M0X0, octant_F6DD)
FORM_FUNCTION(81, F6E8, M0X0, octant_F6E8)
FORM_FUNCTION(81, F6F3, M0X0, octant_F6F3)
FORM_FUNCTION(81, F6FE, M0X0, octant_F6FE)
FORM_FUNCTION(81, F705, M0X0, octant_F705)
FORM_FUNCTION(81, F710, M0X0, octant_F710)

FORM_ALIAS(81, F638, bank_81_F638_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6C7, bank_81_F6C7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6D2, bank_81_F6D2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6DD, bank_81_F6DD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6E8, bank_81_F6E8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6F3, bank_81_F6F3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F6FE, bank_81_F6FE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F705, bank_81_F705_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F710, bank_81_F710_M0X0, nullptr, nullptr, nullptr)
