// The joypad input recorder and player of bank $84.
//
// Per pad (slot offset p = 0 or 2) four words in bank $7F: mode $FF00 + p
// (0 idle, 1 recording, 2 playing), stream position $FF04 + p, repeat count
// $FF08 + p and the last recorded button byte $FF0C + p. The pad's stream
// lies in bank $7F at $6018 plus the ROM word $84:E6DE + p; each step puts
// that base in dp $04. A record is a word: bits 0-8 the repeat count, bits
// 9-15 buttons (L, B, Y, Left, Right, A newly pressed, R); $FFFF ends the
// stream. The steps run only while $1F20 is set and the game is not paused.
#include "game/form.h"
#include "game/frame_core/input.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr uint32_t kStreamOffsets = 0x84E6DE;  // ROM words, one per pad

// Stream base into dp $04: the pad's ROM offset plus $6018 (X = slot).
template <class F>
void stream_base(F &f) {
  f.lda16(f.lngx(kStreamOffsets));                     // LDA $84E6DE,X
  f.clc();                                             // CLC
  f.adc16(0x6018);                                     // ADC #$6018
  f.sta16(f.dp(0x04));                                 // STA $04
}

// $E791: the held buttons of the record's button byte at Y (the tail of
// the record decode, shared with the playback step).
template <class F>
uint32_t held_buttons_E791(F &f) {
  FORM_BLOCK(f, 0xE791, 12);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.indy(0x04));                          // LDA ($04),Y
  f.bit8((uint8_t)0x80);                               // BIT #$80
  if (f.beq()) goto no_l;                              // BEQ $E79D
  FORM_BLOCK(f, 0xE799, 6);
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.dpx(0x20));                                 // STA $20,X     L
no_l:
  FORM_BLOCK(f, 0xE79D, 9);
  f.lda8(f.indy(0x04));                          // LDA ($04),Y
  f.bit8((uint8_t)0x02);                               // BIT #$02
  if (f.beq()) goto b_and_y;                           // BEQ $E7A9
  FORM_BLOCK(f, 0xE7A3, 10);
  f.lda8(f.dpx(0x20));                                 // LDA $20,X
  f.ora8(0x10);                                        // ORA #$10
  f.sta8(f.dpx(0x20));                                 // STA $20,X     R
b_and_y:
  FORM_BLOCK(f, 0xE7A9, 22);
  f.lda8(f.indy(0x04));                          // LDA ($04),Y
  f.and8(0x60);                                        // AND #$60
  f.asl_a8();                                          // ASL A
  f.sta8(f.dpx(0x21));                                 // STA $21,X     B, Y
  f.lda8(f.indy(0x04));                          // LDA ($04),Y
  f.and8(0x18);                                        // AND #$18
  if (f.beq()) goto done;                              // BEQ $E7BD
  FORM_BLOCK(f, 0xE7B6, 14);
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.ora8(f.dpx(0x21));                                 // ORA $21,X
  f.sta8(f.dpx(0x21));                                 // STA $21,X     Left, Right
done:
  FORM_BLOCK(f, 0xE7BD, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xE7BF);                                // RTS
}

// $E6E2, mode 0: idle.
template <uint8_t B>
uint32_t idle_E6E2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE6E2, 6);
  return f.rts(0xE6E2);                                // RTS
}

