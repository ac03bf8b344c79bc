/*
 * Holds the button words of eight slots in one global block and serves them bit by bit through the
 * two ports or as whole words filled by the automatic read. Both ways start at latch_all, which
 * copies the current words to a latched set; with the strobe off, port reads walk that set with
 * their own counters, so a button change after the latch does not show. With no multitap on, the
 * words come from the console's input_pad, otherwise from joypad_set_pad. The multitap switches
 * decide which slots lie behind each port.
 */
#include "console/joypad.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/saveload.h"
#include "console/snes/snes.h"

Joypads g_jp;

// The block is saved as raw memory, so moving a field would make existing saved blocks load into
// the wrong places.
static_assert(offsetof(Joypads, connected) == 16 && offsetof(Joypads, multitap) == 24 &&
                  offsetof(Joypads, iobit) == 26 && offsetof(Joypads, latched) == 28 &&
                  offsetof(Joypads, serial_count) == 44 && offsetof(Joypads, auto_read) == 48 &&
                  offsetof(Joypads, auto_read_valid) == 56,
              "saved joypad block layout");

namespace {

bool any_multitap() { return g_jp.multitap[0] || g_jp.multitap[1]; }

// A multitap turns one seat into four: none gives 2 slots, one gives 4 + 1 = 5, two give 8. This
// overwrites flags set through joypad_set_connected.
void update_connected() {
  int taps = (g_jp.multitap[0] ? 1 : 0) + (g_jp.multitap[1] ? 1 : 0);
  int slots = taps == 0 ? 2 : taps == 1 ? 5 : 8;
  for (int i = 0; i < 8; i++) g_jp.connected[i] = i < slots;
}

// Input bit 0 goes to bit 15: B (0x0001) becomes 0x8000 and R (0x0800) becomes 0x0010. A 12-bit
// pad word therefore leaves the low four bits clear.
uint16_t reverse16(uint16_t w) {
  uint16_t r = 0;
  for (int i = 0; i < 16; i++)
    if (w & (1u << i)) r |= (uint16_t)(0x8000u >> i);
  return r;
}

uint8_t reverse8(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; i++)
    if (b & (1u << i)) r |= (uint8_t)(0x80u >> i);
  return r;
}

// Slot behind a port that has no multitap.
int plain_slot(int port) { return port == 0 ? 0 : g_jp.multitap[0] ? 4 : 1; }

// The pair of slots behind a multitap port for its I/O line state.
void tap_pair(int port, bool line_high, int *first, int *second) {
  // Slots are numbered through port 1 first. With both multitaps, port 2 has slots 4-7; with only
  // its own, slot 0 is the plain pad of port 1 and port 2 has 1-4.
  int base;
  if (port == 0)
    base = line_high ? 0 : 2;
  else if (g_jp.multitap[0])
    base = line_high ? 4 : 6;
  else
    base = line_high ? 1 : 3;
  *first = base;
  *second = base + 1;
}

void latch_all(Snes *snes) {
  // Without a multitap the console's input words replace slots 0 and 1 here, so words set by
  // joypad_set_pad for them are lost at the latch.
  if (!any_multitap() && snes) {
    g_jp.pad[0] = snes->input_pad[0] & 0xFFF;
    g_jp.pad[1] = snes->input_pad[1] & 0xFFF;
  }
  memcpy(g_jp.latched, g_jp.pad, sizeof(g_jp.latched));
  memset(g_jp.serial_count, 0, sizeof(g_jp.serial_count));
  if (snes) {
    snes->serial_shift[0] = g_jp.latched[0];
    snes->serial_shift[1] = g_jp.latched[1];
  }
}

void advance(uint8_t *n) {
  // Stops at 255, since wrapping to 0 would play the latched word out again.
  if (*n < 255) (*n)++;
}

}  // namespace

void joypad_reset_state() {
  // The multitap switches are settings and survive the reset; the connected flags are then worked
  // out from them again.
  uint8_t taps[2] = {g_jp.multitap[0], g_jp.multitap[1]};
  memset(&g_jp, 0, sizeof(g_jp));
  g_jp.multitap[0] = taps[0];
  g_jp.multitap[1] = taps[1];
  update_connected();
}

