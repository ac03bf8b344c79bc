// Mod PCM voices: clip registration limits, voice handles, gain and pitch
// limits, looping, voice stealing and the mixer.
#include <gtest/gtest.h>

#include <vector>

#include "console/audio/mod_audio.h"

namespace {

// Voices and clips live in the module, not in the fixture, so each test has to start without
// sounding voices and hand back whatever it registered.
class ModAudio : public ::testing::Test {
 protected:
  void SetUp() override { snes_mod_audio_stop_all(); }
  void TearDown() override {
    snes_mod_audio_stop_all();
    // Clip handles are table positions counted from 1, so this sweep reaches all 64 of them,
    // including handles that were never given out. Without it, clips left by one test would eat
    // into the table and memory limits that others measure.
    for (int h = 1; h <= 64; h++) snes_mod_audio_unregister(h);
  }
  // A mono clip whose frame k holds k × slope.
  int ramp_clip(int frames, int rate, int slope) {
    std::vector<int16_t> s(frames);
    // The cast wraps once k × slope passes 32767. With slope 1000 that happens from frame 33 on,
    // so a test with a steep ramp may only read its beginning.
    for (int k = 0; k < frames; k++) s[k] = (int16_t)(k * slope);
    // The vector dies on return while the clip is still to be played, so registration has to take
    // its own copy of the samples.
    return snes_mod_audio_register_pcm_s16(s.data(), frames, rate, 1);
  }
  int constant_clip(int frames, int rate, int16_t value) {
    std::vector<int16_t> s(frames, value);
    return snes_mod_audio_register_pcm_s16(s.data(), frames, rate, 1);
  }
  static std::vector<int16_t> mix(int frames, int rate, int channels) {
    // The mixer adds to the block, so it has to start at zero for the result to be the voices
    // alone.
    std::vector<int16_t> out((size_t)frames * channels, 0);
    snes_mod_audio_mix(out.data(), frames, rate, channels);
    return out;
  }
};

TEST_F(ModAudio, RegistrationRefusesBadClips) {
  std::vector<int16_t> s(16, 100);
  struct Case {
    const char *name;
    const int16_t *samples;
    int frames, rate, channels;
    bool accepted;
  };
  // The table brackets the accepted rates, 8000 to 192000, from both sides. Frame counts are per
  // channel: 8 stereo frames use all 16 samples of s, and the refused three-channel case would
  // need 12, so no case describes more than the buffer holds.
  for (const Case &c : {Case{"null", nullptr, 8, 32000, 1, false},
                        Case{"no frames", s.data(), 0, 32000, 1, false},
                        Case{"negative frames", s.data(), -4, 32000, 1, false},
                        Case{"rate 7999", s.data(), 8, 7999, 1, false},
                        Case{"rate 192001", s.data(), 8, 192001, 1, false},
                        Case{"channels 0", s.data(), 8, 32000, 0, false},
                        Case{"channels 3", s.data(), 4, 32000, 3, false},
                        Case{"rate 8000", s.data(), 8, 8000, 1, true},
                        Case{"rate 192000 stereo", s.data(), 8, 192000, 2, true}}) {
    SCOPED_TRACE(c.name);
    int h = snes_mod_audio_register_pcm_s16(c.samples, c.frames, c.rate, c.channels);
    EXPECT_EQ(h != 0, c.accepted);
    // Refused cases pass handle 0 here, which must be harmless.
    snes_mod_audio_unregister(h);
  }
}

TEST_F(ModAudio, ClipsShareSixteenMebibytes) {
  // 512 × 1024 samples of two bytes each make 1,048,576 bytes.
  const int mib_frames = 512 * 1024;  // one MiB of mono samples
  std::vector<int16_t> big(16 * mib_frames + 1, 1);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(big.data(), 16 * mib_frames + 1, 32000, 1), 0)
      << "a single clip above 16 MiB";
  int a = snes_mod_audio_register_pcm_s16(big.data(), 8 * mib_frames, 32000, 1);
  // Stereo doubles the cost of a frame: 4 × 512 × 1024 frames × 2 channels × 2 bytes is 8 MiB, the
  // same as the mono clip above with twice the frames.
  int b = snes_mod_audio_register_pcm_s16(big.data(), 4 * mib_frames, 32000, 2);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);  // exactly 16 MiB in all
  // A single frame more, two bytes, no longer fits, although the table has plenty of free entries.
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(big.data(), 1, 32000, 1), 0);
  snes_mod_audio_unregister(a);
  // Unregistering gives the 8 MiB back to the budget, so a clip of the same size fits again.
  EXPECT_NE(snes_mod_audio_register_pcm_s16(big.data(), 8 * mib_frames, 32000, 1), 0);
}