// One new press: the bit of the record's button byte at Y when the previous
// record (two bytes below) lacks it. Blocks at the test (the first one also
// switches to an 8-bit accumulator), the look back, the press and the step
// forward at test + 20, where the next test begins 2 bytes on. kNext: go on.
template <class F>
uint32_t new_press(F &f, uint16_t test, uint8_t bit, uint8_t offset, uint8_t value, bool set_only) {
  const bool first = test == 0xE723;
  FORM_BLOCK(f, test, first ? 12 : 9);
  if (first) f.sep(0x20);                              // SEP #$20
  f.lda8(f.indy(0x04));                          // LDA ($04),Y
  f.bit8(bit);                                         // BIT #bit
  if (f.beq()) return form::kNext;                     // BEQ next test
  FORM_BLOCK(f, (uint16_t)(test + (first ? 8 : 6)), 13);
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  f.lda8(f.indy(0x04));                          // LDA ($04),Y   previous record
  f.bit8(bit);                                         // BIT #bit
  if (f.bne()) goto step;                              // BNE step forward
  if (set_only) {
    FORM_BLOCK(f, (uint16_t)(test + 16), 6);
    f.lda8(value);                                     // LDA #value
    f.sta8(f.dpx(offset));                             // STA offset,X
  } else {
    FORM_BLOCK(f, (uint16_t)(test + 14), 10);
    f.lda8(f.dpx(offset));                             // LDA offset,X
    f.ora8(value);                                     // ORA #value
    f.sta8(f.dpx(offset));                             // STA offset,X
  }
step:
  FORM_BLOCK(f, (uint16_t)(test + 20), 4);
  f.iny();                                             // INY
  f.iny();                                             // INY
  return form::kNext;
}

// The record decode from $E723: new presses (A, Left, Right, L, R), then
// the held buttons.
template <class F>
uint32_t decode_record(F &f) {
  struct Press {
    uint16_t test;
    uint8_t bit, offset, value;
    bool set_only;
  };
  static constexpr Press kPresses[] = {
      {0xE723, 0x04, 0x28, 0x80, true},   // A: low byte = $80
      {0xE739, 0x10, 0x29, 0x02, false},  // Left
      {0xE74F, 0x08, 0x29, 0x01, false},  // Right
      {0xE765, 0x80, 0x28, 0x20, false},  // L
      {0xE77B, 0x02, 0x28, 0x10, false},  // R
  };
  for (const Press &p : kPresses) {
    const uint32_t r = new_press(f, p.test, p.bit, p.offset, p.value, p.set_only);
    if (r != form::kNext) return r;
  }
  return held_buttons_E791(f);
}

// $E723: decodes the newly reached record (button byte at Y).
template <uint8_t B>
uint32_t record_decode_E723(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return decode_record(f);
}

template <uint8_t B>
constexpr form::Target kRecordDecode = variant(0x84E723, kM0X0, bank_84_E723_M0X0);

// $E6E3, mode 2: one playback step for the slot in Y.
template <uint8_t B>
uint32_t playback_E6E3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE6E3, 47);
  f.tyx();                                             // TYX
  stream_base(f);
  f.lda16(f.dpx(0x28));                                // LDA $28,X
  f.and16(0xF000);                                     // AND #$F000    B, Y, Select, Start
  f.sta16(f.dpx(0x28));                                // STA $28,X
  f.stz16(f.dpx(0x20));                                // STZ $20,X
  f.ldy16(f.abx(0xFF04));                              // LDY $FF04,X   position
  f.lda16(f.abx(0xFF08));                              // LDA $FF08,X   repeat count
  if (f.beq()) goto next_record;                       // BEQ $E706
  FORM_BLOCK(f, 0xE6FF, 14);
  f.dec16(f.abx_w(0xFF08));                            // DEC $FF08,X
  f.dey();                                             // DEY
  return held_buttons_E791(f);                         // JMP $E791
next_record:
  FORM_BLOCK(f, 0xE706, 10);
  f.lda16(f.indy(0x04));                         // LDA ($04),Y
  f.inc_a16();                                         // INC A
  if (f.bne()) goto decode;                            // BNE $E70F
  FORM_BLOCK(f, 0xE70B, 12);
  f.stz16(f.abx_w(0xFF00));                            // STZ $FF00,X   end of stream: idle
  return f.rts(0xE70E);                                // RTS
