/*
 * Turns diagnostic script texts into fixed tables and plays them back by frame number. One parser
 * yields button masks, which diag_script_mask combines; the other yields timed texts, left
 * uninterpreted until ingame_diag_frame looks them up as shortcuts or controller names. Both
 * parsers split a local copy and leave the script empty on an error. The in-game half shares
 * s_diag: ingame_diag_begin fills it, ingame_diag_frame plays it, ingame_keyboard_state merges its
 * keys with SDL's, and ingame_diag_end detaches the gamepad.
 */
#include "host/diag_script.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_hotkeys.h"

namespace {

constexpr const char *kErrTooLong = "diagnostic script too long";
constexpr const char *kErrSyntax = "invalid diagnostic input";
constexpr const char *kErrInterval = "invalid diagnostic input interval";

// Bit of a button name within one player's 12 bits, or -1.
int button_bit(const char *name) {
  // The position in this list is the bit number, so reordering it changes the masks: B is bit 0,
  // START bit 3, R bit 11.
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
    // Player 2's buttons sit above player 1's twelve bits: P2_START is bit 3 + 12 = 15, mask
    // 0x8000.
    shift = 12;
  }
  int bit = button_bit(button);
  return bit < 0 ? 0 : 1u << (bit + shift);
}

const char *parse_entry(const char *entry, DiagInput *out) {
  int start = 0, end = 0;
  char button[32] = "";
  // The interval form goes first: on "120:A" it stops at the missing dash after one conversion,
  // and the second pattern reads the entry again from its beginning.
  if (sscanf(entry, "%d-%d:%31s", &start, &end, button) != 3) {
    if (sscanf(entry, "%d:%31s", &start, button) != 2) return kErrSyntax;
    // Holds four frames, 10 giving 10 to 13; near INT_MAX the end is capped, as the addition would
    // overflow.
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
    // The comma is overwritten to end the entry, but its pointer still tells whether another
    // follows. A trailing comma leaves an empty last entry, which is a syntax error.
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
    // %n is not counted in sscanf's result and is stored only once the colon has matched, so
    // consumed exposes "10-20" without its colon, which also converts two numbers. It is also the
    // offset of the text: 6 for "10-20:Tab".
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

// ---- The timed scripts in the game window ----

namespace {

// The timed scripts' state in the game window, put back by
// ingame_diag_reset. A snapshot holds none of it: the scripts and the
// virtual gamepad are host-side, the merged key state derived (SDL's keys
// and the presses held).
struct IngameDiagState {
  DiagTimedScript keys, pad;           // BWK_DIAG_KEYS and BWK_DIAG_PAD
  SDL_Joystick *joystick;              // the virtual gamepad BWK_DIAG_PAD presses
  uint8_t down[SDL_NUM_SCANCODES];     // presses of BWK_DIAG_KEYS not yet released
  uint8_t merged[SDL_NUM_SCANCODES];   // the key state ingame_keyboard_state hands out
};
IngameDiagState s_diag;

}  // namespace

void ingame_diag_begin(const DiagTimedScript *keys, const DiagTimedScript *pad) {
  memset(&s_diag.keys, 0, sizeof s_diag.keys);
  memset(&s_diag.pad, 0, sizeof s_diag.pad);
  memset(s_diag.down, 0, sizeof s_diag.down);
  if (keys) s_diag.keys = *keys;
  if (pad) s_diag.pad = *pad;
  if (!s_diag.pad.count) return;
  // A window without the focus would hide the pad's buttons from the game.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // As many axes and buttons as SDL's controller enums have, because ingame_diag_frame uses the
  // enum values as the joystick's indices.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x1209;
  desc.product_id = 0x5A5A;
  desc.name = "Diagnostic gamepad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    printf("[Diag] no virtual gamepad: %s\n", SDL_GetError());
    return;
  }
  s_diag.joystick = SDL_JoystickOpen(index);
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  printf("[Diag] virtual gamepad attached: GUID %s\n", guid);
  fflush(stdout);
}

namespace {

void push_key(int code, int mods, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = code;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(code);
  ev.key.keysym.mod = (Uint16)((mods & KMOD_CTRL ? KMOD_LCTRL : 0) | (mods & KMOD_ALT ? KMOD_LALT : 0) |
                               (mods & KMOD_SHIFT ? KMOD_LSHIFT : 0));
  SDL_PushEvent(&ev);
  // The key state the game reads follows, as SDL's does for real keys.
  uint8_t &n = s_diag.down[ev.key.keysym.scancode];
  // A count instead of a flag, so that overlapping entries for one key work: with 10-20 and 15-30
  // it is 2 at frame 15, 1 at 21 and 0 at 31.
  if (down)
    n = n < 255 ? n + 1 : n;
  else if (n)
    n--;
}

}  // namespace

// Without a key script this is SDL's own array; otherwise it is the shared merged array, which the
// next call rewrites.
const uint8_t *ingame_keyboard_state() {
  const uint8_t *sdl = SDL_GetKeyboardState(nullptr);
  if (!s_diag.keys.count) return sdl;
  for (int i = 0; i < SDL_NUM_SCANCODES; i++) s_diag.merged[i] = (sdl && sdl[i]) || s_diag.down[i];
  return s_diag.merged;
}

void ingame_diag_frame(int64_t frame) {
  for (int i = 0; i < s_diag.keys.count; i++) {
    const DiagTimed &e = s_diag.keys.entries[i];
    // Presses and releases are matched by equality, so frame must advance one at a time or a key
    // may stay down. 10-20 presses at 10 and releases at 21; a tap does both in this call. The
    // cast keeps end + 1 from overflowing at INT_MAX.
    const bool down = frame == e.start, up = e.tap ? down : frame == (int64_t)e.end + 1;
    if (!down && !up) continue;
    int code = 0, mods = 0;
    if (!launcher_hotkey_parse(e.text, &code, &mods)) continue;
    if (down) push_key(code, mods, true);
    if (up) push_key(code, mods, false);
  }
  if (!s_diag.joystick) return;
  // Unlike the keys, the pad is rebuilt from the intervals at each call, so whatever no entry
  // holds now is let go.
  bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
  bool axes[SDL_CONTROLLER_AXIS_MAX] = {};
  for (int i = 0; i < s_diag.pad.count; i++) {
    const DiagTimed &e = s_diag.pad.entries[i];
    if (frame < e.start || frame > e.end) continue;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(e.text);
    if (b != SDL_CONTROLLER_BUTTON_INVALID) buttons[b] = true;
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(e.text);
    if (a != SDL_CONTROLLER_AXIS_INVALID) axes[a] = true;
  }
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) SDL_JoystickSetVirtualButton(s_diag.joystick, b, buttons[b]);
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) SDL_JoystickSetVirtualAxis(s_diag.joystick, a, axes[a] ? 32767 : 0);
}

void ingame_diag_end() {
  if (s_diag.joystick) {
    // The instance ID must be read before the close. Detaching takes a device index, which may
    // have shifted since the attach, so the device is searched for by that ID.
    const SDL_JoystickID id = SDL_JoystickInstanceID(s_diag.joystick);
    SDL_JoystickClose(s_diag.joystick);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  s_diag.joystick = nullptr;
}

void ingame_diag_reset() {
  // Must come before the memset, which would wipe the joystick handle needed to detach.
  ingame_diag_end();
  memset(&s_diag, 0, sizeof(s_diag));
}
