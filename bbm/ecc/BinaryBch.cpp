/*
 * Turns a generator polynomial into a 256-entry remainder table and divides messages by it a byte
 * at a time. A builder yields a Poly, the constructor derives the taps and the table from it, and
 * a Register owned by the caller then goes through Clear, the feeding calls in message order, and
 * Store. The engine itself stays constant after construction, so one instance can serve many
 * registers. Remainders are kept left-aligned, which puts the byte that selects a table entry at
 * the top of word 0 whatever the degree.
 */
#include "bbm/ecc/BinaryBch.h"

#include <cstring>

namespace {

constexpr uint8_t Reversed8(uint32_t b) {
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) r |= ((b >> k) & 1u) << (7 - k);
  return static_cast<uint8_t>(r);
}

// The byte each message byte stands for in a bit-7-first division.
struct ByteMaps {
  uint8_t map[4][256];  // index: lsb_first | invert << 1
  constexpr ByteMaps() : map() {
    for (uint32_t v = 0; v < 256; ++v) {
      map[0][v] = static_cast<uint8_t>(v);
      map[1][v] = Reversed8(v);
      map[2][v] = static_cast<uint8_t>(~v);
      map[3][v] = static_cast<uint8_t>(~Reversed8(v));
    }
  }
};
constexpr ByteMaps kMaps;

uint64_t Reversed64(uint64_t v) {
  uint64_t r = 0;
  // The lowest byte is taken first and pushed highest, each byte mirrored by the map, so bit 0
  // ends in bit 63.
  for (int k = 0; k < 8; ++k) r = r << 8 | kMaps.map[1][(v >> (8 * k)) & 0xFF];
  return r;
}

// Carry-less product in GF(2^m), reduced by the field polynomial.
uint32_t GfMul(uint32_t a, uint32_t b, uint32_t m, uint32_t poly) {
  uint32_t p = 0;
  for (uint32_t i = 0; i < m; ++i) {
    if (b & (1u << i)) p ^= a;
    // Here a becomes a times x, reduced at once so that it stays below 2^m. With m = 13 and
    // 0x201B, 0x1000 doubles to 0x2000 and reduces to 0x1B.
    a <<= 1;
    if (a & (1u << m)) a ^= poly;
  }
  return p;
}

// One multiword left shift of a register by `bits` (1..8).
template <uint32_t W>
inline void ShiftLeft(uint64_t* r, uint32_t bits) {
  // A shift of 0 is ruled out because the right shift would then be by 64, which is undefined.
  for (uint32_t j = 0; j + 1 < W; ++j) r[j] = r[j] << bits | r[j + 1] >> (64 - bits);
  r[W - 1] <<= bits;
}

// W and G are compile-time constants, so the inner loops have fixed lengths, and the register is
// worked on in a local copy. Bytes after the last whole group are not read.
template <uint32_t W, uint32_t G>
void UpdateWords(uint64_t* reg, const uint64_t* table, const uint8_t* map, const uint8_t* data, uint32_t bytes) {
  uint64_t r[W];
  for (uint32_t j = 0; j < W; ++j) r[j] = reg[j];
  for (uint32_t i = 0; i + G <= bytes; i += G)
    for (uint32_t k = G; k-- > 0;) {
      // The entry has to be picked before the shift, which drops the very byte that forms the
      // index. Division is linear, so the outgoing byte and the message byte can be XORed and
      // looked up together.
      const uint64_t* t = table + W * ((r[0] >> 56) ^ map[data[i + k]]);
      ShiftLeft<W>(r, 8);
      for (uint32_t j = 0; j < W; ++j) r[j] ^= t[j];
    }
  for (uint32_t j = 0; j < W; ++j) reg[j] = r[j];
}

// Turns the run-time group size into a template argument; sizes other than 2 and 4 count as single
// bytes.
template <uint32_t W>
void UpdateGroup(uint64_t* reg, const uint64_t* table, const uint8_t* map, const uint8_t* data, uint32_t bytes,
                 uint32_t group) {
  if (group == 2)
    UpdateWords<W, 2>(reg, table, map, data, bytes);
  else if (group == 4)
    UpdateWords<W, 4>(reg, table, map, data, bytes);
  else
    UpdateWords<W, 1>(reg, table, map, data, bytes);
}

// A bit string built from the most significant end.
class BitString {
 public:
  static constexpr uint32_t WORDS = BinaryBch::MAX_OUT_BYTES / 8 + 1;

