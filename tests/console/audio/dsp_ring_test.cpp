// S-DSP output ring, producer cursor, ring save/restore and the save block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/saveload.h"
#include "support/dsp_rig.h"

namespace {

using testkit::DspRig;

// Puts n frames (i, -i) into the ring starting at its write position.
void produce(Dsp *dsp, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    // Positions run freely and are reduced only for indexing. The frames hold the low 16 bits of
    // their position, so a test can tell which frame it got. Nothing here checks for space: more
    // frames than are free would overwrite unread ones.
    uint32_t w = dsp->ring.write;
    dsp->ring.frames[w % kDspRingFrames][0] = (int16_t)w;
    dsp->ring.frames[w % kDspRingFrames][1] = (int16_t)-w;
    dsp->ring.write++;
  }
}

TEST(DspRing, FullRingDropsNewSamples) {
  DspRig r;
  // The last ten samples find the ring full and leave the write position alone.
  r.run(kDspRingFrames + 10);
  EXPECT_EQ(dsp_available(r.dsp), (uint32_t)kDspRingFrames);
  EXPECT_EQ(r.dsp->ring.write, (uint32_t)kDspRingFrames);
  dsp_advance(r.dsp, 100);
  EXPECT_EQ(dsp_available(r.dsp), (uint32_t)kDspRingFrames - 100);
  r.run(1);
  // One step further, not eleven: the ten dropped samples are not made up for once there is room.
  EXPECT_EQ(r.dsp->ring.write, (uint32_t)kDspRingFrames + 1);
}

TEST(DspRing, ConsumersTakeAtMostWhatIsHeld) {
  DspRig r;
  // Start near the 32-bit wrap so the free-running positions cross it.
  r.dsp->ring.read = r.dsp->ring.write = 0xFFFFFF00u;
  // 256 of these frames lie before the wrap and 744 after it.
  produce(r.dsp, 1000);
  EXPECT_EQ(dsp_available(r.dsp), 1000u);

  int16_t left, right;
  dsp_peek(r.dsp, 300, &left, &right);
  // 0xFFFFFF00 + 300 wraps to 44, so this frame holds 44 and -44.
  EXPECT_EQ(left, (int16_t)(0xFFFFFF00u + 300));
  EXPECT_EQ(right, (int16_t) - (0xFFFFFF00u + 300));

  // The filler value 7 shows where dsp_getSamples stops writing.
  std::vector<int16_t> out(2 * 2000, 7);
  EXPECT_EQ(dsp_getSamples(r.dsp, out.data(), 0), 0);
  EXPECT_EQ(dsp_getSamples(r.dsp, out.data(), -5), 0);
  EXPECT_EQ(dsp_getSamples(r.dsp, out.data(), 10), 10);
  EXPECT_EQ(out[0], (int16_t)0xFF00);
  // Index 19 is the right channel of the tenth frame, at position 0xFFFFFF09: its low 16 bits are
  // -247, negated 247.
  EXPECT_EQ(out[19], (int16_t) - (0xFFFFFF00u + 9));
  EXPECT_EQ(out[20], 7);
  EXPECT_EQ(dsp_available(r.dsp), 990u);

  dsp_advance(r.dsp, 90);
  EXPECT_EQ(dsp_available(r.dsp), 900u);
  EXPECT_EQ(dsp_getSamples(r.dsp, out.data(), 2000), 900);
  EXPECT_EQ(dsp_available(r.dsp), 0u);
  dsp_advance(r.dsp, 5);
  EXPECT_EQ(dsp_available(r.dsp), 0u);
  // Had the reader passed the writer, the unsigned difference would turn into a huge fill level.
  EXPECT_EQ(r.dsp->ring.read, r.dsp->ring.write);
}

TEST(DspRing, TrimKeepsTheNewestFrames) {
  DspRig r;
  produce(r.dsp, 5000);
  EXPECT_EQ(dsp_trimSamples(r.dsp, 6000), 0u);
  // The return value is the number of frames thrown away, 5000 - 2136 = 2864. The frame at
  // position 2864 is then the oldest one left.
  EXPECT_EQ(dsp_trimSamples(r.dsp, 2136), 5000u - 2136);
  EXPECT_EQ(dsp_available(r.dsp), 2136u);
  int16_t left, right;
  dsp_peek(r.dsp, 0, &left, &right);
  EXPECT_EQ(left, 5000 - 2136);
}

