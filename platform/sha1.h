// SHA-1 (FIPS 180-4), one-shot, for the launcher's ROM and patch checks.
#pragma once
#include <cstdint>

void korvexui_sha1_compute(const void *data, uint64_t size, uint8_t out[20]);
// 40 lower-case hexadecimal digits and a terminator into a 41-byte buffer.
void korvexui_sha1_hex(const uint8_t digest[20], char out[41]);
