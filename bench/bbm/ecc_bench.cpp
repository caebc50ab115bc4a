// Every code of bbm/ecc/ beside a plain table-driven encoder of the same
// code written here from its definition (EccReference.h): NAME is the
// entry point, NAME/reference the yardstick; both give the same bytes,
// which each pair checks before it is timed. Engines stay within 1.5 times
// their reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/Bch12Gf13Msb518.h"
#include "bbm/ecc/Bch12Gf14Chunk1033.h"
#include "bbm/ecc/Bch16Gf15BootRom.h"
#include "bbm/ecc/Bch18Gf14Lsb1024.h"
#include "bbm/ecc/Bch4Gf13Spare512Ff.h"
#include "bbm/ecc/Bch4Gf14Spare521.h"
#include "bbm/ecc/Bch4Gf13Poly25AfLsb.h"
#include "bbm/ecc/Bch4Gf13Poly2E91.h"
#include "bbm/ecc/Bch8Gf13Lsb512.h"
#include "bbm/ecc/Bch8Gf13Lut512.h"
#include "bbm/ecc/Bch8Gf13PairsLsb515.h"
#include "bbm/ecc/BchGf13Sector512.h"
#include "bbm/ecc/BchGf13TextLe16.h"
#include "bbm/ecc/Crc.h"
#include "bbm/ecc/Hamming16Chunk256.h"
#include "bbm/ecc/HammingFragment528.h"
#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/ecc/Hamming3ByteHalvistor512.h"
#include "bbm/ecc/Hamming3ByteLe16Words512.h"
#include "bbm/ecc/Hamming3ByteXsr512.h"
#include "bbm/ecc/HammingCrcDunvaris512.h"
#include "bbm/ecc/HammingMtkSpare.h"
#include "bbm/ecc/HammingNfc512.h"
#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "bbm/ecc/HammingOddEvenYaffs.h"
#include "bbm/ecc/HammingSides256.h"
#include "bbm/ecc/Rs10Chunk518Swapped.h"
#include "bbm/ecc/Rs10ChunkEcc.h"
#include "bbm/ecc/Rs10Ecc4Sector.h"
#include "bbm/ecc/Rs9NfcEcc.h"
#include "bench/bbm/EccReference.h"

