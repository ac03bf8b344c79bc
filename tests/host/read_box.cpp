// A helper of the program-level tests under Wine: reads the message box a
// program shows and presses its first button, as the player would, where
// the Linux tests read standard error.
//
// usage: bwk_read_box <program file> <box title>
//   Looks for a visible top-level dialog window with that title whose
//   process runs that file (several tests may run the same program side by
//   side, each from a folder of its own). When there is one, prints the
//   texts of its static controls (one a line, in UTF-8), presses its first
//   button and exits with status 0; 1 when there is none (yet).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring program, title;
  HWND found = nullptr;
};

std::wstring full_path(const wchar_t *path) {
  wchar_t buf[4096];
  const DWORD n = GetFullPathNameW(path, 4096, buf, nullptr);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring(path);
}

std::wstring class_of(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

std::wstring text_of(HWND h) {
  const int n = GetWindowTextLengthW(h);
  if (n <= 0) return L"";
  std::wstring s((size_t)n + 1, L'\0');
  s.resize((size_t)GetWindowTextW(h, s.data(), n + 1));
  return s;
}

BOOL CALLBACK visit(HWND h, LPARAM p) {
  auto *s = reinterpret_cast<Search *>(p);
  if (!IsWindowVisible(h) || class_of(h) != L"#32770" || text_of(h) != s->title) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return TRUE;
  wchar_t image[4096];
  DWORD size = 4096;
  const bool named = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  if (!named || _wcsicmp(image, s->program.c_str()) != 0) return TRUE;
  s->found = h;
  return FALSE;
}

struct Parts {
  std::string texts;
  HWND button = nullptr;
};

std::string utf8(const std::wstring &w) {
  if (w.empty()) return "";
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), out.data(), n, nullptr, nullptr);
  return out;
}

BOOL CALLBACK part(HWND h, LPARAM p) {
  auto *parts = reinterpret_cast<Parts *>(p);
  const std::wstring cls = class_of(h);
  if (_wcsicmp(cls.c_str(), L"Static") == 0) {
    const std::wstring t = text_of(h);
    if (!t.empty()) parts->texts += utf8(t) + "\n";
  } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && !parts->button) {
    parts->button = h;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: bwk_read_box <program file> <box title>\n");
    return 2;
  }
  Search s{full_path(argv[1]), argv[2]};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return 1;
  Parts parts;
  EnumChildWindows(s.found, part, reinterpret_cast<LPARAM>(&parts));
  fwrite(parts.texts.data(), 1, parts.texts.size(), stdout);
  fflush(stdout);
  if (parts.button)
    PostMessageW(s.found, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(parts.button), BN_CLICKED), (LPARAM)parts.button);
  else
    PostMessageW(s.found, WM_CLOSE, 0, 0);
  return 0;
}
