// IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320).
#pragma once
#include <cstdint>

uint32_t crc32_compute(const void *data, uint64_t size);
// Running form: start from 0xFFFFFFFF and invert the final state.
uint32_t crc32_update(uint32_t state, const void *data, uint64_t size);

// The launcher's own copy, with its own table.
uint32_t korvexui_crc32_compute(const void *data, uint64_t size);
