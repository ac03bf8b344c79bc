// The per-frame sound dispatch $00/$80:9632 (at most one command code to
// APUIO0 per call, the port shadows dp $41-$43 to APUIO1-3) and the short
// one-request send $00/$80:961B. Both leave through the shared exit at
// $9615 (port write) / $9618 (REP #$30; RTS).
//
// Sources of a code on the normal path, first non-empty wins: the flag
// bytes $00D2/$00D3 (unless the racer gate drops them), the first command
// list ($0E0C/$0E18), the second ($0E46/$0E48), the request queue
// ($0E6A/$0E6C/$0E74), then a change of $0E14 against $0E16.
#include "game/form.h"
#include "game/sound/sound.h"

using form::Rt;

namespace {

constexpr uint16_t kPort0 = 0x2140, kPort1 = 0x2141, kPort2 = 0x2142, kPort3 = 0x2143;

template <uint8_t B>
uint32_t dispatch_9632(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9632, 10);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.dp(0x34));                                  // LDA $34
  f.ror_a8();                                          // ROR A
  if (f.bcs()) goto exit_9618;                         // BCS $9618
  FORM_BLOCK(f, 0x9639, 6);
  f.lda8(f.abs(0x0E32));                               // LDA $0E32
  if (f.bne()) goto restricted;                        // BNE $9604
  FORM_BLOCK(f, 0x963E, 6);
  f.lda8(f.abs(0x0E50));                               // LDA $0E50
  if (f.bne()) goto alternative;                       // BNE $95E8
  FORM_BLOCK(f, 0x9643, 21);
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.lda8(f.dp(0x43));                                  // LDA $43
  f.sta8(f.abs(kPort3));                               // STA $2143
  f.lda8(f.dp(0x2E));                                  // LDA $2E
  f.cmp8(0x02);                                        // CMP #$02
  if (f.beq()) goto gate_first_only;                   // BEQ $9665
  FORM_BLOCK(f, 0x9653, 2);
  if (f.bcs()) goto gate_second;                       // BCS $965C
  FORM_BLOCK(f, 0x9655, 8);
  f.lda8(f.abs(0x1010));                               // LDA $1010
  f.bit8(0x20);                                        // BIT #$20
  if (f.beq()) goto flags;                             // BEQ $9675
gate_second:
  FORM_BLOCK(f, 0x965C, 8);
  f.lda8(f.abs(0x1110));                               // LDA $1110
  f.bit8(0x20);                                        // BIT #$20
  if (f.beq()) goto flags;                             // BEQ $9675
  FORM_BLOCK(f, 0x9663, 3);
  goto drop_flags;                                     // BRA $966C
gate_first_only:
  FORM_BLOCK(f, 0x9665, 8);
  f.lda8(f.abs(0x1010));                               // LDA $1010
  f.bit8(0x20);                                        // BIT #$20
  if (f.beq()) goto flags;                             // BEQ $9675
drop_flags:
  FORM_BLOCK(f, 0x966C, 11);
  f.stz8(f.abs(0x00D2));                               // STZ $00D2
  f.stz8(f.abs(0x00D3));                               // STZ $00D3
  goto queue;                                          // JMP $974A

  // ---- Flag byte $00D2 ----
flags:
  FORM_BLOCK(f, 0x9675, 6);
  f.lda8(f.abs(0x00D2));                               // LDA $00D2
  if (f.beq()) goto flags_d3;                          // BEQ $96DA
  FORM_BLOCK(f, 0x967A, 12);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x34));                                  // LDA $34
  f.ror_a8();                                          // ROR A
  f.ror_a8();                                          // ROR A
  if (f.bcc()) goto d2_pick;                           // BCC $9688
  FORM_BLOCK(f, 0x9681, 17);
  f.pla8();                                            // PLA
  f.stz8(f.abs(kPort0));                               // STZ $2140
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x9687);                                // RTS
d2_pick:
  FORM_BLOCK(f, 0x9688, 8);
  f.pla8();                                            // PLA
  f.bit8(0x80);                                        // BIT #$80
  if (f.bne()) goto d2_bit7;                           // BNE $96D3
  FORM_BLOCK(f, 0x968D, 4);
  f.bit8(0x40);                                        // BIT #$40
  if (f.bne()) goto d2_bit6;                           // BNE $96B9
  FORM_BLOCK(f, 0x9691, 4);
  f.bit8(0x20);                                        // BIT #$20
  if (f.bne()) goto d2_bit5;                           // BNE $96A0
  FORM_BLOCK(f, 0x9695, 4);
  f.bit8(0x10);                                        // BIT #$10
  if (f.bne()) goto d2_bit4;                           // BNE $96B2
  FORM_BLOCK(f, 0x9699, 10);
  f.lda8(0x60);                                        // LDA #$60
  f.pha8();                                            // PHA
  f.lda8(0x08);                                        // LDA #$08
  goto d2_set;                                         // BRA $96A5
