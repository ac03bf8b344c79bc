// DMA and HDMA: eight channels moving bytes between the A bus and the B
// bus ($2100-$21FF); general DMA completes inside the MDMAEN write, HDMA
// runs one table entry per channel at the HDMA point of lines 0-224. The
// A-bus side of a transfer does not reach the console's own registers
// ($2100-$21FF, $4200-$421F, $4300-$437F in banks $00-$3F and $80-$BF):
// a read there gives the byte last on the bus, a write does nothing.
#pragma once
#include <cstdint>

struct Snes;
struct SaveLoadStream;

// The page address of Dma::HdmaPage that names no page (beyond every bank).
inline constexpr uint32_t kHdmaNoPage = 0x80000000u;

struct DmaChannel {
  uint8_t b_adr;
  uint16_t a_adr;
  uint8_t a_bank;
  uint16_t size;
  uint8_t ind_bank;
  uint16_t table_adr;
  uint8_t rep_count;
  uint8_t spare_reg;
  bool dma_active;
  bool hdma_active;
  uint8_t mode;
  bool fixed;
  bool decrement;
  bool indirect;
  bool from_b;
  bool spare_bit;
  bool do_transfer;
  bool terminated;
  uint8_t off_index;
};

struct Dma {
  Snes *snes;
  uint8_t hdma_init_pending;
  DmaChannel channel[8];
  int32_t dma_wait;
  uint8_t dma_busy;
  // The byte last on the bus during the unit's own transfers: what a read
  // of an address the A bus does not reach gives. Not part of the save
  // block; every transfer starts it afresh.
  uint8_t open_bus;
  // The channels' hdma_active as one byte, bit i channel i: the HDMAEN
  // byte a line starts from. Derived, not part of the save block:
  // dma_set_hdma_active keeps it with the channels, reset and a load
  // rebuild it.
  uint8_t hdma_on;
  // Where HDMA reads the A bus without the console's bus read: for each
  // channel the 4 KiB page its table and its indirect data were last read
  // from, and where that page is work RAM or the ROM of a plain board, its
  // bytes; looked up for the work RAM and cartridge named below, as they
  // were then. Not part of the save block: looked up again when needed.
  struct HdmaPage {
    const uint8_t *base;  // the bytes of the page at `start`
    uint32_t start;       // bank << 16 | address of a plain page, else kHdmaNoPage
    uint32_t looked_up;   // the page last looked up, plain or not, else kHdmaNoPage
    bool sync;            // ROM of a DSP board: a read brings the DSP-1 to the clock
  } hdma_page[8][2];
  struct HdmaPagesFor {
    const uint8_t *ram;
    const void *cart;
    const uint8_t *rom;
    uint32_t rom_size;
    int kind;
    bool operator==(const HdmaPagesFor &) const = default;
  } hdma_pages_for;
};

// Transfer patterns by mode: B-bus offsets of the four bytes of a unit, and
// the bytes of one HDMA unit (the two byte tables hold the same values).
extern const uint8_t bAdrOffsets[8][4];
extern const uint8_t transferLength[8];
extern const uint8_t bytesPerUnit[8];

enum {
  kDmaSaveBlockSize = 222,
  kDmaOldSaveBlockSize = 216,  // older layout, read only
  // The largest idle count the unit holds: the 16 steps' worth a general
  // DMA starts with (a running transfer never has more).
  kDmaWaitMax = 16,
};

typedef void (*DmaVramNotifyHook)(uint8_t bank, uint16_t adr, uint16_t vram_word_adr, uint16_t count);

Dma *dma_init(Snes *snes);
void dma_free(Dma *dma);
void dma_reset(Dma *dma);
uint8_t dma_read(Dma *dma, uint16_t adr);
void dma_write(Dma *dma, uint16_t adr, uint8_t val);
void dma_startDma(Dma *dma, uint8_t val, bool hdma);
bool dma_cycle(Dma *dma);
void dma_doDma(Dma *dma);
void dma_transferByte(Dma *dma, uint16_t a_adr, uint8_t a_bank, uint8_t b_adr, int channel);
void dma_initHdma(Dma *dma);
// Switches channel i's HDMA on or off. Everything that sets a channel's
// hdma_active goes through here, which keeps Dma::hdma_on with it.
inline void dma_set_hdma_active(Dma *dma, int i, bool on) {
  dma->channel[i].hdma_active = on;
  dma->hdma_on = (uint8_t)((dma->hdma_on & ~(1u << i)) | (unsigned)on << i);
}
// dma_doHdma with the channels on given: `on` is Dma::hdma_on, not 0.
void dma_doHdmaOn(Dma *dma, uint8_t on);
// One HDMA line. A line with no channel on (most lines of most frames)
// only clears the unit's bus byte, inline.
inline void dma_doHdma(Dma *dma) {
  if (!dma) return;
  const uint8_t on = dma->hdma_on;
  if (!on) {
    dma->open_bus = 0;
    return;
  }
  dma_doHdmaOn(dma, on);
}
void dma_hdmaLoadDescriptor(Dma *dma, int channel);
void dma_primeHdmaFirstLine(Dma *dma);
uint64_t dma_hdmaMasterEstimate(const Dma *dma);
int dma_hdma_pending_init_get(const Dma *dma);
void dma_hdma_pending_init_set(Dma *dma, int mask);
void dma_saveload(Dma *dma, SaveLoadStream *s);
void dma_set_vram_notify_hook(DmaVramNotifyHook hook);
// Puts the unit's own state outside the Dma record back as start-up has it:
// the switches, the VRAM notify hook, the report and the trace counts. All
// of it is host-side and counts for the whole run, so only a fresh console
// of the tests calls it, not the session reset.
void dma_unit_reset();
bool dma_source_is_offmap(int cart_kind, bool from_b, uint8_t bank, uint16_t adr);

