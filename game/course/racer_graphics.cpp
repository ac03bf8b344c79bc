// Racer graphics streaming: one racer slot's image set into the VRAM upload
// queue when its image word changed since the last upload.
//
// The two sets of every racer share one piece of code from the character
// test at $8F22 on, with three upload forms: a row list from ROM tables, two
// 64-byte rows from bank $7F (images 362 to 365), and the four-entry
// character-2 form. The upload by table index ($00:8EC5) joins the same
// code at the character test. Each entry carries the whole shared code it
// reaches, at the shared code's own block addresses.
//
// Queue entries are 6 bytes at $0EA0 + dp $4A: VRAM word address, source
// address, source bank, length in bytes. A row count of 0 in a descriptor
// queues nothing (the row loop would otherwise run 65,536 times over low
// RAM), and an append that would reach 256 queued bytes is refused.
#include "game/course/racer_graphics.h"

#include <cstdio>

#include "game/form.h"

using form::Rt;

bool racer_graphics_refuse_append(uint32_t queued, uint32_t bytes, uint32_t at24) {
  if (queued + bytes < 0x100) return false;
  fprintf(stderr, "[vram-queue] refused %u bytes at $%06X: %u bytes queued, the queue holds 255\n", bytes,
          at24 & 0xFFFFFF, queued);
  return true;
}

