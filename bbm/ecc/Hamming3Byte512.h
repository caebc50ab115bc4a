// The 1-bit-correcting Hamming code over 512 bytes that several schemes put
// into the spare area or their own table pages (the GBBM line writes it
// beside its control pages), from the line/column-parity engine.
//
// Parities of d[0..511], bit j of byte i one data bit: line parity LP(2k)
// over the bytes whose index bit k is 0, LP(2k+1) over those whose bit k is
// 1 (k = 0..8); column parity CP(2m) over the bits j whose bit m is 0,
// CP(2m+1) over those whose bit m is 1 (m = 0..2). The 3-byte code, bit 7
// first:
//   byte 0: LP07 LP06 LP05 LP04 LP03 LP02 LP01 LP00
//   byte 1: LP15 LP14 LP13 LP12 LP11 LP10 LP09 LP08
//   byte 2: CP5  CP4  CP3  CP2  CP1  CP0  LP17 LP16
// Every routine takes exactly 512 bytes.
#pragma once

#include <cstdint>

// The last result of EccGen3 and make_ecc_512; copy it before the next call.
extern uint8_t ecc_gen[3];

// The code into ecc_gen, every bit complemented when `invert` (the spare-area
// form: erased data gives FF FF FF).
void EccGen3(const uint8_t* data, bool invert);
// The inverted code into out[0..2]; ecc_gen is left alone.
void EccGen_S(uint8_t* data, uint8_t* out);
// Four bytes (the GBBM v2.2 line's spare code, GetECC): the inverted code,
// then F0 when the 4096 data bits have even parity and A0 when odd (bits 6
// and 4 the inverted overall parity, bits 7 and 5 set). ecc_gen is left alone.
void EccGen3WithParity(const uint8_t* data, uint8_t* out);
// The code, never inverted, with the two lowest pairs of byte 0 swapped:
// LP07 LP06 LP05 LP04 LP02 LP03 LP00 LP01. Into ecc_gen.
void make_ecc_512(uint8_t* data);
