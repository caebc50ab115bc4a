/*
 * Parses the numbers and unit ranges that users write, refusing bad text instead of cutting it
 * short. RangeParse splits the text at its first dash and has NumberParse read both halves.
 */
#include "sim/job/UnitList.h"

#include <cctype>

namespace simjob {

bool UnitList::NumberParse(const std::string& text, uint64_t max, uint64_t& value) {
  size_t i = 0;
  uint64_t base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint64_t d;
    if (std::isdigit(c))
      d = c - '0';
    else if (base == 16 && std::isxdigit(c))
      d = static_cast<uint64_t>(std::tolower(c) - 'a' + 10);
    else
      return false;
    // Tests before multiplying, so v cannot overflow. With max 255 and v 25, digit 6 gives (255 -
    // 6) / 10 = 24 and is refused, while digit 5 gives 25 and passes.
    if (v > (max - d) / base) return false;  // would pass max
    v = v * base + d;
  }
  value = v;
  return true;
}

bool UnitList::RangeParse(const std::string& text, uint32_t min, uint32_t max, uint32_t& first, uint32_t& last,
                          std::string& error) {
  const size_t dash = text.find('-');
  const std::string a = text.substr(0, dash);
  const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
  uint64_t va = 0;
  uint64_t vb = 0;
  const std::string span = std::to_string(min) + " to " + std::to_string(max);
  // Parsing up to UINT32_MAX first lets a number outside the span get its own message below.
  // "3-5-7" fails here, since its second half is "5-7".
  if (!NumberParse(a, UINT32_MAX, va) || !NumberParse(b, UINT32_MAX, vb)) {
    error = "\"" + text + "\" is not a number or a range \"A-B\"";
    return false;
  }
  if (va < min || va > max || vb < min || vb > max) {
    error = "\"" + text + "\" is outside " + span;
    return false;
  }
  if (va > vb) {
    error = "\"" + text + "\" ends before it starts";
    return false;
  }
  first = static_cast<uint32_t>(va);
  last = static_cast<uint32_t>(vb);
  return true;
}

}  // namespace simjob
