// Line reading for the program's INI-style text files (config.ini,
// keybinds.ini, rom.cfg): a line is read to its line feed however long it
// is, and a line that does not fit the caller's buffer is reported as such
// instead of being handed on in pieces, so that the tail of a long comment
// never reads as a line of its own.
#pragma once
#include <cstddef>
#include <cstdio>

// Reads the next line of f into buf: its characters before the line end
// (a line feed, or a carriage return and a line feed), then a terminating
// zero. Returns false at the end of the file (nothing left to read). *fits
// is false for a line of more than size - 1 characters: it has been read to
// its end, and buf holds only its start. Other bytes are taken as they are,
// zero bytes included (which end the text as the callers see it).
inline bool read_text_line(FILE *f, char *buf, size_t size, bool *fits) {
  size_t n = 0;
  bool any = false;
  *fits = true;
  for (int c; (c = getc(f)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = getc(f);
      if (next == '\n') break;
      if (next != EOF) ungetc(next, f);
    }
    if (n + 1 < size) {
      buf[n++] = (char)c;
    } else {
      *fits = false;
    }
  }
  if (size > 0) buf[n] = 0;
  return any;
}
