// Small records the launcher model shares with the code around it: the
// host's inspection results, one connected controller, the toolchain pin,
// the views and actions and the model's fixed sizes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_host_descriptor.h"

// The toolchain release a host pins for its setup wizard: the version, the
// SHA-256 of its archive (64 hexadecimal digits) and, for automatic
// download, a fetch callback that only downloads that version's archive.
// Without a pin (or with a malformed digest) no toolchain is installed.
struct LauncherToolchainPin {
  const char *version;
  const char *sha256_hex;
  int (*fetch)(const char *version, char out_archive[512], char error[256], LauncherPrepProgressFn progress,
               void *job);
};

// Host inspection records.
struct MemcardInspection {
  int32_t formatted;
  uint8_t reserved[4];
  uint8_t used[15];  // data blocks 1-15, non-zero = in use
  uint8_t reserved2;
};
static_assert(sizeof(MemcardInspection) == 24);

struct BiosInspection {
  int32_t usable;
  int32_t second_flag;
  char message[160];
  int32_t needs_regeneration;
};
static_assert(sizeof(BiosInspection) == 172);

// The host's description of a transfer-pak cartridge: title from byte 4,
// save description from byte 100, cartridge id from byte 132, colour (1-4)
// at byte 148.
struct TpakInspection {
  uint8_t head[4];
  char title[96];
  char save_desc[32];
  char cart_id[16];
  int32_t colour;
};
static_assert(sizeof(TpakInspection) == 152 && offsetof(TpakInspection, colour) == 148);

// The host's disc identification result (272 bytes).
struct DiscIdentity {
  char serial[16];
  char region[8];
  int32_t accepted;
  int32_t status;  // 0 not identified, 1 identified and usable, 3 rejected
  int32_t status2;
  int32_t netplay_word;
  char title[65];
  char detail[160];
  uint8_t reserved[3];
  int32_t trailing;
};
static_assert(sizeof(DiscIdentity) == 272);
static_assert(offsetof(DiscIdentity, title) == 40 && offsetof(DiscIdentity, detail) == 105);

// One connected game controller as the launcher's input layer lists it on
// every frame (at most 8, zero-filled first).
struct ConnectedPad {
  int32_t instance_id;  // SDL joystick instance id, stable while connected
  char name[64];        // "Gamepad" when SDL gives none
  char guid[40];        // SDL's GUID text (32 hex digits), empty when none
  int32_t has_gyro;     // 1 when a gyroscope sample was read by this poll
  float gyro_rate;      // third component of that sample, radians per second
};
using LauncherPadInfo = ConnectedPad;

inline constexpr int kLauncherMaxDiscs = 8;
inline constexpr int kLauncherHotkeys = 18;
inline constexpr int kLauncherCameraKeys = 12;
inline constexpr int kLauncherLabelSize = 32;

enum LauncherView : int32_t {
  kViewDashboard = 0,
  kViewSettings = 1,
  kViewController = 2,
  kViewNetplay = 3,
  kViewMods = 4,
  kViewAssistTools = 5,
  kViewCredits = 6,
  kViewLobby = 7,
  kViewNetplayMode = 8,
  kViewSignIn = 9,
};

enum LauncherAction : int32_t { kActionNone = 0, kActionPlay = 1, kActionQuit = 2, kActionRelaunch = 3 };

