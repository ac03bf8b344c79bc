// 65816 interpreter: executes one instruction per call over bus callbacks
// that the owner installs (the interpreter bridge for the game CPU, the SA-1
// for its own processor). It counts CPU cycles per step and nothing else:
// memory speed, interrupt delivery policy and deadlines are the owner's.
//
// The record and its block are interp816.cpp's; the run step and the
// dispatch interp816_exec.cpp's; the instructions are executed in a file
// per group (see interp816_internal.h).
#pragma once
#include <cstdint>

struct SaveLoadStream;

// Byte read of a 24-bit address.
typedef uint8_t (*Interp816Read)(void *owner, uint32_t adr);
// Byte write of a 24-bit address.
typedef void (*Interp816Write)(void *owner, uint32_t adr, uint8_t val);
// Offers a 16-bit read as one access; false = declined (two byte reads follow).
typedef bool (*Interp816ReadWord)(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t *out);
// Offers a 16-bit write as one access; high_first is 1 for read-modify-write
// instructions and 0 for stores; false = declined (two byte writes follow).
typedef bool (*Interp816WriteWord)(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t val, int high_first);

// Pages of plain memory the interpreter reads and writes itself, without
// the owner's callbacks: the 24-bit space in 2048 pages of 8 KiB. A page
// whose pointer is null goes through the callbacks. `clocks` is what one
// access to the page costs the owner (the interpreter only adds them up,
// see direct_tally). The owner's word callbacks must decline every access
// whose low byte lies on a direct page: the interpreter then reads or
// writes such a word itself, byte by byte, the way the callbacks would.
//
// A page may instead be watched: plain memory whose reads the owner wants
// to know of (they tell it that a polled location changed). The
// interpreter reads such a page itself all the same, where `read` has no
// pointer for it, and notes every byte read in the owner's record `watch`:
// *reads grows by 1, and the byte's slot, one of 64 indexed by
// ((a >> 8) ^ bank ^ a) & 63 over its bank and 16-bit address a, is
// compared with 1 << 40 | address << 8 | value (24-bit address); when it
// holds anything else, *changes grows by 1 and the slot takes that value.
// The word callbacks are never offered a word whose low byte lies on a
// watched page either.
//
// A page may also be a small one: plain memory smaller than a page that
// repeats across it (battery RAM of a few KiB in its 8 KiB window), whose
// byte at address a is small_read[page][a & small_mask] (small_write for
// stores), one mask for every small page. The interpreter reaches such a
// page itself where `read` or `write` has no pointer for it, at the cost
// of its clocks like a direct one, after its direct pages, as the rare
// case; a word whose low byte lies on a small page is two byte accesses,
// never offered to the word callbacks.
enum { kInterp816PageShift = 13, kInterp816Pages = 2048 };
constexpr uint32_t kInterp816PageMask = (1u << kInterp816PageShift) - 1;
struct Interp816Watch {
  uint64_t *reads;
  uint64_t *changes;
  uint64_t *slots;  // 64
};
struct Interp816Map {
  const uint8_t *read[kInterp816Pages];
  uint8_t *write[kInterp816Pages];
  uint8_t clocks[kInterp816Pages];
  const uint8_t *watched[kInterp816Pages];
  Interp816Watch *watch;  // needed only with watched pages
  const uint8_t *small_read[kInterp816Pages];
  uint8_t *small_write[kInterp816Pages];
  uint16_t small_mask;
};
// Every page through the callbacks; what a record without a map of its own
// uses (the run step points a null `map` here; interp816_exec.cpp).
extern const Interp816Map kInterp816NoDirectPages;

struct InterpCpu {
  void *owner;
  Interp816Read read;
  Interp816Write write;
  Interp816ReadWord read_word;    // optional
  Interp816WriteWord write_word;  // optional
  // Direct pages (see Interp816Map); null stands for kInterp816NoDirectPages.
  const Interp816Map *map;
  // The owner's open-bus byte, kept up to date for direct accesses: the
  // step holds the last one's byte and passes it on before it calls the
  // owner back and at the end. Needed only with a map that has direct pages.
  uint8_t *open_bus;
  uint16_t bus_latch;  // unused (the step's latch is its own); left at 0
  // What direct accesses cost, added up for the owner, which clears it once
  // charged: accesses x 65536 + the clocks of their pages. direct_writes
  // counts the stores among them. Both are brought up to date before each
  // callback and at the end of the step.
  uint32_t direct_tally;
  uint32_t direct_writes;
  uint16_t a, x, y;
  uint16_t s;
  uint16_t pc;
  uint16_t d;
  uint8_t pb;
  uint8_t db;
  uint8_t c, z, v, n, i, dflag, xflag, m;
  uint8_t e;
  uint8_t irq_wanted;
  uint8_t nmi_wanted;
  uint8_t waiting;
  uint8_t stopped;
  uint8_t brk_hook_enabled;  // 1: BRK only consumes its opcode byte
  uint8_t cycles;            // CPU cycles of the step in progress
};

