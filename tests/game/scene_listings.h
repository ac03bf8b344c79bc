// 65816 listings of the character scene (bank $85; the scroll step also
// shows in bank $05, which mirrors $85 on this board) for the synthetic
// cartridge, with the sprite-buffer routines it calls ($85:B940-$B9EC, the
// sprites' own listings), and the scene's data: window table, graphics
// tables, pose pointer tables with their sprite lists, shift tables, stage
// tables, picture and tile tables. The at() checks pin every block start,
// call site and return to its address.
#pragma once
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/game/kit/game_kit.h"
#include "tests/game/sprite_listings.h"

namespace gamekit {
namespace scn {

// ---- Assembler ----

class Sx {
 public:
  Sx(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  // Emits nothing: it checks that the code so far ends at addr, so an instruction of the wrong
  // length is caught at the next at() instead of shifting everything behind it.
  Sx &at(uint16_t addr) { return w(a_.at(addr)); }
  Sx &word(uint16_t v) { return w(a_.bytes({(uint8_t)v, (uint8_t)(v >> 8)})); }
  uint16_t here() const { return a_.here16(); }

  Sx &phb() { return op(0x8B); }
  Sx &phk() { return op(0x4B); }
  Sx &plb() { return op(0xAB); }
  Sx &pha() { return op(0x48); }
  Sx &pla() { return op(0x68); }
  Sx &phx() { return op(0xDA); }
  Sx &plx() { return op(0xFA); }
  Sx &phy() { return op(0x5A); }
  Sx &ply() { return op(0x7A); }
  Sx &tax() { return op(0xAA); }
  Sx &tay() { return op(0xA8); }
  Sx &clc() { return op(0x18); }
  Sx &sec() { return op(0x38); }
  Sx &inx() { return op(0xE8); }
  Sx &iny() { return op(0xC8); }
  Sx &inc_a() { return op(0x1A); }
  Sx &dec_a() { return op(0x3A); }
  Sx &asl_a() { return op(0x0A); }
  Sx &lsr_a() { return op(0x4A); }
  Sx &rts() { return op(0x60); }
  Sx &rtl() { return op(0x6B); }
  // REP and SEP only emit their bytes; the assembler keeps no record of the register widths. After
  // REP #$20 the accumulator is 16 bits wide and immediates need the plain _i forms, after SEP
  // #$20 the _i8 forms.
  Sx &rep(uint8_t v) { return op8(0xC2, v); }
  Sx &sep(uint8_t v) { return op8(0xE2, v); }

  // LDA # has opcode $A9 for both widths and only the operand length differs. The wrong form would
  // make the processor take an operand byte for an opcode or swallow the next one.
  Sx &lda_i(uint16_t v) { return op16(0xA9, v); }
  Sx &lda_i8(uint8_t v) { return op8(0xA9, v); }
  Sx &ldx_i(uint16_t v) { return op16(0xA2, v); }
  Sx &ldx_i8(uint8_t v) { return op8(0xA2, v); }
  Sx &ldy_i(uint16_t v) { return op16(0xA0, v); }
  Sx &cmp_i(uint16_t v) { return op16(0xC9, v); }
  Sx &cmp_i8(uint8_t v) { return op8(0xC9, v); }
  Sx &cpx_i(uint16_t v) { return op16(0xE0, v); }
  Sx &cpx_i8(uint8_t v) { return op8(0xE0, v); }
  Sx &adc_i(uint16_t v) { return op16(0x69, v); }
  Sx &sbc_i(uint16_t v) { return op16(0xE9, v); }
  Sx &and_i(uint16_t v) { return op16(0x29, v); }
  Sx &eor_i(uint16_t v) { return op16(0x49, v); }
  Sx &eor_i8(uint8_t v) { return op8(0x49, v); }

  Sx &lda_d(uint8_t d) { return op8(0xA5, d); }
  Sx &sta_d(uint8_t d) { return op8(0x85, d); }
  Sx &stz_d(uint8_t d) { return op8(0x64, d); }
  Sx &inc_d(uint8_t d) { return op8(0xE6, d); }
  Sx &ldx_d(uint8_t d) { return op8(0xA6, d); }
  Sx &sbc_d(uint8_t d) { return op8(0xE5, d); }
  Sx &bit_dx(uint8_t d) { return op8(0x34, d); }
  Sx &lda_sr(uint8_t d) { return op8(0xA3, d); }
  Sx &lda_ily(uint8_t d) { return op8(0xB7, d); }  // LDA [dp],Y
  Sx &sta_ily(uint8_t d) { return op8(0x97, d); }  // STA [dp],Y

  // Absolute operands carry no bank and use the data bank register, which is why the routines
  // entered by JSL begin with PHB, PHK, PLB. The long forms ora_l and sbc_lx name their bank
  // themselves.
  Sx &lda_a(uint16_t a) { return op16(0xAD, a); }
  Sx &sta_a(uint16_t a) { return op16(0x8D, a); }
  Sx &stz_a(uint16_t a) { return op16(0x9C, a); }
  Sx &inc_abs(uint16_t a) { return op16(0xEE, a); }
  Sx &asl_abs(uint16_t a) { return op16(0x0E, a); }
  Sx &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Sx &ldy_a(uint16_t a) { return op16(0xAC, a); }
  Sx &stx_a(uint16_t a) { return op16(0x8E, a); }
  Sx &sty_a(uint16_t a) { return op16(0x8C, a); }
  Sx &adc_a(uint16_t a) { return op16(0x6D, a); }
  Sx &sbc_a(uint16_t a) { return op16(0xED, a); }
  Sx &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Sx &lda_ay(uint16_t a) { return op16(0xB9, a); }
  Sx &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Sx &sta_ay(uint16_t a) { return op16(0x99, a); }
  Sx &ora_l(uint32_t a) { return op24(0x0F, a); }
  Sx &sbc_lx(uint32_t a) { return op24(0xFF, a); }

  Sx &beq(uint16_t t) { return rel(0xF0, t); }
  Sx &bne(uint16_t t) { return rel(0xD0, t); }
  Sx &bcs(uint16_t t) { return rel(0xB0, t); }
  Sx &bcc(uint16_t t) { return rel(0x90, t); }
  Sx &bra(uint16_t t) { return rel(0x80, t); }
  Sx &jmp(uint16_t t) { return op16(0x4C, t); }
  // JMP (table,X) reads its target from the program bank, so the stage tables have to lie in bank
  // $85 beside the code.
  Sx &jmp_x(uint16_t t) { return op16(0x7C, t); }
  // JSR pushes two bytes and JSL three, so a routine ending in RTS must be reached by JSR and one
  // ending in RTL by JSL.
  Sx &jsr(uint16_t t) { return op16(0x20, t); }
  Sx &jsl(uint32_t t) { return op24(0x22, t); }

 private:
  Sx &op(uint8_t o) { return w(a_.op(o)); }
  Sx &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Sx &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  Sx &op24(uint8_t o, uint32_t v) { return w(a_.op24(o, v)); }
  Sx &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  // Drops the Asm reference that each emitting call returns and hands back this object, so that
  // chains stay on Sx and its mnemonics.
  Sx &w(Asm &) { return *this; }
  Asm a_;
};

inline Sx at85(GameKitTest &k, uint16_t addr) { return Sx(k, 0x850000u | addr); }
inline void rom16(GameKitTest &k, uint32_t at, uint16_t v) { k.cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

// ---- Screen set-up, vertical blank, scroll step ----

inline void place_screen(GameKitTest &k) {
  // $210F takes the scroll value in two writes, low byte first, so $64 and then $65 must go out in
  // this order with an 8-bit accumulator. REP #$30 restores 16-bit registers before the JSL.
  at85(k, 0x809B).phb().phk().plb().sep(0x30)
      .lda_a(0x0064).sta_a(0x210F).lda_a(0x0065).sta_a(0x210F).lda_i8(0x02).sta_a(0x420C).rep(0x30)
      .at(0x80B3).jsl(0x81CB35)
      .at(0x80B7).plb().at(0x80B8).rtl();
  // $8277 contains no SEP, yet uses 8-bit immediates for A and X: it has to be entered with both
  // registers already 8 bits wide, and so does $84C5, which calls it without changing the widths.
  Sx r = at85(k, 0x8277);
  const std::pair<uint16_t, uint8_t> writes[] = {
      {0x2105, 0x01}, {0x212C, 0x17}, {0x2123, 0x22}, {0x212E, 0x03}, {0x2107, 0x10}, {0x2108, 0x15},
      {0x2109, 0x1C}, {0x210B, 0x00}, {0x210C, 0x22}, {0x2101, 0x02}, {0x2115, 0x80}, {0x4310, 0x41},
      {0x4311, 0x26}, {0x4312, 0x80}, {0x4313, 0x01}, {0x4314, 0x00}, {0x4315, 0x00}};
  for (auto [reg, v] : writes) r.lda_i8(v).sta_a(reg);
  // $4316 is written without a load and receives the 0 left in A by the last pair of writes, so
  // that pair must stay last and keep its value. The loop then copies 13 bytes to $0180, the
  // address that $4312-$4314 give to the transfer channel.
  r.sta_a(0x4316).lda_i8(0x85).sta_a(0x4317).ldx_i8(0x00)
      .at(0x82D6).lda_ax(0x82E2).sta_ax(0x0180).inx().cpx_i8(0x0D).bne(0x82D6)
      .at(0x82E1).rts();
  // At $84D1 the INC runs with a 16-bit accumulator so that $64 carries into $65: $00FF becomes
  // $0100, and $809B sends the two halves to the scroll register.
  at85(k, 0x84C5).phb().phk().plb().at(0x84C8).jsl(0x84F38C)
      .at(0x84CC).jsr(0x8277)
      .at(0x84CF).plb().at(0x84D0).rtl()
      .at(0x84D1).rep(0x20).inc_d(0x64).sep(0x20).at(0x84D7).rts();
}

// ---- Sprite graphics upload ----

inline void place_upload(GameKitTest &k) {
  at85(k, 0xBAC8).phb().phk().plb().at(0xBACB).jsr(0x99AE).plb().at(0xBACF).rtl();
  Sx b = at85(k, 0x99AE);
  // Each block is {video memory word address, offset of its three-byte source pointer, offset into
  // the table of runs}. Only the second block starts at offset 4 and so takes the runs 2, 3, 6 and
  // 7; the others take 0, 1, 4 and 5.
  const uint16_t blocks[8][3] = {{0x5400, 0, 0},  {0x5600, 3, 4},  {0x5440, 6, 0},  {0x5480, 9, 0},
                                 {0x54C0, 12, 0}, {0x5640, 15, 0}, {0x5680, 18, 0}, {0x56C0, 21, 0}};
  // Three loads and a JSR make 12 bytes per block, so the calls sit at $99B7 + 12 * i and the
  // eight blocks end at the RTS at $9A0E.
  for (int i = 0; i < 8; i++)
    b.lda_i(blocks[i][0]).ldx_i(blocks[i][1]).ldy_i(blocks[i][2]).at((uint16_t)(0x99B7 + 12 * i)).jsr(0x9A0F);
  // $9A0F uploads two rows of two 64-byte runs, the second row $0100 words further on in video
  // memory. It keeps the start address on the stack and Y in $01EE, because $9A5C uses Y as source
  // index. $9A4D returns with an 8-bit accumulator after reading the bank byte, hence the REP #$20
  // behind the call. The words land one after another only because $2115 is set to $80, which
  // moves the address on after each high byte.
  b.at(0x9A0E).rts()
      .at(0x9A0F).pha().sta_a(0x2116).at(0x9A13).jsr(0x9A4D)
      .sty_a(0x01EE).rep(0x20).lda_ay(0x9A6B).at(0x9A1E).jsr(0x9A5C)
      .ldy_a(0x01EE).lda_ay(0x9A6D).at(0x9A27).jsr(0x9A5C)
      .pla().clc().adc_i(0x0100).sta_a(0x2116).ldy_a(0x01EE).lda_ay(0x9A73).at(0x9A38).jsr(0x9A5C)
      .ldy_a(0x01EE).lda_ay(0x9A75).at(0x9A41).jsr(0x9A5C)
      .at(0x9A44).rts()
      .at(0x9A45).lda_ily(0x60).sta_a(0x2118).iny().iny().at(0x9A4C).rts()
      .at(0x9A4D).lda_ax(0x9EEF).sta_d(0x60).sep(0x20).inx().inx().lda_ax(0x9EEF).sta_d(0x62).at(0x9A5B).rts()
      .at(0x9A5C).tay().ldx_i(0x0000)
      .at(0x9A60).jsr(0x9A45).inx().inx().cpx_i(0x0040).bne(0x9A60)
      .at(0x9A6A).rts();
}

// The graphics word at a cartridge address: distinct for every source.
inline uint16_t graphics_word(uint32_t a24) { return (uint16_t)(a24 * 0x9E37 >> 3 ^ a24 >> 5); }

// Offset table (eight runs of 64 bytes) and the eight sources; the fifth
// block's source ends 32 bytes before the end of bank $C2, so its first run
// continues in bank $C3.
inline uint32_t graphics_source(int entry) {
  // The sources are $0400 apart and $0200 long, so none overlaps another. For entry 4, offset $20
  // already lies at $C3:0000, which shows whether [$60],Y carries into the bank.
  return entry == 4 ? 0xC2FFE0u : 0xC10000u + 0x0400u * (uint32_t)entry;
}
inline void place_graphics(GameKitTest &k) {
  for (int i = 0; i < 8; i++) rom16(k, 0x859A6B + 2 * i, (uint16_t)(0x40 * i));
  for (int e = 0; e < 8; e++) {
    const uint32_t s = graphics_source(e);
    k.cart.place(0x859EEF + 3 * e, {(uint8_t)s, (uint8_t)(s >> 8), (uint8_t)(s >> 16)});
    for (uint32_t o = 0; o < 0x200; o += 2) {
      const uint32_t a = (s & 0xFF0000) + ((s & 0xFFFF) + o);  // carries into the next bank
      rom16(k, a, graphics_word(a));
    }
  }
}

// The window table the set-up copies.
inline std::vector<uint8_t> window_table() {
  // The length must stay 13 bytes, the count in the copy loop's CPX #$0D; the table lies directly
  // behind that routine's RTS.
  return {0x40, 0x00, 0x90, 0x30, 0x10, 0x90, 0x01, 0x20, 0x90, 0x7F, 0x30, 0x90, 0x00};
}

// ---- Scene data ----

// Pointer tables: every even word address from $A330 to $A77F holds the
// address of a list of its own. The first word of each character's pose
// table points to a five-entry list (so the eight packed at the start
// reach past sprite 31); every other list has 1-3 entries.
constexpr uint16_t kTablesLo = 0xA330, kTablesHi = 0xA780;

// The bases stand in the order of characters(), A to H, and the index chooses a five-entry list's
// address. Any other table word gives -1.
inline int pose_base_index(uint16_t w) {
  static const uint16_t bases[] = {0xA330, 0xA54E, 0xA404, 0xA476, 0xA4AE, 0xA63A, 0xA71A, 0xA75A};
  for (int i = 0; i < 8; i++)
    if (bases[i] == w) return i;
  return -1;
}
// Lists must not overlap. A short list takes 14 bytes at most, three entries and the end word,
// which is the spacing from $C000 on; the 552 words of the range end at $DE30, below $F000. A
// five-entry list takes 22 of its 32 bytes. Word $A332, for example, has its list at $C00E.
inline uint16_t list_addr(uint16_t w) {
  const int b = pose_base_index(w);
  return b >= 0 ? (uint16_t)(0xF000 + 0x20 * b) : (uint16_t)(0xC000 + 14 * ((w - kTablesLo) / 2));
}
inline int list_len(uint16_t w) { return pose_base_index(w) >= 0 ? 5 : 1 + (w / 2) % 3; }
// Entry j of the list of table word w: {x, y} and {tile, attributes}.
// Character C's first pose list starts at x $05.
inline uint16_t entry_xy(uint16_t w, int j) {
  // Ordinary x values run from $10 to $8F and the largest x shift is $0F, so only character C's
  // $05 can wrap below zero. y stays at $9F or less, so a position word never equals the end word
  // $FFFF.
  const uint8_t x = w == 0xA404 && j == 0 ? 0x05 : (uint8_t)(0x10 + ((w * 7 + j * 13) & 0x7F));
  const uint8_t y = (uint8_t)(0x20 + ((w * 5 + j * 11) & 0x7F));
  return (uint16_t)(y << 8 | x);
}
inline uint16_t entry_ta(uint16_t w, int j) { return (uint16_t)(((w >> 8) ^ 0x10) << 8 | ((w + j * 3) & 0xFF)); }
inline std::vector<uint16_t> list_words(uint16_t w) {
  std::vector<uint16_t> v;
  for (int j = 0; j < list_len(w); j++) {
    v.push_back(entry_xy(w, j));
    v.push_back(entry_ta(w, j));
  }
  return v;
}

// Writes the pointer of every table word and, at the address it names, the list and its end word.
// All bytes follow from the word's own address, so a test can work out the expected sprites
// without reading the cartridge.
inline void place_lists(GameKitTest &k) {
  for (uint16_t w = kTablesLo; w < kTablesHi; w += 2) {
    rom16(k, 0x850000u | w, list_addr(w));
    uint16_t a = list_addr(w);
    for (uint16_t v : list_words(w)) {
      rom16(k, 0x850000u | a, v);
      a += 2;
    }
    rom16(k, 0x850000u | a, 0xFFFF);
  }
}

// The thrown object's five pictures ($B775) and the bouncing sprite's
// eight tile words ($B25F).
inline uint16_t picture(int i) { return (uint16_t)(0x3880 + 0x11 * i); }
inline uint16_t tile_word(int i) { return (uint16_t)(0x3C10 + 0x21 * i); }

inline void place_tables(GameKitTest &k) {
  // Fills the 16 bytes between the RTS at $B25E and character E's init at $B26F. The pictures at
  // $B775 are not written here, because place_shared emits them behind its code.
  for (int i = 0; i < 8; i++) rom16(k, 0x85B25F + 2 * i, tile_word(i));
  k.cart.place(0x8582E2, window_table());
  place_graphics(k);
  place_lists(k);
}

// A stage table: the words of its targets.
inline void place_words(GameKitTest &k, uint16_t at, const std::vector<uint16_t> &words) {
  for (size_t i = 0; i < words.size(); i++) rom16(k, 0x850000u | (uint16_t)(at + 2 * i), words[i]);
}

// ---- Scene initialisation, stubs, shared routines ----

struct Character {
  char name;
  // init and update are the routines, pose_table the pointer table they read, and pose_word the
  // work RAM word from which $BAD0 copies the pose to $63.
  uint16_t init, pose_table, update_stub, update, pose_word;
  int order;  // place in the initialisation
};
// Listed by letter, because init_stub takes the position in this list; code that needs the order
// of placement has to search by the order field.
inline const std::vector<Character> &characters() {
  static const std::vector<Character> c = {
      {'A', 0xAF83, 0xA330, 0xAF3E, 0xAFA4, 0x18F6, 3}, {'B', 0xB37F, 0xA54E, 0xAF42, 0xB3A0, 0x18F8, 4},
      {'C', 0xB0B8, 0xA404, 0xAF46, 0xB0D9, 0x18F0, 0}, {'D', 0xB18B, 0xA476, 0xAF4A, 0xB1AC, 0x18F2, 1},
      {'E', 0xB26F, 0xA4AE, 0xAF4E, 0xB290, 0x18FE, 7}, {'F', 0xB4C4, 0xA63A, 0xAF52, 0xB4E5, 0x18F4, 2},
      {'G', 0xB602, 0xA71A, 0xAF56, 0xB623, 0x18FA, 5}, {'H', 0xB781, 0xA75A, 0xAF5A, 0xB7A2, 0x18FC, 6}};
  return c;
}
// A stub is a JSR and an RTS, four bytes, so character H's is at $AEF3 + 28 = $AF0F.
inline uint16_t init_stub(int index) { return (uint16_t)(0xAEF3 + 4 * index); }
// The high byte shifts y and the low byte x: order 3 with layout 2 gives $270A. Layout counts
// double in y but once in x, so all 32 words differ and a word taken from the wrong character or
// layout shows.
inline uint16_t shift_word(int order, int layout) {
  return (uint16_t)((0x20 + 2 * layout + order) << 8 | (0x05 + layout + order));
}

inline void place_init(GameKitTest &k) {
  for (int i = 0; i < 8; i++) {
    const Character &c = characters()[i];
    at85(k, init_stub(i)).jsr(c.init).rts();
    // F's update at $B4E5 is not assembled, so its stub is left out as well.
    if (c.name != 'F') at85(k, c.update_stub).jsr(c.update).rts();
    Sx r = at85(k, c.init);
    // PHY and PHX keep the buffer offset and the list address over the first call. PLX and PLY
    // bring them back in reverse order, so that $B9AC goes over the same entries with the shift
    // now in $60.
    r.phy().ldx_d(0x63).lda_ax(c.pose_table).tax().phx().at((uint16_t)(c.init + 0x08)).jsr(0xB999)
        .at((uint16_t)(c.init + 0x0B)).ldx_a(0x01A8).lda_ax((uint16_t)(c.init + 0x19)).sta_d(0x60).plx().ply()
        .at((uint16_t)(c.init + 0x15)).jsr(0xB9AC).at((uint16_t)(c.init + 0x18)).rts();
    // The four shift words follow the RTS directly at +$19, where the LDA above reads them with X
    // = 0, 2, 4 or 6.
    for (int n = 0; n < 4; n++) r.word(shift_word(c.order, n));
  }
  Sx s = at85(k, 0xBAD0);
  // Y is set to 0 only here; each init leaves it behind its last entry and the next one continues
  // there. The 6 in $01A8 chooses layout 3 for all eight characters.
  s.phb().phk().plb().at(0xBAD3).ldy_i(0x0000).ldx_i(0x0006).stx_a(0x01A8);
  for (int n = 0; n < 8; n++) {
    const Character *c = nullptr;
    for (const Character &x : characters())
      if (x.order == n) c = &x;
    s.lda_a(c->pose_word).sta_a(0x0063).at((uint16_t)(0xBAE2 + 9 * n)).jsr(c->init);
  }
  // Parking has to come after all the inits, since these four position words may lie inside the
  // lists just placed.
  s.at(0xBB24).lda_i(0xE0F8).sta_a(0x0240).sta_a(0x0254).sta_a(0x0268).sta_a(0x027C).plb().at(0xBB34).rtl();
}

inline void place_shared(GameKitTest &k) {
  // X goes up to $32 in steps of two, so the loop writes $0344-$0377, entries 81 to 93. Stages
  // call it before drawing, so that sprites left over from a longer list disappear.
  at85(k, 0xB4B3).ldx_i(0x0000).lda_i(0xE0F8)
      .at(0xB4B9).sta_ax(0x0344).inx().inx().cpx_i(0x0034).bne(0xB4B9)
      .at(0xB4C3).rts();
  Sx t = at85(k, 0xB726);
  // One step of the throw. $01A6 grows by $0202 and is then subtracted from the position at $0350,
  // so x and y change together. Picture $38DE is written first and stays once $01AC has reached
  // 10; before that the table entry replaces it and $01AC moves on by 2. Entry 90 at $0368 is
  // moved only while $01AC is still 0. The sound request depends on the clock being exactly $0240.
  t.lda_d(0x8E).cmp_i(0x0240).bne(0xB734).lda_i(0x0049).at(0xB730).jsl(0x81F5A7)
      .at(0xB734).clc().lda_a(0x01A6).adc_i(0x0202).sta_a(0x01A6)
      .lda_a(0x0350).sec().sbc_a(0x01A6).sta_a(0x0350).lda_i(0x38DE).sta_a(0x0352)
      .lda_a(0x01AC).cmp_i(0x000A).beq(0xB774)
      .at(0xB756).ldx_a(0x01AC).lda_ax(0xB775).sta_a(0x0352).cpx_i(0x0000).bne(0xB76E)
      .at(0xB764).clc().lda_a(0x0368).adc_i(0x0202).sta_a(0x0368)
      .at(0xB76E).inc_abs(0x01AC).inc_abs(0x01AC)
      .at(0xB774).rts();
  // The five words must follow the RTS at $B774 without a gap, since the code reads them at $B775
  // with $01AC = 0 to 8.
  for (int i = 0; i < 5; i++) t.word(picture(i));
}

// Character A's pose table as code ($A2D7-$A339): only in the fixture that
// runs it.
inline void place_table_code(GameKitTest &k) {
  // The $A2D7 block runs on into $A330, whose BRA leads back, so the loop never ends. Its
  // $A330-$A339 are the addresses of the first five pose pointers, which is why place_scene does
  // not call this function.
  Sx c = at85(k, 0xA2D7);
  for (uint32_t a : {0xAF0F9E, 0x9B0F8A, 0xAF0F8E, 0x980F97, 0xAF0FA0, 0xAF0F8A, 0x9E0F9C, 0x8E0F99, 0xAD0F9B,
                     0x8A0F96, 0x920F9B, 0xAF0F98, 0x8A0F94, 0x9D0F9B, 0x8E0FAF, 0x990FA1, 0x9B0F8E, 0xA50F9D,
                     0xFF0000})
    c.ora_l(a);
  c.sbc_lx(0x5A2878).dec_a().sta_ily(0x4C).ldx_i(0xA00E).asl_abs(0x0EE0)
      .at(0xA330).bit_dx(0xA3).lsr_a().lda_sr(0x70).sta_ax(0x3340).bra(0xA2D7)
      .at(0xA33A);
}

// ---- Characters ----

// An update: LDA $8E; CMP #t; BEQ advance for each threshold (with B's
// extra CMP # that nothing tests); LDA $67; JMP dispatch; advance: LDA $67;
// INC A; STA $67; dispatch: ASL A; TAX; JMP (table,X).
inline void place_update(GameKitTest &k, uint16_t at, const std::vector<uint16_t> &thresholds, uint16_t table,
                         int trailing = -1) {
  // For B at $B3A0, four thresholds and the extra CMP put load at $B3B6, advance at $B3BE and
  // dispatch at $B3C3.
  const uint16_t load = (uint16_t)(at + 2 + 5 * thresholds.size());
  const uint16_t advance = (uint16_t)(load + (trailing >= 0 ? 8 : 5));
  const uint16_t dispatch = (uint16_t)(advance + 5);
  Sx u = at85(k, at);
  u.lda_d(0x8E);
  // The thresholds are tested for equality, not order: the stage in $67 goes up by one on every
  // call made while the clock equals a threshold, and a clock value that is skipped never advances
  // it.
  for (size_t i = 0; i < thresholds.size(); i++) u.at((uint16_t)(at + 2 + 5 * i)).cmp_i(thresholds[i]).beq(advance);
  u.at(load);
  if (trailing >= 0) u.cmp_i((uint16_t)trailing);
  u.lda_d(0x67).jmp(dispatch)
      .at(advance).lda_d(0x67).inc_a().sta_d(0x67)
      .at(dispatch).asl_a().tax().at((uint16_t)(dispatch + 2)).jmp_x(table);
}

// LDA table,X; TAX; JSR $B999; RTS at At.
inline void place_draw(GameKitTest &k, uint16_t at, uint16_t table) {
  // X is the byte offset of the pose in the table and Y the offset in the sprite buffer; the
  // caller sets both. A routine is eight bytes long, so several can stand directly behind one
  // another.
  at85(k, at).lda_ax(table).tax().at((uint16_t)(at + 4)).jsr(0xB999).at((uint16_t)(at + 7)).rts();
}

inline void place_character_a(GameKitTest &k) {
  // Three thresholds give stages 0 to 3, so only the first four words of the table at $B06E serve
  // as stages.
  place_update(k, 0xAFA4, {0x01B0, 0x0240, 0x0260}, 0xB06E);
  // Stage 3 parks the old sprites and animates with $01A0 and $6E. Every fourth call draws the
  // current $6E and then increments it; the calls between draw $6E as it stands. The jump through
  // $B076 uses the same table from its fifth word on, with room for $6E = 0 to 13. At 13 the
  // fourth call resets $6E to 0 and tests again, so an index past the table is never used.
  at85(k, 0xAFC4).ldx_i(0x0000).at(0xAFC7).jsr(0xB092).at(0xAFCA).ldx_i(0x0004).at(0xAFCD).jsr(0xB099)
      .at(0xAFD0).jmp(0xB06D)
      .at(0xAFD3).lda_i(0xA873).sta_a(0x0350).ldx_i(0x0000).at(0xAFDC).jsr(0xB092).at(0xAFDF).jsr(0xB726)
      .at(0xAFE2).jmp(0xB06D)
      .at(0xAFE5).jsr(0xB4B3)
      .at(0xAFE8).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x0004).beq(0xAFFA)
      .at(0xAFF3).lda_d(0x6E).asl_a().tax().jmp(0xB008)
      .at(0xAFFA).stz_a(0x01A0)
      .at(0xAFFD).lda_d(0x6E).cmp_i(0x000D).beq(0xB00B)
      .at(0xB004).asl_a().tax().inc_d(0x6E)
      .at(0xB008).jmp_x(0xB076)
      .at(0xB00B).stz_d(0x6E).jmp(0xAFFD)
      .at(0xB010).ldx_i(0x0000).at(0xB013).jsr(0xB092).at(0xB016).ldx_i(0x0000).at(0xB019).jsr(0xB099)
      .at(0xB01C).jmp(0xB06D);
  // Each pair is {pose offset, buffer offset}. The buffer offsets $0148 to $0150 lie in the parked
  // entries 82 to 84, so a pose that starts later leaves the earlier ones hidden.
  const uint16_t poses[7][2] = {{0x0000, 0x0148}, {0x0002, 0x0148}, {0x0004, 0x014C}, {0x0006, 0x0150},
                                {0x0008, 0x0150}, {0x000A, 0x0150}, {0x000C, 0x0150}};
  // Two loads and a JMP take nine bytes, which places the last of the seven at $B055, just before
  // the common tail at $B05E.
  for (int i = 0; i < 7; i++) at85(k, (uint16_t)(0xB01F + 9 * i)).ldy_i(poses[i][1]).ldx_i(poses[i][0]).jmp(0xB05E);
  at85(k, 0xB05E).jsr(0xB0B0).at(0xB061).ldx_i(0x0002).at(0xB064).jsr(0xB092).at(0xB067).ldx_i(0x0002)
      .at(0xB06A).jsr(0xB099).at(0xB06D).rts();
  place_words(k, 0xB06E, {0xB06D, 0xAFC4, 0xAFD3, 0xAFE5, 0xB010, 0xB01F, 0xB028, 0xB031, 0xB03A, 0xB043,
                          0xB04C, 0xB055, 0xB010, 0xB010, 0xB010, 0xB010, 0xB010, 0xB010});
  at85(k, 0xB092).ldy_i(0x0178).at(0xB095).jsr(0xB0A8).at(0xB098).rts()
      .at(0xB099).ldy_i(0x0168).at(0xB09C).jsr(0xB0A0).at(0xB09F).rts();
  place_draw(k, 0xB0A0, 0xA360);
  place_draw(k, 0xB0A8, 0xA330);
  place_draw(k, 0xB0B0, 0xA378);
}

inline void place_character_c(GameKitTest &k) {
  place_update(k, 0xB0D9, {0x01B0, 0x0244, 0x025A}, 0xB12C);
  // C enters its throwing stage at clock $0244, when $B726 no longer asks for the sound because it
  // tests for $0240. The stage therefore makes the request itself.
  at85(k, 0xB0F9).ldy_i(0x0168).ldx_i(0x0004).at(0xB0FF).jsr(0xB183).at(0xB102).jmp(0xB128)
      .at(0xB105).lda_d(0x8E).cmp_i(0x0244).bne(0xB113)
      .at(0xB10C).lda_i(0x0049).at(0xB10F).jsl(0x81F5A7)
      .at(0xB113).lda_i(0x9E74).sta_a(0x0350).at(0xB119).jsr(0xB726).at(0xB11C).jmp(0xB128)
      .at(0xB11F).jsr(0xB4B3).at(0xB122).jsr(0xB142).at(0xB125).jmp(0xB12B)
      .at(0xB128).jsr(0xB134).at(0xB12B).rts();
  place_words(k, 0xB12C, {0xB12B, 0xB0F9, 0xB105, 0xB11F});
  // $B142 alternates two pictures by the counter $01A0: values 1 to $80 take the branch to $B16A,
  // and $81 to $0120 the other. At $0120 the counter is cleared but that call still draws the
  // second picture, so a full cycle is 288 calls.
  at85(k, 0xB134).ldx_i(0x0000).ldy_i(0x0178).lda_ax(0xA404).tax().at(0xB13E).jsr(0xB999).at(0xB141).rts()
      .at(0xB142).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x0081).bcc(0xB16A)
      .at(0xB14D).cmp_i(0x0120).bne(0xB155)
      .at(0xB152).stz_a(0x01A0)
      .at(0xB155).ldx_d(0x63).ldy_i(0x0168).at(0xB15A).jsr(0xB183)
      .at(0xB15D).ldy_i(0x0178).ldx_d(0x63).lda_ax(0xA408).tax().at(0xB166).jsr(0xB999).at(0xB169).rts()
      .at(0xB16A).ldy_i(0x0168).ldx_d(0x63).lda_ax(0xA460).tax().at(0xB173).jsr(0xB999)
      .at(0xB176).ldy_i(0x0178).ldx_d(0x63).lda_ax(0xA404).tax().at(0xB17F).jsr(0xB999).at(0xB182).rts();
  place_draw(k, 0xB183, 0xA45A);
}

inline void place_character_d(GameKitTest &k) {
  place_update(k, 0xB1AC, {0x01B0, 0x0244, 0x0260, 0x0261}, 0xB24A);
  // Stage 3 lasts a single clock, $0260 to $0261, because it sets the start values of the bounce
  // and repeating it would restart the movement. Stage 4 only draws while $01E6 is below 10 and
  // then calls $B853. A contact clears $01E6, so the sprite rests for nine calls. Pose 2 is shown
  // while $01E6 is below $0168, and pose 0 after that or on the contact itself.
  at85(k, 0xB1D1).lda_i(0xA677).sta_a(0x0368).lda_i(0x3CE2).sta_a(0x036A).jmp(0xB218)
      .at(0xB1E0).lda_d(0x8E).cmp_i(0x0244).bne(0xB1EE)
      .at(0xB1E7).lda_i(0x0049).at(0xB1EA).jsl(0x81F5A7)
      .at(0xB1EE).lda_i(0x9E74).sta_a(0x0350).at(0xB1F4).jsr(0xB726).at(0xB1F7).jmp(0xB218)
      .at(0xB1FA).jsr(0xB4B3)
      .at(0xB1FD).lda_i(0x0500).sta_a(0x01E0).lda_i(0xA878).sta_a(0x0368).lda_i(0x3CE4).sta_a(0x036A)
      .lda_i(0x0000).sta_a(0x01E2).stz_a(0x01E4)
      .at(0xB218).ldx_i(0x0000).at(0xB21B).jsr(0xB254).at(0xB21E).rts()
      .at(0xB21F).inc_abs(0x01E6).lda_a(0x01E6).cmp_i(0x000A).bcs(0xB231)
      .at(0xB22A).ldx_i(0x0000).at(0xB22D).jsr(0xB254).at(0xB230).rts()
      .at(0xB231).jsr(0xB853)
      .at(0xB234).rep(0x20).ldx_i(0x0000).lda_a(0x01E6).beq(0xB246)
      .at(0xB23E).cmp_i(0x0168).bcs(0xB246)
      .at(0xB243).ldx_i(0x0002)
      .at(0xB246).jsr(0xB254).at(0xB249).rts();
  place_words(k, 0xB24A, {0xB21E, 0xB1D1, 0xB1E0, 0xB1FA, 0xB21F});
  at85(k, 0xB254).ldy_i(0x0178).lda_ax(0xA476).tax().at(0xB25B).jsr(0xB999).at(0xB25E).rts();
}

inline void place_character_e(GameKitTest &k) {
  place_update(k, 0xB290, {0x01B0, 0x0240, 0x0260}, 0xB35D);
  // The frames are reached through $B365, the stage table from its fifth word on. $6E = 5 would
  // read past the table into the code at $B36F, so $B2DF turns it into 1 before the jump. Frame 0
  // is thus shown only at the start and frames 1 to 4 repeat, each for twelve calls.
  at85(k, 0xB2B0).ldy_i(0x0168).ldx_i(0x0000).at(0xB2B6).jsr(0xB36F).jmp(0xB2C5)
      .at(0xB2BC).lda_i(0xA873).sta_a(0x0350).at(0xB2C2).jsr(0xB726)
      .at(0xB2C5).ldx_i(0x0000).ldy_i(0x0178).at(0xB2CB).jsr(0xB377).at(0xB2CE).jmp(0xB35C)
      .at(0xB2D1).jsr(0xB4B3)
      .at(0xB2D4).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x000C).beq(0xB2EB)
      .at(0xB2DF).lda_d(0x6E).cmp_i(0x0005).beq(0xB2F7)
      .at(0xB2E6).asl_a().tax().at(0xB2E8).jmp_x(0xB365)
      .at(0xB2EB).stz_a(0x01A0).lda_d(0x6E).asl_a().tax().inc_d(0x6E).at(0xB2F4).jmp_x(0xB365)
      .at(0xB2F7).lda_i(0x0001).sta_d(0x6E).jmp(0xB2DF)
      .at(0xB2FF).ldy_i(0x0168).ldx_i(0x0002).jmp(0xB317)
      .at(0xB308).ldy_i(0x0168).ldx_i(0x0004).jmp(0xB317)
      .at(0xB311).ldy_i(0x0168).ldx_i(0x0006)
      .at(0xB317).jsr(0xB36F).at(0xB31A).ldy_i(0x0178).ldx_i(0x0002).at(0xB320).jsr(0xB377).at(0xB323).jmp(0xB35C)
      .at(0xB326).ldx_i(0x0004).ldy_i(0x0178).at(0xB32C).jsr(0xB377).ldx_i(0x0008).ldy_i(0x0150).at(0xB335)
      .jsr(0xB377).ldx_i(0x0008).ldy_i(0x0168).jmp(0xB359)
      .at(0xB341).ldx_i(0x0006).ldy_i(0x0178).at(0xB347).jsr(0xB377).ldx_i(0x000A).ldy_i(0x0150).at(0xB350)
      .jsr(0xB377).ldx_i(0x000A).ldy_i(0x0168)
      .at(0xB359).jsr(0xB36F).at(0xB35C).rts();
  place_words(k, 0xB35D, {0xB35C, 0xB2B0, 0xB2BC, 0xB2D1, 0xB2FF, 0xB308, 0xB311, 0xB326, 0xB341});
  place_draw(k, 0xB36F, 0xA50E);
  place_draw(k, 0xB377, 0xA4AE);
}

inline void place_character_b(GameKitTest &k) {
  place_update(k, 0xB3A0, {0x01B0, 0x0240, 0x0260, 0x0270}, 0xB485, 0x0280);
  // The frame table at $B48F is the stage table from its sixth word on, since B has five stages. A
  // new frame is due every seventh call, which parks the old sprites first. If $6E is then 5, it
  // is cleared and the routine returns without drawing, so entries 81 to 93 stay hidden for that
  // call.
  at85(k, 0xB3C8).ldy_i(0x0168).ldx_i(0x0000).jmp(0xB478)
      .at(0xB3D1).lda_i(0xA873).sta_a(0x0350).at(0xB3D7).jsr(0xB726).at(0xB3DA).jmp(0xB478)
      .at(0xB3DD).jsr(0xB4B3).at(0xB3E0).ldy_i(0x0168).ldx_i(0x0002).jmp(0xB478)
      .at(0xB3E9).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x0007).beq(0xB3FB)
      .at(0xB3F4).lda_d(0x6E).asl_a().tax().jmp(0xB40C)
      .at(0xB3FB).stz_a(0x01A0).at(0xB3FE).jsr(0xB4B3)
      .at(0xB401).lda_d(0x6E).cmp_i(0x0005).beq(0xB40F)
      .at(0xB408).asl_a().tax().inc_d(0x6E)
      .at(0xB40C).jmp_x(0xB48F)
      .at(0xB40F).stz_d(0x6E).at(0xB411).rts()
      .at(0xB412).ldy_i(0x0148).ldx_i(0x0002).at(0xB418).jsr(0xB4AB).at(0xB41B).ldy_i(0x0168).ldx_i(0x0004)
      .jmp(0xB478)
      .at(0xB424).jsr(0xB4B3).at(0xB427).ldy_i(0x0150).ldx_i(0x0004).at(0xB42D).jsr(0xB4AB)
      .at(0xB430).ldy_i(0x0168).ldx_i(0x0006).jmp(0xB478)
      .at(0xB439).ldy_i(0x0150).ldx_i(0x0006).at(0xB43F).jsr(0xB4AB).at(0xB442).ldy_i(0x0168).ldx_i(0x0008)
      .jmp(0xB478)
      .at(0xB44B).ldy_i(0x0150).ldx_i(0x0008).at(0xB451).jsr(0xB4AB).at(0xB454).ldy_i(0x0168).ldx_i(0x000A)
      .jmp(0xB478)
      .at(0xB45D).jsr(0xB4B3).at(0xB460).ldy_i(0x0168).ldx_i(0x000C).jmp(0xB478)
      .at(0xB469).ldy_i(0x0168).ldx_i(0x0000).at(0xB46F).jsr(0xB4AB).at(0xB472).ldy_i(0x0168).ldx_i(0x0002)
      .at(0xB478).jsr(0xB4A3).at(0xB47B).ldx_i(0x0000).ldy_i(0x0178).at(0xB481).jsr(0xB49B).at(0xB484).rts();
  place_words(k, 0xB485, {0xB484, 0xB3C8, 0xB3D1, 0xB3DD, 0xB3E9, 0xB412, 0xB424, 0xB439, 0xB44B, 0xB45D, 0xB469});
  place_draw(k, 0xB49B, 0xA54E);
  place_draw(k, 0xB4A3, 0xA57E);
  place_draw(k, 0xB4AB, 0xA5CE);
}

