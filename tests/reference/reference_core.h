// The reference console: a libretro core of the console (Debian's package
// libretro-bsnes-mercury-balanced, installed by scripts/setup.sh), loaded
// with dlopen and driven as a black box through the core interface by this
// small front end. It takes a cartridge image from memory, runs it for a
// number of frames with no buttons pressed and gives back work RAM, the
// pictures and the audio out (RunOutput). Linux only.
//
// The core keeps its state in globals: the process has one front end, made
// on first use and kept to the end, and loads one cartridge at a time.
#pragma once

#include <string>
#include <vector>

#include "run_output.h"

namespace reference {

// Where the core is looked for: BWK_REFERENCE_CORE in the environment, else
// the path the build found (BWK_REFERENCE_CORE_PATH).
std::string reference_core_path();

// True once the core has been opened and started; otherwise `why` says what
// is missing.
bool reference_available(std::string *why);

// Runs the image on the reference console. False, with the core's messages
// in `error`, when the core is not there or refuses the cartridge (a DSP-1
// board, whose firmware it does not have).
bool reference_run(const std::vector<uint8_t> &image, const RunPlan &plan, RunOutput *out, std::string *error);

// The sample rate the core gives for its audio out (Hz), once a cartridge
// has been run; 0 before.
double reference_sample_rate();

}  // namespace reference
