/*
 * Keeps a pointer to the game's record, not a copy, so the record must outlive its use.
 */
#include "console/game_rtl.h"

const GameInfo *g_rtl_game_info;

void RtlRegisterGame(const GameInfo *info) { g_rtl_game_info = info; }
