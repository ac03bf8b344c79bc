// Save-state slot menu: twelve numbered slots of snapshot files
// (RtlSaveSnapshot and RtlLoadSnapshot, machine/snapshot_file.h; the slot
// files of RtlSaveSlotPath 0 to 11, shown as 1 to 12), each with an optional
// 128 x 112 thumbnail beside it ("<slot file>.thumb"). SELECT+R opens it; up
// and down pick a slot, A loads, X saves, B or the chord again closes. It
// draws a 512 x 448 panel for the host to show over the game and reports
// results on the panel's status line and the on-screen display; a slot that
// cannot be saved or loaded gets a one-line reason on the display (and the
// console core's line on standard output), and the game goes on as it was.
// Single-threaded (the host's frame thread).
//
// Once per frame a host passes the pad word through
// snes_savestate_menu_filter_guest_input before the game sees it, calls
// snes_savestate_menu_poll_open while the menu is closed and
// snes_savestate_menu_poll_nav while it is open (keeping the pad from the
// game meanwhile), hands the rendered frame to snes_savestate_menu_note_frame
// and shows snes_savestate_menu_overlay_image when it returns true. A host
// whose keys stand for buttons hands each key press to
// snes_savestate_menu_press instead of letting it reach the pad word.
#pragma once
#include <cstdint>

// Player 1's bits of the host pad word.
constexpr uint32_t kSnesPadB = 0x001, kSnesPadY = 0x002, kSnesPadSelect = 0x004, kSnesPadStart = 0x008,
                   kSnesPadUp = 0x010, kSnesPadDown = 0x020, kSnesPadLeft = 0x040, kSnesPadRight = 0x080,
                   kSnesPadA = 0x100, kSnesPadX = 0x200, kSnesPadL = 0x400, kSnesPadR = 0x800;

// Remembers pad; opens the closed menu when SELECT and R are both held now
// but were not both held at the previous poll, and then returns true.
bool snes_savestate_menu_poll_open(uint32_t pad);
// Opens the closed menu as the chord does (a hotkey).
void snes_savestate_menu_open();
// The selected slot, 0 to 11.
int snes_savestate_menu_selected();
// Saves or loads a slot (0 to 11) as X and A do on the open menu, with the
// same messages, for hosts that offer them elsewhere (the in-game settings
// menu). True when the slot was written; a load that succeeds leaves the
// menu closed, and is true then.
bool snes_savestate_menu_save_slot(int slot);
bool snes_savestate_menu_load_slot(int slot);
// One frame of the open menu (close, load, save, or move with auto-repeat:
// at once, again after 350 ms, then every 90 ms); while closed it only
// remembers pad.
void snes_savestate_menu_poll_nav(uint32_t pad, uint32_t now_ms);
// One press of a button on the open menu, as a new press in the pad word
// acts: UP and DOWN move one slot (repeats too), A loads, X saves, B closes;
// other buttons, and repeats of these three, do nothing.
void snes_savestate_menu_press(uint32_t button, bool repeat);
// Keys while open (repeats ignored): Backspace (8) and Escape (27) close;
// "1"-"9" pick slots 1-9, "0" slot 10, "-" slot 11, "=" slot 12.
void snes_savestate_menu_handle_key(int key, bool repeat);
// Closes; the buttons held at the last poll stay hidden from the game until
// released.
void snes_savestate_menu_close();
bool snes_savestate_menu_is_open();
// Back to the state the program starts with: closed on slot 1, no buttons
// remembered or hidden, no thumbnails.
void snes_savestate_menu_reset();
// The pad without the buttons still hidden after a close; buttons released
// leave the hidden set.
uint32_t snes_savestate_menu_filter_guest_input(uint32_t pad);
// While closed: keeps a thumbnail of the presented frame (packed, row
// pitch = width) for the next save.
void snes_savestate_menu_note_frame(const uint32_t *pixels, int width, int height);
// While open: the 512 x 448 panel, redrawn when something changed. Closed:
// false with null and zeros.
bool snes_savestate_menu_overlay_image(const uint32_t **pixels, int *width, int *height);
// Where the panel's title lies and its header bar's bottom, in panel
// pixels: what a host puts over the panel stays clear of the title.
inline constexpr int kSnesSaveStateTitleLeft = 20, kSnesSaveStateTitleTop = 12;
inline constexpr int kSnesSaveStateTitleRight = 20 + 11 * 16;  // "SAVE STATES" at twice the size
inline constexpr int kSnesSaveStateTitleBottom = 12 + 16;
inline constexpr int kSnesSaveStateHeaderHeight = 40;
