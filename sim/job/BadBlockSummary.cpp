/*
 * Walks the log from first line to last and keeps a pointer to the socket whose summary it is
 * inside, so that lines holding only items can be added to that socket. A line that is neither
 * heading nor items clears the pointer.
 */
#include "sim/job/BadBlockSummary.h"

#include <cctype>
#include <cstdlib>

namespace simjob {

namespace {

// Reads " <n>," items from `pos` to the end (blanks and line ends around
// them allowed); false when anything else is there.
bool ItemsRead(const std::string& line, size_t pos, std::vector<uint32_t>& out) {
  // Collected apart from `out`, so a line that fails halfway adds nothing: "12, 13, x" leaves
  // `out` as it was.
  std::vector<uint32_t> items;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\n' || line[pos] == '\r')) ++pos;
    if (pos == line.size()) break;
    if (!std::isdigit(static_cast<unsigned char>(line[pos]))) return false;
    uint32_t v = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
      v = v * 10 + static_cast<uint32_t>(line[pos++] - '0');
    if (pos == line.size() || line[pos] != ',') return false;
    ++pos;
    items.push_back(v);
  }
  out.insert(out.end(), items.begin(), items.end());
  return true;
}

// "<%2d>" at pos; the number, with pos after the '>'.
bool CountRead(const std::string& line, size_t& pos, uint32_t& count) {
  if (pos >= line.size() || line[pos] != '<') return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(line.c_str() + pos + 1, &end, 10);
  // strtoul skips leading blanks, which takes in the padding of "%2d": "< 5>" gives 5. `pos` and
  // `count` change only on success.
  if (!end || *end != '>') return false;
  count = static_cast<uint32_t>(v);
  pos = static_cast<size_t>(end - line.c_str()) + 1;
  return true;
}

}  // namespace

std::array<BadBlockSummary::Socket, 4> BadBlockSummary::Parse(const std::vector<std::string>& eventLog) {
  static const std::string kHead = "Skt";
  static const std::string kTail = " bad blocks= ";
  static const std::string kDisabled = "<disabled>";
  static const std::string kFewer = " found(only ";
  std::array<Socket, 4> out{};
  Socket* current = nullptr;
  for (const std::string& line : eventLog) {
    // The length test puts `pos` below at no more than line.size(); std::string::compare throws
    // when it starts past the end.
    if (line.compare(0, kHead.size(), kHead) == 0 && line.size() > kHead.size() + kTail.size() &&
        line[kHead.size()] >= '1' && line[kHead.size()] <= '4' &&
        line.compare(kHead.size() + 1, kTail.size(), kTail) == 0) {
      Socket s;
      s.bPosted = true;
      size_t pos = kHead.size() + 1 + kTail.size();
      if (line.compare(pos, kDisabled.size(), kDisabled) == 0) {
        s.bDisabled = true;
        pos += kDisabled.size();
      } else if (CountRead(line, pos, s.dwFound)) {
        if (line.compare(pos, kFewer.size(), kFewer) == 0) {
          char* end = nullptr;
          s.dwListed = static_cast<uint32_t>(std::strtoul(line.c_str() + pos + kFewer.size(), &end, 10));
          s.bFewerListed = true;
          // 8 is the length of " listed)". Without that text the rest of the line is skipped and
          // no items are read.
          const size_t close = line.find(" listed)", pos);
          pos = close == std::string::npos ? line.size() : close + 8;
        }
      } else {
        current = nullptr;  // neither "<disabled>" nor a count: not a summary
        continue;
      }
      ItemsRead(line, pos, s.vBlocks);
      current = &out[line[kHead.size()] - '1'];
      *current = s;
    } else if (current && !line.empty() && ItemsRead(line, 0, current->vBlocks)) {
      // a continuation line of the summary above
    } else {
      // An empty line ends the summary too, so items after it belong to no socket.
      current = nullptr;
    }
  }
  return out;
}

}  // namespace simjob
