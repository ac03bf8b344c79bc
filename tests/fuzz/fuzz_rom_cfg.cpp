// rom.cfg: quellforge_rom_cache_read into buffers of every size, and the
// path it gives written back with quellforge_rom_cache_write.
//
// Input layout: bytes 0-1 the buffer size (0-1099), the rest the file.
//
// Invariants: no crash, no write outside the buffer; the text read is the
// file's first line when it fits the buffer (size - 1 characters), else
// nothing, cut at a NUL byte, without its trailing carriage returns; the result is
// 1 exactly when that text is not empty, and an empty buffer otherwise; a
// path read and written back reads the same again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/rom_image_verify.h"
#include "services/host_paths.h"

namespace {

std::string s_cfg;

// The text the reader must give for the file and a buffer of `size` bytes.
std::string expected_text(const std::string &file, size_t size) {
  if (size < 2) return std::string();
  const std::vector<std::string> lines = fuzzkit::text_lines(file);
  if (lines.empty() || lines[0].size() > size - 1) return std::string();  // no line, or one too long
  std::string line(lines[0].c_str());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  // rom.cfg lives beside the executable: stand one in inside the scratch folder.
  quellforge_paths_override_exe(fuzzkit::scratch().file("brindlewick").c_str());
  s_cfg = fuzzkit::scratch().file("rom.cfg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const size_t buf_size = (size_t)((data[0] | data[1] << 8) % 1100);
  const std::string file((const char *)data + 2, size - 2);
  fuzzkit::write_bytes(s_cfg, file);

  // A block of exactly buf_size bytes (one untouchable byte for size 0).
  char *buf = static_cast<char *>(malloc(buf_size ? buf_size : 1));
  memset(buf, 0x5A, buf_size ? buf_size : 1);
  const int got = quellforge_rom_cache_read(buf, buf_size);
  const std::string want = expected_text(file, buf_size);
  if (buf_size == 0) {
    FUZZ_CHECK(got == 0 && buf[0] == 0x5A);
  } else {
    FUZZ_CHECK(memchr(buf, 0, buf_size) != nullptr);
    FUZZ_CHECK_MSG(want == buf, "wanted \"" + fuzzkit::printable(want) + "\", got \"" + fuzzkit::printable(buf) + "\"");
    FUZZ_CHECK(got == (want.empty() ? 0 : 1));
  }

  if (got) {
    const std::string path(buf);
    FUZZ_CHECK(quellforge_rom_cache_write(path.c_str()) == 1);
    char again[1200];
    FUZZ_CHECK(quellforge_rom_cache_read(again, sizeof(again)) == 1);
    FUZZ_CHECK_MSG(path == again, "\"" + fuzzkit::printable(path) + "\" came back as \"" + fuzzkit::printable(again) + "\"");
  }
  free(buf);
  return 0;
}