d2_bit5:
  FORM_BLOCK(f, 0x96A0, 7);
  f.lda8(0x5E);                                        // LDA #$5E
  f.pha8();                                            // PHA
  f.lda8(0x20);                                        // LDA #$20
d2_set:
  FORM_BLOCK(f, 0x96A5, 22);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.ora8(0x80);                                        // ORA #$80
  f.sta8(f.dp(0x42));                                  // STA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.pla8();                                            // PLA
  goto d2_send;                                        // BRA $96C9
d2_bit4:
  FORM_BLOCK(f, 0x96B2, 10);
  f.lda8(0x60);                                        // LDA #$60
  f.pha8();                                            // PHA
  f.lda8(0x10);                                        // LDA #$10
  goto d2_clear;                                       // BRA $96BE
d2_bit6:
  FORM_BLOCK(f, 0x96B9, 7);
  f.lda8(0x5E);                                        // LDA #$5E
  f.pha8();                                            // PHA
  f.lda8(0x40);                                        // LDA #$40
d2_clear:
  FORM_BLOCK(f, 0x96BE, 19);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.and8(0x7F);                                        // AND #$7F
  f.sta8(f.dp(0x42));                                  // STA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.pla8();                                            // PLA
d2_send:
  FORM_BLOCK(f, 0x96C9, 23);
  f.trb8(f.abs(0x00D2));                               // TRB $00D2
  f.pla8();                                            // PLA
  f.sta8(f.abs(kPort0));                               // STA $2140
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x96D2);                                // RTS
d2_bit7:
  FORM_BLOCK(f, 0x96D3, 10);
  f.lda8(0x63);                                        // LDA #$63
  f.pha8();                                            // PHA
  f.lda8(0x80);                                        // LDA #$80
  goto d2_send;                                        // BRA $96C9

  // ---- Flag byte $00D3 ----
flags_d3:
  FORM_BLOCK(f, 0x96DA, 6);
  f.lda8(f.abs(0x00D3));                               // LDA $00D3
  if (f.beq()) goto queue;                             // BEQ $974A
  FORM_BLOCK(f, 0x96DF, 12);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x34));                                  // LDA $34
  f.ror_a8();                                          // ROR A
  f.ror_a8();                                          // ROR A
  if (f.bcc()) goto d3_pick;                           // BCC $96ED
  FORM_BLOCK(f, 0x96E6, 17);
  f.pla8();                                            // PLA
  f.stz8(f.abs(kPort0));                               // STZ $2140
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x96EC);                                // RTS
d3_pick:
  FORM_BLOCK(f, 0x96ED, 6);
  f.pla8();                                            // PLA
  if (f.bmi()) goto d3_bit7;                           // BMI $9710
  FORM_BLOCK(f, 0x96F0, 4);
  f.bit8(0x40);                                        // BIT #$40
  if (f.bne()) goto d3_bit6;                           // BNE $9729
  FORM_BLOCK(f, 0x96F4, 4);
  f.bit8(0x20);                                        // BIT #$20
  if (f.bne()) goto d3_bit5;                           // BNE $9717
  FORM_BLOCK(f, 0x96F8, 4);
  f.bit8(0x10);                                        // BIT #$10
  if (f.bne()) goto d3_bit4;                           // BNE $9730
  FORM_BLOCK(f, 0x96FC, 4);
  f.bit8(0x08);                                        // BIT #$08
  if (f.bne()) goto d3_bit3;                           // BNE $9709
  FORM_BLOCK(f, 0x9700, 12);
  f.lda8(0x62);                                        // LDA #$62
  f.pha8();                                            // PHA
  f.lda8(0x04);                                        // LDA #$04
  goto d3_send;                                        // NOP; JMP $9740
d3_bit3:
  FORM_BLOCK(f, 0x9709, 10);
  f.lda8(0x61);                                        // LDA #$61
  f.pha8();                                            // PHA
  f.lda8(0x08);                                        // LDA #$08
  goto d3_send;                                        // BRA $9740
