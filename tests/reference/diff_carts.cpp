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
    carts.push_back(c);
  }
  {
    DiffCart c;
    c.name = "irq_entry";
    c.frames = 6;
    c.slots = {ready(), beam_slot("nmi.wai", 0x0100), beam_slot("virq100.wai", 0x0104),
               beam_slot("hvirq50.wai", 0x0108), beam_slot("hvirq60.running", 0x010C)};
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
