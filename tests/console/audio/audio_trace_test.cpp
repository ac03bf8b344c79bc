// Audio trace: the counters kept by the hooks, drop runs, port change
// detection, the once-a-second statistics line and the WAV dump. The trace
// state lives for the whole process, so each case measures differences;
// cases that depend on the first read of QUELLFORGE_AUDIO_STATS run in a
// fresh child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/audio/audio_trace.h"
#include "console/audio/audio_trace_internal.h"
#include "console/audio/dsp.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/dsp_rig.h"
#include "support/file_faults.h"

namespace {

// The result is a copy, so a snapshot taken before an action stays fixed while the hooks keep
// counting. The cases take one on each side of the action and compare the difference.
AudioTraceStats stats() {
  AudioTraceStats s{};
  audio_trace_get_stats(&s);
  return s;
}

// Events are numbered by the running events counter, so passing an earlier stats().events yields
// just what was recorded after that snapshot. The buffer has room for the whole event ring and is
// then cut to the number copied.
std::vector<AudioTraceEvent> events_since(uint64_t first) {
  std::vector<AudioTraceEvent> ev(kAudioTraceEvents);
  uint64_t oldest = 0;
  int n = audio_trace_copy_events(first, (int)ev.size(), ev.data(), &oldest);
  ev.resize((size_t)n);
  return ev;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into the result.
std::vector<uint8_t> read_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// WAV header fields are little-endian, and building the value from bytes keeps the check
// independent of the host. The caller must make sure that at + 3 lies inside the vector.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Fake millisecond clock for the snapshot cadence.
uint64_t g_fake_ms;
uint64_t fake_clock() { return g_fake_ms; }

// Ties the fake clock to a scope; passing nullptr on the way out takes it off again. In the child
// processes below std::exit skips the destructors of locals, so there the fake clock stays
// installed until the process ends.
struct FakeClock {
  FakeClock() { audio_trace_set_clock(fake_clock); }
  ~FakeClock() { audio_trace_set_clock(nullptr); }
};

// Produces samples through the trace hook, moving the fake clock by step ms
// every 256 samples.
void produce(int samples, uint64_t step_ms) {
  for (int i = 0; i < samples; i++) {
    // The clock moves before the sample is reported, so samples 0, 256, 512 and so on are the
    // first to see a new time. That is why the expected lines show counts such as 513 (2 × 256 +
    // 1) and not 512.
    if (i % 256 == 0) g_fake_ms += step_ms;
    audio_trace_on_sample(0, 0, false, 100);
  }
}

TEST(AudioTraceCounters, SDspProductionAndConsumptionAreCounted) {
  testkit::DspRig rig;
  AudioTraceStats before = stats();
  rig.run(1000);
  std::vector<int16_t> out(2 * 600);
  ASSERT_EQ(dsp_getSamples(rig.dsp, out.data(), 600), 600);
  // Skipping frames counts as consumption too: 600 read plus 150 skipped makes 750 consumed in two
  // calls, and 1000 - 750 leaves an occupancy of 250.
  dsp_advance(rig.dsp, 150);
  rig.w(0x4C, 0x01);
  // Writing zero to 0x4C still counts as a register write but starts no voice, so keyon_writes
  // rises by one while reg_writes rises by two.
  rig.w(0x4C, 0x00);
  AudioTraceStats after = stats();
  EXPECT_EQ(after.produced - before.produced, 1000u);
  EXPECT_EQ(after.consumed - before.consumed, 750u);
  EXPECT_EQ(after.consume_calls - before.consume_calls, 2u);
  EXPECT_EQ(after.occupancy, 250u);
  // The high-water mark belongs to the whole process and another case may have pushed it higher,
  // so only a lower bound can be checked.
  EXPECT_GE(after.hiwater, 1000u);
  EXPECT_EQ(after.reg_writes - before.reg_writes, 2u);
  EXPECT_EQ(after.keyon_writes - before.keyon_writes, 1u);
  EXPECT_EQ(after.dropped, before.dropped);
  uint64_t produced = 0, consumed = 0;
  audio_trace_sample_clocks(&produced, &consumed);
  EXPECT_EQ(produced, after.produced);
  EXPECT_EQ(consumed, after.consumed);
  EXPECT_GE(audio_trace_consume_quantum(), 600u);
}

TEST(AudioTraceCounters, ProducerAndOutputPathCounters) {
  AudioTraceStats before = stats();
  audio_trace_set_producer(1);
  audio_trace_on_sample(1, 1, false, 5);
  audio_trace_on_sample(1, 1, false, 6);
  // The producer setting holds until it is changed. Going back to 0 here leaves the third sample
  // out of produced_cpu, which gives 2 of 3, and keeps the setting from leaking into later cases.
  audio_trace_set_producer(0);
  audio_trace_on_sample(1, 1, false, 7);
  audio_trace_on_output_priming(7);
  audio_trace_on_output_underflow(3, 40);
  // The second argument is the occupancy left after the discard. It replaces the 7 reported by the
  // last sample, which is why the occupancy below is 2.
  audio_trace_on_fast_forward_discard(90, 2);
  audio_trace_on_pace(1, 300);
  // The first argument picks the sum that receives the cycles: 1 adds to sync_frame_cycles, 0 to
  // sync_port_cycles.
  audio_trace_on_guest_sync(1, 17088);
  audio_trace_on_guest_sync(0, 55);
  AudioTraceStats after = stats();
  EXPECT_EQ(after.produced - before.produced, 3u);
  EXPECT_EQ(after.produced_cpu - before.produced_cpu, 2u);
  EXPECT_EQ(after.priming - before.priming, 1u);
  EXPECT_EQ(after.underflows - before.underflows, 1u);
  EXPECT_EQ(after.missing_frames - before.missing_frames, 40u);
  EXPECT_EQ(after.ff_discarded - before.ff_discarded, 90u);
  EXPECT_EQ(after.occupancy, 2u);
  EXPECT_EQ(after.pace_cycles - before.pace_cycles, 300u);
  EXPECT_EQ(after.pace_calls - before.pace_calls, 1u);
  EXPECT_EQ(after.last_throttled, 1u);
  EXPECT_EQ(after.sync_frame_cycles - before.sync_frame_cycles, 17088u);
  EXPECT_EQ(after.sync_port_cycles - before.sync_port_cycles, 55u);
}

TEST(AudioTraceDrops, HundredDroppedSamplesMakeOneRun) {
  testkit::DspRig rig;
  rig.run(kDspRingFrames);  // ring full
  // Taken after the ring has been filled, because those stored samples end any run an earlier case
  // left open. The next drop therefore has to start a new run.
  AudioTraceStats before = stats();
  rig.run(100);
  AudioTraceStats after = stats();
  EXPECT_EQ(after.dropped - before.dropped, 100u);
  EXPECT_EQ(after.drop_runs - before.drop_runs, 1u);
  EXPECT_EQ(after.dropped_audible, before.dropped_audible);  // silence
  std::vector<AudioTraceEvent> ev = events_since(before.events);
  // A run is one event however long it gets. No sample has been stored since the drops began, so
  // the run is still open, yet its event already shows the full length of 100.
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, kAudioEvDropRun);
  EXPECT_EQ(ev[0].aux, 100u);

  // A stored sample closes the run; the next drop opens a new one.
  dsp_advance(rig.dsp, 1);
  // The freed slot takes the first of these three samples and the other two are dropped, hence a
  // difference of 2 and one new run.
  rig.run(3);
  AudioTraceStats later = stats();
  EXPECT_EQ(later.drop_runs - after.drop_runs, 1u);
  EXPECT_EQ(later.dropped - after.dropped, 2u);
}

TEST(AudioTraceDrops, LoudDropsAreAudibleAndRegisterWritesCloseRuns) {
  audio_trace_on_sample(0, 0, false, 1);  // closes any run left open
  AudioTraceStats before = stats();
  // A drop is audible when either channel goes beyond 256 in size. 257 on the left and -257 on the
  // right both count, while the pair 256, -256 sits on the limit and does not.
  audio_trace_on_sample(257, 0, true, 8192);
  audio_trace_on_sample(0, -257, true, 8192);
  audio_trace_on_sample(256, -256, true, 8192);
  // This write splits the four drops into runs of 3 and 1, so the event list keeps the true order:
  // run, register write, run.
  audio_trace_on_reg_write(0x00, 0x10);
  audio_trace_on_sample(0, 0, true, 8192);
  AudioTraceStats after = stats();
  EXPECT_EQ(after.dropped - before.dropped, 4u);
  EXPECT_EQ(after.dropped_audible - before.dropped_audible, 2u);
  EXPECT_EQ(after.drop_runs - before.drop_runs, 2u);
  std::vector<AudioTraceEvent> ev = events_since(before.events);
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, kAudioEvDropRun);
  EXPECT_EQ(ev[0].aux, 3u);
  EXPECT_EQ(ev[1].kind, kAudioEvRegWrite);
  EXPECT_EQ(ev[1].port, 0x00);
  EXPECT_EQ(ev[1].value, 0x10);
  EXPECT_EQ(ev[2].aux, 1u);
}

