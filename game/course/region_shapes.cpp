// The seven shape handlers of the region grid: each reads its parameter
// bytes from the shape list at [$08] + Y and paints the low byte of the
// shape counter $0148 into the region plane at $7F:5000 + X, pass by pass
// from the start cell in $06. All seven are one listing in different
// directions:
//
//   entry   SEP #$20; LDA [$08],Y; STA $02; INY (; LDA [$08],Y; STA $04; INY)
//   head    SEP #$20
//           LDX $06; LDA count; STA $00
//   cell    LDA $0148; STA $7F5000,X; step X; DEC $00; BNE cell
//   end     DEC passes; BNE step
//           RTS
//   step    REP #$20; LDA $06; CLC; ADC #d (or SEC; SBC #d); STA $06; BRA head
//
// Kind 0 (rectangle) counts cells by $02 and passes by $04; kinds 2 to 8
// (shrinking rows) use $02 for both, kinds 10 and 12 (shrinking columns)
// $04 for both, their first parameter only landing in $02. The column
// kinds step X with an 8-bit add to X's low byte (TXA; CLC; ADC #$40; TAX),
// so a column stays inside the 256-byte page of A's high byte.
//
// A count of 0 would make the 8-bit counters run 256 times and paint far
// outside the grid, into whatever bank $7F and bank $80 hold above it; the
// handlers paint nothing for it and return with Y past the parameters.
#include "game/course/region_grid.h"
#include "game/form.h"

using form::Rt;

namespace {

template <uint8_t B, uint16_t Entry, int Kind>
uint32_t shape_body(CpuState *cpu) {
  constexpr bool kTwoParams = Kind == 0 || Kind >= 10;
  constexpr bool kColumns = Kind >= 10;
  constexpr uint8_t kCellCount = kColumns ? 0x04 : 0x02;  // dp byte $00 is loaded from
  constexpr uint8_t kPassCount = Kind == 0 ? 0x04 : kCellCount;
  constexpr bool kLeft = Kind == 4 || Kind == 6;
  constexpr bool kUp = Kind == 6 || Kind == 8;
  constexpr uint16_t kStep = Kind == 10 ? 0x003F : Kind == 12 ? 0x0041 : 0x0040;
  constexpr uint16_t kHead = Entry + (kTwoParams ? 12 : 7);
  constexpr uint16_t kCell = kHead + 8;
  constexpr uint16_t kEnd = kCell + (kColumns ? 16 : 12);
  constexpr uint16_t kRts = kEnd + 4;
  uint8_t first = 0, second = 1;  // the parameter bytes
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Entry, kTwoParams ? 25 : 14);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.indly(0x08));                               // LDA [$08],Y
  first = f.a8();
  f.sta8(f.dp(0x02));                                  // STA $02
  f.iny();                                             // INY
  if constexpr (kTwoParams) {
    f.lda8(f.indly(0x08));                             // LDA [$08],Y
    second = f.a8();
    f.sta8(f.dp(0x04));                                // STA $04
    f.iny();                                           // INY
  }
  // A count of 0 paints nothing.
  if constexpr (Kind == 0) {
    if (first == 0 || second == 0) goto done;
  } else if constexpr (kColumns) {
    if (second == 0) goto done;
  } else {
    if (first == 0) goto done;
  }
head:
  FORM_BLOCK(f, kHead, 3);
  f.sep(0x20);                                         // SEP #$20
  FORM_BLOCK(f, kHead + 2, 10);
  f.ldx16(f.dp(0x06));                                 // LDX $06
  f.lda8(f.dp(kCellCount));                            // LDA $02 / $04
  f.sta8(f.dp(0x00));                                  // STA $00
