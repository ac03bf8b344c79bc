// MSU-1 streamed audio: the data file "<base>.msu" behind a seekable data
// port and the 44.1 kHz stereo tracks "<base>-<n>.pcm", reached through the
// registers $2000-$2007 of the translated-code bus. Off unless
// QUELLFORGE_MSU1 names a base path or a folder holding a pack.
#pragma once
#include <cstdint>
#include <cstdio>

struct MsuState {
  bool enabled;       // QUELLFORGE_MSU1 is set and not empty
  bool awaiting_rom;  // the base is to come from the ROM path
  bool has_base;
  char base[1024];  // without extension
  FILE *track_file;
  uint32_t loop_frame;  // from the track header; 0 without one
  uint32_t data_start;  // 8 with the header, else 0
  bool playing;         // status bit 4
  bool repeat;          // status bit 5
  bool audio_error;     // status bit 3: the last selected track did not open
  uint8_t volume;
  uint16_t track;
  FILE *data_file;
  bool data_tried;  // opening the data file is attempted once only
  uint8_t seek[4];  // data seek address, little-endian
};

// The six identification bytes at $2002-$2007.
extern const char kMsuId[6];

// At game registration: clears the state and reads QUELLFORGE_MSU1.
void msu1_init();
// Supplies the base from the ROM path when the variable asked for that.
void msu1_set_rom_path(const char *path);
bool msu1_enabled();
// Registers (address AND 7); nothing happens unless enabled with a base.
uint8_t msu1_read(uint16_t address);
void msu1_write(uint16_t address, uint8_t value);
// Mixes the playing track into frames of interleaved stereo output; called
// by the output resampler with the audio lock held.
void msu1_mix(int16_t *output, int frames);
// When the base names a folder: the prefix of most of its tracks.
void msu_resolve_base_if_dir();

