// The mode jump table (banks $01 and $81): $E3AA picks, by the mode word
// at $002C, one of three writers of the words $0E00 (racer slot 0) and
// $0E02 (racer slot 1); $E3FA clears $0100-$0105. Absolute addresses go
// through the caller's data bank; $E3B8 reads its table there too, so its
// callers leave the data bank at the routine's own bank.
#include "game/form.h"
#include "game/mode_setup/mode_entries.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

constexpr uint16_t kSlot0Word = 0x0E00;
constexpr uint16_t kSlot1Word = 0x0E02;
constexpr uint16_t kSlot0OrderIndex = 0x10E6;  // racer record +$E6 of slots 0 and 1
constexpr uint16_t kSlot1OrderIndex = 0x11E6;
constexpr uint16_t kByOrderIndex = 0xE3DA;     // eight words, one per order index

// The table at $E3B0: mode words 0, 2, 4 and 6.
template <uint8_t B>
constexpr form::Target kByMode[4] = {
    variant(Rt<B>::at(0xE3B8), kM0X0, twin<B>(bank_01_E3B8_M0X0, bank_81_E3B8_M0X0)),
    variant(Rt<B>::at(0xE3D0), kM0X0, twin<B>(bank_01_E3D0_M0X0, bank_81_E3D0_M0X0)),
    variant(Rt<B>::at(0xE3CB), kM0X0, twin<B>(bank_01_E3CB_M0X0, bank_81_E3CB_M0X0)),
    variant(Rt<B>::at(0xE3CB), kM0X0, twin<B>(bank_01_E3CB_M0X0, bank_81_E3CB_M0X0)),
};

// $E3AA: jump by the mode word. A known entry runs its M0X0 translation
// while the widths are 16-bit; any other case goes to the interpreter.
template <uint8_t B>
uint32_t mode_jump_E3AA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3AA, 11);
  f.ldx16(f.abs(0x002C));                              // LDX $002C
  return f.jump_table_own(0xE3AD, 0xE3B0, kByMode<B>, 4, kM0X0);  // JMP ($E3B0,X)
}

// $E3B8 (mode word 0): each slot's word from the table by its order index.
template <uint8_t B>
uint32_t by_order_index_E3B8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3B8, 36);
  f.ldx16(f.abs(kSlot0OrderIndex));                    // LDX $10E6
  f.lda16(f.abx(kByOrderIndex));                       // LDA $E3DA,X
  f.sta16(f.abs(kSlot0Word));                          // STA $0E00
  f.ldx16(f.abs(kSlot1OrderIndex));                    // LDX $11E6
  f.lda16(f.abx(kByOrderIndex));                       // LDA $E3DA,X
  f.sta16(f.abs(kSlot1Word));                          // STA $0E02
  return f.rts(0xE3CA);                                // RTS
}

// Tail shared by $E3CB and $E3D0: both words := A.
template <typename F>
uint32_t store_both_E3D3(F &f) {
  f.sta16(f.abs(kSlot0Word));                          // STA $0E00
  f.sta16(f.abs(kSlot1Word));                          // STA $0E02
  return f.rts(0xE3D9);                                // RTS
}

// $E3CB (mode words 4 and 6): both words 0.
template <uint8_t B>
uint32_t both_zero_E3CB(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3CB, 6);
  f.lda16(0x0000);                                     // LDA #$0000
                                                       // BRA $E3D3
  FORM_BLOCK(f, 0xE3D3, 16);
  return store_both_E3D3(f);
}

// $E3D0 (mode word 2): both words 3; one block, running on into $E3D3.
template <uint8_t B>
uint32_t both_three_E3D0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3D0, 19);
  f.lda16(0x0003);                                     // LDA #$0003
  return store_both_E3D3(f);
}

// $E3FA: $0100, $0102 and $0104 cleared; registers and flags untouched.
template <uint8_t B>
uint32_t clear_words_E3FA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3FA, 21);
  f.stz16(f.abs(0x0100));                              // STZ $0100
  f.stz16(f.abs(0x0102));                              // STZ $0102
  f.stz16(f.abs(0x0104));                              // STZ $0104
  return f.rts(0xE403);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E3AA, M0X0, mode_jump_E3AA)
FORM_FUNCTION(81, E3AA, M0X0, mode_jump_E3AA)
FORM_FUNCTION(01, E3B8, M0X0, by_order_index_E3B8)
FORM_FUNCTION(81, E3B8, M0X0, by_order_index_E3B8)
FORM_FUNCTION(01, E3CB, M0X0, both_zero_E3CB)
FORM_FUNCTION(81, E3CB, M0X0, both_zero_E3CB)
FORM_FUNCTION(01, E3D0, M0X0, both_three_E3D0)
FORM_FUNCTION(81, E3D0, M0X0, both_three_E3D0)
FORM_FUNCTION(01, E3FA, M0X0, clear_words_E3FA)
FORM_FUNCTION(81, E3FA, M0X0, clear_words_E3FA)

FORM_ALIAS(01, E3AA, bank_01_E3AA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3AA, bank_81_E3AA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E3B8, bank_01_E3B8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3B8, bank_81_E3B8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E3CB, bank_01_E3CB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3CB, bank_81_E3CB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E3D0, bank_01_E3D0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3D0, bank_81_E3D0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E3FA, bank_01_E3FA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3FA, bank_81_E3FA_M0X0, nullptr, nullptr, nullptr)
