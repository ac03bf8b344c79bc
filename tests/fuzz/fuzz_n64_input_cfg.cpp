// The Nintendo 64 input.cfg as its binding store reads it. The input is the
// file.
//
// Invariants: no crash, no read or write outside the buffers; every binding
// is of a known type (an unbound one has code -1) and has a non-empty
// label; the file the store writes reads back to the same bindings, except
// that a slot left unbound is not written and so comes back as loading
// gives it: slot 0 its default, slot 1 unbound when slot 0 was written and
// its default otherwise.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "launcher/binds/n64_binds.h"

namespace {

struct Bind {
  int type = 0, code = -1;
};

Bind s_loaded[2][kN64Inputs][2], s_defaults[2][kN64Inputs][2];

void read_store(const char *path, Bind out[2][kN64Inputs][2]) {
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < kN64Inputs; i++)
      for (int s = 0; s < 2; s++) kui_n64_binds_get(path, d, i, s, &out[d][i][s].type, &out[d][i][s].code);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string missing = dir.file("no-such.cfg");
  kui_n64_binds_init(missing.c_str());
  read_store(missing.c_str(), s_defaults);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("input.cfg");
  fuzzkit::write_bytes(path, data, size);
  kui_n64_binds_init(path.c_str());
  read_store(path.c_str(), s_loaded);
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < kN64Inputs; i++)
      for (int s = 0; s < 2; s++) {
        const Bind &b = s_loaded[d][i][s];
        FUZZ_CHECK(b.type >= 0 && b.type <= 7);
        FUZZ_CHECK(b.type != 0 || b.code == -1);
        char label[32];
        kui_n64_binds_label(b.type, b.code, label, sizeof(label));
        FUZZ_CHECK(label[0]);
      }

  // Setting a binding to what it holds writes the whole file.
  kui_n64_binds_set(path.c_str(), 0, 0, 0, s_loaded[0][0][0].type, s_loaded[0][0][0].code);
  kui_n64_binds_init(path.c_str());
  Bind again[2][kN64Inputs][2];
  read_store(path.c_str(), again);
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < kN64Inputs; i++) {
      const Bind *l = s_loaded[d][i];
      const Bind want0 = l[0].type ? l[0] : s_defaults[d][i][0];
      const Bind want1 = l[1].type ? l[1] : (l[0].type ? Bind{} : s_defaults[d][i][1]);
      const std::string where = std::to_string(d) + "." + std::to_string(i);
      FUZZ_CHECK_MSG(again[d][i][0].type == want0.type && again[d][i][0].code == want0.code, where + ".0");
      FUZZ_CHECK_MSG(again[d][i][1].type == want1.type && again[d][i][1].code == want1.code, where + ".1");
    }
  fuzzkit::remove_file(path);
  return 0;
}