TEST(AudioTracePorts, ChangeDetectionAndReplacedValues) {
  // Settle the per-port flags other cases may have left.
  audio_trace_on_spc_port_read(1, 0x00);
  audio_trace_on_spc_port_write(2, 0x43);
  // Reading 0x43 here makes it the last value the CPU saw on port 2, so the later 0x44 is sure to
  // register as a change.
  audio_trace_on_cpu_port_read(2, 0x43);
  AudioTraceStats before = stats();
  audio_trace_on_cpu_port_write(1, 0x11);
  audio_trace_on_cpu_port_apply(1, 0x11);
  audio_trace_on_cpu_port_apply(1, 0x22);  // replaces 0x11 before the SPC700 read it
  audio_trace_on_spc_port_read(1, 0x22);   // fresh
  audio_trace_on_spc_port_read(1, 0x22);   // same value, not fresh
  // The pending 0x22 has already been read by the SPC700, so overwriting it is not a replacement.
  // Only the lost 0x11 is counted.
  audio_trace_on_cpu_port_apply(1, 0x00);
  audio_trace_on_cpu_port_apply(1, 0x33);  // nothing non-zero was pending
  audio_trace_on_spc_port_write(2, 0x44);
  audio_trace_on_spc_port_write(2, 0x44);  // no change: counted, no event
  audio_trace_on_cpu_port_read(2, 0x44);   // fresh from the SPC700 write
  audio_trace_on_cpu_port_read(2, 0x44);   // unchanged
  AudioTraceStats after = stats();
  EXPECT_EQ(after.cpu_port_writes - before.cpu_port_writes, 1u);
  EXPECT_EQ(after.cpu_port_replaced[1] - before.cpu_port_replaced[1], 1u);
  EXPECT_EQ(after.spc_port_reads - before.spc_port_reads, 2u);
  EXPECT_EQ(after.spc_port_reads_changed - before.spc_port_reads_changed, 1u);
  EXPECT_EQ(after.spc_port_writes - before.spc_port_writes, 2u);
  EXPECT_EQ(after.cpu_port_reads_changed - before.cpu_port_reads_changed, 1u);

  std::vector<uint8_t> kinds;
  for (const AudioTraceEvent &e : events_since(before.events)) kinds.push_back(e.kind);
  // Eleven hook calls leave eight events: the second read or write of an unchanged value is
  // missing for the SPC700 read, the SPC700 write and the CPU read.
  std::vector<uint8_t> want = {kAudioEvCpuWrite, kAudioEvCpuApply, kAudioEvCpuApply, kAudioEvSpcRead,
                               kAudioEvCpuApply, kAudioEvCpuApply, kAudioEvSpcWrite, kAudioEvCpuRead};
  EXPECT_EQ(kinds, want);
}

