// The two-bit-per-block on-device table: maps from bad-block lists, whole
// table pages byte for byte, recognising a copy and reading it back.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "bbm/framework/MtdStyleBbt.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Changed = std::map<uint32_t, uint8_t>;  // bytes that are not 0xFF

// The map as the format describes it, one bit pair at a time: byte j bit
// 2k and 2k+1 are 0 exactly when block 4j+k is a listed bad block of the
// device whose byte lies in the room.
Bytes ReferenceMap(uint32_t room, uint32_t devBlocks, const std::vector<uint32_t>& bad) {
  const std::set<uint32_t> badSet(bad.begin(), bad.end());
  Bytes map(room, 0);
  for (uint32_t j = 0; j < room; ++j)
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t block = 4 * j + k;
      const bool isBad = block < devBlocks && badSet.count(block);
      if (!isBad) map[j] = static_cast<uint8_t>(map[j] | 3u << (2 * k));
    }
  return map;
}

Changed NotErased(const Bytes& b) {
  Changed c;
  for (uint32_t i = 0; i < b.size(); ++i)
    if (b[i] != 0xFF) c[i] = b[i];
  return c;
}

std::vector<BadBlockMgr::BadBlkTable> AsTable(const std::vector<uint32_t>& bad) {
  std::vector<BadBlockMgr::BadBlkTable> t;
  for (uint32_t b : bad) t.push_back({b, 0xA5A5A5A5u});
  return t;
}

struct MapRow {
  const char* what;
  uint32_t devBlocks;
  uint32_t room;  // map bytes the writer has
  std::vector<uint32_t> bad;
  Changed changed;
};

const MapRow kMapRows[] = {
    {"no bad blocks", 4096, 1024, {}, {}},
    {"blocks 0..3 fill byte 0", 4096, 1024, {0, 1, 2, 3}, {{0, 0x00}}},
    {"the last block alone", 4096, 1024, {4095}, {{1023, 0x3F}}},
    {"several in one byte accumulate", 4096, 1024, {4, 5, 6}, {{1, 0xC0}}},
    {"the list order does not matter", 4096, 1024, {6, 4, 5}, {{1, 0xC0}}},
    {"two in the middle of a byte", 4096, 1024, {5, 6}, {{1, 0xC3}}},
    {"a block listed twice", 4096, 1024, {9, 9}, {{2, 0xF3}}},
    {"spread over the map", 4096, 1024, {0, 7, 8, 2049, 4094}, {{0, 0xFC}, {1, 0x3F}, {2, 0xFC}, {512, 0xF3}, {1023, 0xCF}}},
    // A count that is not a multiple of four keeps 11 beyond the last block,
    // even for a block past the device that a list might carry.
    {"odd block count, last block bad", 4094, 1024, {4093}, {{1023, 0xF3}}},
    {"odd block count, past the device", 4094, 1024, {4094, 4095}, {}},
    {"one block only", 1, 1, {0}, {{0, 0xFC}}},
    // A writer with room for the first 2048 blocks only leaves the others out.
    {"beyond the writer's room", 4096, 512, {2047, 2048, 4095}, {{511, 0x3F}}},
};

class MtdMap : public ::testing::TestWithParam<MapRow> {};

TEST_P(MtdMap, MarksEachListedBlockInItsBitPair) {
  const MapRow& r = GetParam();
  SCOPED_TRACE(r.what);
  const Bytes expected = ReferenceMap(r.room, r.devBlocks, r.bad);
  EXPECT_EQ(NotErased(expected), r.changed) << "the row agrees with the bit-pair reference";

  Bytes flat(r.room + 4, 0x5A);  // guard bytes after the room stay untouched
  MtdStyleBbt::MapBuild(flat.data(), r.room, r.devBlocks, r.bad.data(), static_cast<uint32_t>(r.bad.size()));
  EXPECT_EQ(Bytes(flat.begin(), flat.begin() + r.room), expected);
  EXPECT_EQ(Bytes(flat.begin() + r.room, flat.end()), Bytes(4, 0x5A));

  const auto table = AsTable(r.bad);
  Bytes fromTable(r.room, 0x00);
  MtdStyleBbt::MapBuild(fromTable.data(), r.room, r.devBlocks, table.data(), static_cast<uint32_t>(table.size()));
  EXPECT_EQ(fromTable, expected) << "a scheme's list entries give the same map";
}

