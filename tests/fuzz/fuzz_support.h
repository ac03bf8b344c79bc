// Shared pieces of the fuzz targets: a scratch folder for the files a target
// hands to the code under test, and invariant checks that stop the fuzzer
// with a readable message.
#pragma once
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace fuzzkit {

// The runners close standard output and error (-close_fd_mask=3) so that the
// loaders' messages cost nothing; failures of an invariant still reach the
// terminal through this copy of standard error, taken before libFuzzer
// closes it.
inline int &report_fd() {
  static int fd = -1;
  return fd;
}

inline void keep_report_channel() {
  if (report_fd() < 0) report_fd() = dup(2);
}

// Blocks of a quarter megabyte and more (a cartridge image, a ROM file read
// whole) come fresh from the system on every input, and on a virtual
// machine every first touch of one of their pages is a costly fault. This
// hook asks for all their pages in one call as the block is handed out;
// the code under test and the sanitizers see the same block as before.
inline void prefault_hook(const volatile void *block, size_t size) {
  constexpr size_t kLarge = 256 << 10;
  constexpr uintptr_t kPage = 4096;
  if (size < kLarge) return;
  const uintptr_t start = ((uintptr_t)block + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = ((uintptr_t)block + size) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > start) madvise((void *)start, end - start, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)end;
#endif
}

inline void no_free_hook(const volatile void *) {}

// The sanitizer takes a pair of hooks or none.
inline void prefault_large_blocks() {
  static bool installed = false;
  if (!installed) installed = __sanitizer_install_malloc_and_free_hooks(prefault_hook, no_free_hook) != 0;
}

[[noreturn]] inline void fail(const char *file, int line, const char *what, const std::string &detail) {
  char text[2048];
  int n = snprintf(text, sizeof(text), "\n*** invariant broken at %s:%d: %s%s%s\n", file, line, what,
                   detail.empty() ? "" : "\n    ", detail.c_str());
  if (n > (int)sizeof(text) - 1) n = (int)sizeof(text) - 1;
  int fd = report_fd() >= 0 ? report_fd() : 2;
  if (n > 0 && write(fd, text, (size_t)n) < 0) {
    // Nothing more can be said; the abort below still ends the run.
  }
  abort();
}

#define FUZZ_CHECK(cond) \
  do {                                                                   \
    if (!(cond)) ::fuzzkit::fail(__FILE__, __LINE__, #cond, std::string()); \
  } while (0)
#define FUZZ_CHECK_MSG(cond, detail) \
  do {                                                                 \
    if (!(cond)) ::fuzzkit::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

// The lines of a text as the program's line reader gives them (every
// settings file and key store: platform/line_reader.h).
inline std::vector<std::string> text_lines(const std::string &text) { return split_text_lines(text); }

// A private folder, in memory when the system offers one, removed with its
// contents at exit. Under tests/fuzz/run.sh it lies in the run's own folder
// (BWK_FUZZ_SCRATCH), which the runner removes however the target ends.
class ScratchDir {
 public:
  ScratchDir() {
    const char *run = getenv("BWK_FUZZ_SCRATCH");
    std::vector<const char *> bases;
    if (run && *run) bases.push_back(run);
    bases.push_back("/dev/shm");
    bases.push_back("/tmp");
    for (const char *base : bases) {
      std::string tmpl = std::string(base) + "/bwk-fuzz-XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back(0);
      if (mkdtemp(buf.data())) {
        path_ = buf.data();
        return;
      }
    }
    fail(__FILE__, __LINE__, "no scratch folder", "neither /dev/shm nor /tmp is writable");
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const char *name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One folder per process, made on first use.
inline ScratchDir &scratch() {
  static ScratchDir dir;
  return dir;
}

inline void write_bytes(const std::string &path, const void *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  FUZZ_CHECK_MSG(f != nullptr, path);
  if (size) FUZZ_CHECK(fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(fclose(f) == 0);
}

inline void write_bytes(const std::string &path, std::string_view text) {
  write_bytes(path, text.data(), text.size());
}

// The whole file; false when it cannot be opened.
inline bool read_bytes(const std::string &path, std::string *out) {
  out->clear();
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

inline void remove_file(const std::string &path) { unlink(path.c_str()); }

// The invariant every key store keeps: loaded a second time, it reads the
// keys the first load read (load() initialises the store from the file at
// path and returns everything it holds) and leaves the file as the first
// load left it.
template <typename Load>
void check_second_load(const std::string &path, const std::vector<int> &first, Load load) {
  std::string once, twice;
  FUZZ_CHECK(read_bytes(path, &once));
  FUZZ_CHECK_MSG(load() == first, "a second load reads other keys");
  FUZZ_CHECK(read_bytes(path, &twice));
  FUZZ_CHECK_MSG(twice == once, "a second load changed the file");
}

// Copies text into a heap block of exactly its length plus the terminator,
// so that a read past the end lands outside the block.
class ExactText {
 public:
  explicit ExactText(std::string_view text) : size_(text.size()) {
    data_ = static_cast<char *>(malloc(size_ + 1));
    if (size_) memcpy(data_, text.data(), size_);
    data_[size_] = 0;
  }
  ~ExactText() { free(data_); }
  ExactText(const ExactText &) = delete;
  ExactText &operator=(const ExactText &) = delete;
  const char *c_str() const { return data_; }

 private:
  char *data_;
  size_t size_;
};

inline std::string printable(std::string_view s, size_t limit = 200) {
  std::string out;
  for (char c : s.substr(0, limit)) {
    unsigned char u = (unsigned char)c;
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02X", u);
      out += hex;
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

}  // namespace fuzzkit
