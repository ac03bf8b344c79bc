// A helper of the Windows pass: tells when Wine's desktop can take windows.
// The desktop process (explorer) is started by the first program that needs
// it and comes up in the background; a program that asks for a window before
// it has loaded its display driver gets none ("Unable to create Helper
// Window", "No displays available" from SDL). The pass runs this once after
// starting the desktop and before the tests.
//
// usage: bwk_desktop_ready
//   Tries, up to 600 times a tenth of a second apart, to see a monitor and to
//   make a message-only window as SDL's start does. Exit status 0 once both
//   work, 1 when they never did.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK count_monitor(HMONITOR, HDC, LPRECT, LPARAM p) {
  ++*reinterpret_cast<int *>(p);
  return TRUE;
}

bool desktop_takes_windows(HINSTANCE inst) {
  int monitors = 0;
  EnumDisplayMonitors(nullptr, nullptr, count_monitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors == 0) return false;
  HWND h = CreateWindowExW(0, L"BwkDesktopReady", L"", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, HWND_MESSAGE, nullptr, inst, nullptr);
  if (!h) return false;
  DestroyWindow(h);
  return true;
}

}  // namespace

int wmain() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = inst;
  wc.lpszClassName = L"BwkDesktopReady";
  RegisterClassW(&wc);
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (desktop_takes_windows(inst)) return 0;
    Sleep(100);
  }
  std::fprintf(stderr, "Wine's desktop took no window\n");
  return 1;
}
