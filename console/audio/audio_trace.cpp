// Audio trace state and hooks. Every hook is a handful of counter and ring
// updates; the host clock is looked at only once per 256 produced samples,
// which is all the once-a-second snapshot needs.
#include "console/audio/audio_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_trace_internal.h"
#include "console/audio_lock.h"
#include "platform/platform.h"

namespace {

// Event numbers count up from 0, so all ones can stand for "no drop run open".
constexpr uint64_t kNoEvent = ~0ull;
// Looks fall on samples 0, 256, 512 and so on, about 8 ms of produced sound apart at 32040 Hz.
constexpr uint32_t kSnapCheckMask = 255;  // produced samples between clock looks
constexpr uint32_t kSampleRate = 32040;
constexpr uint32_t kMinConsumeQuantum = 534;

AudioTraceStats s_stats;
// Entry n of each ring lives at n modulo the ring's size. The running totals in s_stats (events,
// snaps, produced) are therefore both the next number to write and the way to tell which old
// entries are still held.
AudioTraceEvent s_events[kAudioTraceEvents];
AudioTraceSnap s_snaps[kAudioTraceSnaps];
uint32_t s_pcm[kAudioTracePcm];
// Stamped on each event. Samples made under 1 count as produced_cpu, under 2 as produced_audio,
// and under other values in neither.
uint8_t s_producer;

// The rings fill a few entries a frame and wrap only after hours, so
// their pages would become resident one by one for as long as the program
// runs: a process that looks as if it grew by half a megabyte an hour.
// They are made resident once, at start-up, so that the process's size
// holds still from the first frame.
template <typename T, uint32_t N>
void make_resident(T (&ring)[N]) {
  // Volatile, because the compiler could otherwise drop stores of zero into memory that is already
  // zero.
  volatile uint8_t *bytes = reinterpret_cast<volatile uint8_t *>(ring);
  for (size_t at = 0; at < sizeof ring; at += 4096) bytes[at] = 0;
}
// The value is of no use; its initialiser runs the loop during static initialisation. It writes
// zeros into the rings, so it must not run once they hold entries.
[[maybe_unused]] const bool s_rings_resident = [] {
  make_resident(s_events);
  make_resident(s_snaps);
  make_resident(s_pcm);
  return true;
}();

// True from the audio unit's write to a port until the CPU's next read of that port.
bool s_cpu_rd_fresh[4];
uint8_t s_cpu_rd_last[4];
uint8_t s_spc_wr_last[4];
// Number of the event whose aux counts the current run of dropped samples. It is a running number,
// not a slot, so its age can be checked before the slot is touched.
uint64_t s_open_drop_event = kNoEvent;
uint32_t s_max_consume_chunk;
uint64_t s_last_snap_ms;
bool s_snap_clock_started;

// Statistics line: -1 not decided yet, 0 off, 1 standard error, 2 file.
int s_stats_mode = -1;
FILE *s_stats_out;
bool s_stats_header_written;

uint64_t host_tick_ms() { return plat_tick_ms(); }
uint64_t (*s_now_ms)() = host_tick_ms;

// Stamps the event with the produced-sample count instead of host time, and returns its running
// number. The slot is reused once kAudioTraceEvents newer events have been recorded.
uint64_t record_event(uint8_t kind, uint8_t port, uint8_t value, uint32_t aux) {
  uint64_t n = s_stats.events++;
  AudioTraceEvent &e = s_events[n % kAudioTraceEvents];
  e.sample_clock = s_stats.produced;
  e.aux = aux;
  e.kind = kind;
  e.port = port;
  e.value = value;
  e.producer = s_producer;
  return n;
}

uint32_t frame_aux() { return (uint32_t)snes_frame_counter; }

void note_occupancy(uint32_t occupancy) { s_stats.occupancy = occupancy; }

// Keeps only peak, count and sum of squares, enough to derive an RMS without storing the values:
// -3 then 4 gives max_abs 4, count 2, sum_sq 25.
void div_stat(AudioTraceDivStats *d, double x) {
  double a = x < 0 ? -x : x;
  if (a > d->max_abs) d->max_abs = a;
  d->count++;
  d->sum_sq += x * x;
}

// Runs at the first statistics line. Unset, empty or "0" means off, "1" means standard error, and
// other text is a path opened for appending; if that fails, the output stays off.
void decide_stats_output() {
  const char *v = getenv("QUELLFORGE_AUDIO_STATS");
  if (!v || !v[0] || strcmp(v, "0") == 0) {
    s_stats_mode = 0;
  } else if (strcmp(v, "1") == 0) {
    s_stats_mode = 1;
    s_stats_out = stderr;
  } else {
    s_stats_out = plat_fopen(v, "a");
    s_stats_mode = s_stats_out ? 2 : 0;
  }
}

void print_stats_line(uint64_t now) {
  if (s_stats_mode < 0) decide_stats_output();
  if (s_stats_mode == 0 || !s_stats_out) return;
  if (!s_stats_header_written) {
    s_stats_header_written = true;
    // The column names must stay in the order of the values printed below.
    fputs("# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy hiwater "
          "prod_cpu prod_audio missing_frames priming\n",
          s_stats_out);
  }
  const AudioTraceStats &s = s_stats;
  fprintf(s_stats_out, "%llu %llu %llu %llu %llu %llu %llu %llu %u %u %llu %llu %llu %llu\n",
          (unsigned long long)now, (unsigned long long)s.produced, (unsigned long long)s.consumed,
          (unsigned long long)s.dropped, (unsigned long long)s.dropped_audible, (unsigned long long)s.drop_runs,
          (unsigned long long)s.underflows, (unsigned long long)s.consume_calls, s.occupancy, s.hiwater,
          (unsigned long long)s.produced_cpu, (unsigned long long)s.produced_audio,
          (unsigned long long)s.missing_frames, (unsigned long long)s.priming);
  fflush(s_stats_out);
}

// The first look only sets the starting time, so the first snapshot comes at least a second later.
void maybe_snapshot() {
  uint64_t now = s_now_ms();
  if (!s_snap_clock_started) {
    s_snap_clock_started = true;
    s_last_snap_ms = now;
    return;
  }
  // The next second is measured from this look, not from a fixed grid: after a five-second pause
  // one snapshot is taken, not five.
  if (now - s_last_snap_ms <= 999) return;
  s_last_snap_ms = now;
  AudioTraceSnap &snap = s_snaps[s_stats.snaps % kAudioTraceSnaps];
  snap.wall_ms = now;
  snap.produced = s_stats.produced;
  snap.dropped = s_stats.dropped;
  snap.consumed = s_stats.consumed;
  snap.occupancy = s_stats.occupancy;
  s_stats.snaps++;
  print_stats_line(now);
}

inline int iabs(int v) { return v < 0 ? -v : v; }

// Writes the low n bytes, lowest first, whatever the host's byte order: 534 (0x0216) with n = 2
// gives 0x16, 0x02.
void put_le(uint8_t *p, uint32_t v, int n) {
  for (int k = 0; k < n; k++) p[k] = (uint8_t)(v >> (8 * k));
}

}  // namespace

