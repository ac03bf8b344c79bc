// The work-RAM clear $E404 (banks $01 and $81) and the low settings reset
// $81:8522 with $81:9699 (bank $81 only).
//
// $E404 fills both 64 KiB halves of work RAM and the low page from $0032 to
// $1F2F with the ROM fill byte. Direct page below $0032, the settings words
// $1F30-$1F39 and the stack from $1F3A upward are not filled, so the return
// frames of the running calls survive. The two players' character words
// are carried over the clear in dp $00 and dp $02; the surviving words are
// then forced into their ranges and the settings words checked by their
// decimal sum.
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/mode_setup/mode_start.h"

using form::Rt;

namespace {

constexpr form::Target kFill = form::variant(0x81F60A, form::kM0X0, bank_81_F60A_M0X0);
constexpr form::Target kSettingsReset = form::variant(0x818522, form::kM0X0, bank_81_8522_M0X0);
constexpr form::Target kLowSettings = form::variant(0x819699, form::kM0X0, bank_81_9699_M0X0);

template <uint8_t B>
uint32_t wram_clear_E404(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE404, 29);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.lng(0x7FFFFF));                            // STA $7FFFFF   the byte the fill leaves out
  f.lda16(0x007E);                                     // LDA #$007E
  f.ldx16(0x2000);                                     // LDX #$2000
  f.ldy16(0xE000);                                     // LDY #$E000
  FORM_TRY(f.jsl(0xE416, kFill));                      // JSL $81F60A   $7E:2000-$7E:FFFF
  FORM_BLOCK(f, 0xE41A, 17);
  f.lda16(0x007F);                                     // LDA #$007F
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0xFFFF);                                     // LDY #$FFFF
  FORM_TRY(f.jsl(0xE423, kFill));                      // JSL $81F60A   $7F:0000-$7F:FFFE
  FORM_BLOCK(f, 0xE427, 13);
  f.lda16(f.abs(0x1012));                              // LDA $1012     slot 0 character
  f.and16(0xFFFE);                                     // AND #$FFFE
  f.cmp16(0x000F);                                     // CMP #$000F
  if (f.bcc()) goto keep_first;                        // BCC $E435
  FORM_BLOCK(f, 0xE432, 3);
  f.lda16(0x0000);                                     // LDA #$0000
keep_first:
  FORM_BLOCK(f, 0xE435, 17);
  f.sta16(f.dp(0x00));                                 // STA $00
  f.lda16(f.abs(0x1112));                              // LDA $1112     slot 1 character
  f.and16(0xFFFE);                                     // AND #$FFFE
  f.cmp16(0x000F);                                     // CMP #$000F
  if (f.bcc()) goto keep_second;                       // BCC $E445
  FORM_BLOCK(f, 0xE442, 3);
  f.lda16(0x0002);                                     // LDA #$0002
keep_second:
  FORM_BLOCK(f, 0xE445, 18);
  f.sta16(f.dp(0x02));                                 // STA $02
  f.ldx16(0x0032);                                     // LDX #$0032
  f.ldy16(0x1EFE);                                     // LDY #$1EFE    A even: bank $7E
  FORM_TRY(f.jsl(0xE44D, kFill));                      // JSL $81F60A   $0032-$1F2F
  FORM_BLOCK(f, 0xE451, 30);
  f.lda16(f.dp(0x00));                                 // LDA $00
  f.sta16(f.abs(0x1012));                              // STA $1012
  f.lda16(f.dp(0x02));                                 // LDA $02
  f.sta16(f.abs(0x1112));                              // STA $1112
  f.lda16(f.dp(0x2C));                                 // LDA $2C       mode word
  f.and16(0xFFFE);                                     // AND #$FFFE
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.bcc()) goto keep_mode;                         // BCC $E468
  FORM_BLOCK(f, 0xE465, 3);
  f.lda16(0x0000);                                     // LDA #$0000
keep_mode:
  FORM_BLOCK(f, 0xE468, 16);
  f.sta16(f.dp(0x2C));                                 // STA $2C
  f.lda16(f.dp(0x2E));                                 // LDA $2E       game type
  f.and16(0xFFFE);                                     // AND #$FFFE
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.bcc()) goto keep_type;                         // BCC $E477
  FORM_BLOCK(f, 0xE474, 3);
  f.lda16(0x0002);                                     // LDA #$0002