cell:
  FORM_BLOCK(f, kCell, kColumns ? 24 : 18);
  f.lda8(f.abs(0x0148));                               // LDA $0148
  f.sta8(f.lngx(0x7F5000));                            // STA $7F5000,X
  if constexpr (kColumns) {
    f.txa8();                                          // TXA
    f.clc();                                           // CLC
    f.adc8(0x40);                                      // ADC #$40
    f.tax();                                           // TAX
  } else if constexpr (kLeft) {
    f.dex();                                           // DEX
  } else {
    f.inx();                                           // INX
  }
  f.dec8(f.dp(0x00));                                  // DEC $00
  if (f.bne()) goto cell;                              // BNE cell
  FORM_BLOCK(f, kEnd, 7);
  f.dec8(f.dp(kPassCount));                            // DEC $02 / $04
  if (f.bne()) goto step;                              // BNE step
done:
  FORM_BLOCK(f, kRts, 6);
  return f.rts(kRts);                                  // RTS
step:
  FORM_BLOCK(f, kRts + 1, 19);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x06));                                 // LDA $06
  if constexpr (kUp) {
    f.sec();                                           // SEC
    f.sbc16(kStep);                                    // SBC #$0040
  } else {
    f.clc();                                           // CLC
    f.adc16(kStep);                                    // ADC #$0040 / #$003F / #$0041
  }
  f.sta16(f.dp(0x06));                                 // STA $06
  goto head;                                           // BRA head
}

template <uint8_t B> uint32_t rectangle_FD6B(CpuState *cpu) { return shape_body<B, 0xFD6B, 0>(cpu); }
template <uint8_t B> uint32_t rows_right_down_FD9C(CpuState *cpu) { return shape_body<B, 0xFD9C, 2>(cpu); }
template <uint8_t B> uint32_t rows_left_down_FDC8(CpuState *cpu) { return shape_body<B, 0xFDC8, 4>(cpu); }
template <uint8_t B> uint32_t rows_left_up_FDF4(CpuState *cpu) { return shape_body<B, 0xFDF4, 6>(cpu); }
template <uint8_t B> uint32_t rows_right_up_FE20(CpuState *cpu) { return shape_body<B, 0xFE20, 8>(cpu); }
template <uint8_t B> uint32_t columns_left_FE4C(CpuState *cpu) { return shape_body<B, 0xFE4C, 10>(cpu); }
template <uint8_t B> uint32_t columns_right_FE81(CpuState *cpu) { return shape_body<B, 0xFE81, 12>(cpu); }

}  // namespace

FORM_FUNCTION(01, FD6B, M0X0, rectangle_FD6B)
FORM_FUNCTION(81, FD6B, M0X0, rectangle_FD6B)
FORM_FUNCTION(01, FD9C, M0X0, rows_right_down_FD9C)
FORM_FUNCTION(81, FD9C, M0X0, rows_right_down_FD9C)
FORM_FUNCTION(01, FDC8, M0X0, rows_left_down_FDC8)
FORM_FUNCTION(81, FDC8, M0X0, rows_left_down_FDC8)
FORM_FUNCTION(01, FDF4, M0X0, rows_left_up_FDF4)
FORM_FUNCTION(81, FDF4, M0X0, rows_left_up_FDF4)
FORM_FUNCTION(01, FE20, M0X0, rows_right_up_FE20)
FORM_FUNCTION(81, FE20, M0X0, rows_right_up_FE20)
FORM_FUNCTION(01, FE4C, M0X0, columns_left_FE4C)
FORM_FUNCTION(81, FE4C, M0X0, columns_left_FE4C)
FORM_FUNCTION(01, FE81, M0X0, columns_right_FE81)
FORM_FUNCTION(81, FE81, M0X0, columns_right_FE81)

FORM_ALIAS(01, FD6B, bank_01_FD6B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FD6B, bank_81_FD6B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FD9C, bank_01_FD9C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FD9C, bank_81_FD9C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FDC8, bank_01_FDC8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FDC8, bank_81_FDC8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FDF4, bank_01_FDF4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FDF4, bank_81_FDF4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FE20, bank_01_FE20_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FE20, bank_81_FE20_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FE4C, bank_01_FE4C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FE4C, bank_81_FE4C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FE81, bank_01_FE81_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FE81, bank_81_FE81_M0X0, nullptr, nullptr, nullptr)