AudioTraceSpcReads g_audio_trace_spc_reads;

void audio_trace_set_clock(uint64_t (*now_ms)()) { s_now_ms = now_ms ? now_ms : host_tick_ms; }

void audio_trace_set_producer(int producer) { s_producer = (uint8_t)producer; }

int audio_trace_producer() { return s_producer; }

void audio_trace_on_cpu_port_write(int port, uint8_t value) {
  s_stats.cpu_port_writes++;
  record_event(kAudioEvCpuWrite, (uint8_t)(port & 3), value, frame_aux());
}

void audio_trace_on_cpu_port_apply(int port, uint8_t value) {
  port &= 3;
  AudioTraceSpcReads &r = g_audio_trace_spc_reads;
  // Zero counts as no message: 5 then 7 with the first still pending is one replacement, while 5,
  // 0, 7 is none because the zero clears the pending mark.
  if (r.cpu_write_pending[port] && value != 0) s_stats.cpu_port_replaced[port]++;
  r.cpu_write_pending[port] = value != 0;
  r.fresh[port] = true;
  record_event(kAudioEvCpuApply, (uint8_t)port, value, frame_aux());
}

void audio_trace_on_spc_port_read_changed(int port, uint8_t value) {
  AudioTraceSpcReads &r = g_audio_trace_spc_reads;
  port &= 3;
  s_stats.spc_port_reads_changed++;
  record_event(kAudioEvSpcRead, (uint8_t)port, value, 0);
  r.fresh[port] = false;
  r.last[port] = value;
}

