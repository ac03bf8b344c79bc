// The one line reader of the program's INI-style text files (config.ini,
// keybinds.ini, rom.cfg and every binding store): the file is read whole
// (quellforge_read_file, within a bound) and split here, so that every
// reader sees the same lines its writer wrote back. The rules are those of
// the writers: a line ends at a line feed; every carriage return at a
// line's end is dropped (a line kept as "x\r" would be written back as
// "x\r\n" and read as "x" the next time); a carriage return inside a line
// stays; text after the last line feed is a line when it is not empty; a
// line has no length limit (the file's bound limits it). Zero bytes are
// kept as they are (they end the text as C-string readers see it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bound of every such file: no settings file or key store of the
// program comes near it; a larger one is not read and is left as it is.
inline constexpr uint64_t kTextFileMaxBytes = 1u << 20;

inline std::vector<std::string> split_text_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool fed = end != std::string_view::npos;
    if (!fed) end = text.size();
    size_t stop = end;
    while (stop > start && text[stop - 1] == '\r') stop--;
    // A last line of carriage returns alone still counts: it was text.
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// The first line of a text (empty when there is none), by the same rules.
inline std::string first_text_line(std::string_view text) {
  size_t end = text.find('\n');
  if (end == std::string_view::npos) end = text.size();
  while (end > 0 && text[end - 1] == '\r') end--;
  return std::string(text.substr(0, end));
}
