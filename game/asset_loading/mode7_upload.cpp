// Mode 7 tile conversion and the stepped Mode 7 upload of bank $81 (16-bit
// A and index on entry, far calls).
//
// Tile conversion: four-bitplane 8x8 tiles (32 bytes each) at $7F:X become
// Mode 7 characters of one byte per pixel (64 bytes each) at $7F:Y; every
// pixel of colour c > 0 becomes palette x 16 + c, colour 0 stays $00. Direct
// page (D = 0): $02/$04/$06/$08 the row's four planes, $0C tiles left, $0E
// pixels left, $10 rows left, $12 the palette byte.
//
// Stepped upload: `Mode7UploadStep` ($1D0C) is 0 when idle, else bit 15 and
// the step 0-18. Steps 0-7 send $7F:0000-$3FFF to the low bytes of VRAM
// words $0000-$3FFF (the tile map), steps 8-15 $7F:4000-$7FFF to the high
// bytes (the characters), steps 16 and 17 run the descriptors at $81:C3E0
// and $81:C3EA, step 18 the course tile-map loader $81:E7F6.
#include "game/asset_loading/course_loaders.h"
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr uint16_t kMode7UploadStep = 0x1D0C;

constexpr form::Target kVramDma = variant(0x8194F4, kM0X0, bank_81_94F4_M0X0);
// The course tile-map loader (near, bank $81).
constexpr form::Target kTileMapLoader = variant(0x81E7F6, kM0X0, bank_81_E7F6_M0X0);

// $9638: A low byte tiles (0: 256), A high byte the palette nibble, X the
// source and Y the result offset in bank $7F.
template <uint8_t B>
uint32_t mode7_tiles_9638(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9638, 39);
  f.phb();                                             // PHB
  f.pha16();                                           // PHA
  f.txa16();                                           // TXA
  f.tyx();                                             // TYX         X = result
  f.tay();                                             // TAY         Y = source
  f.pla16();                                           // PLA
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.dp(0x0C));                                  // STA $0C     tiles
  f.xba();                                             // XBA
  f.sta8(f.dp(0x12));                                  // STA $12     palette
  f.lda8(0x7F);                                        // LDA #$7F
  f.pha8();                                            // PHA
  f.plb();                                             // PLB
next_tile:
  FORM_BLOCK(f, 0x9649, 5);
  f.lda8(0x08);                                        // LDA #$08
  f.sta8(f.dp(0x10));                                  // STA $10
next_row:
  FORM_BLOCK(f, 0x964D, 33);
  f.lda8(0x08);                                        // LDA #$08
  f.sta8(f.dp(0x0E));                                  // STA $0E
  f.lda8(f.aby(0x0000));                               // LDA $0000,Y plane 0
  f.sta8(f.dp(0x02));                                  // STA $02
  f.lda8(f.aby(0x0001));                               // LDA $0001,Y plane 1
  f.sta8(f.dp(0x04));                                  // STA $04
  f.lda8(f.aby(0x0010));                               // LDA $0010,Y plane 2
  f.sta8(f.dp(0x06));                                  // STA $06
  f.lda8(f.aby(0x0011));                               // LDA $0011,Y plane 3
  f.sta8(f.dp(0x08));                                  // STA $08
next_pixel:
  FORM_BLOCK(f, 0x9665, 35);
  f.lda8(f.dp(0x12));                                  // LDA $12
  f.asl8(f.dp(0x08));                                  // ASL $08
  f.rol_a8();                                          // ROL A
  f.asl8(f.dp(0x06));                                  // ASL $06
  f.rol_a8();                                          // ROL A
  f.asl8(f.dp(0x04));                                  // ASL $04
  f.rol_a8();                                          // ROL A
  f.asl8(f.dp(0x02));                                  // ASL $02
  f.rol_a8();                                          // ROL A
  f.bit8((uint8_t)0x0F);                               // BIT #$0F
  if (f.bne()) goto store;                             // BNE $9679
  FORM_BLOCK(f, 0x9677, 2);
  f.lda8(0x00);                                        // LDA #$00    colour 0
store:
  FORM_BLOCK(f, 0x9679, 14);
  f.sta8(f.lngx(0x7F0000));                            // STA $7F0000,X
  f.inx();                                             // INX
  f.dec8(f.dp(0x0E));                                  // DEC $0E
  if (f.bne()) goto next_pixel;                        // BNE $9665
  FORM_BLOCK(f, 0x9682, 11);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.dec8(f.dp(0x10));                                  // DEC $10
  if (f.bne()) goto next_row;                          // BNE $964D
  FORM_BLOCK(f, 0x9688, 20);
  f.rep(0x21);                                         // REP #$21
  f.tya16();                                           // TYA
  f.adc16(0x0010);                                     // ADC #$0010  past planes 2 and 3
  f.tay();                                             // TAY
  f.sep(0x20);                                         // SEP #$20
  f.dec8(f.dp(0x0C));                                  // DEC $0C
  if (f.bne()) goto next_tile;                         // BNE $9649
  FORM_BLOCK(f, 0x9695, 13);
  f.rep(0x20);                                         // REP #$20
  f.plb();                                             // PLB
  return f.rtl(0x9698);                                // RTL
}