inline void place_character_f(GameKitTest &k) {
  // The frames share their ends: a jump to $B5C3 draws the piece in X and Y and then pose 0 at
  // $0178, while $B5C6 draws only the latter.
  at85(k, 0xB505).ldy_i(0x0168).ldx_i(0x0000).jmp(0xB5C3)
      .at(0xB50E).lda_i(0xA873).sta_a(0x0350).at(0xB514).jsr(0xB726).at(0xB517).jmp(0xB5C6);
  for (auto [at, x] : {std::pair<uint16_t, uint16_t>{0xB548, 2}, {0xB551, 4}, {0xB56F, 8}, {0xB578, 10}})
    at85(k, at).ldx_i(x).ldy_i(0x0168).jmp(0xB5C3);
  // These two frames put a pose of their own at $0178, so they leave through the RTS at $B5CF;
  // going through $B5C6 would draw pose 0 over it.
  for (auto [at, x1, x2] : {std::tuple<uint16_t, uint16_t, uint16_t>{0xB55A, 6, 4}, {0xB59F, 0x10, 6}})
    at85(k, at).ldx_i(x1).ldy_i(0x0168).at((uint16_t)(at + 6)).jsr(0xB5F2).at((uint16_t)(at + 9)).ldx_i(x2)
        .ldy_i(0x0178).at((uint16_t)(at + 15)).jsr(0xB5FA).at((uint16_t)(at + 18)).jmp(0xB5CF);
  at85(k, 0xB581).ldx_i(0x000C).ldy_i(0x0168).at(0xB587).jsr(0xB5F2).at(0xB58A).ldx_i(0x0014).ldy_i(0x0150)
      .jmp(0xB5C3)
      .at(0xB593).jsr(0xB4B3).at(0xB596).ldx_i(0x000E).ldy_i(0x0168).jmp(0xB5C3);
  at85(k, 0xB5B4).ldx_i(0x0012).ldy_i(0x0168).at(0xB5BA).jsr(0xB5F2).at(0xB5BD).ldx_i(0x0016).ldy_i(0x0150)
      .at(0xB5C3).jsr(0xB5F2).at(0xB5C6).ldx_i(0x0000).ldy_i(0x0178).at(0xB5CC).jsr(0xB5FA).at(0xB5CF).rts();
  place_draw(k, 0xB5F2, 0xA69A);
  place_draw(k, 0xB5FA, 0xA63A);
}

