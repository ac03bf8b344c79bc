// Temporary weak stand-ins for the cartridge and joypads, so that units
// built in parallel link before they land. The cartridge replaces this file.
#include "console/cart.h"
#include "console/joypad.h"

// Gives the linker a do-nothing definition for each cartridge and joypad function here, so callers
// resolve without the real units. A weak symbol yields to an ordinary definition of the same name,
// so real code can be linked beside these without a clash. Reads give 0, pointers are null and
// nothing is stored, so a pad value that was set is not read back.
#define W __attribute__((weak))
W Cart *cart_init(Snes *) { return nullptr; }
W void cart_load(Cart *, int, const uint8_t *, uint32_t, uint32_t) {}
W void cart_reset(Cart *) {}
W void cart_free(Cart *) {}
W uint8_t cart_read(Cart *, uint8_t, uint16_t) { return 0; }
W void cart_write(Cart *, uint8_t, uint16_t, uint8_t) {}
W uint8_t cart_readLorom(Cart *, uint8_t, uint16_t) { return 0; }
W uint8_t cart_readHirom(Cart *, uint8_t, uint16_t) { return 0; }
W uint8_t *cart_getRomPtr(Cart *, uint8_t, uint16_t) { return nullptr; }
W void cart_sync_coprocessors(Cart *, uint64_t) {}
W void cart_set_master_clock_source(Cart *, uint64_t *) {}
W void cart_note_cpu_bus(Cart *, uint8_t, uint16_t) {}
W void cart_saveload(Cart *, SaveLoadStream *) {}

W void joypad_reset_state() {}
W void joypad_set_pad(int, uint16_t) {}
W uint16_t joypad_get_pad(int) { return 0; }
W void joypad_set_connected(int, bool) {}
W bool joypad_get_connected(int) { return false; }
W void joypad_set_multitap(int, bool) {}
W bool joypad_get_multitap(int) { return false; }
// Reports two players although no pad counts as connected.
W int joypad_player_count() { return 2; }
W const uint8_t *joypad_state_blob(uint64_t *size) {
  // The size is set to 0 along with the null result, so a caller that copies by size copies
  // nothing.
  if (size) *size = 0;
  return nullptr;
}
W void joypad_saveload(SaveLoadStream *) {}
W void joypad_write_iobit(Snes *, uint8_t) {}
W uint8_t joypad_read_iobit() { return 0; }
W void joypad_write_strobe(Snes *, uint8_t) {}
W uint8_t joypad_read_port(Snes *, int) { return 0; }
W uint8_t joypad_read_serial(Snes *, int) { return 0; }
W void joypad_auto_read(Snes *) {}
W uint8_t joypad_auto_read_reg_addr(Snes *, uint16_t) { return 0; }
W uint8_t joypad_auto_read_reg(uint16_t, bool) { return 0; }
W uint32_t joypad_auto_read_word(uint32_t w) { return w; }