// $C35B: one step of the upload, if one is running.
template <uint8_t B>
uint32_t mode7_upload_step_C35B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC35B, 7);
  f.lda16(f.abs(kMode7UploadStep));                    // LDA $1D0C
  if (f.beq()) goto done;                              // BEQ $C3AA
  FORM_BLOCK(f, 0xC360, 10);
  f.and16(0x7FFF);                                     // AND #$7FFF
  f.tax();                                             // TAX         the step
  f.cpx16(0x0010);                                     // CPX #$0010
  if (f.bcs()) goto descriptors;                       // BCS $C3AB
  FORM_BLOCK(f, 0xC369, 94);
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.abs(0x4300));                               // STZ $4300   one register
  f.txa8();                                            // TXA
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.ora8(0x18);                                        // ORA #$18    VMDATAL / VMDATAH
  f.sta8(f.abs(0x4301));                               // STA $4301
  f.txa8();                                            // TXA
  f.and8(0x08);                                        // AND #$08
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.sta8(f.abs(0x2115));                               // STA $2115   $80 for the high bytes
  f.stz8(f.abs(0x4302));                               // STZ $4302
  f.txa8();                                            // TXA
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.sta8(f.abs(0x4303));                               // STA $4303   $7F:step x $800
  f.and8(0x3F);                                        // AND #$3F
  f.sta8(f.abs(0x2117));                               // STA $2117
  f.stz8(f.abs(0x2116));                               // STZ $2116   (step mod 8) x $800
  f.lda8(0x7F);                                        // LDA #$7F
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.ldy16(0x0800);                                     // LDY #$0800
  f.sty16(f.abs(0x4305));                              // STY $4305
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  f.inx();                                             // INX
  f.txa8();                                            // TXA
  f.sta8(f.abs(kMode7UploadStep));                     // STA $1D0C   low byte only
  f.rep(0x20);                                         // REP #$20
done:
  FORM_BLOCK(f, 0xC3AA, 6);
  return f.rtl(0xC3AA);                                // RTL
descriptors:
  FORM_BLOCK(f, 0xC3AB, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.cpx16(0x0010);                                     // CPX #$0010
  if (f.bne()) goto not_16;                            // BNE $C3BE
  FORM_BLOCK(f, 0xC3B5, 11);
  f.ldx16(0xC3E0);                                     // LDX #$C3E0
  FORM_TRY(f.jsl(0xC3B8, kVramDma));                   // JSL $8194F4
  FORM_BLOCK(f, 0xC3BC, 3);
  goto advance;                                        // BRA $C3CF
not_16:
  FORM_BLOCK(f, 0xC3BE, 5);
  f.cpx16(0x0011);                                     // CPX #$0011
  if (f.bne()) goto tile_map;                          // BNE $C3CC
  FORM_BLOCK(f, 0xC3C3, 11);
  f.ldx16(0xC3EA);                                     // LDX #$C3EA
  FORM_TRY(f.jsl(0xC3C6, kVramDma));                   // JSL $8194F4
  FORM_BLOCK(f, 0xC3CA, 3);
  goto advance;                                        // BRA $C3CF
tile_map:
  FORM_BLOCK(f, 0xC3CC, 6);
  FORM_TRY(f.jsr(0xC3CC, kTileMapLoader));             // JSR $E7F6
advance:
  FORM_BLOCK(f, 0xC3CF, 12);
  f.lda16(f.abs(kMode7UploadStep));                    // LDA $1D0C
  f.inc_a16();                                         // INC A
  f.cmp16(0x8013);                                     // CMP #$8013
  if (f.bne()) goto store_step;                        // BNE $C3DB
  FORM_BLOCK(f, 0xC3D8, 3);
  f.lda16(0x0000);                                     // LDA #$0000  finished
store_step:
  FORM_BLOCK(f, 0xC3DB, 15);
  f.sta16(f.abs(kMode7UploadStep));                    // STA $1D0C
  f.plb();                                             // PLB
  return f.rtl(0xC3DF);                                // RTL
}

}  // namespace

FORM_FUNCTION(81, 9638, M0X0, mode7_tiles_9638)
FORM_FUNCTION(81, C35B, M0X0, mode7_upload_step_C35B)

FORM_ALIAS(81, 9638, bank_81_9638_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, C35B, bank_81_C35B_M0X0, nullptr, nullptr, nullptr)
