// MSU-1 streamed audio. The register side runs on the main thread and the
// mixer on the audio thread; both touch the state and the open files only
// under the audio lock. Track and data files come from outside: every read
// is checked, a short or damaged track simply ends playback.
#include "console/audio/msu1.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/audio/audio_resample.h"
#include "console/audio/msu1_internal.h"
#include "console/audio_lock.h"
#include "platform/platform.h"
#include "platform/u8path.h"

static_assert(std::endian::native == std::endian::little, "track frames are read as they lie in the file");

const char kMsuId[6] = {'S', '-', 'M', 'S', 'U', '1'};

namespace {

constexpr int kMaxCarry = 8;
constexpr int kMaxPrefixes = 16;
constexpr double kTrackRate = 44100.0;

MsuState s_msu;

int16_t *s_mix_buf;  // stereo frames
// Capacity in stereo frames; the buffer is kept between blocks and only grows.
int64_t s_mix_buf_cap;
// Frames already read from the track but not used up by the last block; the next block starts with
// them.
int16_t s_mix_carry[kMaxCarry][2];
int s_mix_carry_count;
// Where the next output frame falls, in track frames counted from the first carried one.
double s_mix_phase;

bool active() { return s_msu.enabled && s_msu.has_base; }

// Cuts src to cap - 1 bytes and always terminates dst; cap must be at least 1.
void copy_text(char *dst, size_t cap, const char *src) {
  size_t n = strlen(src);
  if (n > cap - 1) n = cap - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}

bool equals_ignore_case(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
  // Equal only if both strings end together, so a prefix does not match.
  return *a == *b;
}

void open_data_file_once() {
  if (s_msu.data_file || s_msu.data_tried) return;
  // Set before the attempt, so a missing file is not looked for again on each port access;
  // msu1_init clears it.
  s_msu.data_tried = true;
  std::string path = std::string(s_msu.base) + ".msu";
  // Never a FIFO or a device: this runs with the audio lock held.
  s_msu.data_file = plat_open_regular_file(path.c_str(), nullptr);
}

void reset_mixer() {
  s_mix_phase = 0;
  s_mix_carry_count = 0;
}

// Runs under the lock taken by msu1_write. It always leaves playback stopped, so a new track
// sounds only after a later write to register 7.
void select_track() {
  if (s_msu.track_file) fclose(s_msu.track_file);
  s_msu.track_file = nullptr;
  s_msu.playing = false;
  s_msu.audio_error = false;
  reset_mixer();
  std::string path = std::string(s_msu.base) + "-" + std::to_string((unsigned)s_msu.track) + ".pcm";
  FILE *f = plat_open_regular_file(path.c_str(), nullptr);
  if (!f) {
    s_msu.audio_error = true;
    return;
  }
  uint8_t h[8];
  size_t got = fread(h, 1, sizeof h, f);
  // A file without the header is taken as samples from byte 0, hence the rewind over the eight
  // bytes just read. With it, loop bytes 10 27 00 00 (hex) mean frame 10000.
  if (got == sizeof h && memcmp(h, "MSU1", 4) == 0) {
    s_msu.data_start = 8;
    s_msu.loop_frame = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
  } else {
    s_msu.data_start = 0;
    s_msu.loop_frame = 0;
    rewind(f);
  }
  s_msu.track_file = f;
}

// Whole stereo frames read from the track into dst; 0 at the end or on error.
int64_t read_frames(int16_t *dst, int64_t want) {
  if (want <= 0) return 0;
  // With an element size of 4, fread counts whole left and right pairs and leaves out a cut-off
  // last one.
  return (int64_t)fread(dst, 4, (size_t)want, s_msu.track_file);
}

// Trailing run of digits before ".pcm" preceded by "-": the part before the
// "-". False for names that do not look like a track.
bool track_prefix(const std::string &name, std::string *prefix) {
  // The shortest name that fits is like "a-1.pcm", seven characters.
  if (name.size() <= 6) return false;
  // For "song-12.pcm", ext is 7, the digit scan stops at d = 5, and the prefix is the four
  // characters before the "-".
  size_t ext = name.size() - 4;
  if (!equals_ignore_case(name.c_str() + ext, ".pcm")) return false;
  size_t d = ext;
  while (d > 0 && isdigit((unsigned char)name[d - 1])) d--;
  if (d == ext || d == 0 || name[d - 1] != '-') return false;
  *prefix = name.substr(0, std::min<size_t>(d - 1, sizeof s_msu.base - 1));
  return true;
}

}  // namespace

