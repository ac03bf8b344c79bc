// Battery RAM (the 2 KiB block at $30:6000-$30:67FF): the block check, the
// mark check and the erase dialog with its two helpers. Routine functions
// and their mode-independent entries; all M0X0.
//
// Block layout as these routines see it: $6002 the checksum (sum of the 766
// words $6004-$65FE, mod $10000), $6006 the marker $1234 of a valid block,
// $67F0 the mark check word (word $67F2 + word $67F4) over the four mark
// bytes $67F2-$67F5 of the BG1-only screen.
#pragma once
#include <cstdint>

struct CpuState;

namespace save_ram {
constexpr uint32_t kBlock = 0x306000;
constexpr uint32_t kChecksum = 0x306002;
constexpr uint32_t kMarker = 0x306006;
constexpr uint16_t kValidMarker = 0x1234;
constexpr uint32_t kMarkCheck = 0x3067F0;
constexpr uint32_t kMarks = 0x3067F2;
constexpr uint16_t kBlockBytes = 0x0800;
}  // namespace save_ram

// $84:E8B9, far: carry clear when the checksum and the marker hold.
uint32_t bank_84_E8B9_M0X0(CpuState *cpu);
// $84:FCF1, far: clears $67F0-$67F5 when the mark check word is off.
uint32_t bank_84_FCF1_M0X0(CpuState *cpu);
// $xx:FD25, far: one step of the erase dialog (state in dp $7B).
uint32_t bank_04_FD25_M0X0(CpuState *cpu);
uint32_t bank_84_FD25_M0X0(CpuState *cpu);
// $xx:FDC5, near: hides the dialog's sprites, state 0, then the flag fix.
uint32_t bank_04_FDC5_M0X0(CpuState *cpu);
uint32_t bank_84_FDC5_M0X0(CpuState *cpu);
// $xx:FDD7, near: clears bits 1-2 of dp $85 when bit 2 is set and bit 1 clear.
uint32_t bank_04_FDD7_M0X0(CpuState *cpu);
uint32_t bank_84_FDD7_M0X0(CpuState *cpu);

uint32_t bank_84_E8B9(CpuState *cpu);
uint32_t bank_84_FCF1(CpuState *cpu);
uint32_t bank_04_FD25(CpuState *cpu);
uint32_t bank_84_FD25(CpuState *cpu);
uint32_t bank_04_FDC5(CpuState *cpu);
uint32_t bank_84_FDC5(CpuState *cpu);
uint32_t bank_04_FDD7(CpuState *cpu);
uint32_t bank_84_FDD7(CpuState *cpu);
