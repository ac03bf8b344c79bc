// Temporary weak stand-ins for the S-DD1, so that its callers link before
// it lands. The S-DD1 unit replaces this file.
#include "console/sdd1.h"

#define W __attribute__((weak))
W uint8_t sdd1_read(Sdd1 *, uint16_t) { return 0; }
W void sdd1_dma_init(Sdd1 *, int, uint32_t, uint16_t) {}
W bool sdd1_dma_active(Sdd1 *, int) { return false; }
W uint8_t sdd1_dma_get_byte(Sdd1 *, int) { return 0; }
