// Widescreen present and BMP frame dumps.
#include "console/ppu/widescreen_present.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace {

// Copies a finished frame to the host surface row by row and then writes the BMP dumps that are
// due. RtlWidescreenPresent hands the packed source pixels to RtlFrameBmpStep, which reads the
// schedule from the environment on its first run and keeps it in s_state. Failed dumps are
// reported and counted, and do not hold up the schedule.
constexpr int kPeriod = 60;  // single-file mode: every 60th present

const char *env_text(const char *name) {
  const char *v = getenv(name);
  return v && *v ? v : nullptr;
}

// Leaves *out alone when the variable is unset or empty, so the defaults in RtlFrameBmpState
// stand. Text without a number reads as 0.
bool env_number(const char *name, int64_t *out) {
  const char *v = env_text(name);
  if (!v) return false;
  *out = strtoll(v, nullptr, 10);
  return true;
}

void put16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

int dump(const std::string &path, const uint8_t *pixels, int width, int height) {
  if (RtlFrameBmpWrite(path.c_str(), pixels, width, height)) return 0;
  // EIO stands in when the write failed with errno still at the 0 that RtlFrameBmpWrite set at its
  // start.
  fprintf(stderr, "[frame_bmp] cannot write %s: %s\n", path.c_str(), strerror(errno ? errno : EIO));
  return 1;
}

RtlFrameBmpState s_state;

}  // namespace

bool RtlFrameBmpWrite(const char *path, const uint8_t *pixels, int width, int height) {
  errno = 0;
  if (!path || !*path || !pixels || width <= 0 || height <= 0) {
    errno = EINVAL;
    return false;
  }
  const uint64_t data = (uint64_t)width * (uint64_t)height * 4;
  // The header's size field has 32 bits, so the pixels and the 54 header bytes must fit it
  // together.
  if (data + 54 > 0xFFFFFFFFull) {
    errno = EFBIG;
    return false;
  }
  uint8_t h[54] = {'B', 'M'};
  put32(h + 2, (uint32_t)(54 + data));
  put32(h + 10, 54);
  put32(h + 14, 40);
  put32(h + 18, (uint32_t)width);
  put32(h + 22, (uint32_t)-height);  // rows stored top-down
  put16(h + 26, 1);
  put16(h + 28, 32);
  put32(h + 34, (uint32_t)data);

  // The temporary file gets a name of its own (never a fixed one, which
  // would open whatever was left under it), and the picture replaces the
  // file whole.
  std::vector<uint8_t> file;
  try {
    // Reserving the full size here keeps the two inserts below from allocating, and so from
    // throwing outside the try.
    file.reserve(sizeof h + (size_t)data);
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    return false;
  }
  file.insert(file.end(), h, h + sizeof h);
  file.insert(file.end(), pixels, pixels + data);
  return quellforge_replace_file(path, file.data(), file.size());
}

void RtlFrameBmpReadEnv(RtlFrameBmpState *st) {
  *st = RtlFrameBmpState{};
  st->dump_checked = true;
  if (const char *v = env_text("QUELLFORGE_FRAME_BMP")) st->dump_path = v;
  env_number("QUELLFORGE_FRAME_BMP_FRAME", &st->dump_frame);
  if (const char *v = env_text("QUELLFORGE_FRAME_BMP_DIR")) {
    st->dump_dir = v;
    env_number("QUELLFORGE_FRAME_BMP_START", &st->dump_dir_next);
    env_number("QUELLFORGE_FRAME_BMP_END", &st->dump_dir_end);
    // A step below 1 is ignored: the loop in RtlFrameBmpStep would otherwise not move past the
    // current frame.
    int64_t step;
    if (env_number("QUELLFORGE_FRAME_BMP_STEP", &step) && step >= 1) st->dump_dir_step = step;
  }
}

int RtlFrameBmpStep(RtlFrameBmpState *st, int64_t frame, const uint8_t *pixels, int width, int height) {
  if (!st) return 0;
  if (!st->dump_checked) RtlFrameBmpReadEnv(st);
  int failed = 0;
  if (!st->dump_path.empty()) {
    if (st->dump_frame < 0) {
      if (++st->present_count % kPeriod == 0) failed += dump(st->dump_path, pixels, width, height);
    } else if (!st->dumped_target && frame >= st->dump_frame) {
      // Marked before the write, so a failed dump is not tried again. The test is >= because the
      // counter may jump over the wanted frame between two presents.
      st->dumped_target = true;
      failed += dump(st->dump_path, pixels, width, height);
    }
  }
  if (!st->dump_dir.empty() && st->dump_dir_next >= 0) {
    // Catches up after a jump, with the same picture in each file: from next 0 with step 60, frame
    // 130 writes 000000, 000060 and 000120 and leaves next at 180.
    while (st->dump_dir_next <= frame && st->dump_dir_next <= st->dump_dir_end) {
      char name[64];
      snprintf(name, sizeof name, "/frame_%06lld.bmp", (long long)st->dump_dir_next);
      failed += dump(st->dump_dir + name, pixels, width, height);
      st->dump_dir_next += st->dump_dir_step;
    }
  }
  return failed;
}

int RtlWidescreenPresent(uint8_t *dst, size_t dst_pitch, const uint8_t *src, int width, int height) {
  if (!src || width <= 0 || height <= 0) return 0;
  const size_t row = (size_t)width * 4;
  if (dst)
    for (int y = 0; y < height; y++) memcpy(dst + (size_t)y * dst_pitch, src + (size_t)y * row, row);
  return RtlFrameBmpStep(&s_state, snes_frame_counter, src, width, height);
}
