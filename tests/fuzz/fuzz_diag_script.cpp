// The BWK_DIAG_SCRIPT parser. The input is the script text (cut at its first
// NUL byte, as the environment would hold it).
//
// Invariants: no crash, no read or write outside the text or the script;
// success gives one entry per comma-separated entry, at most 64, each with a
// start of 0 or more, an end not before it and one button bit of one
// player, and the frame mask is the OR of the entries that hold the frame;
// failure gives one of the three error texts and an empty script; a text
// longer than 2047 characters is refused as too long.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "host/diag_script.h"

namespace {

DiagScript s_script;

bool known_error(const char *err) {
  return strcmp(err, "diagnostic script too long") == 0 || strcmp(err, "invalid diagnostic input") == 0 ||
         strcmp(err, "invalid diagnostic input interval") == 0;
}

uint32_t mask_by_hand(int64_t frame) {
  uint32_t mask = 0;
  for (int i = 0; i < s_script.count; i++)
    if (s_script.inputs[i].start <= frame && frame <= s_script.inputs[i].end) mask |= s_script.inputs[i].mask;
  return mask;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(std::string((const char *)data, size).c_str());
  fuzzkit::ExactText exact(text);
  memset(&s_script, 0xA5, sizeof(s_script));
  const char *err = diag_script_parse(exact.c_str(), &s_script);

  if (text.size() > (size_t)kDiagScriptMaxLength) {
    FUZZ_CHECK(err != nullptr && strcmp(err, "diagnostic script too long") == 0);
  }
  if (err) {
    FUZZ_CHECK_MSG(known_error(err), err);
    FUZZ_CHECK(s_script.count == 0);
    FUZZ_CHECK(diag_script_mask(&s_script, 0) == 0);
    return 0;
  }

  size_t commas = 0;
  for (char c : text) commas += c == ',';
  FUZZ_CHECK_MSG((size_t)s_script.count == commas + 1, std::to_string(s_script.count) + " entries");
  FUZZ_CHECK(s_script.count >= 1 && s_script.count <= kDiagScriptMaxEntries);
  for (int i = 0; i < s_script.count; i++) {
    const DiagInput &in = s_script.inputs[i];
    FUZZ_CHECK(in.start >= 0 && in.end >= in.start);
    FUZZ_CHECK(in.mask != 0 && (in.mask & (in.mask - 1)) == 0 && in.mask < (1u << 24));
  }
  for (int i = 0; i < s_script.count; i++) {
    const DiagInput &in = s_script.inputs[i];
    for (int64_t frame : {(int64_t)in.start - 1, (int64_t)in.start, (int64_t)in.end, (int64_t)in.end + 1}) {
      FUZZ_CHECK(diag_script_mask(&s_script, frame) == mask_by_hand(frame));
      if (frame >= in.start && frame <= in.end) FUZZ_CHECK((diag_script_mask(&s_script, frame) & in.mask) != 0);
    }
  }
  return 0;
}
