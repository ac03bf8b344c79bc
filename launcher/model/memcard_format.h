// A blank PlayStation memory-card image: 131,072 bytes, 1,024 frames of 128
// bytes, the directory block (header, fifteen free entries, the
// broken-frame list, the header's copy) then fifteen erased data blocks.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr uint32_t kMemcardSize = 131072;

std::vector<uint8_t> korvexui_memcard_image();
// 0 on success, -1 when the path is null or empty or the file cannot be
// written whole.
int korvexui_memcard_format_file(const char *path);
