// The launcher's own rows of the settings file: one constant table ties
// each row to a HostSettings field, a section and key, a value type, a range
// and an optional host capability. Loading fills the rows from the file;
// saving writes back only the rows that changed since a snapshot. Both work
// only for a host whose console is "SUPER NINTENDO".
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_host_descriptor.h"
#include "services/host_settings.h"

enum SettingType : int32_t {
  SETTING_INT = 0,
  SETTING_BOOL = 1,
  SETTING_STRING = 2,
  SETTING_OUTPUT_METHOD = 3,
  SETTING_VSYNC = 4,
  SETTING_DISPLAY_ASPECT = 5,
};

struct SettingSpec {
  const char *section;
  const char *key;
  size_t field;  // offset in HostSettings
  size_t size;   // field size; the capacity for strings
  int64_t gate;  // offset of the capability flag in LauncherHostDescriptor, -1 always used
  SettingType type;
  int32_t min, max;
};

inline constexpr int kSettingsCount = 26;
extern const SettingSpec kSettings[kSettingsCount];

// Reads the file once (launcher_ini_open: a regular file of at most 1 MiB).
void launcher_settings_load(HostSettings *settings, const LauncherHostDescriptor *d);
// Sets every changed row in one reading of the file and writes it back
// once. False when the changes could not be stored (launcher_ini_commit
// has said so); true also when nothing was to be written.
bool launcher_settings_save(const HostSettings *current, const HostSettings *snapshot, const LauncherHostDescriptor *d);
int launcher_settings_supported(const LauncherHostDescriptor *d);
// The settings file: the descriptor's path when set, else "config.ini".
const char *launcher_settings_path(const LauncherHostDescriptor *d);
