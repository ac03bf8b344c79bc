/*
 * Turns pad polls, button presses and keys into slot moves, saves and loads, and paints the result
 * into one static panel. Apart from a reset, closing goes through close_menu, which records the
 * held buttons as a guard that the input filter strips from the game's pad. Changes that show on
 * the panel only set s_dirty; the drawing waits until the host asks for the overlay image. The
 * live thumbnail comes from frames noted while the menu is closed, is written beside the slot on a
 * save, and is then read back from disk with the others.
 */
#include "tools/snes_savestate_menu.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "machine/battery_save.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "tools/snes_osd.h"
#include "tools/snes_overlay_draw.h"
#include "tools/snes_thumb.h"

namespace {

constexpr int kSlots = 12;
constexpr int kPanelW = 512, kPanelH = 448;
constexpr uint32_t kChord = kSnesPadSelect | kSnesPadR;
constexpr uint32_t kFirstRepeatMs = 350, kRepeatMs = 90;
// Header bytes: a four-byte tag, then width and height as little-endian 32-bit words; the pixels
// follow in the same byte order.
constexpr size_t kThumbHeader = 12;
constexpr size_t kThumbFileSize = kThumbHeader + 4 * (size_t)kSnesThumbPixels;  // 57,356

constexpr uint32_t kGold = 0xFFFFD24D, kBar = 0xFF171B25, kDim = 0xFF7F8796, kLabel = 0xFFE2E5EB,
                   kHint = 0xFFB8BDC8;

// The unit's state, module globals by the names the design gives them; one
// instance, put back by snes_savestate_menu_reset. A snapshot holds none of
// it: the menu's place, the pad it saw and the guard are host-side; the
// thumbnails are derived (the live one from the presented frame, the
// slots' from their files), the panel drawn from the rest.
int s_open;
int s_selected;
// Shared by both poll functions, so the chord that opened the menu is no new press at the first
// poll_nav, and the chord that closed it does not reopen it at the next poll_open.
uint32_t s_prev_inputs;
// 1 for down, -1 for up, 0 for neither; s_repeat_next counts only while this is not 0.
int s_repeat_dir;
uint32_t s_repeat_next;
uint32_t s_input_guard;
char s_status[48];
int s_dirty;
uint32_t s_live_thumb[kSnesThumbPixels];
int s_have_live_thumb;
uint32_t s_thumbs[kSlots][kSnesThumbPixels];
int s_have_thumb[kSlots];
int s_thumbs_scanned;
uint32_t s_panel[kPanelW * kPanelH];

void slot_path(int slot, char *path, size_t size) { RtlSaveSlotPath(slot, path, size); }

void thumb_path(int slot, char *path, size_t size) {
  char snap[500];
  slot_path(slot, snap, sizeof snap);
  snprintf(path, size, "%s.thumb", snap);
}

// The slot's snapshot file when it exists and is not empty.
bool slot_file(int slot, struct stat *st) {
  char path[512];
  slot_path(slot, path, sizeof path);
  return stat(path, st) == 0 && st->st_size > 0;
}

// The top byte is widened before its shift, since 0x80 or more shifted by 24 does not fit a signed
// int.
uint32_t get_le32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
void put_le32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}

// Leaves out untouched unless the full length, the tag and both dimensions match, so a short or
// foreign file simply counts as no thumbnail. The static buffer keeps 57 KB off the stack and
// makes this non-reentrant.
bool read_thumb(int slot, uint32_t *out) {
  char path[512];
  thumb_path(slot, path, sizeof path);
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return false;
  static uint8_t bytes[kThumbFileSize];
  const bool whole = fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
  fclose(f);
  if (!whole || memcmp(bytes, "STHB", 4) != 0 || get_le32(bytes + 4) != kSnesThumbWidth ||
      get_le32(bytes + 8) != kSnesThumbHeight)
    return false;
  for (int i = 0; i < kSnesThumbPixels; i++) out[i] = get_le32(bytes + kThumbHeader + 4 * i);
  return true;
}

void scan_thumbs() {
  for (int slot = 0; slot < kSlots; slot++) s_have_thumb[slot] = read_thumb(slot, s_thumbs[slot]);
  s_thumbs_scanned = 1;
}

// The slot's thumbnail, replaced whole, or removed when there is no live
// picture to store: an old one would show a picture the snapshot lacks.
void write_thumb(int slot) {
  char path[512];
  thumb_path(slot, path, sizeof path);
  if (!s_have_live_thumb) {
    remove(path);
    return;
  }
  static uint8_t bytes[kThumbFileSize];
  memcpy(bytes, "STHB", 4);
  put_le32(bytes + 4, kSnesThumbWidth);
  put_le32(bytes + 8, kSnesThumbHeight);
  for (int i = 0; i < kSnesThumbPixels; i++) put_le32(bytes + kThumbHeader + 4 * i, s_live_thumb[i]);
  quellforge_replace_file(path, bytes, sizeof bytes);  // a picture that cannot be written is skipped
}

