// A mod manager for the mod pages' tests: packages, features, their options,
// resources and issues held in vectors behind a KorvexLauncherCModHost
// table, every changing call logged, and failures chosen by the test.
// Slots a test clears in `table` are "not offered". Also the record of
// addresses handed to SDL_OpenURL (wrapped in extra.cmake: no test opens a
// browser).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/model/launcher_mod_host.h"

namespace modtest {

struct FakeModHost {
  FakeModHost();
  FakeModHost(const FakeModHost &) = delete;
  FakeModHost &operator=(const FakeModHost &) = delete;

  KorvexLauncherCModHost table;

  std::vector<KorvexLauncherCModPackage> packages;
  std::vector<std::vector<KorvexLauncherCModOption>> package_options;  // by package index
  std::map<std::string, std::vector<KorvexLauncherCModChoice>> choices;  // by option id
  std::vector<KorvexLauncherCModVersion> versions;  // of every package
  std::vector<KorvexLauncherCModFeature> features;
  std::vector<std::vector<KorvexLauncherCModOption>> feature_options;  // by feature index
  std::vector<std::vector<KorvexLauncherCModResource>> resources;      // by feature index
  std::vector<std::vector<KorvexLauncherCModIssue>> validations;       // by feature index
  std::vector<KorvexLauncherCModIssue> load_failures;

  std::set<int> failing_packages;       // get_package fails for these indices
  std::set<int> failing_features;       // get_feature fails for these indices
  std::set<int> failing_load_failures;  // get_load_failure fails for these indices
  int fail_enable_call = -1;            // set_feature_enabled's nth call (0-based) fails
  bool fail_changes = false;            // every other changing call fails
  bool prepare_ok = true;
  std::string last_error;

  int enable_calls = 0;
  std::vector<std::string> log;  // "enable <pkg>/<feature> <0|1>", "option <id>=<value>", ...

  // Adds a package or feature and returns its index.
  int add_package(const char *id, const char *name, const char *version);
  int add_feature(const char *package_id, const char *id, const char *title, const char *group = "");
};

KorvexLauncherCModOption int_option(const char *id, const char *label, const char *value, int64_t min, int64_t max,
                                    int64_t step);
KorvexLauncherCModOption option_of(int32_t kind, const char *id, const char *label, const char *value,
                                   const char *group = "");
KorvexLauncherCModIssue issue_of(const char *message, const char *subject = "", int32_t severity = 2);

// Addresses the launcher handed to SDL_OpenURL since the last clear.
extern std::vector<std::string> g_opened_urls;

}  // namespace modtest
