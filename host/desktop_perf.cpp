/*
 * Gathers frame timings and turns them into a log line. perf_log_open prepares the log,
 * perf_account adds each frame to a window, and perf_format_line writes the window as text without
 * clearing it.
 */
#include "host/desktop_perf.h"

#include <cstring>

#include "platform/platform.h"

void perf_account(PerfWindow *w, const PerfFrame &f) {
  w->frames++;
  w->sum_run += f.run;
  w->sum_upload += f.upload;
  w->sum_present += f.present;
  w->sum_wait += f.wait;
  if (f.run > w->max_run) w->max_run = f.run;
  if (f.present > w->max_present) w->max_present = f.present;
  if (f.frame > w->max_frame) w->max_frame = f.frame;
  if (f.gap > w->max_gap) w->max_gap = f.gap;
  // The counts overlap: a frame of 35 ms raises both.
  if (f.frame > 20.0) w->slow20++;
  if (f.frame > 33.0) w->slow33++;
}

int perf_format_line(char *out, size_t size, const PerfWindow *w, double elapsed_ms, const PerfExtras &x) {
  // An empty window divides by 1, so its averages are 0. For fps, 60 frames in 1200 ms give 50.00.
  const double n = w->frames ? (double)w->frames : 1.0;
  const double fps = elapsed_ms > 0 ? w->frames * 1000.0 / elapsed_ms : 0.0;
  return snprintf(out, size,
                  "[perf] frames=%u fps=%.2f run=%.3fms upload=%.3fms present=%.3fms wait=%.3fms max_run=%.3fms "
                  "max_present=%.3fms max_frame=%.3fms max_gap=%.3fms slow20=%u slow33=%u main_lock=%.3fms/%u "
                  "max=%.3fms audio_cb=%d cb_time=%.3fms cb_lock=%.3fms prefill=%d slices=%llu dsp_slices=%llu "
                  "decomp_slices=%llu mode=%u state=%u\n",
                  w->frames, fps, w->sum_run / n, w->sum_upload / n, w->sum_present / n, w->sum_wait / n,
                  w->max_run, w->max_present, w->max_frame, w->max_gap, w->slow20, w->slow33, x.main_lock_ms,
                  x.main_lock_calls, x.main_lock_max_ms, x.audio_callbacks, x.callback_ms, x.callback_lock_ms,
                  x.starved_blocks, x.slices, x.dsp_slices, x.decomp_slices, x.mode, x.state);
}

bool perf_log_open(PerfLog *log, const char *value) {
  memset(log, 0, sizeof(*log));
  // The zero left by memset could pass for a real start time, so a negative value marks that no
  // iteration has begun.
  log->last_start_ms = -1;
  if (!value || !value[0]) return false;
  if (strcmp(value, "1") == 0) {
    // owns_file stays false here, so perf_log_close does not close standard output.
    log->file = stdout;
    return true;
  }
  log->file = plat_fopen(value, "w");
  if (!log->file) {
    fprintf(stderr, "[perf] cannot open %s\n", value);
    return false;
  }
  log->owns_file = true;
  return true;
}

// After a failed open or an earlier close, file is null and nothing is closed.
void perf_log_close(PerfLog *log) {
  if (log->file && log->owns_file) fclose(log->file);
  log->file = nullptr;
  log->owns_file = false;
}