// The format must take exactly one int. Callers pass slot + 1, because slots count from 0 inside
// and from 1 on screen.
void set_status(const char *format, int slot) {
  snprintf(s_status, sizeof s_status, format, slot);
  s_dirty = 1;
}

// held replaces the old guard rather than adding to it. Clearing the status here means a message
// meant to outlive the close has to go to the on-screen display.
void close_menu(uint32_t held) {
  s_open = 0;
  s_repeat_dir = 0;
  s_input_guard = held;
  s_status[0] = 0;
  s_dirty = 1;
}

// Does no range check: callers wrap or pick the index so that it stays within 0 to 11.
void select_slot(int slot) {
  s_selected = slot;
  s_status[0] = 0;
  s_dirty = 1;
}

// A refusal's one line on the display; the console core has said why on
// standard output.
void report_failure(const char *what, int slot) {
  const char *reason = RtlSnapshotFileError();
  char line[64];
  snprintf(line, sizeof line, "Slot %d not %s: %s", slot + 1, what, reason ? reason : "unknown error");
  snes_osd_push(line, 4000);
}

bool save_slot(int slot) {
  RtlEnsureSaveDir();
  char path[512];
  slot_path(slot, path, sizeof path);
  // The plain slot names belong to the image named beside the battery save.
  if (!RtlClaimSaveNames()) printf("[SaveState] %s/save.srm.sha256 could not be written\n", RtlSaveRoot());
  // The snapshot goes first: if it fails, the slot's existing thumbnail is left alone.
  if (!RtlSaveSnapshot(path)) {
    set_status("SAVE FAILED: SLOT %02d", slot + 1);
    report_failure("saved", slot);
    fflush(stdout);
    return false;
  }
  printf("[SaveState] slot %d saved: %s\n", slot + 1, path);
  fflush(stdout);
  write_thumb(slot);
  // Rereads the files, so the card shows what is really on disk, not what was meant to be written.
  scan_thumbs();
  set_status("SAVED SLOT %02d", slot + 1);
  snes_osd_push_slot_saved(slot + 1);
  return true;
}

// On failure the menu stays open with a status line; on success it closes.
// snes_savestate_menu_load_slot reads s_open afterwards to tell the two apart.
void load_slot(int slot) {
  RtlEnsureSaveDir();
  char path[512];
  slot_path(slot, path, sizeof path);
  struct stat st;
  if (stat(path, &st) != 0) {
    set_status("SLOT %02d IS EMPTY", slot + 1);
    snes_osd_push_slot_empty(slot + 1);
    return;
  }
  // Whatever is there goes to the reader, which names every refusal on
  // standard output; an empty file is still an empty slot on screen.
  if (!RtlLoadSnapshot(path)) {
    if (st.st_size == 0) {
      set_status("SLOT %02d IS EMPTY", slot + 1);
      snes_osd_push_slot_empty(slot + 1);
    } else {
      set_status("LOAD FAILED: SLOT %02d", slot + 1);
      report_failure("loaded", slot);
    }
    return;
  }
  printf("[SaveState] slot %d loaded: %s\n", slot + 1, path);
  fflush(stdout);
  snes_osd_push_slot_loaded(slot + 1);
  close_menu(s_prev_inputs);
}

void text(int x, int y, const char *t, uint32_t colour, int scale = 1) {
  snes_ovl_draw_text(s_panel, kPanelW, kPanelH, x, y, t, colour, scale);
}

void fill(int x, int y, int w, int h, uint32_t colour) { snes_ovl_fill_rect(s_panel, kPanelW, kPanelH, x, y, w, h, colour); }

void stroke(int x, int y, int w, int h, uint32_t colour) {
  snes_ovl_stroke_rect(s_panel, kPanelW, kPanelH, x, y, w, h, colour);
}

