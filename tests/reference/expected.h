// The expected facts of a differential cartridge: the live reference's
// where it runs (each cartridge run once per test program), else the
// stored file's.
#pragma once

#include <string>

#include "differential.h"

namespace reference {

struct Expected {
  bool ok = false;
  Facts facts;
  std::string source;  // "the reference console" or the stored file
  std::string error;
  RunOutput output;  // the live run's output (empty from the stored file)
};

// The live reference's facts of the cartridge, run once and kept.
const Expected &live_reference_facts(const DiffCart &cart);

// The stored file, read once.
const FactBook &stored_fact_book(std::string *error);

// The live reference's facts where the reference runs, else the stored ones.
const Expected &expected_facts(const DiffCart &cart);

}  // namespace reference
