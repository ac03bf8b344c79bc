// The assembled differential cartridges (tests/e2e/*.s) and what each
// leaves to compare. To add one: write the cartridge, add it to the
// differential list of tests/e2e/carts.cmake, give it an entry here and run
// the bwk_reference_facts target.
#include "differential.h"

namespace reference {
namespace {

// The ready byte most cartridges set to $A5 at the end.
Slot ready() { return byte_slot("ready", 0x0012); }

// Beam slots <prefix>.0, <prefix>.1, ... four bytes apart.
void add_beams(std::vector<Slot> *slots, const std::string &prefix, uint32_t addr, int count) {
  for (int i = 0; i < count; i++) slots->push_back(beam_slot(prefix + "." + std::to_string(i), addr + 4 * i));
}

std::vector<DiffCart> make() {
  std::vector<DiffCart> carts;
  {
    DiffCart c;
    c.name = "beam_reads";
    c.frames = 4;
    c.slots = {ready(), byte_slot("timeup.early", 0x0013, 0x80), beam_slot("vblank.end", 0x0100)};
    add_beams(&c.slots, "hblank", 0x0104, 8);
    c.slots.push_back(beam_slot("hblank.end", 0x0124));
    c.slots.push_back(beam_slot("vblank.start", 0x0128));
    c.slots.push_back(beam_slot("timeup.rise", 0x012C));
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "irq_entry";
    c.frames = 6;
    c.slots = {ready(), beam_slot("nmi.wai", 0x0100), beam_slot("virq100.wai", 0x0104),
               beam_slot("hvirq50.wai", 0x0108), beam_slot("hvirq60.running", 0x010C)};
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "nmi_enable";
    c.frames = 4;
    c.slots = {ready(), byte_slot("nmi.after_enable", 0x0013), byte_slot("nmi.after_toggle", 0x0014),
               byte_slot("nmi.next_frame", 0x0015), count_slot("nmi.first_line", 0x0016)};
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "irq_refresh";
    c.frames = 5;
    c.slots = {ready()};
    const char *const runs[] = {"virq0.wai",     "hvirq50.wai",     "virq60.wai",     "virq100.wai",     "nmi.wai",
                                "virq0.running", "hvirq50.running", "virq60.running", "virq100.running", "nmi.running"};
    for (int i = 0; i < 10; i++) {
      c.slots.push_back(beam_slot(std::string(runs[i]) + ".entry", 0x0100 + 8 * i));
      c.slots.push_back(beam_slot(std::string(runs[i]) + ".after", 0x0104 + 8 * i));
    }
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "wai_masked";
    c.frames = 5;
    c.slots = {ready(),
               count_slot("irq.handler_runs", 0x0013),
               byte_slot("virq.timeup", 0x0014, 0x80),
               byte_slot("hirq.timeup", 0x0015, 0x80),
               byte_slot("hvirq.timeup", 0x0016, 0x80),
               beam_slot("nmi.entry", 0x0100),
               beam_slot("nmi.resume", 0x0104),
               beam_slot("virq.resume", 0x0108),
               beam_slot("hirq.resume", 0x010C),
               beam_slot("hvirq.resume", 0x0110)};
    c.slots[1].mask = 0xFF;
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "hirq_midline";
    c.frames = 5;
    c.slots = {ready(),
               beam_slot("line225.running.enabled", 0x0100),
               beam_slot("line225.running.entry", 0x0104),
               beam_slot("line225.wai.enabled", 0x0108),
               beam_slot("line225.wai.entry", 0x010C),
               beam_slot("line0.running.enabled", 0x0110),
               beam_slot("line0.running.entry", 0x0114)};
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "beam_polls";
    c.frames = 4;
    c.slots = {ready(),
               beam_slot("virq80.wake", 0x0100),
               beam_slot("hblank.rise", 0x0104),
               count_slot("hblank.rise.polls", 0x0020),
               beam_slot("hblank.fall", 0x0108),
               count_slot("hblank.fall.polls", 0x0022),
               beam_slot("timeup.rise", 0x010C),
               count_slot("timeup.rise.polls", 0x0024),
               beam_slot("irq.hblank.rise", 0x0110),
               count_slot("irq.hblank.rise.polls", 0x0026),
               beam_slot("vblank.rise", 0x0114),
               count_slot("vblank.rise.polls", 0x0028)};
    c.dots = 2;
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "mode6_opt";
    c.frames = 4;
    c.slots = {ready()};
    c.picture_frame = 3;
    // Rows 100 on, where the two consoles give each offset-table entry the
    // same columns, are compared: the vertical offsets and the entries that
    // leave BG1 alone.
    c.chosen = {{"row.099",
                 "the frame order chosen here: a line's HDMA comes before its picture, so the scroll that HDMA "
                 "sets for line 100 on shows from line 100 (the reference's from line 101)"},
                {"row.0*",
                 "mode 6's offset-per-tile chosen here: one offset-table entry for each 16-pixel BG1 tile, from "
                 "the tile's first column on, its horizontal offset in BG1HOFS's units (two hi-res pixels); the "
                 "reference gives each entry 16 hi-res pixels half a tile off the tiles (at a fine scroll of 3) "
                 "and moves BG1 one hi-res pixel a unit"}};
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "audio_pmon";
    c.frames = 30;
    c.slots = {ready()};
    c.audio_samples = 256;
    c.audio_periods = 40;
    // The carrier's pitch follows the modulating voice's output of the same
    // sample (voices are worked out in order, each one's output ready for
    // the next); the console takes the output of the sample before, so the
    // carrier's periods sit one sample off against the modulator's.
    const char *same_sample =
        "pitch modulation chosen here: a voice follows the output the voice before it has in the same sample, "
        "where the console takes the one of the sample before";
    c.chosen = {{"sample.*", same_sample}, {"period.*", same_sample}, {"peak", same_sample}};
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "audio_attack";
    c.frames = 40;
    c.slots = {ready()};
    c.audio_samples = 64;
    c.audio_onsets = 2;
    // The peaks after each pair of key-ons (two voices, echo on, full main
    // volume, the second key-on while the voices play) are compared: no
    // clipping at full scale. The samples themselves follow the S-DSP's
    // key-on and envelope rules chosen here.
    const char *rules =
        "the S-DSP's key-on and envelope rules chosen here: the voice starts at the key-on itself (no "
        "delay of a few samples), its first sample taken before the key-on clears the decoded samples (a "
        "key-on while the voice plays starts it again from the cleared samples), and the envelope takes a "
        "decay step at sustain level 7 before it sustains";
    c.chosen = {{"sample.*", rules}, {"onset1.sample.*", rules}};
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "cpu_timing";
    c.frames = 10;
    c.slots = {ready()};
    const char *const loops[] = {"dey_bne", "nop", "lda_abs_x", "sta_abs_x", "lda_hvbjoy", "lda_slhv", "rep_sep"};
    for (int i = 0; i < 7; i++) c.slots.push_back(beam_slot(std::string("loop.") + loops[i], 0x0100 + 4 * i));
    c.dots = 2;
    // The interpreter's added cycles for an indexed access: a read takes
    // one only when the index carries into the next page, a store or
    // read-modify-write one more than its base count with a 16-bit index.
    const char *indexed =
        "the interpreter's added cycles for indexed accesses as chosen: with 16-bit X a turn of the LDA abs,X "
        "loop takes one internal cycle (6 master clocks) less than the reference's (which adds it to any read "
        "with a 16-bit index) and one of the STA abs,X loop one more (the reference's store count holds it "
        "whatever the index's width)";
    c.chosen = {{"loop.lda_abs_x", indexed}, {"loop.sta_abs_x", indexed}};
    carts.push_back(c);
  }
  return carts;
}

}  // namespace

const std::vector<DiffCart> &diff_carts() {
  static const std::vector<DiffCart> carts = make();
  return carts;
}

}  // namespace reference
