// UTF-8 to the wide strings the Windows calls take; for the platform
// layer's Windows files only (it needs windows.h before it).
#pragma once
#include <string>

inline std::wstring plat_windows_wide(const char *utf8) {
  if (!utf8 || !*utf8) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out((size_t)n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize((size_t)n - 1);
  return out;
}
