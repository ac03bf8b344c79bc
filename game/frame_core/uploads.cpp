// Sprite table, palette and video-memory uploads by DMA channel 0, made
// while the display is blanked.
//
// Work-RAM images: the sprite tables at $0200 and $0420 (544 bytes each, in
// OAM's own layout), the palette at $7E:3A80 (256 colours) with its full
// upload request $0E8A, the single VRAM request at $1D80 and the VRAM queue
// at $0EA0 with its byte count in dp $4A. Registers and low-RAM words are
// reached through the data bank; D is 0.
#include "game/form.h"
#include "game/frame_core/frame_core.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

// $9486: the OAM transfer shared by both sprite uploads, A1T0 already set.
template <class F>
void oam_transfer_9486(F &f) {
  f.stz8(f.abs(0x4304));                               // STZ $4304   A1B0 = $00
  f.stz8(f.abs(0x2102));                               // STZ $2102   OAMADDL
  f.stz8(f.abs(0x2103));                               // STZ $2103   OAMADDH
  f.stz8(f.abs(0x4300));                               // STZ $4300   DMAP0
  f.lda8(0x04);                                        // LDA #$04
  f.sta8(f.abs(0x4301));                               // STA $4301   BBAD0 = OAMDATA
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.abs(0x4305));                               // STA $4305
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x4306));                               // STA $4306   544 bytes
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B   start channel 0
  f.rep(0x30);                                         // REP #$30
}

// $946E: the first sprite image ($0200) to OAM.
template <uint8_t B>
uint32_t oam_upload_946E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x946E, 16);
  f.sep(0x30);                                         // SEP #$30
  f.stz8(f.abs(0x4302));                               // STZ $4302
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x4303));                               // STA $4303
                                                       // BRA $9486
  FORM_BLOCK(f, 0x9486, 49);
  oam_transfer_9486(f);
  return f.rts(0x94A8);                                // RTS
}

// $947A: the second sprite image ($0420) to OAM; runs on into $9486.
template <uint8_t B>
uint32_t oam_upload_947A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x947A, 64);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.abs(0x4302));                               // STA $4302
  f.lda8(0x04);                                        // LDA #$04
  f.sta8(f.abs(0x4303));                               // STA $4303
  oam_transfer_9486(f);
  return f.rts(0x94A8);                                // RTS
}

// $8413: the whole palette image, up to the common end at $842F.
template <class F>
void full_palette_8413(F &f) {
  f.rep(0x30);                                         // REP #$30
  f.stz16(f.abs(0x0E8A));                              // STZ $0E8A   request served
  f.lda16(0x0200);                                     // LDA #$0200
  f.sta16(f.abs(0x4305));                              // STA $4305   512 bytes
  f.lda16(0x3A80);                                     // LDA #$3A80
  f.sta16(f.abs(0x4302));                              // STA $4302
  f.lda16(0x2202);                                     // LDA #$2202
  f.sta16(f.abs(0x4300));                              // STA $4300   DMAP0 $02, BBAD0 CGDATA
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.abs(0x2121));                               // STZ $2121   CGADD = 0
}

// $842F: bank $7E, start, back to 16-bit A.
template <class F>
void palette_dma_842F(F &f) {
  f.lda8(0x7E);                                        // LDA #$7E
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  f.rep(0x20);                                         // REP #$20
}

template <uint8_t B>
constexpr bool kOwnFullPalette = (B & 0x80) != 0;  // bank $80 has $8413 as a routine

template <uint8_t B>
constexpr form::Target kFullPalette = variant(Rt<B>::at(0x8413), kM0X0, bank_80_8413_M0X0);