inline void place_character_g(GameKitTest &k) {
  place_update(k, 0xB623, {0x01B0, 0x0240, 0x0260, 0x0268}, 0xB66A);
  // Stage 3 runs for the clocks $0260 to $0267 and rebuilds the object on each call; stage 4 from
  // $0268 on moves it.
  at85(k, 0xB648).jsr(0xB682).at(0xB64B).jmp(0xB666)
      .at(0xB64E).lda_i(0xA873).sta_a(0x0350).at(0xB654).jsr(0xB726).at(0xB657).jmp(0xB666)
      .at(0xB65A).jsr(0xB696).at(0xB65D).jsr(0xB68C).at(0xB660).jmp(0xB666)
      .at(0xB663).jsr(0xB6C5).at(0xB666).jsr(0xB674).at(0xB669).rts();
  place_words(k, 0xB66A, {0xB669, 0xB648, 0xB64E, 0xB65A, 0xB663});
  // $B6C5 raises the object one line per call by taking $0100 from $03D0, whose high byte is y.
  // When $6E reaches $10 another position word is added with x $72 and $6E starts again; once
  // $01F2 is $10 the movement stops. Every tenth call flips bit $4000 in the tile words. Both
  // loops leave X to $B940 and test it with BNE, so X has to meet the limit exactly.
  at85(k, 0xB674).ldy_i(0x0178).ldx_i(0x0000).lda_ax(0xA71A).tax().at(0xB67E).jsr(0xB999).at(0xB681).rts()
      .at(0xB682).ldy_i(0x0168).ldx_i(0x0000).at(0xB688).jsr(0xB71E).at(0xB68B).rts()
      .at(0xB68C).ldx_i(0x0002).ldy_i(0x0168).at(0xB692).jsr(0xB71E).at(0xB695).rts()
      .at(0xB696).jsr(0xB4B3)
      .at(0xB699).lda_i(0x9A72).sta_a(0x03D0).sta_a(0x0344).lda_i(0x3100).sta_a(0x03D2).ldx_i(0x0000)
      .lda_i(0x3102)
      .at(0xB6AE).sta_ax(0x03D6).at(0xB6B1).jsr(0xB940)
      .at(0xB6B4).cpx_i(0x0010).bne(0xB6AE)
      .at(0xB6B9).sta_a(0x0346).stz_a(0x01F2).lda_i(0x0001).sta_d(0x6E).at(0xB6C4).rts()
      .at(0xB6C5).lda_d(0x6E).cmp_i(0x0010).beq(0xB6FE)
      .at(0xB6CC).inc_d(0x6E).lda_a(0x03D0).sec().sbc_i(0x0100).sta_a(0x03D0)
      .at(0xB6D8).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x000A).bne(0xB6FD)
      .at(0xB6E3).stz_a(0x01A0).ldx_i(0x0000)
      .at(0xB6E9).lda_ax(0x03D2).eor_i(0x4000).sta_ax(0x03D2).at(0xB6F2).jsr(0xB940)
      .at(0xB6F5).cpx_i(0x0014).bne(0xB6E9)
      .at(0xB6FA).sta_a(0x0346)
      .at(0xB6FD).rts()
      .at(0xB6FE).ldx_a(0x01F2).cpx_i(0x0010).beq(0xB6D8)
      .at(0xB706).lda_a(0x03D0).and_i(0xFF00).clc().adc_i(0x0072).sta_ax(0x03D4).at(0xB713).jsr(0xB940)
      .at(0xB716).stx_a(0x01F2).stz_d(0x6E).jmp(0xB6CC);
  place_draw(k, 0xB71E, 0xA74A);
}