void audio_trace_on_spc_port_write(int port, uint8_t value) {
  port &= 3;
  s_stats.spc_port_writes++;
  // Set even when the value is unchanged, so the CPU's next read is recorded as an answer to this
  // write. The event itself is recorded only on a change.
  s_cpu_rd_fresh[port] = true;
  if (value != s_spc_wr_last[port]) record_event(kAudioEvSpcWrite, (uint8_t)port, value, 0);
  s_spc_wr_last[port] = value;
}

void audio_trace_on_cpu_port_read(int port, uint8_t value) {
  port &= 3;
  // Repeated polling of an unchanged port records nothing, which keeps wait loops from flooding
  // the event ring.
  if (s_cpu_rd_fresh[port] || value != s_cpu_rd_last[port]) {
    s_stats.cpu_port_reads_changed++;
    record_event(kAudioEvCpuRead, (uint8_t)port, value, 0);
  }
  s_cpu_rd_fresh[port] = false;
  s_cpu_rd_last[port] = value;
}

void audio_trace_on_reg_write(uint8_t reg, uint8_t value) {
  s_stats.reg_writes++;
  if (reg == 0x4C && value != 0) s_stats.keyon_writes++;
  record_event(kAudioEvRegWrite, reg, value, 0);
  // Closes the drop run, so a later dropped sample opens a new event placed after this write in
  // the ring.
  s_open_drop_event = kNoEvent;
}

void audio_trace_on_sample(int16_t left, int16_t right, bool dropped, uint32_t occupancy) {
  uint64_t n = s_stats.produced;
  // Dropped samples are kept here too. The casts through uint16_t stop a negative left value from
  // spilling into the right half: left -1, right 1 packs to 0x0001FFFF.
  s_pcm[n % kAudioTracePcm] = (uint32_t)(uint16_t)left | (uint32_t)(uint16_t)right << 16;
  if (dropped) {
    // The run's event may have been overwritten by newer ones. It is still held while at most
    // kAudioTraceEvents events have been recorded counting from it; beyond that, aux++ would alter
    // an unrelated event.
    if (s_open_drop_event != kNoEvent && s_stats.events - s_open_drop_event <= kAudioTraceEvents) {
      s_events[s_open_drop_event % kAudioTraceEvents].aux++;
    } else {
      s_open_drop_event = record_event(kAudioEvDropRun, 0, 0, 1);
      s_stats.drop_runs++;
    }
    s_stats.dropped++;
    if (iabs(left) > 256 || iabs(right) > 256) s_stats.dropped_audible++;
  } else {
    s_open_drop_event = kNoEvent;
  }
  // Raised only after a drop event is recorded, so that event's clock is the index of the dropped
  // sample itself.
  s_stats.produced = n + 1;
  if (s_producer == 1)
    s_stats.produced_cpu++;
  else if (s_producer == 2)
    s_stats.produced_audio++;
  if (occupancy > s_stats.hiwater) s_stats.hiwater = occupancy;
  s_stats.occupancy = occupancy;
  // Comes last so that a snapshot includes this sample's counters.
  if ((n & kSnapCheckMask) == 0) maybe_snapshot();
}

void audio_trace_on_consume(uint32_t start, uint32_t frames, uint32_t left) {
  (void)start;
  s_stats.consume_calls++;
  s_stats.consumed += frames;
  if (frames > s_max_consume_chunk) s_max_consume_chunk = frames;
  note_occupancy(left);
  record_event(kAudioEvConsume, 0, 0, left);
  s_open_drop_event = kNoEvent;
}

