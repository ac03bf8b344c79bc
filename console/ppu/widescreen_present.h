// Hand-over of a finished frame of any width (console columns plus the
// widescreen margins) to a host surface, with the optional BMP frame dumps
// asked for through QUELLFORGE_FRAME_BMP and its companions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Dump schedule, read from the environment on the first present.
struct RtlFrameBmpState {
  bool dump_checked = false;
  std::string dump_path;     // QUELLFORGE_FRAME_BMP: one file, rewritten
  int64_t dump_frame = -1;   // QUELLFORGE_FRAME_BMP_FRAME: only at this frame
  std::string dump_dir;      // QUELLFORGE_FRAME_BMP_DIR: numbered files
  int64_t dump_dir_next = 0;           // QUELLFORGE_FRAME_BMP_START
  int64_t dump_dir_end = 2147483647;   // QUELLFORGE_FRAME_BMP_END
  int64_t dump_dir_step = 60;          // QUELLFORGE_FRAME_BMP_STEP (at least 1)
  bool dumped_target = false;
  int64_t present_count = 0;
};

// Fills the schedule from the environment and marks it checked.
void RtlFrameBmpReadEnv(RtlFrameBmpState *st);
// Performs the dumps due at console frame `frame` with the given pixels
// (rows of width * 4 bytes back to back: blue, green, red, ignored). The
// schedule advances whether or not a file could be written; every file that
// could not be written is reported on standard error. Returns the number of
// such failures.
int RtlFrameBmpStep(RtlFrameBmpState *st, int64_t frame, const uint8_t *pixels, int width, int height);
// Writes one 32-bit top-down BMP as quellforge_replace_file replaces a file:
// through a new temporary file of a name of its own beside `path` that is
// renamed over it, so a failed write leaves no partial file, and never over
// anything but a regular file (a link is followed to one). False (with
// errno set) when the file could not be written.
bool RtlFrameBmpWrite(const char *path, const uint8_t *pixels, int width, int height);

// Copies `height` rows of width * 4 bytes from src (packed) to dst (rows
// dst_pitch bytes apart; no copy when dst is null), then runs the frame
// dumps against snes_frame_counter. Returns the number of dumps that failed.
int RtlWidescreenPresent(uint8_t *dst, size_t dst_pitch, const uint8_t *src, int width, int height);