d3_bit7:
  FORM_BLOCK(f, 0x9710, 10);
  f.lda8(0x5D);                                        // LDA #$5D
  f.pha8();                                            // PHA
  f.lda8(0x80);                                        // LDA #$80
  goto d3_clear;                                       // BRA $971C
d3_bit5:
  FORM_BLOCK(f, 0x9717, 7);
  f.lda8(0x5F);                                        // LDA #$5F
  f.pha8();                                            // PHA
  f.lda8(0x20);                                        // LDA #$20
d3_clear:
  FORM_BLOCK(f, 0x971C, 22);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.and8(0x7F);                                        // AND #$7F
  f.sta8(f.dp(0x42));                                  // STA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.pla8();                                            // PLA
  goto d3_send;                                        // BRA $9740
d3_bit6:
  FORM_BLOCK(f, 0x9729, 10);
  f.lda8(0x5D);                                        // LDA #$5D
  f.pha8();                                            // PHA
  f.lda8(0x40);                                        // LDA #$40
  goto d3_set;                                         // BRA $9735
d3_bit4:
  FORM_BLOCK(f, 0x9730, 7);
  f.lda8(0x5F);                                        // LDA #$5F
  f.pha8();                                            // PHA
  f.lda8(0x10);                                        // LDA #$10
d3_set:
  FORM_BLOCK(f, 0x9735, 19);
  f.pha8();                                            // PHA
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.ora8(0x80);                                        // ORA #$80
  f.sta8(f.dp(0x42));                                  // STA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.pla8();                                            // PLA
d3_send:
  FORM_BLOCK(f, 0x9740, 23);
  f.trb8(f.abs(0x00D3));                               // TRB $00D3
  f.pla8();                                            // PLA
  f.sta8(f.abs(kPort0));                               // STA $2140
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x9749);                                // RTS

  // ---- Queue path ----
queue:
  FORM_BLOCK(f, 0x974A, 13);
  f.lda8(f.dp(0x41));                                  // LDA $41
  f.sta8(f.abs(kPort1));                               // STA $2141
  f.ldx8(f.abs(0x0E0C));                               // LDX $0E0C
  if (f.beq()) goto second_list;                       // BEQ $975D
  FORM_BLOCK(f, 0x9754, 13);
  f.dex();                                             // DEX
  f.stx8(f.abs(0x0E0C));                               // STX $0E0C
  f.lda8(f.abx(0x0E18));                               // LDA $0E18,X
  goto finish;                                         // BRA $979D
second_list:
  FORM_BLOCK(f, 0x975D, 6);
  f.ldx8(f.abs(0x0E46));                               // LDX $0E46
  if (f.beq()) goto requests;                          // BEQ $976B
  FORM_BLOCK(f, 0x9762, 13);
  f.dex();                                             // DEX
  f.stx8(f.abs(0x0E46));                               // STX $0E46
  f.lda8(f.abx(0x0E48));                               // LDA $0E48,X
  goto finish;                                         // BRA $979D
requests:
  FORM_BLOCK(f, 0x976B, 6);
  f.ldx8(f.abs(0x0E6A));                               // LDX $0E6A
  if (f.beq()) goto change;                            // BEQ $9790
  FORM_BLOCK(f, 0x9770, 16);
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  f.stx8(f.abs(0x0E6A));                               // STX $0E6A
  f.lda8(0x80);                                        // LDA #$80
  f.ldy8(f.abx(0x0E74));                               // LDY $0E74,X
  if (f.bpl()) goto param_clear;                       // BPL $9782
  FORM_BLOCK(f, 0x977C, 8);
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.ora8(0x80);                                        // ORA #$80
  goto param_store;                                    // BRA $9786
param_clear:
  FORM_BLOCK(f, 0x9782, 5);
  f.lda8(f.dp(0x42));                                  // LDA $42
  f.and8(0x7F);                                        // AND #$7F
param_store:
  FORM_BLOCK(f, 0x9786, 14);
  f.sta8(f.dp(0x42));                                  // STA $42
  f.sta8(f.abs(kPort2));                               // STA $2142
  f.lda8(f.abx(0x0E6C));                               // LDA $0E6C,X
  goto finish;                                         // BRA $979D