namespace {

// Bytes the character-2 form counts for image-table word T: 24, or 12 with
// bit 10 alone, plus the carry its last source addition leaves (the chain
// of additions V + $100 x 3, first + $200, second + $400 + $200 after one
// CLC).
uint32_t character_two_bytes(uint16_t t, uint16_t v, uint16_t first, uint16_t second) {
  uint32_t sum = v, carry = 0;
  for (int i = 0; i < 3; i++) {
    sum = (sum & 0xFFFF) + 0x0100 + carry;
    carry = sum >> 16;
  }
  sum = first + 0x0200u + carry;
  carry = sum >> 16;
  sum = second + 0x0400u + carry;
  carry = sum >> 16;
  sum = (sum & 0xFFFF) + 0x0200 + carry;
  carry = sum >> 16;
  return ((t & 0x0200) || !(t & 0x0400) ? 24u : 12u) + carry;
}

// $8F22: the character test, with A = the character word (or the table
// index), Y = the image number N, dp $10 = the VRAM word address V; then
// the row-list form ($8F32) or the character-2 form ($8FE5), each ending
// with the routine's return.
template <class F>
uint32_t character_test_8F22(F &f) {
  CpuState *cpu = f.cpu;
  uint16_t t = 0, first = 0, second = 0;  // the character-2 form's word and sources
  FORM_BLOCK(f, 0x8F22, 5);
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto row_list;                          // BNE $8F32
  FORM_BLOCK(f, 0x8F27, 7);
  f.lda16(f.aby(0x9292));                              // LDA $9292,Y   character-2 word T
  if (f.bmi()) goto character_zero;                    // BMI $8F2F
  FORM_BLOCK(f, 0x8F2C, 3);
  goto character_two;                                  // JMP $8FE5
character_zero:
  FORM_BLOCK(f, 0x8F2F, 3);
  f.lda16(0x0000);                                     // LDA #$0000    K = 0
row_list:
  // Row list: bank of character K, descriptor R of image N.
  FORM_BLOCK(f, 0x8F32, 67);
  f.tax();                                             // TAX
  f.lda16(f.abx(0x9080));                              // LDA $9080,X
  f.sta16(f.dp(0x16));                                 // STA $16       bank byte
  f.lda16(f.aby(0x9090));                              // LDA $9090,Y   R
  f.pha16();                                           // PHA
  f.and16(0x00FF);                                     // AND #$00FF
  f.tax();                                             // TAX
  f.lda16(f.abx(0x91FA));                              // LDA $91FA,X
  f.sta16(f.dp(0x12));                                 // STA $12       first row's source
  f.pla16();                                           // PLA
  f.xba();                                             // XBA
  f.pha16();                                           // PHA
  f.and16(0x00F0);                                     // AND #$00F0
  f.sta16(f.dp(0x17));                                 // STA $17       row length, then 0
  f.pla16();                                           // PLA
  f.and16(0x000F);                                     // AND #$000F
  f.tay();                                             // TAY           rows
  f.ldx16(f.dp(0x4A));                                 // LDX $4A
  if (cpu->y == 0) goto store_count;                   // no rows: nothing queued
  if (racer_graphics_refuse_append(cpu->x, 6u * cpu->y, f.at(0x8F54))) goto store_count;
next_row:
  FORM_BLOCK(f, 0x8F54, 64);
  f.lda16(f.dp(0x10));                                 // LDA $10
  f.sta16(f.abx_w(0x0EA0));                            // STA $0EA0,X
  f.clc();                                             // CLC
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.dp(0x10));                                 // STA $10
  f.lda16(f.dp(0x12));                                 // LDA $12
  f.sta16(f.abx_w(0x0EA2));                            // STA $0EA2,X
  f.clc();                                             // CLC
  f.adc16(0x0200);                                     // ADC #$0200
  f.sta16(f.dp(0x12));                                 // STA $12
  f.lda16(f.dp(0x16));                                 // LDA $16
  f.sta16(f.abx_w(0x0EA4));                            // STA $0EA4,X
  for (int i = 0; i < 6; i++) f.inx();                 // INX x 6
  f.dey();                                             // DEY
  if (f.bne()) goto next_row;                          // BNE $8F54
store_count:
  FORM_BLOCK(f, 0x8F78, 10);
  f.stx16(f.dp(0x4A));                                 // STX $4A
  return f.rts(0x8F7A);                                // RTS

character_two:
  // Character 2: sources from $93FC + (T AND $FF) and from the row list.
  FORM_BLOCK(f, 0x8FE5, 131);
  t = cpu->a;
  f.pha16();                                           // PHA           T
  f.and16(0x00FF);                                     // AND #$00FF
  f.tax();                                             // TAX
  f.lda16(f.abx(0x93FC));                              // LDA $93FC,X
  f.sta16(f.dp(0x12));                                 // STA $12
  first = cpu->a;
  f.lda16(f.aby(0x9090));                              // LDA $9090,Y
  f.and16(0x00FF);                                     // AND #$00FF
  f.tax();                                             // TAX
  f.lda16(f.abx(0x91FA));                              // LDA $91FA,X
  f.sta16(f.dp(0x14));                                 // STA $14
  second = cpu->a;
  f.ldx16(f.dp(0x4A));                                 // LDX $4A
  f.clc();                                             // CLC
  f.lda16(f.dp(0x10));                                 // LDA $10
  if (racer_graphics_refuse_append(cpu->x, character_two_bytes(t, cpu->a, first, second), f.at(0x8FFE))) {
    f.pla16();                                         // T off the stack, nothing queued
    return f.rts(0x9051);
  }
  f.sta16(f.abx_w(0x0EA0));                            // STA $0EA0,X
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.abx_w(0x0EA6));                            // STA $0EA6,X
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.abx_w(0x0EAC));                            // STA $0EAC,X
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.abx_w(0x0EB2));                            // STA $0EB2,X
  f.lda16(f.dp(0x12));                                 // LDA $12
  f.sta16(f.abx_w(0x0EA2));                            // STA $0EA2,X
  f.adc16(0x0200);                                     // ADC #$0200
  f.sta16(f.abx_w(0x0EA8));                            // STA $0EA8,X
  f.lda16(f.dp(0x14));                                 // LDA $14
  f.adc16(0x0400);                                     // ADC #$0400
  f.sta16(f.abx_w(0x0EAE));                            // STA $0EAE,X
  f.adc16(0x0200);                                     // ADC #$0200
  f.sta16(f.abx_w(0x0EB4));                            // STA $0EB4,X
  f.pla16();                                           // PLA           T
  f.bit16(0x0200);                                     // BIT #$0200
  if (f.bne()) goto small_rows;                        // BNE $9052
  FORM_BLOCK(f, 0x9034, 5);
  f.bit16(0x0400);                                     // BIT #$0400
  if (f.bne()) goto two_entries;                       // BNE $9060
  FORM_BLOCK(f, 0x9039, 18);
  f.lda16(0x8084);                                     // LDA #$8084    bank $84, 128 bytes
  f.sta16(f.abx_w(0x0EA4));                            // STA $0EA4,X
  f.sta16(f.abx_w(0x0EAA));                            // STA $0EAA,X
  f.lda16(0x80C0);                                     // LDA #$80C0    bank $C0, 128 bytes