  // The low n bits of v (n at most 64), the highest first.
  void Put(uint64_t v, uint32_t n) {
    if (n == 0) return;
    // Bits are ORed into the words, so stray ones above n would spoil what is already there.
    if (n < 64) v &= (uint64_t{1} << n) - 1;
    const uint32_t word = m_pos / 64, used = m_pos % 64;
    if (used + n <= 64) {
      m_w[word] |= v << (64 - used - n);
    } else {
      // The piece straddles two words: with 60 bits used and n = 8, the upper 4 bits end this word
      // and the lower 4 start the next.
      m_w[word] |= v >> (used + n - 64);
      m_w[word + 1] |= v << (128 - used - n);
    }
    m_pos += n;
  }
  // n bits of a fill value whose bits above 63 are 0.
  void Fill(uint64_t v, uint32_t n) {
    for (; n > 64; n -= 64) Put(0, 64);
    Put(v, n);
  }
  uint8_t ByteGet(uint32_t b) const { return static_cast<uint8_t>(m_w[b / 8] >> (56 - 8 * (b % 8))); }

 private:
  uint64_t m_w[WORDS + 1] = {};
  uint32_t m_pos = 0;
};

}  // namespace

bool BinaryBch::Poly::operator==(const Poly& o) const {
  // Whole arrays can be compared because the builders start from zeroed words.
  return degree == o.degree && std::memcmp(w, o.w, sizeof w) == 0;
}

BinaryBch::Poly BinaryBch::BchGenerator(uint32_t m, uint32_t field_poly, uint32_t t, bool times_x_plus_1) {
  Poly none{};
  if (m < 2 || m > 16 || (field_poly >> m) != 1 || t == 0) return none;
  const uint32_t order = (1u << m) - 1;
  // The roots: the cyclotomic cosets {i 2^k mod order} of i = 1 .. 2t.
  std::vector<bool> taken(order, false);
  std::vector<uint32_t> roots;
  // Each walk doubles the exponent until it meets one already taken. With m = 13, i = 1 gives 1,
  // 2, 4 .. 4096, and 8192 mod 8191 is 1 again: 13 roots. Even i add nothing, so t = 8 yields 8 x
  // 13 = 104 roots.
  for (uint64_t i = 1; i <= 2ull * t && i < order; ++i)
    for (uint32_t e = static_cast<uint32_t>(i); !taken[e]; e = static_cast<uint32_t>((2ull * e) % order)) {
      taken[e] = true;
      roots.push_back(e);
      if (roots.size() > MAX_PARITY_BITS) return none;
    }
  std::vector<uint32_t> alphaPow(order);
  for (uint32_t e = 0, v = 1; e < order; ++e, v = GfMul(v, 2, m, field_poly)) alphaPow[e] = v;
  // prod (x + a^e), field coefficients: every one comes out 0 or 1.
  std::vector<uint32_t> c(roots.size() + 2, 0);
  // Coefficients stand lowest first. The array has one slot beyond the product's own degree, for
  // the factor x + 1.
  c[0] = 1;
  uint32_t degree = 0;
  for (uint32_t e : roots) {
    const uint32_t a = alphaPow[e];
    ++degree;
    // Going down from the top keeps c[j - 1] at its old value while c[j] is formed, so the product
    // can be built in place.
    for (uint32_t j = degree; j >= 1; --j) c[j] = c[j - 1] ^ GfMul(c[j], a, m, field_poly);
    c[0] = GfMul(c[0], a, m, field_poly);
  }
  if (times_x_plus_1) {
    if (degree + 1 > MAX_PARITY_BITS) return none;
    ++degree;
    // Also in place from the top: x + 1 becomes x^2 + 1, as the two middle terms cancel.
    for (uint32_t j = degree; j >= 1; --j) c[j] ^= c[j - 1];
  }
  Poly g{};
  for (uint32_t j = 0; j <= degree; ++j)
    if (c[j] & 1u) g.w[j / 64] |= uint64_t{1} << (j % 64);
  g.degree = degree;
  return g;
}

BinaryBch::Poly BinaryBch::FromText(const char* text) {
  Poly g{};
  const size_t len = text ? std::strlen(text) : 0;
  // The final '1' makes the length give the exact degree: "1101" is 1 + x + x^3, degree 3.
  if (len < 2 || len - 1 > MAX_PARITY_BITS || text[len - 1] != '1') return g;
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '1')
      g.w[i / 64] |= uint64_t{1} << (i % 64);
    else if (text[i] != '0')
      return Poly{};
  }
  g.degree = static_cast<uint32_t>(len - 1);
  return g;
}

BinaryBch::Poly BinaryBch::FromTerms(const uint16_t* exponents, uint32_t count) {
  Poly g{};
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t e = exponents[k];
    if (e > MAX_PARITY_BITS) return Poly{};
    // XOR makes a term listed twice cancel. The degree still counts it, so if it was the top term
    // the constructor finds no x^r coefficient and makes a code without parity.
    g.w[e / 64] ^= uint64_t{1} << (e % 64);
    if (e > g.degree) g.degree = e;
  }
  return g;
}

