// VRAM upload jobs and the one-colour palette copy of ROM bank 5, both
// mirror banks ($05 and $85).
//
// `VramUploadJobs`: three word tables right behind the code of $8171, read
// through the data bank at the job offset X (job number x 2): the source
// address in bank $7F at $81AA + X, the byte count at $81D0 + X and the VRAM
// word address at $81F6 + X. The caller has set VMAIN.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"

using form::Rt;

namespace {

// $8171 (8-bit A and index): channel 0, two registers from VMDATAL, for
// job X; all stores 8-bit.
template <uint8_t B>
uint32_t upload_job_8171(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8171, 78);
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x4300));                               // STA $4300   DMAP0
  f.lda8(0x18);                                        // LDA #$18
  f.sta8(f.abs(0x4301));                               // STA $4301   BBAD0 = VMDATAL
  f.lda8(f.abx(0x81AA));                               // LDA $81AA,X
  f.sta8(f.abs(0x4302));                               // STA $4302
  f.lda8(f.abx(0x81AB));                               // LDA $81AB,X
  f.sta8(f.abs(0x4303));                               // STA $4303
  f.lda8(0x7F);                                        // LDA #$7F
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.lda8(f.abx(0x81D0));                               // LDA $81D0,X
  f.sta8(f.abs(0x4305));                               // STA $4305
  f.lda8(f.abx(0x81D1));                               // LDA $81D1,X
  f.sta8(f.abs(0x4306));                               // STA $4306
  f.lda8(f.abx(0x81F6));                               // LDA $81F6,X
  f.sta8(f.abs(0x2116));                               // STA $2116
  f.lda8(f.abx(0x81F7));                               // LDA $81F7,X
  f.sta8(f.abs(0x2117));                               // STA $2117
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  return f.rts(0x81A9);                                // RTS
}

// $9EC4 (16-bit index; either accumulator width): the colour at $7F:X to
// CGDATA, two bytes, advancing X and the caller's counter Y.
template <uint8_t B>
uint32_t colour_copy_9EC4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9EC4, 38);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.lngx(0x7F0000));                            // LDA $7F0000,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.lda8(f.lngx(0x7F0000));                            // LDA $7F0000,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.rep(0x20);                                         // REP #$20
  return f.rts(0x9EDA);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 8171, M1X1, upload_job_8171)
FORM_FUNCTION(85, 8171, M1X1, upload_job_8171)
FORM_FUNCTION(05, 9EC4, M0X0, colour_copy_9EC4)
FORM_FUNCTION(05, 9EC4, M1X0, colour_copy_9EC4)
FORM_FUNCTION(85, 9EC4, M0X0, colour_copy_9EC4)
FORM_FUNCTION(85, 9EC4, M1X0, colour_copy_9EC4)

FORM_ALIAS(05, 8171, nullptr, nullptr, nullptr, bank_05_8171_M1X1)
FORM_ALIAS(85, 8171, nullptr, nullptr, nullptr, bank_85_8171_M1X1)
FORM_ALIAS(05, 9EC4, bank_05_9EC4_M0X0, nullptr, bank_05_9EC4_M1X0, nullptr)
FORM_ALIAS(85, 9EC4, bank_85_9EC4_M0X0, nullptr, bank_85_9EC4_M1X0, nullptr)
