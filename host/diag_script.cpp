#include "host/diag_script.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kErrTooLong = "diagnostic script too long";
constexpr const char *kErrSyntax = "invalid diagnostic input";
constexpr const char *kErrInterval = "invalid diagnostic input interval";

// Bit of a button name within one player's 12 bits, or -1.
int button_bit(const char *name) {
  static const char *const kNames[12] = {"B",     "Y",    "SELECT", "START", "UP", "DOWN",
                                         "LEFT",  "RIGHT", "A",     "X",     "L",  "R"};
  for (int i = 0; i < 12; i++)
    if (strcmp(name, kNames[i]) == 0) return i;
  return -1;
}

// Input-word mask of "[P1_|P2_]NAME", 0 when unknown.
uint32_t button_mask(const char *button) {
  int shift = 0;
  if (strncmp(button, "P1_", 3) == 0) {
    button += 3;
  } else if (strncmp(button, "P2_", 3) == 0) {
    button += 3;
    shift = 12;
  }
  int bit = button_bit(button);
  return bit < 0 ? 0 : 1u << (bit + shift);
}

const char *parse_entry(const char *entry, DiagInput *out) {
  int start = 0, end = 0;
  char button[32] = "";
  if (sscanf(entry, "%d-%d:%31s", &start, &end, button) != 3) {
    if (sscanf(entry, "%d:%31s", &start, button) != 2) return kErrSyntax;
    end = start > INT_MAX - 3 ? INT_MAX : start + 3;
  }
  uint32_t mask = button_mask(button);
  if (!mask || start < 0 || end < start) return kErrInterval;
  *out = DiagInput{start, end, mask};
  return nullptr;
}

}  // namespace

const char *diag_script_parse(const char *text, DiagScript *script) {
  memset(script, 0, sizeof(*script));
  if (!text) return nullptr;
  size_t len = strlen(text);
  if (len > (size_t)kDiagScriptMaxLength) return kErrTooLong;
  char buf[kDiagScriptMaxLength + 1];
  memcpy(buf, text, len + 1);
  char *cursor = buf;
  for (;;) {
    char *comma = strchr(cursor, ',');
    if (comma) *comma = 0;
    DiagInput input;
    if (const char *err = parse_entry(cursor, &input)) {
      memset(script, 0, sizeof(*script));
      return err;
    }
    if (script->count == kDiagScriptMaxEntries) {
      memset(script, 0, sizeof(*script));
      return kErrInterval;
    }
    script->inputs[script->count++] = input;
    if (!comma) break;
    cursor = comma + 1;
  }
  return nullptr;
}

uint32_t diag_script_mask(const DiagScript *script, int64_t frame) {
  uint32_t mask = 0;
  for (int i = 0; i < script->count; i++) {
    const DiagInput &in = script->inputs[i];
    if (in.start <= frame && frame <= in.end) mask |= in.mask;
  }
  return mask;
}

const char *diag_timed_parse(const char *text, DiagTimedScript *script) {
  memset(script, 0, sizeof(*script));
  if (!text || !*text) return nullptr;
  size_t len = strlen(text);
  if (len > (size_t)kDiagScriptMaxLength) return kErrTooLong;
  char buf[kDiagScriptMaxLength + 1];
  memcpy(buf, text, len + 1);
  char *cursor = buf;
  for (;;) {
    char *sep = strchr(cursor, ';');
    if (sep) *sep = 0;
    DiagTimed e{};
    int consumed = 0;
    if (sscanf(cursor, "%d-%d:%n", &e.start, &e.end, &consumed) != 2 || consumed == 0) {
      consumed = 0;
      if (sscanf(cursor, "%d!:%n", &e.start, &consumed) == 1 && consumed > 0) {
        e.tap = true;
      } else {
        consumed = 0;
        if (sscanf(cursor, "%d:%n", &e.start, &consumed) != 1 || consumed == 0) {
          memset(script, 0, sizeof(*script));
          return kErrSyntax;
        }
      }
      e.end = e.start;
    }
    const char *name = cursor + consumed;
    if (!*name || strlen(name) >= sizeof e.text || e.start < 0 || e.end < e.start ||
        script->count == kDiagScriptMaxEntries) {
      memset(script, 0, sizeof(*script));
      return kErrInterval;
    }
    memcpy(e.text, name, strlen(name) + 1);
    script->entries[script->count++] = e;
    if (!sep) break;
    cursor = sep + 1;
  }
  return nullptr;
}