// $83C9: the whole palette when asked for by $0E8A (or every eighth frame
// on course 10 while $017E is 0), else 22 colours: 160-181 on odd frames,
// 128-149 on even ones. Bank $00 carries the full upload in its own body;
// bank $80 tail-calls its $8413 routine.
template <uint8_t B>
uint32_t palette_upload_83C9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x83C9, 10);
  f.rep(0x30);                                         // REP #$30
  f.lda16(f.abs(0x0E8A));                              // LDA $0E8A
  if (f.bne()) {                                       // BNE $8413
    if constexpr (kOwnFullPalette<B>) return f.jump(0x83CE, kFullPalette<B>);
    goto full;
  }
  FORM_BLOCK(f, 0x83D0, 10);
  f.lda16(f.abs(0x0126));                              // LDA $0126
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bne()) goto partial;                           // BNE $83E7
  FORM_BLOCK(f, 0x83D8, 7);
  f.lda16(f.abs(0x017E));                              // LDA $017E
  if (f.bne()) goto partial;                           // BNE $83E7
  FORM_BLOCK(f, 0x83DD, 12);
  f.lda16(f.dp(0x38));                                 // LDA $38
  f.and16(0x0007);                                     // AND #$0007
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.beq()) {                                       // BEQ $8413
    if constexpr (kOwnFullPalette<B>) return f.jump(0x83E5, kFullPalette<B>);
    goto full;
  }
partial:
  FORM_BLOCK(f, 0x83E7, 24);
  f.lda16(0x2202);                                     // LDA #$2202
  f.sta16(f.abs(0x4300));                              // STA $4300
  f.lda16(0x002C);                                     // LDA #$002C
  f.sta16(f.abs(0x4305));                              // STA $4305   44 bytes
  f.lda16(f.dp(0x38));                                 // LDA $38
  f.lsr_a16();                                         // LSR A
  if (f.bcs()) goto odd_frame;                         // BCS $8403
  FORM_BLOCK(f, 0x83F8, 14);
  f.lda16(0x3B80);                                     // LDA #$3B80
  f.sta16(f.abs(0x4302));                              // STA $4302
  f.lda16(0x0080);                                     // LDA #$0080
  goto start_colour;                                   // BRA $840C
odd_frame:
  FORM_BLOCK(f, 0x8403, 11);
  f.lda16(0x3BC0);                                     // LDA #$3BC0
  f.sta16(f.abs(0x4302));                              // STA $4302
  f.lda16(0x00A0);                                     // LDA #$00A0
start_colour:
  FORM_BLOCK(f, 0x840C, 10);
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.abs(0x2121));                               // STA $2121
  goto dma;                                            // BRA $842F
full:
  FORM_BLOCK(f, 0x8413, 39);
  full_palette_8413(f);
dma:
  FORM_BLOCK(f, 0x842F, 21);
  palette_dma_842F(f);
  return f.rts(0x843B);                                // RTS
}

// $80:8413: the full palette upload as a routine of its own.
template <uint8_t B>
uint32_t full_palette_routine_8413(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8413, 60);
  full_palette_8413(f);
  palette_dma_842F(f);
  return f.rts(0x843B);                                // RTS
}

// $8E01: sends the VRAM queue, last entry first, and empties it.
template <uint8_t B>
uint32_t vram_queue_flush_8E01(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E01, 31);
  f.php();                                             // PHP
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x4300));                               // STA $4300   word transfer
  f.lda8(0x18);                                        // LDA #$18
  f.sta8(f.abs(0x4301));                               // STA $4301   VMDATAL
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115   step after high byte
  f.ldy8(0x01);                                        // LDY #$01
  f.ldx8(f.dp(0x4A));                                  // LDX $4A
  if (f.beq()) goto done;                              // BEQ $8E4B
