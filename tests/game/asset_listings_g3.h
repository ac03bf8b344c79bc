// 65816 listings of the unpacker, the work-RAM fills, the fixed block
// unpacks and the fixed graphics loaders for the synthetic cartridge. The
// at() checks pin every block start and call site to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit {

// Opcodes the kit's Asm has no mnemonic for.
namespace op {
constexpr uint8_t kStzDp = 0x64, kStxDp = 0x86, kStyDp = 0x84, kLdyDp = 0xA4, kLdxDp = 0xA6, kStaDp = 0x85;
// An immediate opcode does not encode its operand size; the M flag decides that. Use op8 after SEP
// #$20 and op16 after REP #$20, because a wrong size makes the processor misread the bytes that
// follow.
constexpr uint8_t kLdaDp = 0xA5, kAdcDp = 0x65, kSbcDp = 0xE5, kAndImm = 0x29, kEorImm = 0x49, kCmpImm = 0xC9;
constexpr uint8_t kLdaAbsX = 0xBD, kLdaLongX = 0xBF, kStaLongX = 0x9F, kInx = 0xE8, kDex = 0xCA, kDey = 0x88;
constexpr uint8_t kTay = 0xA8, kTdc = 0x7B, kIncA = 0x1A, kAslA = 0x0A, kSec = 0x38;
constexpr uint8_t kStzAbs = 0x9C, kStyAbs = 0x8C, kLdaAbsY = 0xB9, kStaAbsX = 0x9D, kIny = 0xC8, kCpy = 0xC0;
constexpr uint8_t kDecDp = 0xC6, kPea = 0xF4, kLdaDpY = 0xB9;
}  // namespace op

