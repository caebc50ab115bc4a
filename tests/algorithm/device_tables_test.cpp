#include "algorithm/DevDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "algorithm/AdapterList.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record's expected bytes from {offset, width, value} fields, big-endian;
// every byte no field names is 0.
struct Field {
  uint32_t offset;
  uint32_t width;
  uint64_t value;
};

Bytes Expected(size_t size, std::initializer_list<Field> fields) {
  Bytes b(size, 0);
  for (const Field& f : fields)
    for (uint32_t i = 0; i < f.width; ++i) b[f.offset + i] = static_cast<uint8_t>(f.value >> (8 * (f.width - 1 - i)));
  return b;
}

template <typename T>
Bytes Raw(const T& record, size_t size = sizeof(T)) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + size);
}

TEST(DeviceTables, DeviceParametersHoldTheBoardsBytes) {
  Bytes want = Expected(84, {
                                {0, 4, 1},            // parm_rev
                                {4, 4, 4162},         // adapter_no
                                {8, 2, 0x6400},       //
                                {10, 2, 0x2C},        // id_mfr
                                {12, 2, 0xAC},        // id_dev
                                {14, 1, 8},           // data_width
                                {16, 4, 0x2100F780},  // dev_size_bytes
                                {20, 4, 4126},        // sector_count
                                {24, 2, 162},         // pin_count
                                {26, 2, 180},         // vcc1
                                {28, 2, 0},           // vcc2
                                {30, 2, 175},         // vcc3
                                {36, 4, 100000},      // erase_timeout
                                {40, 4, 1000},        // prog_timeout
                                {44, 4, 0x01000003},  //
                                {48, 4, 0x8000},      // bbmark_pos
                                {52, 4, 1},           // read_flags
                                {56, 4, 0},           // option_flags
                                {60, 4, 0xC0},        // algo_flags
                            });
  EXPECT_EQ(Raw(devdef::_parms), want);
  EXPECT_EQ(devdef::_parms.sector_count, 4096u + 30u);
  EXPECT_EQ(devdef::_parms.dev_size_bytes, (4096u * 64u + 30u) * 2112u);
}

TEST(DeviceTables, TheDevicesAdapterUsesTheNormalWiring) {
  uint32_t adapter = devdef::_parms.adapter_no;
  EXPECT_EQ(g_LegacyAdapters.count, 26u);
  EXPECT_EQ(g_Pin179KeptAdapters.count, 2u);
  EXPECT_FALSE(g_LegacyAdapters.Holds(adapter));
  EXPECT_FALSE(g_Pin179KeptAdapters.Holds(adapter));
  EXPECT_NE(adapter, ADAPTER_K317);
  for (const AdapterList* l : {&g_LegacyAdapters, &g_Pin179KeptAdapters}) {
    for (uint32_t i = 0; i < l->count; ++i) {
      EXPECT_TRUE(l->Holds(l->numbers[i]));
      EXPECT_NE(l->numbers[i], ADAPTER_K317);
    }
  }
}

TEST(DeviceTables, EveryBallHasItsResourceAndKind) {
  struct Ball {
    uint32_t ball;  // 1-based, in ball order
    uint32_t kind;
    uint32_t resource;
  };
  const Ball wired[] = {
      {3, 1, 190},  {4, 1, 189},  {14, 1, 188}, {15, 1, 187}, {24, 1, 10},  {30, 1, 8},   {6, 4, 36},
      {7, 4, 39},   {16, 4, 37},  {22, 4, 33},  {23, 4, 35},  {26, 4, 38},  {28, 4, 32},  {29, 4, 34},
      {5, 10, 1},   {8, 10, 1},   {12, 10, 1},  {19, 11, 3},  {33, 11, 3},  {43, 11, 3},  {45, 11, 3},
      {51, 11, 3},  {88, 11, 3},  {98, 11, 3},  {132, 11, 3}, {142, 11, 3}, {144, 11, 3},
  };
  Bytes want(devdef::kPinCount * 8, 0);
  for (const Ball& b : wired) {
    Bytes entry = Expected(8, {{0, 4, b.resource}, {4, 4, b.kind}});
    std::copy(entry.begin(), entry.end(), want.begin() + (b.ball - 1) * 8);
  }
  EXPECT_EQ(Raw(devdef::_pins, sizeof devdef::_pins), want);
  size_t notConnected = 0;
  for (const DEVPINS& p : devdef::_pins) notConnected += p.pin_kind == 0;
  EXPECT_EQ(notConnected, 135u);
}

TEST(DeviceTables, SectorGroupsAreTheBlocksThenTheOtpPagesThenTheEnd) {
  Bytes want = Expected(48, {
                                {4, 4, 0},  // blocks from 0
                                {8, 4, 135168},
                                {12, 4, 4096},
                                {16, 8, 0x21000000},  // OTP pages behind the blocks
                                {24, 4, 2112},
                                {28, 4, 30},
                            });
  EXPECT_EQ(Raw(devdef::IntVornSectorGroups, sizeof devdef::IntVornSectorGroups), want);
  EXPECT_EQ(devdef::IntVornSectorGroups[1].start_addr, 0x21000000u);
}

TEST(DeviceTables, NandGeometryAndPins) {
  const StdNandParamsPins& p = devdef::alg_params;
  Bytes want = Expected(60, {
                                {0, 4, 4096},  {4, 4, 4096},   {8, 4, 64},      {12, 4, 40},   {16, 4, 2048},
                                {20, 4, 64},   {24, 4, 6},     {28, 4, 10000},  {32, 4, 10000},
                                {36, 4, 10},   {40, 4, 187},   {44, 4, 188},    {48, 4, 189},  {52, 4, 8},
                                {56, 4, 0},
                            });
  EXPECT_EQ(Raw(p, 60), want);
  EXPECT_EQ(p.pin_oe, PIN_A27);
  EXPECT_EQ(p.bbm_param_name, nullptr);
  EXPECT_EQ(p.start_blk, 0u);
  EXPECT_EQ(p.reserved_byte, 0);
  EXPECT_EQ(p.wait_states, 0);
}

TEST(DeviceTables, OtpDescriptionAndItsSectors) {
  const NAND_OTP_Info& o = devdef::nandotp_info;
  Bytes want = Expected(36, {{0, 4, 30}, {4, 1, 2}, {5, 1, 0x30}, {6, 1, 0x65}, {16, 4, 2}, {20, 1, 0x30}, {21, 1, 0x10}});
  EXPECT_EQ(Raw(o, 36), want);
  EXPECT_EQ(o.otp_sectors, devdef::OTPSectors);

  Bytes sectors((devdef::kOtpSectorCount + 1) * 16, 0);
  for (uint32_t i = 0; i < devdef::kOtpSectorCount; ++i) {
    Bytes r = Expected(16, {{0, 4, 4096 + i}, {4, 4, 0}, {8, 4, 2 + i}, {12, 4, 0}});
    std::copy(r.begin(), r.end(), sectors.begin() + i * 16);
  }
  EXPECT_EQ(Raw(devdef::OTPSectors, sizeof devdef::OTPSectors), sectors);
}

TEST(DeviceTables, TheSecondIdByteCanBeRewritten) {
  uint16_t was = devdef::_parms.id_dev;
  devdef::_parms.id_dev = 0xDA;
  EXPECT_EQ(Raw(devdef::_parms)[12], 0x00);
  EXPECT_EQ(Raw(devdef::_parms)[13], 0xDA);
  devdef::_parms.id_dev = was;
}

}  // namespace
