// Race set-up (banks $01 and $81 alike, 16-bit A and index registers
// only): the racer slot records at $1000-$17FF and the routines that place
// and seed them, give them their table words and characters, lay down the
// race order, expand the parameter tables of slots 0 and 1, and the two
// drivers that run a race's set-up. Routine functions and their aliases.
#pragma once
#include <cstdint>

#include "runtime/cpu_state.h"

struct CpuState;

// ---- Racer slot record ----
// Eight 256-byte records, slot n at $1000 + $100 x n, reached with the slot
// address in an index register (direct page 0, so direct-page and absolute
// indexed forms reach the same bytes). The fields these routines touch.
namespace racer_record {
constexpr uint16_t kFirstSlot = 0x1000;
constexpr uint16_t kSlotSize = 0x0100;
constexpr uint16_t kEndOfSlots = 0x1800;
constexpr uint16_t kTableWord = 0x14;      // per-slot OR per-character ROM word
constexpr uint16_t kState = 0x10;          // $8040 placed, 0 not placed
constexpr uint16_t kCharacter = 0x12;      // even; a byte offset into per-character tables
constexpr uint16_t kPositionX = 0x18;      // map units, 16 to a region-grid cell
constexpr uint16_t kPositionY = 0x1C;
constexpr uint16_t kImage = 0x30;          // first image word
constexpr uint16_t kImage2 = 0x36;         // second image word
constexpr uint16_t kBaseB4 = 0xB4;         // slots 0 and 1: from $01:8000 by character
constexpr uint16_t kVram = 0xB6;           // first image set's VRAM word address
constexpr uint16_t kVram2 = 0xB8;          // +$B6 + $1000
constexpr uint16_t kImageTaken = 0xBA;     // first image word last uploaded
constexpr uint16_t kImage2Taken = 0xBC;
constexpr uint16_t kRegionC0 = 0xC0;       // $7F00 | region-grid byte (also +$DC, +$F8)
constexpr uint16_t kFlagsE2 = 0xE2;        // only bit 14 survives seeding
constexpr uint16_t kOrderOffset = 0xE6;    // 2 x the slot's race-order position
constexpr uint16_t kClearedF0 = 0xF0;
constexpr uint16_t kF6 = 0xF6;             // $FFFF after seeding
}  // namespace racer_record

// Words of low work RAM the set-up lays down.
constexpr uint16_t kRaceOrderTable = 0x010E;      // eight slot addresses, then the word $011E
constexpr uint16_t kRaceOrderCopy = 0x0F70;       // its copy (racer assignment only)
constexpr uint16_t kSlot0ParamBlock = 0x0710;     // 88 bytes each
constexpr uint16_t kSlot1ParamBlock = 0x0768;
constexpr uint16_t kSetupVariantTable = 0x0690;   // 64 words

// ---- Slot placement and seeding (near calls) ----
uint32_t bank_01_EDCF_M0X0(CpuState *cpu);  // state word of slots 2-7 := 0
uint32_t bank_81_EDCF_M0X0(CpuState *cpu);
uint32_t bank_01_EDE0_M0X0(CpuState *cpu);  // A = slot, Y = order offset: placed and seeded
uint32_t bank_81_EDE0_M0X0(CpuState *cpu);
uint32_t bank_01_F0C5_M0X0(CpuState *cpu);  // X = slot: per-race fields, region-grid words
uint32_t bank_81_F0C5_M0X0(CpuState *cpu);
uint32_t bank_01_EDCF(CpuState *cpu);
uint32_t bank_81_EDCF(CpuState *cpu);
uint32_t bank_01_EDE0(CpuState *cpu);
uint32_t bank_81_EDE0(CpuState *cpu);
uint32_t bank_01_F0C5(CpuState *cpu);
uint32_t bank_81_F0C5(CpuState *cpu);

// ---- Table words and the slot 1 preset (near calls) ----
uint32_t bank_01_EFB9_M0X0(CpuState *cpu);  // +$B6, +$B8, +$14 of all eight slots
uint32_t bank_81_EFB9_M0X0(CpuState *cpu);
uint32_t bank_01_F148_M0X0(CpuState *cpu);  // $11A4, $11A2, $112A := $8000
uint32_t bank_81_F148_M0X0(CpuState *cpu);
uint32_t bank_01_EFB9(CpuState *cpu);
uint32_t bank_81_EFB9(CpuState *cpu);
uint32_t bank_01_F148(CpuState *cpu);
uint32_t bank_81_F148(CpuState *cpu);