inline void place_character_h(GameKitTest &k) {
  place_update(k, 0xB7A2, {0x01B0, 0x0240, 0x025F, 0x0260}, 0xB7F2);
  // Stage 3 again lasts one clock, $025F to $0260, and sets up the bounce. Unlike D's, its $01E2
  // starts as $FF, so the sprite also moves sideways, and pose 2 is dropped once $01E6 reaches
  // $28.
  at85(k, 0xB7C7).jsr(0xB7FC).at(0xB7CA).lda_i(0xA678).sta_a(0x0368).lda_i(0x3CE2).sta_a(0x036A)
      .at(0xB7D6).jmp(0xB7F1)
      .at(0xB7D9).lda_i(0xA873).sta_a(0x0350).at(0xB7DF).jsr(0xB7FC).at(0xB7E2).jsr(0xB726).at(0xB7E5).jmp(0xB7F1)
      .at(0xB7E8).jsr(0xB803).at(0xB7EB).jmp(0xB7F1)
      .at(0xB7EE).jsr(0xB828).at(0xB7F1).rts();
  place_words(k, 0xB7F2, {0xB7F1, 0xB7C7, 0xB7D9, 0xB7E8, 0xB7EE});
  at85(k, 0xB7FC).ldx_i(0x0000).at(0xB7FF).jsr(0xB8DC).at(0xB802).rts()
      .at(0xB803).jsr(0xB4B3)
      .at(0xB806).lda_i(0x0500).sta_a(0x01E0).lda_i(0xA872).sta_a(0x0368).lda_i(0x3CE4).sta_a(0x036A)
      .lda_i(0x00FF).sta_a(0x01E2).stz_a(0x01E4).ldx_i(0x0000).at(0xB824).jsr(0xB8DC).at(0xB827).rts()
      .at(0xB828).inc_abs(0x01E6).lda_a(0x01E6).cmp_i(0x000A).bcs(0xB83A)
      .at(0xB833).ldx_i(0x0000).at(0xB836).jsr(0xB8DC).at(0xB839).rts()
      .at(0xB83A).jsr(0xB853)
      .at(0xB83D).rep(0x20).ldx_i(0x0000).lda_a(0x01E6).beq(0xB84F)
      .at(0xB847).cmp_i(0x0028).bcs(0xB84F)
      .at(0xB84C).ldx_i(0x0002)
      .at(0xB84F).jsr(0xB8DC).at(0xB852).rts();
  at85(k, 0xB8DC).ldy_i(0x0178).lda_ax(0xA75A).tax().at(0xB8E3).jsr(0xB999).at(0xB8E6).rts();
}

