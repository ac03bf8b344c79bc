/*
 * The hook has an empty body, so calls change no state.
 */
#include "console/ppu_dma_trace.h"

void ppudma_record_dma(int, bool, uint8_t, uint16_t, uint8_t, uint16_t) {}
