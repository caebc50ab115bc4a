// Micron MT29RZ2B, WFBGA162: 4096 blocks of 64 pages of 2048 + 64 bytes,
// 8-bit bus, ID 0x2C 0xAC, 30 OTP pages (block 0, pages 2-31).
#include "algorithm/DevDef.h"

namespace devdef {

namespace {
constexpr uint32_t kAdapterNo = 4162;  // on neither adapter list, not K317
constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPagesPerBlock * kPageBytes;
constexpr DEVPINS kNc = {0, 0};  // ball not connected
}  // namespace

DEVPARMS _parms = {
    1,                                                   // parm_rev
    kAdapterNo,                                          // adapter_no
    0x6400,                                              //
    0x2C,                                                // id_mfr
    0xAC,                                                // id_dev
    8,                                                   // data_width
    0,                                                   //
    (kBlocks * kPagesPerBlock + kOtpSectorCount) * kPageBytes,  // dev_size_bytes
    kBlocks + kOtpSectorCount,                           // sector_count
    kPinCount,                                           // pin_count
    180,                                                 // vcc1
    0,                                                   // vcc2
    175,                                                 // vcc3
    0,                                                   //
    100000,                                              // erase_timeout
    1000,                                                // prog_timeout
    0x01000003,                                          //
    0x8000,                                              // bbmark_pos: mark at spare offset 0
    1,                                                   // read_flags: large-page read
    0,                                                   // option_flags
    0xC0,                                                // algo_flags: marks on page 0 and the last page, 0x00 = bad
    {0, 0, 0, 0, 0},
};

// Ball order: {resource, kind}.
DEVPINS _pins[kPinCount] = {
    /*   1 */ kNc, kNc, {190, 1}, {189, 1}, {1, 10}, {36, 4},
    /*   7 */ {39, 4}, {1, 10}, kNc, kNc, kNc, {1, 10},
    /*  13 */ kNc, {188, 1}, {187, 1}, {37, 4}, kNc, kNc,
    /*  19 */ {3, 11}, kNc, kNc, {33, 4}, {35, 4}, {10, 1},
    /*  25 */ kNc, {38, 4}, kNc, {32, 4}, {34, 4}, {8, 1},
    /*  31 */ kNc, kNc, {3, 11}, kNc, kNc, kNc,
    /*  37 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  43 */ {3, 11}, kNc, {3, 11}, kNc, kNc, kNc,
    /*  49 */ kNc, kNc, {3, 11}, kNc, kNc, kNc,
    /*  55 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  61 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  67 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  73 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  79 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  85 */ kNc, kNc, kNc, {3, 11}, kNc, kNc,
    /*  91 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /*  97 */ kNc, {3, 11}, kNc, kNc, kNc, kNc,
    /* 103 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 109 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 115 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 121 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 127 */ kNc, kNc, kNc, kNc, kNc, {3, 11},
    /* 133 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 139 */ kNc, kNc, kNc, {3, 11}, kNc, {3, 11},
    /* 145 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 151 */ kNc, kNc, kNc, kNc, kNc, kNc,
    /* 157 */ kNc, kNc, kNc, kNc, kNc, kNc,
};

DEVSECTORGROUPS IntVornSectorGroups[3] = {
    {0, kBlockBytes, kBlocks},                              // the blocks
    {uint64_t{kBlocks} * kBlockBytes, kPageBytes, kOtpSectorCount},  // the OTP pages
    {0, 0, 0},
};

StdNandParamsPins alg_params = {
    kBlocks,         // dev_blocks
    kBlocks,         // img_blocks
    kPagesPerBlock,  // pages_per_blk
    40,              // blk_bad_max
    2048,            // main_words
    64,              // spare_words
    6,               // ale_style: 2 column and 3 row cycles
    10000,           // read_timeout
    10000,           // busy_timeout
    static_cast<PIN_NAME_E>(10),  // pin_we
    PIN_A27,         // pin_oe (187)
    PIN_A28,         // pin_ale (188)
    PIN_A29,         // pin_cle (189)
    static_cast<PIN_NAME_E>(8),   // pin_ce
    PIN_NONE,        // pin_se
    nullptr,         // bbm_param_name: "Bad block handling type"
    0,               // start_blk
    0,               //
    0,               // wait_states
};

// Sectors 4096-4125: block 0, pages 2-31, column 0; then the end record.
NAND_OTP_SECTOR OTPSectors[kOtpSectorCount + 1] = {
    {4096, 0, 2, 0},
    {4097, 0, 3, 0},
    {4098, 0, 4, 0},
    {4099, 0, 5, 0},
    {4100, 0, 6, 0},
    {4101, 0, 7, 0},
    {4102, 0, 8, 0},
    {4103, 0, 9, 0},
    {4104, 0, 10, 0},
    {4105, 0, 11, 0},
    {4106, 0, 12, 0},
    {4107, 0, 13, 0},
    {4108, 0, 14, 0},
    {4109, 0, 15, 0},
    {4110, 0, 16, 0},
    {4111, 0, 17, 0},
    {4112, 0, 18, 0},
    {4113, 0, 19, 0},
    {4114, 0, 20, 0},
    {4115, 0, 21, 0},
    {4116, 0, 22, 0},
    {4117, 0, 23, 0},
    {4118, 0, 24, 0},
    {4119, 0, 25, 0},
    {4120, 0, 26, 0},
    {4121, 0, 27, 0},
    {4122, 0, 28, 0},
    {4123, 0, 29, 0},
    {4124, 0, 30, 0},
    {4125, 0, 31, 0},
    {0, 0, 0, 0},
};

NAND_OTP_Info nandotp_info = {
    kOtpSectorCount,             // num_otp
    2,                           // pre_len
    {0x30, 0x65},                // pre_cmd
    OTP_FLAG_PROG_CONFIRM,       // otp_flags
    0x30,                        // read_confirm
    0x10,                        // prog_confirm
    {},                          //
    OTPSectors,
};

}  // namespace devdef
