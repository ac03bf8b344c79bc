// This game's description record, registered at game start.
#include "machine/frame_driver.h"
#include "game/korvex_dispatch.h"  // installs the game's dispatch table at start-up
#include "machine/game_rtl.h"

extern const GameInfo kGameInfo = {
    "bwk",             // name
    nullptr,           // init
    GameRunOneFrame,   // run_frame
    GameDrawPpuFrame,  // draw
    nullptr,           // spare
    "save",            // save_prefix
    nullptr,           // save_extra
    nullptr,           // load_extra
    nullptr,           // after_load
    nullptr,           // spare
    0,                 // tier2_default
    0,                 // min_snapshot_version
    nullptr,           // rollback_extra_bound
    nullptr,           // rollback_save_extra
    nullptr,           // rollback_load_extra
};
