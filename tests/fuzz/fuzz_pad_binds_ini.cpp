// input.ini as the gamepad binding store reads it. Byte 0 picks the console
// (PlayStation, with its older-layout probe; Nintendo 64, with its D-pad
// repair range; or a three-button console with no defaults for one
// button); the rest is the file.
//
// Invariants: no crash, no read or write outside the buffers; at most 16
// pads, every remembered GUID once, dead zones 0-100, every label
// non-empty; loading twice leaves the file as the first load left it; a
// file the store rewrites reads back to the same pads, names, custom flags,
// dead zones and labels (pads without a GUID and without a name are not
// written and so not compared); the lines the rewrite keeps in front of its
// own sections come from the old file, in their order, or are the header.
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/binds/psx_pad_binds.h"

namespace {

constexpr const char *kTinyKeys[3] = {"up", "down", "fire"};
constexpr const char *kTinyDefaults[3] = {"dpup", "dpdown", nullptr};
const PadBindSpec kTiny = {kTinyKeys, kTinyDefaults, 3, 2, 25, 0, "; tiny\n", nullptr, 0};

struct Pad {
  std::string name;
  int custom = 0, deadzone = 0;
  std::vector<std::string> labels;
  bool operator==(const Pad &o) const {
    return name == o.name && custom == o.custom && deadzone == o.deadzone && labels == o.labels;
  }
};

struct State {
  std::map<std::string, Pad> pads;            // by GUID
  std::multiset<std::string> guidless_names;  // named pads without a GUID
  std::vector<std::string> mapping;           // labels of a pad nobody has
  bool operator==(const State &o) const {
    return pads == o.pads && guidless_names == o.guidless_names && mapping == o.mapping;
  }
};

std::vector<std::string> labels_of(const PadBindSpec *spec, const char *path, const char *guid) {
  std::vector<std::string> out;
  for (int b = 0; b < spec->button_count; b++) {
    char text[48];
    kui_pad_binds_label(spec, path, guid, b, text, sizeof(text));
    FUZZ_CHECK(text[0]);
    out.push_back(text);
  }
  return out;
}

State snapshot(const PadBindSpec *spec, const char *path) {
  State s;
  const int count = kui_pad_binds_known_count(spec, path);
  FUZZ_CHECK(count >= 0 && count <= KUI_PAD_MAX_PADS);
  for (int i = 0; i < count; i++) {
    char guid[40], label[64];
    FUZZ_CHECK(kui_pad_binds_known_at(spec, path, i, guid, sizeof(guid), label, sizeof(label)) == 1);
    FUZZ_CHECK(label[0]);
    if (!guid[0]) {
      if (strcmp(label, "Controller") != 0) s.guidless_names.insert(label);
      continue;
    }
    FUZZ_CHECK_MSG(!s.pads.count(guid), std::string("GUID twice: ") + guid);
    Pad &p = s.pads[guid];
    char name[64];
    kui_pad_binds_name(spec, path, guid, name, sizeof(name));
    p.name = name;
    p.custom = kui_pad_binds_name_is_custom(spec, path, guid);
    p.deadzone = kui_pad_binds_deadzone(spec, path, guid);
    FUZZ_CHECK(p.deadzone >= 0 && p.deadzone <= 100);
    p.labels = labels_of(spec, path, guid);
  }
  FUZZ_CHECK(kui_pad_binds_known_at(spec, path, count, nullptr, 0, nullptr, 0) == 0);
  s.mapping = labels_of(spec, path, "");
  return s;
}

// The first difference between two states, for the report.
std::string difference(const State &a, const State &b) {
  for (const auto &[guid, pad] : a.pads) {
    auto it = b.pads.find(guid);
    if (it == b.pads.end()) return "pad " + fuzzkit::printable(guid) + " is gone";
    const Pad &q = it->second;
    if (pad.name != q.name) return "name of " + guid + ": " + fuzzkit::printable(pad.name) + " -> " + fuzzkit::printable(q.name);
    if (pad.custom != q.custom || pad.deadzone != q.deadzone) return "flag or dead zone of " + guid;
    for (size_t i = 0; i < pad.labels.size(); i++)
      if (pad.labels[i] != q.labels[i])
        return "button " + std::to_string(i) + " of " + guid + ": " + pad.labels[i] + " -> " + q.labels[i];
  }
  if (a.pads.size() != b.pads.size()) return "pads: " + std::to_string(a.pads.size()) + " -> " + std::to_string(b.pads.size());
  if (a.guidless_names != b.guidless_names) return "pads without a GUID";
  for (size_t i = 0; i < a.mapping.size(); i++)
    if (a.mapping[i] != b.mapping[i]) return "[mapping] button " + std::to_string(i) + ": " + a.mapping[i] + " -> " + b.mapping[i];
  return "";
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const PadBindSpec *specs[3] = {&kPsxPadSpec, &kN64PadSpec, &kTiny};
  const PadBindSpec *spec = specs[data[0] % 3];
  const std::string file((const char *)data + 1, size - 1);
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("input.ini");
  fuzzkit::write_bytes(path, file);

  kui_pad_binds_init(spec, path.c_str());
  std::string loaded;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &loaded));
  kui_pad_binds_init(spec, path.c_str());
  std::string again;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &again));
  FUZZ_CHECK_MSG(again == loaded, "a second load rewrote the file");

  // A change that changes nothing makes the store write the file.
  State before = snapshot(spec, path.c_str());
  if (before.pads.empty() && kui_pad_binds_known_count(spec, path.c_str()) == KUI_PAD_MAX_PADS) {
    fuzzkit::remove_file(path);  // sixteen pads without a GUID: nothing can be changed
    return 0;
  }
  if (!before.pads.empty())
    kui_pad_binds_remember(spec, path.c_str(), before.pads.begin()->first.c_str(), "", -1);
  else
    kui_pad_binds_reset(spec, path.c_str(), "f022");
  before = snapshot(spec, path.c_str());
  std::string written;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &written));

  kui_pad_binds_init(spec, path.c_str());
  const State after = snapshot(spec, path.c_str());
  FUZZ_CHECK_MSG(after == before, "the written file reads back differently: " + difference(before, after));

  // What stands before the store's own sections is the old file's lines.
  const std::vector<std::string> old_lines = split_lines(loaded), new_lines = split_lines(written);
  size_t own = 0;
  while (own < new_lines.size() && new_lines[own] != "[gamepads]" && new_lines[own] != "[mapping]") own++;
  FUZZ_CHECK_MSG(own < new_lines.size(), "no section of the store");
  const std::vector<std::string> header = split_lines(spec->header);
  bool from_header = own <= header.size();
  for (size_t i = 0; from_header && i < own; i++) from_header = new_lines[i] == header[i];
  size_t j = 0;
  for (size_t i = 0; i < own; i++) {
    while (j < old_lines.size() && old_lines[j] != new_lines[i]) j++;
    FUZZ_CHECK_MSG(from_header || j < old_lines.size(), "a kept line is not from the old file: " +
                                                            fuzzkit::printable(new_lines[i]));
    j++;
  }
  fuzzkit::remove_file(path);
  return 0;
}