keep_type:
  FORM_BLOCK(f, 0xE477, 16);
  f.sta16(f.dp(0x2E));                                 // STA $2E
  f.lda16(f.dp(0x30));                                 // LDA $30       set-up variant
  f.and16(0xFFFE);                                     // AND #$FFFE
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.bcc()) goto keep_variant;                      // BCC $E486
  FORM_BLOCK(f, 0xE483, 3);
  f.lda16(0x0000);                                     // LDA #$0000
keep_variant:
  FORM_BLOCK(f, 0xE486, 12);
  f.sta16(f.dp(0x30));                                 // STA $30
  FORM_TRY(f.jsl(0xE488, kSettingsReset));             // JSL $818522
  FORM_BLOCK(f, 0xE48C, 39);
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abs(0x0140));                              // STA $0140
  cpu->dflag = 1;                                      // SED
  f.clc();                                             // CLC
  f.lda16(f.abs(0x1F30));                              // LDA $1F30
  f.adc16(f.abs(0x1F32));                              // ADC $1F32
  f.adc16(f.abs(0x1F34));                              // ADC $1F34
  f.adc16(f.abs(0x1F36));                              // ADC $1F36
  f.cmp16(f.abs(0x1F38));                              // CMP $1F38     decimal sum kept with them
  if (f.beq()) goto done;                              // BEQ $E4B1
  FORM_BLOCK(f, 0xE4A5, 20);
  f.stz16(f.abs(0x1F30));                              // STZ $1F30
  f.stz16(f.abs(0x1F32));                              // STZ $1F32
  f.stz16(f.abs(0x1F34));                              // STZ $1F34
  f.stz16(f.abs(0x1F36));                              // STZ $1F36
done:
  FORM_BLOCK(f, 0xE4B1, 8);
  cpu->dflag = 0;                                      // CLD
  return f.rts(0xE4B2);                                // RTS
}

// $81:8522: $1F00-$1F2B cleared by a block move that carries the zero at
// $1F00 upward, then $1F14 and the low settings bytes.
template <uint8_t B>
uint32_t settings_reset_8522(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  uint8_t v;
  FORM_BLOCK(f, 0x8522, 18);
  f.ldx16(0x1F00);                                     // LDX #$1F00
  f.stz16(f.dpx(0x00));                                // STZ $00,X
  f.txy();                                             // TXY
  f.iny();                                             // INY
  f.lda16(0x002A);                                     // LDA #$002A
  f.phb();                                             // PHB
  // MVN $00,$00: one byte per block; the last one runs on to the far call.
move:
  FORM_BLOCK(f, 0x852D, cpu->a == 0 ? 27 : 7);
  cpu->db = 0x00;
  v = f.rd8(f.lng(cpu->x));
  f.wr8(f.lng(cpu->y), v);
  cpu->a = (uint16_t)(cpu->a - 1);
  cpu->x = (uint16_t)(cpu->x + 1);
  cpu->y = (uint16_t)(cpu->y + 1);
  if (cpu->a != 0xFFFF) goto move;
  f.plb();                                             // PLB
  f.lda16(0x00E0);                                     // LDA #$00E0
  f.sta16(f.abs(0x1F14));                              // STA $1F14
  FORM_TRY(f.jsl(0x8537, kLowSettings));               // JSL $819699
  FORM_BLOCK(f, 0x853B, 6);
  return f.rtl(0x853B);                                // RTL
}

// $81:9699
template <uint8_t B>
uint32_t low_settings_9699(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9699, 43);
  f.stz16(f.abs(0x1F09));                              // STZ $1F09
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.abs(0x1F02));                               // STZ $1F02
  f.stz8(f.abs(0x1F03));                               // STZ $1F03
  f.stz8(f.abs(0x1F04));                               // STZ $1F04
  f.stz8(f.abs(0x1F00));                               // STZ $1F00
  f.lda8(0x05);                                        // LDA #$05
  f.sta8(f.abs(0x1F01));                               // STA $1F01
  f.stz8(f.abs(0x1F06));                               // STZ $1F06
  f.rep(0x20);                                         // REP #$20
  return f.rtl(0x96B4);                                // RTL
}

}  // namespace

FORM_FUNCTION(01, E404, M0X0, wram_clear_E404)
FORM_FUNCTION(81, E404, M0X0, wram_clear_E404)
FORM_FUNCTION(81, 8522, M0X0, settings_reset_8522)
FORM_FUNCTION(81, 9699, M0X0, low_settings_9699)
FORM_ALIAS(01, E404, bank_01_E404_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E404, bank_81_E404_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 8522, bank_81_8522_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 9699, bank_81_9699_M0X0, nullptr, nullptr, nullptr)
