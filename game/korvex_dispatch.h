// The dispatch table: every translated routine by 24-bit SNES address, with
// one routine function per register-width mode. Rows are sorted ascending
// by address, without duplicates; a row without any function marks an
// entry point that stays with the interpreter.
#pragma once
#include <cstdint>

struct CpuState;

// A translated routine function; returns the result of the return contract
// (runtime/korvex_stack.h).
typedef uint32_t (*KorvexRoutine)(CpuState *cpu);

struct DispatchEntry {
  uint32_t pc;  // bank << 16 | address
  uint32_t reserved0;
  // Indexed by (M << 1) | X: [0] M0X0, [1] M0X1, [2] M1X0, [3] M1X1.
  KorvexRoutine body[4];
  uint8_t inline_arg_bytes;  // in-line argument bytes after a call
  uint8_t reserved1[7];
};
static_assert(sizeof(DispatchEntry) == 48, "one dispatch row is 48 bytes");

extern const DispatchEntry g_dispatch_table[];
extern const uint32_t g_dispatch_table_count;
