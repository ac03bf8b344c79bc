// What the sprite routines add to game/form.h: routine functions under the
// Sub_00AAAA names of the op-list operations and the jump to the next
// operation of an op list.
#pragma once
#include <cstdint>

#include "game/form.h"

// Sub_00AAAA_M0X0 running body<0x00>, and its alias Sub_00AAAA.
#define SPRITE_SUB_FUNCTION(addr, body)                                                       \
  uint32_t Sub_00##addr##_M0X0(CpuState *cpu) {                                               \
    return ::form::run<0x00, 0x##addr>(cpu, "Sub_00" #addr "_M0X0", body<0x00>);             \
  }                                                                                           \
  uint32_t Sub_00##addr(CpuState *cpu) {                                                      \
    return ::form::alias(cpu, "Sub_00" #addr, 0x00##addr, Sub_00##addr##_M0X0, nullptr, nullptr, nullptr); \
  }

namespace sprites {

// JMP ($0000,X) at `site` to the operation whose address is the op-list word
// at X (program bank): the expected operation runs as a tail call of its
// translation, any other word goes to the interpreter.
template <class F>
inline uint32_t next_op(F &f, uint16_t site, const form::Target &expected) {
  const uint16_t next = f.table_word(0x0000);
  if (next == (uint16_t)expected.pc) return f.jump(site, expected);
  return f.jump_interp(site, (uint32_t)F::kBank << 16 | next);
}

}  // namespace sprites