void joypad_set_pad(int slot, uint16_t word) {
  if (slot >= 0 && slot < 8) g_jp.pad[slot] = word & 0xFFF;
}

uint16_t joypad_get_pad(int slot) { return slot >= 0 && slot < 8 ? g_jp.pad[slot] : 0; }

void joypad_set_connected(int slot, bool connected) {
  if (slot >= 0 && slot < 8) g_jp.connected[slot] = connected;
}

bool joypad_get_connected(int slot) { return slot >= 0 && slot < 8 && g_jp.connected[slot]; }

void joypad_set_multitap(int port, bool on) {
  if (port < 0 || port > 1) return;
  // An unchanged switch returns here, which keeps connected flags that were set one by one.
  if ((g_jp.multitap[port] != 0) == on) return;
  g_jp.multitap[port] = on;
  update_connected();
}

bool joypad_get_multitap(int port) { return port >= 0 && port <= 1 && g_jp.multitap[port]; }

int joypad_player_count() {
  int taps = (g_jp.multitap[0] ? 1 : 0) + (g_jp.multitap[1] ? 1 : 0);
  return taps == 0 ? 2 : taps == 1 ? 5 : 8;
}

const uint8_t *joypad_state_blob(uint64_t *size) {
  if (size) *size = sizeof(g_jp);
  return reinterpret_cast<const uint8_t *>(&g_jp);
}

void joypad_saveload(SaveLoadStream *s) {
  if (s) sl_transfer(s, &g_jp, sizeof(g_jp));
}

void joypad_write_iobit(Snes *, uint8_t value) {
  g_jp.iobit[0] = (value >> 6) & 1;
  g_jp.iobit[1] = (value >> 7) & 1;
}

uint8_t joypad_read_iobit() { return (uint8_t)((g_jp.iobit[1] ? 0x80 : 0) | (g_jp.iobit[0] ? 0x40 : 0)); }

void joypad_write_strobe(Snes *snes, uint8_t value) {
  if (!snes) return;
  // Latches on a write of 1 and also on the write of 0 that ends it, so the words read afterwards
  // are those at the strobe's fall. A 0 after a 0 latches nothing.
  if ((value & 1) || snes->strobe == 1) {
    latch_all(snes);
    snes->serial_index[0] = 0;
    snes->serial_index[1] = 0;
  }
  snes->strobe = value & 1;
}

uint8_t joypad_read_port(Snes *snes, int port) {
  if (!snes || port < 0 || port > 1) return 0;
  if (!g_jp.multitap[port]) {
    int slot = plain_slot(port);
    if (snes->strobe == 1) {
      // While the strobe is held no counter moves, so repeated reads give the current state of bit
      // 0, the B button.
      uint16_t live = any_multitap() ? g_jp.pad[slot] : snes->input_pad[port];
      return live & 1;
    }
    uint8_t &n = g_jp.serial_count[port * 2];
    // Reads 13-16 give 0 because pad words have 12 bits; from the 17th on the line reads 1.
    uint8_t bit = n < 16 ? (g_jp.latched[slot] >> n) & 1 : 1;
    advance(&n);
    if (snes->serial_index[port] < 16) snes->serial_index[port]++;
    return bit;
  }
  if (snes->strobe == 1) return 2;
  bool high = g_jp.iobit[port] != 0;
  int first, second;
  tap_pair(port, high, &first, &second);
  // Each I/O line state has its own counter, so a program can read one pair of pads, flip the line
  // and read the other without a new strobe.
  uint8_t &n = g_jp.serial_count[port * 2 + (high ? 0 : 1)];
  // Two pads come out at once, the first on bit 0 and the second on bit 1. After 16 bits, one read
  // reports which of the two are connected, and later reads give 3.
  uint8_t v;
  if (n < 16)
    v = (uint8_t)(((g_jp.latched[first] >> n) & 1) | ((g_jp.latched[second] >> n) & 1) << 1);
  else if (n == 16)
    v = (uint8_t)((g_jp.connected[first] ? 1 : 0) | (g_jp.connected[second] ? 2 : 0));
  else
    v = 3;
  advance(&n);
  return v;
}

