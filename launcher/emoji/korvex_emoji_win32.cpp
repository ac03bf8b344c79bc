// The platform's colour-emoji renderer. On Windows a sequence is laid out
// with DirectWrite in "Segoe UI Emoji" and drawn by Direct2D, colour fonts
// enabled, into an imaging-component bitmap, which becomes a straight-alpha
// RGBA picture. Other systems have no renderer here: sequences without a
// flag-sheet cell are shown as text, and the backend reports "none".
#include "launcher/emoji/korvex_emoji.h"

#include <cstdlib>

void korvex_emoji_unpremultiply_bgra(unsigned char *pixels, size_t count) {
  if (!pixels) return;
  for (size_t i = 0; i < count; i++) {
    unsigned char *p = pixels + i * 4;
    const unsigned b = p[0], g = p[1], r = p[2], a = p[3];
    if (a == 0 || a == 255) {
      p[0] = (unsigned char)r;
      p[1] = (unsigned char)g;
      p[2] = (unsigned char)b;
      continue;
    }
    const auto straight = [a](unsigned c) {
      const unsigned v = c * 255u / a;
      return (unsigned char)(v > 255u ? 255u : v);
    };
    p[0] = straight(r);
    p[1] = straight(g);
    p[2] = straight(b);
  }
}

#if defined(_WIN32)

#include <windows.h>
// COM, Direct2D, DirectWrite and the imaging component after windows.h.
#include <d2d1.h>
#include <dwrite.h>
#include <objbase.h>
#include <wincodec.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

template <class T>
struct ComRef {
  T *p = nullptr;
  ComRef() = default;
  ComRef(const ComRef &) = delete;
  ComRef &operator=(const ComRef &) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T *operator->() const { return p; }
};

// Made on the first call and kept for the life of the program; a set-up
// that failed is never tried again.
struct Factories {
  bool tried = false;
  bool ready = false;
  ID2D1Factory *d2d = nullptr;
  IDWriteFactory *dwrite = nullptr;
  IWICImagingFactory *wic = nullptr;
};
Factories s_factories;

// DirectWrite builds its list of the system's fonts, and its font
// fallback, the first time a text names them: a second or more on some
// systems (under Wine always). korvex_emoji_platform_prepare has a thread
// of its own do that (DirectWrite alone, which needs no COM) for the
// probe's face, while the launcher draws its first frames; the renderer's
// set-up waits for that thread and takes over its factory (DirectWrite's
// shared one), so the list is built once.
struct Warmer {
  std::thread thread;
  std::atomic<bool> done{false};
  IDWriteFactory *factory = nullptr;
  ~Warmer() {
    if (thread.joinable()) thread.join();
  }
};
Warmer s_warmer;

void warm_up() {
  IDWriteFactory *f = nullptr;
  if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                    reinterpret_cast<IUnknown **>(&f)))) {
    ComRef<IDWriteTextFormat> format;
    ComRef<IDWriteTextLayout> layout;
    DWRITE_TEXT_METRICS metrics;
    if (SUCCEEDED(f->CreateTextFormat(L"Segoe UI Emoji", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 16.0f / 1.33f, L"en-us", &format.p)) &&
        SUCCEEDED(f->CreateTextLayout(L"\U0001F600", 2, format.p, 4096.0f, 4096.0f, &layout.p)))
      layout->GetMetrics(&metrics);
  }
  s_warmer.factory = f;
  s_warmer.done = true;
}

bool factories_ready() {
  Factories &f = s_factories;
  if (f.tried) return f.ready;
  f.tried = true;
  if (s_warmer.thread.joinable()) s_warmer.thread.join();
  f.dwrite = s_warmer.factory;
  s_warmer.factory = nullptr;
  // A thread already in a single-threaded apartment stays there; the
  // factories work from either.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                               reinterpret_cast<void **>(&f.d2d))))
    return false;
  if (!f.dwrite && FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown **>(&f.dwrite))))
    return false;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void **>(&f.wic))))
    return false;
  f.ready = true;
  return true;
}

}  // namespace

