// Game asset loading: the packed-data unpacker of bank $84, the work-RAM
// fills and fixed block unpacks of bank $81 (with their bank-$01 twins), and
// the fixed graphics loaders of banks $01 and $81. Routine functions and
// their aliases; every routine here is translated for M = 0, X = 0 only.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Unpacker (bank $84 only) ----
// Entries, far call: A low byte = source bank, Y = source offset, X =
// destination offset in the output bank; D = 0.
uint32_t bank_84_DF38_M0X0(CpuState *cpu);  // output bank $7E
uint32_t bank_84_E09E_M0X0(CpuState *cpu);  // output bank $7F
// Inner routines, near call: dp $0E = destination, dp $10 = source, DB =
// source bank.
uint32_t bank_84_DF48_M0X0(CpuState *cpu);  // output bank $7E
uint32_t bank_84_E0AE_M0X0(CpuState *cpu);  // output bank $7F
uint32_t bank_84_DF38(CpuState *cpu);
uint32_t bank_84_E09E(CpuState *cpu);
uint32_t bank_84_DF48(CpuState *cpu);
uint32_t bank_84_E0AE(CpuState *cpu);

// ---- Work-RAM fills (bank $81 only), far call: A bit 0 = bank $7E/$7F,
// X = first address, Y = byte count (0: 65536) ----
uint32_t bank_81_F60A_M0X0(CpuState *cpu);  // fill with the byte at $81:F637
uint32_t bank_81_F5F8_M0X0(CpuState *cpu);  // unless $0E50: fill with $81:F636
uint32_t bank_81_F60A(CpuState *cpu);
uint32_t bank_81_F5F8(CpuState *cpu);

// ---- Fixed block unpacks (near call; $E584/$E592 for banks $01 and $81) ----
uint32_t bank_01_E584_M0X0(CpuState *cpu);  // $C4:0594 into $7F:8000
uint32_t bank_81_E584_M0X0(CpuState *cpu);
uint32_t bank_01_E592_M0X0(CpuState *cpu);  // $C7:0000 into $7F:4400
uint32_t bank_81_E592_M0X0(CpuState *cpu);
uint32_t bank_81_E5A0_M0X0(CpuState *cpu);  // 2bpp $7F:4400 -> 4bpp $7F:A000
uint32_t bank_81_E576_M0X0(CpuState *cpu);  // far call: $E592, $E5A0, $E584
uint32_t bank_01_E584(CpuState *cpu);
uint32_t bank_81_E584(CpuState *cpu);
uint32_t bank_01_E592(CpuState *cpu);
uint32_t bank_81_E592(CpuState *cpu);
uint32_t bank_81_E5A0(CpuState *cpu);
uint32_t bank_81_E576(CpuState *cpu);

// ---- Fixed graphics loaders (near call; banks $01 and $81, $E933 bank $01
// only) ----
uint32_t bank_01_E856_M0X0(CpuState *cpu);  // VMAIN, $C1:0000 into $7F:C000
uint32_t bank_81_E856_M0X0(CpuState *cpu);
uint32_t bank_01_E86A_M0X0(CpuState *cpu);  // $E856, then seven (or five) transfers
uint32_t bank_81_E86A_M0X0(CpuState *cpu);
uint32_t bank_01_E933_M0X0(CpuState *cpu);  // $E856, then VRAM $5060 and $5160
uint32_t bank_01_E9E5_M0X0(CpuState *cpu);  // $E9F0, then $EA70
uint32_t bank_81_E9E5_M0X0(CpuState *cpu);
uint32_t bank_01_E9F0_M0X0(CpuState *cpu);  // unless $0E50: two blocks to VRAM
uint32_t bank_81_E9F0_M0X0(CpuState *cpu);
uint32_t bank_01_EA70_M0X0(CpuState *cpu);  // $C3:0000 to VRAM, three blocks left in $7F
uint32_t bank_81_EA70_M0X0(CpuState *cpu);
uint32_t bank_01_E856(CpuState *cpu);
uint32_t bank_81_E856(CpuState *cpu);
uint32_t bank_01_E86A(CpuState *cpu);
uint32_t bank_81_E86A(CpuState *cpu);
uint32_t bank_01_E933(CpuState *cpu);
uint32_t bank_01_E9E5(CpuState *cpu);
uint32_t bank_81_E9E5(CpuState *cpu);
uint32_t bank_01_E9F0(CpuState *cpu);
uint32_t bank_81_E9F0(CpuState *cpu);
uint32_t bank_01_EA70(CpuState *cpu);
uint32_t bank_81_EA70(CpuState *cpu);
