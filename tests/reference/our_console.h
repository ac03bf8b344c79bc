// Our console run on a cartridge image the way game start runs it (game
// registered, SnesInit on the image, the PPU drawing into a 256 x 256
// frame buffer), from fresh module state, then driven frame by frame
// through RtlRunFrame with no button pressed; the S-DSP output is drained
// after every frame. The console is released again at the end.
#pragma once

#include <string>
#include <vector>

#include "run_output.h"

namespace reference {

// False, with the loader's messages in `error`, when the console refuses
// the image.
bool console_run(const std::vector<uint8_t> &image, const RunPlan &plan, RunOutput *out, std::string *error);

}  // namespace reference