four_entries:
  FORM_BLOCK(f, 0x9045, 27);
  f.sta16(f.abx_w(0x0EB0));                            // STA $0EB0,X
  f.sta16(f.abx_w(0x0EB6));                            // STA $0EB6,X
  f.txa16();                                           // TXA
  f.adc16(0x0018);                                     // ADC #$0018    carry of the last addition
  f.sta16(f.dp(0x4A));                                 // STA $4A
  return f.rts(0x9051);                                // RTS
small_rows:
  FORM_BLOCK(f, 0x9052, 21);
  f.lda16(0x4084);                                     // LDA #$4084    bank $84, 64 bytes
  f.sta16(f.abx_w(0x0EA4));                            // STA $0EA4,X
  f.sta16(f.abx_w(0x0EAA));                            // STA $0EAA,X
  f.lda16(0x40C0);                                     // LDA #$40C0    bank $C0, 64 bytes
  goto four_entries;                                   // BRA $9045
two_entries:
  FORM_BLOCK(f, 0x9060, 30);
  f.lda16(0x8084);                                     // LDA #$8084
  f.sta16(f.abx_w(0x0EA4));                            // STA $0EA4,X
  f.sta16(f.abx_w(0x0EAA));                            // STA $0EAA,X
  f.txa16();                                           // TXA
  f.adc16(0x000C);                                     // ADC #$000C
  f.sta16(f.dp(0x4A));                                 // STA $4A
  return f.rts(0x906F);                                // RTS
}

// $8F1E: dp $10 := V (in A), A := the character word; the character test.
template <class F>
uint32_t character_word_8F1E(F &f) {
  FORM_BLOCK(f, 0x8F1E, 9);
  f.sta16(f.dp(0x10));                                 // STA $10
  f.lda16(f.dpx(0x12));                                // LDA $12,X
  return character_test_8F22(f);
}

// $8FAE: images 362 to 365, two 64-byte rows from bank $7F; A = V, X = the
// slot, dp $08 = $0000 or $0400.
template <class F>
uint32_t two_rows_8FAE(F &f) {
  CpuState *cpu = f.cpu;
  FORM_BLOCK(f, 0x8FAE, 98);
  f.ldy16(f.dp(0x4A));                                 // LDY $4A
  if (racer_graphics_refuse_append(cpu->y, 12, f.at(0x8FB0))) {
    f.ldx16(cpu->y);                                   // nothing queued, X = the count
    return f.rts(0x8FE4);
  }
  f.sta16(f.aby_w(0x0EA0));                            // STA $0EA0,Y
  f.clc();                                             // CLC
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.aby_w(0x0EA6));                            // STA $0EA6,Y
  f.lda16(f.dpx(0x12));                                // LDA $12,X
  f.xba();                                             // XBA
  f.lsr_a16();                                         // LSR A x 3
  f.lsr_a16();
  f.lsr_a16();
  f.clc();                                             // CLC
  f.adc16(0xCC00);                                     // ADC #$CC00
  f.adc16(f.dp(0x08));                                 // ADC $08
  f.sta16(f.aby_w(0x0EA2));                            // STA $0EA2,Y
  f.clc();                                             // CLC
  f.adc16(0x0200);                                     // ADC #$0200
  f.sta16(f.aby_w(0x0EA8));                            // STA $0EA8,Y
  f.lda16(0x407F);                                     // LDA #$407F    bank $7F, 64 bytes
  f.sta16(f.aby_w(0x0EA4));                            // STA $0EA4,Y
  f.lda16(0x407F);                                     // LDA #$407F
  f.sta16(f.aby_w(0x0EAA));                            // STA $0EAA,Y
  f.tya16();                                           // TYA
  f.clc();                                             // CLC
  f.adc16(0x000C);                                     // ADC #$000C
  f.sta16(f.dp(0x4A));                                 // STA $4A
  f.tax();                                             // TAX
  return f.rts(0x8FE4);                                // RTS
}

