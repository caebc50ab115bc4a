// Programmer adapters the algorithm treats specially. The numbers are the
// programmer's configuration, not the device's: the lists are writable so a
// test can put the device's own adapter on them.
#pragma once

#include <cstdint>

struct AdapterList {
  const uint32_t* numbers;
  uint32_t count;
  bool Holds(uint32_t adapter) const;
};

// Adapters with the legacy NAND wiring (per-socket CE lines in the FPGA).
extern AdapterList g_LegacyAdapters;
// Adapters on which power-up and power-down leave pin 179 alone.
extern AdapterList g_Pin179KeptAdapters;
// The adapter whose SE line must be on A9 ("adapter K317").
constexpr uint32_t ADAPTER_K317 = 317;
