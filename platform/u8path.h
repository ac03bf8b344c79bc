// UTF-8 text and std::filesystem paths. A path made from a narrow string
// takes it in the system's narrow encoding, which on Windows is the ANSI
// code page and loses every character outside it; the program's paths are
// UTF-8 everywhere, so they go through here both ways.
#pragma once
#include <filesystem>
#include <string>

inline std::filesystem::path plat_u8path(const std::string &utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string plat_path_text(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::string plat_path_generic_text(const std::filesystem::path &path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}