TEST(AudioTraceEvents, CopyStartsAtTheOldestHeldEvent) {
  AudioTraceStats before = stats();
  // Every register write records an event, even to the same register, so this fills the event ring
  // and overwrites ten entries more. The value carries the index, which shows which event is the
  // oldest left.
  for (uint32_t i = 0; i < kAudioTraceEvents + 10; i++) audio_trace_on_reg_write(0x01, (uint8_t)i);
  uint64_t oldest = 0;
  AudioTraceEvent ev[4];
  int n = audio_trace_copy_events(before.events, 4, ev, &oldest);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(oldest, before.events + 10);
  EXPECT_EQ(ev[0].value, 10);  // the first ten were overwritten
  // Starting one past the newest event is valid and copies nothing.
  EXPECT_EQ(audio_trace_copy_events(before.events + kAudioTraceEvents + 10, 4, ev, &oldest), 0);
}

TEST(AudioTraceStatsOutput, OffPrintsNothingButCounts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the test binary again for the child, so the variable is read there
  // for the first time. The clock goes from 600 to 6000 ms in steps of 600, and a full second has
  // passed after every two steps: 1800, 3000, 4200 and 5400 give at least four snapshots. The
  // pattern demands an empty standard error.
  EXPECT_EXIT(
      {
        unsetenv("QUELLFORGE_AUDIO_STATS");
        FakeClock clock;
        produce(256 * 10, 600);
        AudioTraceStats s = stats();
        std::exit(s.produced == 2560 && s.snaps >= 4 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(AudioTraceStatsOutput, StandardErrorGetsTheHeaderOnceAndOneLinePerSecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends, so a repeated header or an extra line fails the case.
  // Occupancy and high-water mark read 100 because produce() passes that figure with each sample.
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_AUDIO_STATS", "1", 1);
        FakeClock clock;
        g_fake_ms = 5000;
        produce(256 * 7, 500);  // clock starts at 5500; snapshots at 6500, 7500, 8500
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy "
      "hiwater prod_cpu prod_audio missing_frames priming\n"
      "6500 513 0 0 0 0 0 0 100 100 0 0 0 0\n"
      "7500 1025 0 0 0 0 0 0 100 100 0 0 0 0\n"
      "8500 1537 0 0 0 0 0 0 100 100 0 0 0 0\n$");
}

TEST(AudioTraceStatsOutput, FileIsAppendedAndSnapshotsAreKept) {
  // The child process runs this case again from the top: it takes the
  // parent's file through the environment instead of making its own.
  std::optional<testkit::TempDir> dir;
  std::string path;
  if (const char *inherited = getenv("BWK_TEST_AUDIO_STATS_FILE")) {
    path = inherited;
  } else {
    // The optional is filled only in the parent; in the child it stays empty and the inherited
    // path is used.
    dir.emplace();
    path = dir->file("stats.txt");
    ASSERT_TRUE(testkit::write_text(path, "earlier\n"));
  }
  // Must be set before EXPECT_EXIT starts the child, which inherits the environment. The path is
  // held in a string of its own, so setting the variable again in the child does not disturb it.
  testkit::ScopedEnv pass_on("BWK_TEST_AUDIO_STATS_FILE", path.c_str());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_AUDIO_STATS", path.c_str(), 1);
        FakeClock clock;
        g_fake_ms = 100;
        produce(256 * 4, 1000);  // clock starts at 1100; snapshots at 2100, 3100, 4100
        AudioTraceSnap snaps[8];
        uint64_t oldest = 99;
        int n = audio_trace_copy_snaps(0, 8, snaps, &oldest);
        bool ok = n == 3 && oldest == 0 && snaps[0].wall_ms == 2100 && snaps[2].wall_ms == 4100 &&
                  snaps[1].produced == 513 && snaps[2].occupancy == 100;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // EXPECT_EXIT has waited for the child to end, so the file is complete. The first line proves
  // that the parent's text was kept.
  std::string text = testkit::read_text_mode(path);
  EXPECT_EQ(text,
            "earlier\n"
            "# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy "
            "hiwater prod_cpu prod_audio missing_frames priming\n"
            "2100 257 0 0 0 0 0 0 100 100 0 0 0 0\n"
            "3100 513 0 0 0 0 0 0 100 100 0 0 0 0\n"
            "4100 769 0 0 0 0 0 0 100 100 0 0 0 0\n");
}

TEST(AudioTraceWav, DumpOfTheLastThousandSamples) {
  AudioTraceStats before = stats();
  // Left and right carry i and -i, so any frame in the file tells its own position and swapped
  // channels would show.
  for (int i = 0; i < 1000; i++) audio_trace_on_sample((int16_t)i, (int16_t)-i, false, 1);
  testkit::TempDir dir;
  std::string path = dir.file("out.wav");
  uint64_t first = 0;
  uint32_t count = 0;
  // A count of 0 asks for everything from the start position up to the newest sample, here all
  // 1000.
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), (int64_t)before.produced, 0, &first, &count), 0);
  EXPECT_EQ(first, before.produced);
  EXPECT_EQ(count, 1000u);
  std::vector<uint8_t> b = read_bytes(path);
  // 44 header bytes plus 1000 frames of 4 bytes. The RIFF size leaves out its own first 8 bytes:
  // 4044 - 8 = 4036.
  ASSERT_EQ(b.size(), 4044u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 4036u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le32(b, 20), 1u | 2u << 16);  // PCM, two channels
  EXPECT_EQ(le32(b, 24), 32040u);
  // Bytes per second: 32040 frames × 4 bytes = 128160.
  EXPECT_EQ(le32(b, 28), 128160u);
  EXPECT_EQ(le32(b, 32), 4u | 16u << 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), 4000u);
  // The last frame, with the left channel in the low half and the right in the high half.
  EXPECT_EQ(le32(b, 44 + 4 * 999), (uint32_t)(uint16_t)999 | (uint32_t)(uint16_t)-999 << 16);
}

