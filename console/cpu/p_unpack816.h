// Unpacking of a 65816 P byte into a processor record that keeps one byte
// per flag (n v m xflag dflag i z c) beside e, s, x and y: the console's Cpu
// and the interpreter's InterpCpu.
#pragma once
#include <cstdint>

// Sets the flag bytes from p, then applies the width rules: emulation mode
// keeps m and xflag set, S in page $01 and the index high bytes clear; in
// native mode a set X flag clears the index high bytes.
template <typename Record>
inline void p816_unpack(Record *cpu, uint8_t p) {
  cpu->n = p >> 7 & 1;
  cpu->v = p >> 6 & 1;
  cpu->m = p >> 5 & 1;
  cpu->xflag = p >> 4 & 1;
  cpu->dflag = p >> 3 & 1;
  cpu->i = p >> 2 & 1;
  cpu->z = p >> 1 & 1;
  cpu->c = p & 1;
  if (cpu->e) {
    cpu->s = (uint16_t)(0x0100 | (cpu->s & 0xFF));
    cpu->m = cpu->xflag = 1;
    cpu->x &= 0xFF;
    cpu->y &= 0xFF;
  } else if (p & 0x10) {
    cpu->x &= 0xFF;
    cpu->y &= 0xFF;
  }
}