decode:
  FORM_BLOCK(f, 0xE70F, 8);
  f.iny();                                             // INY
  FORM_TRY(f.jsr(0xE710, kRecordDecode<B>));           // JSR $E723
  FORM_BLOCK(f, 0xE713, 35);
  f.dey();                                             // DEY
  f.lda16(f.indy(0x04));                         // LDA ($04),Y
  f.and16(0x01FF);                                     // AND #$01FF
  f.sta16(f.abx_w(0xFF08));                            // STA $FF08,X   repeat count
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.tya16();                                           // TYA
  f.sta16(f.abx_w(0xFF04));                            // STA $FF04,X   position
  return f.rts(0xE722);                                // RTS
}

// $E7C0, mode 1: one recording step for the slot in Y.
template <uint8_t B>
uint32_t record_E7C0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE7C0, 28);
  f.tyx();                                             // TYX
  stream_base(f);
  f.lda16(f.lng(0x001F24));                            // LDA $001F24
  f.bit16((uint16_t)0x0002);                           // BIT #$0002    stop request
  if (f.beq()) goto capacity;                          // BEQ $E7ED
  FORM_BLOCK(f, 0xE7D4, 21);
  f.and16(0xFFFD);                                     // AND #$FFFD
  f.sta16(f.lng(0x001F24));                            // STA $001F24
  f.ldy16(f.abx(0xFF04));                              // LDY $FF04,X
  f.lda16(f.abx(0xFF08));                              // LDA $FF08,X
  if (f.beq()) goto end_stream;                        // BEQ $E7FC
  FORM_BLOCK(f, 0xE7E3, 24);
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  f.ora16(f.indy(0x04));                         // ORA ($04),Y   last record
  f.sta16(f.indy(0x04));                               // STA ($04),Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  goto end_stream;                                     // BRA $E7FC
capacity:
  FORM_BLOCK(f, 0xE7ED, 10);
  f.ldy16(f.abx(0xFF04));                              // LDY $FF04,X
  f.cpy16(0x05E4);                                     // CPY #$05E4
  if (f.bcc()) goto buttons;                           // BCC $E805
  FORM_BLOCK(f, 0xE7F5, 9);
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.lng(0x001F24));                            // STA $001F24   stream full
end_stream:
  FORM_BLOCK(f, 0xE7FC, 22);
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  f.sta16(f.indy(0x04));                               // STA ($04),Y   end marker
  f.stz16(f.abx_w(0xFF00));                            // STZ $FF00,X   idle
  return f.rts(0xE804);                                // RTS
buttons:
  FORM_BLOCK(f, 0xE805, 14);
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.dp(0x00));                                  // STZ $00
  f.lda8(f.dpx(0x20));                                 // LDA $20,X
  f.bit8((uint8_t)0x20);                               // BIT #$20      L
  if (f.beq()) goto test_r;                            // BEQ $E813
  FORM_BLOCK(f, 0xE80F, 5);
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.dp(0x00));                                  // STA $00
test_r:
  FORM_BLOCK(f, 0xE813, 8);
  f.lda8(f.dpx(0x20));                                 // LDA $20,X
  f.bit8((uint8_t)0x10);                               // BIT #$10      R
  if (f.beq()) goto directions;                        // BEQ $E81F
  FORM_BLOCK(f, 0xE819, 8);
  f.lda8(f.dp(0x00));                                  // LDA $00
  f.ora8(0x02);                                        // ORA #$02
  f.sta8(f.dp(0x00));                                  // STA $00
directions:
  FORM_BLOCK(f, 0xE81F, 40);
  f.lda8(f.dpx(0x21));                                 // LDA $21,X
  f.and8(0x03);                                        // AND #$03      Right, Left
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.ora8(f.dp(0x00));                                  // ORA $00
  f.sta8(f.dp(0x00));                                  // STA $00
  f.lda8(f.dpx(0x21));                                 // LDA $21,X
  f.and8(0xC0);                                        // AND #$C0      B, Y
  f.lsr_a8();                                          // LSR A
  f.ora8(f.dp(0x00));                                  // ORA $00
  f.sta8(f.dp(0x00));                                  // STA $00
  f.lda8(f.dpx(0x28));                                 // LDA $28,X
  f.and8(0x80);                                        // AND #$80      A newly pressed
  if (f.beq()) goto compare;                           // BEQ $E83B
  FORM_BLOCK(f, 0xE839, 2);
  f.lda8(0x04);                                        // LDA #$04
