/*
 * Changes save files and the settings that point to them while the game is not running. Clearing
 * or replacing the battery save rests on lm_copy_file: an existing save must be copied and read
 * back correctly before it is touched. The memory-card and transfer-pak setters store a path first
 * and then let the host's inspector refresh the cached facts, whose "ok" flags tell whether they
 * hold. A password is written by commit and then read back by reload, so the model shows what the
 * file really contains.
 */
#include "launcher/model/launcher_save_data.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/memcard_format.h"
#include "platform/atomic_file.h"

namespace {

constexpr uint8_t kCheckSeed = 0x5A;
constexpr uint8_t kCheckFactor = 31;

bool read_all(const char *path, std::vector<uint8_t> *out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  out->clear();
  uint8_t chunk[8192];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart, so a half-read save
  // does not pass as whole.
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

std::string backup_name(const char *save) { return std::string(save) + ".bak"; }

bool valid_slot(int slot) { return slot == 0 || slot == 1; }

bool valid_port(const LauncherModel *m, int port) {
  return m && port >= 0 && port < launcher_model_pak_ports(m);
}

void inspect_memcard(LauncherModel *m, int slot) {
  const char *path = m->settings.memcard_path[slot];
  if (!m->host_memcard_inspect || !path[0]) return;
  MemcardInspection r;
  memset(&r, 0, sizeof(r));
  if (!m->host_memcard_inspect(path, &r)) return;
  uint16_t mask = 0;
  // Bit i stands for data block i + 1: blocks 1 and 3 in use give 0x0005.
  for (int i = 0; i < 15; i++)
    if (r.used[i]) mask |= (uint16_t)(1u << i);
  m->memcard_blocks[slot] = mask;
  m->memcard_info_ok[slot] = true;
  m->memcard_formatted[slot] = r.formatted != 0;
}

// Everything known about the old card is dropped with its path, so the new path does not show the
// old card's blocks.
void store_memcard_path(LauncherModel *m, int slot, const char *path) {
  lm_copy_text(m->settings.memcard_path[slot], sizeof(m->settings.memcard_path[slot]), path ? path : "");
  m->memcard_created[slot] = false;
  m->memcard_info_ok[slot] = false;
  m->memcard_formatted[slot] = false;
  m->memcard_blocks[slot] = 0;
}

}  // namespace

// Each step multiplies by 31, keeps the low byte and mixes in the next digit, so the order of the
// digits counts. Digits starting 1, 2 give 0x5A ^ 1 = 0x5B, then 0x5B * 31 = 2821 with low byte 5,
// and 5 ^ 2 = 7.
uint8_t lm_password_check(const uint8_t digits[12]) {
  uint8_t c = (uint8_t)(digits[0] ^ kCheckSeed);
  for (int i = 1; i < 12; i++) c = (uint8_t)((uint8_t)(c * kCheckFactor) ^ digits[i]);
  return c;
}

bool lm_copy_file(const char *source, const char *destination) {
  if (!source || !destination || !*source || !*destination) return false;
  std::vector<uint8_t> data, back;
  if (!read_all(source, &data)) return false;
  if (!quellforge_replace_file(destination, data.data(), data.size())) return false;
  return read_all(destination, &back) && back == data;
}

bool launcher_model_clear_sram(LauncherModel *m) {
  if (!m || !m->sram_path || !m->sram_path[0] || !lm_file_opens(m->sram_path)) return false;
  // The save goes only once its copy is known good.
  if (!lm_copy_file(m->sram_path, backup_name(m->sram_path).c_str())) return false;
  return remove(m->sram_path) == 0;
}

bool launcher_model_import_sram(LauncherModel *m, const char *source) {
  if (!m || !m->sram_path || !m->sram_path[0] || !source || !*source) return false;
  std::vector<uint8_t> data;
  // Read before the backup is made, so the ".bak" file itself can be imported although the backup
  // then overwrites it.
  if (!read_all(source, &data)) return false;
  if (lm_file_opens(m->sram_path) && !lm_copy_file(m->sram_path, backup_name(m->sram_path).c_str())) return false;
  return quellforge_replace_file(m->sram_path, data.data(), data.size());
}

void launcher_model_set_memcard_path(LauncherModel *m, int slot, const char *path) {
  if (!m || !valid_slot(slot)) return;
  store_memcard_path(m, slot, path);
  inspect_memcard(m, slot);
}

void launcher_model_new_memcard(LauncherModel *m, int slot, const char *path) {
  if (!m || !valid_slot(slot) || !path || !*path) return;
  // Formatting comes first, so a failure leaves the old path and its state in place.
  if (korvexui_memcard_format_file(path) != 0) return;
  store_memcard_path(m, slot, path);
  inspect_memcard(m, slot);
  // Set last, because store_memcard_path clears it.
  m->memcard_created[slot] = true;
}

void launcher_model_toggle_memcard(LauncherModel *m, int slot) {
  if (!m || !valid_slot(slot)) return;
  m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] == 0 ? 1 : 0;
}

