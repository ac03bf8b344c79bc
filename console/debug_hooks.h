// Call points for debugging. They do nothing; a developer sets a breakpoint
// in them or fills them in locally.
#pragma once
#include <cstdint>

// Every byte the console bus stores into work RAM through its decoder:
// 17-bit offset into the 128 KiB, the byte before and the byte written.
// Stores through the bus's page map (runtime/cpu_bus.h), the interpreter's
// own stores among them, pass them by unless kDebugWramHooksInUse is set.
void debug_on_wram_write_byte(uint32_t offset, uint8_t old_value, uint8_t new_value);
// Every word the memory bus of translated code stores into work RAM in one
// piece through its decoder: 17-bit offset of the low byte, the word before
// and the word written.
void debug_on_wram_write_word(uint32_t offset, uint16_t old_value, uint16_t new_value);
// Set where the two hooks are filled in: the page map then sends every
// work-RAM store through the decoder, and so to them.
constexpr bool kDebugWramHooksInUse = false;
