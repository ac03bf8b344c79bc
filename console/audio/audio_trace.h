// Audio trace: counters and recent history of everything that crosses the
// seams of the audio path (port traffic both ways, S-DSP register writes,
// produced, dropped and consumed samples, underruns, pacing and clock
// syncs), the last 65536 output samples, a once-a-second statistics line
// (QUELLFORGE_AUDIO_STATS) and WAV dumps of recent output.
//
// The hooks are called unconditionally from the audio path with the audio
// lock held by their caller; the readers take the lock themselves.
#pragma once
#include <cstdint>

// Comparison statistics of one kind of divergence.
struct AudioTraceDivStats {
  double max_abs;
  uint64_t count;
  double sum_sq;
};

struct AudioTraceBrrStats {
  uint64_t count;
  double max_error;
  double sum_sq;
  uint32_t has_mismatch;  // the details below hold the first mismatch
  uint32_t mismatch_voice;
  uint32_t mismatch_addr;
  uint32_t mismatch_index;
  int32_t mismatch_expected;
  int32_t mismatch_got;
};

struct AudioTraceStats {
  uint64_t produced;
  uint64_t produced_cpu;    // while the producer was 1
  uint64_t produced_audio;  // while the producer was 2
  uint64_t dropped;
  uint64_t drop_runs;
  uint64_t dropped_audible;  // |left| or |right| above 256
  uint64_t consumed;
  uint64_t ff_discarded;
  uint64_t underflows;
  uint64_t priming;
  uint64_t missing_frames;
  uint64_t consume_calls;
  uint64_t reg_writes;
  uint64_t keyon_writes;  // $4C with a non-zero value
  uint32_t hiwater;
  uint32_t occupancy;  // last reported
  uint64_t events;
  uint64_t snaps;
  uint64_t pace_cycles;
  uint64_t pace_calls;
  uint32_t last_throttled;
  uint32_t spare;
  uint64_t sync_frame_cycles;
  uint64_t sync_port_cycles;
  uint64_t cpu_port_writes;
  uint64_t spc_port_reads;
  uint64_t spc_port_reads_changed;
  uint64_t spc_port_writes;
  uint64_t cpu_port_reads_changed;
  uint64_t cpu_port_replaced[4];  // a non-zero value applied over an unread non-zero one
  AudioTraceDivStats shadow_div;
  AudioTraceDivStats faithful_div;
  AudioTraceDivStats echo_div;
  AudioTraceBrrStats brr;
};
static_assert(sizeof(AudioTraceStats) == 368, "statistics record layout");

enum AudioTraceEventKind : uint8_t {
  kAudioEvRegWrite = 1,
  kAudioEvDropRun = 2,   // aux = samples dropped in the run
  kAudioEvConsume = 3,   // aux = frames left
  kAudioEvCpuWrite = 4,  // aux = frame counter
  kAudioEvSpcRead = 5,
  kAudioEvSpcWrite = 6,
  kAudioEvCpuRead = 7,
  kAudioEvCpuApply = 8,  // aux = frame counter
};

struct AudioTraceEvent {
  uint64_t sample_clock;  // samples produced so far
  uint32_t aux;
  uint8_t kind;
  uint8_t port;  // or the register
  uint8_t value;
  uint8_t producer;
};
static_assert(sizeof(AudioTraceEvent) == 16, "event layout");

struct AudioTraceSnap {
  uint64_t wall_ms;
  uint64_t produced;
  uint64_t dropped;
  uint64_t consumed;
  uint32_t occupancy;
};
static_assert(sizeof(AudioTraceSnap) == 40, "snapshot layout");

constexpr uint32_t kAudioTraceEvents = 16384;
constexpr uint32_t kAudioTraceSnaps = 512;
constexpr uint32_t kAudioTracePcm = 65536;

// ---- Hooks (caller holds the audio lock) ----

// Who is running the unit: 0 nobody in particular, 1 the CPU side.
void audio_trace_set_producer(int producer);
int audio_trace_producer();
void audio_trace_on_cpu_port_read(int port, uint8_t value);
void audio_trace_on_cpu_port_write(int port, uint8_t value);
void audio_trace_on_cpu_port_apply(int port, uint8_t value);
inline void audio_trace_on_spc_port_read(int port, uint8_t value);
void audio_trace_on_spc_port_write(int port, uint8_t value);
void audio_trace_on_pace(int throttled, uint64_t cycles);
// frame_boundary: 1 for the frame-end advance, 0 for a port-read sync.
void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles);

// A register write from the SPC700 (before registers $80+ are discarded).
void audio_trace_on_reg_write(uint8_t reg, uint8_t value);
// One produced sample; dropped when the ring was full; occupancy afterwards.
void audio_trace_on_sample(int16_t left, int16_t right, bool dropped, uint32_t occupancy);
// Frames taken from the ring starting at read position start; left = frames remaining.
void audio_trace_on_consume(uint32_t start, uint32_t frames, uint32_t left);
void audio_trace_on_output_priming(uint32_t occupancy);
void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing);
void audio_trace_on_fast_forward_discard(uint32_t dropped, uint32_t left);

// Comparison statistics of the optional verifiers.
void audio_trace_on_shadow_div(double x);
void audio_trace_on_faithful_div(double x);
void audio_trace_on_echo_div(double x);
void audio_trace_on_brr_compare(int voice, uint32_t addr, uint32_t index, int32_t expected, int32_t got);

// ---- Readers (take the audio lock, except the clock readers) ----

void audio_trace_get_stats(AudioTraceStats *dst);
// Copy entries from max(first, oldest still held) up to the newest, at most
// max; *oldest receives the oldest entry number still held. Returns the count.
int audio_trace_copy_events(uint64_t first, int max, AudioTraceEvent *dst, uint64_t *oldest);
int audio_trace_copy_snaps(uint64_t first, int max, AudioTraceSnap *dst, uint64_t *oldest);
void audio_trace_sample_clocks(uint64_t *produced, uint64_t *consumed);
// Largest consume chunk seen, at least one frame's worth of samples (534).
uint32_t audio_trace_consume_quantum();
uint64_t audio_trace_wall_ms();
uint64_t audio_trace_wall_ns();
// Writes recent output as a 32040 Hz stereo WAV file: count 0 means all
// held (at most 65536); first < 0 means the oldest held. 0 or -1.
int audio_trace_dump_wav(const char *path, int64_t first, uint32_t count, uint64_t *out_first,
                         uint32_t *out_count);

// ---- The SPC700's port reads ----
//
// A sound driver polls its input ports, so that hook runs on most of the
// SPC700's instructions, nearly always for a port that has not changed.
// Its state is kept here rather than with the rest, and the hook is inline
// up to the rare read that records something.
struct AudioTraceSpcReads {
  uint64_t count;            // the statistics' spc_port_reads
  bool fresh[4];             // a value was applied since the SPC700 last read the port
  uint8_t last[4];           // the value the SPC700 last read
  bool cpu_write_pending[4]; // a non-zero value applied and not yet read
};
extern AudioTraceSpcReads g_audio_trace_spc_reads;
// A read that is fresh or sees a changed value: counted and recorded.
void audio_trace_on_spc_port_read_changed(int port, uint8_t value);

inline void audio_trace_on_spc_port_read(int port, uint8_t value) {
  AudioTraceSpcReads &r = g_audio_trace_spc_reads;
  port &= 3;
  r.count++;
  r.cpu_write_pending[port] = false;
  if (r.fresh[port] || value != r.last[port]) audio_trace_on_spc_port_read_changed(port, value);
}
