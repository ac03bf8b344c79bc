// The performance log of the game loop (BWK_PERF_LOG): per-frame timings
// summed over a window of frames and written as one "[perf]" line every 60
// frames and in the last frame of a frame limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// One frame, in milliseconds.
struct PerfFrame {
  double run;      // RtlRunFrame and GameDrawPpuFrame
  double upload;   // texture upload and copy
  double present;  // the present call
  double wait;     // pacing
  double frame;    // iteration start to end of pacing
  double gap;      // since the previous iteration start (0 for the first)
};

struct PerfWindow {
  uint32_t frames;
  double sum_run, sum_upload, sum_present, sum_wait;
  double max_run, max_present, max_frame, max_gap;
  uint32_t slow20, slow33;  // frames longer than 20 ms and 33 ms
};

// Figures of the line that come from elsewhere: the sampled main-thread
// audio-lock waits, the audio callback counters, the scheduler's slice
// counters since the previous line and two work-RAM bytes.
struct PerfExtras {
  double main_lock_ms;
  uint32_t main_lock_calls;
  double main_lock_max_ms;
  int audio_callbacks;
  double callback_ms;
  double callback_lock_ms;
  int starved_blocks;
  unsigned long long slices, dsp_slices, decomp_slices;
  unsigned mode, state;
};

void perf_account(PerfWindow *window, const PerfFrame &frame);
// Formats the line for the window; elapsed_ms is the time since the
// previous line (fps 0 when it is not positive).
int perf_format_line(char *out, size_t size, const PerfWindow *window, double elapsed_ms, const PerfExtras &extras);

// The loop's log: the file (standard output for "1"), the window being
// summed and the state carried from line to line.
struct PerfLog {
  FILE *file;
  bool owns_file;
  PerfWindow window;
  double last_line_ms;  // counter time of the previous line
  double last_start_ms;  // previous iteration start, < 0 before the first
  uint64_t last_slices, last_dsp_slices, last_decomp_slices;
};

// Opens the log named by the BWK_PERF_LOG value (null or empty: no log).
// A file that cannot be opened is reported on standard error and gives no
// log. Returns whether a log is open.
bool perf_log_open(PerfLog *log, const char *value);
void perf_log_close(PerfLog *log);
