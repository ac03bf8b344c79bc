// The table through which an embedding host's mod manager shows its mod
// packages and their features to the launcher, and the fixed-size records
// it fills. The launcher only lists, shows and edits what the table
// reports; it zero-fills every output record before a query and keeps no
// copies between frames. A null slot means the operation is not offered.
// Every function slot gets user_data first; "ok" results are non-zero on
// success. Texts are NUL-terminated UTF-8 in fixed fields. The layouts are
// shared with the host: do not reorder.
#pragma once
#include <cstddef>
#include <cstdint>

struct LauncherModel;

struct KorvexLauncherCModAuthorLink {
  char name[64];  // a word of the author text
  char url[256];
};

struct KorvexLauncherCModPackage {
  char id[96];
  char version[32];
  char name[128];
  char author[96];
  KorvexLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[512];
  char license[64];
  char source_label[128];
  char source_url[256];
  char notice[256];
  int32_t enabled;
  int32_t option_count;
  int32_t removable;
  int32_t has_notice;
};

enum : int32_t { kModStageExperimental = 1, kModStageDeveloper = 2 };

struct KorvexLauncherCModFeature {
  char id[96];  // first: the host is handed the record as the feature
  char package_id[96];
  char package_version[32];
  char package_name[128];
  char title[128];
  char author[96];
  KorvexLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char group[96];
  char notice[256];
  int32_t enabled;
  int32_t option_count;
  int32_t has_notice;
  int32_t has_camera_controls;
  int32_t hidden;
  int32_t stage;  // kModStage*, anything else: none
};

enum : int32_t { kModOptionBool = 0, kModOptionChoice = 1, kModOptionText = 3 };  // other kinds: integer

struct KorvexLauncherCModOption {
  char id[96];
  char label[128];
  char tooltip[512];
  char group[96];
  char value[128];  // booleans "true"/"false"
  char host_reserved[128];
  int32_t kind;
  int32_t host_reserved2;
  int64_t minimum;
  int64_t maximum;
  int64_t step;
  int32_t choice_count;
  int32_t read_only;
};

struct KorvexLauncherCModChoice {
  char value[128];
  char label[128];
};

struct KorvexLauncherCModVersion {
  char version[32];
  int32_t is_current;
  int32_t host_reserved;
};

struct KorvexLauncherCModResource {
  char id[96];
  char label[128];
  char description[512];
  char current_path[1024];
  char status[256];
  char patterns[128];  // comma-separated, such as "*.bin,*.rom"
  char filter_desc[128];
  int32_t required;
  int32_t verified;
  char kind[64];  // "directory" or "folder" ask for a folder, anything else for a file
};

struct KorvexLauncherCModIssue {
  int32_t severity;  // 2 warns
  char subject[192];
  char message[512];
  char also_a[96];
  char also_b[96];
};