const MsuState &msu1_state() { return s_msu; }

void msu1_init() {
  // The files must be closed before the state is cleared, since that drops the only pointers to
  // them.
  if (s_msu.track_file) fclose(s_msu.track_file);
  if (s_msu.data_file) fclose(s_msu.data_file);
  s_msu = MsuState{};
  s_msu.volume = 255;
  reset_mixer();
  const char *v = getenv("QUELLFORGE_MSU1");
  if (!v || !v[0]) return;
  s_msu.enabled = true;
  if (strcmp(v, "1") == 0 || equals_ignore_case(v, "on") || equals_ignore_case(v, "true") ||
      equals_ignore_case(v, "auto")) {
    // Without has_base the unit stays inactive until msu1_set_rom_path supplies one.
    s_msu.awaiting_rom = true;
  } else {
    copy_text(s_msu.base, sizeof s_msu.base, v);
    s_msu.has_base = true;
    msu_resolve_base_if_dir();
  }
  printf("[MSU-1] enabled: base='%s'\n", s_msu.has_base ? s_msu.base : "(awaiting ROM path)");
  fflush(stdout);
}

void msu1_set_rom_path(const char *path) {
  if (!s_msu.enabled || !s_msu.awaiting_rom || s_msu.has_base || !path || !path[0]) return;
  copy_text(s_msu.base, sizeof s_msu.base, path);
  char *dot = strrchr(s_msu.base, '.');
  // Cuts the extension only when no separator follows the dot: "games/rom.sfc" becomes
  // "games/rom", while "games.v2/rom" stays whole.
  if (dot && !strchr(dot, '/') && !strchr(dot, '\\')) *dot = 0;
  s_msu.has_base = true;
}

bool msu1_enabled() { return active(); }

uint8_t msu1_read(uint16_t address) {
  if (!active()) return 0;
  RtlApuLock();
  uint8_t v = 0;
  switch (address & 7) {
    case 0:
      // Bit 0 is constant; a track playing with repeat reads as 1 + 16 + 32 = 49.
      v = (uint8_t)(1 | (s_msu.audio_error ? 8 : 0) | (s_msu.playing ? 16 : 0) | (s_msu.repeat ? 32 : 0));
      break;
    case 1: {
      open_data_file_once();
      // Each read moves the file on by one byte; a missing file or its end reads as 0.
      int c = s_msu.data_file ? fgetc(s_msu.data_file) : EOF;
      v = c == EOF ? 0 : (uint8_t)c;
      break;
    }
    default: v = (uint8_t)kMsuId[(address & 7) - 2]; break;
  }
  RtlApuUnlock();
  return v;
}

void msu1_write(uint16_t address, uint8_t value) {
  if (!active()) return;
  RtlApuLock();
  switch (address & 7) {
    case 0:
    case 1:
    case 2: s_msu.seek[address & 7] = value; break;
    case 3: {
      s_msu.seek[3] = value;
      open_data_file_once();
      // Only the write of the top byte moves the file, so it has to come last. Bytes 0, 1, 0, 0
      // seek to offset 256.
      uint32_t at = (uint32_t)s_msu.seek[0] | (uint32_t)s_msu.seek[1] << 8 | (uint32_t)s_msu.seek[2] << 16 |
                    (uint32_t)s_msu.seek[3] << 24;
      if (s_msu.data_file) plat_fseek64(s_msu.data_file, (int64_t)at, SEEK_SET);
      break;
    }
    case 4: s_msu.track = value; break;
    case 5:
      // The high byte triggers the selection, so the low byte must be written first: 0x2C, then
      // 0x01, selects track 300.
      s_msu.track = (uint16_t)(value << 8 | (s_msu.track & 0xFF));
      select_track();
      break;
    case 6: s_msu.volume = value; break;
    default:
      s_msu.repeat = (value >> 1) & 1;
      // Clearing bit 0 leaves the file position and carried frames alone, so setting it again
      // resumes where the track paused.
      s_msu.playing = (value & 1) && s_msu.track_file && !s_msu.audio_error;
      break;
  }
  RtlApuUnlock();
}

