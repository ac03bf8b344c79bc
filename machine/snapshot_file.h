// Snapshot files: the one form in which the machine is kept on disk, written
// by RtlSaveSnapshot and read by RtlLoadSnapshot (machine/snapshot.h) for
// the save-state slots and for anyone else who saves the console to a file.
//
// A file holds the whole machine between two frames, so that a load goes on
// exactly where the save was made: a rollback buffer (the snapshot with its
// own "SLTR" header, the game's rollback data and the scheduler residue) and
// the frame driver's place, behind a header that names the cartridge image
// the state was made from (little-endian):
//
//   0  "SLTR"                         24  SHA-256 of the image's payload
//   4  file version (10)                  (RtlSaveOwner; zeros: none named)
//   8  header size (72)               56  main line's resume address (24 bits)
//  12  body size                      60  main line parked (0 or 1)
//  16  CRC-32 of bytes 20 to the end  64  frame start clock (64 bits)
//  20  0
//  72  body: the rollback buffer
//
// The file shares its magic with the snapshot stream (versions 6 to 9),
// and its version comes after theirs; a bare stream names neither its image
// nor its place in the game and is not loaded from a file.
//
// A file is loaded only once every part of it has been checked: the header,
// its version and sizes, the checksum, the image it was made from (another
// image's state is refused, even on the same board), the snapshot's own
// header and version, its size against the snapshot this console writes
// (another board, another build's layout or a cut file differ), the
// residue's tags and the positions it holds. A refused file leaves the
// running game as it was and comes with a one-line reason.
//
// Save states of the form this program wrote before ("BWSS", the same
// rollback buffer and place behind a header of their own, naming no image)
// are still read: the legacy reader checks its header and checksum and
// hands the contents over as a file of this form, naming the running image.
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameDriverPlace;

inline constexpr uint32_t kSnapshotFileVersion = 10;
inline constexpr size_t kSnapshotFileHeaderSize = 72;
inline constexpr size_t kSnapshotDigestSize = 32;
// Larger files are refused before they are read.
inline constexpr size_t kSnapshotFileMaxSize = 4u << 20;
// The older save states: "BWSS", version 1, a 40-byte header.
inline constexpr size_t kLegacySaveStateHeaderSize = 40;

// ---- The file (snapshot_file.cpp) ----

// The running image's digest as files carry it: the payload RtlSaveOwner
// names, zeros when it names none.
void snapshot_file_image_digest(uint8_t out[kSnapshotDigestSize]);

// A file of a rollback buffer and the frame driver's place, naming the
// running image, in a buffer allocated with malloc (the caller frees it).
// Null when the buffer is empty or larger than a file may be.
uint8_t *snapshot_file_wrap(const uint8_t *rollback, size_t size, const FrameDriverPlace &place, size_t *file_size);
// The machine as a file; null when there is no console or the snapshot
// fails.
uint8_t *snapshot_file_capture(size_t *size);

// Null when the bytes are a file this console can load; otherwise the
// reason, a short text without a line break.
const char *snapshot_file_check(const uint8_t *bytes, size_t size);
// Checks the bytes and puts the machine where they say. False with the
// reason (and the machine as it was) when they are refused or the load
// fails.
bool snapshot_file_apply(const uint8_t *bytes, size_t size, const char **reason);

// The contents of an older save state as a file of the current form (the
// caller frees it); null with the reason when its own header, sizes or
// checksum are wrong.
uint8_t *snapshot_file_from_legacy(const uint8_t *bytes, size_t size, size_t *file_size, const char **reason);
// Either form: an older save state through the legacy reader, anything
// else as a file. *legacy (when given) tells which it was.
bool snapshot_file_load(const uint8_t *bytes, size_t size, const char **reason, bool *legacy);

// The reason the last RtlSaveSnapshot or RtlLoadSnapshot failed (one line,
// without the path), or null after a success.
const char *RtlSnapshotFileError();
// No failure to tell of (the messages are host-side; no snapshot holds them).
void snapshot_file_reset();

// ---- The checksum (snapshot_crc.cpp) ----

// IEEE CRC-32 (the files' checksum).
uint32_t snapshot_crc32(const uint8_t *bytes, size_t size);
