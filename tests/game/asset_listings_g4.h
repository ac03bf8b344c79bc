// 65816 listings of the VRAM row copies, DMA descriptors and word fills
// ($81), the upload jobs and colour copy ($05/$85), the Mode 7 tile
// conversion and stepped upload ($81) and the run-list block copies ($84),
// for the synthetic cartridge. The at() checks pin every block start and
// call site to its address.
#pragma once
#include <cstdint>

#include "tests/game/kit/game_kit.h"

namespace gamekit {

// The mnemonics these listings need beyond Asm's own, chained the same way.
class L {
 public:
  L(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  // Returns L rather than Asm, so that a chain can go on with the mnemonics defined here.
  L &at(uint16_t addr) { return wrap(a_.at(addr)); }
  L &op(uint8_t o) { return wrap(a_.op(o)); }
  L &op8(uint8_t o, uint8_t v) { return wrap(a_.op8(o, v)); }
  L &op16(uint8_t o, uint16_t v) { return wrap(a_.op16(o, v)); }
  L &op24(uint8_t o, uint32_t v) { return wrap(a_.op24(o, v)); }
  L &rel(uint8_t o, uint16_t t) { return wrap(a_.rel(o, t)); }

  // Implied.
  L &clc() { return op(0x18); }
  L &inx() { return op(0xE8); }
  L &iny() { return op(0xC8); }
  L &dex() { return op(0xCA); }
  L &dey() { return op(0x88); }
  L &tax() { return op(0xAA); }
  L &tay() { return op(0xA8); }
  L &txa() { return op(0x8A); }
  L &tya() { return op(0x98); }
  L &txy() { return op(0x9B); }
  L &tyx() { return op(0xBB); }
  L &xba() { return op(0xEB); }
  L &pha() { return op(0x48); }
  L &pla() { return op(0x68); }
  L &phx() { return op(0xDA); }
  L &plx() { return op(0xFA); }
  L &phy() { return op(0x5A); }
  L &ply() { return op(0x7A); }
  L &phb() { return op(0x8B); }
  L &phk() { return op(0x4B); }
  L &plb() { return op(0xAB); }
  L &asl_a() { return op(0x0A); }
  L &lsr_a() { return op(0x4A); }
  L &rol_a() { return op(0x2A); }
  L &inc_a() { return op(0x1A); }
  L &rts() { return op(0x60); }
  L &rtl() { return op(0x6B); }
  L &rep(uint8_t v) { return op8(0xC2, v); }
  L &sep(uint8_t v) { return op8(0xE2, v); }

  // Immediates (width as the listing has it).
  L &lda_i8(uint8_t v) { return op8(0xA9, v); }
  L &lda_i16(uint16_t v) { return op16(0xA9, v); }
  L &ldx_i16(uint16_t v) { return op16(0xA2, v); }
  L &ldy_i16(uint16_t v) { return op16(0xA0, v); }
  L &and_i8(uint8_t v) { return op8(0x29, v); }
  L &and_i16(uint16_t v) { return op16(0x29, v); }
  L &ora_i8(uint8_t v) { return op8(0x09, v); }
  L &adc_i16(uint16_t v) { return op16(0x69, v); }
  L &cmp_i16(uint16_t v) { return op16(0xC9, v); }
  L &cpx_i16(uint16_t v) { return op16(0xE0, v); }
  L &bit_i8(uint8_t v) { return op8(0x89, v); }

  // Direct page.
  L &lda_dp(uint8_t d) { return op8(0xA5, d); }
  L &sta_dp(uint8_t d) { return op8(0x85, d); }
  L &stx_dp(uint8_t d) { return op8(0x86, d); }
  L &sty_dp(uint8_t d) { return op8(0x84, d); }
  L &stz_dp(uint8_t d) { return op8(0x64, d); }
  L &adc_dp(uint8_t d) { return op8(0x65, d); }
  L &asl_dp(uint8_t d) { return op8(0x06, d); }
  L &inc_dp(uint8_t d) { return op8(0xE6, d); }
  L &dec_dp(uint8_t d) { return op8(0xC6, d); }
  // The bracketed forms take a 24-bit pointer from three direct-page bytes, so they reach any bank
  // whatever the data bank is.
  L &lda_idl(uint8_t d) { return op8(0xA7, d); }    // LDA [dp]
  L &sta_idl(uint8_t d) { return op8(0x87, d); }    // STA [dp]
  L &lda_idly(uint8_t d) { return op8(0xB7, d); }   // LDA [dp],Y
  L &sta_idly(uint8_t d) { return op8(0x97, d); }   // STA [dp],Y

  // Absolute, indexed, long.
  L &lda_abs(uint16_t v) { return op16(0xAD, v); }
  L &sta_abs(uint16_t v) { return op16(0x8D, v); }
  L &sty_abs(uint16_t v) { return op16(0x8C, v); }
  L &stz_abs(uint16_t v) { return op16(0x9C, v); }
  L &lda_absx(uint16_t v) { return op16(0xBD, v); }
  L &lda_absy(uint16_t v) { return op16(0xB9, v); }
  L &ldy_absx(uint16_t v) { return op16(0xBC, v); }
  L &ldx_absy(uint16_t v) { return op16(0xBE, v); }
  L &lda_lx(uint32_t v) { return op24(0xBF, v); }
  L &sta_lx(uint32_t v) { return op24(0x9F, v); }

  // Control flow.
  L &bne(uint16_t t) { return rel(0xD0, t); }
  L &beq(uint16_t t) { return rel(0xF0, t); }
  L &bcs(uint16_t t) { return rel(0xB0, t); }
  L &bra(uint16_t t) { return rel(0x80, t); }
  L &jsr(uint16_t t) { return op16(0x20, t); }
  L &jsl(uint32_t t) { return op24(0x22, t); }
  L &jmp(uint16_t t) { return op16(0x4C, t); }

 private:
  L &wrap(Asm &) { return *this; }
  Asm a_;
};

// ---- VRAM rows, DMA descriptor, word fills (bank $81) ----

inline void place_row_copies(GameKitTest &k) {
  // Copies two rows of 32 words from $7F:X to VRAM, the second $100 words below the first. The row
  // code at $9409 runs once through the JSR and once by falling into it, and its RTS then returns
  // to the caller. X is not reset, so the rows come from 128 consecutive bytes.
  L(k, 0x8193FA)
      .ldy_i16(0x0080).sty_abs(0x2115).pha().at(0x9401).jsr(0x9409)
      .at(0x9404).pla().clc().adc_i16(0x0100)
      .at(0x9409).sta_abs(0x2116).ldy_i16(0x0020)
      .at(0x940F).lda_lx(0x7F0000).sta_abs(0x2118).inx().inx().dey().bne(0x940F)
      .at(0x941B).rts();
  // The last copy is entered by JMP, so its RTS returns straight to this routine's caller.
  L(k, 0x81CBE4)
      .lda_i16(0x5000).ldx_i16(0x8000).at(0xCBEA).jsr(0x93FA)
      .at(0xCBED).lda_i16(0x5020).ldx_i16(0x8280).at(0xCBF3).jsr(0x93FA)
      .at(0xCBF6).lda_i16(0x5040).ldx_i16(0x8500).at(0xCBFC).jmp(0x93FA);
}

inline void place_dma_descriptor(GameKitTest &k) {
  L l(k, 0x8194F4);
  // X points at a ten-byte record: VRAM increment mode, VRAM address (2), DMA mode, target
  // register, source address (2), source bank, byte count (2). Each copy moves a word, so the ones
  // at offsets 7 and 0 spill into the next register; the copies at 8 and 1 store the same byte
  // there again.
  const uint16_t regs[] = {0x4300, 0x4302, 0x4304, 0x4305, 0x2115, 0x2116};
  const uint16_t offs[] = {3, 5, 7, 8, 0, 1};
  for (int i = 0; i < 6; i++) l.lda_absx(offs[i]).sta_abs(regs[i]);
  l.sep(0x30).lda_i8(0x01).sta_abs(0x420B).rep(0x30).at(0x9521).rtl();
}

inline void place_word_fills(GameKitTest &k) {
  // The list starts at $94CE, right after the RTL, and is read through the data bank, hence PHK
  // and PLB.
  L(k, 0x8194C2).phb().phk().plb().ldx_i16(0x94CE).at(0x94C8).jsl(0x819578).at(0x94CC).plb().at(0x94CD).rtl();
  // Walks a list of record pointers up to a zero word. Each record holds a fill word, a 24-bit
  // destination and a byte count. The word goes to $211B low byte first and is multiplied by the 1
  // in $211C, so $2134 and $2135 read back its two bytes. $3481 sets a DMA from that register pair
  // to memory: $1234 fills with $34, $12, $34, $12. PHY and PLY keep the list position, as Y is
  // reused.
  L(k, 0x819578)
      .txy()
      .at(0x9579).ldx_absy(0x0000).beq(0x9586)
      .at(0x957E).jsl(0x819587)
      .at(0x9582).iny().iny().bra(0x9579)
      .at(0x9586).rtl()
      .at(0x9587).phy().sep(0x20)
      .lda_absx(0x0000).sta_abs(0x211B).lda_absx(0x0001).sta_abs(0x211B)
      .lda_i8(0x01).sta_abs(0x211C).sta_abs(0x211C)
      .ldy_i16(0x3481).sty_abs(0x4300)
      .ldy_absx(0x0002).sty_abs(0x4302).lda_absx(0x0004).sta_abs(0x4304).ldy_absx(0x0005).sty_abs(0x4305)
      .lda_i8(0x01).sta_abs(0x420B).rep(0x20).ply()
      .at(0x95BE).rtl();
}

// ---- Upload jobs and colour copy (bank $05 or $85) ----

inline void place_upload_job(GameKitTest &k, uint8_t bank) {
  // Needs an 8-bit A on entry. X is a byte offset into three word tables for source, size and VRAM
  // address, which lie $26 bytes apart, room for 19 entries each. X = 4 reads $81AE, $81D4 and
  // $81FA. $2115 is left as the caller set it.
  L l(k, (uint32_t)bank << 16 | 0x8171);
  l.lda_i8(0x01).sta_abs(0x4300).lda_i8(0x18).sta_abs(0x4301)
      .lda_absx(0x81AA).sta_abs(0x4302).lda_absx(0x81AB).sta_abs(0x4303)
      .lda_i8(0x7F).sta_abs(0x4304)
      .lda_absx(0x81D0).sta_abs(0x4305).lda_absx(0x81D1).sta_abs(0x4306)
      .lda_absx(0x81F6).sta_abs(0x2116).lda_absx(0x81F7).sta_abs(0x2117)
      .lda_i8(0x01).sta_abs(0x420B)
      .at(0x81A9).rts();
}

inline void place_colour_copy(GameKitTest &k, uint8_t bank) {
  // One colour is two writes to $2122, low byte first. The caller sets the colour address
  // beforehand; X and Y both come back advanced by 2.
  L(k, (uint32_t)bank << 16 | 0x9EC4)
      .sep(0x20)
      .lda_lx(0x7F0000).op16(0x8D, 0x2122).inx().iny()
      .lda_lx(0x7F0000).op16(0x8D, 0x2122).inx().iny()
      .rep(0x20).at(0x9EDA).rts();
}

// ---- Mode 7 tiles and stepped upload (bank $81) ----

inline void place_mode7_tiles(GameKitTest &k) {
  // Turns A-low tiles of four bitplanes at $7F:X into one byte per pixel at $7F:Y. Each ROL shifts
  // in one plane bit, plane 3 first, so the high byte of A ends up as the upper nibble: 3 with
  // bits 0101 gives $35. A pixel of 0 is stored as $00, not $30. Rows advance Y by 16 and the ADC
  // skips the 16 bytes of the upper planes. A count of 0 runs 256 tiles, since DEC comes before
  // the test.
  L(k, 0x819638)
      .phb().pha().txa().tyx().tay().pla().sep(0x20).sta_dp(0x0C).xba().sta_dp(0x12).lda_i8(0x7F).pha().plb()
      .at(0x9649).lda_i8(0x08).sta_dp(0x10)
      .at(0x964D).lda_i8(0x08).sta_dp(0x0E)
      .lda_absy(0x0000).sta_dp(0x02).lda_absy(0x0001).sta_dp(0x04)
      .lda_absy(0x0010).sta_dp(0x06).lda_absy(0x0011).sta_dp(0x08)
      .at(0x9665).lda_dp(0x12)
      .asl_dp(0x08).rol_a().asl_dp(0x06).rol_a().asl_dp(0x04).rol_a().asl_dp(0x02).rol_a()
      .bit_i8(0x0F).bne(0x9679)
      .at(0x9677).lda_i8(0x00)
      .at(0x9679).sta_lx(0x7F0000).inx().dec_dp(0x0E).bne(0x9665)
      .at(0x9682).iny().iny().dec_dp(0x10).bne(0x964D)
      .at(0x9688).rep(0x21).tya().adc_i16(0x0010).tay().sep(0x20).dec_dp(0x0C).bne(0x9649)
      .at(0x9695).rep(0x20).plb().at(0x9698).rtl();
}

// $1D0C is the state: 0 is idle, and bit 15 marks an upload under way so that step 0 differs from
// idle. Each call does one step, 0 to 18. Steps 0 to 15 store just the low byte of the counter,
// which keeps bit 15; when the count reaches $8013 it goes back to 0.
inline void place_mode7_upload(GameKitTest &k) {
  // Steps 0 to 7 send the low bytes of VRAM words $0000-$3FFF and steps 8 to 15 the high bytes,
  // $800 at a time. Step 9: 9 x 8 = $48 gives source $7F:4800, $48 AND $3F = $08 gives VRAM $0800,
  // and bit 3 selects register $19 with increment after the high byte. Steps 16 and 17 use the two
  // descriptors from $C3E0, step 18 the tile-map pieces.
  L(k, 0x81C35B)
      .lda_abs(0x1D0C).beq(0xC3AA)
      .at(0xC360).and_i16(0x7FFF).tax().cpx_i16(0x0010).bcs(0xC3AB)
      .at(0xC369).sep(0x20).stz_abs(0x4300)
      .txa().lsr_a().lsr_a().lsr_a().ora_i8(0x18).sta_abs(0x4301)
      .txa().and_i8(0x08).asl_a().asl_a().asl_a().asl_a().sta_abs(0x2115)
      .stz_abs(0x4302).txa().asl_a().asl_a().asl_a().sta_abs(0x4303)
      .and_i8(0x3F).sta_abs(0x2117).stz_abs(0x2116)
      .lda_i8(0x7F).sta_abs(0x4304).ldy_i16(0x0800).sty_abs(0x4305)
      .lda_i8(0x01).sta_abs(0x420B)
      .inx().txa().sta_abs(0x1D0C).rep(0x20)
      .at(0xC3AA).rtl()
      // REP #$30 changes nothing here; it stands for the rest of the
      // block's 18 cycles.
      .at(0xC3AB).phb().phk().plb().rep(0x30).cpx_i16(0x0010).bne(0xC3BE)
      .at(0xC3B5).ldx_i16(0xC3E0).at(0xC3B8).jsl(0x8194F4)
      .at(0xC3BC).bra(0xC3CF)
      .at(0xC3BE).cpx_i16(0x0011).bne(0xC3CC)
      .at(0xC3C3).ldx_i16(0xC3EA).at(0xC3C6).jsl(0x8194F4)
      .at(0xC3CA).bra(0xC3CF)
      .at(0xC3CC).jsr(0xE7F6)
      .at(0xC3CF).lda_abs(0x1D0C).inc_a().cmp_i16(0x8013).bne(0xC3DB)
      .at(0xC3D8).lda_i16(0x0000)
      .at(0xC3DB).sta_abs(0x1D0C).plb().at(0xC3DF).rtl()
      .at(0xC3E0);
}

// The course tile-map pieces $81:E7F6 that step 18 calls: four channel-0
// transfers from $7F:C000-$C5FF to VRAM words $7C00-$7EFF through $E836.
inline void place_tile_map_pieces(GameKitTest &k) {
  L l(k, 0x81E7F6);
  l.lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x1801).sta_abs(0x4300).stz_abs(0x4302);
  // Call site, byte count, VRAM word address, source address. The pieces join up in VRAM, as $7C00
  // + $300 / 2 = $7D80, but their sources are not in order.
  const uint16_t pieces[4][4] = {{0xE80E, 0x0300, 0x7C00, 0xC100},
                                 {0xE81A, 0x0100, 0x7D80, 0xC000},
                                 {0xE826, 0x0100, 0x7E00, 0xC500},
                                 {0xE832, 0x0100, 0x7E80, 0xC400}};
  for (const auto &p : pieces) l.ldx_i16(p[1]).lda_i16(p[2]).ldy_i16(p[3]).at(p[0]).jsr(0xE836);
  l.at(0xE835).rts()
      .at(0xE836).sty_abs(0x4302).sta_abs(0x2116).lda_i16(0x007F).sta_abs(0x4304).op16(0x8E, 0x4305)
      .lda_i16(0x0001).sta_abs(0x420B).at(0xE84B).rts();
}

// ---- Run-list block copies (bank $84) ----

inline void place_run_lists(GameKitTest &k) {
  // X points at a 24-bit source, a 24-bit destination, then pairs of block count and block index
  // up to a zero count. Blocks are 16 bytes: the pair 3, $12 copies 48 bytes from source + $120. Y
  // is never reset between runs, so the output is continuous. INC $17 runs with an 8-bit A and
  // steps the low byte alone, so the pairs must not cross a 256-byte page.
  L(k, 0x84E204)
      .sep(0x20).phb().pla().sta_dp(0x19).phb()
      .lda_absx(0x0002).pha().ldy_absx(0x0003).sty_dp(0x09).lda_absx(0x0005).sta_dp(0x0B)
      .ldy_absx(0x0000).sty_dp(0x06).ldy_i16(0x0000).plb()
      .inx().inx().inx().inx().inx().inx().stx_dp(0x17)
      .at(0xE22A).lda_idl(0x17).beq(0xE23D)
      .at(0xE22E).sta_dp(0x02).stz_dp(0x03).inc_dp(0x17).lda_idl(0x17).inc_dp(0x17).at(0xE238).jsr(0xE241)
      .at(0xE23B).bra(0xE22A)
      .at(0xE23D).plb().rep(0x20).at(0xE240).rtl()
      .at(0xE241).rep(0x21).and_i16(0x00FF).asl_a().asl_a().asl_a().asl_a().adc_dp(0x06).tax()
      .at(0xE24D).lda_i16(0x0008).sta_dp(0x0E)
      .at(0xE252).lda_absx(0x0000).sta_idly(0x09).inx().inx().iny().iny().dec_dp(0x0E).bne(0xE252)
      .at(0xE25F).dec_dp(0x02).bne(0xE24D)
      .at(0xE263).sep(0x20).at(0xE265).rts();
  // Same record layout with 64-byte blocks. Masking a word read one byte early leaves the wanted
  // byte times 256; shifting by 3 gives words to copy and by 2 the byte offset. The pair 2, 3
  // gives $40 words from offset $C0. X becomes the word counter, so PHX keeps the list position.
  L(k, 0x84E331)
      .sep(0x20).ldy_absx(0x0000).sty_dp(0x06).lda_absx(0x0002).sta_dp(0x08)
      .ldy_absx(0x0003).sty_dp(0x09).lda_absx(0x0005).sta_dp(0x0B).rep(0x20)
      .at(0xE349).lda_absx(0x0005).and_i16(0xFF00).beq(0xE369)
      .at(0xE351).lsr_a().lsr_a().lsr_a().pha().lda_absx(0x0006).and_i16(0xFF00).lsr_a().lsr_a().tay()
      .pla().phx().tax().at(0xE361).jsr(0xE36A)
      .at(0xE364).plx().inx().inx().bra(0xE349)
      .at(0xE369).rtl()
      .at(0xE36A).lda_idly(0x06).sta_idl(0x09).iny().iny().inc_dp(0x09).inc_dp(0x09).dex().bne(0xE36A)
      .at(0xE377).rts();
}

}  // namespace gamekit