// Lifecycle (interp816.cpp).
InterpCpu *interp816_init(void *owner, Interp816Read read, Interp816Write write);
void interp816_free(InterpCpu *cpu);
void interp816_reset(InterpCpu *cpu);
void interp816_set_brk_hook_enabled(InterpCpu *cpu, int enabled);

// ---- The run step (interp816_exec.cpp) ----

// One step: an interrupt entry, a halted/waiting step or one instruction.
// Returns the step's CPU cycles, at least 1.
int interp816_runOpcode(InterpCpu *cpu);

// The same step for an owner that has already read the opcode at PB:PC off
// one of the map's direct pages: `opcode` is that byte and `clocks` the
// page's clocks. The step is interp816_runOpcode's, without the opcode's
// second read and the page look-up.
int interp816_runFetchedOpcode(InterpCpu *cpu, uint8_t opcode, uint8_t clocks);

// The steps behind interp816_runFetchedOpcode, one per opcode, for an owner
// that runs many in a row: steps[opcode](cpu, pc + 1, clocks) is
// interp816_runFetchedOpcode(cpu, opcode, clocks) for a processor whose
// request lines and halt states are all clear (interp816_step_is_plain).
// Null while the profiling switches are on: every step then goes through
// interp816_runOpcode or interp816_runFetchedOpcode.
typedef int (*Interp816FetchedStep)(InterpCpu *cpu, uint16_t pc, uint32_t clocks);
const Interp816FetchedStep *interp816_fetched_steps();
inline bool interp816_step_is_plain(const InterpCpu *cpu) {
  return (cpu->irq_wanted | cpu->nmi_wanted | cpu->waiting | cpu->stopped) == 0;
}

// Totals over every processor: instructions executed and their cycles
// (interrupt entries and halted or waiting steps are not counted).
uint64_t interp816_cycles_total();
uint64_t interp816_insns_total();

// Print (to standard error) and clear the PC samples / opcode histogram.
void interp816_perf_dump();
void interp816_opcode_hist_dump();

// The module's state back to that of a program just started: the totals,
// the profiling tables and the profiling switches, read again on the next
// step. None of it is a processor's state (no snapshot holds any of it).
void interp816_exec_reset();

// ---- Flags and the save block ----

// P packed from the flag bytes (bit 4 = xflag, bit 5 = m; e is never in P)
// (interp816_exec.cpp).
uint8_t interp816_getFlags(const InterpCpu *cpu);
// Unpacks P and applies the width rules (emulation forces m = xflag = 1,
// S into page $01 and clears the index high bytes) (interp816.cpp).
void interp816_setFlags(InterpCpu *cpu, uint8_t p);

// The 28-byte save block, in the stream's direction (interp816.cpp).
void interp816_saveload(InterpCpu *cpu, SaveLoadStream *s);

// ---- Interrupt entry (interp816_control.cpp) ----

// Pushes PB, PC and P, then jumps through the native IRQ or NMI vector (in
// emulation mode too).
enum Interp816Interrupt { kInterp816Irq = 0, kInterp816Nmi = 1 };
void interp816_doInterrupt(InterpCpu *cpu, Interp816Interrupt kind);

// ---- Instruction execution ----

// Base cycle count per opcode, stored in `cycles` before execution. In the
// header so that each instruction's step (a file per instruction group)
// compiles its own count as a constant.
inline constexpr uint32_t cyclesPerOpcode[256] = {
    7, 6, 7, 4, 5, 3, 5, 6, 3, 2, 2, 4, 6, 4, 6, 5,  // 0x
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 2, 2, 6, 4, 7, 5,  // 1x
    6, 6, 8, 4, 3, 3, 5, 6, 4, 2, 2, 5, 4, 4, 6, 5,  // 2x
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 2, 2, 4, 4, 7, 5,  // 3x
    6, 6, 2, 4, 7, 3, 5, 6, 3, 2, 2, 3, 3, 4, 6, 5,  // 4x
    2, 5, 5, 7, 7, 4, 6, 6, 2, 4, 3, 2, 4, 4, 7, 5,  // 5x
    6, 6, 6, 4, 3, 3, 5, 6, 4, 2, 2, 6, 5, 4, 6, 5,  // 6x
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 4, 2, 6, 4, 7, 5,  // 7x
    3, 6, 4, 4, 3, 3, 3, 6, 2, 2, 2, 3, 4, 4, 4, 5,  // 8x
    2, 6, 5, 7, 4, 4, 4, 6, 2, 5, 2, 2, 4, 5, 5, 5,  // 9x
    2, 6, 2, 4, 3, 3, 3, 6, 2, 2, 2, 4, 4, 4, 4, 5,  // Ax
    2, 5, 5, 7, 4, 4, 4, 6, 2, 4, 2, 2, 4, 4, 4, 5,  // Bx
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // Cx
    2, 5, 5, 7, 6, 4, 6, 6, 2, 4, 3, 3, 6, 4, 7, 5,  // Dx
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // Ex
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 4, 2, 8, 4, 7, 5,  // Fx
};

// Executes `opcode`, with `pc` already past the opcode byte
// (interp816_exec.cpp, through the file of the opcode's group).
void interp816_doOpcode(InterpCpu *cpu, uint8_t opcode);