// $80:8EED: the first image set of racer A (0 to 7): image word +$30, VRAM
// address +$B6, last uploaded word +$BA.
template <uint8_t B>
uint32_t first_set_8EED(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8EED, 22);
  f.inc16(f.dp(0x1E));                                 // INC $1E
  f.xba();                                             // XBA
  f.ora16(0x1000);                                     // ORA #$1000
  f.tax();                                             // TAX           slot
  f.lda16(f.dpx(0x10));                                // LDA $10,X
  if (f.beq()) goto early_exit;                        // BEQ $8EEA
  FORM_BLOCK(f, 0x8EF8, 12);
  f.lda16(f.dpx(0x30));                                // LDA $30,X     W
  f.cmp16(f.dpx(0xBA));                                // CMP $BA,X
  if (f.beq()) goto early_exit;                        // BEQ $8EEA
  FORM_BLOCK(f, 0x8EFE, 15);
  f.sta16(f.dpx(0xBA));                                // STA $BA,X
  f.and16(0x7FFF);                                     // AND #$7FFF
  f.tay();                                             // TAY           N
  f.cmp16(0x016E);                                     // CMP #$016E
  if (f.bcs()) goto early_exit;                        // BCS $8EEA
  FORM_BLOCK(f, 0x8F09, 5);
  f.cmp16(0x016A);                                     // CMP #$016A
  if (f.bcc()) goto row_images;                        // BCC $8F1C
  FORM_BLOCK(f, 0x8F0E, 6);
  f.stz16(f.dp(0x08));                                 // STZ $08
  if (f.beq()) goto load_v;                            // BEQ $8F17     image 362
  FORM_BLOCK(f, 0x8F12, 7);
  f.lda16(0x0400);                                     // LDA #$0400
  f.sta16(f.dp(0x08));                                 // STA $08
load_v:
  FORM_BLOCK(f, 0x8F17, 8);
  f.lda16(f.dpx(0xB6));                                // LDA $B6,X
  return two_rows_8FAE(f);                             // JMP $8FAE
row_images:
  FORM_BLOCK(f, 0x8F1C, 5);
  f.lda16(f.dpx(0xB6));                                // LDA $B6,X
  return character_word_8F1E(f);
early_exit:
  FORM_BLOCK(f, 0x8EEA, 10);
  f.ldx16(f.dp(0x4A));                                 // LDX $4A
  return f.rts(0x8EEC);                                // RTS
}

