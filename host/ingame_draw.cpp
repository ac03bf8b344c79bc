// Drawing the game window: the picture, then over it the open panels (the
// settings menu, which dims it, the save-states menu, the rewind strip), the
// volume gauge and the on-screen display's text placed clear of their
// titles; and the display's clock of presented frames for tests.
#include "host/ingame.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"
#include "host/desktop.h"
#include "host/desktop_window.h"
#include "host/ingame_internal.h"
#include "machine/snapshot_file.h"
#include "tools/korvex_runtime_ui.h"
#include "tools/snes_osd.h"
#include "tools/snes_overlay_draw.h"
#include "tools/snes_rewind.h"
#include "tools/snes_savestate_menu.h"

using namespace ingame_internal;

namespace {

// ---- Drawing ----

SDL_Texture *streaming(SDL_Renderer *r, SDL_Texture **tex, int w, int h) {
  if (!*tex) {
    *tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (*tex) SDL_SetTextureBlendMode(*tex, SDL_BLENDMODE_BLEND);
  }
  return *tex;
}

// The largest rectangle of the panel's aspect inside the output, at most
// twice the panel's size, centred.
SDL_Rect fit(int out_w, int out_h, int w, int h) {
  int dw = out_w, dh = out_w * h / w;
  if (dh > out_h) {
    dh = out_h;
    dw = out_h * w / h;
  }
  if (dw > 2 * w) {
    dw = 2 * w;
    dh = 2 * h;
  }
  return SDL_Rect{(out_w - dw) / 2, (out_h - dh) / 2, dw, dh};
}

// The settings menu over the whole window at its own resolution: the
// picture where the window shows it, then the menu (which dims it).
void draw_menu(IngameSession *s, int ow, int oh, int lw, int lh) {
  SDL_Renderer *r = s->window->renderer;
  const int w = ow < 1 ? 1 : (ow > 3840 ? 3840 : ow), h = oh < 1 ? 1 : (oh > 2160 ? 2160 : oh);
  if (!s->menu_pixels || s->menu_w != w || s->menu_h != h) {
    free(s->menu_pixels);
    s->menu_pixels = static_cast<uint32_t *>(malloc((size_t)w * h * sizeof(uint32_t)));
    if (s->menu_tex) SDL_DestroyTexture(s->menu_tex);
    s->menu_tex = nullptr;
    s->menu_w = w;
    s->menu_h = h;
  }
  if (!s->menu_pixels || !streaming(r, &s->menu_tex, w, h)) return;
  for (size_t i = 0; i < (size_t)w * h; i++) s->menu_pixels[i] = 0xFF000000u;
  // Where the renderer's logical area (the picture) lies in the window.
  const double scale = lw > 0 && lh > 0 ? (w * lh < h * lw ? (double)w / lw : (double)h / lh) : 1.0;
  const int pw = lw > 0 ? (int)(lw * scale) : w, ph = lh > 0 ? (int)(lh * scale) : h;
  const int px = (w - pw) / 2, py = (h - ph) / 2;
  if (pw > 0 && ph > 0)
    snes_ovl_upscale_frame(s->menu_pixels + (size_t)py * w + px, w * 4, pw, ph, frame_pixels(), kFramePitch,
                           kFrameWidth, kFrameHeight);
  for (int y = py; y < py + ph && y < h; y++)
    for (int x = px; x < px + pw && x < w; x++) s->menu_pixels[(size_t)y * w + x] |= 0xFF000000u;
  korvex_runtime_ui_render_argb8888(s->menu, s->menu_pixels, w, h, w * 4);
  SDL_UpdateTexture(s->menu_tex, nullptr, s->menu_pixels, w * 4);
  const SDL_Rect dst = {0, 0, ow, oh};
  SDL_RenderCopy(r, s->menu_tex, nullptr, &dst);
}

// A place for the display's text: a box within (x, y, w, h), its lines
// broken to stay within w, fits when it is at most h high. It goes to the
// room's left, middle or right; in a header band (middle set) it is
// centred on the band's height, else at the room's top.
enum class Align { kLeft, kCentre, kRight };
struct TextRoom {
  int x, y, w, h;
  Align align;
  bool middle;
};

// Where the display's text goes over what is open: at the top left over the
// game; over the save-states panel beside its title in the header bar, over
// the settings menu between its title and subtitle; where the text does
// not fit there, under the header, across the panel. Never over a title,
// and broken into lines that stay inside the window.
void draw_text_box(IngameSession *s, const TextRoom *rooms, int count) {
  SDL_Renderer *r = s->window->renderer;
  int w = 0, h = 0;
  TextRoom room = rooms[count - 1];
  for (int i = 0; i < count; i++) {
    if (rooms[i].w <= 0 || !snes_osd_image_size(rooms[i].w, &w, &h)) continue;
    if (w <= rooms[i].w && h <= rooms[i].h) {
      room = rooms[i];
      break;
    }
  }
  snes_osd_set_wrap_width(room.w > 0 ? room.w : 1);
  const uint32_t *px = nullptr;
  if (!snes_osd_image(&px, &w, &h)) return;
  if (!s->osd_tex || s->osd_w != w || s->osd_h != h) {
    if (s->osd_tex) SDL_DestroyTexture(s->osd_tex);
    s->osd_tex = nullptr;
    s->osd_w = w;
    s->osd_h = h;
    streaming(r, &s->osd_tex, w, h);
  }
  if (!s->osd_tex) return;
  SDL_UpdateTexture(s->osd_tex, nullptr, px, w * 4);
  const int x = room.align == Align::kLeft     ? room.x
                : room.align == Align::kCentre ? room.x + (room.w - w) / 2
                                               : room.x + room.w - w;
  const SDL_Rect dst = {std::max(x, 0), room.y + (room.middle && room.h > h ? (room.h - h) / 2 : 0), w, h};
  SDL_RenderCopy(r, s->osd_tex, nullptr, &dst);
}

// The rooms under a panel's header, across the panel (within the window).
TextRoom under_header(int ow, int oh, int panel_x, int panel_w, int header_bottom) {
  const int left = std::max(8, panel_x + 8), right = std::min(ow, panel_x + panel_w) - 8;
  const int y = header_bottom + 4;
  return TextRoom{left, y, right - left, oh - y - 8, Align::kLeft, false};
}

void draw_overlays(IngameSession *s) {
  SDL_Renderer *r = s->window->renderer;
  int lw = 0, lh = 0, ow = 0, oh = 0;
  SDL_RenderGetLogicalSize(r, &lw, &lh);
  SDL_GetRendererOutputSize(r, &ow, &oh);
  SDL_RenderSetLogicalSize(r, 0, 0);

  TextRoom rooms[2] = {{8, 8, ow - 16, oh - 16, Align::kLeft, false}, {8, 8, ow - 16, oh - 16, Align::kLeft, false}};
  int room_count = 1;
  if (menu_open(s)) {
    draw_menu(s, ow, oh, lw, lh);
    // The menu's header as its renderer lays it out at the size it drew
    // (at most 3840 x 2160, stretched over the window).
    KorvexRuntimeUiArgbHeader head;
    if (s->menu_w > 0 && s->menu_h > 0 && korvex_runtime_ui_argb_header(s->menu, s->menu_w, s->menu_h, &head)) {
      const auto sx = [&](int v) { return (int)((int64_t)v * ow / s->menu_w); };
      const auto sy = [&](int v) { return (int)((int64_t)v * oh / s->menu_h); };
      // Between the title and the subtitle on their line; a subtitle put
      // on a line of its own below the title bounds the band instead.
      const bool sub_beside = head.sub_w > 0 && head.sub_y == head.title_y;
      const int left = sx(head.title_x + head.title_w) + 8;
      const int right = sub_beside ? sx(head.sub_x) - 8 : sx(head.panel_x + head.panel_w) - 8;
      const int band = head.sub_w > 0 && !sub_beside ? sy(head.sub_y) - 2 : sy(head.divider_y);
      rooms[0] = TextRoom{left, 0, right - left, band, Align::kCentre, true};
      rooms[1] = under_header(ow, oh, sx(head.panel_x), sx(head.panel_w), sy(head.divider_y));
      room_count = 2;
    }
  }
  const uint32_t *px = nullptr;
  int w = 0, h = 0;
  if (snes_savestate_menu_overlay_image(&px, &w, &h) && streaming(r, &s->panel_tex, w, h)) {
    SDL_UpdateTexture(s->panel_tex, nullptr, px, w * 4);
    const SDL_Rect dst = fit(ow, oh, w, h);
    SDL_RenderCopy(r, s->panel_tex, nullptr, &dst);
    const auto px_x = [&](int v) { return dst.x + v * dst.w / w; };
    const auto px_y = [&](int v) { return dst.y + v * dst.h / h; };
    const int left = px_x(kSnesSaveStateTitleRight) + 8, right = std::min(px_x(w), ow) - 8;
    const int header = px_y(kSnesSaveStateHeaderHeight);
    // Right of the title in the header bar, over its hint.
    rooms[0] = TextRoom{left, std::max(dst.y, 0), right - left, header - std::max(dst.y, 0), Align::kRight, true};
    rooms[1] = under_header(ow, oh, dst.x, dst.w, header);
    room_count = 2;
  }
  // The rewind strip along the bottom, as wide as the panel rule allows.
  if (snes_rewind_overlay_image(&px, &w, &h) && streaming(r, &s->strip_tex, w, h)) {
    SDL_UpdateTexture(s->strip_tex, nullptr, px, w * 4);
    SDL_Rect dst = fit(ow, oh, w, h);
    dst.y = oh - dst.h;
    SDL_RenderCopy(r, s->strip_tex, nullptr, &dst);
    if (room_count == 1) rooms[0].h = dst.y - 16;  // clear of the strip's title
  }
  if (snes_osd_volume_image(&px, &w, &h) && streaming(r, &s->gauge_tex, w, h)) {
    SDL_UpdateTexture(s->gauge_tex, nullptr, px, w * 4);
    const SDL_Rect dst = {ow - w - 8, 8, w, h};
    SDL_RenderCopy(r, s->gauge_tex, nullptr, &dst);
  }
  draw_text_box(s, rooms, room_count);
  SDL_RenderSetLogicalSize(r, lw, lh);
}

// The drawing's state beside the session's record. A snapshot holds none
// of it: host-side.
struct IngameDrawState {
  // BWK_DIAG_OSD_FRAMES: the display's clock counts presented frames (a
  // sixtieth of a second each) instead of the wall clock, so that what it
  // shows at a frame does not hang on the machine's speed.
  uint64_t osd_frames;
};
IngameDrawState s_draw;
uint32_t osd_frame_ms() { return (uint32_t)(s_draw.osd_frames * 1000 / 60); }
uint64_t osd_frame_counter() { return s_draw.osd_frames * 1000; }
uint64_t osd_frame_frequency() { return 60000; }

}  // namespace