void msu1_mix(int16_t *output, int frames) {
  if (!active() || !s_msu.playing || !s_msu.track_file || !output || frames <= 0) return;
  double rate = RtlAudioOutputRate();
  // Track frames per output frame, 0.91875 at 48000 Hz.
  double step = rate < 1 ? 1.0 : kTrackRate / rate;
  double phase = s_mix_phase;
  // The last output frame needs the track frame it falls on and the one after: 512 frames at step
  // 1 and phase 0 need 513.
  int64_t n = (int64_t)((frames - 1) * step + phase) + 2;
  if (n < 2) n = 2;
  if (n > s_mix_buf_cap) {
    int16_t *grown = static_cast<int16_t *>(realloc(s_mix_buf, (size_t)n * 2 * sizeof(int16_t)));
    // The old buffer stays valid when realloc fails; this block simply goes without the track.
    if (!grown) return;
    s_mix_buf = grown;
    s_mix_buf_cap = n;
  }
  int16_t *buf = s_mix_buf;

  int64_t filled = std::min<int64_t>(s_mix_carry_count, n);
  memcpy(buf, s_mix_carry, (size_t)filled * 4);
  filled += read_frames(buf + 2 * filled, n - filled);
  if (filled < n && s_msu.repeat) {
    // Loop frame 1000 behind a header lies at byte 8 + 4000 = 4008. The jump is made at most once
    // a block; if frames are still short, playback ends below.
    uint64_t loop_at = (uint64_t)s_msu.data_start + 4 * (uint64_t)s_msu.loop_frame;
    if (plat_fseek64(s_msu.track_file, (int64_t)loop_at, SEEK_SET) == 0) filled += read_frames(buf + 2 * filled, n - filled);
  }
  if (filled < n) {
    s_msu.playing = false;
    memset(buf + 2 * filled, 0, (size_t)(n - filled) * 4);
  }

  // Volume 0 skips only the adding; the track still advances, so it keeps its place while silent.
  if (s_msu.volume != 0) {
    const int vol = s_msu.volume;
    for (int i = 0; i < frames; i++) {
      double t = i * step + phase;
      int64_t k = (int64_t)t;
      double f = t - (double)k;
      // Both indexes are held to the last frame, so rounding or a large step cannot read past the
      // buffer.
      const int16_t *a = buf + 2 * std::min(k, n - 1);
      const int16_t *b = buf + 2 * std::min(k + 1, n - 1);
      for (int c = 0; c < 2; c++) {
        // Linear blend: a = 100, b = 300 and f = 0.25 give 150.
        int s = (int)((b[c] - a[c]) * f + a[c]);
        int v = output[2 * i + c] + vol * s / 255;
        output[2 * i + c] = (int16_t)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
      }
    }
  }

  double end = frames * step + phase;
  // Continuing the example of 513 frames, end is 512, so 512 are consumed, one is carried and the
  // phase returns to 0.
  int64_t consumed = std::min<int64_t>((int64_t)end, n);
  int64_t left = std::min<int64_t>(n - consumed, kMaxCarry);
  memcpy(s_mix_carry, buf + 2 * consumed, (size_t)left * 4);
  s_mix_carry_count = (int)left;
  s_mix_phase = end - (double)consumed;
}

void msu_resolve_base_if_dir() {
  std::error_code ec;
  if (!std::filesystem::is_directory(plat_u8path(s_msu.base), ec)) return;
  std::string folder = s_msu.base;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();

  // Listed in name order so that a tie goes the same way on every system.
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(plat_u8path(folder.empty() ? "/" : folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    names.push_back(plat_path_text(it->path().filename()));
  }
  std::sort(names.begin(), names.end());

  std::string prefixes[kMaxPrefixes];
  int counts[kMaxPrefixes] = {};
  int used = 0;
  for (const std::string &name : names) {
    std::string p;
    if (!track_prefix(name, &p)) continue;
    int k = 0;
    while (k < used && prefixes[k] != p) k++;
    if (k == used) {
      // Once the table is full, new prefixes are ignored, while those already in it go on
      // counting.
      if (used == kMaxPrefixes) continue;
      prefixes[used++] = p;
    }
    counts[k]++;
  }
  if (used == 0) return;
  int best = 0;
  // The strict comparison lets the earlier prefix in name order win a tie.
  for (int k = 1; k < used; k++)
    if (counts[k] > counts[best]) best = k;
  std::string base = folder + "/" + prefixes[best];
  copy_text(s_msu.base, sizeof s_msu.base, base.c_str());
  printf("[MSU-1] pack base auto-detected: %s (%d tracks)\n", s_msu.base, counts[best]);
  fflush(stdout);
}