uint8_t joypad_read_serial(Snes *snes, int port) { return joypad_read_port(snes, port) & 1; }

void joypad_auto_read(Snes *snes) {
  latch_all(snes);
  for (int port = 0; port < 2; port++) {
    uint16_t line0 = 0, line1 = 0;
    if (!g_jp.multitap[port]) {
      line0 = reverse16(g_jp.latched[plain_slot(port)]);
      g_jp.serial_count[port * 2] = 16;
    } else {
      bool high = g_jp.iobit[port] != 0;
      int first, second;
      tap_pair(port, high, &first, &second);
      line0 = reverse16(g_jp.latched[first]);
      line1 = reverse16(g_jp.latched[second]);
      // The counter stands as if 16 bits had been clocked out, so the next port read gives the
      // connected bits. The pair of the other line state is not read here and its counter stays at
      // 0.
      g_jp.serial_count[port * 2 + (high ? 0 : 1)] = 16;
    }
    g_jp.auto_read[port] = line0;      // $4218 / $421A
    g_jp.auto_read[port + 2] = line1;  // $421C / $421E
  }
  if (snes) {
    snes->serial_index[0] = 16;
    snes->serial_index[1] = 16;
  }
  g_jp.auto_read_valid = 1;
}

uint8_t joypad_auto_read_reg_addr(Snes *snes, uint16_t addr) {
  if (addr < 0x4218 || addr > 0x421F) return 0;
  bool odd = addr & 1;
  if (any_multitap()) {
    // With a multitap, the registers read 0 until the first automatic read has filled them.
    if (!g_jp.auto_read_valid) return 0;
    uint16_t w = g_jp.auto_read[(addr - 0x4218) / 2];
    return odd ? (uint8_t)(w >> 8) : (uint8_t)w;
  }
  if (addr >= 0x421C || !snes) return 0;
  // Without a multitap the byte is made from input_pad at the time of the read, not from
  // auto_read, so later input changes do show.
  return joypad_auto_read_reg(snes->input_pad[(addr - 0x4218) / 2], odd);
}

uint8_t joypad_auto_read_reg(uint16_t word, bool odd) {
  // Reversing 16 bits also swaps the bytes, so the high byte is the reversed low byte: word 0x0001
  // gives 0x80 for odd and 0 for even.
  return odd ? reverse8((uint8_t)word) : reverse8((uint8_t)(word >> 8));
}

uint32_t joypad_auto_read_word(uint32_t word) { return (word & 0xFFFF0000u) | reverse16((uint16_t)word); }

bool joypad_apply_multitap_setting(const char *value) {
  if (!value || !*value) return false;
  bool p1, p2;
  if (!strcmp(value, "off") || !strcmp(value, "none") || !strcmp(value, "0")) {
    p1 = p2 = false;
  } else if (!strcmp(value, "port1") || !strcmp(value, "1")) {
    p1 = true;
    p2 = false;
  } else if (!strcmp(value, "port2") || !strcmp(value, "2")) {
    p1 = false;
    p2 = true;
  } else if (!strcmp(value, "both") || !strcmp(value, "8")) {
    p1 = p2 = true;
  } else {
    fprintf(stderr, "SNES_MULTITAP=%s not understood (expected port1, port2, both, or off) — ignoring\n", value);
    return false;
  }
  joypad_set_multitap(0, p1);
  joypad_set_multitap(1, p2);
  fprintf(stderr, "quellforge: multitap port1=%d port2=%d (%d seats)\n", p1 ? 1 : 0, p2 ? 1 : 0,
          joypad_player_count());
  return true;
}

void joypad_configure_multitap_from_env() {
  static bool s_done = false;
  if (s_done) return;
  // Set before the setting is applied, so a later call cannot undo a multitap changed in the
  // meantime.
  s_done = true;
  joypad_apply_multitap_setting(getenv("SNES_MULTITAP"));
}
