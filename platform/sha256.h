// SHA-256 (FIPS 180-4), one-shot over a memory buffer; digest big-endian.
#pragma once
#include <cstdint>

void sha256_compute(const void *data, uint64_t size, uint8_t out[32]);
void korvexui_sha256_compute(const void *data, uint64_t size, uint8_t out[32]);