void audio_trace_on_output_priming(uint32_t occupancy) {
  s_stats.priming++;
  note_occupancy(occupancy);
}

// `missing` is in output frames at the device rate: a 512-frame block of which 500 came from the
// ring adds 12.
void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing) {
  s_stats.underflows++;
  note_occupancy(occupancy);
  s_stats.missing_frames += missing;
}

// Frames trimmed from the ring were already counted as produced, so they go to ff_discarded and
// leave `dropped` alone.
void audio_trace_on_fast_forward_discard(uint32_t dropped, uint32_t left) {
  s_stats.ff_discarded += dropped;
  note_occupancy(left);
}

void audio_trace_on_pace(int throttled, uint64_t cycles) {
  s_stats.pace_cycles += cycles;
  s_stats.pace_calls++;
  s_stats.last_throttled = (uint32_t)throttled;
}

void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles) {
  if (frame_boundary)
    s_stats.sync_frame_cycles += cycles;
  else
    s_stats.sync_port_cycles += cycles;
}

void audio_trace_on_shadow_div(double x) { div_stat(&s_stats.shadow_div, x); }
void audio_trace_on_faithful_div(double x) { div_stat(&s_stats.faithful_div, x); }
void audio_trace_on_echo_div(double x) { div_stat(&s_stats.echo_div, x); }

void audio_trace_on_brr_compare(int voice, uint32_t addr, uint32_t index, int32_t expected, int32_t got) {
  AudioTraceBrrStats &b = s_stats.brr;
  // Subtracted as doubles, since the difference of two int32_t values can overflow.
  double err = (double)got - (double)expected;
  double a = err < 0 ? -err : err;
  b.count++;
  if (a > b.max_error) b.max_error = a;
  b.sum_sq += err * err;
  // Only the first mismatch keeps its details; later ones still add to max_error and sum_sq.
  if (err != 0 && !b.has_mismatch) {
    b.has_mismatch = 1;
    b.mismatch_voice = (uint32_t)voice;
    b.mismatch_addr = addr;
    b.mismatch_index = index;
    b.mismatch_expected = expected;
    b.mismatch_got = got;
  }
}

void audio_trace_get_stats(AudioTraceStats *dst) {
  if (!dst) return;
  RtlApuLock();
  *dst = s_stats;
  // The SPC read count is kept outside s_stats and joined only in this copy.
  dst->spc_port_reads = g_audio_trace_spc_reads.count;
  RtlApuUnlock();
}

// Event numbers are absolute. Copying starts at the later of `first` and the oldest event held, so
// a reader that fell behind compares `first` with *oldest to see what it lost, and continues from
// that start plus the returned count. A null dst or a max of 0 still reports *oldest.
int audio_trace_copy_events(uint64_t first, int max, AudioTraceEvent *dst, uint64_t *oldest) {
  RtlApuLock();
  uint64_t total = s_stats.events;
  uint64_t held_from = total > kAudioTraceEvents ? total - kAudioTraceEvents : 0;
  if (oldest) *oldest = held_from;
  int n = 0;
  if (dst && max > 0) {
    for (uint64_t k = first > held_from ? first : held_from; k < total && n < max; k++)
      dst[n++] = s_events[k % kAudioTraceEvents];
  }
  RtlApuUnlock();
  return n;
}

int audio_trace_copy_snaps(uint64_t first, int max, AudioTraceSnap *dst, uint64_t *oldest) {
  RtlApuLock();
  uint64_t total = s_stats.snaps;
  uint64_t held_from = total > kAudioTraceSnaps ? total - kAudioTraceSnaps : 0;
  if (oldest) *oldest = held_from;
  int n = 0;
  if (dst && max > 0) {
    for (uint64_t k = first > held_from ? first : held_from; k < total && n < max; k++)
      dst[n++] = s_snaps[k % kAudioTraceSnaps];
  }
  RtlApuUnlock();
  return n;
}

