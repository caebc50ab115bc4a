// The event log's bad-block summary, read back: for each socket the lines
// that start "Skt<n> bad blocks= " (with "<disabled> " or the found count
// "<%2d>", perhaps " found(only %2d listed)", then " <block>," items) and the
// continuation lines of items that follow them. The last summary of a
// socket counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace simjob {

class BadBlockSummary {
 public:
  struct Socket {
    bool bPosted = false;
    bool bDisabled = false;
    uint32_t dwFound = 0;
    bool bFewerListed = false;  // "found(only N listed)"
    uint32_t dwListed = 0;
    std::vector<uint32_t> vBlocks;
  };

  // [n - 1] is host socket n.
  static std::array<Socket, 4> Parse(const std::vector<std::string>& eventLog);
};

}  // namespace simjob
