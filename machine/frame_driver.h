// The game's frame function and the runtime layer around a frame (besides
// RtlRunFrame, GameDrawPpuFrame and the registration in machine/game_rtl.h):
// the 262-line walk with interrupt delivery, the pad accessors, speculative
// and extended frame timing, and console reset.
#pragma once
#include <cstdint>

// ---- The frame driver (frame_driver.cpp) ----

// One frame of 262 lines of 1364 master clocks: the main line runs in
// slices through the interpreter bridge up to each line's deadline,
// interrupts are delivered between slices, lines 0-224 are rendered, and
// vertical blank with the NMI follows line 224.
void GameRunOneFrame();
// Runs the handler of a vector ($FFEA NMI / $FFEE IRQ native, $FFFA / $FFFE
// emulation) to its RTI, with a return frame for the main line pushed.
void interrupt_at(uint16_t vector);
// Back to the first frame: main line not started, clock and statistics 0,
// no speculative frame. (RtlSessionReset, machine/session.h, resets the
// rest of a session with it.)
void GameSessionReset();
// Puts the frame driver and the bridge back between frames after a frame
// was left by the watchdog's long jump; the next frame starts on the first
// frame boundary at or after the CPU's clock.
void GameFrameAbandoned();

// Ending the program while a frame runs (a signal, the window's close):
// RtlRequestStop may be called from a signal handler or another thread;
// the frame in progress is left at its next slice boundary (as
// GameFrameAbandoned leaves one) and the host ends at its next look at
// RtlStopRequested. The poll (null: none) is called at every slice
// boundary, for a host that looks for a window's close meanwhile; it
// keeps its own pace. RtlClearStopRequest is for tests.
void RtlRequestStop();
bool RtlStopRequested();
void RtlClearStopRequest();
void RtlSetStopPoll(void (*poll)());

// Pads for hosts that drive more players.
void RtlSetPadState(int index, uint16_t word);
uint16_t RtlGetPadState(int index);
void RtlSetPadConnected(int index, bool connected);
bool RtlGetPadConnected(int index);
void RtlSetMultitap(int port, bool on);
bool RtlGetMultitap(int port);
int RtlPlayerCount();

// A speculative (run-ahead) frame skips the frame-end audio advance.
extern uint8_t g_rtl_speculative_frame;
void RtlSetSpeculativeFrame(bool on);
bool RtlSpeculativeFrame();
void RtlEnableExtendedFrameTiming();
// Length of the last frame in frames of audio time (1.0 without extended
// frame timing).
double RtlLastFramePeriods();

// Prints "Unreachable!", writes 1 to $7F:FFFF and returns 0.
int Unreachable();

// Scheduler statistics (the six counters of the frame driver).
extern uint64_t bwk_irq_count;
extern uint64_t bwk_nmi_count;
extern uint64_t bwk_max_late;

// The frame driver's place: where the main line resumes, whether it is
// parked and the clock the current frame starts at. A rollback buffer does
// not hold it, so whoever rolls the console back to the end of an earlier
// frame puts it back too (and with it what follows from it: the slice
// length in the decompressor).
struct FrameDriverPlace {
  uint32_t resume_pc;
  bool parked;
  uint64_t base_clock;
};
FrameDriverPlace frame_driver_place();
void frame_driver_set_place(const FrameDriverPlace &place);

// ---- The registered game and console reset (game_rtl.cpp) ----

// The registered game's short name, or "unknown".
const char *rtl_game_title();
// Console reset; flags bit 0 keeps the battery RAM.
void RtlReset(int flags);
