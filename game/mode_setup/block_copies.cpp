// Block copies into bank $7F (bank $81 only), each a block move (MVN) with
// the caller's data bank pushed around it. $941C copies the 128 bytes of
// the course $0124 to $7F:DF80, from the battery-RAM window $30:7000 when
// $0E68 is non-zero and from the ROM at $85:D000 when it is 0. $BF65
// copies $7F:6000-$6BFF to $7F:8000 when bit 15 of $1F2A is set, and sets
// bit 12 of $1F2A.
//
// A block move runs one byte per pass at the MVN's address; a yield there
// resumes the instruction with A, X and Y counting what is left. The pass
// that moves the last byte also carries the instructions after the move.
#include "game/form.h"
#include "game/mode_setup/screens_records.h"

using form::Rt;

namespace {

// MVN Dst,Src: one byte from Src:X to Dst:Y, the data bank = Dst.
template <typename F>
void move_byte(F &f, uint8_t dst, uint8_t src) {
  CpuState *cpu = f.cpu;
  cpu->db = dst;
  const uint8_t v = f.rd8(f.lng((uint32_t)src << 16 | cpu->x));
  f.wr8(f.lng((uint32_t)dst << 16 | cpu->y), v);
  cpu->a = (uint16_t)(cpu->a - 1);
  cpu->x = (uint16_t)(cpu->x + 1);
  cpu->y = (uint16_t)(cpu->y + 1);
}

// $9421 and $9436: the course's block from Base + 128 x course in bank Src
// (the course word's bytes exchanged, shifted right, the carry added).
template <typename F>
uint32_t course_block(F &f, uint16_t head, uint16_t base, uint8_t src) {
  CpuState *cpu = f.cpu;
  const uint16_t move = (uint16_t)(head + 0x10);
  FORM_BLOCK(f, head, 24);
  f.lda16(f.abs(0x0124));                              // LDA $0124
  f.xba();                                             // XBA
  f.lsr_a16();                                         // LSR A
  f.adc16(base);                                       // ADC #base
  f.tax();                                             // TAX
  f.ldy16(0xDF80);                                     // LDY #$DF80
  f.lda16(0x007F);                                     // LDA #$007F
  f.phb();                                             // PHB
  do {
    FORM_BLOCK(f, move, cpu->a == 0 ? 7 + 4 + 6 : 7);  // MVN $7F,src (+ PLB, RTL)
    move_byte(f, 0x7F, src);
  } while (cpu->a != 0xFFFF);
  f.plb();                                             // PLB
  return f.rtl((uint16_t)(move + 4));                  // RTL
}

template <uint8_t B>
uint32_t course_block_941C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x941C, 7);
  f.lda16(f.abs(0x0E68));                              // LDA $0E68
  if (f.beq()) goto from_rom;                          // BEQ $9436
  return course_block(f, 0x9421, 0x7000, 0x30);        // battery RAM
from_rom:
  return course_block(f, 0x9436, 0xD000, 0x85);        // ROM
}

template <uint8_t B>
uint32_t area_copy_BF65(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBF65, 7);
  f.lda16(f.abs(0x1F2A));                              // LDA $1F2A
  if (f.bpl()) goto done;                              // BPL $BF7E
  FORM_BLOCK(f, 0xBF6A, 23);
  f.lda16(0x1000);                                     // LDA #$1000
  f.tsb16(f.abs(0x1F2A));                              // TSB $1F2A     copy made
  f.ldx16(0x6000);                                     // LDX #$6000
  f.ldy16(0x8000);                                     // LDY #$8000
  f.lda16(0x0BFF);                                     // LDA #$0BFF
  f.phb();                                             // PHB
  do {
    FORM_BLOCK(f, 0xBF7A, cpu->a == 0 ? 7 + 4 : 7);    // MVN $7F,$7F (+ PLB)
    move_byte(f, 0x7F, 0x7F);
  } while (cpu->a != 0xFFFF);
  f.plb();                                             // PLB
done:
  FORM_BLOCK(f, 0xBF7E, 6);
  return f.rts(0xBF7E);                                // RTS
}

}  // namespace

FORM_FUNCTION(81, 941C, M0X0, course_block_941C)
FORM_FUNCTION(81, BF65, M0X0, area_copy_BF65)
FORM_ALIAS(81, 941C, bank_81_941C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, BF65, bank_81_BF65_M0X0, nullptr, nullptr, nullptr)