INSTANTIATE_TEST_SUITE_P(Rows, MtdMap, ::testing::ValuesIn(kMapRows));

TEST(MtdStyleBbt, MapLengthAndBitPositions) {
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(4096), 1024u);
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(4094), 1024u);
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(4093), 1024u);
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(4092), 1023u);
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(1), 1u);
  EXPECT_EQ(MtdStyleBbt::MapBytesGet(0), 0u);
  const uint8_t masks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
  for (uint32_t b : {0u, 1u, 2u, 3u, 4u, 1021u, 4095u}) {
    uint32_t j = 0;
    uint8_t mask = 0;
    MtdStyleBbt::BlockPosGet(b, &j, &mask);
    EXPECT_EQ(j, b / 4) << b;
    EXPECT_EQ(mask, masks[b % 4]) << b;
  }
}

TEST(MtdStyleBbt, ARebuildForNewDevicesCarriesNothingOver) {
  Bytes map(1024);
  const std::vector<uint32_t> first = {1, 2, 3, 100, 2000, 4095};
  const std::vector<uint32_t> second = {101};
  MtdStyleBbt::MapBuild(map.data(), 1024, 4096, first.data(), static_cast<uint32_t>(first.size()));
  MtdStyleBbt::MapBuild(map.data(), 1024, 4096, second.data(), static_cast<uint32_t>(second.size()));
  EXPECT_EQ(NotErased(map), (Changed{{25, 0xF3}}));
}

// Table pages as a writer builds them: 2112 bytes, the map at byte 0 with
// 512 bytes of room, the record at byte 512.
Bytes ExpectedPage(const std::vector<uint32_t>& bad, const Bytes& record) {
  Bytes page(2112, 0xFF);
  const Bytes map = ReferenceMap(512, 4096, bad);
  std::copy(map.begin(), map.end(), page.begin());
  std::copy(record.begin(), record.end(), page.begin() + 512);
  return page;
}

TEST(MtdStyleBbt, TablePagesByteForByte) {
  const Bytes mainRecord = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
  const Bytes mirrorRecord = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};
  struct Row {
    std::vector<uint32_t> bad;
    MtdStyleBbt::BBT_COPY_E copy;
    const Bytes& record;
  };
  // Two sockets with different bad blocks: different maps, the same record.
  const Row rows[] = {
      {{}, MtdStyleBbt::BBT_MAIN, mainRecord},
      {{}, MtdStyleBbt::BBT_MIRROR, mirrorRecord},
      {{5, 6}, MtdStyleBbt::BBT_MAIN, mainRecord},
      {{5, 6}, MtdStyleBbt::BBT_MIRROR, mirrorRecord},
      {{0, 1, 2, 3, 777, 2047}, MtdStyleBbt::BBT_MAIN, mainRecord},
      {{0, 1, 2, 3, 777, 2047}, MtdStyleBbt::BBT_MIRROR, mirrorRecord},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bad.size() << " bad, copy " << r.copy);
    Bytes page(2112, 0x00);
    MtdStyleBbt::PageBuild(page.data(), 2112, 512, 4096, r.bad.data(), static_cast<uint32_t>(r.bad.size()), 512,
                           r.copy);
    EXPECT_EQ(page, ExpectedPage(r.bad, r.record));
    const auto table = AsTable(r.bad);
    Bytes fromTable(2112, 0x00);
    MtdStyleBbt::PageBuild(fromTable.data(), 2112, 512, 4096, table.data(), static_cast<uint32_t>(table.size()),
                           512, r.copy);
    EXPECT_EQ(fromTable, page);
  }
}

