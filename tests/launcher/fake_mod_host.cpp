/*
 * Plays the mod manager's side of a C callback table from vectors that a test fills and inspects.
 * The constructor points the table's user_data at the object, and each callback turns that pointer
 * back into the FakeModHost it reads or edits. Data that belongs to a package or feature sits in
 * parallel vectors, so a lookup first turns ids into an index and then copies one element out.
 * Getters return 1 with the copy, or 0 for a missing or deliberately failing entry. Calls that
 * change something are logged before their outcome is decided, so a test sees refused attempts
 * too.
 */
#include "tests/launcher/fake_mod_host.h"

#include <cstring>

namespace modtest {

// A global that outlives any one FakeModHost, so a test that counts addresses has to clear it
// first.
std::vector<std::string> g_opened_urls;

namespace {

FakeModHost &self(void *u) { return *static_cast<FakeModHost *>(u); }

// Fills a fixed char field, cutting at N - 1 bytes so the terminator fits: "abcdef" into char[4]
// copies 3 bytes and puts the zero at dst[3], giving "abc". A null src gives an empty string.
template <size_t N>
void put(char (&dst)[N], const char *src) {
  const size_t n = src ? strnlen(src, N - 1) : 0;
  memcpy(dst, src, n);
  dst[n] = 0;
}

// The first match wins, so a later package with a duplicate id can't be reached by id. Indices
// shift when remove_package erases an entry; look the id up again instead of keeping the result.
int package_index(FakeModHost &h, const char *id) {
  for (size_t i = 0; i < h.packages.size(); i++)
    if (strcmp(h.packages[i].id, id) == 0) return (int)i;
  return -1;
}

// Both ids must match, because two packages may each have a feature with the same id.
int feature_index(FakeModHost &h, const char *package_id, const char *feature_id) {
  for (size_t i = 0; i < h.features.size(); i++)
    if (strcmp(h.features[i].package_id, package_id) == 0 && strcmp(h.features[i].id, feature_id) == 0) return (int)i;
  return -1;
}

// Bounds-checked copy behind the getters. On 0 the caller's out is left untouched.
template <typename T>
int32_t copy_at(const std::vector<T> &v, int32_t index, T *out) {
  if (index < 0 || (size_t)index >= v.size()) return 0;
  *out = v[(size_t)index];
  return 1;
}

// The line is logged even when fail_changes refuses the call. Callers test the result before they
// edit any vector, so a refused change leaves the data as it was.
int32_t change(FakeModHost &h, const std::string &line) {
  h.log.push_back(line);
  return h.fail_changes ? 0 : 1;
}

int32_t package_count(void *u) { return (int32_t)self(u).packages.size(); }

int32_t get_package(void *u, int32_t index, KorvexLauncherCModPackage *out) {
  FakeModHost &h = self(u);
  // package_count still counts a failing index. With three packages and index 1 failing, the count
  // is 3 while only 0 and 2 can be read.
  if (h.failing_packages.count(index)) return 0;
  return copy_at(h.packages, index, out);
}

int32_t get_option(void *u, const KorvexLauncherCModPackage *p, int32_t index, KorvexLauncherCModOption *out) {
  FakeModHost &h = self(u);
  const int i = package_index(h, p->id);
  // A test may push straight into packages without add_package, which leaves package_options
  // shorter; such a package simply has no options.
  if (i < 0 || (size_t)i >= h.package_options.size()) return 0;
  return copy_at(h.package_options[(size_t)i], index, out);
}

int32_t choice_at(FakeModHost &h, const char *option_id, int32_t index, KorvexLauncherCModChoice *out) {
  auto it = h.choices.find(option_id);
  return it == h.choices.end() ? 0 : copy_at(it->second, index, out);
}

// Choices are keyed by option id alone and the package is ignored, so options that share an id in
// two packages also share their choices.
int32_t get_option_choice(void *u, const KorvexLauncherCModPackage *, const KorvexLauncherCModOption *o, int32_t index,
                          KorvexLauncherCModChoice *out) {
  return choice_at(self(u), o->id, index, out);
}

int32_t version_count(void *u, const KorvexLauncherCModPackage *) { return (int32_t)self(u).versions.size(); }

int32_t get_version(void *u, const KorvexLauncherCModPackage *, int32_t index, KorvexLauncherCModVersion *out) {
  return copy_at(self(u).versions, index, out);
}

// Only logs. A test that expects the package to appear afterwards has to call add_package itself.
int32_t install_package(void *u, const char *path) { return change(self(u), std::string("install ") + path); }

// The version goes into the log only; the whole package entry is erased whichever version is
// named. An unknown id is still logged and still succeeds.
int32_t remove_package(void *u, const KorvexLauncherCModPackage *p, const char *version) {
  FakeModHost &h = self(u);
  const int32_t ok = change(h, std::string("remove ") + p->id + " " + version);
  const int i = package_index(h, p->id);
  if (ok && i >= 0) h.packages.erase(h.packages.begin() + i);
  return ok;
}

// Logs the value as passed but leaves the stored package alone, so get_package keeps returning
// what the test set up.
int32_t set_package_enabled(void *u, const KorvexLauncherCModPackage *p, int32_t on) {
  return change(self(u), std::string("package ") + p->id + " " + std::to_string(on));
}

int32_t select_version(void *u, const KorvexLauncherCModPackage *p, const KorvexLauncherCModVersion *v) {
  return change(self(u), std::string("version ") + p->id + " " + v->version);
}

int32_t set_option(void *u, const KorvexLauncherCModPackage *p, const KorvexLauncherCModOption *o, const char *value) {
  FakeModHost &h = self(u);
  const int32_t ok = change(h, std::string("option ") + o->id + "=" + value);
  const int i = package_index(h, p->id);
  // Writing the value back lets a later get_option return it, cut to the field's size by put. The
  // log line keeps the full value and names no package, as in "option speed=3".
  if (ok && i >= 0 && (size_t)i < h.package_options.size())
    for (KorvexLauncherCModOption &own : h.package_options[(size_t)i])
      if (strcmp(own.id, o->id) == 0) put(own.value, value);
  return ok;
}

// Bypasses change, so prepare_ok alone decides the result and fail_changes has no effect here.
int32_t prepare_launch(void *u, const char *rom_path) {
  FakeModHost &h = self(u);
  h.log.push_back(std::string("prepare ") + rom_path);
  return h.prepare_ok ? 1 : 0;
}

// The pointer refers to the string inside the host and stays good only until a test assigns
// last_error again.
const char *last_error_of(void *u) { return self(u).last_error.c_str(); }

int32_t feature_count(void *u) { return (int32_t)self(u).features.size(); }

int32_t get_feature(void *u, int32_t index, KorvexLauncherCModFeature *out) {
  FakeModHost &h = self(u);
  if (h.failing_features.count(index)) return 0;
  return copy_at(h.features, index, out);
}

// Shared lookup for the vectors indexed by feature. An unknown feature, or one beyond the end of
// the table, reads as having no entries.
template <typename T>
int32_t per_feature(FakeModHost &h, const std::vector<std::vector<T>> &table, const char *package_id,
                    const KorvexLauncherCModFeature *f, int32_t index, T *out) {
  const int i = feature_index(h, package_id, f->id);
  if (i < 0 || (size_t)i >= table.size()) return 0;
  return copy_at(table[(size_t)i], index, out);
}

int32_t get_feature_option(void *u, const char *package_id, const KorvexLauncherCModFeature *f, int32_t index,
                           KorvexLauncherCModOption *out) {
  FakeModHost &h = self(u);
  return per_feature(h, h.feature_options, package_id, f, index, out);
}

int32_t get_feature_option_choice(void *u, const char *, const KorvexLauncherCModFeature *, const char *option_id,
                                  int32_t index, KorvexLauncherCModChoice *out) {
  return choice_at(self(u), option_id, index, out);
}

int32_t set_feature_enabled(void *u, const char *package_id, const KorvexLauncherCModFeature *f, int32_t on) {
  FakeModHost &h = self(u);
  h.log.push_back(std::string("enable ") + package_id + "/" + f->id + " " + std::to_string(on));
  // The old counter value is compared, so calls count from 0: with fail_enable_call at 1 the first
  // call passes, the second fails and the third passes. The default -1 never matches a counter
  // that starts at 0. The increment stands on the left of the || so that calls refused by
  // fail_changes are counted as well.
  if (h.enable_calls++ == h.fail_enable_call || h.fail_changes) return 0;
  const int i = feature_index(h, package_id, f->id);
  if (i >= 0) h.features[(size_t)i].enabled = on;
  return 1;
}

// Only logs; feature_options keeps its values, unlike set_option, which updates the stored option.
int32_t set_feature_option(void *u, const char *package_id, const KorvexLauncherCModFeature *f, const char *option_id,
                           const char *value) {
  return change(self(u), std::string("feature option ") + package_id + "/" + f->id + " " + option_id + "=" + value);
}

int32_t validation_count(void *u, const char *package_id, const KorvexLauncherCModFeature *f) {
  FakeModHost &h = self(u);
  const int i = feature_index(h, package_id, f->id);
  // The same bounds rule as per_feature, so the count is 0 exactly where get_validation would find
  // no list.
  return i >= 0 && (size_t)i < h.validations.size() ? (int32_t)h.validations[(size_t)i].size() : 0;
}

int32_t get_validation(void *u, const char *package_id, const KorvexLauncherCModFeature *f, int32_t index,
                       KorvexLauncherCModIssue *out) {
  FakeModHost &h = self(u);
  return per_feature(h, h.validations, package_id, f, index, out);
}

// The opposite of prepare_launch: fail_changes decides the result and prepare_ok plays no part.
int32_t prepare_netplay_launch(void *u, const char *rom_path) {
  return change(self(u), std::string("prepare netplay ") + rom_path);
}

int32_t resource_count(void *u, const char *package_id, const KorvexLauncherCModFeature *f) {
  FakeModHost &h = self(u);
  const int i = feature_index(h, package_id, f->id);
  return i >= 0 && (size_t)i < h.resources.size() ? (int32_t)h.resources[(size_t)i].size() : 0;
}

int32_t get_resource(void *u, const char *package_id, const KorvexLauncherCModFeature *f, int32_t index,
                     KorvexLauncherCModResource *out) {
  FakeModHost &h = self(u);
  return per_feature(h, h.resources, package_id, f, index, out);
}

int32_t set_resource_path(void *u, const char *package_id, const char *feature_id, const char *resource_id,
                          const char *path) {
  FakeModHost &h = self(u);
  const int32_t ok =
      change(h, std::string("resource ") + package_id + "/" + feature_id + " " + resource_id + "=" + path);
  const int i = feature_index(h, package_id, feature_id);
  // The stored path is updated only on success, so get_resource then returns the new path and a
  // refused call leaves the old one.
  if (ok && i >= 0 && (size_t)i < h.resources.size())
    for (KorvexLauncherCModResource &r : h.resources[(size_t)i])
      if (strcmp(r.id, resource_id) == 0) put(r.current_path, path);
  return ok;
}

int32_t load_failure_count(void *u) { return (int32_t)self(u).load_failures.size(); }

int32_t get_load_failure(void *u, int32_t index, KorvexLauncherCModIssue *out) {
  FakeModHost &h = self(u);
  if (h.failing_load_failures.count(index)) return 0;
  return copy_at(h.load_failures, index, out);
}

}  // namespace

FakeModHost::FakeModHost() {
  // Zeroing first leaves any slot not assigned below null, which the launcher reads as not
  // offered.
  memset(&table, 0, sizeof(table));
  // Ties the table to this object's address, which is why the class can't be copied: a copied
  // table would still point at the first host. The host must outlive every user of the table.
  table.user_data = this;
  table.package_count = package_count;
  table.get_package = get_package;
  table.get_option = get_option;
  table.get_option_choice = get_option_choice;
  table.version_count = version_count;
  table.get_version = get_version;
  table.install_package = install_package;
  table.remove_package = remove_package;
  table.set_package_enabled = set_package_enabled;
  table.select_version = select_version;
  table.set_option = set_option;
  table.prepare_launch = prepare_launch;
  table.last_error = last_error_of;
  table.feature_count = feature_count;
  table.get_feature = get_feature;
  table.get_feature_option = get_feature_option;
  table.get_feature_option_choice = get_feature_option_choice;
  table.set_feature_enabled = set_feature_enabled;
  table.set_feature_option = set_feature_option;
  table.validation_count = validation_count;
  table.get_validation = get_validation;
  table.prepare_netplay_launch = prepare_netplay_launch;
  table.resource_count = resource_count;
  table.get_resource = get_resource;
  table.set_resource_path = set_resource_path;
  table.load_failure_count = load_failure_count;
  table.get_load_failure = get_load_failure;
}

int FakeModHost::add_package(const char *id, const char *name, const char *version) {
  KorvexLauncherCModPackage p;
  memset(&p, 0, sizeof(p));
  put(p.id, id);
  put(p.name, name);
  put(p.version, version);
  packages.push_back(p);
  // Keeps one option list per package, so a test can fill package_options at the returned index
  // right away.
  package_options.resize(packages.size());
  return (int)packages.size() - 1;
}

int FakeModHost::add_feature(const char *package_id, const char *id, const char *title, const char *group) {
  KorvexLauncherCModFeature f;
  memset(&f, 0, sizeof(f));
  put(f.package_id, package_id);
  put(f.id, id);
  put(f.title, title);
  put(f.group, group);
  // Name and version are copied now, so add the package before its features; otherwise both stay
  // empty, and later edits to the package don't reach the feature.
  const int p = package_index(*this, package_id);
  if (p >= 0) {
    put(f.package_name, packages[(size_t)p].name);
    put(f.package_version, packages[(size_t)p].version);
  }
  features.push_back(f);
  // All three per-feature vectors grow together, so the returned index is valid in each of them.
  feature_options.resize(features.size());
  resources.resize(features.size());
  validations.resize(features.size());
  return (int)features.size() - 1;
}

KorvexLauncherCModOption option_of(int32_t kind, const char *id, const char *label, const char *value,
                                   const char *group) {
  KorvexLauncherCModOption o;
  memset(&o, 0, sizeof(o));
  o.kind = kind;
  put(o.id, id);
  put(o.label, label);
  put(o.value, value);
  put(o.group, group);
  return o;
}

KorvexLauncherCModOption int_option(const char *id, const char *label, const char *value, int64_t min, int64_t max,
                                    int64_t step) {
  // The value stays text and isn't checked against the range, so a test can build an option whose
  // value lies outside it.
  KorvexLauncherCModOption o = option_of(2, id, label, value);
  o.minimum = min;
  o.maximum = max;
  o.step = step;
  return o;
}

KorvexLauncherCModIssue issue_of(const char *message, const char *subject, int32_t severity) {
  KorvexLauncherCModIssue i;
  memset(&i, 0, sizeof(i));
  i.severity = severity;
  put(i.message, message);
  put(i.subject, subject);
  return i;
}

}  // namespace modtest

// Every address the launcher would open goes here instead of to a browser.
extern "C" int __wrap_SDL_OpenURL(const char *url) {
  // A null address is recorded as "(null)" because a std::string can't be built from a null
  // pointer.
  modtest::g_opened_urls.push_back(url ? url : "(null)");
  // 0 is SDL's success result, so the launcher carries on as if the browser had opened.
  return 0;
}