// The unpacker at $84:DF38 (output $7E) or, shifted by $166, at $84:E09E
// (output $7F).
inline void place_unpacker(GameKitTest &k, uint8_t out) {
  // Each copy is $166 bytes long: $DF38 + $166 = $E09E, so the second starts on the byte after the
  // first.
  const uint16_t s = out == 0x7F ? 0x166 : 0;
  const uint32_t o = (uint32_t)out << 16;
  auto at = [&](Asm &a, uint16_t addr) -> Asm & { return a.at((uint16_t)(addr + s)); };
  auto J = [&](uint16_t addr) { return (uint16_t)(addr + s); };
  // On entry Y holds the source address, the low byte of A its bank and X the output address. $10
  // becomes the running source pointer and $0E the running output pointer.
  Asm a = k.code(0x84DF38 + s);
  // Entry.
  a.op8(op::kStxDp, 0x0E).op8(op::kStyDp, 0x10).phb().sep(0x20).pha().plb().rep(0x20);
  at(a, 0xDF43).jsr(J(0xDF48));
  at(a, 0xDF46).plb().rtl();
  // Inner routine.
  at(a, 0xDF48).op8(op::kLdyDp, 0x0E).op8(op::kStyDp, 0x00);
  // $00 has just received the output start and stays fixed while $0E moves. A is still 16 bits
  // wide, so each STZ clears a word.
  for (uint8_t c : {0x0C, 0x04, 0x06, 0x08, 0x12, 0x14, 0x16}) a.op8(op::kStzDp, c);
  at(a, 0xDF5A).sep(0x20);
  // Fetches the next command byte into $04. $FF ends the block, so it must be tested before the
  // top three bits are decoded.
  at(a, 0xDF5C).rep(0x10).op8(op::kLdxDp, 0x10).op16(op::kLdaAbsX, 0x0000).op(op::kInx).op8(op::kStxDp, 0x10)
      .op8(op::kStaDp, 0x04).op8(op::kCmpImm, 0xFF).beq(J(0xDF97));
  at(a, 0xDF6C).op8(op::kAndImm, 0xE0).op8(op::kCmpImm, 0xE0).bne(J(0xDF9A));
  // Long form: the command sits in bits 2 to 4 and the length less one in ten bits over two bytes.
  // $E4 $0F gives command $20 and $00F + 1 = 16 bytes. The two overlapping stores put the second
  // byte in $12 and the command byte in $13, which makes the length word high byte first.
  at(a, 0xDF72).op8(op::kLdaDp, 0x04).op(op::kAslA).op(op::kAslA).op(op::kAslA).op8(op::kAndImm, 0xE0).pha()
      .rep(0x20).op16(op::kLdaAbsX, 0x0000).op8(op::kStaDp, 0x12).op(op::kDex).op16(op::kLdaAbsX, 0x0000)
      .op8(op::kStaDp, 0x13).op(op::kInx).op(op::kInx).op8(op::kStxDp, 0x10).op8(op::kLdaDp, 0x12)
      .op16(op::kAndImm, 0x03FF).op(op::kIncA).op(op::kTay).sep(0x20).jmp(J(0xDFA4));
  at(a, 0xDF97).rep(0x30).rts();
  // Short form: three bits of command, five bits of length less one, so 1 to 32 bytes. With the
  // direct page at zero TDC clears the high half of A; TAY copies 16 bits and would otherwise pick
  // up a stale high byte.
  at(a, 0xDF9A).pha().op(op::kTdc).op8(op::kLdaDp, 0x04).op8(op::kAndImm, 0x1F).op(op::kIncA).op(op::kTay)
      .op8(op::kAndImm, 0xFF);
  at(a, 0xDFA4).op8(op::kStyDp, 0x14).op8(op::kLdxDp, 0x10).pla().op8(op::kCmpImm, 0x80).bcc(J(0xDFB0));
  at(a, 0xDFAD).jmp(J(0xDFDE));
  at(a, 0xDFB0).op8(op::kCmpImm, 0x20).beq(J(0xDFD5));
  at(a, 0xDFB4).op8(op::kCmpImm, 0x40).beq(J(0xDFD8));
  at(a, 0xDFB8).op8(op::kCmpImm, 0x60).beq(J(0xDFDB));
  at(a, 0xDFBC).op8(op::kLdxDp, 0x10);
  at(a, 0xDFBE).op16(op::kLdaAbsX, 0x0000).op(op::kInx).op8(op::kStxDp, 0x10).op8(op::kLdxDp, 0x0E)
      .op24(op::kStaLongX, o).op(op::kInx).op8(op::kStxDp, 0x0E).op8(op::kLdxDp, 0x10).op(op::kDey)
      .bne(J(0xDFBE));
  at(a, 0xDFD2).jmp(J(0xDF5A));
  at(a, 0xDFD5).jmp(J(0xE025));
  at(a, 0xDFD8).jmp(J(0xE03A));
  at(a, 0xDFDB).jmp(J(0xE06D));
  at(a, 0xDFDE).op8(op::kCmpImm, 0xC0).bcs(J(0xE022));
  // Copies earlier output from a word offset counted from the output start in $00. ADC needs no
  // CLC because the untaken BCS leaves carry clear. Bit 5 of the command goes to $16 and asks for
  // inverted bytes.
  at(a, 0xDFE2).op8(op::kAndImm, 0x20).op8(op::kStaDp, 0x16).rep(0x20).op16(op::kLdaAbsX, 0x0000)
      .op8(op::kAdcDp, 0x00).op8(op::kStaDp, 0x04).op(op::kInx).op(op::kInx).op8(op::kStxDp, 0x10);
  at(a, 0xDFF3).sep(0x20).op8(op::kLdyDp, 0x14);
  // Copying one byte at a time lets a run read what it has just written, so a source one byte
  // behind the output repeats that byte. X is stepped and saved before $16 is tested, hence the
  // DEX on both paths.
  at(a, 0xDFF7).op8(op::kLdxDp, 0x04).op24(op::kLdaLongX, o).op(op::kInx).op8(op::kStxDp, 0x04)
      .op8(op::kLdaDp, 0x16).beq(J(0xE00E));
  at(a, 0xE004).op(op::kDex).op24(op::kLdaLongX, o).op8(op::kEorImm, 0xFF).jmp(J(0xE013));
  at(a, 0xE00E).op(op::kDex).op24(op::kLdaLongX, o);
  at(a, 0xE013).op8(op::kLdxDp, 0x0E).op24(op::kStaLongX, o).op(op::kInx).op8(op::kStxDp, 0x0E).op(op::kDey)
      .bne(J(0xDFF7));
  at(a, 0xE01F).jmp(J(0xDF5A));
  at(a, 0xE022).jmp(J(0xE067));
  at(a, 0xE025).op16(op::kLdaAbsX, 0x0000).op(op::kInx).op8(op::kStxDp, 0x10).op8(op::kLdxDp, 0x0E);
  at(a, 0xE02D).op24(op::kStaLongX, o).op(op::kInx).op(op::kDey).bne(J(0xE02D));
  at(a, 0xE035).op8(op::kStxDp, 0x0E).jmp(J(0xDF5A));
  at(a, 0xE03A).op16(op::kLdaAbsX, 0x0000).op8(op::kStaDp, 0x04).op16(op::kLdaAbsX, 0x0001)
      .op8(op::kStaDp, 0x06).op(op::kInx).op(op::kInx).op8(op::kStxDp, 0x10);
  // The length counts bytes, not pairs, so an odd run stops here: length 3 with $11 $22 writes $11
  // $22 $11.
  at(a, 0xE048).op8(op::kLdaDp, 0x04).op8(op::kLdxDp, 0x0E).op24(op::kStaLongX, o).op(op::kInx)
      .op8(op::kStxDp, 0x0E).op(op::kDey).beq(J(0xE064));
  at(a, 0xE056).op8(op::kLdaDp, 0x06).op8(op::kLdxDp, 0x0E).op24(op::kStaLongX, o).op(op::kInx)
      .op8(op::kStxDp, 0x0E).op(op::kDey).bne(J(0xE048));
  at(a, 0xE064).jmp(J(0xDF5A));
  at(a, 0xE067).jmp(J(0xE083));
  at(a, 0xE06A).jmp(J(0xDFF3));
  at(a, 0xE06D).op16(op::kLdaAbsX, 0x0000).op(op::kInx).op8(op::kStxDp, 0x10).op8(op::kLdxDp, 0x0E);
  at(a, 0xE075).op24(op::kStaLongX, o).op(op::kIncA).op(op::kInx).op(op::kDey).bne(J(0xE075));
  at(a, 0xE07E).op8(op::kStxDp, 0x0E).jmp(J(0xDF5A));
  // The source is a one-byte distance behind the current output: $0E = $4010 and distance 4 give
  // $400C. $05 is cleared so that the 16-bit SBC sees that byte alone. The jump at $E06A then
  // joins the shared copy loop.
  at(a, 0xE083).op8(op::kAndImm, 0x20).op8(op::kStaDp, 0x16).op16(op::kLdaAbsX, 0x0000).op(op::kInx)
      .op8(op::kStxDp, 0x10).op8(op::kStaDp, 0x04).op8(op::kStzDp, 0x05).op8(op::kStzDp, 0x06).rep(0x20)
      .op8(op::kLdaDp, 0x0E).op(op::kSec).op8(op::kSbcDp, 0x04).op8(op::kStaDp, 0x04).bra(J(0xE06A));
  at(a, 0xE09E);
}