// $80:8F82: the second image set of racer A: image word +$36, VRAM address
// +$B8, last uploaded word +$BC.
template <uint8_t B>
uint32_t second_set_8F82(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F82, 22);
  f.inc16(f.dp(0x1E));                                 // INC $1E
  f.xba();                                             // XBA
  f.ora16(0x1000);                                     // ORA #$1000
  f.tax();                                             // TAX
  f.lda16(f.dpx(0x10));                                // LDA $10,X
  if (f.beq()) goto early_exit;                        // BEQ $8F7F
  FORM_BLOCK(f, 0x8F8D, 12);
  f.lda16(f.dpx(0x36));                                // LDA $36,X
  f.cmp16(f.dpx(0xBC));                                // CMP $BC,X
  if (f.beq()) goto early_exit;                        // BEQ $8F7F
  FORM_BLOCK(f, 0x8F93, 15);
  f.sta16(f.dpx(0xBC));                                // STA $BC,X
  f.and16(0x7FFF);                                     // AND #$7FFF
  f.tay();                                             // TAY
  f.cmp16(0x016E);                                     // CMP #$016E
  if (f.bcs()) goto early_exit;                        // BCS $8F7F
  FORM_BLOCK(f, 0x8F9E, 5);
  f.cmp16(0x016A);                                     // CMP #$016A
  if (f.bcc()) goto row_images;                        // BCC $8F7B
  FORM_BLOCK(f, 0x8FA3, 6);
  f.stz16(f.dp(0x08));                                 // STZ $08
  if (f.beq()) goto load_v;                            // BEQ $8FAC
  FORM_BLOCK(f, 0x8FA7, 7);
  f.lda16(0x0400);                                     // LDA #$0400
  f.sta16(f.dp(0x08));                                 // STA $08
load_v:
  FORM_BLOCK(f, 0x8FAC, 5);
  f.lda16(f.dpx(0xB8));                                // LDA $B8,X
  return two_rows_8FAE(f);
row_images:
  FORM_BLOCK(f, 0x8F7B, 8);
  f.lda16(f.dpx(0xB8));                                // LDA $B8,X
  return character_word_8F1E(f);                       // BRA $8F1E
early_exit:
  FORM_BLOCK(f, 0x8F7F, 10);
  f.ldx16(f.dp(0x4A));                                 // LDX $4A
  return f.rts(0x8F81);                                // RTS
}

// $00:8EC5: the first set of the slot at table index Y (twice its slot
// number): slot, VRAM address and bank from tables at that index, which
// then stands in for the character word.
template <uint8_t B>
uint32_t upload_by_index_8EC5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8EC5, 50);
  f.ldx16(f.aby(0x9070));                              // LDX $9070,Y   slot
  f.lda16(f.aby(0x848E));                              // LDA $848E,Y
  f.ora16(f.aby(0x847E));                              // ORA $847E,Y
  f.sta16(f.dpx(0x14));                                // STA $14,X
  f.lda16(f.aby(0x846E));                              // LDA $846E,Y
  f.sta16(f.dp(0x10));                                 // STA $10       V
  f.lda16(f.aby(0x9080));                              // LDA $9080,Y
  f.sta16(f.dp(0x16));                                 // STA $16
  f.lda16(f.dpx(0x30));                                // LDA $30,X     W
  f.cmp16(f.dpx(0xBA));                                // CMP $BA,X
  if (f.beq()) goto unchanged;                         // BEQ $8EC4
  FORM_BLOCK(f, 0x8EE0, 22);
  f.sta16(f.dpx(0xBA));                                // STA $BA,X
  f.phy16();                                           // PHY
  f.and16(0x7FFF);                                     // AND #$7FFF
  f.tay();                                             // TAY           N
  f.pla16();                                           // PLA           the index
  return character_test_8F22(f);                       // BRA $8F22
unchanged:
  FORM_BLOCK(f, 0x8EC4, 6);
  return f.rts(0x8EC4);                                // RTS
}

}  // namespace

FORM_FUNCTION(80, 8EED, M0X0, first_set_8EED)
FORM_FUNCTION(80, 8F82, M0X0, second_set_8F82)
FORM_FUNCTION(00, 8EC5, M0X0, upload_by_index_8EC5)

FORM_ALIAS(80, 8EED, bank_80_8EED_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8F82, bank_80_8F82_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8EC5, bank_00_8EC5_M0X0, nullptr, nullptr, nullptr)