namespace {

using Encoder = std::function<void(const uint8_t*, uint8_t*)>;
using eccref::BchLfsr;
using eccref::ClearSide;
using eccref::SetSide;

const std::array<uint8_t, 256>& Rev8() {
  static const std::array<uint8_t, 256> t = [] {
    std::array<uint8_t, 256> r{};
    for (uint32_t v = 0; v < 256; ++v) r[v] = eccref::Reversed8(v);
    return r;
  }();
  return t;
}

struct Case {
  const char* name;
  uint32_t bytes;  // data bytes per call
  uint32_t out;    // output bytes compared
  Encoder engine, reference;
};

void Run(benchmark::State& state, const Case& c, bool reference) {
  std::mt19937 rng(3);
  std::vector<uint8_t> d(c.bytes + 64);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> a(c.out + 600, 0), b(c.out + 600, 0);
  c.engine(d.data(), a.data());
  c.reference(d.data(), b.data());
  if (std::memcmp(a.data(), b.data(), c.out) != 0) {
    state.SkipWithError("the reference gives other bytes");
    return;
  }
  const Encoder& f = reference ? c.reference : c.engine;
  for (auto _ : state) {
    f(d.data(), a.data());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c.bytes);
}

// ---- BCH ----

std::vector<Case> BchCases() {
  std::vector<Case> cases;
  {
    static const BchLfsr<240, true> ref(eccref::BchGenerator(15, 0x8003, 16));
    cases.push_back({"CalBootRomEcc", 2080, 30, [](const uint8_t* d, uint8_t* o) { CalBootRomEcc(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<240, true>::Reg r{};
                       ref.Bytes(r, d, 2080);
                       for (uint32_t j = 0; j < 30; ++j) o[j] = BchLfsr<240, true>::StringByte(r, 29 - j);
                     }});
  }
  {
    // Each byte from bit 0, the register reversed: R itself, little-endian.
    static const BchLfsr<52, true> ref(eccref::BchGenerator(13, 0x25AF, 4));
    cases.push_back({"CalculateParity", 528, 8, [](const uint8_t* d, uint8_t* o) { CalculateParity(d, 528, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<52, true>::Reg r{};
                       ref.Bytes(r, d, 528);
                       for (uint32_t k = 0; k < 8; ++k) o[k] = BchLfsr<52, true>::StringByte(r, k);
                     }});
  }
  {
    static const BchLfsr<52, false> ref(eccref::BchGenerator(13, 0x2E91, 4));
    cases.push_back({"BCH_4bits_m13", 512, 7, [](const uint8_t* d, uint8_t* o) { BCH_4bits_m13(d, o, 512, 7); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<52, false>::Reg r{};
                       ref.Bytes(r, d, 512);
                       for (uint32_t k = 0; k < 7; ++k) o[k] = BchLfsr<52, false>::StringByte(r, k);
                     }});
  }
  {
    static const BchLfsr<104, false> ref(eccref::BchGenerator(13, 0x201B, 8));
    static codeparams cp;
    static decparams dp;
    initialize_BCH(&cp, &dp);
    const Encoder reference = [](const uint8_t* d, uint8_t* o) {
      BchLfsr<104, false>::Reg r{};
      ref.Bytes(r, d, 512);
      for (uint32_t k = 0; k < 13; ++k) o[k] = BchLfsr<104, false>::StringByte(r, k);
    };
    cases.push_back(
        {"bch_compute_checks", 512, 13, [](const uint8_t* d, uint8_t* o) { bch_compute_checks(&cp, d, o); }, reference});
    cases.push_back({"bch_ecc/t8", 512, 13, [](const uint8_t* d, uint8_t* o) { bch_ecc(d, 512, o, 13, 8); }, reference});
  }
  {
    // 16-bit little-endian words, bit 15 first, inverted; the output the
    // inverted parity then the fill, stored in 16-bit words.
    static const BchLfsr<52, false> ref(eccref::FromText("11010101011000011101010111000010000011000100101000101"), true);
    cases.push_back({"ECC_Skip_iMX51_8BYTE", 520, 8, [](const uint8_t* d, uint8_t* o) { ECC_Skip_iMX51_8BYTE(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<52, false>::Reg r{};
                       for (uint32_t i = 0; i < 520; i += 2) {
                         ref.Byte(r, d[i + 1]);
                         ref.Byte(r, d[i]);
                       }
                       const uint64_t v = (~r[0] & ~uint64_t{0xFFF}) | 0xFFF;
                       for (uint32_t k = 0; k < 8; ++k) o[k ^ 1] = static_cast<uint8_t>(v >> (56 - 8 * k));
                     }});
  }
  {
    static const BchLfsr<104, false> ref(
        eccref::FromText("110001001101111100100011101000111000001011100001110010000011000011011110000001110010100"
                         "010011111101010001"),
        true);
    cases.push_back({"ECC_Skip_MX51_14BYTE", 524, 16, [](const uint8_t* d, uint8_t* o) { ECC_Skip_MX51_14BYTE(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<104, false>::Reg r{};
                       for (uint32_t i = 0; i < 524; i += 2) {
                         ref.Byte(r, d[i + 1]);
                         ref.Byte(r, d[i]);
                       }
                       const uint64_t v[2] = {~r[0], (~r[1] & 0xFFFFFFFFFF000000ull) | 0xFF0000};
                       for (uint32_t k = 0; k < 16; ++k) o[k ^ 1] = static_cast<uint8_t>(v[k / 8] >> (56 - 8 * (k % 8)));
                     }});
  }
  {
    static const BchLfsr<104, true> ref(eccref::BchGenerator(13, 0x201B, 8));
    cases.push_back({"Bch8Gf13PairsLsb515", 515, 13, [](const uint8_t* d, uint8_t* o) { Bch8Gf13PairsLsb515(d, o, 515); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<104, true>::Reg r{};
                       for (uint32_t i = 0; i < 512; i += 2) {
                         ref.Byte(r, d[i + 1]);
                         ref.Byte(r, d[i]);
                       }
                       for (uint32_t i = 515; i > 512; --i) ref.Byte(r, d[i - 1]);
                       for (uint32_t k = 0; k < 13; ++k) o[k] = Rev8()[BchLfsr<104, true>::StringByte(r, 12 - k)];
                     }});
  }
  {
    static const BchLfsr<168, true> ref(eccref::BchGenerator(14, 0x4443, 12));
    cases.push_back({"Bch12Gf14Chunk1033", 1033, 21,
                     [](const uint8_t* d, uint8_t* o) { Bch12Gf14Chunk1033(d, d + 1024, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<168, true>::Reg r{};
                       ref.Bytes(r, d, 1033);
                       for (uint32_t t = 0; t < 21; ++t) o[t] = BchLfsr<168, true>::StringByte(r, t);
                     }});
  }
  {
    static const BchLfsr<252, true> ref(eccref::BchGenerator(14, 0x402B, 18));
    cases.push_back({"Ecc_bch_1kIn_Out32Byte", 1024, 32,
                     [](const uint8_t* d, uint8_t* o) { Ecc_bch_1kIn_Out32Byte(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<252, true>::Reg r{};
                       ref.Bytes(r, d, 1024);
                       for (uint32_t k = 0; k < 32; ++k) o[k] = BchLfsr<252, true>::StringByte(r, k);
                     }});
  }
  {
    static const BchLfsr<104, true> ref(eccref::BchGenerator(13, 0x201B, 8));
    cases.push_back({"Ecc_bch_512In_Out16Byte", 512, 13,
                     [](const uint8_t* d, uint8_t* o) { Ecc_bch_512In_Out16Byte(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<104, true>::Reg r{};
                       ref.Bytes(r, d, 512);
                       for (uint32_t k = 0; k < 13; ++k) o[k] = BchLfsr<104, true>::StringByte(r, k);
                     }});
  }
  {
    static const BchLfsr<156, false> ref(eccref::BchGenerator(13, 0x201B, 12));
    cases.push_back({"Bch12Parity", 518, 20, [](const uint8_t* d, uint8_t* o) { Bch12Parity(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<156, false>::Reg r{};
                       ref.Bytes(r, d, 518);
                       for (uint32_t k = 0; k < 20; ++k) o[k] = BchLfsr<156, false>::StringByte(r, k);
                     }});
  }
  {
    static const BchLfsr<56, false> ref(eccref::BchGenerator(14, 0x5803, 4));
    cases.push_back({"nand_calculate_ecc_BRCM_bch", 521, 7,
                     [](const uint8_t* d, uint8_t* o) { nand_calculate_ecc_BRCM_bch(d, o, 14, 4224, 4168, 4, 521, 7); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<56, false>::Reg r{};
                       ref.Bytes(r, d, 521);
                       for (uint32_t k = 0; k < 7; ++k) o[k] = BchLfsr<56, false>::StringByte(r, k);
                     }});
  }
  {
    // The sector, nine 0xFF bytes and four zero bits: the last four steps
    // one bit at a time on the 52-bit remainder.
    static const std::vector<uint8_t> g = eccref::BchGenerator(13, 0x201B, 4);
    static const BchLfsr<52, false> ref(g);
    cases.push_back({"Bcm4Bch13SectorParity", 512, 7, [](const uint8_t* d, uint8_t* o) { Bcm4Bch13SectorParity(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       BchLfsr<52, false>::Reg r{};
                       ref.Bytes(r, d, 512);
                       for (int k = 0; k < 9; ++k) ref.Byte(r, 0xFF);
                       uint64_t rem = r[0] >> 12;
                       uint64_t taps = 0;
                       for (uint32_t i = 0; i < 52; ++i) taps |= static_cast<uint64_t>(g[i] & 1u) << i;
                       const uint64_t mask = (uint64_t{1} << 52) - 1;
                       for (int k = 0; k < 4; ++k) rem = (rem >> 51 & 1u) ? ((rem << 1) & mask) ^ taps : (rem << 1) & mask;
                       for (uint32_t k = 0; k < 7; ++k) o[k] = static_cast<uint8_t>(rem >> (48 - 8 * k));
                     }});
  }
  return cases;
}

// ---- Reed-Solomon ----

std::vector<Case> RsCases() {
  std::vector<Case> cases;
  {
    static Rs10ChunkEcc rs;
    static const eccref::RsLfsr<6> ref(10, 0x409, 0);
    cases.push_back({"Rs10ChunkEcc::ecc_gen_ecc", 520, 528, [](const uint8_t* d, uint8_t* o) { rs.ecc_gen_ecc(d, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       std::array<uint16_t, 6> r{};
                       for (uint32_t k = 0; k < 520; ++k) {
                         o[k] = d[k ^ 3];
                         ref.Symbol(r, static_cast<uint32_t>(Rev8()[o[k]]) << 2);
                       }
                       uint64_t bits = 0;
                       for (uint32_t j = 0; j < 6; ++j) bits = bits << 10 | static_cast<uint64_t>(Rev8()[r[j] & 0xFF]) << 2 |
                                                              Rev8()[r[j] >> 8] >> 6;
                       for (uint32_t i = 0; i < 8; ++i) o[520 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
                     }});
  }
  {
    static const eccref::RsLfsr<8> ref(9, 0x211, 1);
    cases.push_back({"calc_ecc", 519, 16,
                     [](const uint8_t* d, uint8_t* o) {
                       std::memset(o, 0, 7);
                       calc_ecc(d, o);
                     },
                     [](const uint8_t* d, uint8_t* o) {
                       std::array<uint16_t, 8> r{};
                       uint32_t acc = 0, n = 0;
                       for (uint32_t i = 0; i < 519; ++i) {
                         acc |= static_cast<uint32_t>(d[i] ^ 0xFF) << n;
                         n += 8;
                         if (n >= 9) {
                           ref.Symbol(r, acc & 0x1FF);
                           acc >>= 9;
                           n -= 9;
                         }
                       }
                       ref.Symbol(r, acc);
                       // x^7 .. x^0, each from bit 0, inverted, bit 0 first.
                       std::memset(o, 0, 7);
                       uint64_t lo = static_cast<uint64_t>(r[7] & 1u) << 63;
                       for (uint32_t j = 0; j < 7; ++j) lo |= static_cast<uint64_t>(r[j]) << (9 * j);
                       for (uint32_t k = 0; k < 8; ++k) o[7 + k] = static_cast<uint8_t>(~(lo >> (8 * k)));
                       o[15] = static_cast<uint8_t>(~(r[7] >> 1));
                     }});
  }
  {
    static const eccref::RsLfsr<8> ref(10, 0x409, 1);
    // r[j] = the coefficient of x^(7 - j); `first` picks r_0 or r_7 to lead
    // the 80-bit little-endian stream.
    static const auto pack = [](const std::array<uint16_t, 8>& r, bool lowFirst, uint8_t flip, uint8_t* o) {
      std::memset(o, 0, 10);
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t s = r[lowFirst ? 7 - i : i];
        for (uint32_t b = 0; b < 10; ++b)
          o[(10 * i + b) / 8] |= static_cast<uint8_t>((s >> b & 1) << ((10 * i + b) % 8));
      }
      for (uint32_t k = 0; k < 10; ++k) o[k] ^= flip;
    };
    cases.push_back({"Rs10Ecc4Parity", 512, 10, [](const uint8_t* d, uint8_t* o) { Rs10Ecc4Parity(d, 512, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       std::array<uint16_t, 8> r{};
                       for (uint32_t k = 0; k < 512; ++k) ref.Symbol(r, d[k]);
                       pack(r, true, 0, o);
                     }});
    cases.push_back({"PemdarRsEcc", 512, 10, [](const uint8_t* d, uint8_t* o) { PemdarRsEcc(d, 512, o); },
                     [](const uint8_t* d, uint8_t* o) {
                       std::array<uint16_t, 8> r{};
                       for (uint32_t k = 0; k < 512; ++k) ref.Symbol(r, static_cast<uint8_t>(~d[k]));
                       pack(r, false, 0xFF, o);
                     }});
    cases.push_back({"Rs10Zkt14ChunkParity", 518, 16,
                     [](const uint8_t* d, uint8_t* o) {
                       std::memcpy(o, d + 512, 6);
                       Rs10Zkt14ChunkParity(d, o);
                     },
                     [](const uint8_t* d, uint8_t* o) {
                       std::array<uint16_t, 8> r{};
                       for (uint32_t i = 0; i < 518; i += 2) {
                         ref.Symbol(r, d[i + 1]);
                         ref.Symbol(r, d[i]);
                       }
                       std::memcpy(o, d + 512, 6);
                       uint32_t acc = 0, n = 0, at = 6;
                       for (uint32_t j = 0; j < 8; ++j) {
                         acc = acc << 10 | r[j];
                         n += 10;
                         while (n >= 16) {
                           const uint32_t word = acc >> (n - 16) & 0xFFFF;
                           o[at++] = static_cast<uint8_t>(word);
                           o[at++] = static_cast<uint8_t>(word >> 8);
                           n -= 16;
                         }
                       }
                     }});
  }
  return cases;
}

// ---- Hamming ----

using eccref::BytesGather;
using eccref::Parities;
using eccref::WordsGather;

uint32_t Pair(const Parities& p, uint32_t log2, uint32_t bit) {
  return SetSide(p, log2, bit) << 1 | ClearSide(p, log2, bit);
}

std::vector<Case> HammingCases() {
  std::vector<Case> cases;
  cases.push_back({"EccGen3", 512, 3,
                   [](const uint8_t* d, uint8_t* o) {
                     EccGen3(d, false);
                     std::memcpy(o, ecc_gen, 3);
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 512);
                     o[0] = static_cast<uint8_t>(Pair(p, 3, 3) | Pair(p, 3, 4) << 2 | Pair(p, 3, 5) << 4 | Pair(p, 3, 6) << 6);
                     o[1] = static_cast<uint8_t>(Pair(p, 3, 7) | Pair(p, 3, 8) << 2 | Pair(p, 3, 9) << 4 | Pair(p, 3, 10) << 6);
                     o[2] = static_cast<uint8_t>(Pair(p, 3, 11) | ClearSide(p, 3, 0) << 2 | SetSide(p, 3, 0) << 3 |
                                                 ClearSide(p, 3, 1) << 4 | SetSide(p, 3, 1) << 5 |
                                                 ClearSide(p, 3, 2) << 6 | SetSide(p, 3, 2) << 7);
                   }});
  cases.push_back({"EccGen3WithParity", 512, 4, [](const uint8_t* d, uint8_t* o) { EccGen3WithParity(d, o); },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 512);
                     o[0] = static_cast<uint8_t>(~(Pair(p, 3, 3) | Pair(p, 3, 4) << 2 | Pair(p, 3, 5) << 4 | Pair(p, 3, 6) << 6));
                     o[1] = static_cast<uint8_t>(~(Pair(p, 3, 7) | Pair(p, 3, 8) << 2 | Pair(p, 3, 9) << 4 | Pair(p, 3, 10) << 6));
                     o[2] = static_cast<uint8_t>(~(Pair(p, 3, 11) | ClearSide(p, 3, 0) << 2 | SetSide(p, 3, 0) << 3 |
                                                   ClearSide(p, 3, 1) << 4 | SetSide(p, 3, 1) << 5 |
                                                   ClearSide(p, 3, 2) << 6 | SetSide(p, 3, 2) << 7));
                     o[3] = static_cast<uint8_t>(p.total ? 0xA0 : 0xF0);
                   }});
  cases.push_back({"make_ecc_512byte", 512, 3,
                   [](const uint8_t* d, uint8_t* o) {
                     const uint32_t v = make_ecc_512byte(d);
                     for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(v >> (8 * k));
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 512);
                     uint32_t v = 0;
                     for (uint32_t k = 0; k < 8; ++k) v |= Pair(p, 3, k + 4) << (2 * k);
                     for (uint32_t j = 0; j < 3; ++j) v |= Pair(p, 3, j) << (16 + 2 * j);
                     v = ~(v | Pair(p, 3, 3) << 22);
                     for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(v >> (8 * k));
                   }});
  cases.push_back({"SmartMediaEcc21", 256, 3, [](const uint8_t* d, uint8_t* o) { SmartMediaEcc21(d, o, o + 1, o + 2); },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 256);
                     uint32_t lines = 0;  // LP15 .. LP0
                     for (uint32_t k = 0; k < 8; ++k) lines |= Pair(p, 3, 3 + k) << (2 * k);
                     uint32_t c6 = 0;
                     for (uint32_t m = 0; m < 3; ++m) c6 |= Pair(p, 3, m) << (2 * m);
                     o[0] = static_cast<uint8_t>(~(lines >> 8));
                     o[1] = static_cast<uint8_t>(~lines);
                     o[2] = static_cast<uint8_t>((~c6 & 0x3F) << 2 | 3);
                   }});
  cases.push_back({"GetECCVal", 512, 4, [](const uint8_t* d, uint8_t* o) { GetECCVal(d, o); },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 512);
                     uint32_t s = 0, c = 0;
                     for (uint32_t k = 0; k < 12; ++k) {
                       s |= SetSide(p, 3, k) << k;
                       c |= ClearSide(p, 3, k) << k;
                     }
                     o[0] = static_cast<uint8_t>(c);
                     o[1] = static_cast<uint8_t>(c >> 8);
                     o[2] = static_cast<uint8_t>(s);
                     o[3] = static_cast<uint8_t>(s >> 8);
                   }});
  cases.push_back({"ECC_Monahans_6BYTE", 512, 6, [](const uint8_t* d, uint8_t* o) { ECC_Monahans_6BYTE(d, o, 1); },
                   [](const uint8_t* d, uint8_t* o) {
                     uint64_t v = 0;
                     for (uint32_t h = 0; h < 2; ++h) {
                       const Parities p = WordsGather(d, 256, false, h ? 0xAAAA : 0x5555);
                       for (uint32_t i = 0; i < 11; ++i) {
                         v |= static_cast<uint64_t>(ClearSide(p, 4, i + 1)) << (2 * i + h);
                         v |= static_cast<uint64_t>(SetSide(p, 4, i + 1)) << (22 + 2 * i + h);
                       }
                     }
                     for (int k = 0; k < 6; ++k) o[k] = static_cast<uint8_t>(v >> (8 * k));
                   }});
  cases.push_back({"ECC_Hamming_3BYTE/16", 512, 3, [](const uint8_t* d, uint8_t* o) { ECC_Hamming_3BYTE(d, o, 2); },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = WordsGather(d, 256, true, 0xFFFF);
                     uint32_t h = 0, l = 0;
                     for (uint32_t i = 0; i < 12; ++i) {
                       h |= SetSide(p, 4, i) << i;
                       l |= ClearSide(p, 4, i) << i;
                     }
                     o[0] = static_cast<uint8_t>(l);
                     o[1] = static_cast<uint8_t>(h);
                     o[2] = static_cast<uint8_t>((l >> 8 & 0xF) | (h >> 8 & 0xF) << 4);
                   }});
  cases.push_back({"GenerateECCandCRC_512", 512, 5,
                   [](const uint8_t* d, uint8_t* o) {
                     uint32_t ecc = 0;
                     GenerateECCandCRC_512(d, &ecc, o + 4);
                     std::memcpy(o, &ecc, 4);
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     static const eccref::CrcTable crc(16, 0x8408, true);
                     const Parities p = BytesGather(d, 512);
                     uint32_t h = 0, l = 0;
                     for (uint32_t i = 0; i < 12; ++i) {
                       h |= SetSide(p, 3, i) << i;
                       l |= ClearSide(p, 3, i) << i;
                     }
                     const uint32_t ecc = l << 16 | h;
                     std::memcpy(o, &ecc, 4);
                     o[4] = static_cast<uint8_t>(crc.Run(0xFFFF, d, 512));
                   }});
  cases.push_back({"EccGen_IMI6B", 512, 16,
                   [](const uint8_t* d, uint8_t* o) {
                     alignas(2) uint8_t w[512];
                     std::memcpy(w, d, 512);
                     EccGen_IMI6B(reinterpret_cast<uint16_t*>(w), o);
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     // Two 256-byte codes over the odd and the even bits;
                     // a half's address is the word's shifted down by one.
                     uint32_t nib[2][6];
                     for (uint32_t h = 0; h < 2; ++h) {
                       const Parities p = WordsGather(d, 256, false, h ? 0x5555 : 0xAAAA);
                       auto lp = [&](uint32_t k) { return SetSide(p, 4, 4 + k); };
                       auto lpn = [&](uint32_t k) { return ClearSide(p, 4, 4 + k); };
                       auto cp = [&](uint32_t m) { return SetSide(p, 4, m + 1); };
                       auto cpn = [&](uint32_t m) { return ClearSide(p, 4, m + 1); };
                       nib[h][0] = lpn(4) << 3 | lpn(3) << 2 | lpn(2) << 1 | lpn(1);
                       nib[h][1] = lpn(0) << 3 | cpn(2) << 2 | cpn(1) << 1 | cpn(0);
                       nib[h][2] = lp(1) << 3 | lp(0) << 2 | cp(2) << 1 | cp(1);
                       nib[h][3] = cp(0) << 3 | lpn(7) << 2 | lpn(6) << 1 | lpn(5);
                       nib[h][4] = lp(7) << 1 | lp(6);
                       nib[h][5] = lp(5) << 3 | lp(4) << 2 | lp(3) << 1 | lp(2);
                     }
                     std::memset(o, 0xFF, 16);
                     for (int i = 0; i < 6; ++i) {
                       uint32_t v = 0;
                       for (int k = 0; k < 4; ++k)
                         v |= ((nib[0][i] >> k) & 1u) << (2 * k + 1) | ((nib[1][i] >> k) & 1u) << (2 * k);
                       o[8 + i] = static_cast<uint8_t>(v);
                     }
                   }});
  cases.push_back({"Hamming3ByteLe16Words512", 512, 3,
                   [](const uint8_t* d, uint8_t* o) {
                     const uint32_t v = Hamming3ByteLe16Words512(d);
                     for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(v >> (8 * k));
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = WordsGather(d, 256, false, 0xFFFF);
                     uint32_t v = 0;
                     for (uint32_t k = 0; k < 8; ++k) v |= (SetSide(p, 4, 4 + k) << 1 | ClearSide(p, 4, 4 + k)) << (2 * k);
                     for (uint32_t j = 0; j < 4; ++j) v |= (SetSide(p, 4, j) << 1 | ClearSide(p, 4, j)) << (16 + 2 * j);
                     v = ~v;
                     for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(v >> (8 * k));
                   }});
  cases.push_back({"mphalnand_ECCCalculate", 528, 2,
                   [](const uint8_t* d, uint8_t* o) {
                     const uint16_t c = mphalnand_ECCCalculate(d, 528);
                     std::memcpy(o, &c, 2);
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 528);
                     static const uint8_t column[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
                     uint32_t v = p.odd_index_xor << 4;
                     for (uint32_t k = 0; k < 8; ++k)
                       if (p.columns >> k & 1u) v ^= column[k];
                     const uint16_t c = static_cast<uint16_t>(v);
                     std::memcpy(o, &c, 2);
                   }});
  cases.push_back({"NAND_m_Ecc1Calculate", 2048, 16,
                   [](const uint8_t* d, uint8_t* o) {
                     uint16_t c[8];
                     NAND_m_Ecc1Calculate(d, c, 2048);
                     std::memcpy(o, c, sizeof c);
                   },
                   [](const uint8_t* d, uint8_t* o) {
                     uint16_t c[8];
                     for (uint32_t k = 0; k < 8; ++k) {
                       const Parities p = BytesGather(d + 256 * k, 256);
                       uint32_t v = 0;
                       for (uint32_t i = 0; i < 11; ++i) v |= SetSide(p, 3, i) << i;
                       v |= ClearSide(p, 3, 0) << 12 | ClearSide(p, 3, 1) << 13;
                       v |= (static_cast<uint32_t>(__builtin_popcount(v)) ^ p.total) % 2 << 15;
                       c[k] = static_cast<uint16_t>(v);
                     }
                     std::memcpy(o, c, sizeof c);
                   }});
  cases.push_back({"HammingSides256", 256, 4, [](const uint8_t* d, uint8_t* o) { HammingSides256(d, o); },
                   [](const uint8_t* d, uint8_t* o) {
                     const Parities p = BytesGather(d, 256);
                     uint32_t set = 0, clear = 0;
                     for (uint32_t k = 0; k < 11; ++k) {
                       set |= SetSide(p, 3, k) << k;
                       clear |= ClearSide(p, 3, k) << k;
                     }
                     o[0] = static_cast<uint8_t>(set);
                     o[1] = static_cast<uint8_t>(set >> 8);
                     o[2] = static_cast<uint8_t>(clear);
                     o[3] = static_cast<uint8_t>(clear >> 8);
                   }});
  // The XSR code: twelve H L fields in the bus width's order, inverted;
  // `flip` the index bits a big-endian word order turns around.
  auto xsr = [](const uint8_t* d, bool bus16, uint32_t flip) {
    const Parities p = BytesGather(d, 512);
    const uint32_t order8[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
    const uint32_t order16[12] = {3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4};
    uint32_t r = 0;
    for (uint32_t f = 0; f < 12; ++f) {
      const uint32_t m = (bus16 ? order16 : order8)[f];
      const bool swap = (flip << 3) >> m & 1;
      r = r << 2 | (swap ? ClearSide(p, 3, m) : SetSide(p, 3, m)) << 1 | (swap ? SetSide(p, 3, m) : ClearSide(p, 3, m));
    }
    return ~r & 0xFFFFFFu;
  };
  for (bool bus16 : {false, true})
    cases.push_back({bus16 ? "Hamming3ByteXsr512/16" : "Hamming3ByteXsr512/8", 512, 3,
                     [bus16](const uint8_t* d, uint8_t* o) { Hamming3ByteXsr512(d, bus16, o); },
                     [bus16, xsr](const uint8_t* d, uint8_t* o) {
                       const uint32_t r = xsr(d, bus16, 0);
                       const uint32_t rot = (r >> 4 | (r & 0xF) << 20) & 0xFFFFFF;
                       for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(rot >> (8 * k));
                     }});
  cases.push_back({"ECC_GenM", 512, 3, [](const uint8_t* d, uint8_t* o) { ECC_GenM(o, d, 16); },
                   [xsr](const uint8_t* d, uint8_t* o) {
                     const uint32_t r = xsr(d, true, 3);
                     for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(r >> (8 * k));
                   }});
  return cases;
}

// ---- CRC ----

std::vector<Case> CrcCases() {
  std::vector<Case> cases;
  static const eccref::CrcTable msb(32, 0x04C11DB7u, false), hcc(32, 0x84088000u, true), crc16(16, 0x8005, false);
  auto word = [](uint8_t* o, uint32_t v) { std::memcpy(o, &v, 4); };
  cases.push_back({"Crc32RegisterForm", 2048, 4, [word](const uint8_t* d, uint8_t* o) { word(o, Crc32RegisterForm(d, 2048)); },
                   [word](const uint8_t* d, uint8_t* o) {
                     const uint32_t first = static_cast<uint32_t>(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3];
                     word(o, ~msb.RegisterRun(~first, d + 4, 2044));
                   }});
  cases.push_back({"Crc32Reflected84088000", 2040, 4,
                   [word](const uint8_t* d, uint8_t* o) { word(o, Crc32Reflected84088000(d, 2040)); },
                   [word](const uint8_t* d, uint8_t* o) { word(o, hcc.Run(1, d, 2040)); }});
  cases.push_back({"CalcCRC", 2048, 4, [word](const uint8_t* d, uint8_t* o) { word(o, CalcCRC(d, 2048)); },
                   [word](const uint8_t* d, uint8_t* o) {
                     const uint32_t c = crc16.Run(0x4F4E, d, 2048);
                     word(o, (c & 0xFF) << 8 | c >> 8);
                   }});
  return cases;
}

const bool kRegistered = [] {
  for (auto cases : {BchCases(), RsCases(), HammingCases(), CrcCases()})
    for (const Case& c : cases) {
      benchmark::RegisterBenchmark(c.name, [c](benchmark::State& s) { Run(s, c, false); });
      benchmark::RegisterBenchmark((std::string(c.name) + "/reference").c_str(),
                                   [c](benchmark::State& s) { Run(s, c, true); });
    }
  return true;
}();

}  // namespace
