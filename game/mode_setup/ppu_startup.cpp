// PPU and HDMA register start-up (banks $01 and $81): $E50D puts the
// screen registers into the state a mode's screen is built on and switches
// interrupts, timers, DMA and HDMA off; $F7F5 loads the parameters of DMA
// channels 1-6 from the 48-byte table at $F8D7 without enabling them.
// Registers and table are reached through the caller's data bank.
#include "game/form.h"
#include "game/mode_setup/mode_start.h"

using form::Rt;

namespace {

template <uint8_t B>
uint32_t screen_registers_E50D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE50D, 113);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x2101));                               // STA $2101     OBSEL
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2107));                               // STA $2107     BG1SC
  f.lda8(0x7B);                                        // LDA #$7B
  f.sta8(f.abs(0x2108));                               // STA $2108     BG2SC
  f.sta8(f.abs(0x2109));                               // STA $2109     BG3SC
  f.sta8(f.abs(0x210A));                               // STA $210A     BG4SC
  f.lda8(0x70);                                        // LDA #$70
  f.sta8(f.abs(0x210B));                               // STA $210B     BG12NBA
  f.lda8(0x77);                                        // LDA #$77
  f.sta8(f.abs(0x210C));                               // STA $210C     BG34NBA
  f.lda8(0xC0);                                        // LDA #$C0
  f.sta8(f.abs(0x211A));                               // STA $211A     M7SEL
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.abs(0x212C));                               // STA $212C     TM: sprites
  f.sta8(f.abs(0x212E));                               // STA $212E     TMW
  f.stz8(f.abs(0x212D));                               // STZ $212D     TS
  f.stz8(f.abs(0x212F));                               // STZ $212F     TSW
  f.stz8(f.abs(0x2131));                               // STZ $2131     CGADSUB
  f.stz8(f.abs(0x2133));                               // STZ $2133     SETINI
  f.stz8(f.abs(0x4207));                               // STZ $4207     HTIME
  f.stz8(f.abs(0x4208));                               // STZ $4208
  f.stz8(f.abs(0x4209));                               // STZ $4209     VTIME
  f.stz8(f.abs(0x420A));                               // STZ $420A
  f.stz8(f.abs(0x4200));                               // STZ $4200     NMITIMEN
  f.stz8(f.dp(0xD0));                                  // STZ $D0       raster split state
  f.stz8(f.abs(0x420B));                               // STZ $420B     MDMAEN
  f.stz8(f.abs(0x420C));                               // STZ $420C     HDMAEN
  f.rep(0x30);                                         // REP #$30
  return f.rts(0xE560);                                // RTS
}

// Channel n's register k ($4300 + 16n + k) takes table byte 8(n - 1) + k,
// channel 6 first, each from offset 7 down.
template <uint8_t B>
uint32_t hdma_channels_F7F5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF7F5, 14);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x43);                                        // LDA #$43
  f.sta8(f.dp(0x01));                                  // STA $01
  f.lda8(0x60);                                        // LDA #$60      channel 6 first
  f.ldx8(0x30);                                        // LDX #$30
  f.sec();                                             // SEC
channel:
  FORM_BLOCK(f, 0xF800, 5);
  f.sta8(f.dp(0x00));                                  // STA $00
  f.ldy8(0x07);                                        // LDY #$07
reg:
  FORM_BLOCK(f, 0xF804, 16);
  f.dex();                                             // DEX
  f.lda8(f.abx(0xF8D7));                               // LDA $F8D7,X
  f.sta8(f.indy(0x00));                                // STA ($00),Y
  f.dey();                                             // DEY
  if (f.bpl()) goto reg;                               // BPL $F804
  FORM_BLOCK(f, 0xF80D, 9);
  f.lda8(f.dp(0x00));                                  // LDA $00
  f.sbc8(0x10);                                        // SBC #$10      carry still set
  f.cmp8(0x00);                                        // CMP #$00
  if (f.bne()) goto channel;                           // BNE $F800
  FORM_BLOCK(f, 0xF815, 9);
  f.rep(0x30);                                         // REP #$30
  return f.rts(0xF817);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E50D, M0X0, screen_registers_E50D)
FORM_FUNCTION(81, E50D, M0X0, screen_registers_E50D)
FORM_FUNCTION(01, F7F5, M0X0, hdma_channels_F7F5)
FORM_FUNCTION(81, F7F5, M0X0, hdma_channels_F7F5)
FORM_ALIAS(01, E50D, bank_01_E50D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E50D, bank_81_E50D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F7F5, bank_01_F7F5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F7F5, bank_81_F7F5_M0X0, nullptr, nullptr, nullptr)
