// Battery-save files and save paths: the save root directory, the names of
// the battery-save file, its backup and the numbered snapshot slot files,
// and the battery RAM's read, write and migration from the legacy name.
#pragma once
#include <cstddef>

// The save root ("saves" unless set).
const char *RtlSaveRoot();
// Empty or null restores "saves"; otherwise at most 95 characters, trailing
// '/' and '\' removed (the first character always stays).
void RtlSetSaveRoot(const char *root);
// Creates "saves" first when the root lies below it, then the root. Returns
// the root's creation result: 0 when made now, non-zero when it exists
// already or cannot be made.
int RtlEnsureSaveDir();
// Formatted lengths, as snprintf gives them.
int RtlSaveSlotPath(int slot, char *buffer, size_t size);
int RtlSramFilePath(char *buffer, size_t size);

// Battery RAM from "<root>/save.srm" (a missing file changes nothing).
void RtlReadSram();
// Battery RAM to "<root>/save.srm", the previous file kept as ".bak".
void RtlWriteSram();
// Copies "saves/<name>.srm" to "saves/save.srm" when only the former exists.
void RtlMigrateLegacySram(const char *game_name);