uint16_t launcher_model_memcard_blocks_used(const LauncherModel *m, int slot) {
  if (!m || !valid_slot(slot)) return 0;
  if (m->memcard_info_ok[slot]) return m->memcard_blocks[slot];
  if (m->memcard_created[slot] || m->host_memcard_inspect) return 0;
  return slot == 0 ? 0x0025 : 0x0009;
}

void launcher_model_password_commit(LauncherModel *m, const char *text) {
  if (!m) return;
  const char *save = m->password_save_path;
  if (!save || !*save) {
    // Without a save path the password is a line of text, written unchecked; null gives an empty
    // line.
    if (!m->password_text_path || !*m->password_text_path) return;
    FILE *f = fopen(m->password_text_path, "w");
    if (!f) return;
    fprintf(f, "%s\n", text ? text : "");
    fclose(f);
    launcher_model_password_reload(m);
    return;
  }
  if (!text || !*text) return;
  PasswordRecord rec;
  memset(&rec, 0, sizeof(rec));
  int n = 0;
  for (const char *p = text; *p; p++) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '-') continue;
    // Every check comes before the save is opened, so a wrong character or a thirteenth digit
    // leaves it untouched.
    if (*p < '1' || *p > '8' || n == 12) return;
    rec.digits[n++] = (uint8_t)(*p - '0');
  }
  if (n != 12) return;
  const long offset = m->password_record_offset > 0 ? m->password_record_offset : 0;
  long min_size = m->password_record_size > 0 ? m->password_record_size : 2048;
  // The file must reach past the 22-byte record: offset 2040 with the default size of 2048 raises
  // the size to 2062.
  if (offset + 21 >= min_size) min_size = offset + 22;
  // Tried first because "w+b" would empty an existing save.
  FILE *f = fopen(save, "r+b");
  if (!f) f = fopen(save, "w+b");
  if (!f) return;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  static const uint8_t zeros[256] = {0};
  while (size >= 0 && size < min_size) {
    const long step = min_size - size < 256 ? min_size - size : 256;
    if (fwrite(zeros, 1, (size_t)step, f) != (size_t)step) break;
    size += step;
  }
  memcpy(rec.magic, kLmVktPassMagic, 8);
  rec.version = 1;
  rec.check = lm_password_check(rec.digits);
  fseek(f, offset, SEEK_SET);
  fwrite(&rec, 1, sizeof(rec), f);
  fclose(f);
  launcher_model_password_reload(m);
}