TEST_F(ModAudio, TableHoldsSixtyFourClips) {
  std::vector<int> handles;
  for (int i = 0; i < 64; i++) {
    int h = constant_clip(1, 32000, 1);
    // An empty table is filled from the front, and the handle is the entry's index plus one, which
    // leaves 0 free to mean failure.
    ASSERT_EQ(h, i + 1);
    handles.push_back(h);
  }
  EXPECT_EQ(constant_clip(1, 32000, 1), 0);
  snes_mod_audio_unregister(17);
  // The only free entry is the one just released, so its handle comes back. A caller that kept the
  // old 17 would now refer to the new clip.
  EXPECT_EQ(constant_clip(1, 32000, 1), 17);
}

TEST_F(ModAudio, PlayRefusesUnknownClips) {
  // In turn: the failure value, a negative handle, one past the table, and a valid position with
  // no clip in it.
  for (int clip : {0, -1, 65, 5}) {
    SCOPED_TRACE(clip);
    EXPECT_EQ(snes_mod_audio_play(clip, 100), 0);
    EXPECT_EQ(snes_mod_audio_play_voice(clip, 100), 0);
    EXPECT_EQ(snes_mod_audio_play_loop(clip, 100, 0, 0), 0);
  }
}

TEST_F(ModAudio, GainIsLimitedTo200Percent) {
  // Clip and output share one rate and every sample is equal, so the output shows the gain alone.
  int clip = constant_clip(1000, 44100, 10000);
  // 300 is cut to 200 percent, so 10000 comes out as 20000.
  int v = snes_mod_audio_play_voice(clip, 300);
  ASSERT_NE(v, 0);
  std::vector<int16_t> out = mix(4, 44100, 2);
  EXPECT_EQ(out[0], 20000);
  EXPECT_EQ(out[1], 20000);
  // A negative gain becomes 0 rather than inverting the signal, and the call still returns 1
  // because the voice exists.
  EXPECT_EQ(snes_mod_audio_set_voice_gain(v, -5), 1);
  EXPECT_EQ(mix(1, 44100, 2)[0], 0);
  EXPECT_EQ(snes_mod_audio_set_voice_gain(v, 50), 1);
  EXPECT_EQ(mix(1, 44100, 2)[0], 5000);
  // A second voice at full gain saturates instead of wrapping.
  ASSERT_NE(snes_mod_audio_play_voice(clip, 200), 0);
  ASSERT_NE(snes_mod_audio_play_voice(clip, 200), 0);
  // The sum is 5000 + 20000 + 20000 = 45000, beyond the 16-bit range.
  EXPECT_EQ(mix(1, 44100, 2)[0], 32767);
}

// Pitch 1024 plays at the clip's own speed, and the values are held between 256 and 4096. A
// request of 100 therefore acts as 256, a quarter of a frame per output frame, or 25 on this ramp;
// 5000 acts as 4096, four frames, or 400.
TEST_F(ModAudio, PitchIsLimitedAndScalesTheStep) {
  struct Case {
    int pitch;
    int per_frame;  // output value added per output frame on a 100-per-frame ramp
  };
  for (const Case &c : {Case{100, 25}, Case{256, 25}, Case{1024, 100}, Case{2048, 200},
                        Case{5000, 400}}) {
    SCOPED_TRACE(c.pitch);
    snes_mod_audio_stop_all();
    int clip = ramp_clip(200, 32000, 100);
    int v = snes_mod_audio_play_voice(clip, 100);
    ASSERT_EQ(snes_mod_audio_set_voice_pitch(v, c.pitch), 1);
    // Even at the top pitch the eight frames read no further than clip frame 28, well inside the
    // 200-frame ramp.
    std::vector<int16_t> out = mix(8, 32000, 1);
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], i * c.per_frame) << i;
    snes_mod_audio_unregister(clip);
  }
}

