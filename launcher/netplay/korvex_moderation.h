// The player's own list of ignored (chat hidden) and blocked (hidden
// everywhere, and kept out of matchmaking) players, keyed by the lobby
// server's opaque account ids. Kept in memory for the process, loaded once
// from moderation.ini when the launcher's frame loop starts and written back
// after every change. Main thread only.
#pragma once
#include <cstddef>

inline constexpr int kModerationMaxEntries = 512;
inline constexpr int kModerationIgnored = 1;
inline constexpr int kModerationBlocked = 2;

struct ModerationEntry {
  char id[40];     // non-empty, at most 39 characters
  char label[64];  // the name last seen; only a label
  int level;       // 1 ignored, 2 blocked
};

// Empties the list, fixes the file as "<folder>/moderation.ini" ("." when
// the folder is null or empty) and reads it when it opens.
void korvex_moderation_load(const char *folder);
// Empties the list and forgets the file: the state the process starts with.
void korvex_moderation_reset();
// 0 on success; -1 before any load or when the file cannot be written.
int korvex_moderation_save();
// Level 0 removes the entry; other levels add it or change it in place.
void korvex_moderation_set(const char *account_id, const char *label, int level);
int korvex_moderation_count();
int korvex_moderation_get(int index, char *id, size_t id_size, char *label, size_t label_size, int *level);
int korvex_moderation_level(const char *account_id);
int korvex_moderation_is_ignored(const char *account_id);  // level != 0
int korvex_moderation_is_blocked(const char *account_id);  // level == 2
// The blocked ids joined by ";": returns the whole list's length; the
// buffer receives the longest prefix of whole ids that fits.
size_t korvex_moderation_blocked_list(char *buffer, size_t size);