// ---- Racer assignment and race order (near calls) ----
uint32_t bank_01_EE28_M0X0(CpuState *cpu);  // characters of slots 2-7, the race order
uint32_t bank_81_EE28_M0X0(CpuState *cpu);
uint32_t bank_01_EE78_M0X0(CpuState *cpu);  // game type 2: slot 1 partners slot 0
uint32_t bank_81_EE78_M0X0(CpuState *cpu);
uint32_t bank_01_EE82_M0X0(CpuState *cpu);  // game type 4: slot 0 partners slot 1
uint32_t bank_81_EE82_M0X0(CpuState *cpu);
uint32_t bank_01_EE8C_M0X0(CpuState *cpu);  // game type 0: the row of slot 1's character
uint32_t bank_81_EE8C_M0X0(CpuState *cpu);
uint32_t bank_01_EE8F_M0X0(CpuState *cpu);  // A = character: Y = 8 x A, A = its partner
uint32_t bank_81_EE8F_M0X0(CpuState *cpu);
uint32_t bank_01_EE28(CpuState *cpu);
uint32_t bank_81_EE28(CpuState *cpu);
uint32_t bank_01_EE78(CpuState *cpu);
uint32_t bank_81_EE78(CpuState *cpu);
uint32_t bank_01_EE82(CpuState *cpu);
uint32_t bank_81_EE82(CpuState *cpu);
uint32_t bank_01_EE8C(CpuState *cpu);
uint32_t bank_81_EE8C(CpuState *cpu);
uint32_t bank_01_EE8F(CpuState *cpu);
uint32_t bank_81_EE8F(CpuState *cpu);

// ---- Parameter tables of slots 0 and 1 (near calls) ----
uint32_t bank_01_EDF2_M0X0(CpuState *cpu);  // both slot blocks, $0E20-$0E2B, $0154/$0156
uint32_t bank_81_EDF2_M0X0(CpuState *cpu);
uint32_t bank_01_F01F_M0X0(CpuState *cpu);  // A = block, X = slot: one block and +$B4
uint32_t bank_81_F01F_M0X0(CpuState *cpu);
uint32_t bank_01_EFFF_M0X0(CpuState *cpu);  // A x 1.5 when $30 >= 4
uint32_t bank_81_EFFF_M0X0(CpuState *cpu);
uint32_t bank_01_F011_M0X0(CpuState *cpu);  // A + $30 when $30 >= 4
uint32_t bank_81_F011_M0X0(CpuState *cpu);
uint32_t bank_01_FEB6_M0X0(CpuState *cpu);  // $0690-$070F from the list chosen by $30
uint32_t bank_81_FEB6_M0X0(CpuState *cpu);
uint32_t bank_81_F098_M0X0(CpuState *cpu);  // the record loop of $F01F from inside a row
uint32_t bank_01_EDF2(CpuState *cpu);
uint32_t bank_81_EDF2(CpuState *cpu);
uint32_t bank_01_F01F(CpuState *cpu);
uint32_t bank_81_F01F(CpuState *cpu);
uint32_t bank_01_EFFF(CpuState *cpu);
uint32_t bank_81_EFFF(CpuState *cpu);
uint32_t bank_01_F011(CpuState *cpu);
uint32_t bank_81_F011(CpuState *cpu);
uint32_t bank_01_FEB6(CpuState *cpu);
uint32_t bank_81_FEB6(CpuState *cpu);
uint32_t bank_81_F098(CpuState *cpu);

// ---- Race set-up drivers (near calls) ----
uint32_t bank_01_EC95_M0X0(CpuState *cpu);  // one or two racers by the game type $2E
uint32_t bank_81_EC95_M0X0(CpuState *cpu);
uint32_t bank_01_ECDD_M0X0(CpuState *cpu);  // slots 0 and 1
uint32_t bank_81_ECDD_M0X0(CpuState *cpu);
uint32_t bank_01_EC95(CpuState *cpu);
uint32_t bank_81_EC95(CpuState *cpu);
uint32_t bank_01_ECDD(CpuState *cpu);
uint32_t bank_81_ECDD(CpuState *cpu);

// Instructions that run on after a call or a loop's last pass where the
// interpreter never resumes (no block start of the routine's): their time
// is charged like a block's, without a deadline test.
template <typename F>
inline void race_setup_run_on(F &f, uint32_t cycles) {
  cpu_charge_block(f.cpu, F::kBank, cycles);
}