// k is the row on the panel, 0 to 2, and slot the one shown there. Rows start at y 52, 164 and
// 276; the last ends at 382, just above the footer bar at 388.
void draw_card(int k, int slot) {
  const int y0 = 52 + 112 * k;
  const bool selected = slot == s_selected;
  fill(20, y0, 472, 106, selected ? 0xFF2B2830 : 0xFF191D27);
  stroke(20, y0, 472, 106, selected ? kGold : 0xFF303746);
  char label[16];
  snprintf(label, sizeof label, "SLOT %02d", slot + 1);
  text(32, y0 + 14, label, selected ? kGold : kLabel);

  struct stat st;
  const bool saved = slot_file(slot, &st);
  if (s_have_thumb[slot]) {
    snes_thumb_draw(s_panel, kPanelW, kPanelH, 108, y0 + 3, 116, 100, s_thumbs[slot]);
  } else {
    fill(108, y0 + 3, 116, 100, 0xFF242A35);
    if (saved)
      text(142, y0 + 46, "SAVED", 0xFF9AA3B2);
    else
      text(142, y0 + 46, "NEW", 0xFF707887);
  }
  stroke(108, y0 + 3, 116, 100, 0xFF3A4352);

  char when[32] = "NEW SLOT";
  // st is filled in only when saved is true, so the time must not be read otherwise.
  if (saved) {
    const time_t mtime = st.st_mtime;
    const struct tm *local = localtime(&mtime);
    if (!local || strftime(when, sizeof when, "%Y-%m-%d %H:%M", local) == 0) snprintf(when, sizeof when, "?");
  }
  text(242, y0 + 42, when, selected ? 0xFFFFFFFF : 0xFFB2B8C2);
  if (selected) text(420, y0 + 84, "SELECT", kGold);
}

void draw_panel() {
  fill(0, 0, kPanelW, kPanelH, 0xFF0F1118);
  fill(0, 0, kPanelW, kSnesSaveStateHeaderHeight, kBar);
  text(kSnesSaveStateTitleLeft, kSnesSaveStateTitleTop, "SAVE STATES", kGold, 2);
  text(384, 16, "SELECT+R MENU", kHint);
  // Opening clears the flag, so the files are read once per opening, at the first draw, and not on
  // each redraw.
  if (!s_thumbs_scanned) scan_thumbs();

  // Keeps the selected slot in the middle row except at the ends. Index 5 gives first = 4 and
  // "05-07 / 12"; index 0 gives 0, and index 11 gives 10, cut to 9, for "10-12 / 12".
  int first = s_selected - 1;
  if (first < 0) first = 0;
  if (first > kSlots - 3) first = kSlots - 3;
  char range[32];
  snprintf(range, sizeof range, "%02d-%02d / %02d", first + 1, first + 3, kSlots);
  text(20, 42, range, kDim);
  for (int k = 0; k < 3; k++) draw_card(k, first + k);

  fill(0, 388, kPanelW, 60, kBar);
  snes_ovl_draw_button(s_panel, kPanelW, kPanelH, 20, 398, 'A', 0xFF6BE06B);
  snes_ovl_draw_button(s_panel, kPanelW, kPanelH, 116, 398, 'X', 0xFF5FA8FF);
  snes_ovl_draw_button(s_panel, kPanelW, kPanelH, 212, 398, 'B', 0xFFFF6B6B);
  text(44, 402, "LOAD", kLabel);
  text(140, 402, "SAVE", kLabel);
  text(236, 402, "BACK", kLabel);
  text(316, 402, "UP DOWN SLOT", kDim);
  text(20, 422, "KEYS: ARROWS SLOT  X LOAD  S SAVE  ESC BACK  1-9 JUMP", kHint);
  if (s_status[0]) text(20, 436, s_status, kGold);
  s_dirty = 0;
}

}  // namespace

bool snes_savestate_menu_poll_open(uint32_t pad) {
  // Must be read before s_prev_inputs is overwritten, or the chord would never count as new.
  const bool was_held = (s_prev_inputs & kChord) == kChord;
  s_prev_inputs = pad;
  if (s_open || (pad & kChord) != kChord || was_held) return false;
  snes_savestate_menu_open();
  return true;
}

void snes_savestate_menu_open() {
  if (s_open) return;
  s_open = 1;
  s_status[0] = 0;
  s_thumbs_scanned = 0;
  s_repeat_dir = 0;
  s_dirty = 1;
}

int snes_savestate_menu_selected() { return s_selected; }

bool snes_savestate_menu_save_slot(int slot) { return slot >= 0 && slot < kSlots && save_slot(slot); }

bool snes_savestate_menu_load_slot(int slot) {
  if (slot < 0 || slot >= kSlots) return false;
  const bool was_open = s_open != 0;
  // load_slot reports success only by closing the menu, so it is marked open first. If a load from
  // the closed state fails, close_menu puts it back.
  s_open = 1;
  load_slot(slot);
  const bool loaded = s_open == 0;
  if (!was_open && !loaded) close_menu(s_prev_inputs);
  return loaded;
}

