// The scene's initialisation ($BAD0), the eight characters' init routines
// and the stubs through which game code reaches each character, and the
// routines all characters share: the thrown-object step ($B726), the
// parking of the effect sprites ($B4B3) and $A330, where character A's pose
// table runs as code.
//
// An init routine copies the list of its pose (dp $63 indexes the pose
// table) to the sprite buffer at Y and subtracts the x and y shift of the
// layout $01A8 (its shift table follows the routine, at +$19) from the
// entries it placed; Y comes back past them.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr uint16_t kLayout = 0x01A8;
constexpr uint16_t kShift = 0x60;  // dp: x shift, y shift

// Init routine at At, pose pointer table Table, shift table at At + $19.
template <uint8_t B>
uint32_t init_routine(CpuState *cpu, uint16_t at, uint16_t table) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 25);
  f.phy16();                                           // PHY
  f.ldx16(f.dp(scene::kPoseWord));                     // LDX $63
  f.lda16(f.abx(table));                               // LDA table,X
  f.tax();                                             // TAX
  f.phx16();                                           // PHX
  FORM_TRY(f.jsr((uint16_t)(at + 0x08), scene::kListCopy));  // JSR $B999
  FORM_BLOCK(f, (uint16_t)(at + 0x0B), 30);
  f.ldx16(f.abs(kLayout));                             // LDX $01A8
  f.lda16(f.abx((uint16_t)(at + 0x19)));               // LDA shifts,X
  f.sta16(f.dp(kShift));                               // STA $60
  f.plx16();                                           // PLX
  f.ply16();                                           // PLY
  FORM_TRY(f.jsr((uint16_t)(at + 0x15), scene::kListShift));  // JSR $B9AC
  FORM_BLOCK(f, (uint16_t)(at + 0x18), 6);
  return f.rts((uint16_t)(at + 0x18));                 // RTS
}

template <uint8_t B> uint32_t init_AF83(CpuState *c) { return init_routine<B>(c, 0xAF83, 0xA330); }
template <uint8_t B> uint32_t init_B0B8(CpuState *c) { return init_routine<B>(c, 0xB0B8, 0xA404); }
template <uint8_t B> uint32_t init_B18B(CpuState *c) { return init_routine<B>(c, 0xB18B, 0xA476); }
template <uint8_t B> uint32_t init_B26F(CpuState *c) { return init_routine<B>(c, 0xB26F, 0xA4AE); }
template <uint8_t B> uint32_t init_B37F(CpuState *c) { return init_routine<B>(c, 0xB37F, 0xA54E); }
template <uint8_t B> uint32_t init_B4C4(CpuState *c) { return init_routine<B>(c, 0xB4C4, 0xA63A); }
template <uint8_t B> uint32_t init_B602(CpuState *c) { return init_routine<B>(c, 0xB602, 0xA71A); }
template <uint8_t B> uint32_t init_B781(CpuState *c) { return init_routine<B>(c, 0xB781, 0xA75A); }

constexpr form::Target kInitA = own(0xAF83, bank_85_AF83_M0X0);
constexpr form::Target kInitB = own(0xB37F, bank_85_B37F_M0X0);
constexpr form::Target kInitC = own(0xB0B8, bank_85_B0B8_M0X0);
constexpr form::Target kInitD = own(0xB18B, bank_85_B18B_M0X0);
constexpr form::Target kInitE = own(0xB26F, bank_85_B26F_M0X0);
constexpr form::Target kInitF = own(0xB4C4, bank_85_B4C4_M0X0);
constexpr form::Target kInitG = own(0xB602, bank_85_B602_M0X0);
constexpr form::Target kInitH = own(0xB781, bank_85_B781_M0X0);

