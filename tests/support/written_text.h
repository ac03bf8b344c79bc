// What a dump routine writes to a stream, caught through a binary file of
// its own (so every system hands back the bytes as written).
#pragma once
#include <cstdio>
#include <string>

#include "support/cart_builder.h"

namespace testkit {

template <typename Write>
std::string written_by(Write write) {
  TempDir dir;
  const std::string path = dir.file("stream.bin");
  FILE *f = fopen(path.c_str(), "w+b");
  if (!f) return "<no stream>";
  write(f);
  std::string text;
  if (fflush(f) == 0 && fseek(f, 0, SEEK_SET) == 0) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  }
  fclose(f);
  return text;
}

}  // namespace testkit
