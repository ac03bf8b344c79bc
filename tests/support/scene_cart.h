// A small moving scene for tests and benchmarks that run whole frames: a
// synthetic DSP HiROM cartridge whose 65816 program changes the picture and
// the sound every frame, started the way game start does it.
//
// The main line waits in WAI. The NMI handler counts frames in work RAM
// $0010 (16-bit), sets the backdrop colour from the count and sends the
// count's low byte to audio port 0; a V-IRQ at line 112 changes the backdrop
// again, so each picture has two bands. The audio unit runs a four-
// instruction program that copies port 0 into voice 0's pitch, with voice 0
// playing a looped saw wave and voice 1 noise.
#pragma once
#include <cstdint>
#include <vector>

#include "support/cart_builder.h"

struct GameInfo;

namespace testkit {

CartBuilder scene_cart();

// The console on the scene cartridge. start() registers `game` (its
// run_frame must run GameRunOneFrame), selects an empty translated program
// (everything runs in the interpreter), resets the frame driver and points
// the PPU at `frame`. stop() frees the console and puts the globals back.
class SceneConsole {
 public:
  static constexpr int kWidth = 256, kHeight = 224;

  bool start(const GameInfo *game);
  // The same on another cartridge (its program instead of the scene's; the
  // audio unit still gets the scene's program).
  bool start(const GameInfo *game, const CartBuilder &cart);
  void stop();
  ~SceneConsole() { stop(); }

  // The picture as presented: 256 x 224, packed, 0x00RRGGBB.
  const uint32_t *picture() const { return frame_.data(); }
  std::vector<uint32_t> picture_copy() const {
    return std::vector<uint32_t>(frame_.begin(), frame_.begin() + kWidth * kHeight);
  }
  // Takes what the S-DSP produced since the last call (left, right
  // interleaved), as the host audio path would.
  std::vector<int16_t> drain_audio();
  // The frame count the NMI handler keeps.
  static uint16_t scene_frames();

 private:
  std::vector<uint8_t> image_;
  std::vector<uint32_t> frame_;
  const GameInfo *saved_game_ = nullptr;
  bool started_ = false;
};

}  // namespace testkit
