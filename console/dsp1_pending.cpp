// Temporary weak stand-ins for the DSP-1, so that the cartridge links
// before it lands. The DSP-1 replaces this file.
#include "console/dsp1.h"

// A weak definition gives way to a strong one of the same name at link time, so a full DSP-1 can
// be linked beside these without duplicate-symbol errors.
#define W __attribute__((weak))
// Null is a record that the other entry points accept, so a caller can pass this result straight
// on.
W Dsp1 *dsp1_create() { return nullptr; }
W void dsp1_destroy(Dsp1 *) {}
// The path is not opened; the result is 0 whatever it names.
W int dsp1_load_firmware(Dsp1 *, const char *) { return 0; }
W int dsp1_load_firmware_file(Dsp1 *, const char *) { return 0; }
W void dsp1_reset(Dsp1 *) {}
W void dsp1_sync(Dsp1 *, uint64_t) {}
W uint8_t dsp1_read(Dsp1 *, uint8_t) { return 0; }
W void dsp1_write(Dsp1 *, uint8_t, uint8_t) {}
W void dsp1_saveload(Dsp1 *, SaveLoadStream *) {}
W int dsp1_firmware_loaded(Dsp1 *) { return 0; }
W int dsp1_hle_active(Dsp1 *) { return 0; }
W int dsp1_hle_failed(Dsp1 *) { return 0; }
W int dsp1_hle_failed_command(Dsp1 *) { return 0; }
W uint64_t dsp1_host_reads(Dsp1 *) { return 0; }
W uint64_t dsp1_host_writes(Dsp1 *) { return 0; }
W uint64_t dsp1_instructions_executed(Dsp1 *) { return 0; }
W uint64_t dsp1_command_count(Dsp1 *, uint8_t) { return 0; }
W uint8_t dsp1_read_data_ram(Dsp1 *, uint16_t) { return 0; }
W void dsp1_write_data_ram(Dsp1 *, uint16_t, uint8_t) {}