TEST(AudioTraceWav, RangeIsLimitedToWhatIsHeld) {
  // Five samples more than the trace holds, so the sample at position 0 is certainly gone.
  for (uint32_t i = 0; i < kAudioTracePcm + 5; i++) audio_trace_on_sample(1, 2, false, 1);
  AudioTraceStats s = stats();
  testkit::TempDir dir;
  std::string path = dir.file("w.wav");
  uint64_t first = 0;
  uint32_t count = 0;
  // From before the oldest held sample: starts at the oldest one.
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), 0, 10, &first, &count), 0);
  EXPECT_EQ(first, s.produced - kAudioTracePcm);
  EXPECT_EQ(count, 10u);
  // Near the newest: only what exists.
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), (int64_t)s.produced - 3, 100, &first, &count), 0);
  EXPECT_EQ(count, 3u);
  // Beyond the newest: an empty file.
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), (int64_t)s.produced + 50, 100, &first, &count), 0);
  // A start past the end is pulled back to the newest position, and the file then consists of the
  // header alone.
  EXPECT_EQ(first, s.produced);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(read_bytes(path).size(), 44u);
}

TEST(AudioTraceWav, FailuresReportAndLeaveZeroOutputs) {
  testkit::TempDir dir;
  // Non-zero starting values prove that the call itself clears both outputs when it fails.
  uint64_t first = 7;
  uint32_t count = 7;
  EXPECT_EQ(audio_trace_dump_wav("", 0, 0, &first, &count), -1);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(count, 0u);
  std::string bad = dir.file("missing/dir/out.wav");
  testkit::CapturedOutput captured(testkit::kStderr);
  first = count = 7;
  EXPECT_EQ(audio_trace_dump_wav(bad.c_str(), -1, 0, &first, &count), -1);
  EXPECT_EQ(captured.err(), "audio_trace_dump_wav: cannot open " + bad + "\n");
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(count, 0u);

  for (int i = 0; i < 1000; i++) audio_trace_on_sample(3, 3, false, 1);
  std::string full = dir.file("full.wav");
  // A fresh capture, so that the exact comparison below sees the second message alone.
  captured.start(testkit::kStderr);
  {
    // The 44 header bytes fit under 100 but the 4000 bytes of samples do not, so the file opens
    // and the failure comes while writing. The inner scope lifts the limit before the checks.
    testkit::ScopedFileSizeLimit cap(100);
    EXPECT_EQ(audio_trace_dump_wav(full.c_str(), -1, 1000, &first, &count), -1);
  }
  EXPECT_EQ(captured.err(), "audio_trace_dump_wav: write failed for " + full + "\n");
  // A failed dump must not leave a truncated file behind.
  EXPECT_FALSE(std::filesystem::exists(full));
  EXPECT_EQ(count, 0u);
}

}  // namespace