void launcher_model_password_reload(LauncherModel *m) {
  if (!m) return;
  // Cleared first, so each early return below leaves an empty password and not an old one.
  m->password_text[0] = 0;
  if (m->password_save_path && *m->password_save_path) {
    FILE *f = fopen(m->password_save_path, "rb");
    if (!f) return;
    if (m->password_record_offset > 0) fseek(f, m->password_record_offset, SEEK_SET);
    PasswordRecord r;
    const size_t n = fread(&r, 1, sizeof(r), f);
    fclose(f);
    if (n != sizeof(r) || memcmp(r.magic, kLmVktPassMagic, 8) != 0 || r.version != 1) return;
    for (uint8_t d : r.digits)
      if (d < 1 || d > 8) return;
    if (r.check != lm_password_check(r.digits)) return;
    const uint8_t *d = r.digits;
    snprintf(m->password_text, sizeof(m->password_text), "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3], d[4],
             d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
    return;
  }
  if (!m->password_text_path || !*m->password_text_path) return;
  FILE *f = fopen(m->password_text_path, "r");
  if (!f) return;
  char line[128] = {0};
  if (fgets(line, sizeof(line), f)) {
    size_t len = strlen(line);
    while (len && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
    lm_copy_text(m->password_text, sizeof(m->password_text), line);
  }
  fclose(f);
}

int launcher_model_pak_ports(const LauncherModel *m) {
  if (!m) return 0;
  int n = m->player_count < 1 ? 1 : (m->player_count > 8 ? 8 : m->player_count);
  auto limit4 = [](int v) { return v < 0 ? 0 : (v > 4 ? 4 : v); };
  if (m->profile) {
    // Without a multitap a PlayStation has two ports, so six players still give 2; the cut also
    // holds for the host's limit below.
    if (n > 2 && m->profile->id && strcmp(m->profile->id, "psx") == 0 && !m->settings.multitap) n = 2;
    if (m->profile->has_pak) return limit4(n);
  }
  // When the profile has no pak the host's number is a further limit: 6 players and 2 host ports
  // give 2, and a negative number gives 0.
  return limit4(n < m->pak_ports_host ? n : m->pak_ports_host);
}

bool launcher_model_tpak_enabled(const LauncherModel *m, int port) {
  if (!valid_port(m, port)) return false;
  // Above zero is on, below zero is off, and zero follows the ROM path: on once a ROM is set.
  const int32_t s = m->settings.tpak_state[port];
  if (s > 0) return true;
  if (s < 0) return false;
  return m->settings.tpak_rom_path[port][0] != 0;
}

void launcher_model_toggle_tpak(LauncherModel *m, int port) {
  if (!valid_port(m, port)) return;
  // Stores a definite choice, so a pak that was on only through its ROM path goes to -1 and stays
  // off.
  m->settings.tpak_state[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

void launcher_model_clear_tpak(LauncherModel *m, int port) {
  if (!valid_port(m, port)) return;
  m->settings.tpak_rom_path[port][0] = 0;
  m->settings.tpak_save_path[port][0] = 0;
  m->settings.tpak_state[port] = 0;
  lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_rom(LauncherModel *m, int port, const char *path) {
  if (!valid_port(m, port)) return;
  lm_copy_text(m->settings.tpak_rom_path[port], sizeof(m->settings.tpak_rom_path[port]), path ? path : "");
  // Choosing a ROM switches the pak on even after it was switched off; an emptied path leaves the
  // state alone.
  if (path && *path) m->settings.tpak_state[port] = 1;
  lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel *m, int port, const char *path) {
  if (!valid_port(m, port)) return;
  lm_copy_text(m->settings.tpak_save_path[port], sizeof(m->settings.tpak_save_path[port]), path ? path : "");
  lm_inspect_tpak(m, port);
}

void lm_inspect_tpak(LauncherModel *m, int port) {
  if (!m || port < 0 || port > 3) return;
  // The old cartridge's facts go first, so a missing ROM or a failed inspection shows nothing.
  memset(&m->tpak_info[port], 0, sizeof(m->tpak_info[port]));
  m->tpak_info_ok[port] = false;
  const char *rom = m->settings.tpak_rom_path[port];
  if (!m->host_tpak_inspect || !rom[0]) return;
  const char *save = m->settings.tpak_save_path[port];
  TpakInspection r;
  memset(&r, 0, sizeof(r));
  if (!m->host_tpak_inspect(rom, save[0] ? save : nullptr, &r)) return;
  m->tpak_info[port] = r;
  m->tpak_info_ok[port] = true;
}
