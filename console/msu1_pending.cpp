// Temporary weak stand-in for MSU-1 audio, so that the output resampler
// links before it lands: no pack, nothing mixed. MSU-1 replaces this file.
#include "console/msu1.h"

#define W __attribute__((weak))
W void msu1_mix(int16_t *, int) {}
