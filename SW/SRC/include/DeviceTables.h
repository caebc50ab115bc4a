// Record types of the device description tables.
//
// The records keep the controller's byte layout: words are stored big-endian
// (BE32 / BE16 read and write as plain numbers), so a table compiled here
// holds the same bytes as on the board. Pointer fields are real pointers and
// so are wider here. The tables are writable: the algorithm rewrites id_dev.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"
#include "platform/byteorder.h"

// A 32-bit big-endian word that holds an enumeration.
template <typename E>
struct BEEnum32 {
  BE32 v;
  BEEnum32() = default;
  constexpr BEEnum32(E e) : v(static_cast<uint32_t>(e)) {}  // NOLINT: converts like the enumeration
  operator E() const { return static_cast<E>(static_cast<uint32_t>(v)); }
};

// Device parameters (table `_parms`).
struct DEVPARMS {
  BE32 parm_rev;        // record revision
  BE32 adapter_no;      // programmer adapter the device sits in
  BE16 reserved_08;
  BE16 id_mfr;          // expected first ID byte
  BE16 id_dev;          // expected second ID byte; rewritten with the selected die's
  uint8_t data_width;   // bus width in bits, 8 or 16
  uint8_t pad_0f;
  BE32 dev_size_bytes;  // main, spare and OTP pages
  BE32 sector_count;    // blocks plus OTP pages
  BE16 pin_count;
  BE16 vcc1;            // supply levels in 10 mV
  BE16 vcc2;
  BE16 vcc3;
  BE32 reserved_20;
  BE32 erase_timeout;   // busy polls allowed for a block erase
  BE32 prog_timeout;    // busy polls allowed for a page program and the OTP status checks
  BE32 reserved_2c;
  BE32 bbmark_pos;      // bit 15 set: bad-block mark offset in bits 0-14
  BE32 read_flags;
  BE32 option_flags;
  BE32 algo_flags;
  BE32 reserved_40[5];
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS keeps the board's layout");
static_assert(offsetof(DEVPARMS, data_width) == 14 && offsetof(DEVPARMS, pin_count) == 24 &&
                  offsetof(DEVPARMS, erase_timeout) == 36 && offsetof(DEVPARMS, algo_flags) == 60,
              "DEVPARMS keeps the board's layout");

// One package ball (table `_pins`, one entry per ball in ball order).
struct DEVPINS {
  BE32 pin_resource;  // programmer resource the ball is wired to
  BE32 pin_kind;      // kind of connection as the host understands it; 0 = not connected
};
static_assert(sizeof(DEVPINS) == 8, "DEVPINS keeps the board's layout");

// A group of equal sectors; a table of them ends with sect_count 0.
struct DEVSECTORGROUPS {
  BE64 start_addr;  // address of the group's first sector
  BE32 sect_size;   // bytes
  BE32 sect_count;
};
static_assert(sizeof(DEVSECTORGROUPS) == 16, "DEVSECTORGROUPS keeps the board's layout");

// Per-sector table of the FlashAlg interface (addresses inclusive).
struct DEVSECTORS {
  BE32 beg_addr;
  BE32 end_addr;
};
static_assert(sizeof(DEVSECTORS) == 8, "DEVSECTORS keeps the board's layout");

// 64-bit parameter record; only stored and handed back.
struct DEVPARMS_64;

// NAND geometry and control pins (table `alg_params`).
struct StdNandParamsPins {
  BE32 dev_blocks;
  BE32 img_blocks;  // blocks that bound the image
  BE32 pages_per_blk;
  BE32 blk_bad_max;  // maximum bad blocks per device
  BE32 main_words;   // main-area bus words per page
  BE32 spare_words;  // spare-area bus words per page
  BE32 ale_style;    // address-cycle style 0-7
  BE32 read_timeout;  // busy polls allowed for a page read
  BE32 busy_timeout;  // busy polls allowed after a reset
  BEEnum32<PIN_NAME_E> pin_we;
  BEEnum32<PIN_NAME_E> pin_oe;
  BEEnum32<PIN_NAME_E> pin_ale;
  BEEnum32<PIN_NAME_E> pin_cle;
  BEEnum32<PIN_NAME_E> pin_ce;
  BEEnum32<PIN_NAME_E> pin_se;  // optional; PIN_NONE
  const char* bbm_param_name;   // job parameter selecting the scheme; NULL = "Bad block handling type"
  BE32 start_blk;               // added to block numbers in the host's range queries
  uint8_t reserved_byte;
  uint8_t wait_states;  // sequencer wait states
};
static_assert(offsetof(StdNandParamsPins, pin_we) == 36 && offsetof(StdNandParamsPins, pin_se) == 56,
              "StdNandParamsPins keeps the board's layout up to its pointer");

// One OTP sector; a table of them ends with a zero record.
struct NAND_OTP_SECTOR {
  BE32 sector;
  BE32 block;
  BE32 page;
  BE32 column;
};
static_assert(sizeof(NAND_OTP_SECTOR) == 16, "NAND_OTP_SECTOR keeps the board's layout");

// OTP description (table `nandotp_info`).
struct NAND_OTP_Info {
  BE32 num_otp;         // OTP sectors
  uint8_t pre_len;      // command bytes used in pre_cmd
  uint8_t pre_cmd[11];  // command cycles before each OTP page access
  BE32 otp_flags;       // bit 0 read_confirm after a read address, bit 1 prog_confirm after program data
  uint8_t read_confirm;
  uint8_t prog_confirm;
  uint8_t reserved[14];
  NAND_OTP_SECTOR* otp_sectors;
};
static_assert(offsetof(NAND_OTP_Info, otp_flags) == 16 && offsetof(NAND_OTP_Info, reserved) == 22,
              "NAND_OTP_Info keeps the board's layout up to its pointer");

constexpr uint32_t OTP_FLAG_READ_CONFIRM = 0x1;
constexpr uint32_t OTP_FLAG_PROG_CONFIRM = 0x2;

// One die.
struct NandDieInfo {
  BE32 id_dev;       // expected second ID byte of the die
  BEEnum32<PIN_NAME_E> pin_ce;  // the die's CE pin
  BE32 first_block;
  BE32 last_block;
  BE32 reserved[4];
};
static_assert(sizeof(NandDieInfo) == 32, "NandDieInfo keeps the board's layout");

// Page-sequencer parameters, filled at run time from the tables.
struct NAND_API_PARMS {
  uint32_t PageSize;      // main plus spare words
  uint32_t NumAddrBytes;  // 3, 4 or 5
  uint32_t DataWidth;     // bits
  uint32_t WaitStates;
  uint8_t TwoByteReadCmd;  // read command with confirm cycle
  uint32_t BusyPollDelay;  // microseconds
};