// Init stubs, characters A to H.
template <uint8_t B> uint32_t stub_AEF3(CpuState *c) { return scene::stub<B>(c, 0xAEF3, kInitA); }
template <uint8_t B> uint32_t stub_AEF7(CpuState *c) { return scene::stub<B>(c, 0xAEF7, kInitB); }
template <uint8_t B> uint32_t stub_AEFB(CpuState *c) { return scene::stub<B>(c, 0xAEFB, kInitC); }
template <uint8_t B> uint32_t stub_AEFF(CpuState *c) { return scene::stub<B>(c, 0xAEFF, kInitD); }
template <uint8_t B> uint32_t stub_AF03(CpuState *c) { return scene::stub<B>(c, 0xAF03, kInitE); }
template <uint8_t B> uint32_t stub_AF07(CpuState *c) { return scene::stub<B>(c, 0xAF07, kInitF); }
template <uint8_t B> uint32_t stub_AF0B(CpuState *c) { return scene::stub<B>(c, 0xAF0B, kInitG); }
template <uint8_t B> uint32_t stub_AF0F(CpuState *c) { return scene::stub<B>(c, 0xAF0F, kInitH); }

// Update stubs (character F's, $AF52, stays with the interpreter).
template <uint8_t B> uint32_t stub_AF3E(CpuState *c) { return scene::stub<B>(c, 0xAF3E, own(0xAFA4, bank_85_AFA4_M0X0)); }
template <uint8_t B> uint32_t stub_AF42(CpuState *c) { return scene::stub<B>(c, 0xAF42, own(0xB3A0, bank_85_B3A0_M0X0)); }
template <uint8_t B> uint32_t stub_AF46(CpuState *c) { return scene::stub<B>(c, 0xAF46, own(0xB0D9, bank_85_B0D9_M0X0)); }
template <uint8_t B> uint32_t stub_AF4A(CpuState *c) { return scene::stub<B>(c, 0xAF4A, own(0xB1AC, bank_85_B1AC_M0X0)); }
template <uint8_t B> uint32_t stub_AF4E(CpuState *c) { return scene::stub<B>(c, 0xAF4E, own(0xB290, bank_85_B290_M0X0)); }
template <uint8_t B> uint32_t stub_AF56(CpuState *c) { return scene::stub<B>(c, 0xAF56, own(0xB623, bank_85_B623_M0X0)); }
template <uint8_t B> uint32_t stub_AF5A(CpuState *c) { return scene::stub<B>(c, 0xAF5A, own(0xB7A2, bank_85_B7A2_M0X0)); }

// $BAD0: layout 6; the characters in the order C, D, F, A, B, G, H, E,
// each with its pose word from $18F0 + 2n, packed from sprite 0; then
// sprites 16, 21, 26 and 31 parked below the screen.
template <uint8_t B>
uint32_t place_all_BAD0(CpuState *cpu) {
  static constexpr const form::Target *kOrder[] = {&kInitC, &kInitD, &kInitF, &kInitA,
                                                   &kInitB, &kInitG, &kInitH, &kInitE};
  auto f = Rt<B>::begin(cpu);
  int i;
  FORM_BLOCK(f, 0xBAD0, 37);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0006);                                     // LDX #$0006
  f.stx16(f.abs(kLayout));                             // STX $01A8
  for (i = 0; i < 8; i++) {
    if (i > 0) FORM_STEP(f, 16);
    f.lda16(f.abs((uint16_t)(0x18F0 + 2 * i)));        // LDA $18F0 + 2i
    f.sta16(f.abs(0x0063));                            // STA $0063
    FORM_TRY(f.jsr((uint16_t)(0xBAE2 + 9 * i), *kOrder[i]));  // JSR init
  }
  FORM_BLOCK(f, 0xBB24, 33);
  f.lda16(0xE0F8);                                     // LDA #$E0F8
  f.sta16(f.abs(0x0240));                              // STA $0240     sprite 16
  f.sta16(f.abs(0x0254));                              // STA $0254     sprite 21
  f.sta16(f.abs(0x0268));                              // STA $0268     sprite 26
  f.sta16(f.abs(0x027C));                              // STA $027C     sprite 31
  f.plb();                                             // PLB
  return f.rtl(0xBB34);                                // RTL
}

// ---- Shared routines ----