BinaryBch::Poly BinaryBch::FromBytesMsbFirst(const uint8_t* bytes, uint32_t degree) {
  Poly g{};
  if (degree == 0 || degree > MAX_PARITY_BITS) return g;
  for (uint32_t k = 0; k < degree; ++k)
    if ((bytes[k / 8] >> (7 - k % 8)) & 1u) {
      // For degree 104 a first byte of 0x15 has bits 4, 2 and 0 set, giving x^100, x^98 and x^96.
      const uint32_t e = degree - 1 - k;
      g.w[e / 64] |= uint64_t{1} << (e % 64);
    }
  g.w[degree / 64] |= uint64_t{1} << (degree % 64);
  g.degree = degree;
  return g;
}

BinaryBch::BinaryBch(const Poly& generator)
    : m_generator(generator), m_dwParityBits(0), m_dwWords(1), m_qwTaps{}, m_qwStep() {
  const uint32_t r = generator.degree;
  // The top coefficient must really be there, as the division relies on degree r; otherwise the
  // parity count stays 0 and the feeding calls do nothing.
  if (r >= 1 && r <= MAX_PARITY_BITS && generator.CoefficientGet(r)) {
    m_dwParityBits = r;
    m_dwWords = (r + 63) / 64;
  }
  for (uint32_t i = 0; i < m_dwParityBits; ++i)
    if (generator.CoefficientGet(i)) {
      // For r = 104, x^103 goes to bit 63 of word 0 and x^0 to bit 24 of word 1.
      const uint32_t p = m_dwParityBits - 1 - i;
      m_qwTaps[p / 64] |= uint64_t{1} << (63 - p % 64);
    }
  // Entry v: the byte v divided in bit by bit, bit 7 first.
  m_qwStep.assign(256 * m_dwWords, 0);
  // BitStep reads the taps and the word count, so both must be set before the table is filled.
  for (uint32_t v = 0; v < 256 && m_dwParityBits; ++v) {
    Register reg{};
    for (int k = 7; k >= 0; --k) BitStep(reg, (v >> k) & 1u);
    for (uint32_t j = 0; j < m_dwWords; ++j) m_qwStep[m_dwWords * v + j] = reg.w[j];
  }
}

void BinaryBch::Clear(Register& r) { std::memset(r.w, 0, sizeof r.w); }

void BinaryBch::BitStep(Register& r, uint32_t bit) const {
  // The message bit joins at the x^r end, so the register holds the remainder of the message times
  // x^r without r zero bits being fed afterwards.
  const bool feedback = ((r.w[0] >> 63) ^ bit) & 1u;
  for (uint32_t j = 0; j + 1 < m_dwWords; ++j) r.w[j] = r.w[j] << 1 | r.w[j + 1] >> 63;
  r.w[m_dwWords - 1] <<= 1;
  if (feedback)
    for (uint32_t j = 0; j < m_dwWords; ++j) r.w[j] ^= m_qwTaps[j];
}

void BinaryBch::Update(Register& r, const uint8_t* data, uint32_t bytes, const Stream& in) const {
  if (!m_dwParityBits || !bytes) return;
  // Bit order and inversion are folded into one lookup, leaving the division loop the same for
  // every stream.
  const uint8_t* map = kMaps.map[(in.lsb_first ? 1 : 0) | (in.invert ? 2 : 0)];
  const uint64_t* t = m_qwStep.data();
  switch (m_dwWords) {
    case 1: UpdateGroup<1>(r.w, t, map, data, bytes, in.group); break;
    case 2: UpdateGroup<2>(r.w, t, map, data, bytes, in.group); break;
    case 3: UpdateGroup<3>(r.w, t, map, data, bytes, in.group); break;
    case 4: UpdateGroup<4>(r.w, t, map, data, bytes, in.group); break;
    case 5: UpdateGroup<5>(r.w, t, map, data, bytes, in.group); break;
    case 6: UpdateGroup<6>(r.w, t, map, data, bytes, in.group); break;
    case 7: UpdateGroup<7>(r.w, t, map, data, bytes, in.group); break;
    default: UpdateGroup<8>(r.w, t, map, data, bytes, in.group); break;
  }
}

