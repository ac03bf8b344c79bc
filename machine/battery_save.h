// Battery-save files and save paths: the save root directory, the names of
// the battery-save file, its backup and the numbered snapshot slot files,
// and the battery RAM's read, write and migration from the legacy name.
#pragma once
#include <cstddef>

// Back to the start of the process: the root "saves", no owner named, the
// keeper stopped without a write. (The session reset leaves all of this:
// the host sets it for the process.)
void battery_save_reset();
// The save root ("saves" unless set).
const char *RtlSaveRoot();
// Empty or null restores "saves"; otherwise at most 95 characters, trailing
// '/' and '\' removed (the first character always stays).
void RtlSetSaveRoot(const char *root);
// Creates "saves" first when the root lies below it, then the root. Returns
// the root's creation result: 0 when made now, non-zero when it exists
// already or cannot be made.
int RtlEnsureSaveDir();
// Formatted lengths, as snprintf gives them. The slot file of a payload
// that keeps its battery save under a name of its own (below) carries the
// same mark: "<root>/<prefix><slot>-<first 16 digits>.sav".
int RtlSaveSlotPath(int slot, char *buffer, size_t size);
int RtlSramFilePath(char *buffer, size_t size);

// Whose records the battery save and the slot files hold: game start names
// the payload it plays (its SHA-256, 64 lower-case hexadecimal digits) once
// the save root is set. The payload that writes "<root>/save.srm" or a slot
// file of the plain names is named in "<root>/save.srm.sha256", and files
// that another payload wrote there are never overwritten: this payload's
// records then live in "<root>/save-<first 16 digits>.srm" (said once on
// standard error) and its slots in names with the same mark, which
// RtlSramFilePath and RtlSaveSlotPath give from then on. Without that file
// the plain names are taken over by the first named payload that writes
// one. Null, or anything but 64 such digits, names nobody: the plain names,
// no owner file.
void RtlSetSramOwner(const char *sha256_hex);
// The payload named (64 digits), or "" when nobody is.
const char *RtlSaveOwner();
// Before a slot file is written: names the payload in the owner file when
// it keeps the plain names and the file does not name it yet. False when
// that file cannot be written.
bool RtlClaimSaveNames();

// Battery RAM from the battery-save file (RtlSramFilePath; a missing file
// changes nothing). When that file is missing or shorter than the battery
// RAM while its ".bak" is whole, the backup is loaded instead, with one
// line saying so.
void RtlReadSram();
// Battery RAM to the battery-save file, the previous file kept as ".bak". The
// new contents go to a temporary file that is flushed to the disk before it
// replaces the file, so a failed write keeps both old files as they were.
// A file shorter than the battery RAM never replaces a whole backup.
// False (and "Unable to write <path>" on standard error) when it fails.
bool RtlWriteSram();
// Copies "saves/<name>.srm" (which names no cartridge image) to
// "saves/save.srm" when only the former exists and the save root is
// "saves", with one line on standard error. save.srm then belongs to the
// payload named (RtlSetSramOwner), which the owner file says from then on;
// while the owner file names another payload, nothing is copied and one
// line says so (the legacy file may be that one's).
void RtlMigrateLegacySram(const char *game_name);

// Keeping the battery RAM on disk while the game runs. Start (at game start,
// before the first frame) loads the file and takes the RAM as stored;
// RtlSramKeeperFrame, called between frames, compares the RAM with what was
// last stored once every 60 calls and writes it when it differs; Stop (at a
// normal exit) writes it when it differs and ends the keeping. Nothing
// happens before Start or after Stop. A write that fails is tried again at
// the next comparison; its "Unable to write" line comes once per run of
// failures.
void RtlSramKeeperStart();
void RtlSramKeeperFrame();
void RtlSramKeeperStop();
// The frames between two comparisons.
constexpr int kSramCheckInterval = 60;