constexpr uint16_t kThrowSpeed = 0x01A6;
constexpr uint16_t kThrowFrame = 0x01AC;
constexpr uint16_t kThrownPicture = 0x0352;
constexpr uint16_t kEntry90 = 0x0368;
constexpr uint16_t kPictures = 0xB775;

// $B726: the thrown object (sprite 84) moves up and left of the position
// its caller stored by a speed growing $0202 per step; its picture follows
// the table for five steps, then stays $38DE. Sound $49 at clock $0240.
template <uint8_t B>
uint32_t throw_B726(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB726, 9);
  f.lda16(f.dp(scene::kSceneClock));                   // LDA $8E
  f.cmp16(0x0240);                                     // CMP #$0240
  if (f.bne()) goto move;                              // BNE $B734
  FORM_STEP(f, 11);
  f.lda16(scene::kSoundEffect);                        // LDA #$0049
  FORM_TRY(f.jsl(0xB730, scene::kSoundRequest));       // JSL $81:F5A7
move:
  FORM_BLOCK(f, 0xB734, 50);
  f.clc();                                             // CLC
  f.lda16(f.abs(kThrowSpeed));                         // LDA $01A6
  f.adc16(0x0202);                                     // ADC #$0202
  f.sta16(f.abs(kThrowSpeed));                         // STA $01A6
  f.lda16(f.abs(scene::kThrownPosition));              // LDA $0350
  f.sec();                                             // SEC
  f.sbc16(f.abs(kThrowSpeed));                         // SBC $01A6
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  f.lda16(0x38DE);                                     // LDA #$38DE
  f.sta16(f.abs(kThrownPicture));                      // STA $0352
  f.lda16(f.abs(kThrowFrame));                         // LDA $01AC
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.beq()) goto done;                              // BEQ $B774
  FORM_BLOCK(f, 0xB756, 20);
  f.ldx16(f.abs(kThrowFrame));                         // LDX $01AC
  f.lda16(f.abx(kPictures));                           // LDA $B775,X
  f.sta16(f.abs(kThrownPicture));                      // STA $0352
  f.cpx16(0x0000);                                     // CPX #$0000
  if (f.bne()) goto next_frame;                        // BNE $B76E
  FORM_BLOCK(f, 0xB764, 15);
  f.clc();                                             // CLC
  f.lda16(f.abs(kEntry90));                            // LDA $0368
  f.adc16(0x0202);                                     // ADC #$0202
  f.sta16(f.abs(kEntry90));                            // STA $0368
next_frame:
  FORM_BLOCK(f, 0xB76E, 16);
  f.inc16(f.abs(kThrowFrame));                         // INC $01AC
  f.inc16(f.abs(kThrowFrame));                         // INC $01AC
done:
  FORM_BLOCK(f, 0xB774, 6);
  return f.rts(0xB774);                                // RTS
}

// $B4B3: the 26 words of sprites 81-93 := $E0F8.
template <uint8_t B>
uint32_t park_B4B3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB4B3, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0xE0F8);                                     // LDA #$E0F8
  do {
    FORM_BLOCK(f, 0xB4B9, 15);
    f.sta16(f.abx_w(0x0344));                          // STA $0344,X
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(0x0034);                                   // CPX #$0034
  } while (f.bne());                                   // BNE $B4B9
  FORM_BLOCK(f, 0xB4C3, 6);
  return f.rts(0xB4C3);                                // RTS
}

