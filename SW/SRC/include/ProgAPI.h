// The programmer host's programming interface, as the algorithm calls it.
//
// The host owns the object; one object serves as both ProgAPI and
// FlashProgAPI. The operations stand in the host's table order. Words are
// 32-bit (the board's ulong); register getters answer 32-bit bus addresses,
// which callers hold in Reg16Ptr / Reg32Ptr.
#pragma once

#include <cstdint>

#include "SW/SRC/include/AlgorithmTypes.h"

// Host resources a pin can be wired to. Resources 160-191 are the FPGA's
// address-bus lines A0-A31; the others are the host's numbers as they stand.
enum PIN_NAME_E : uint32_t {
  PIN_NONE = 0,
  PIN_A0 = 160, PIN_A1, PIN_A2, PIN_A3, PIN_A4, PIN_A5, PIN_A6, PIN_A7,
  PIN_A8, PIN_A9, PIN_A10, PIN_A11, PIN_A12, PIN_A13, PIN_A14, PIN_A15,
  PIN_A16, PIN_A17, PIN_A18, PIN_A19, PIN_A20, PIN_A21, PIN_A22, PIN_A23,
  PIN_A24, PIN_A25, PIN_A26, PIN_A27, PIN_A28, PIN_A29, PIN_A30, PIN_A31,
};

enum PIN_LEVEL_E : uint32_t {
  PIN_LOW = 0,
  PIN_HIGH = 1,
};

// PinModeSet modes.
enum : uint32_t {
  PIN_MODE_OUTPUT = 1,   // static output
  PIN_MODE_STROBED = 4,  // strobed by the FPGA
};

// Unit kinds of the job's ranges.
enum : uint32_t {
  RANGE_ERASE = 0,    // physical blocks to erase
  RANGE_PROGRAM = 1,  // logical blocks to program, verify, read and blank-check
  RANGE_PROTECT = 2,
};

// Socket states of SocketStateSet / SocketStateGet (sockets 1-4).
enum : uint32_t {
  SKT_ACTIVE = 1,
  SKT_DISABLED = 4,
};

// Word 0 of CurrentOperationGet.
enum : uint32_t {
  HOST_OP_PROGRAM = 3,
  HOST_OP_VERIFY = 10,
  HOST_OP_VERIFY_READ = 13,
};

// JobInfoStringGet ids and JobTypeGet answers.
enum : uint32_t {
  JOB_INFO_IMAGE_SIZE = 18,  // decimal text
  JOB_TYPE_PROGRAM = 1,
};

// Error codes raised through ExceptionThrow.
enum : uint32_t {
  ERR_POOL = 31,           // service-layer buffer pool exhausted
  ERR_ASSERT = 32,         // failed assertion, self-check failure
  ERR_NOT_SUPPORTED = 33,  // operation or pin setting not supported
  ERR_BOARD_TYPE = 37,     // controller board type not recognised
  ERR_ARGUMENT = 39,       // argument out of range
  ERR_RANGE = 40,          // block or page out of range
  ERR_IMAGE_SIZE = 41,     // image larger than the space available
  ERR_NO_MEMORY = 545,     // memory or host work space too small
  ERR_INTERNAL = 552,      // inconsistency, unsupported path
  ERR_ALG = 553,           // configuration, parameter, layout, image or memory error
  ERR_SB_SEEK = 689,       // super-boost seek failure
};

class ProgAPI {
 public:
  virtual ~ProgAPI() = default;

  // Supply levels in 10 mV, 0 = off; apply 1 switches every pending level.
  virtual int Supply1Set(uint16_t level, uint32_t apply) = 0;
  virtual int Supply2Set(uint16_t level, uint32_t apply) = 0;
  virtual int Supply3Set(uint16_t level, uint32_t apply) = 0;
  virtual void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t arg3, uint32_t arg4) = 0;
  // Nonzero: the operator asked to stop.
  virtual int SysEvtChk() = 0;
  virtual void PinModeSet(PIN_NAME_E pin, uint32_t mode, PIN_LEVEL_E level) = 0;
  virtual void DelayUs(uint32_t us) = 0;
  virtual void DelayMs(uint32_t ms) = 0;
  virtual uint32_t DataPortGet() = 0;
  virtual uint32_t GangDataPortGet() = 0;
  virtual uint32_t GangCompareRegGet() = 0;
  virtual uint32_t GangCompareMaskGet() = 0;
  virtual const char* JobInfoStringGet(uint32_t id) = 0;
  // Nonzero: 8-bit data travels on the low byte lane.
  virtual int ByteLaneGet(uint32_t width) = 0;
  // Data port of the socket selected for reading.
  virtual uint32_t SingleDataPortGet() = 0;
  virtual void NandBusPinsSet(uint32_t width, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) = 0;
  // Answer 0: stop the operation; otherwise go on with the other sockets.
  virtual uint8_t FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address,
                                uint16_t data) = 0;
  virtual bool RangeUnitSelected(uint32_t kind, uint32_t unit) = 0;
  virtual void RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) = 0;
  virtual void BusTimingSet(uint32_t timing) = 0;  // 0 = default
  virtual void* MemAlloc(uint32_t size) = 0;       // NULL when none is left
  virtual void MemFree(void* p) = 0;
  // A numeric job parameter by exact name; false = absent, *value untouched.
  virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
  virtual void EvtLogPost(const char* text) = 0;  // one event-log line
  virtual bool PinAvailable(PIN_NAME_E pin) = 0;
  // Raises an error; never returns: it unwinds the operation in progress.
  [[noreturn]] virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) = 0;
  virtual void SocketStateSet(uint32_t state, uint8_t socket) = 0;
  virtual uint32_t SocketStateGet(uint16_t socket) = 0;
  // Word 0: the host's current operation.
  virtual const uint32_t* CurrentOperationGet() = 0;
  virtual uint32_t WorkSpaceGet(void** base) = 0;
  // Copies image bytes from a byte offset into *buf; answers the count given.
  virtual uint32_t ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) = 0;
  virtual void ReadPhaseSet(uint32_t phase) = 0;
  virtual uint32_t FPGARegAddrGet(uint32_t id) = 0;
  virtual void BBDetectStateSet(uint32_t state) = 0;  // 0 start, 1 end of bad-block detection
  virtual void PowerStateSet(uint32_t state) = 0;     // 1 powered, 0 before switch-off
  virtual void RangeUnitCommit() = 0;
  virtual uint32_t JobTypeGet() = 0;
  // Super-boost image stream: 1 query, 2 done, 3 seek.
  virtual bool MassStorageControl(uint32_t cmd, uint32_t state[2], uint32_t pos[2], uint32_t extra[2]) = 0;
};

class FlashProgAPI : public ProgAPI {
 public:
  // A text job parameter by exact name; the text stays the host's.
  virtual bool SFStringGet(const char* name, const char** value) = 0;
};
