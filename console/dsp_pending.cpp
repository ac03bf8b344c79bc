// Temporary weak stand-ins for the S-DSP, so that the audio unit links
// before it lands. The S-DSP replaces this file.
#include "console/dsp.h"

#define W __attribute__((weak))
W Dsp *dsp_init(uint8_t *) { return nullptr; }
W void dsp_free(Dsp *) {}
W void dsp_reset(Dsp *) {}
W uint8_t dsp_read(Dsp *, uint8_t) { return 0; }
W void dsp_write(Dsp *, uint8_t, uint8_t) {}
W void dsp_cycle(Dsp *) {}
W void dsp_saveload(Dsp *, SaveLoadStream *) {}
W uint32_t dsp_available(Dsp *) { return 0; }
W void dsp_peek(Dsp *, uint32_t, int16_t *l, int16_t *r) { *l = *r = 0; }
W void dsp_advance(Dsp *, uint32_t) {}
W int dsp_getSamples(Dsp *, int16_t *, int) { return 0; }
W uint32_t dsp_trimSamples(Dsp *, uint32_t) { return 0; }
