// The libretro front end of the reference console (reference_core.h).
#include "reference_core.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "libretro_api.h"

#ifndef BWK_REFERENCE_CORE_PATH
#define BWK_REFERENCE_CORE_PATH ""
#endif

namespace reference {
namespace {

// Everything the callbacks reach: the core calls plain functions.
struct FrontEnd {
  // Opened once by start() and kept for the life of the process. Non-null while `started` is
  // false, it marks a start that failed after the library was opened.
  void *library = nullptr;
  retro::CoreApi api{};
  bool started = false;
  std::string failure;  // why the core could not be started
  // The core's options, each at its default (the first value it offers).
  std::map<std::string, std::string> options;
  // 0RGB1555 holds until the core asks for another format through environment(), as the libretro
  // interface lays down.
  int pixel_format = retro::kPixel0rgb1555;
  std::string log;  // the core's messages since the last cartridge load
  double sample_rate = 0;
  // The run in progress.
  Picture frame_picture;
  // Cleared by reference_run before each frame and set by video_refresh, so a picture left over
  // from an earlier frame is not taken for the current one.
  bool frame_seen = false;
  // Points into the caller's RunOutput during the frame loop of reference_run and is null
  // otherwise; samples that arrive while it is null are dropped.
  std::vector<int16_t> *audio = nullptr;
};

// The libretro callbacks carry no user pointer, so they and the public functions meet in this one
// object, built on first use.
FrontEnd &front() {
  static FrontEnd f;
  return f;
}

// Messages longer than 1023 characters are cut by vsnprintf. The size limit is tested before a
// message is added, so the log can pass 64 KiB by one message.
void core_log(retro::LogLevel level, const char *fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  static const char *const kLevels[] = {"debug", "info", "warn", "error"};
  std::string &log = front().log;
  // Enough to say why a load failed; a long run's chatter is cut.
  if (log.size() < 64 * 1024) {
    log += '[';
    log += level >= 0 && level <= 3 ? kLevels[level] : "?";
    log += "] ";
    log += line;
    if (log.empty() || log.back() != '\n') log += '\n';
  }
}

// The result tells the core whether a request was honoured. The core may call this as early as
// set_environment, so it relies on nothing that start() sets up later.
bool environment(unsigned cmd, void *data) {
  FrontEnd &f = front();
  switch (cmd) {
    case retro::kEnvSetPixelFormat: {
      const int format = *static_cast<const int *>(data);
      if (format != retro::kPixel0rgb1555 && format != retro::kPixelXrgb8888 && format != retro::kPixelRgb565)
        return false;
      f.pixel_format = format;
      return true;
    }
    case retro::kEnvGetLogInterface:
      static_cast<retro::LogCallback *>(data)->log = core_log;
      return true;
    case retro::kEnvSetVariables:
      // "key" = "Description; first|second|..."
      for (const retro::Variable *v = static_cast<const retro::Variable *>(data); v->key; v++) {
        const char *values = v->value ? strchr(v->value, ';') : nullptr;
        // Without a semicolon there is no list of values: the option is left out, and a later
        // query for it answers false.
        if (!values) continue;
        values++;
        while (*values == ' ') values++;
        // For "Speed; fast|slow", `values` has moved past the semicolon and the space to
        // "fast|slow", and the text up to the bar, "fast", is stored. With a single value there is
        // no bar and the rest of the string is taken.
        const char *bar = strchr(values, '|');
        f.options[v->key] = bar ? std::string(values, bar) : std::string(values);
      }
      return true;
    case retro::kEnvGetVariable: {
      retro::Variable *v = static_cast<retro::Variable *>(data);
      auto it = f.options.find(v->key ? v->key : "");
      if (it == f.options.end()) {
        v->value = nullptr;
        return false;
      }
      // The core gets a pointer into the map's own string. It stays good until the same option is
      // offered again, since adding other keys to a std::map does not move this one.
      v->value = it->second.c_str();
      return true;
    }
    case retro::kEnvGetVariableUpdate:
      *static_cast<bool *>(data) = false;
      return true;
    case retro::kEnvGetCanDupe:
      // Every frame's picture, even an unchanged one.
      *static_cast<bool *>(data) = false;
      return true;
    case retro::kEnvSetInputDescriptors:
    case retro::kEnvSetControllerInfo:
    case retro::kEnvSetSubsystemInfo:
    case retro::kEnvSetMemoryMaps:
    case retro::kEnvSetGeometry:
    case retro::kEnvSetSystemAvInfo:
    case retro::kEnvSetPerformanceLevel:
    case retro::kEnvSetSupportNoGame:
      return true;  // noted, nothing to do
    default:
      // No system or save folder: the core finds no firmware and keeps no
      // files.
      return false;
  }
}

// A pixel of the core's picture as 0x00RRGGBB, each component widened from
// 5 (or 6) bits by repeating its top bits.
uint32_t to_rgb(int format, const uint8_t *p) {
  if (format == retro::kPixelXrgb8888) {
    uint32_t v;
    // memcpy because the row pointer need not be aligned for a wider read; the pixel is in the
    // machine's own byte order.
    memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
  }
  uint16_t v;
  memcpy(&v, p, 2);
  int r, g, b;
  if (format == retro::kPixelRgb565) {
    r = v >> 11 & 31;
    g = v >> 5 & 63;
    b = v & 31;
    // Six bits to eight: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
    g = (g << 2) | (g >> 4);
  } else {
    r = v >> 10 & 31;
    g = v >> 5 & 31;
    b = v & 31;
    g = (g << 3) | (g >> 2);
  }
  // Five bits to eight: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132, so full intensity
  // stays full.
  r = (r << 3) | (r >> 2);
  b = (b << 3) | (b >> 2);
  return (uint32_t)(r << 16 | g << 8 | b);
}

void video_refresh(const void *data, unsigned width, unsigned height, size_t pitch) {
  FrontEnd &f = front();
  if (!data) return;  // a repeated frame (not asked for)
  Picture &pic = f.frame_picture;
  pic.width = (int)width;
  pic.height = (int)height;
  pic.pixels.resize((size_t)width * height);
  const int bytes = f.pixel_format == retro::kPixelXrgb8888 ? 4 : 2;
  for (unsigned y = 0; y < height; y++) {
    // `pitch` is in bytes and may be larger than the visible row, so each row is found from it and
    // not from the width.
    const uint8_t *row = static_cast<const uint8_t *>(data) + y * pitch;
    for (unsigned x = 0; x < width; x++) pic.pixels[(size_t)y * width + x] = to_rgb(f.pixel_format, row + x * bytes);
  }
  f.frame_seen = true;
}

void audio_sample(int16_t left, int16_t right) {
  FrontEnd &f = front();
  if (!f.audio) return;
  f.audio->push_back(left);
  f.audio->push_back(right);
}

size_t audio_sample_batch(const int16_t *data, size_t frames) {
  FrontEnd &f = front();
  // `frames` counts left and right pairs, hence two values for each. The returned count tells the
  // core that the whole batch was taken.
  if (f.audio) f.audio->insert(f.audio->end(), data, data + 2 * frames);
  return frames;
}

void input_poll() {}

// No button is ever pressed.
int16_t input_state(unsigned, unsigned, unsigned, unsigned) { return 0; }

// Adds a name that is not found to `missing` instead of stopping, so start() can report every
// absent function in one message.
template <typename Fn>
bool bind(void *library, const char *name, Fn *out, std::string *missing) {
  void *p = dlsym(library, name);
  if (!p) {
    if (!missing->empty()) *missing += ", ";
    *missing += name;
    return false;
  }
  *out = reinterpret_cast<Fn>(p);
  return true;
}

bool start() {
  FrontEnd &f = front();
  if (f.started) return true;
  // One attempt per process: a failed start leaves its reason in `failure`, and later calls return
  // false at once with that reason still there to report.
  if (f.library || !f.failure.empty()) return false;  // tried before
  const std::string path = reference_core_path();
  if (path.empty()) {
    f.failure =
        "no reference core: the build found no bsnes_mercury_balanced_libretro.so (Debian package "
        "libretro-bsnes-mercury-balanced, installed by scripts/setup.sh); BWK_REFERENCE_CORE may name one";
    return false;
  }
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of a run; RTLD_LOCAL keeps
  // the core's symbols from serving libraries loaded later.
  f.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!f.library) {
    const char *e = dlerror();
    f.failure = "cannot load the reference core " + path + ": " + (e ? e : "?");
    return false;
  }
  retro::CoreApi &a = f.api;
  std::string missing;
  bind(f.library, "retro_set_environment", &a.set_environment, &missing);
  bind(f.library, "retro_set_video_refresh", &a.set_video_refresh, &missing);
  bind(f.library, "retro_set_audio_sample", &a.set_audio_sample, &missing);
  bind(f.library, "retro_set_audio_sample_batch", &a.set_audio_sample_batch, &missing);
  bind(f.library, "retro_set_input_poll", &a.set_input_poll, &missing);
  bind(f.library, "retro_set_input_state", &a.set_input_state, &missing);
  bind(f.library, "retro_init", &a.init, &missing);
  bind(f.library, "retro_deinit", &a.deinit, &missing);
  bind(f.library, "retro_api_version", &a.api_version, &missing);
  bind(f.library, "retro_get_system_info", &a.get_system_info, &missing);
  bind(f.library, "retro_get_system_av_info", &a.get_system_av_info, &missing);
  bind(f.library, "retro_set_controller_port_device", &a.set_controller_port_device, &missing);
  bind(f.library, "retro_reset", &a.reset, &missing);
  bind(f.library, "retro_run", &a.run, &missing);
  bind(f.library, "retro_load_game", &a.load_game, &missing);
  bind(f.library, "retro_unload_game", &a.unload_game, &missing);
  bind(f.library, "retro_get_memory_data", &a.get_memory_data, &missing);
  bind(f.library, "retro_get_memory_size", &a.get_memory_size, &missing);
  if (!missing.empty()) {
    f.failure = path + " is not a libretro core: it lacks " + missing;
    return false;
  }
  if (a.api_version() != retro::kApiVersion) {
    f.failure = path + ": core interface version " + std::to_string(a.api_version()) + ", not " +
                std::to_string(retro::kApiVersion);
    return false;
  }
  // The callbacks go in before init(), because the core may already ask for its log or options
  // while it initialises.
  a.set_environment(environment);
  a.set_video_refresh(video_refresh);
  a.set_audio_sample(audio_sample);
  a.set_audio_sample_batch(audio_sample_batch);
  a.set_input_poll(input_poll);
  a.set_input_state(input_state);
  a.init();
  f.started = true;
  return true;
}

}  // namespace

