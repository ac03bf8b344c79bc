// A helper of the program-level tests under Wine: asks the windows of one
// program to close, as the player's click on a window's close box does
// (the program then ends the way it always ends), where the Linux tests
// send SIGTERM (which SDL turns into a quit event there, not under Wine).
//
// usage: bwk_close_window <program file> <window title>
//   Posts WM_CLOSE to every visible top-level window with that title whose
//   process runs that file (several tests may run the same program side by
//   side, each from a folder of its own). Exit status 0 when a window was
//   asked, 1 when none was found.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring program, title;
  int asked = 0;
};

std::wstring full_path(const wchar_t *path) {
  wchar_t buf[4096];
  const DWORD n = GetFullPathNameW(path, 4096, buf, nullptr);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring(path);
}

BOOL CALLBACK visit(HWND h, LPARAM p) {
  auto *s = reinterpret_cast<Search *>(p);
  wchar_t title[512] = {};
  if (!IsWindowVisible(h) || !GetWindowTextW(h, title, 512) || s->title != title) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return TRUE;
  wchar_t image[4096];
  DWORD size = 4096;
  const bool named = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  if (named && _wcsicmp(image, s->program.c_str()) == 0) {
    PostMessageW(h, WM_CLOSE, 0, 0);
    s->asked++;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: bwk_close_window <program file> <window title>\n");
    return 2;
  }
  Search s{full_path(argv[1]), argv[2]};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  return s.asked > 0 ? 0 : 1;
}