inline void place_unpackers(GameKitTest &k) {
  place_unpacker(k, 0x7E);
  place_unpacker(k, 0x7F);
}

// ---- Work-RAM fills and fixed block unpacks (bank $81; $E584/$E592 also
// bank $01) ----

constexpr uint8_t kFillByteGuarded = 0x5C;  // $81:F636
constexpr uint8_t kFillBytePlain = 0xA7;    // $81:F637

inline void place_fills(GameKitTest &k) {
  // X is the work-RAM address, bit 0 of A its bank and Y the byte count. A non-zero $0E50 skips
  // the guarded entry, which still pulls A to balance the stack; the entry at $F60A does not test
  // it. Mode $08 keeps the DMA source fixed, so one ROM byte is written again and again to $2180.
  Asm a = k.code(0x81F5F8);
  a.pha().lda_abs(0x0E50).bne(0xF634);
  a.at(0xF5FE).pla().op16(op::kStyAbs, 0x4305).ldy_i16(0xF636).op16(op::kStyAbs, 0x4302).bra(0xF613);
  a.at(0xF60A).op16(op::kStyAbs, 0x4305).ldy_i16(0xF637).op16(op::kStyAbs, 0x4302);
  a.at(0xF613).stx_abs(0x2181).sep(0x20).op8(op::kAndImm, 0x01).sta_abs(0x2183).lda_i8(0x81).sta_abs(0x4304)
      .lda_i8(0x08).sta_abs(0x4300).lda_i8(0x80).sta_abs(0x4301).lda_i8(0x01).sta_abs(0x420B).rep(0x20);
  a.at(0xF633).rtl();
  a.at(0xF634).pla().rtl();
  a.at(0xF636).bytes({kFillByteGuarded, kFillBytePlain});
}

