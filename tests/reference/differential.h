// Differential cartridges: test programs run on our console (the DSP-1
// board image) and on the reference console (the same code as a plain
// board, which the reference runs without the DSP-1's firmware), their
// results compared fact by fact.
//
// A cartridge records what it measured in work RAM (latched H/V positions,
// register bits, poll counts), in its pictures or in its audio out. Its
// entry in the table (diff_carts.cpp) names the slots to read, so that only
// what the cartridge wrote is compared: the reference powers on with random
// work RAM and audio registers. Each slot, picture row or audio sample
// becomes a fact; the two consoles' facts are compared by name.
//
// Two kinds of marks qualify a comparison:
// - chosen: where our console does otherwise on purpose (the mark says
//   which behaviour is chosen); those facts are not compared.
// - known: a difference not mended yet, with the difference measured. The
//   test then reports it as skipped, and fails once the facts agree, so
//   that the mark goes with the mend.
//
// Where the reference cannot run (Windows), the expected facts come from
// the stored file reference_facts.txt, which the Linux tests check against
// the live reference and the bwk_reference_facts target writes again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "run_output.h"

namespace reference {

enum class SlotKind : uint8_t {
  Byte,   // shown in hex
  Word,   // shown in hex
  Count,  // a 16-bit count, shown in decimal
  Beam,   // H/V counters as the cartridges' store_latched leaves them:
          // dot (word, bit 8 in the high byte) then line (the same)
  Entry,  // a log entry of eight bytes: tag, value, count (word), then the
          // H/V counters as for Beam
};

struct Slot {
  std::string name;
  uint32_t addr = 0;  // work-RAM offset
  SlotKind kind = SlotKind::Byte;
  // The bits that count. A register's value is compared without its
  // open-bus bits: our console gives its registers' defined bits alone
  // (0 elsewhere), the reference the bus's last byte there.
  uint16_t mask = 0xFFFF;
  // A log entry counts only once the log holds it: when the word at
  // `length_at` (the bytes logged) is above `offset`.
  uint32_t length_at = 0;
  uint16_t offset = 0;
};

Slot byte_slot(std::string name, uint32_t addr, uint8_t mask = 0xFF);
Slot word_slot(std::string name, uint32_t addr);
Slot count_slot(std::string name, uint32_t addr);
Slot beam_slot(std::string name, uint32_t addr);
// Entry `index` of the log at `base`, whose length in bytes is the word at
// `length_at`.
Slot entry_slot(std::string name, uint32_t base, int index, uint32_t length_at);

// A compared value. A beam position is the pair (line, dot) at `beam`.
struct Fact {
  std::string name;
  std::vector<int64_t> values;
  int beam = -1;     // index of the line value (the dot follows), or -1
  bool hex = false;  // the other values are shown in hex
};
using Facts = std::vector<Fact>;

struct Mark {
  std::string facts;  // a fact's name, or a prefix ending in '*'
  std::string why;
};

struct DiffCart {
  std::string name;  // tests/e2e/<name>.s, assembled as <name>.sfc and <name>_plain.sfc
  int frames = 4;
  std::vector<Slot> slots;
  // Beam positions within this many dots of the reference's count as equal.
  int dots = 0;
  // The picture of this frame, row by row, or -1 for none. Our console
  // draws modes 5 and 6 as the main screen's 256 columns: of the
  // reference's 512-column frames only the main screen's columns are
  // compared.
  int picture_frame = -1;
  // Audio: this many stereo samples compared one by one from the first
  // sound on (both consoles' outputs aligned there), and from each of the
  // next audio_onsets - 1 sounds after a silence (of 64 samples or more);
  // and the first periods of the left channel from the first sound on
  // (samples between rising zero crossings).
  int audio_samples = 0;
  int audio_onsets = 1;
  int audio_periods = 0;
  std::vector<Mark> chosen;
  std::vector<Mark> known;
  // Generated cartridges carry their images; the assembled ones are read
  // from the build's cartridge folder.
  std::vector<uint8_t> image, plain_image;
};

// The assembled differential cartridges.
const std::vector<DiffCart> &diff_carts();

// Short random programs of timers, NMI, WAI and register reads, one per
// seed (random_carts.cpp): the seeds run by the tests, and one's cartridge.
const std::vector<uint32_t> &random_seeds();
DiffCart random_cart(uint32_t seed);

// The image a side runs: the DSP-1 board for ours, the plain board for the
// reference. Empty, with the reason in `error`, when it cannot be read.
std::vector<uint8_t> cart_image(const DiffCart &cart, bool plain, std::string *error);

// The facts of one run.
Facts facts_of(const DiffCart &cart, const RunOutput &out);

enum class Side { Ours, Reference };
// Runs the cartridge on one console and takes its facts (and the run's
// output, when `out` is given).
bool run_cart(const DiffCart &cart, Side side, Facts *facts, std::string *error, RunOutput *out = nullptr);

// The outcome of comparing our facts with the expected ones.
struct Verdict {
  std::vector<std::string> unexpected;  // differences no mark names
  std::vector<std::string> known;       // differences a known mark names (with its note)
  std::vector<std::string> mended;      // known marks whose facts now agree
};
Verdict compare(const DiffCart &cart, const Facts &ours, const Facts &expected);

// The stored reference facts: lines "<cart> <fact> <value>...", with
// comment lines starting with '#'.
using FactBook = std::map<std::string, Facts>;
std::string write_fact_book(const std::vector<std::pair<std::string, Facts>> &carts);
bool read_fact_book(const std::string &text, FactBook *book, std::string *error);
// The file in the source tree (BWK_REFERENCE_FACTS_FILE).
std::string stored_facts_path();

// Every cartridge the stored file covers: the assembled ones, then the
// random programs of every seed.
std::vector<DiffCart> all_diff_carts();

// A fact's values in words, e.g. "line 225 dot 34".
std::string fact_text(const Fact &fact);

// The picture a cartridge's facts are made of: the main screen's 256
// columns of the 224 lines (empty when the run has none).
Picture compared_picture(const DiffCart &cart, const RunOutput &out);
// Where two such pictures differ: for each of the first `rows` differing
// rows, its first differing column and both colours.
std::string picture_differences(const Picture &ours, const Picture &reference, int rows);
// Writes a picture as a PNG file (for looking at a difference: the
// differential tests write both consoles' pictures into the folder that
// BWK_REFERENCE_PICTURES names).
bool write_png(const std::string &path, const Picture &picture);

}  // namespace reference
