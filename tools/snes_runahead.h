// Run-ahead: hides input latency. After the real frame for this input has
// run, the console is saved to a rollback buffer, runs 1 to 4 more frames
// with the same input, and is rolled back, so the picture last drawn comes
// from the future while the real console advanced by one frame. The sound of
// the speculative frames is discarded. Nothing configures it in this build,
// so only the status query is called, and it reports run-ahead off.
// Single-threaded (the host's frame thread).
#pragma once
#include <cstdint>

// Reads QUELLFORGE_RUNAHEAD (absent or empty: nothing changes): the decimal
// value clamped to 0..4; a change prints "[runahead] %d frame(s)%s" with
// " (off)" for a value of 0 or less.
void snes_runahead_configure();
// The same for a count chosen by the host.
void snes_runahead_set_frames(int n);
int snes_runahead_frames();

// 1 when run-ahead is configured with at least one frame and the console
// record exists, else 0.
int snes_runahead_active();

// The host's frame-capture switch, turned off (on = 0) while the rollback
// state is saved and the speculative frames run, and on again after them.
// Run-ahead needs one.
typedef void (*SnesRunaheadCapture)(void *context, int on);
void snes_runahead_set_capture(SnesRunaheadCapture capture, void *context);

// Runs the real frame for pad and the speculative ones. False: run-ahead is
// off or unusable and the host must run the frame itself (RtlRunFrame);
// true: the frame has been run.
bool snes_runahead_run_frame(uint32_t pad);

// Frees the rollback buffer.
void snes_runahead_shutdown();
// Shutdown, and back to off (silently), with no capture switch and the
// one-time warnings not yet given.
void snes_runahead_reset();
