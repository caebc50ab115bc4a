// The "SMP" partition parameters: their names, the byte-to-block
// conversion, the required reads in their order and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/framework/SmpPartitionParams.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

constexpr uint32_t kBlockBytes = 131072;  // 64 pages of 2048 main bytes
constexpr uint32_t kOpen = 0xFFFFFFFFu;
const char kBeyond[] = "Partition End Address exceeds device size.";

struct Partition {
  uint32_t start, end, length;
};
struct Blocks {
  uint32_t first, last, data;
  bool operator==(const Blocks& o) const { return first == o.first && last == o.last && data == o.data; }
};
std::ostream& operator<<(std::ostream& os, const Blocks& b) {
  return os << "{" << b.first << ", " << b.last << ", " << b.data << "}";
}

std::string Name(uint32_t n, const char* word) { return "SMP Partition " + std::to_string(n) + " " + word; }

class SmpPartitions : public BbmFixture {
 protected:
  void SetUp() override {
    BbmFixture::SetUp();
    m_scheme = Build(0x1);  // any scheme lends its required read
    ASSERT_NE(m_scheme, nullptr);
  }

  // Sets "SMP Partition Number" (unless absent) and the partitions' names.
  void Give(const uint32_t* count, const std::vector<Partition>& parts) {
    if (count) Host().ParamSet("SMP Partition Number", *count);
    for (size_t i = 0; i < parts.size(); ++i) {
      const uint32_t n = static_cast<uint32_t>(i + 1);
      Host().ParamSet(Name(n, "Start"), parts[i].start);
      Host().ParamSet(Name(n, "End"), parts[i].end);
      Host().ParamSet(Name(n, "Length"), parts[i].length);
    }
  }

  // The error text, or "" when the reading ran to its end.
  std::string Read(SmpPartitionParams& p, uint32_t devBlocks = kDevBlocks, uint32_t blockBytes = kBlockBytes) {
    if (Host().Run([&] { p.Read(*m_scheme, &Host(), blockBytes, devBlocks, 1234, "reader.cpp"); })) return "";
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(Host().LastError()->Line(), 1234u) << "raised at the reading scheme's line";
    EXPECT_EQ(Host().LastError()->File(), "reader.cpp");
    return LastText();
  }

  static std::vector<Blocks> Kept(const SmpPartitionParams& p, uint32_t n) {
    std::vector<Blocks> b;
    for (uint32_t i = 0; i < n; ++i) b.push_back({p.m_smp_first[i], p.m_smp_last[i], p.m_smp_data[i]});
    return b;
  }

  BadBlockMgr* m_scheme = nullptr;
};