TEST(MtdStyleBbt, PageBuildStaysInsideThePage) {
  struct Row {
    uint32_t pageBytes, mapBytes, recordOffset;
    bool recordWritten;
  };
  const Row rows[] = {
      {16, 8, 8, true},     // the record fills the end exactly
      {16, 8, 9, false},    // one byte short
      {16, 8, 100, false},  // far beyond
      {16, 1024, 8, true},  // a map room larger than the page is cut to it, then the record
  };
  const std::vector<uint32_t> bad = {0, 60};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.pageBytes << "/" << r.mapBytes << "/" << r.recordOffset);
    Bytes buf(r.pageBytes + 8, 0x5A);
    MtdStyleBbt::PageBuild(buf.data(), r.pageBytes, r.mapBytes, 4096, bad.data(), 2, r.recordOffset,
                           MtdStyleBbt::BBT_MIRROR, 0x07);
    EXPECT_EQ(Bytes(buf.begin() + r.pageBytes, buf.end()), Bytes(8, 0x5A)) << "nothing written past the page";
    EXPECT_EQ(buf[0], 0xFC);
    EXPECT_EQ(MtdStyleBbt::CopyRecognise(buf.data() + 8) == MtdStyleBbt::BBT_MIRROR, r.recordWritten);
    if (r.recordWritten) {
      EXPECT_EQ(buf[12], 0x07) << "the writer's version";
    }
  }
}

TEST(MtdStyleBbt, RecognisesEitherPatternOnly) {
  struct Row {
    Bytes bytes;
    MtdStyleBbt::BBT_COPY_E copy;
  };
  const Row rows[] = {
      {{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF}, MtdStyleBbt::BBT_MAIN},
      {{'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF}, MtdStyleBbt::BBT_MIRROR},
      {{'B', 'b', 't', '0', 0x37, 0x00, 0x00, 0x00}, MtdStyleBbt::BBT_MAIN},  // only the pattern counts
      {{'B', 'B', 't', '0', 0x01, 0xFF, 0xFF, 0xFF}, MtdStyleBbt::BBT_NONE},
      {{'0', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF}, MtdStyleBbt::BBT_NONE},
      {{'1', 't', 'b', 'b', 0x01, 0xFF, 0xFF, 0xFF}, MtdStyleBbt::BBT_NONE},
      {Bytes(8, 0xFF), MtdStyleBbt::BBT_NONE},
      {Bytes(8, 0x00), MtdStyleBbt::BBT_NONE},
  };
  for (const Row& r : rows) EXPECT_EQ(MtdStyleBbt::CopyRecognise(r.bytes.data()), r.copy);

  Bytes rec(8, 0x00);
  MtdStyleBbt::RecordWrite(rec.data(), MtdStyleBbt::BBT_NONE);
  EXPECT_EQ(rec, Bytes(8, 0x00)) << "no copy, no record";
}

TEST(MtdStyleBbt, OnlyBothBitsClearReadAsBad) {
  // Block 4j+k for each two-bit value v at position k.
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t v = 0; v < 4; ++v) {
      const uint8_t byte = static_cast<uint8_t>(~(3u << (2 * k)) | v << (2 * k));
      const uint8_t map[2] = {0xFF, byte};
      EXPECT_EQ(MtdStyleBbt::BlockBadGet(map, 4 + k), v == 0) << "k " << k << " v " << v;
      EXPECT_FALSE(MtdStyleBbt::BlockBadGet(map, 0));
    }
}

TEST(MtdStyleBbt, ReadingBackGivesTheListedBlocksPerSocket) {
  const std::vector<std::vector<uint32_t>> perSocket = {{0, 9, 4093}, {}, {9, 10}, {4092}};
  const uint32_t devBlocks = 4094;
  std::vector<uint8_t> info(devBlocks, 0);
  for (int s = 0; s < 4; ++s) {
    Bytes map(MtdStyleBbt::MapBytesGet(devBlocks));
    const auto& bad = perSocket[s];
    MtdStyleBbt::MapBuild(map.data(), static_cast<uint32_t>(map.size()), devBlocks, bad.data(),
                          static_cast<uint32_t>(bad.size()));
    // Pairs 01 and 10 beyond what the writer wrote read as good.
    map[100] = 0x96;
    EXPECT_EQ(MtdStyleBbt::BadInfoMerge(map.data(), devBlocks, info.data(), s), bad.size()) << s;
  }
  std::map<uint32_t, uint8_t> expected = {{0, 0x1}, {9, 0x5}, {10, 0x4}, {4092, 0x8}, {4093, 0x1}};
  std::map<uint32_t, uint8_t> got;
  for (uint32_t b = 0; b < devBlocks; ++b)
    if (info[b]) got[b] = info[b];
  EXPECT_EQ(got, expected);
}

}  // namespace
