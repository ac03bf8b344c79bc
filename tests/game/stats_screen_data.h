// The ROM data the statistics screen's set-up reads, as its tests give it:
// a one-entry object list at $BE72, the upload jobs, the text tables with
// their texts, the picture's tables and the mask words at $C2FD.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace stats_data {

constexpr uint8_t kJobs[] = {0x18, 0x10, 0x04, 0x12, 0x14, 0x16};
inline uint16_t job_vram(uint8_t job) { return (uint16_t)(0x6000 + job * 0x20); }
inline uint16_t job_source(uint8_t job) { return (uint16_t)(0x2000 + job * 0x40); }

// Texts by selector value, each ended by $FFFF.
inline const std::vector<uint16_t> kText0150[4] = {
    {0x0101, 0xFFFF}, {0x0111, 0xFFFF}, {0x0121, 0x0122, 0x0123, 0xFFFF}, {0x0131, 0xFFFF}};
inline const std::vector<uint16_t> kText0152[3] = {{0x0201, 0xFFFF}, {0x0211, 0xFFFF}, {0x0221, 0x0222, 0xFFFF}};
inline const std::vector<uint16_t> kText0030[3] = {
    {0x0301, 0xFFFF}, {0x0311, 0x0312, 0x0313, 0x0314, 0xFFFF}, {0x0321, 0xFFFF}};
constexpr uint16_t kOrBg3 = 0x0800;   // $C2FD+8
constexpr uint16_t kOr1000 = 0x1400;  // $C2FD+$14

inline void place_screen_data(GameKitTest &k) {
  ms::rom_words(k, 0x85BE72, {0x1200, 0x1111, 0x2222, 0x3333, 0x0000});
  for (uint8_t j : kJobs) {
    ms::rom16(k, 0x8581AA + j, job_source(j));
    ms::rom16(k, 0x8581D0 + j, 0x0020);
    ms::rom16(k, 0x8581F6 + j, job_vram(j));
  }
  ms::rom_words(k, 0x85BE24, {0x0401, 0x0402, 0x0403, 0xFFFF});
  ms::rom_words(k, 0x85BE34, {0x0501, 0x0502, 0xFFFF});
  ms::rom_words(k, 0x85BE44, {0xD100});
  ms::rom_words(k, 0x85D100, {0x2A01, 0x2A02, 0x2A03, 0xFFFF});
  ms::rom_words(k, 0x85BE68, {0x1008, 0x2010, 0x3018, 0xFFFF});
  ms::rom_words(k, 0x85BEC4, {0xD200, 0xD210, 0xD220, 0xD230});
  ms::rom_words(k, 0x85BF26, {0xD300, 0xD310, 0xD320});
  ms::rom_words(k, 0x85BFA0, {0xD400, 0xD410, 0xD420});
  for (int i = 0; i < 4; i++) ms::rom_words(k, 0x85D200 + 0x10 * i, kText0150[i]);
  for (int i = 0; i < 3; i++) ms::rom_words(k, 0x85D300 + 0x10 * i, kText0152[i]);
  for (int i = 0; i < 3; i++) ms::rom_words(k, 0x85D400 + 0x10 * i, kText0030[i]);
  ms::rom_words(k, 0x85BF7C, {0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4060});
  ms::rom_words(k, 0x85BF94, {0x3101, 0x3102, 0x3103, 0x3104, 0x3105, 0x3106});
  ms::rom16(k, 0x85C2FD + 0x08, kOrBg3);
  ms::rom16(k, 0x85C2FD + 0x14, kOr1000);
  ms::rom16(k, 0x85C2FD + 0x16, 0x2000);
  ms::rom16(k, 0x85C2FD + 0x18, 0x00FF);
  ms::rom16(k, 0x85C2FD + 0x1A, 0xFF00);
}

}  // namespace stats_data
}  // namespace gamekit
