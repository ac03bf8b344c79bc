// Snapshots: the whole console state as one byte stream ("SLTR" header,
// every unit's block in a fixed order, then the game's own data), written to
// and read from memory buffers; rollback buffers for run-ahead and rewind
// (a snapshot, the game's rollback data and the scheduler residue); files
// of the whole machine (RtlSaveSnapshot, RtlLoadSnapshot: a rollback buffer
// and the frame driver's place with the image they belong to, in the one
// file form of machine/snapshot_file.h); and the execution state of an
// embedding host.
//
// A snapshot is outside input. One whose length is not exactly the one its
// version's layout implies for this console (another board's, one with
// bytes appended, one relabelled with another version) is refused with one
// line before anything is read; a load that fails after that puts the
// console back as it was before the load, so a damaged or foreign snapshot
// never leaves a half-loaded console behind.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/ppu/ppu.h"
#include "console/saveload.h"  // snes_saveload_set_version, snes_saveload_get_version

struct Snes;
struct SaveLoadStream;

constexpr uint32_t kSnapshotVersion = 9;     // written
constexpr uint32_t kSnapshotOldestVersion = 6;  // oldest read
constexpr size_t kSnapshotHeaderSize = 8;
constexpr size_t kSnesStateBlockSize = 96;     // the console block, h_pos to the end
constexpr size_t kSnesOldStateBlockSize = 40;  // versions 6 and 7, older layout
constexpr size_t kInterpBridgeResidueSize = 584;

// The runtime state a snapshot does not hold, kept with a rollback buffer.
// Little-endian; gaps are zero.
struct RollbackResidue {
  char magic[4];  // "RBRS"
  uint32_t version;  // 6
  uint8_t cpu[56];  // the first 56 bytes of g_cpu; its work-RAM pointer is never restored
  uint8_t apu_sched[16440];  // apu_port_sched_save
  uint64_t master_clock;  // console
  uint64_t apu_pace_cycles_estimate;
  uint64_t apu_last_sync_cycles;
  uint64_t apu_last_sync_master;
  uint64_t apu_frame_start_master;
  uint64_t main_cpu_cycles_estimate;
  uint32_t frame_counter;
  uint8_t apu_frame_time_valid;
  uint8_t gap0[3];
  uint8_t bridge[kInterpBridgeResidueSize];  // interp_bridge_rb_state_save
  // The DSP-1's clock (cart_coprocessor_clock); 0 in a residue that did
  // not keep it, or without a DSP-1 (the CPU's clock is taken then).
  uint64_t coprocessor_clock;
  uint64_t apu_frame_clock[4];  // g_apu_frame_clock, the extended frame timeline
  uint8_t ppu_ports[32];  // ppu_ports_save; all 0 in a residue that did not keep them
  uint8_t reserved[368];
  uint8_t memsel;
  uint8_t last_hdmaen;
  uint8_t interp_apu_driving;
  uint8_t gap1[5];
  uint64_t refresh_phase;
  uint64_t refresh_charged_upto;
  uint8_t hdma_pending_init;
  uint8_t gap2[7];
  PpuResidue ppu;
};

constexpr size_t kRollbackResidueSize = 18536;
// Length word plus residue at the end of every rollback buffer.
constexpr size_t kRollbackTrailerSize = kRollbackResidueSize + 4;
constexpr size_t kRollbackSnapshotBound = 0x100000 + kRollbackTrailerSize;  // 1,067,116

// ---- Snapshots of the machine ----
// Defined in snapshot.cpp, but for the two that go through files,
// RtlSaveSnapshot and RtlLoadSnapshot (snapshot_file.cpp).

// The console state in the stream's direction, at the version set by
// snes_saveload_set_version (console/saveload.h).
void snes_saveload(Snes *snes, SaveLoadStream *s);

// The machine to a file, through a temporary file that replaces the old one
// only once it is whole on the disk, and only with a state that passes the
// reader's checks (RtlLoadSnapshot's): a failed write or a state the reader
// would refuse keeps the old file and says so in one line on standard
// output (RtlSnapshotFileError gives the reason).
bool RtlSaveSnapshot(const char *path);
// Bytes written, or 0 on failure; a null buffer only counts the size.
size_t RtlSaveSnapshotToMemory(uint8_t *buffer, size_t capacity);
// A file of RtlSaveSnapshot (or an older save state) back into the machine
// once all of it has been checked. False for a missing file; any other
// refusal leaves the machine as it was and says why in one line on
// standard output (RtlSnapshotFileError gives the reason).
bool RtlLoadSnapshot(const char *path);
bool RtlLoadSnapshotFromMemory(const uint8_t *buffer, size_t length);

// Saves (op 1) or loads (any other op) the numbered slot file.
bool RtlSaveLoad(int op, int slot);

size_t RtlRollbackSaveToMemory(uint8_t *buffer, size_t capacity);
bool RtlRollbackLoadFromMemory(const uint8_t *buffer, size_t length);
size_t RtlRollbackSnapshotBound();

void rtl_rb_residue_capture(RollbackResidue *residue);
// Does not check the magic; callers do.
void rtl_rb_residue_apply(const RollbackResidue *residue);

// Execution state for an embedding host: the residue (and a CX4's clock)
// through a stream, applied later once.
void RtlSaveExecutionState(SaveLoadStream *s);
bool RtlLoadExecutionState(SaveLoadStream *s);
void RtlApplyExecutionState();

// Bytes left to read in a file or memory stream, or -1.
int64_t RtlStateBytesRemaining(SaveLoadStream *s);

// Back to the start of a session: no execution state waiting to be
// applied, the load's buffers given back (the generation stays: it only
// counts up).
void snapshot_session_reset();

// Counts loaded states (and console resets).
uint64_t RtlStateGeneration();
void rtl_state_generation_advance();
