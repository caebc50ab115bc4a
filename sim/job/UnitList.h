// Numbers as the job runner's users write them: decimal or 0x hexadecimal,
// and single units or ranges "A-B".
#pragma once

#include <cstdint>
#include <string>

namespace simjob {

class UnitList {
 public:
  // A whole text that is decimal digits, or "0x" and hex digits, up to `max`.
  static bool NumberParse(const std::string& text, uint64_t max, uint64_t& value);
  // "A" or "A-B" (A <= B), both within [min, max]; false with the reason.
  static bool RangeParse(const std::string& text, uint32_t min, uint32_t max, uint32_t& first, uint32_t& last,
                         std::string& error);
};

}  // namespace simjob
