// Joypads and multitap: eight 12-bit pads, serial reading through
// $4016/$4017, the I/O line and the automatic read into $4218-$421F.
// Pad words use the input-word bit order: B, Y, Select, Start, Up, Down,
// Left, Right, A, X, L, R in bits 0-11.
#pragma once
#include <cstddef>
#include <cstdint>

struct Snes;
struct SaveLoadStream;

// The joypad block; these 58 bytes are also its saved block.
struct Joypads {
  uint16_t pad[8];          // current button words of slots 0-7
  uint8_t connected[8];     // slot has a pad
  uint8_t multitap[2];      // multitap on port 1 / port 2
  uint8_t iobit[2];         // WRIO bit 6 (port 1 line) and bit 7 (port 2 line)
  uint16_t latched[8];      // words latched by the strobe or the automatic read
  uint8_t serial_count[4];  // port 1 line high/low, port 2 line high/low
  uint16_t auto_read[4];    // $4218, $421A, $421C, $421E
  uint8_t auto_read_valid;  // an automatic read has happened
  uint8_t reserved;
};
static_assert(sizeof(Joypads) == 58, "the joypad block is 58 bytes");

extern Joypads g_jp;

void joypad_reset_state();
void joypad_set_pad(int slot, uint16_t word);
uint16_t joypad_get_pad(int slot);
void joypad_set_connected(int slot, bool connected);
bool joypad_get_connected(int slot);
void joypad_set_multitap(int port, bool on);
bool joypad_get_multitap(int port);
int joypad_player_count();  // 2, 5 or 8
const uint8_t *joypad_state_blob(uint64_t *size);
void joypad_saveload(SaveLoadStream *s);

void joypad_write_iobit(Snes *snes, uint8_t value);  // $4201
uint8_t joypad_read_iobit();                         // $4213
void joypad_write_strobe(Snes *snes, uint8_t value);  // $4016 write
uint8_t joypad_read_port(Snes *snes, int port);       // $4016/$4017 read, bits 0-1
uint8_t joypad_read_serial(Snes *snes, int port);     // data line 0 only
void joypad_auto_read(Snes *snes);                    // start of line 225
uint8_t joypad_auto_read_reg_addr(Snes *snes, uint16_t addr);  // $4218-$421F
// One byte of the automatic-read form of a pad word (odd: the high byte,
// B in bit 7), and the whole 16-bit form with any higher bits kept.
uint8_t joypad_auto_read_reg(uint16_t word, bool odd);
uint32_t joypad_auto_read_word(uint32_t word);

// The SNES_MULTITAP setting: "off"/"none"/"0", "port1"/"1", "port2"/"2" or
// "both"/"8". An understood value sets both ports and reports the seats on
// standard error; anything else is reported and changes nothing. Returns
// whether the value was understood (an absent or empty value is ignored and
// gives false).
bool joypad_apply_multitap_setting(const char *value);
// Reads SNES_MULTITAP and applies it, on the first call only.
void joypad_configure_multitap_from_env();
