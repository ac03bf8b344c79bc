// The parts of the libretro core interface the reference console's front
// end uses, written from the interface's published constants and record
// layouts: the entry points a core exports, the callbacks a front end
// gives it, and the environment requests answered here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace retro {

constexpr unsigned kApiVersion = 1;

// retro_get_memory_data / retro_get_memory_size.
constexpr unsigned kMemorySaveRam = 0;
constexpr unsigned kMemorySystemRam = 2;
constexpr unsigned kMemoryVideoRam = 3;

// Input devices.
constexpr unsigned kDeviceNone = 0;
constexpr unsigned kDeviceJoypad = 1;

// Environment requests (the experimental ones carry bit 16).
constexpr unsigned kEnvExperimental = 0x10000;
constexpr unsigned kEnvGetOverscan = 2;
constexpr unsigned kEnvGetCanDupe = 3;
constexpr unsigned kEnvSetMessage = 6;
constexpr unsigned kEnvShutdown = 7;
constexpr unsigned kEnvSetPerformanceLevel = 8;
constexpr unsigned kEnvGetSystemDirectory = 9;
constexpr unsigned kEnvSetPixelFormat = 10;
constexpr unsigned kEnvSetInputDescriptors = 11;
constexpr unsigned kEnvGetVariable = 15;
constexpr unsigned kEnvSetVariables = 16;
constexpr unsigned kEnvGetVariableUpdate = 17;
constexpr unsigned kEnvSetSupportNoGame = 18;
constexpr unsigned kEnvGetLogInterface = 27;
constexpr unsigned kEnvGetCoreAssetsDirectory = 30;
constexpr unsigned kEnvGetSaveDirectory = 31;
constexpr unsigned kEnvSetSystemAvInfo = 32;
constexpr unsigned kEnvSetSubsystemInfo = 34;
constexpr unsigned kEnvSetControllerInfo = 35;
constexpr unsigned kEnvSetMemoryMaps = 36 | kEnvExperimental;
constexpr unsigned kEnvSetGeometry = 37;
constexpr unsigned kEnvGetUsername = 38;
constexpr unsigned kEnvGetLanguage = 39;

// Pixel formats of the picture a core hands over.
constexpr int kPixel0rgb1555 = 0;
constexpr int kPixelXrgb8888 = 1;
constexpr int kPixelRgb565 = 2;

// Log levels.
enum LogLevel : int { kLogDebug = 0, kLogInfo, kLogWarn, kLogError };

struct Variable {
  const char *key;
  const char *value;
};

struct GameInfo {
  const char *path;
  const void *data;
  size_t size;
  const char *meta;
};

struct SystemInfo {
  const char *library_name;
  const char *library_version;
  const char *valid_extensions;
  bool need_fullpath;
  bool block_extract;
};

struct GameGeometry {
  unsigned base_width;
  unsigned base_height;
  unsigned max_width;
  unsigned max_height;
  float aspect_ratio;
};

struct SystemTiming {
  double fps;
  double sample_rate;
};

struct SystemAvInfo {
  GameGeometry geometry;
  SystemTiming timing;
};

using LogPrintf = void (*)(LogLevel level, const char *fmt, ...);
struct LogCallback {
  LogPrintf log;
};

// The callbacks a front end gives the core.
using EnvironmentFn = bool (*)(unsigned cmd, void *data);
using VideoRefreshFn = void (*)(const void *data, unsigned width, unsigned height, size_t pitch);
using AudioSampleFn = void (*)(int16_t left, int16_t right);
using AudioSampleBatchFn = size_t (*)(const int16_t *data, size_t frames);
using InputPollFn = void (*)();
using InputStateFn = int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);

// The core's entry points, by their exported names.
struct CoreApi {
  void (*set_environment)(EnvironmentFn);
  void (*set_video_refresh)(VideoRefreshFn);
  void (*set_audio_sample)(AudioSampleFn);
  void (*set_audio_sample_batch)(AudioSampleBatchFn);
  void (*set_input_poll)(InputPollFn);
  void (*set_input_state)(InputStateFn);
  void (*init)();
  void (*deinit)();
  unsigned (*api_version)();
  void (*get_system_info)(SystemInfo *);
  void (*get_system_av_info)(SystemAvInfo *);
  void (*set_controller_port_device)(unsigned port, unsigned device);
  void (*reset)();
  void (*run)();
  bool (*load_game)(const GameInfo *);
  void (*unload_game)();
  void *(*get_memory_data)(unsigned id);
  size_t (*get_memory_size)(unsigned id);
};

}  // namespace retro