compare:
  FORM_BLOCK(f, 0xE83B, 17);
  f.ora8(f.dp(0x00));                                  // ORA $00
  f.sta8(f.dp(0x00));                                  // STA $00       button byte
  f.cmp8(f.abx(0xFF0C));                               // CMP $FF0C,X
  f.sta8(f.abx_w(0xFF0C));                             // STA $FF0C,X
  if (f.bne()) goto new_record;                        // BNE $E858
  FORM_BLOCK(f, 0xE847, 15);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abx(0xFF08));                              // LDA $FF08,X
  f.inc_a16();                                         // INC A
  f.bit16((uint16_t)0x0200);                           // BIT #$0200
  if (f.bne()) goto changed;                           // BNE $E856     count full
  FORM_BLOCK(f, 0xE852, 12);
  f.sta16(f.abx_w(0xFF08));                            // STA $FF08,X
  return f.rts(0xE855);                                // RTS
changed:
  FORM_BLOCK(f, 0xE856, 3);
  f.sep(0x20);                                         // SEP #$20
new_record:
  FORM_BLOCK(f, 0xE858, 34);
  f.ldy16(f.abx(0xFF04));                              // LDY $FF04,X
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.indy(0x04));                                // STA ($04),Y   count 0
  f.iny();                                             // INY
  f.lda8(f.dp(0x00));                                  // LDA $00
  f.sta8(f.indy(0x04));                                // STA ($04),Y   button byte
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abx(0xFF08));                              // LDA $FF08,X
  if (f.beq()) goto position;                          // BEQ $E87B
  FORM_BLOCK(f, 0xE86B, 34);
  f.and16(0x01FF);                                     // AND #$01FF
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  f.ora16(f.indy(0x04));                         // ORA ($04),Y   previous record
  f.sta16(f.indy(0x04));                               // STA ($04),Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.stz16(f.abx_w(0xFF08));                            // STZ $FF08,X
position:
  FORM_BLOCK(f, 0xE87B, 16);
  f.iny();                                             // INY
  f.tya16();                                           // TYA
  f.sta16(f.abx_w(0xFF04));                            // STA $FF04,X   position + 2
  return f.rts(0xE880);                                // RTS
}

template <uint8_t B>
constexpr form::Target kHandlers[3] = {
    variant(0x84E6E2, kM0X0, bank_84_E6E2_M0X0),
    variant(0x84E7C0, kM0X0, bank_84_E7C0_M0X0),
    variant(0x84E6E3, kM0X0, bank_84_E6E3_M0X0),
};

// $E6BA: one step of the pad in X by its mode, with the data bank $7F.
template <uint8_t B>
uint32_t pad_step_E6BA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE6BA, 7);
  f.lda16(f.abs(0x1F20));                              // LDA $1F20     enabled
  if (f.beq()) goto done;                              // BEQ $E6D7
  FORM_BLOCK(f, 0xE6BF, 7);
  f.bit16(f.abs(0x0162));                              // BIT $0162     paused
  if (f.bmi()) goto done;                              // BMI $E6D7
  FORM_BLOCK(f, 0xE6C4, 40);
  f.lda16(f.lngx(0x7FFF00));                           // LDA $7FFF00,X mode
  f.txy();                                             // TXY
  f.phy16();                                           // PHY
  f.phb();                                             // PHB
  f.push16(0x7F7F);                                    // PEA $7F7F
  f.plb();                                             // PLB
  f.plb();                                             // PLB
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  FORM_TRY(f.jsr_x(0xE6D2, 0xE6D8, kHandlers<B>, 3));  // JSR ($E6D8,X)
  FORM_BLOCK(f, 0xE6D5, 9);
  f.plb();                                             // PLB
  f.plx16();                                           // PLX
