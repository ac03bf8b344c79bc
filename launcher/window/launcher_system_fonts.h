// Fonts installed on the system, looked up by family name: the launcher
// merges them into its GUI font where its own font files are missing.
#pragma once
#include <string>

struct SystemFontFile {
  std::string path;  // empty: no such font
  int index;         // the face inside a collection file (.ttc)
};

// The regular face of an installed font whose family is exactly `family`
// (letter case aside), or an empty path. Found through fontconfig outside
// Windows; this build has no lookup on Windows.
SystemFontFile launcher_system_font(const char *family);
