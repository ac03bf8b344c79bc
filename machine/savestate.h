// Save-state files: the whole machine between two frames, kept in the save
// folder beside the battery save and loaded back later, in this run or
// another one.
//
// A file holds a rollback buffer (the snapshot, the game's rollback data
// and the scheduler residue) and the frame driver's place, behind a header
// of its own (little-endian):
//
//   0  "BWSS"                 16  CRC-32 of the body
//   4  format version (1)     20  main line's resume address (24 bits)
//   8  header size (40)       24  main line parked (0 or 1)
//  12  body size              28  0
//                             32  frame start clock (64 bits)
//  40  body: the rollback buffer
//
// A file is loaded only once every part of it has been checked: the header,
// its version and sizes, the checksum, the snapshot's own header and
// version, its size against the snapshot this console writes (another
// board, another build's layout or a cut file differ), the residue's tags
// and the positions it holds. A refused file leaves the running game as it
// was and comes with a one-line reason.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kSaveStateVersion = 1;
inline constexpr size_t kSaveStateHeaderSize = 40;
// Larger files are refused before they are read.
inline constexpr size_t kSaveStateMaxFileSize = 4u << 20;

// The machine as save-state bytes, in a buffer allocated with malloc (the
// caller frees it). Null when there is no console or the snapshot fails.
uint8_t *savestate_capture(size_t *size);

// Null when the bytes are a save state this console can load; otherwise the
// reason, a short text without a line break.
const char *savestate_check(const uint8_t *bytes, size_t size);

// Checks the bytes and puts the machine where they say. False with the
// reason (and the machine as it was) when they are refused or the load
// fails.
bool savestate_apply(const uint8_t *bytes, size_t size, const char **reason);

// The machine to path, through a temporary file that replaces the old one
// only once it is whole on the disk (a failed write keeps the old file).
// False with the reason (the system's text for the error, valid until the
// next call).
bool savestate_write_file(const char *path, const char **reason);

// Reads path (a regular file of at most kSaveStateMaxFileSize bytes) and
// applies it. False with the reason; a missing file's reason is "empty
// slot".
bool savestate_read_file(const char *path, const char **reason);

// IEEE CRC-32 (the checksum of the body).
uint32_t savestate_crc32(const uint8_t *bytes, size_t size);
