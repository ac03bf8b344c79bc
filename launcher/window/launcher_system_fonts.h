// Fonts installed on the system, looked up by family name: the launcher
// merges them into its GUI font where its own font files are missing.
#pragma once
#include <cstddef>
#include <string>

struct SystemFontFile {
  std::string path;  // empty: no such font
  int index;         // the face inside a collection file (.ttc)
};

// ---- The system's fonts ----
// Defined in launcher_system_fonts_posix.cpp, or on Windows in
// launcher_system_fonts_windows.cpp.

// The regular face of an installed font whose family is exactly `family`
// (letter case aside), or an empty path. Found through fontconfig outside
// Windows; on Windows in the system's Fonts folder, for the families of
// launcher_system_japanese_font only (their files have fixed names there).
SystemFontFile launcher_system_font(const char *family);

// The installed font that gives Japanese text (file names, ROM titles):
// "Noto Sans CJK JP" outside Windows; on Windows the system's own Japanese
// UI font, the first of "Yu Gothic UI", "Meiryo" and "MS Gothic" there is.
SystemFontFile launcher_system_japanese_font();

// Tests: the folder taken for the system's Fonts folder (its path with a
// trailing separator; null: the system's own). Windows only.
void launcher_system_fonts_set_folder(const char *folder);

// ---- Reading font files (launcher_font_faces.cpp) ----

// The face of a font file (a TrueType collection holds several) whose
// family name in the file's name table (name ID 1, in its Windows UTF-16 or
// its Macintosh Roman form) is `family`, ASCII letter case aside; -1 when
// no face has it or the bytes are no font. Nothing is read outside
// data[0, size).
int launcher_font_face_of_family(const unsigned char *data, size_t size, const char *family);
