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

// ---- The registration (game_rtl.cpp) ----

// The registered game, or null before registration.
extern const GameInfo *g_rtl_game_info;

void RtlRegisterGame(const GameInfo *info);

// ---- The frame driver (frame_driver.cpp) ----

// Frame driver, called by the host once per video frame.
// input: the 24-bit pad word (player 1 in bits 0-11, player 2 in 12-23, each
// B, Y, Select, Start, Up, Down, Left, Right, A, X, L, R from the lowest bit).
int RtlRunFrame(uint32_t input);
// Called by the host after every frame; draws nothing in this edition.
void GameDrawPpuFrame();
// Scheduler slice counters kept by the frame driver (the host's performance
// log prints their growth).
extern uint64_t bwk_total_slices;
extern uint64_t bwk_dsp_slices;
extern uint64_t bwk_decomp_slices;

// ---- The game's own record (game/game_info.cpp) ----

// This game's description record, registered at game start.
extern const GameInfo kGameInfo;
