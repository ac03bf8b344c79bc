// What one run of a cartridge gives, on our console or on the reference
// console: work RAM after the last frame, the pictures of the frames asked
// for and everything the audio unit put out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct RunPlan {
  int frames = 4;
  // Frames (0 = the first) whose picture is kept.
  std::vector<int> picture_frames;
};

// One frame's picture, 0x00RRGGBB per pixel, row after row. The reference
// gives 512 columns for a frame with a high-resolution mode on any line;
// ours has 256 (the main screen's).
struct Picture {
  int frame = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

struct RunOutput {
  std::vector<uint8_t> wram;  // 128 KiB, banks $7E and $7F
  std::vector<Picture> pictures;
  std::vector<int16_t> audio;  // stereo frames, left then right
};

}  // namespace reference