void korvex_emoji_win32_prepare() {
  if (s_factories.tried || s_warmer.thread.joinable() || s_warmer.done) return;
  try {
    s_warmer.thread = std::thread(warm_up);
  } catch (...) {
    s_warmer.done = true;  // the set-up builds the list itself
  }
}

bool korvex_emoji_win32_ready() { return s_factories.tried || s_warmer.done || !s_warmer.thread.joinable(); }

int korvex_emoji_render_win32(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  if (!out || !text || length == 0 || pixel_height <= 0) return 0;
  *out = EmojiBitmap{};
  if (length > 0x7FFFFFFF || !factories_ready()) return 0;
  const Factories &f = s_factories;

  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, text, (int)length, nullptr, 0);
  if (wide_length <= 0) return 0;
  std::vector<wchar_t> wide;
  try {
    wide.resize((size_t)wide_length);
  } catch (...) {
    return 0;
  }
  MultiByteToWideChar(CP_UTF8, 0, text, (int)length, wide.data(), wide_length);

  ComRef<IDWriteTextFormat> format;
  if (FAILED(f.dwrite->CreateTextFormat(L"Segoe UI Emoji", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                        (float)pixel_height / 1.33f, L"en-us", &format.p)))
    return 0;
  ComRef<IDWriteTextLayout> layout;
  if (FAILED(f.dwrite->CreateTextLayout(wide.data(), (UINT32)wide_length, format.p, 4096.0f, 4096.0f, &layout.p)))
    return 0;
  DWRITE_TEXT_METRICS metrics;
  if (FAILED(layout->GetMetrics(&metrics))) return 0;
  const double w = std::ceil((double)metrics.widthIncludingTrailingWhitespace);
  const double h = std::ceil((double)metrics.height);
  if (!(w >= 1.0 && w <= 1024.0 && h >= 1.0 && h <= 1024.0)) return 0;
  const UINT width = (UINT)w, height = (UINT)h;

  ComRef<IWICBitmap> bitmap;
  if (FAILED(f.wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap.p)))
    return 0;
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  props.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  props.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  props.dpiX = props.dpiY = 96.0f;
  props.usage = D2D1_RENDER_TARGET_USAGE_NONE;
  props.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
  ComRef<ID2D1RenderTarget> target;
  if (FAILED(f.d2d->CreateWicBitmapRenderTarget(bitmap.p, &props, &target.p))) return 0;
  ComRef<ID2D1SolidColorBrush> brush;
  const D2D1_COLOR_F white{1.0f, 1.0f, 1.0f, 1.0f};
  if (FAILED(target->CreateSolidColorBrush(&white, nullptr, &brush.p))) return 0;
  target->BeginDraw();
  const D2D1_COLOR_F clear{0.0f, 0.0f, 0.0f, 0.0f};
  target->Clear(&clear);
  target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  target->DrawTextLayout(D2D1_POINT_2F{0.0f, 0.0f}, layout.p, brush.p, D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
  if (FAILED(target->EndDraw(nullptr, nullptr))) return 0;

  const size_t bytes = (size_t)width * height * 4;
  auto *pixels = static_cast<unsigned char *>(calloc(bytes, 1));
  if (!pixels) return 0;
  if (FAILED(bitmap->CopyPixels(nullptr, width * 4, (UINT)bytes, pixels))) {
    free(pixels);
    return 0;
  }
  korvex_emoji_unpremultiply_bgra(pixels, (size_t)width * height);
  out->width = (int)width;
  out->height = (int)height;
  out->pixels = pixels;
  return 1;
}

#else

void korvex_emoji_win32_prepare() {}
bool korvex_emoji_win32_ready() { return true; }

int korvex_emoji_render_win32(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  if (!out || !text || length == 0 || pixel_height <= 0) return 0;
  *out = EmojiBitmap{};
  return 0;
}

#endif