std::string reference_core_path() {
  const char *env = getenv("BWK_REFERENCE_CORE");
  // A variable that is set but empty counts as unset.
  if (env && *env) return env;
  return BWK_REFERENCE_CORE_PATH;
}

bool reference_available(std::string *why) {
  if (start()) return true;
  if (why) *why = front().failure;
  return false;
}

double reference_sample_rate() { return front().sample_rate; }

bool reference_run(const std::vector<uint8_t> &image, const RunPlan &plan, RunOutput *out, std::string *error) {
  FrontEnd &f = front();
  if (!start()) {
    if (error) *error = f.failure;
    return false;
  }
  *out = RunOutput{};
  // Emptied before loading, so a refusal reports this cartridge's messages and not those of an
  // earlier one.
  f.log.clear();
  retro::GameInfo game{};
  game.path = "cartridge.sfc";
  game.data = image.data();
  game.size = image.size();
  if (!f.api.load_game(&game)) {
    if (error) *error = "the reference core refused the cartridge:\n" + f.log;
    return false;
  }
  // Asked for after the load, since the timing can depend on the cartridge.
  retro::SystemAvInfo av{};
  f.api.get_system_av_info(&av);
  f.sample_rate = av.timing.sample_rate;
  f.audio = &out->audio;
  for (int frame = 0; frame < plan.frames; frame++) {
    f.frame_seen = false;
    f.api.run();
    // Frames count from 0. A number listed twice still gives one picture, and one at or past
    // plan.frames gives none.
    if (std::find(plan.picture_frames.begin(), plan.picture_frames.end(), frame) != plan.picture_frames.end()) {
      if (!f.frame_seen) {
        // Every way out after a successful load clears the audio pointer, which would otherwise
        // outlive the caller's buffer, and unloads the cartridge so that the next run can load its
        // own.
        f.audio = nullptr;
        f.api.unload_game();
        if (error) *error = "the reference core drew no picture in frame " + std::to_string(frame);
        return false;
      }
      // A copy, as the next frame overwrites frame_picture. The callback does not know the frame
      // number, so it is filled in here.
      out->pictures.push_back(f.frame_picture);
      out->pictures.back().frame = frame;
    }
  }
  f.audio = nullptr;
  const uint8_t *ram = static_cast<const uint8_t *>(f.api.get_memory_data(retro::kMemorySystemRam));
  const size_t ram_size = f.api.get_memory_size(retro::kMemorySystemRam);
  if (!ram || ram_size != 128 * 1024) {
    f.api.unload_game();
    if (error) *error = "the reference core gives " + std::to_string(ram_size) + " bytes of work RAM, not 131072";
    return false;
  }
  // Copied before unload_game, because the memory belongs to the core.
  out->wram.assign(ram, ram + ram_size);
  f.api.unload_game();
  return true;
}

}  // namespace reference