void BinaryBch::UpdateBits(Register& r, const uint8_t* data, uint64_t bits, const Stream& in) const {
  if (!m_dwParityBits) return;
  const uint32_t group = in.group == 2 || in.group == 4 ? in.group : 1;
  const uint64_t groupBits = 8u * group;
  // Counted in bytes: 4200 bits in groups of 2 give 262 groups, 524 bytes, with 8 bits left over.
  const uint64_t whole = bits / groupBits * group;
  for (uint64_t done = 0; done < whole;) {
    // Update counts bytes in 32 bits; a multiple of every group size.
    const uint32_t n = static_cast<uint32_t>(whole - done < 0x40000000u ? whole - done : 0x40000000u);
    Update(r, data + done, n, in);
    done += n;
  }
  const uint8_t* last = data + whole;
  for (uint32_t n = 0; n < bits % groupBits; ++n) {
    // The leftover bits start in the group's last byte, so with groups of 2 or 4 the buffer must
    // reach the end of that group even if only one bit is used.
    const uint8_t byte = last[group - 1 - n / 8];
    const uint32_t k = in.lsb_first ? n % 8 : 7 - n % 8;
    BitStep(r, ((byte >> k) ^ (in.invert ? 1u : 0u)) & 1u);
  }
}

void BinaryBch::ZerosFeed(Register& r, uint64_t bits) const {
  if (!m_dwParityBits) return;
  const uint8_t zeros[64] = {};
  // 1003 bits go in as one block of 64 bytes, then 61 bytes, then 3 single steps.
  for (; bits >= 8 * sizeof zeros; bits -= 8 * sizeof zeros) Update(r, zeros, sizeof zeros, BYTES_MSB_FIRST);
  Update(r, zeros, static_cast<uint32_t>(bits / 8), BYTES_MSB_FIRST);
  for (uint32_t k = 0; k < bits % 8; ++k) BitStep(r, 0);
}

bool BinaryBch::CoefficientGet(const Register& r, uint32_t i) const {
  if (i >= m_dwParityBits) return false;
  const uint32_t p = m_dwParityBits - 1 - i;
  return (r.w[p / 64] >> (63 - p % 64)) & 1u;
}

bool BinaryBch::Store(const Register& r, uint8_t* out, uint32_t out_bytes, const Form& form) const {
  const uint32_t bits = 8 * out_bytes;
  if (out_bytes > MAX_OUT_BYTES || form.lead_bits > 64 || form.lead_bits + m_dwParityBits > bits) return false;
  BitString s;
  s.Fill(form.lead, form.lead_bits);
  const uint64_t flip = form.invert ? ~uint64_t{0} : 0;
  const uint32_t words = (m_dwParityBits + 63) / 64;  // 0 for a code of no parity
  if (!form.low_first) {
    for (uint32_t j = 0; j < words; ++j) {
      const uint32_t n = m_dwParityBits - 64 * j < 64 ? m_dwParityBits - 64 * j : 64;
      // The shift drops the unused bits below x^0, which the flip may have set.
      s.Put((r.w[j] ^ flip) >> (64 - n), n);
    }
  } else {
    // The last word's bits reversed start with x^0.
    for (uint32_t j = words; j-- > 0;) {
      const uint32_t n = m_dwParityBits - 64 * j < 64 ? m_dwParityBits - 64 * j : 64;
      // With r = 104 the last word holds 40 coefficients in bits 63 to 24; reversal brings x^0 to
      // bit 39, the first of the 40 bits that Put takes.
      s.Put(Reversed64(r.w[j]) ^ flip, n);
    }
  }
  s.Fill(form.tail, bits - form.lead_bits - m_dwParityBits);
  const uint32_t group = form.packing.group == 2 || form.packing.group == 4 ? form.packing.group : 1;
  const uint8_t* map = kMaps.map[form.packing.lsb_first ? 1 : 0];
  for (uint32_t b = 0; b < out_bytes; ++b) {
    // Mirrors the position inside its group: in groups of 4, byte 5 of the string goes to out[6].
    const uint32_t at = b - b % group + (group - 1 - b % group);
    if (at < out_bytes) out[at] = map[s.ByteGet(b)];
  }
  return true;
}

bool BinaryBch::Encode(const uint8_t* data, uint32_t bytes, const Stream& in, uint8_t* out, uint32_t out_bytes,
                       const Form& form) const {
  Register r;
  Clear(r);
  // The whole message is read before Store writes, so out may lie inside data. When Store refuses
  // the form, out is left untouched.
  Update(r, data, bytes, in);
  return Store(r, out, out_bytes, form);
}

void BinaryBch::TablePack(uint8_t* out, uint32_t entry_bytes) const {
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t k = 0; k < entry_bytes; ++k) {
      const uint32_t j = k / 8;
      out[entry_bytes * v + k] =
          j < m_dwWords ? static_cast<uint8_t>(m_qwStep[m_dwWords * v + j] >> (56 - 8 * (k % 8))) : 0;
    }
}
