#include "host/desktop_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_settings.h"

WindowGeometry desktop_window_geometry(int window_scale, int display_aspect) {
  const int s = (window_scale >= 1 && window_scale <= 6) ? window_scale : 3;
  WindowGeometry g{};
  g.height = kFrameHeight * s;
  g.logical_height = kFrameHeight;
  switch (display_aspect) {
    case 1:
      g.width = 256 * s;
      g.logical_width = 256;
      break;
    case 2:
      g.width = 224 * s;
      g.logical_width = 224;
      break;
    default:
      g.width = (1792 * s + 3) / 6;
      g.logical_width = 298;
      break;
  }
  return g;
}

bool desktop_window_create(DesktopWindow *w, const HostSettings *settings, FILE *perf_log, const char *audio_mode,
                           char *error, size_t error_size) {
  memset(w, 0, sizeof(*w));
  const WindowGeometry g = desktop_window_geometry(settings->window_scale, settings->display_aspect);
  w->fs = settings->fullscreen == 1 || settings->fullscreen == 2;
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (w->fs) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window = SDL_CreateWindow("Brindlewick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g.width, g.height,
                               flags);
  if (!w->window) {
    snprintf(error, error_size, "SDL_CreateWindow Error: %s", SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, settings->linear_filtering ? "1" : "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED);
  if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (!w->renderer) {
    snprintf(error, error_size, "%s", "SDL_CreateRenderer failed");
    desktop_window_destroy(w);
    return false;
  }
  if (perf_log) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->renderer, &info);
    fprintf(perf_log, "[perf] renderer=%s flags=0x%x vsync=%d audio=%s\n", info.name ? info.name : "",
            (unsigned)info.flags, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0, audio_mode);
    fflush(perf_log);
  }
  SDL_RenderSetLogicalSize(w->renderer, g.logical_width, g.logical_height);
  // The frame buffer holds blue, green, red and an unused byte in memory
  // order: ARGB8888 words on a little-endian machine. The fourth byte is 0,
  // so the texture must not blend by it.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  const Uint32 format = SDL_PIXELFORMAT_ARGB8888;
#else
  const Uint32 format = SDL_PIXELFORMAT_BGRA8888;
#endif
  w->texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
  if (w->texture) SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
  return true;
}

void desktop_window_destroy(DesktopWindow *w) {
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->window) SDL_DestroyWindow(w->window);
  w->texture = nullptr;
  w->renderer = nullptr;
  w->window = nullptr;
}

void desktop_window_upload(DesktopWindow *w, const uint8_t *pixels, int pitch) {
  SDL_UpdateTexture(w->texture, nullptr, pixels, pitch);
  SDL_RenderClear(w->renderer);
  SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
}

namespace {

long long s_presented_signal = -1;  // frame to report; 0: none; -1: not read yet
long long s_presented;

}  // namespace

void desktop_window_present(DesktopWindow *w) {
  SDL_RenderPresent(w->renderer);
  if (s_presented_signal < 0) {
    const char *v = getenv("BWK_DIAG_PRESENTED");
    const long long n = v ? strtoll(v, nullptr, 10) : 0;
    s_presented_signal = n > 0 ? n : 0;
  }
  if (++s_presented == s_presented_signal) {
    printf("[Window] frame %lld presented\n", s_presented);
    fflush(stdout);
  }
}

void desktop_window_reload_switches() {
  s_presented_signal = -1;
  s_presented = 0;
}

void desktop_window_toggle_fullscreen(DesktopWindow *w) {
  w->fs = !w->fs;
  SDL_SetWindowFullscreen(w->window, w->fs ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void desktop_window_apply(DesktopWindow *w, const HostSettings *settings) {
  if (!w->window) return;
  const WindowGeometry g = desktop_window_geometry(settings->window_scale, settings->display_aspect);
  const bool fs = settings->fullscreen == 1 || settings->fullscreen == 2;
  if (fs != w->fs) desktop_window_toggle_fullscreen(w);
  if (!w->fs) SDL_SetWindowSize(w->window, g.width, g.height);
  if (w->renderer) SDL_RenderSetLogicalSize(w->renderer, g.logical_width, g.logical_height);
  if (w->texture)
    SDL_SetTextureScaleMode(w->texture, settings->linear_filtering ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}
