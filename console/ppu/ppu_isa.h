// Instruction sets the line renderers' hot loops are built for: the
// portable build (SSE2 on x86-64, whatever vector unit the target has
// elsewhere) and, on x86-64 with GCC or Clang, an AVX2 build (with BMI1/2,
// FMA, POPCNT and LZCNT), in which the live compositor draws 16 pixels a
// step and reads its tables with gathers. Both renderers use the AVX2 build
// when the processor has it, chosen once, at the first line drawn; both
// builds give the same pixels.
#pragma once

enum PpuIsa { kPpuIsaPortable = 0, kPpuIsaAvx2 = 1 };

// Whether this build and this processor can draw with `isa`.
bool ppu_isa_supported(PpuIsa isa);
// The instruction set lines are drawn with (chosen now if no line has been
// drawn yet).
PpuIsa ppu_isa();