inline void place_bounce(GameKitTest &k) {
  // The high byte of the speed $01E0 is added to y; a sum of $A8 or more is a contact, which
  // negates $01E1 and $01E2 and stores no new y. Starting at y $A8 with speed $0500 the sum is
  // $AD, so the first call only turns the speed into $FB00. The next gives $FB40 and y $A3. The
  // speed gains $40 per call and meets the limit $0500 exactly after 40 calls, as the equality
  // test requires.
  at85(k, 0xB853).lda_a(0x01E0).cmp_i(0x0500).beq(0xB862)
      .at(0xB85B).clc().adc_i(0x0040).sta_a(0x01E0)
      .at(0xB862).sep(0x20).clc().lda_a(0x0369).adc_a(0x01E1).cmp_i8(0xA8).beq(0xB8BB)
      .at(0xB86F).cmp_i8(0xA8).bcs(0xB8BB)
      .at(0xB873).sta_a(0x0369).inc_abs(0x01E4).lda_a(0x01E4).cmp_i8(0x03).bne(0xB88D)
      .at(0xB880).stz_a(0x01E4).clc().lda_a(0x0368).adc_a(0x01E2).sta_a(0x0368)
      .at(0xB88D).rep(0x20).inc_abs(0x01A0).lda_a(0x01A0).cmp_i(0x0003).bne(0xB8BA)
      .at(0xB89A).stz_a(0x01A0).lda_a(0x006E).tax().lda_ax(0xB25F).sta_a(0x036A).lda_a(0x006E).clc()
      .adc_i(0x0002).cmp_i(0x0010).beq(0xB8B7)
      .at(0xB8B3).sta_a(0x006E).at(0xB8B6).rts()
      .at(0xB8B7).stz_a(0x006E)
      .at(0xB8BA).rts()
      .at(0xB8BB).lda_a(0x01E1).eor_i8(0xFF).inc_a().sta_a(0x01E1).lda_a(0x01E2).eor_i8(0xFF).inc_a()
      .sta_a(0x01E2).stz_a(0x01E6).stz_a(0x01E7).rep(0x20).lda_i(0x3CE4).sta_a(0x036A).at(0xB8DB).rts()
      .at(0xB8DC);
}

// Everything of the scene but $A330's code, with the routines it calls.
inline void place_scene(GameKitTest &k) {
  // Supplies $B940, $B999 and $B9AC, to which the characters' routines and the inits jump.
  sp::place_oam_utils(k);
  place_screen(k);
  place_upload(k);
  place_tables(k);
  place_init(k);
  place_shared(k);
  place_character_a(k);
  place_character_c(k);
  place_character_d(k);
  place_character_e(k);
  place_character_b(k);
  place_character_f(k);
  place_character_g(k);
  place_character_h(k);
  place_bounce(k);
}

}  // namespace scn
}  // namespace gamekit