// $A330: the first ten bytes of character A's pose table and the 89 bytes
// before it, as code: a loop of two blocks that only the scheduler ends.
template <uint8_t B>
uint32_t table_code_A330(CpuState *cpu) {
  static constexpr uint32_t kOrs[] = {0xAF0F9E, 0x9B0F8A, 0xAF0F8E, 0x980F97, 0xAF0FA0, 0xAF0F8A, 0x9E0F9C,
                                      0x8E0F99, 0xAD0F9B, 0x8A0F96, 0x920F9B, 0xAF0F98, 0x8A0F94, 0x9D0F9B,
                                      0x8E0FAF, 0x990FA1, 0x9B0F8E, 0xA50F9D, 0xFF0000};
  auto f = Rt<B>::begin(cpu);
  for (;;) {
    FORM_BLOCK(f, 0xA330, 21);
    f.bit16(f.dpx(0xA3));                              // BIT $A3,X
    f.lsr_a16();                                       // LSR A
    f.lda16(f.sr(0x70));                               // LDA $70,S
    f.sta16(f.abx_w(0x3340));                          // STA $3340,X
                                                       // BRA $A2D7
    FORM_BLOCK(f, 0xA2D7, 140);
    for (uint32_t a : kOrs) f.ora16(f.lng(a));         // ORA long
    f.sbc16(f.lngx(0x5A2878));                         // SBC $5A2878,X
    f.dec_a16();                                       // DEC A
    f.sta16(f.indly(0x4C));                            // STA [$4C],Y
    f.ldx16(0xA00E);                                   // LDX #$A00E
    f.asl16(f.abs(0x0EE0));                            // ASL $0EE0
  }
}

}  // namespace

FORM_FUNCTION(85, A330, M0X0, table_code_A330)
FORM_FUNCTION(85, AEF3, M0X0, stub_AEF3)
FORM_FUNCTION(85, AEF7, M0X0, stub_AEF7)
FORM_FUNCTION(85, AEFB, M0X0, stub_AEFB)
FORM_FUNCTION(85, AEFF, M0X0, stub_AEFF)
FORM_FUNCTION(85, AF03, M0X0, stub_AF03)
FORM_FUNCTION(85, AF07, M0X0, stub_AF07)
FORM_FUNCTION(85, AF0B, M0X0, stub_AF0B)
FORM_FUNCTION(85, AF0F, M0X0, stub_AF0F)
FORM_FUNCTION(85, AF3E, M0X0, stub_AF3E)
FORM_FUNCTION(85, AF42, M0X0, stub_AF42)
FORM_FUNCTION(85, AF46, M0X0, stub_AF46)
FORM_FUNCTION(85, AF4A, M0X0, stub_AF4A)
FORM_FUNCTION(85, AF4E, M0X0, stub_AF4E)
FORM_FUNCTION(85, AF56, M0X0, stub_AF56)
FORM_FUNCTION(85, AF5A, M0X0, stub_AF5A)
FORM_FUNCTION(85, AF83, M0X0, init_AF83)
FORM_FUNCTION(85, B0B8, M0X0, init_B0B8)
FORM_FUNCTION(85, B18B, M0X0, init_B18B)
FORM_FUNCTION(85, B26F, M0X0, init_B26F)
FORM_FUNCTION(85, B37F, M0X0, init_B37F)
FORM_FUNCTION(85, B4B3, M0X0, park_B4B3)
FORM_FUNCTION(85, B4C4, M0X0, init_B4C4)
FORM_FUNCTION(85, B602, M0X0, init_B602)
FORM_FUNCTION(85, B726, M0X0, throw_B726)
FORM_FUNCTION(85, B781, M0X0, init_B781)
FORM_FUNCTION(85, BAD0, M0X0, place_all_BAD0)

FORM_ALIAS(85, A330, bank_85_A330_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AEF3, bank_85_AEF3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AEF7, bank_85_AEF7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AEFB, bank_85_AEFB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AEFF, bank_85_AEFF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF03, bank_85_AF03_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF07, bank_85_AF07_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF0B, bank_85_AF0B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF0F, bank_85_AF0F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF3E, bank_85_AF3E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF42, bank_85_AF42_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF46, bank_85_AF46_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF4A, bank_85_AF4A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF4E, bank_85_AF4E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF56, bank_85_AF56_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF5A, bank_85_AF5A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AF83, bank_85_AF83_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B0B8, bank_85_B0B8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B18B, bank_85_B18B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B26F, bank_85_B26F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B37F, bank_85_B37F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B4B3, bank_85_B4B3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B4C4, bank_85_B4C4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B602, bank_85_B602_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B726, bank_85_B726_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B781, bank_85_B781_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BAD0, bank_85_BAD0_M0X0, nullptr, nullptr, nullptr)
