// Interpreter bridge: runs untranslated ROM code on the shared CPU state
// and hands calls over to translated routines.
#pragma once
#include <cstdint>

// Non-zero while the interpreter itself drives the audio unit (its audio
// flush); the console bus then leaves the catch-up to it.
extern uint8_t g_interp_apu_driving;