inline void place_fixed_unpacks(GameKitTest &k, uint8_t bank) {
  const uint32_t b = (uint32_t)bank << 16;
  k.code(b | 0xE584).ldx_i16(0x8000).ldy_i16(0x0594).lda_i16(0x00C4).at(0xE58D).jsl(0x84E09E).at(0xE591).rts();
  k.code(b | 0xE592).ldx_i16(0x4400).ldy_i16(0x0000).lda_i16(0x00C7).at(0xE59B).jsl(0x84E09E).at(0xE59F).rts();
}

inline void place_widen(GameKitTest &k) {
  // The order matters: $E592 unpacks to $7F:4400, which is where $E5A0 reads.
  k.code(0x81E576).phb().phk().plb().at(0xE579).jsr(0xE592).at(0xE57C).jsr(0xE5A0).at(0xE57F).jsr(0xE584)
      .at(0xE582).plb().rtl();
  // Follows every 16 source bytes with 16 zero bytes, so $2000 bytes from $4400 become $4000 bytes
  // at $A000. The 16-bit PHA pushes $00 under the $7F, so the end needs two PLBs: one drops that
  // $00, the other restores the caller's bank.
  k.code(0x81E5A0).phb().lda_i16(0x007F).pha().plb().ldx_i16(0x0000).ldy_i16(0x0000)
      .at(0xE5AC).lda_i16(0x0008).op8(op::kStaDp, 0x1C)
      .at(0xE5B1).op16(op::kLdaAbsY, 0x4400).op16(op::kStaAbsX, 0xA000).inx().inx().op(op::kIny).op(op::kIny)
      .op8(op::kDecDp, 0x1C).bne(0xE5B1)
      .at(0xE5BF).lda_i16(0x0008).op8(op::kStaDp, 0x1C)
      .at(0xE5C4).op16(0x9E, 0xA000).inx().inx().op8(op::kDecDp, 0x1C).bne(0xE5C4)
      .at(0xE5CD).op16(op::kCpy, 0x2000).bne(0xE5AC)
      .at(0xE5D2).plb().plb().rts();
}

// ---- Fixed graphics loaders (banks $01 and $81) ----

// LDA #value; STA reg
inline Asm &store16(Asm &a, uint16_t reg, uint16_t value) { return a.lda_i16(value).sta_abs(reg); }
// X must already hold 1, as STX $420B starts channel 0. The word store to $4304 also clears $4305,
// so the byte count has to be written after the bank.
inline Asm &xfer(Asm &a, uint16_t vram, uint16_t src, uint16_t bytes) {
  store16(a, 0x2116, vram);
  store16(a, 0x4302, src);
  store16(a, 0x4304, 0x007F);
  store16(a, 0x4305, bytes);
  return a.stx_abs(0x420B);
}
inline Asm &unpack_call(Asm &a, uint16_t src, uint16_t bank, uint16_t dest) {
  return a.ldy_i16(src).lda_i16(bank).ldx_i16(dest);
}
// Reads that write nothing, where a block's length and time exceed its
// listed stores.
inline Asm &pad8(Asm &a) { return a.lda_i16(0x0000).lda_abs(0x0E50); }

