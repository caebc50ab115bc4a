// Small seeded generator for the simulated world: the same seed gives the
// same sequence on every machine and library (the standard distributions
// are free to differ between implementations, so none is used).
#pragma once

#include <cstdint>

namespace simnand {

class NandRandom {
 public:
  explicit NandRandom(uint64_t seed) : m_qwState(seed) {}

  uint64_t Next() {
    // splitmix64
    uint64_t z = (m_qwState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, bound); bound 0 gives 0.
  uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

 private:
  uint64_t m_qwState;
};

}  // namespace simnand