TEST(DspRing, ProducerCursorNeverMovesBehindTheReader) {
  DspRig r;
  produce(r.dsp, 3000);
  // Fixes the reader at 1000 for all the cases below. The loop moves only the writer, so each case
  // is limited against the same two bounds.
  dsp_advance(r.dsp, 1000);
  struct Case {
    uint32_t position;
    uint32_t write;
  };
  for (const Case &c : {Case{2500, 2500}, Case{1000, 1000}, Case{999, 1000}, Case{0, 1000},
                        Case{3000, 3000},
                        // nor so far ahead that the ring would claim more than it holds
                        Case{1000 + kDspRingFrames + 1, 1000 + kDspRingFrames}}) {
    SCOPED_TRACE(c.position);
    dsp_output_ring_set_write(r.dsp, c.position);
    EXPECT_EQ(dsp_output_ring_write(r.dsp), c.write);
    EXPECT_LE(dsp_available(r.dsp), (uint32_t)kDspRingFrames);
  }
  EXPECT_EQ(dsp_output_ring_write(nullptr), 0u);
}

TEST(DspRing, SaveAndRestoreCarryFramesAndPositions) {
  DspRig r;
  produce(r.dsp, 700);
  dsp_advance(r.dsp, 200);
  std::vector<uint8_t> block(kDspRingBlockBytes);
  dsp_output_ring_save(r.dsp, block.data());
  uint32_t w, rd;
  // The write position follows directly after the 32768 bytes of frames, and the read position
  // comes next.
  memcpy(&w, &block[32768], 4);
  memcpy(&rd, &block[32772], 4);
  EXPECT_EQ(w, 700u);
  EXPECT_EQ(rd, 200u);

  DspRig other;
  // Frames already in the target must be replaced and not added to: 700 - 200 = 500 are available
  // afterwards, starting with frame 200.
  produce(other.dsp, 50);
  dsp_output_ring_restore(other.dsp, block.data());
  EXPECT_EQ(dsp_available(other.dsp), 500u);
  int16_t left, right;
  dsp_peek(other.dsp, 0, &left, &right);
  EXPECT_EQ(left, 200);
  dsp_output_ring_save(r.dsp, nullptr);      // null pointers do nothing
  dsp_output_ring_restore(nullptr, block.data());
}

// Voices, envelopes, echo and noise in motion: a state worth saving.
void start_song(DspRig &r) {
  r.dir_entry(0x02, 0, 0x1000, 0x1009);
  r.block(0x1000, 0xB0, 3);
  r.block(0x1009, 0x98, -5);
  r.block(0x1012, 0xC7, 2);
  r.setup_voice(0, 0, 0x1234, 0x02);
  r.setup_voice(1, 0, 0x0F00, 0x02);
  r.w(0x15, 0xAF);  // voice 1 on ADSR
  r.w(0x16, 0x2A);
  r.setup_voice(2, 0, 0x0800, 0x02);
  r.w(0x6C, 0x1C);  // noise, echo writes on
  // Bit n stands for voice n in these three registers: noise on voice 2, pitch modulation on voice
  // 1, echo on voices 0 and 1.
  r.w(0x3D, 0x04);
  r.w(0x2D, 0x02);
  r.w(0x4D, 0x03);
  r.w(0x6D, 0x40);
  r.w(0x7D, 0x02);
  r.w(0x0D, 0x40);
  r.w(0x0F, 0x30);
  r.w(0x7F, 0x20);
  r.w(0x0C, 0x60);
  r.w(0x1C, 0x50);
  r.w(0x2C, 0x30);
  r.w(0x3C, 0x20);
  // Key-on for voices 0 to 2 comes last, once their samples, pitches and envelopes are in place.
  r.w(0x4C, 0x07);
  // Stops in the middle of the song, and the 777 frames return as the ring write position in the
  // layout test.
  r.run(777);
}