inline void place_fixed_loaders(GameKitTest &k, uint8_t bank) {
  const uint32_t b = (uint32_t)bank << 16;
  Asm a = k.code(b | 0xE856);
  store16(a, 0x2115, 0x0080);
  unpack_call(a, 0x0000, 0x00C1, 0xC000).at(0xE865).jsl(0x84E09E).at(0xE869).rts();
  a.at(0xE86A).jsr(0xE856);
  a.at(0xE86D);
  store16(a, 0x2116, 0x4400);
  store16(a, 0x4300, 0x0001);
  store16(a, 0x4301, 0x0018);
  store16(a, 0x4303, 0x7FC2);
  // A non-zero $0E50 skips the next two transfers. The channel set-up comes before the branch
  // because the transfers from $E8B1 on rely on it too.
  pad8(a).ldx_i16(0x0001).lda_abs(0x0E50).bne(0xE8B1);
  a.at(0xE893);
  store16(a, 0x4305, 0x1000).stx_abs(0x420B);
  store16(a, 0x2116, 0x4FB0);
  store16(a, 0x4302, 0xC180);
  store16(a, 0x4305, 0x0080).stx_abs(0x420B);
  a.at(0xE8B1);
  store16(a, 0x2116, 0x4EB0);
  store16(a, 0x4302, 0xC120);
  store16(a, 0x4305, 0x0060).stx_abs(0x420B);
  xfer(a, 0x5680, 0xD200, 0x00C0);
  xfer(a, 0x5780, 0xD2C0, 0x00C0);
  xfer(a, 0x6680, 0xD200, 0x00C0);
  xfer(a, 0x6780, 0xD2C0, 0x00C0);
  a.at(0xE932).rts();
  // This entry writes neither $4300 nor $4301, so the channel must already be set up for VRAM
  // words.
  if (bank == 0x01) {
    a.at(0xE933).jsr(0xE856);
    a.at(0xE936).ldx_i16(0x0001);
    xfer(a, 0x5060, 0xD200, 0x0040);
    xfer(a, 0x5160, 0xD2C0, 0x0040);
    a.at(0xE96F).rts();
  }
  Asm c = k.code(b | 0xE9E5);
  c.jsr(0xE9F0).at(0xE9E8).jsr(0xEA70).at(0xE9EB).rts();
  c.bytes({0xEA, 0xEA, 0xEA}).at(0xE9EF).rts();
  // Leaves through the RTS placed just before this routine; the caller at $E9E5 still goes on to
  // $EA70.
  c.at(0xE9F0).lda_abs(0x0E50).bne(0xE9EF);
  c.at(0xE9F5);
  store16(c, 0x2115, 0x0080);
  unpack_call(c, 0x0903, 0x00C0, 0xC000).at(0xEA04).jsl(0x84E09E);
  c.at(0xEA08);
  store16(c, 0x2116, 0x4000).ldx_i16(0x0001).stx_abs(0x4300);
  store16(c, 0x4301, 0x0018);
  store16(c, 0x4303, 0x7FC0);
  store16(c, 0x4305, 0x0800).stx_abs(0x420B);
  unpack_call(c, 0x9C19, 0x0084, 0x6C00).at(0xEA32).jsl(0x84E09E);
  c.at(0xEA36).ldx_i16(0x0001);
  xfer(c, 0x5000, 0x6C00, 0x0400);
  xfer(c, 0x6000, 0x6C00, 0x0400);
  c.at(0xEA6F).rts();
  unpack_call(c, 0x0000, 0x00C3, 0xC000).at(0xEA79).jsl(0x84E09E);
  c.at(0xEA7D).ldx_i16(0x0001);
  // VRAM word address, source in bank $7F, byte count. The last two rows join up in VRAM, $6200 +
  // $400 / 2 = $6400, while their source skips from $CC00 to $CC80.
  const uint16_t rows[3][3] = {{0x5200, 0xC800, 0x0680}, {0x6200, 0xC800, 0x0400}, {0x6400, 0xCC80, 0x0280}};
  for (const auto &r : rows) {
    store16(c, 0x2116, r[0]);
    store16(c, 0x4300, 0x1801);
    store16(c, 0x4302, r[1]);
    store16(c, 0x4304, 0x007F);
    store16(c, 0x4305, r[2]).stx_abs(0x420B);
  }
  pad8(c);
  // These unpacks reuse the buffer the transfers above read from, so they must stay after them.
  unpack_call(c, 0x1C0E, 0x00C1, 0xCC00).at(0xEAF2).jsl(0x84E09E);
  c.at(0xEAF6);
  unpack_call(c, 0x8000, 0x0084, 0xC800).at(0xEAFF).jsl(0x84E09E);
  c.at(0xEB03);
  unpack_call(c, 0x0000, 0x00C6, 0xD580).at(0xEB0C).jsl(0x84E09E);
  c.at(0xEB10).rts();
}

}  // namespace gamekit
