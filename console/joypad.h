// Joypads and multitap: eight 12-bit pads, serial reading through
// $4016/$4017, the I/O line and the automatic read into $4218-$421F.
#pragma once
#include <cstddef>
#include <cstdint>

struct Snes;
struct SaveLoadStream;

void joypad_reset_state();
void joypad_set_pad(int slot, uint16_t word);
uint16_t joypad_get_pad(int slot);
void joypad_set_connected(int slot, bool connected);
bool joypad_get_connected(int slot);
void joypad_set_multitap(int port, bool on);
bool joypad_get_multitap(int port);
int joypad_player_count();
const uint8_t *joypad_state_blob(uint64_t *size);
void joypad_saveload(SaveLoadStream *s);

void joypad_write_iobit(Snes *snes, uint8_t value);
uint8_t joypad_read_iobit();
void joypad_write_strobe(Snes *snes, uint8_t value);
uint8_t joypad_read_port(Snes *snes, int port);
uint8_t joypad_read_serial(Snes *snes, int port);
void joypad_auto_read(Snes *snes);
uint8_t joypad_auto_read_reg_addr(Snes *snes, uint16_t addr);
uint8_t joypad_auto_read_reg(uint16_t word, bool odd);
uint32_t joypad_auto_read_word(uint32_t word);
