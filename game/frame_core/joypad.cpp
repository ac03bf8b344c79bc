// Joypad reading with edge detection, and the exit path shared with the
// quit routine.
//
// Pad words per slot X (0 pad 1, 2 pad 2), in JOY1/JOY2 bit order: held
// dp $20 + X, previous reading dp $24 + X, newly pressed dp $28 + X. While
// $0E32 is set (and $0E50 and the next-mode word $0032 are clear) a newly
// pressed B or Start leaves through the exit path, which resets the sound
// state, sets the next mode to 4 and starts a fade-out.
#include "game/form.h"
#include "game/frame_core/input.h"
#include "game/sound/sound.h"

using form::interp;
using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kReadPad = variant(Rt<B>::at(0x8445), kM0X0, twin<B>(bank_00_8445_M0X0, bank_80_8445_M0X0));
// Both mirrors jump to the bank-$80 exit path.
constexpr form::Target kExitPath = variant(0x8085FD, kM0X0, bank_80_85FD_M0X0);
// Sound state reset, far call with 16- or 8-bit index registers.
constexpr form::Target kSoundReset = {0x81F4B2, {bank_81_F4B2_M0X0, bank_81_F4B2_M0X1, nullptr, nullptr}};

// The code of $8445 after its first block's charge, for the slot in X:
// edge detection, the exit test and the update of the previous word.
template <class F>
uint32_t read_pad_body(F &f) {
  f.lda16(f.abx(0x4218));                              // LDA $4218,X
  f.sta16(f.dpx(0x20));                                // STA $20,X     held
  f.pha16();                                           // PHA
  f.eor16(f.dpx(0x24));                                // EOR $24,X
  f.and16(f.dpx(0x20));                                // AND $20,X
  f.sta16(f.dpx(0x28));                                // STA $28,X     newly pressed
  f.ldy16(f.abs(0x0E32));                              // LDY $0E32
  if (f.beq()) goto keep;                              // BEQ $846A
  FORM_BLOCK(f, 0x8456, 7);
  f.ldy16(f.abs(0x0E50));                              // LDY $0E50
  if (f.bne()) goto keep;                              // BNE $846A
  FORM_BLOCK(f, 0x845B, 7);
  f.ldy16(f.abs(0x0032));                              // LDY $0032
  if (f.bne()) goto keep;                              // BNE $846A
  FORM_BLOCK(f, 0x8460, 5);
  f.bit16((uint16_t)0x9000);                           // BIT #$9000    B or Start
  if (f.beq()) goto keep;                              // BEQ $846A
  FORM_BLOCK(f, 0x8465, 9);
  f.pla16();                                           // PLA
  return f.jml(0x8466, kExitPath);                     // JML $80:85FD
keep:
  FORM_BLOCK(f, 0x846A, 16);
  f.pla16();                                           // PLA
  f.sta16(f.dpx(0x24));                                // STA $24,X     previous
  return f.rts(0x846D);                                // RTS
}

// $8445: one pad, X = slot offset.
template <uint8_t B>
uint32_t read_pad_8445(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8445, 36);
  return read_pad_body(f);
}

// $843C: slot 0 through $8445, then runs on into $8445's code with X = 2.
template <uint8_t B>
uint32_t read_pads_843C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x843C, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0x843F, kReadPad<B>));                // JSR $8445
  FORM_BLOCK(f, 0x8442, 39);
  f.ldx16(0x0002);                                     // LDX #$0002
  return read_pad_body(f);
}

// $85FD: the exit path; from $8601 on it shares the code at $85D8.
template <uint8_t B>
uint32_t exit_path_85FD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x85FD, 8);
  FORM_TRY(f.jsl(0x85FD, kSoundReset));                // JSL $81:F4B2
  FORM_BLOCK(f, 0x8601, 6);
  f.lda16(0x0004);                                     // LDA #$0004
                                                       // BRA $85D8
  FORM_BLOCK(f, 0x85D8, 25);
  f.sta16(f.dp(0x32));                                 // STA $32       next mode
  f.lda16(0x0060);                                     // LDA #$0060
  f.sta16(f.abs(0x015E));                              // STA $015E     fade step
  f.lda16(0x8F00);                                     // LDA #$8F00
  f.sta16(f.dp(0x48));                                 // STA $48       fade-out from 15
  return f.rts(0x85E5);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, 843C, M0X0, read_pads_843C)
FORM_FUNCTION(80, 843C, M0X0, read_pads_843C)
FORM_FUNCTION(00, 8445, M0X0, read_pad_8445)
FORM_FUNCTION(80, 8445, M0X0, read_pad_8445)
FORM_FUNCTION(00, 85FD, M0X0, exit_path_85FD)
FORM_FUNCTION(80, 85FD, M0X0, exit_path_85FD)

FORM_ALIAS(00, 843C, bank_00_843C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 843C, bank_80_843C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8445, bank_00_8445_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8445, bank_80_8445_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 85FD, bank_00_85FD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 85FD, bank_80_85FD_M0X0, nullptr, nullptr, nullptr)