next_entry:
  FORM_BLOCK(f, 0x8E19, 70);
  f.lda8(f.abx(0x0E9A));                               // LDA $0E9A,X
  f.sta8(f.abs(0x2116));                               // STA $2116
  f.lda8(f.abx(0x0E9B));                               // LDA $0E9B,X
  f.sta8(f.abs(0x2117));                               // STA $2117
  f.lda8(f.abx(0x0E9C));                               // LDA $0E9C,X
  f.sta8(f.abs(0x4302));                               // STA $4302
  f.lda8(f.abx(0x0E9D));                               // LDA $0E9D,X
  f.sta8(f.abs(0x4303));                               // STA $4303
  f.lda8(f.abx(0x0E9E));                               // LDA $0E9E,X
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.lda8(f.abx(0x0E9F));                               // LDA $0E9F,X
  f.sta8(f.abs(0x4305));                               // STA $4305
  f.stz8(f.abs(0x4306));                               // STZ $4306
  f.sty8(f.abs(0x420B));                               // STY $420B
  f.dex();                                             // DEX x 6
  f.dex();
  f.dex();
  f.dex();
  f.dex();
  f.dex();
  if (f.bne()) goto next_entry;                        // BNE $8E19
done:
  FORM_BLOCK(f, 0x8E4B, 13);
  f.stz8(f.dp(0x4A));                                  // STZ $4A
  f.plp();                                             // PLP
  return f.rts(0x8E4E);                                // RTS
}

// $B9CE: serves the single VRAM request at $1D80, if any (code at $B971).
template <uint8_t B>
uint32_t vram_request_B9CE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB9CE, 3);                            // JMP $B971
  FORM_BLOCK(f, 0xB971, 7);
  f.lda16(f.abs(0x1D80));                              // LDA $1D80
  if (f.beq()) goto done;                              // BEQ $B9A2
  FORM_BLOCK(f, 0xB976, 64);
  f.stz16(f.abs(0x1D80));                              // STZ $1D80
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.sep(0x20);                                         // SEP #$20
  f.ldx16(0x1801);                                     // LDX #$1801
  f.stx16(f.abs(0x4300));                              // STX $4300
  f.ldx16(f.abs(0x1D82));                              // LDX $1D82
  f.stx16(f.abs(0x4302));                              // STX $4302
  f.lda8(f.abs(0x1D84));                               // LDA $1D84
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115
  f.ldx16(f.abs(0x1D86));                              // LDX $1D86
  f.stx16(f.abs(0x2116));                              // STX $2116
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  f.rep(0x20);                                         // REP #$20
done:
  FORM_BLOCK(f, 0xB9A2, 6);
  return f.rts(0xB9A2);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, 946E, M0X0, oam_upload_946E)
FORM_FUNCTION(80, 946E, M0X0, oam_upload_946E)
FORM_FUNCTION(00, 947A, M1X1, oam_upload_947A)
FORM_FUNCTION(80, 947A, M1X1, oam_upload_947A)
FORM_FUNCTION(00, 83C9, M0X0, palette_upload_83C9)
FORM_FUNCTION(80, 83C9, M0X0, palette_upload_83C9)
FORM_FUNCTION(80, 8413, M0X0, full_palette_routine_8413)
FORM_FUNCTION(00, 8E01, M0X0, vram_queue_flush_8E01)
FORM_FUNCTION(80, 8E01, M0X0, vram_queue_flush_8E01)
FORM_FUNCTION(00, B9CE, M0X0, vram_request_B9CE)
FORM_FUNCTION(80, B9CE, M0X0, vram_request_B9CE)

FORM_ALIAS(00, 946E, bank_00_946E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 946E, bank_80_946E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 947A, nullptr, nullptr, nullptr, bank_00_947A_M1X1)
FORM_ALIAS(80, 947A, nullptr, nullptr, nullptr, bank_80_947A_M1X1)
FORM_ALIAS(00, 83C9, bank_00_83C9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 83C9, bank_80_83C9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8413, bank_80_8413_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8E01, bank_00_8E01_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8E01, bank_80_8E01_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, B9CE, bank_00_B9CE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, B9CE, bank_80_B9CE_M0X0, nullptr, nullptr, nullptr)