void audio_trace_sample_clocks(uint64_t *produced, uint64_t *consumed) {
  // Both counts are read under one lock, so their difference is consistent.
  RtlApuLock();
  if (produced) *produced = s_stats.produced;
  if (consumed) *consumed = s_stats.consumed;
  RtlApuUnlock();
}

// The largest block consumed so far, but at least 534 frames, which also serves before anything
// has been consumed.
uint32_t audio_trace_consume_quantum() {
  RtlApuLock();
  uint32_t q = s_max_consume_chunk;
  RtlApuUnlock();
  return q > kMinConsumeQuantum ? q : kMinConsumeQuantum;
}

uint64_t audio_trace_wall_ms() { return plat_tick_ms(); }

uint64_t audio_trace_wall_ns() {
  static int64_t freq = [] {
    int64_t f = 0;
    // Without a usable frequency the counter is taken to be in nanoseconds.
    return plat_perf_frequency(&f) && f > 0 ? f : 1000000000LL;
  }();
  int64_t c = 0;
  plat_perf_counter(&c);
  if (freq == 1000000000LL) return (uint64_t)c;
  // The product needs 128 bits: with a 10 MHz counter it would pass the int64_t range after about
  // 15 minutes.
  return (uint64_t)((__int128)c * 1000000000LL / freq);
}

// Returns 0 on success and -1 on failure, with both outputs left at 0. A negative `first` starts
// at the oldest sample held, and a count of 0 asks for as many as the ring holds.
int audio_trace_dump_wav(const char *path, int64_t first, uint32_t count, uint64_t *out_first,
                         uint32_t *out_count) {
  if (out_first) *out_first = 0;
  if (out_count) *out_count = 0;
  if (!path || !path[0]) return -1;
  if (count == 0 || count > kAudioTracePcm) count = kAudioTracePcm;

  RtlApuLock();
  uint64_t produced = s_stats.produced;
  uint64_t held_from = produced > kAudioTracePcm ? produced - kAudioTracePcm : 0;
  uint64_t start = first >= 0 && (uint64_t)first > held_from ? (uint64_t)first : held_from;
  if (start > produced) start = produced;
  // With 1000 samples produced and all held, first 900 and count 500 writes 100. A start at or
  // past the end gives a valid file with no samples.
  if ((uint64_t)count > produced - start) count = (uint32_t)(produced - start);
  const size_t bytes = 44 + (size_t)count * 4;
  uint8_t *data = static_cast<uint8_t *>(malloc(bytes));
  if (data) {
    for (uint32_t i = 0; i < count; i++) put_le(data + 44 + 4 * (size_t)i, s_pcm[(start + i) % kAudioTracePcm], 4);
  }
  // The samples are copied out under the lock and the file is written after it, so a slow disk
  // does not hold up the audio side.
  RtlApuUnlock();
  if (!data) {
    fprintf(stderr, "audio_trace_dump_wav: out of memory for %llu samples\n", (unsigned long long)count);
    return -1;
  }

  uint32_t size = count * 4;
  uint8_t *h = data;
  memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36.
  put_le(h + 4, size + 36, 4);
  memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);
  put_le(h + 22, 2, 2);
  put_le(h + 24, kSampleRate, 4);
  put_le(h + 28, kSampleRate * 4, 4);
  put_le(h + 32, 4, 2);
  put_le(h + 34, 16, 2);
  memcpy(h + 36, "data", 4);
  put_le(h + 40, size, 4);

  FILE *f = plat_fopen(path, "wb");
  if (!f) {
    free(data);
    fprintf(stderr, "audio_trace_dump_wav: cannot open %s\n", path);
    return -1;
  }
  bool ok = fwrite(data, 1, bytes, f) == bytes;
  // Buffered data may reach the disk only at the close, so a failure here counts as a failed
  // write.
  if (fclose(f) != 0) ok = false;
  free(data);
  if (!ok) {
    fprintf(stderr, "audio_trace_dump_wav: write failed for %s\n", path);
    remove(path);
    return -1;
  }
  if (out_first) *out_first = start;
  if (out_count) *out_count = count;
  return 0;
}
