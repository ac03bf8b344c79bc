// Writes the small TrueType font of the launcher's font tests with its hmtx
// table entry pointing at offset 0: inside the file, but a table the GUI
// library's reader takes for missing.
//
// usage: bwk_fixture_font <output path>
#include <cstdio>

#include "support/font_builder.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output path>\n", argv[0]);
    return 2;
  }
  testkit::TestFont font = testkit::build_test_font();
  const uint16_t tables = (uint16_t)(font.bytes[4] << 8 | font.bytes[5]);
  for (uint16_t i = 0; i < tables; i++) {
    const size_t entry = 12 + 16u * i;
    if (font.bytes[entry] == 'h' && font.bytes[entry + 1] == 'm' && font.bytes[entry + 2] == 't' &&
        font.bytes[entry + 3] == 'x')
      testkit::put32(&font.bytes, entry + 8, 0);
  }
  FILE *f = fopen(argv[1], "wb");
  if (!f || fwrite(font.bytes.data(), 1, font.bytes.size(), f) != font.bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
