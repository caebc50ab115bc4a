/*
 * Checks the virtual clock, the nesting of the interrupt mask, and the byte-order helpers and
 * field types, each through its public calls.
 */
#include <gtest/gtest.h>

#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/cpu.h"

namespace {

TEST(ClockCpuTest, SpinLoopCostsSixtyNanosecondsATurn) {
  uint64_t t0 = vclock::NowNs();
  cpu::SpinLoop(10);
  EXPECT_EQ(vclock::NowNs() - t0, 600u);
}

TEST(ClockCpuTest, InterruptMaskSaveAndRestoreNest) {
  ASSERT_FALSE(cpu::ExtIntMasked());
  uint32_t outer = cpu::ExtIntMaskSave();
  // Saved while already masked, so restoring it keeps the mask on; the outer value alone lifts it.
  uint32_t inner = cpu::ExtIntMaskSave();
  EXPECT_TRUE(cpu::ExtIntMasked());
  cpu::ExtIntMaskRestore(inner);
  EXPECT_TRUE(cpu::ExtIntMasked());
  cpu::ExtIntMaskRestore(outer);
  EXPECT_FALSE(cpu::ExtIntMasked());
}

TEST(ClockCpuTest, ByteOrderHelpersStoreInTheGivenOrder) {
  uint8_t b[4];
  StoreBE32(b, 0x2BAD4ADA);
  EXPECT_EQ(b[0], 0x2B);
  EXPECT_EQ(b[3], 0xDA);
  EXPECT_EQ(LoadBE32(b), 0x2BAD4ADAu);
  // The same bytes 2B AD 4A DA, taken with the last one as the most significant.
  EXPECT_EQ(LoadLE32(b), 0xDA4AAD2Bu);
  StoreLE16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(LoadBE16(b), 0x3412);
  BE32 w;
  w = 3;
  EXPECT_EQ(w.b[3], 3);
  EXPECT_EQ(static_cast<uint32_t>(w), 3u);
}

}  // namespace

namespace {
struct Record {
  BE32 word;
  BE16 half;
  uint8_t byte;
};
constexpr Record kRecord = {0x01020304u, 0x0506, 7};
// 4 + 2 + 1 bytes: one byte of padding anywhere would shift the fields that follow it.
static_assert(sizeof(Record) == 7, "big-endian fields keep the packed board layout");

TEST(ClockCpuTest, BigEndianFieldsInitialiseAsConstants) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&kRecord);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[3], 4);
  EXPECT_EQ(p[4], 5);
  EXPECT_EQ(p[5], 6);
  EXPECT_EQ(kRecord.word + 0u, 0x01020304u);
}
}  // namespace
