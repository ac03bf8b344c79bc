// The audio trace hooks the S-DSP output ring and the output resampler
// call: register writes, every produced sample, consumption, priming,
// underflow and fast-forward discards. They live with the rest of the trace
// in console/audio/audio_trace.h.
#pragma once
#include "console/audio/audio_trace.h"
