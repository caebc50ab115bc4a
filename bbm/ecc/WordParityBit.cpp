#include "bbm/ecc/WordParityBit.h"

namespace {

template <class Word>
bool Insert(Word& value, bool odd, int position) {
  constexpr int kBits = static_cast<int>(sizeof(Word) * 8);
  if (position < 0 || position >= kBits) return false;
  const Word bit = static_cast<Word>(Word(1) << position);
  value = static_cast<Word>(value & ~bit);
  const bool ones = (__builtin_popcountll(value) & 1) != 0;
  if (ones != odd) value = static_cast<Word>(value | bit);
  return true;
}

}  // namespace

bool ParityBitInsert(uint16_t& value, bool odd, int position) { return Insert(value, odd, position); }

bool ParityBitInsert(uint32_t& value, bool odd, int position) { return Insert(value, odd, position); }
