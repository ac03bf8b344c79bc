// The game's description record as the console runtime sees it, and its
// registration.
#pragma once
#include <cstddef>
#include <cstdint>

struct SaveLoadStream;

struct GameInfo {
  const char *name;  // short name
  void (*init)();
  void (*run_frame)();
  void (*draw)();
  const void *spare0;  // read by nothing
  const char *save_prefix;
  void (*save_extra)(SaveLoadStream *s);                  // game data after a snapshot
  void (*load_extra)(SaveLoadStream *s, int version);
  void (*after_load)(int version);
  const void *spare1;  // read by nothing
  uint32_t tier2_default;
  uint32_t min_snapshot_version;
  size_t (*rollback_extra_bound)();
  size_t (*rollback_save_extra)(uint8_t *buffer, size_t capacity);  // bytes written, 0 = failure
  int (*rollback_load_extra)(const uint8_t *buffer, size_t length);  // non-zero on success
};

// The registered game, or null before registration.
extern const GameInfo *g_rtl_game_info;

void RtlRegisterGame(const GameInfo *info);