TEST(DspSaveLoad, BlockIs33664BytesInTheDocumentedLayout) {
  DspRig r;
  start_song(r);
  MemorySaveLoadStream ms;
  // Without a buffer this pass only measures: the position advances by the size of the block.
  memory_sli_init(&ms, nullptr, 0, true);
  dsp_saveload(r.dsp, &ms.s);
  EXPECT_EQ(ms.position, 33664u);

  std::vector<uint8_t> block(33664);
  memory_sli_init(&ms, block.data(), block.size(), true);
  dsp_saveload(r.dsp, &ms.s);
  ASSERT_EQ(ms.error, 0);
  auto u16 = [&](size_t off) { return (uint16_t)(block[off] | block[off + 1] << 8); };
  auto u32 = [&](size_t off) { return (uint32_t)(u16(off) | (uint32_t)u16(off + 2) << 16); };
  EXPECT_EQ(block[0x4C], 0x07);                           // regs
  // The 128 register bytes come first, then eight voices of 86 bytes each. Voice 1 starts at 128 +
  // 86 = 214, and the voices end at 128 + 688 = 816, where dir_page follows.
  EXPECT_EQ(u16(128 + 86 * 1 + 0), 0x0F00);               // voice 1 pitch
  EXPECT_EQ(block[128 + 86 * 1 + 44], 0);                 // voice 1 srcn
  EXPECT_EQ(u16(128 + 86 * 2 + 76), r.voice(2).envelope);  // voice 2 envelope
  EXPECT_EQ(block[128 + 86 * 2 + 54], 1);                 // voice 2 noise
  EXPECT_EQ(u16(816), 0x0200);                            // dir_page
  // A delay setting of 2 means 2 × 512 = 1024 frames.
  EXPECT_EQ(u16(836), 1024);                              // echo_delay
  EXPECT_EQ(block[843 + 7], 0x20);                        // C7
  EXPECT_EQ(u32(33652), 777u);                            // ring write
  EXPECT_EQ(u32(33656), 0u);                              // ring read
}

TEST(DspSaveLoad, RestoredStateContinuesIdentically) {
  DspRig a;
  start_song(a);
  std::vector<uint8_t> block(33664);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), true);
  dsp_saveload(a.dsp, &ms.s);
  ASSERT_EQ(ms.error, 0);

  DspRig b;
  b.w(0x6C, 0x00);
  // Running b first gives it a state and ring contents of its own, so anything the load failed to
  // replace would show up as a difference. The RAM copy has to come after this run, whose echo
  // writes change b's RAM.
  b.run(33);
  // The audio RAM travels in the audio unit's own block.
  std::copy(a.ram.begin(), a.ram.end(), b.ram.begin());
  memory_sli_init(&ms, block.data(), block.size(), false);
  dsp_saveload(b.dsp, &ms.s);
  ASSERT_EQ(ms.error, 0);
  EXPECT_EQ(b.dsp->ram, b.ram.data());  // pointers are not part of the block

  // 777 + 3000 frames still fit in the ring, so no drops hide a difference and the comparison
  // covers every frame since the start.
  a.run(3000);
  b.run(3000);
  ASSERT_EQ(dsp_available(a.dsp), dsp_available(b.dsp));
  for (uint32_t i = 0; i < dsp_available(a.dsp); i++) {
    int16_t al, ar, bl, br;
    dsp_peek(a.dsp, i, &al, &ar);
    dsp_peek(b.dsp, i, &bl, &br);
    ASSERT_EQ(al, bl) << i;
    ASSERT_EQ(ar, br) << i;
  }
  EXPECT_EQ(a.ram, b.ram);  // including the echo writes
}

TEST(DspSaveLoad, ShortStreamLeavesStateUntouched) {
  DspRig r;
  start_song(r);
  // A byte image of the whole struct, pointers included, so a change to any field is caught.
  std::vector<uint8_t> before(sizeof(Dsp));
  memcpy(before.data(), r.dsp, sizeof(Dsp));
  // 1000 bytes are far short of the 33664 needed, and the 0xAA filler would stand out if part of
  // it were loaded.
  std::vector<uint8_t> block(1000, 0xAA);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), false);
  dsp_saveload(r.dsp, &ms.s);
  EXPECT_EQ(ms.error, 1);
  EXPECT_EQ(memcmp(before.data(), r.dsp, sizeof(Dsp)), 0);
}

}  // namespace