namespace ingame_internal {

void set_osd_clock() {
  const char *v = getenv("BWK_DIAG_OSD_FRAMES");
  static const SnesOsdClock frames = {osd_frame_ms, osd_frame_counter, osd_frame_frequency};
  snes_osd_set_clock(v && *v && strcmp(v, "0") != 0 ? &frames : nullptr);
}

void reset_drawing() { s_draw = IngameDrawState{}; }

void release_drawing(IngameSession *s) {
  for (SDL_Texture **t : {&s->panel_tex, &s->strip_tex, &s->gauge_tex, &s->menu_tex, &s->osd_tex}) {
    if (*t) SDL_DestroyTexture(*t);
    *t = nullptr;
  }
  free(s->menu_pixels);
  s->menu_pixels = nullptr;
}

}  // namespace ingame_internal

void ingame_draw(IngameSession *s) {
  // BWK_DIAG_STATE: a line per presented frame naming the frame and
  // checksums of work RAM and of the picture, for tests that compare states.
  static int s_state_lines = -1;
  if (s_state_lines < 0) {
    const char *v = getenv("BWK_DIAG_STATE");
    s_state_lines = v && *v && strcmp(v, "0") != 0;
  }
  if (s_state_lines) {
    printf("[Diag] presented %lld frame %d wram %08X picture %08X\n", (long long)s->presented, snes_frame_counter,
           snapshot_crc32(g_ram, 0x20000), snapshot_crc32(fb_pixels, (size_t)kFramePitch * kFrameHeight));
  }
  desktop_window_upload(s->window, fb_pixels, kFramePitch);
  if (s->paused) say("Paused", 600);
  draw_overlays(s);
}

void ingame_presented(IngameSession *s) {
  s_draw.osd_frames++;
  if (s->esc_guard_frames > 0) s->esc_guard_frames--;
  snes_osd_note_frame();
  snes_savestate_menu_note_frame(frame_pixels(), kFrameWidth, kFrameHeight);
  s->presented++;
}