struct KorvexLauncherCModHost {
  void *user_data;
  int32_t (*package_count)(void *user_data);
  int32_t (*get_package)(void *user_data, int32_t index, KorvexLauncherCModPackage *out);
  int32_t (*get_option)(void *user_data, const KorvexLauncherCModPackage *package, int32_t index,
                        KorvexLauncherCModOption *out);
  int32_t (*get_option_choice)(void *user_data, const KorvexLauncherCModPackage *package,
                               const KorvexLauncherCModOption *option, int32_t index, KorvexLauncherCModChoice *out);
  int32_t (*version_count)(void *user_data, const KorvexLauncherCModPackage *package);
  int32_t (*get_version)(void *user_data, const KorvexLauncherCModPackage *package, int32_t index,
                         KorvexLauncherCModVersion *out);
  int32_t (*install_package)(void *user_data, const char *path);
  int32_t (*remove_package)(void *user_data, const KorvexLauncherCModPackage *package, const char *version);
  int32_t (*set_package_enabled)(void *user_data, const KorvexLauncherCModPackage *package, int32_t enabled);
  int32_t (*select_version)(void *user_data, const KorvexLauncherCModPackage *package,
                            const KorvexLauncherCModVersion *version);
  int32_t (*set_option)(void *user_data, const KorvexLauncherCModPackage *package,
                        const KorvexLauncherCModOption *option, const char *value);
  int32_t (*prepare_launch)(void *user_data, const char *rom_path);  // non-zero lets Play go ahead
  const char *(*last_error)(void *user_data);                       // may be null or empty
  int32_t (*feature_count)(void *user_data);
  int32_t (*get_feature)(void *user_data, int32_t index, KorvexLauncherCModFeature *out);
  int32_t (*get_feature_option)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature,
                                int32_t index, KorvexLauncherCModOption *out);
  int32_t (*get_feature_option_choice)(void *user_data, const char *package_id,
                                       const KorvexLauncherCModFeature *feature, const char *option_id, int32_t index,
                                       KorvexLauncherCModChoice *out);
  int32_t (*set_feature_enabled)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature,
                                 int32_t enabled);
  int32_t (*set_feature_option)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature,
                                const char *option_id, const char *value);
  int32_t (*validation_count)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature);
  int32_t (*get_validation)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature,
                            int32_t index, KorvexLauncherCModIssue *out);
  const char *package_extension;  // with its dot; ".quorrel" when null or empty
  const char *package_filter;     // the file dialog's description of packages
  int32_t (*prepare_netplay_launch)(void *user_data, const char *rom_path);  // zero blocks the match start
  int32_t (*resource_count)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature);
  int32_t (*get_resource)(void *user_data, const char *package_id, const KorvexLauncherCModFeature *feature,
                          int32_t index, KorvexLauncherCModResource *out);
  int32_t (*set_resource_path)(void *user_data, const char *package_id, const char *feature_id,
                               const char *resource_id, const char *path);  // an empty path clears
  int32_t (*load_failure_count)(void *user_data);
  int32_t (*get_load_failure)(void *user_data, int32_t index, KorvexLauncherCModIssue *out);
  int32_t released_build;  // in a pointer-sized slot; non-zero hides hidden features
};

static_assert(sizeof(KorvexLauncherCModAuthorLink) == 320);
static_assert(sizeof(KorvexLauncherCModPackage) == 4148);
static_assert(offsetof(KorvexLauncherCModPackage, author_link_count) == 2912);
static_assert(offsetof(KorvexLauncherCModPackage, enabled) == 4132);
static_assert(sizeof(KorvexLauncherCModFeature) == 4412);
static_assert(offsetof(KorvexLauncherCModFeature, group) == 4036);
static_assert(offsetof(KorvexLauncherCModFeature, stage) == 4408);
static_assert(sizeof(KorvexLauncherCModOption) == 1128);
static_assert(offsetof(KorvexLauncherCModOption, kind) == 1088);
static_assert(offsetof(KorvexLauncherCModOption, minimum) == 1096);
static_assert(offsetof(KorvexLauncherCModOption, choice_count) == 1120);
static_assert(sizeof(KorvexLauncherCModChoice) == 256);
static_assert(sizeof(KorvexLauncherCModVersion) == 40);
static_assert(sizeof(KorvexLauncherCModResource) == 2344);
static_assert(offsetof(KorvexLauncherCModResource, kind) == 2280);
static_assert(sizeof(KorvexLauncherCModIssue) == 900);
static_assert(offsetof(KorvexLauncherCModIssue, message) == 196);
static_assert(sizeof(KorvexLauncherCModHost) == 31 * sizeof(void *));
static_assert(offsetof(KorvexLauncherCModHost, released_build) == 30 * sizeof(void *));

// The host's package file extension (".quorrel" when it names none) and the
// file dialog's description of it.
const char *launcher_mod_package_extension(const KorvexLauncherCModHost *host);
const char *launcher_mod_package_filter(const KorvexLauncherCModHost *host);

// Writes the text of the last failed or missing host operation into the
// model's mod_status: the host's last_error when it gives a non-empty
// text, else "The mod operation failed.".
void launcher_mod_report_error(LauncherModel *model);
// Writes a result line into mod_status (255 characters at most).
void launcher_mod_set_status(LauncherModel *model, const char *text);

// The mod host's check before play: true when there is no mod host or it
// offers no prepare_launch, else the host's answer for the effective ROM
// path; a refusal is reported in mod_status.
bool launcher_mod_prepare_launch(LauncherModel *model);
// The same for a netplay match start: the host's prepare_netplay_launch for
// the selected ROM; true when it is not offered.
bool launcher_mod_prepare_netplay_launch(LauncherModel *model);