done:
  FORM_BLOCK(f, 0xE6D7, 6);
  return f.rtl(0xE6D7);                                // RTL
}

// $E536: on request copies the default recording block from $7F:8000 into
// place, and takes the character number from a stored block.
template <uint8_t B>
uint32_t prepare_block_E536(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  uint8_t v;
  FORM_BLOCK(f, 0xE536, 9);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto done;                              // BNE $E57E
  FORM_BLOCK(f, 0xE53D, 7);
  f.lda16(f.abs(0x1F24));                              // LDA $1F24
  if (f.bmi()) goto done;                              // BMI $E57E
  FORM_BLOCK(f, 0xE542, 13);
  f.lda16(0x1000);                                     // LDA #$1000
  f.trb16(f.abs(0x1F2A));                              // TRB $1F2A     copy request
  if (f.beq()) goto character;                         // BEQ $E558
  FORM_BLOCK(f, 0xE54A, 23);
  f.lda16(0x0BFF);                                     // LDA #$0BFF
  f.ldx16(0x8000);                                     // LDX #$8000
  f.ldy16(0x6000);                                     // LDY #$6000
  f.phb();                                             // PHB
  // MVN $7F,$7F: one byte per pass, the first one in this block.
  for (;;) {
    cpu->db = 0x7F;
    v = f.rd8(f.lng(0x7F0000 | cpu->x));
    f.wr8(f.lng(0x7F0000 | cpu->y), v);
    cpu->a = (uint16_t)(cpu->a - 1);
    cpu->x = (uint16_t)(cpu->x + 1);
    cpu->y = (uint16_t)(cpu->y + 1);
    if (cpu->a == 0xFFFF) break;
    FORM_BLOCK(f, 0xE554, 7);
  }
  f.plb();                                             // PLB
character:
  FORM_BLOCK(f, 0xE558, 10);
  f.lda16(f.abs(0x1F2A));                              // LDA $1F2A
  f.bit16((uint16_t)0x4000);                           // BIT #$4000    take the character
  if (f.beq()) goto done;                              // BEQ $E57E
  FORM_BLOCK(f, 0xE560, 5);
  f.bit16((uint16_t)0x2000);                           // BIT #$2000    from battery RAM
  if (f.beq()) goto from_work_ram;                     // BEQ $E56B
  FORM_BLOCK(f, 0xE565, 9);
  f.lda16(f.lng(0x30600D));                            // LDA $30600D
  goto store;                                          // BRA $E56F
from_work_ram:
  FORM_BLOCK(f, 0xE56B, 6);
  f.lda16(f.lng(0x7F600D));                            // LDA $7F600D
store:
  FORM_BLOCK(f, 0xE56F, 21);
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.abs(0x0E64));                              // STA $0E64
  f.sta16(f.abs(0x1112));                              // STA $1112     character of slot $1100
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  f.sta16(f.abs(0x0E60));                              // STA $0E60
done:
  FORM_BLOCK(f, 0xE57E, 6);
  return f.rtl(0xE57E);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, E536, M0X0, prepare_block_E536)
FORM_FUNCTION(84, E6BA, M0X0, pad_step_E6BA)
FORM_FUNCTION(84, E6E2, M0X0, idle_E6E2)
FORM_FUNCTION(84, E6E3, M0X0, playback_E6E3)
FORM_FUNCTION(84, E723, M0X0, record_decode_E723)
FORM_FUNCTION(84, E7C0, M0X0, record_E7C0)

FORM_ALIAS(84, E536, bank_84_E536_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E6BA, bank_84_E6BA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E6E2, bank_84_E6E2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E6E3, bank_84_E6E3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E723, bank_84_E723_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E7C0, bank_84_E7C0_M0X0, nullptr, nullptr, nullptr)
