// Installed fonts on Windows: the system's Japanese UI fonts, whose files
// have fixed names in the Fonts folder. A file is read whole under the
// launcher's bound for font files, and the face is the one whose name table
// gives the family (a collection holds several families).
#include <windows.h>
// shlobj.h after windows.h.
#include <shlobj.h>
#include <knownfolders.h>

#include <cstring>
#include <string>

#include "launcher/window/launcher_system_fonts.h"
#include "launcher/window/launcher_textures.h"
#include "platform/atomic_file.h"

namespace {

struct KnownFamily {
  const char *family;
  const char *files[2];  // where Windows keeps it, most likely first
};

// "Yu Gothic UI" regular is the second face of the medium weight's file
// (the regular weight's file holds "Yu Gothic UI Semilight").
const KnownFamily kKnown[] = {
    {"Yu Gothic UI", {"YuGothM.ttc", "YuGothR.ttc"}},
    {"Meiryo", {"meiryo.ttc", nullptr}},
    {"MS Gothic", {"msgothic.ttc", nullptr}},
};

bool s_has_folder = false;
std::string s_folder;

std::string utf8(const wchar_t *w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  out.resize((size_t)n - 1);
  return out;
}

// The Fonts folder with its trailing separator, or empty.
std::string fonts_folder() {
  if (s_has_folder) return s_folder;
  PWSTR w = nullptr;
  std::string dir;
  if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &w) == S_OK && w) dir = utf8(w);
  CoTaskMemFree(w);
  if (dir.empty()) {
    wchar_t windir[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryW(windir, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) dir = utf8(windir) + "\\Fonts";
  }
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

}  // namespace

void launcher_system_fonts_set_folder(const char *folder) {
  s_has_folder = folder != nullptr;
  s_folder = folder ? folder : "";
}

SystemFontFile launcher_system_font(const char *family) {
  SystemFontFile found{"", 0};
  if (!family || !*family) return found;
  const std::string dir = fonts_folder();
  if (dir.empty()) return found;
  for (const KnownFamily &k : kKnown) {
    if (_stricmp(k.family, family) != 0) continue;
    for (const char *file : k.files) {
      if (!file) continue;
      const std::string path = dir + file;
      std::string bytes;
      if (quellforge_read_file(path.c_str(), kLauncherFontFileMax, &bytes) != FileRead::kRead) continue;
      const int face =
          launcher_font_face_of_family(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), family);
      if (face >= 0) return SystemFontFile{path, face};
    }
  }
  return found;
}

SystemFontFile launcher_system_japanese_font() {
  for (const char *family : {"Yu Gothic UI", "Meiryo", "MS Gothic"}) {
    SystemFontFile f = launcher_system_font(family);
    if (!f.path.empty()) return f;
  }
  return SystemFontFile{"", 0};
}