TEST_F(ModAudio, LowRateClipIsInterpolatedOnBothChannels) {
  // At 22050 Hz into 44100 Hz, output frame 1 lies halfway between clip frames 0 and 1, so it is
  // (0 + 1000) / 2 = 500. Only the first few frames are read, before the ramp wraps.
  int clip = ramp_clip(100, 22050, 1000);
  ASSERT_NE(snes_mod_audio_play(clip, 100), 0);
  std::vector<int16_t> out = mix(6, 44100, 2);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(out[2 * i], i * 500) << i;  // half a clip frame per output frame
    EXPECT_EQ(out[2 * i + 1], i * 500) << i;
  }
}

TEST_F(ModAudio, ChannelLayouts) {
  // The odd right value makes the rounding visible: (1000 + 3001) / 2 is 2000.5, which comes out
  // as 2000.
  const int16_t stereo[] = {1000, 3001, 1000, 3001, 1000, 3001};
  int st = snes_mod_audio_register_pcm_s16(stereo, 3, 32000, 2);
  ASSERT_NE(snes_mod_audio_play(st, 100), 0);
  EXPECT_EQ(mix(1, 32000, 1)[0], 2000);  // stereo into mono: the average
  snes_mod_audio_stop_all();
  ASSERT_NE(snes_mod_audio_play(st, 100), 0);
  std::vector<int16_t> out = mix(1, 32000, 2);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 3001);
}

TEST_F(ModAudio, MixAddsToWhatTheBlockHolds) {
  int clip = constant_clip(100, 32000, 1000);
  ASSERT_NE(snes_mod_audio_play(clip, 100), 0);
  // The third sample would reach 33000 and is held at 32767; the others have room and simply gain
  // 1000.
  std::vector<int16_t> out = {-3000, 500, 32000, -32000};
  snes_mod_audio_mix(out.data(), 2, 32000, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{-2000, 1500, 32767, -31000}));
}

TEST_F(ModAudio, MixerIgnoresBadArguments) {
  int clip = constant_clip(100, 32000, 1000);
  int v = snes_mod_audio_play_voice(clip, 100);
  struct Case {
    int frames, rate, channels;
  };
  for (const Case &c : {Case{4, 7999, 2}, Case{4, 192001, 2}, Case{4, 32000, 3},
                        Case{4, 32000, 0}, Case{0, 32000, 2}, Case{-1, 32000, 2}}) {
    // The block is filled with 7 rather than 0 so that both added sound and a cleared block would
    // show.
    std::vector<int16_t> out(16, 7);
    snes_mod_audio_mix(out.data(), c.frames, c.rate, c.channels);
    EXPECT_EQ(out, std::vector<int16_t>(16, 7));
  }
  snes_mod_audio_mix(nullptr, 4, 32000, 2);
  EXPECT_EQ(snes_mod_audio_voice_active(v), 1);
  EXPECT_EQ(mix(1, 32000, 1)[0], 1000);  // the voice did not move
}

TEST_F(ModAudio, VoiceEndsWithItsClip) {
  int clip = constant_clip(10, 32000, 1000);
  int v = snes_mod_audio_play_voice(clip, 100);
  // Two frames more than the clip has, so the end falls inside the block and the rest must stay
  // silent.
  std::vector<int16_t> out = mix(12, 32000, 1);
  EXPECT_EQ(out[9], 1000);
  EXPECT_EQ(out[10], 0);
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);

  // A clip outlives the voices that played it and can be started again until it is unregistered.
  v = snes_mod_audio_play_voice(clip, 100);
  snes_mod_audio_unregister(clip);  // unregistering stops its voices
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);
  EXPECT_EQ(mix(1, 32000, 1)[0], 0);
}