TEST_F(SmpPartitions, ConvertsBytesToBlocks) {
  struct Row {
    const char* what;
    uint32_t devBlocks;
    Partition part;
    Blocks blocks;
  };
  const Row rows[] = {
      {"a partition of two blocks holding a little more than one", 4096, {0x20000, 0x5FFFF, 0x20001}, {1, 2, 2}},
      {"starts inside a block", 4096, {0x20001, 0x5FFFF, 0x40000}, {1, 2, 2}},
      {"no data", 4096, {0, 0x1FFFF, 0}, {0, 0, 0}},
      {"one byte of data", 4096, {0, 0x1FFFF, 1}, {0, 0, 1}},
      {"the open end", 4096, {0x100000, kOpen, 0x300000}, {8, kOpen, 24}},
      {"the open end on a small device", 16, {0, kOpen, 0}, {0, kOpen, 0}},
      {"an end inside the first block wraps to the open end", 16, {0, 0x1FFFE, 5}, {0, kOpen, 1}},
      {"an end one short of a block boundary", 4096, {0, 0x5FFFE, 0}, {0, 1, 0}},
      {"the last byte of the device", 4096, {0x1FFE0000, 536870911, 0x20000}, {4095, 4095, 1}},
      {"a last block equal to the block count", 4096, {0, 537001983, 0}, {0, 4096, 0}},
      {"a length beyond the partition", 4096, {0, 0x1FFFF, 0xFFFFFFFF}, {0, 0, 32768}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    const uint32_t one = 1;
    Give(&one, {r.part});
    SmpPartitionParams p;
    EXPECT_EQ(Read(p, r.devBlocks), "");
    EXPECT_EQ(p.m_smp_count, 1u);
    EXPECT_EQ(Kept(p, 1), std::vector<Blocks>{r.blocks});
  }
}

TEST_F(SmpPartitions, PartitionsInAnyOrderOverlappingOrWithGaps) {
  const uint32_t n = 3;
  Give(&n, {{0x400000, 0x7FFFFF, 0x100000}, {0, 0x5FFFFF, 0x20000}, {0x1000000, kOpen, 0}});
  SmpPartitionParams p;
  EXPECT_EQ(Read(p), "");
  EXPECT_EQ(Kept(p, 3), (std::vector<Blocks>{{32, 63, 8}, {0, 47, 1}, {128, kOpen, 0}}));
}

TEST_F(SmpPartitions, SixteenPartitionsAreReadAndSeventeenRefused) {
  std::vector<Partition> parts;
  std::vector<Blocks> expected;
  for (uint32_t i = 0; i < 17; ++i) {
    parts.push_back({i * 2 * kBlockBytes, (i * 2 + 2) * kBlockBytes - 1, kBlockBytes + i});
    expected.push_back({i * 2, i * 2 + 1, i ? 2u : 1u});
  }
  const uint32_t sixteen = 16;
  Give(&sixteen, parts);
  SmpPartitionParams p;
  EXPECT_EQ(Read(p), "");
  EXPECT_EQ(p.m_smp_count, 16u);
  EXPECT_EQ(Kept(p, 16), std::vector<Blocks>(expected.begin(), expected.begin() + 16));

  const uint32_t seventeen = 17;
  Give(&seventeen, parts);
  SmpPartitionParams refused;
  EXPECT_EQ(Read(refused), "SMP Partition Number 17 exceeds 16.");
  EXPECT_EQ(refused.m_smp_count, 0u) << "no partition read";
  EXPECT_EQ(Kept(refused, 1), (std::vector<Blocks>{Blocks{0, 0, 0}}));
}

TEST_F(SmpPartitions, EveryNameIsRequired) {
  const uint32_t two = 2;
  struct Row {
    const uint32_t* count;
    std::string absent;  // removed after the two partitions are given
  };
  const Row rows[] = {
      {nullptr, ""},
      {&two, "SMP Partition 1 Start"},
      {&two, "SMP Partition 1 End"},
      {&two, "SMP Partition 2 Length"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.absent);
    Host().ParamRemove("SMP Partition Number");
    Give(r.count, {{0, 0x1FFFF, 0}, {0x20000, 0x3FFFF, 0}});
    if (!r.absent.empty()) Host().ParamRemove(r.absent);
    SmpPartitionParams p;
    EXPECT_EQ(Read(p), "Missing parameter: " + (r.absent.empty() ? std::string("SMP Partition Number") : r.absent));
  }
}

TEST_F(SmpPartitions, ACountOfZeroReadsNothingElse) {
  const uint32_t zero = 0;
  Give(&zero, {});
  SmpPartitionParams p;
  EXPECT_EQ(Read(p), "") << "no partition name is asked for";
  EXPECT_EQ(p.m_smp_count, 0u);
}

TEST_F(SmpPartitions, AnEndBeyondTheDeviceStopsTheReading) {
  // Partition 2 ends in block 4097; partition 3 is not given, so reaching
  // it would raise a missing parameter instead.
  const uint32_t three = 3;
  Give(&three, {{0x20000, 0x5FFFF, 0x20001}, {0, 537133055, 0x10}});
  SmpPartitionParams p;
  EXPECT_EQ(Read(p), kBeyond);
  EXPECT_EQ(Kept(p, 3), (std::vector<Blocks>{{1, 2, 2}, {0, 4097, 1}, {0, 0, 0}}));

  // On a small device the same limit is its block count.
  const uint32_t one = 1;
  Host().RecordsClear();
  Give(&one, {{0, 17 * kBlockBytes - 1, 0}});
  SmpPartitionParams small;
  EXPECT_EQ(Read(small, 16), "");
  Give(&one, {{0, 18 * kBlockBytes - 1, 0}});
  EXPECT_EQ(Read(small, 16), kBeyond);
}

TEST_F(SmpPartitions, AMissingBlockSizeIsRefusedNotDividedBy) {
  const uint32_t one = 1;
  Give(&one, {{0, 0x1FFFF, 0}});
  SmpPartitionParams p;
  EXPECT_EQ(Read(p, kDevBlocks, 0), "SMP partitions need a block size.");
}

TEST(SmpPartitionNames, TablesAndFormat) {
  SmpPartitionParams p;
  p.NamesFill();
  for (uint32_t i = 0; i < SmpPartitionParams::SMP_MAX_PARTITIONS; ++i) {
    EXPECT_STREQ(p.m_start_names[i], Name(i + 1, "Start").c_str());
    EXPECT_STREQ(p.m_end_names[i], Name(i + 1, "End").c_str());
    EXPECT_STREQ(p.m_length_names[i], Name(i + 1, "Length").c_str());
  }
  EXPECT_STREQ(p.m_end_names[6], "SMP Partition 7 End");
  EXPECT_STREQ(SmpPartitionParams::m_number_name, "SMP Partition Number");
  char buf[32];
  SmpPartitionParams::NameFormat(buf, sizeof buf, 28, SmpPartitionParams::SMP_LENGTH);
  EXPECT_STREQ(buf, "SMP Partition 28 Length");
}

}  // namespace
