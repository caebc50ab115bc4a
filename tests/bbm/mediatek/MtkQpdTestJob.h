// Jobs of the QPD schemes: the job parameters of a partition table, and
// readers of the control pages written from their layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "sim/host/SimHost.h"
#include "tests/bbm/mediatek/MtkSpareReference.h"

namespace qpdtest {

using Bytes = std::vector<uint8_t>;

struct Part {
  uint32_t start, size, attr, maxb;
};

struct Job {
  uint32_t fmd = 0x400;
  uint32_t ecc = 1;
  uint32_t feature = 3;
  uint32_t mapOffset = 0;
  uint32_t fsStart = 0xFFFFFFFFu;  // layouts 2 and 3
  uint32_t fsPhys = 0;
  uint32_t fsBlocks = 0;
  uint32_t exBlock = 0;  // layout 1
  uint32_t exAddr = 0;
  std::vector<Part> parts;
};

// Layout 3, FDM 4: two header blocks, partitions at 2 (4 blocks), 6 (2),
// 8 (3, block table), 11 (5); the file system from logical 16 (4 blocks,
// one region at physical 15); the map table at block 21 (64 pages of 2112
// bytes a block).
inline Job Layout3() {
  Job j;
  j.feature = 3;
  j.mapOffset = 21 * 64 * 2112;
  j.fsStart = 16;
  j.fsPhys = 15;
  j.fsBlocks = 256;
  j.parts = {{2, 4, 0, 0}, {6, 2, 0, 0}, {8, 3, 0x01, 0}, {11, 5, 0x02, 0}};
  return j;
}

inline void ParamsSet(sim::SimHost& h, const Job& j) {
  h.ParamSet("FMD Version", j.fmd);
  h.ParamSet("ECC Version", j.ecc);
  h.ParamSet("Feature set", j.feature);
  h.ParamSet("Map Table Offset", j.mapOffset);
  h.ParamSet("Ex-Header Block", j.exBlock);
  h.ParamSet("Ex-Header Addr", j.exAddr);
  h.ParamSet("FielSystem Start Block", j.fsStart);
  h.ParamSet("FielSystem Start Physical Block", j.fsPhys);
  h.ParamSet("FileSystem Physical number of Blocks", j.fsBlocks);
  h.ParamSet("Max Partitions", static_cast<uint32_t>(j.parts.size()));
  for (size_t i = 0; i < j.parts.size(); ++i) {
    const std::string pre = "MTK Partition " + std::to_string(i) + " ";
    h.ParamSet(pre + "Start", j.parts[i].start);
    h.ParamSet(pre + "Size", j.parts[i].size);
    h.ParamSet(pre + "Attribute", j.parts[i].attr);
    h.ParamSet(pre + "Max Blks", j.parts[i].maxb);
  }
}

// An FDM 5 region whose first block is image block `block` (64 pages of
// 2112 bytes a block): the header's first eight words, then the block
// table's entries ((block << 8) | group).
inline void RegionWrite(Bytes& img, uint32_t block, const std::vector<uint32_t>& header,
                        const std::vector<uint32_t>& table) {
  uint8_t* h = &img[static_cast<size_t>(block) * 64 * 2112];
  for (size_t w = 0; w < header.size(); ++w) StoreLE32(h + 4 * w, header[w]);
  for (size_t e = 0; e < table.size(); ++e) StoreLE32(h + 48 + 4 * e, table[e]);
}

// Version-1 spare of a control page (marker 0): the code of each 512-byte
// sector from spare byte 44, then the 16-bit sum of the first 31 words.
inline Bytes SpareV1Control(const Bytes& page, const Bytes& imageSpare) {
  return mtkref::SpareControl(page, imageSpare, 1);
}

// The spare of a pattern or mapping-table page: every one of the four
// sectors coded at 16i + 8 (and, version 2, its 8 spare bytes' code at
// 16i + 14); version 1 with the FDM 4 value at byte 4.
inline Bytes SpareMarked(const Bytes& page, const Bytes& imageSpare, int ecc, const uint32_t* value = nullptr) {
  return mtkref::SpareMarked(page, imageSpare, ecc, 4, value);
}

// The space page's 68 words as records: for each of the 14 partitions from
// f0 its three words, the special slot's four.
struct Space {
  uint32_t count;
  uint32_t rec[14][3];
  uint32_t slot[4];
  uint32_t sum;
};
inline Space SpaceRead(const Bytes& page) {
  Space s{};
  s.count = LoadLE32(&page[4]);
  for (int r = 0; r < 14; ++r) {
    const size_t at = r < 10 ? 8 + 12 * r : 144 + 12 * (r - 10);
    for (int f = 0; f < 3; ++f) s.rec[r][f] = LoadLE32(&page[at + 4 * f]);
  }
  for (int f = 0; f < 4; ++f) s.slot[f] = LoadLE32(&page[128 + 4 * f]);
  s.sum = LoadLE32(&page[268]);
  return s;
}
inline uint32_t WordSum(const Bytes& page, int words) {
  uint32_t sum = 0;
  for (int w = 0; w < words; ++w) sum += LoadLE32(&page[4 * w]);
  return sum;
}

}  // namespace qpdtest
