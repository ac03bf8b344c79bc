// The audio unit's SPC700 processor: registers, one-instruction stepping
// with the published cycle counts, and its save block. Every memory access
// goes through the audio unit's bus, so I/O registers see each read.
#pragma once
#include <cstdint>

struct Apu;
struct SaveLoadStream;

struct Spc {
  Apu *apu;
  uint8_t a, x, y, sp;
  uint16_t pc;
  bool c, z, v, n, i, h, p, b;
  bool stopped;  // SLEEP or STOP executed; only spc_reset resumes
  uint8_t op_cycles;
};

// Base cycles of each opcode; conditional branches hold the not-taken count.
// In its own namespace: the 65816 interpreter has a table of the same name.
namespace spc700 {
extern const uint32_t cyclesPerOpcode[256];
}

// ---- The processor, its flags and its save block (spc.cpp) ----

Spc *spc_init(Apu *apu);
void spc_free(Spc *spc);
void spc_reset(Spc *spc);
// Executes one instruction and returns its cycle count (1 while stopped).
int spc_runOpcode(Spc *spc);
// Executes an opcode already fetched from pc - 1; taken branches add their
// extra cycles to op_cycles.
void spc_doOpcode(Spc *spc, uint8_t opcode);
// Memory-to-memory add and subtract with carry: dst + src (+ C), flags set,
// result returned for the caller to store.
uint8_t spc_adcm(Spc *spc, uint8_t dst, uint8_t src);
uint8_t spc_sbcm(Spc *spc, uint8_t dst, uint8_t src);
void spc_saveload(Spc *spc, SaveLoadStream *s);
// Whether every instruction is being recorded (QUELLFORGE_SPC_TRACE), or
// the switch has not been read yet.
bool spc_traced();
// PSW byte: N V P B H I Z C from bit 7 down.
uint8_t spc_getFlags(const Spc *spc);
void spc_setFlags(Spc *spc, uint8_t psw);

// ---- Over a plain memory (spc_flat.cpp) ----

// The same processor over a plain 64 KiB memory with no I/O registers and
// no boot ROM (for running SPC700 code on its own). Returns the cycles.
int spc_runOpcodeFlat(Spc *spc, uint8_t *mem);