change:
  FORM_BLOCK(f, 0x9790, 14);
  f.lda8(f.abs(0x0E14));                               // LDA $0E14
  f.cmp8(f.abs(0x0E16));                               // CMP $0E16
  f.sta8(f.abs(0x0E16));                               // STA $0E16
  if (f.bne()) goto finish;                            // BNE $979D
  FORM_BLOCK(f, 0x979B, 2);
  f.lda8(0x00);                                        // LDA #$00
finish:
  FORM_BLOCK(f, 0x979D, 4);
  f.cmp8(0x14);                                        // CMP #$14
  if (f.beq()) goto send_code;                         // BEQ $97A3
  FORM_BLOCK(f, 0x97A1, 3);
  f.ora8(f.dp(0x40));                                  // ORA $40
send_code:
  FORM_BLOCK(f, 0x97A3, 13);
  f.sta8(f.abs(kPort0));                               // STA $2140
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x97A8);                                // RTS

  // ---- Alternative mode ($0E50) ----
alternative:
  FORM_BLOCK(f, 0x95E8, 6);
  f.lda8(f.abs(0x0E0C));                               // LDA $0E0C
  if (f.beq()) goto alt_queue;                         // BEQ $95F4
  FORM_BLOCK(f, 0x95ED, 9);
  f.stz8(f.abs(0x0E0C));                               // STZ $0E0C
  f.lda8(0x16);                                        // LDA #$16
  goto exit_9615;                                      // BRA $9615
alt_queue:
  FORM_BLOCK(f, 0x95F4, 6);
  f.lda8(f.abs(0x0E6A));                               // LDA $0E6A
  if (f.beq()) goto exit_9615;                         // BEQ $9615
  FORM_BLOCK(f, 0x95F9, 17);
  f.tax();                                             // TAX
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  f.stx8(f.abs(0x0E6A));                               // STX $0E6A
  f.lda8(f.abx(0x0E6C));                               // LDA $0E6C,X
  goto exit_9615;                                      // BRA $9615

  // ---- Restricted mode ($0E32) ----
restricted:
  FORM_BLOCK(f, 0x9604, 6);
  f.lda8(f.abs(0x0E0C));                               // LDA $0E0C
  if (f.beq()) goto exit_9615;                         // BEQ $9615
  FORM_BLOCK(f, 0x9609, 16);
  f.dec_a8();                                          // DEC A
  f.sta8(f.abs(0x0E0C));                               // STA $0E0C
  f.tax();                                             // TAX
  f.lda8(f.abx(0x0E18));                               // LDA $0E18,X
  f.cmp8(0x1E);                                        // CMP #$1E
  if (f.bne()) goto exit_9618;                         // BNE $9618
exit_9615:
  FORM_BLOCK(f, 0x9615, 4);
  f.sta8(f.abs(kPort0));                               // STA $2140
exit_9618:
  FORM_BLOCK(f, 0x9618, 9);
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x961A);                                // RTS
}

// $961B: accumulator 8 bits wide, index registers stay 16 bits wide.
template <uint8_t B>
uint32_t send_961B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x961B, 10);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.dp(0x34));                                  // LDA $34
  f.ror_a8();                                          // ROR A
  if (f.bcs()) goto exit_9618;                         // BCS $9618
  FORM_BLOCK(f, 0x9622, 6);
  f.lda8(f.abs(0x0E6A));                               // LDA $0E6A
  if (f.beq()) goto exit_9615;                         // BEQ $9615
  FORM_BLOCK(f, 0x9627, 17);
  f.dec_a8();                                          // DEC A
  f.dec_a8();                                          // DEC A
  f.sta8(f.abs(0x0E6A));                               // STA $0E6A
  f.tax();                                             // TAX (all 16 bits)
  f.lda8(f.abx(0x0E6C));                               // LDA $0E6C,X
  goto exit_9615;                                      // BRA $9615
exit_9615:
  FORM_BLOCK(f, 0x9615, 4);
  f.sta8(f.abs(kPort0));                               // STA $2140
exit_9618:
  FORM_BLOCK(f, 0x9618, 9);
  f.rep(0x30);                                         // REP #$30
  return f.rts(0x961A);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, 9632, M0X0, dispatch_9632)
FORM_FUNCTION(80, 9632, M0X0, dispatch_9632)
FORM_FUNCTION(00, 961B, M0X0, send_961B)
FORM_FUNCTION(80, 961B, M0X0, send_961B)
FORM_ALIAS(00, 9632, bank_00_9632_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9632, bank_80_9632_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 961B, bank_00_961B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 961B, bank_80_961B_M0X0, nullptr, nullptr, nullptr)
