// The reference console where it cannot run (the Windows build): never
// available, so the expected facts come from the stored file.
#include "reference_core.h"

namespace reference {

std::string reference_core_path() { return ""; }

bool reference_available(std::string *why) {
  if (why) *why = "the reference console runs in the Linux builds only";
  return false;
}

bool reference_run(const std::vector<uint8_t> &, const RunPlan &, RunOutput *, std::string *error) {
  reference_available(error);
  return false;
}

double reference_sample_rate() { return 0; }

}  // namespace reference
