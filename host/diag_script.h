// Scripted input for diagnostic runs (BWK_DIAG_SCRIPT): a list of frame
// intervals, each holding one button of one player, that replaces the
// keyboard and the controllers while it is in use; and the timed scripts of
// the game window (BWK_DIAG_KEYS, BWK_DIAG_PAD), which press keys and a
// virtual game controller's buttons as a player would (end of this header).
//
// Syntax: entries separated by ","; "START-END:BUTTON" holds the button from
// frame START through frame END, "FRAME:BUTTON" from FRAME through FRAME + 3.
// BUTTON is B, Y, SELECT, START, UP, DOWN, LEFT, RIGHT, A, X, L or R (upper
// case), optionally prefixed by P1_ or P2_ (player 1 without a prefix).
#pragma once
#include <cstdint>

inline constexpr int kDiagScriptMaxEntries = 64;
inline constexpr int kDiagScriptMaxLength = 2047;

struct DiagInput {
  int32_t start;
  int32_t end;
  uint32_t mask;  // input-word bits
};

struct DiagScript {
  DiagInput inputs[kDiagScriptMaxEntries];
  int32_t count;
};

// Parses text into script (cleared first). Returns null on success, else the
// error text: "diagnostic script too long", "invalid diagnostic input" (an
// entry of neither form) or "invalid diagnostic input interval" (unknown
// button, negative start, end before start, more than 64 entries).
const char *diag_script_parse(const char *text, DiagScript *script);

// The OR of the masks of every entry whose interval holds frame.
uint32_t diag_script_mask(const DiagScript *script, int64_t frame);

// Timed texts for the in-game diagnostics: keys held in the game window
// (BWK_DIAG_KEYS, shortcut texts such as "Tab" or "Ctrl+R") and buttons of
// a virtual game controller (BWK_DIAG_PAD, SDL's controller button names
// such as "a" or "dpup"). Entries separated by ";": "START-END:TEXT" holds
// from frame START through frame END, "FRAME:TEXT" through that frame only,
// "FRAME!:TEXT" is a tap: pressed and let go again before that frame (end
// is then FRAME too). TEXT is at most 31 characters and is checked by its
// user.
struct DiagTimed {
  int32_t start;
  int32_t end;
  bool tap;
  char text[32];
};

struct DiagTimedScript {
  DiagTimed entries[kDiagScriptMaxEntries];
  int32_t count;
};

// Null on success, else the error text (the same three as above).
const char *diag_timed_parse(const char *text, DiagTimedScript *script);

// ---- The timed scripts in the game window ----

// Diagnostics for tests: keys of BWK_DIAG_KEYS pressed and released as
// window events (a tap, "FRAME!:KEY", is pressed and released before the
// same frame's events, as a press shorter than a frame is), buttons of
// BWK_DIAG_PAD on a virtual game controller attached at start. Read once by
// ingame_diag_begin; ingame_diag_frame runs before the events of loop
// iteration `frame`.
void ingame_diag_begin(const DiagTimedScript *keys, const DiagTimedScript *pad);
void ingame_diag_frame(int64_t frame);
void ingame_diag_end();
// The end, and back to the state the program starts with: no scripts, no
// keys held.
void ingame_diag_reset();

// The keyboard as the game reads it: SDL's key state with the keys that
// BWK_DIAG_KEYS holds down, so scripted keys reach the pad word as real
// ones do.
const uint8_t *ingame_keyboard_state();
