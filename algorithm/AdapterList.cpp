#include "algorithm/AdapterList.h"

namespace {
constexpr uint32_t kLegacy[26] = {
    2101, 2102, 2104, 2107, 2110, 2113, 2115, 2118, 2120, 2123, 2125, 2128, 2131,
    2133, 2136, 2139, 2141, 2144, 2147, 2150, 2152, 2155, 2158, 2160, 2163, 2166,
};
constexpr uint32_t kPin179Kept[2] = {2201, 2202};
}  // namespace

AdapterList g_LegacyAdapters = {kLegacy, 26};
AdapterList g_Pin179KeptAdapters = {kPin179Kept, 2};

bool AdapterList::Holds(uint32_t adapter) const {
  for (uint32_t i = 0; i < count; ++i)
    if (numbers[i] == adapter) return true;
  return false;
}