TEST_F(ModAudio, StopAllKillsOldHandlesEvenWhenSlotsAreReused) {
  int clip = constant_clip(1000, 32000, 1000);
  int old_voice = snes_mod_audio_play_voice(clip, 100);
  uint32_t gen = snes_mod_audio_reset_generation();
  snes_mod_audio_stop_all();
  // The counter rises by exactly one for each stop-all, which lets a caller notice that its voice
  // handles have become stale.
  EXPECT_EQ(snes_mod_audio_reset_generation(), gen + 1);
  int new_voice = snes_mod_audio_play_voice(clip, 100);  // same slot
  ASSERT_NE(new_voice, 0);
  EXPECT_NE(new_voice, old_voice);
  EXPECT_EQ(snes_mod_audio_voice_active(old_voice), 0);
  // Both setters return 0 for a stale handle. Had this gain of 0 reached the slot, the new voice
  // would be silent in the mix below.
  EXPECT_EQ(snes_mod_audio_set_voice_gain(old_voice, 0), 0);
  EXPECT_EQ(snes_mod_audio_set_voice_pitch(old_voice, 2048), 0);
  // Stopping through a stale handle must leave the slot's new owner playing.
  snes_mod_audio_stop_voice(old_voice);
  EXPECT_EQ(snes_mod_audio_voice_active(new_voice), 1);
  EXPECT_EQ(mix(1, 32000, 1)[0], 1000);
  // None of these was handed out, and the last is a live handle shifted by 16, so an exact match
  // is needed for a voice to count as active.
  for (int bogus : {0, 9, 15, -1, new_voice + 16}) EXPECT_EQ(snes_mod_audio_voice_active(bogus), 0);
}

TEST_F(ModAudio, LoopBounds) {
  // Each sample is ten times its frame number, so an output value tells which clip frame was
  // playing.
  int clip = ramp_clip(100, 32000, 10);
  struct Case {
    const char *name;
    int start, end;
    bool accepted;
    int frame_at_150;  // clip frame playing at output frame 150
  };
  // The voice plays from frame 0 and jumps back to start on reaching end. For the loop 20 to 40,
  // output frame 150 is clip frame 20 + (150 - 20) % 20 = 30. With 60 to 500 the end becomes 100,
  // giving 60 + (150 - 60) % 40 = 70. An end of 0 stands for the clip's end.
  for (const Case &c : {Case{"one-frame loop", 10, 11, false, 0},
                        Case{"end of one frame", 5, 1, false, 0},
                        Case{"start past the end loops the whole clip", 200, 0, true, 50},
                        Case{"whole clip", 0, 0, true, 50},
                        Case{"inner loop", 20, 40, true, 30},
                        Case{"end beyond the clip is the clip's end", 60, 500, true, 70}}) {
    SCOPED_TRACE(c.name);
    snes_mod_audio_stop_all();
    int v = snes_mod_audio_play_loop(clip, 100, c.start, c.end);
    EXPECT_EQ(v != 0, c.accepted);
    if (!v) continue;
    std::vector<int16_t> out = mix(151, 32000, 1);
    EXPECT_EQ(out[150], c.frame_at_150 * 10);
    EXPECT_EQ(snes_mod_audio_voice_active(v), 1);
  }
}

TEST_F(ModAudio, NinthVoiceStealsAtTheCursorPreferringOneShots) {
  int clip = constant_clip(1000, 32000, 1);
  {
    std::vector<int> v;
    // Eight loops take every voice slot and leave no one-shot to prefer, so the ninth voice has to
    // cut off a loop.
    for (int i = 0; i < 8; i++) v.push_back(snes_mod_audio_play_loop(clip, 100, 0, 0));
    int ninth = snes_mod_audio_play_voice(clip, 100);
    ASSERT_NE(ninth, 0);
    EXPECT_EQ(snes_mod_audio_voice_active(v[0]), 0);  // the slot at the cursor
    for (int i = 1; i < 8; i++) EXPECT_EQ(snes_mod_audio_voice_active(v[i]), 1) << i;
    // The cursor moved on; the one-shot in slot 0 is now the first
    // non-looping voice from there and goes next.
    int tenth = snes_mod_audio_play_voice(clip, 100);
    EXPECT_EQ(snes_mod_audio_voice_active(ninth), 0);
    EXPECT_EQ(snes_mod_audio_voice_active(tenth), 1);
    for (int i = 1; i < 8; i++) EXPECT_EQ(snes_mod_audio_voice_active(v[i]), 1) << i;
  }
  snes_mod_audio_stop_all();
  {
    // The fourth voice is the only one-shot among seven loops, so it is the one to go wherever the
    // cursor stands.
    std::vector<int> v;
    for (int i = 0; i < 8; i++)
      v.push_back(i == 3 ? snes_mod_audio_play_voice(clip, 100)
                         : snes_mod_audio_play_loop(clip, 100, 0, 0));
    ASSERT_NE(snes_mod_audio_play_voice(clip, 100), 0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(snes_mod_audio_voice_active(v[i]), i != 3) << i;
  }
}

}  // namespace