// The pad becomes the previous state before anything is acted on, so a
// close by a load guards the A that caused it like any other close.
void snes_savestate_menu_poll_nav(uint32_t pad, uint32_t now_ms) {
  const uint32_t pressed = pad & ~s_prev_inputs;
  s_prev_inputs = pad;
  if (!s_open) return;

  // One chord button must be newly down while both are held, so pressing R with SELECT already
  // held closes too.
  if (((pressed & kChord) && (pad & kChord) == kChord) || (pressed & kSnesPadB)) {
    close_menu(pad);
    return;
  }
  if (pressed & kSnesPadA) {
    load_slot(s_selected);
    return;
  }
  if (pressed & kSnesPadX) {
    save_slot(s_selected);
    return;
  }

  // Uses the held pad, not new presses, so that repeats work; down wins when both are held. A
  // direction already held at opening moves at the first poll.
  const int dir = (pad & kSnesPadDown) ? 1 : (pad & kSnesPadUp) ? -1 : 0;
  if (dir == 0) {
    s_repeat_dir = 0;
    return;
  }
  // A new direction moves at once. The signed difference keeps the timing right when now_ms wraps:
  // with s_repeat_next = 0x10 and now_ms = 0xFFFFFFF0 it is -32, so it still waits.
  if (dir != s_repeat_dir) {
    s_repeat_dir = dir;
    s_repeat_next = now_ms + kFirstRepeatMs;
  } else if ((int32_t)(now_ms - s_repeat_next) >= 0) {
    s_repeat_next = now_ms + kRepeatMs;
  } else {
    return;
  }
  // Adding kSlots keeps the remainder from going negative: up from 0 gives (0 - 1 + 12) % 12 = 11.
  select_slot((s_selected + dir + kSlots) % kSlots);
}

// Leaves s_prev_inputs alone, so a close from here guards the pad buttons of the last poll, not
// the key.
void snes_savestate_menu_press(uint32_t button, bool repeat) {
  if (!s_open) return;
  if (button == kSnesPadUp || button == kSnesPadDown) {
    select_slot((s_selected + (button == kSnesPadDown ? 1 : -1) + kSlots) % kSlots);
    return;
  }
  if (repeat) return;
  if (button == kSnesPadB)
    close_menu(s_prev_inputs);
  else if (button == kSnesPadA)
    load_slot(s_selected);
  else if (button == kSnesPadX)
    save_slot(s_selected);
}

void snes_savestate_menu_handle_key(int key, bool repeat) {
  if (!s_open || repeat) return;
  if (key == 8 || key == 27) {
    snes_savestate_menu_close();
  } else if (key >= '1' && key <= '9') {
    select_slot(key - '1');
  } else if (key == '0') {
    select_slot(9);
  } else if (key == '-') {
    select_slot(10);
  } else if (key == '=') {
    select_slot(11);
  }
}

void snes_savestate_menu_close() { close_menu(s_prev_inputs); }

void snes_savestate_menu_reset() {
  // The pixel arrays keep their old contents; the cleared flags stop them being used, and the next
  // opening sets s_dirty again.
  s_open = s_selected = s_repeat_dir = s_dirty = 0;
  s_prev_inputs = s_repeat_next = s_input_guard = 0;
  s_status[0] = 0;
  s_have_live_thumb = s_thumbs_scanned = 0;
  memset(s_have_thumb, 0, sizeof s_have_thumb);
}

bool snes_savestate_menu_is_open() { return s_open != 0; }

// A guarded button stays hidden while held. With guard 0x100, pad 0x110 yields 0x010; once a pad
// without 0x100 arrives the bit leaves the guard, and the next press gets through. That releasing
// poll must therefore pass through here.
uint32_t snes_savestate_menu_filter_guest_input(uint32_t pad) {
  const uint32_t out = pad & ~s_input_guard;
  s_input_guard &= pad;
  return out;
}

// Frames are ignored while open, so a save from the menu stores the last picture noted before it
// opened.
void snes_savestate_menu_note_frame(const uint32_t *pixels, int width, int height) {
  if (s_open || !pixels || width <= 0 || height <= 0) return;
  snes_thumb_reduce(pixels, width, height, s_live_thumb);
  s_have_live_thumb = 1;
}

// Each output pointer may be null. The image returned is s_panel itself, which a later redraw
// overwrites in place.
bool snes_savestate_menu_overlay_image(const uint32_t **pixels, int *width, int *height) {
  const bool open = s_open != 0;
  if (open && s_dirty) draw_panel();
  if (pixels) *pixels = open ? s_panel : nullptr;
  if (width) *width = open ? kPanelW : 0;
  if (height) *height = open ? kPanelH : 0;
  return open;
}
