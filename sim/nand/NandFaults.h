// Faults injected into one simulated device. Every kind, with the name the
// job runner uses and the fields it takes, is listed here and nowhere else.
//
//   program_fail  a page program ends with status fail and changes nothing.
//                 "block" (default any), "page" (default any),
//                 "after" (matching programs that pass first, default 0),
//                 "mode" "sticky" (every later one, default) or "once".
//   erase_fail    a block erase ends with status fail and erases nothing.
//                 "block" (default any), "after", "mode" as above. (An erase
//                 names a whole block, so there is no page.)
//   stuck_busy    an operation stays busy longer, or for ever (until power
//                 off; a reset does not end it).
//                 "operation" "read", "program", "erase", "reset", "otp"
//                 (OTP program and lock) or "any" (default),
//                 "duration_us" (busy time added) or "forever" "true",
//                 "after", "mode" as above.
//   wrong_id      an ID byte reads wrong.
//                 "byte" (position in the ID answer, required),
//                 "value" (required), "after" (ID reads that pass first,
//                 default 0), "count" (ID reads affected, 0 = every later
//                 one, default 0).
//   bit_flip      bits of one byte read flipped.
//                 "block", "page", "byte" (column 0-2111), "mask" (bits
//                 flipped, nonzero): all required;
//                 "mode" "transient" (default: the register holds the flipped
//                 bits, the array keeps its own) or "stored" (the array bits
//                 flip once, at the read that strikes, and stay until erase);
//                 "after" (reads of the page that pass first, default 0),
//                 "count" (transient only: reads affected, 0 = every later
//                 one, default 0), "percent" (transient only: chance of each
//                 affected read, drawn from the seed, default 100).
//   stuck_bit     one bit of one byte always reads the same, whatever is
//                 programmed or erased (the array keeps what was written).
//                 "block", "page", "byte", "bit" (0-7), "value" (0 or 1):
//                 all required.
//   otp_locked    the OTP area is locked from the start. No fields.
//
// Numbers are decimal or 0x-prefixed hexadecimal. A page read, an ID read,
// a program and an erase count towards "after" only for the faults they
// match. The faults are the device's own: power off keeps them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/nand/NandRandom.h"

namespace simnand {

class NandPageStore;

class NandFaults {
 public:
  enum class Kind : uint8_t { kProgramFail, kEraseFail, kStuckBusy, kWrongId, kBitFlip, kStuckBit, kOtpLocked };
  // What a stuck_busy fault holds.
  enum class Operation : uint8_t { kAny, kRead, kProgram, kErase, kReset, kOtp };
  // Named fields as the job file gives them, every value as text.
  using Fields = std::map<std::string, std::string>;

  struct Fault {
    Kind eKind = Kind::kProgramFail;
    int32_t lBlock = -1;                      // -1 = any (program_fail, erase_fail)
    int32_t lPage = -1;                       // -1 = any (program_fail)
    uint32_t dwAfter = 0;                     // matching operations that pass first
    uint32_t dwCount = 0;                     // strikes; 0 = every later matching operation
    Operation eOperation = Operation::kAny;   // stuck_busy
    uint64_t qwDurationNs = 0;                // stuck_busy: busy time added
    bool bForever = false;                    // stuck_busy
    uint32_t dwByte = 0;                      // wrong_id: ID position; bit_flip, stuck_bit: column
    uint8_t ucValue = 0;                      // wrong_id: the byte; stuck_bit: the bit's level
    uint8_t ucMask = 0;                       // bit_flip
    uint8_t ucBit = 0;                        // stuck_bit
    bool bStored = false;                     // bit_flip
    uint32_t dwPercent = 100;                 // bit_flip, transient
  };

  explicit NandFaults(uint64_t seed);

  static const char* KindName(Kind kind);
  static bool KindFromName(const std::string& name, Kind& kind);
  // Builds a fault of the named kind from its fields; false with the reason
  // in `error` for an unknown kind, an unknown or missing field or a bad value.
  static bool FaultFromFields(const std::string& name, const Fields& fields, Fault& fault, std::string& error);
  // Whether the fault's fields are in range; false with the reason.
  static bool FaultCheck(const Fault& fault, std::string& error);

  bool Add(const Fault& fault, std::string* error = nullptr);
  bool AddFromFields(const std::string& name, const Fields& fields, std::string& error);
  void Clear() { m_vEntries.clear(); }
  size_t CountGet() const { return m_vEntries.size(); }
  const Fault& FaultGet(size_t i) const { return m_vEntries[i].fault; }
  // How often fault i has struck.
  uint32_t StrikesGet(size_t i) const { return m_vEntries[i].dwStruck; }
  bool Has(Kind kind) const;

  // The device's questions, each counting the operation for the faults it
  // matches.
  bool ProgramFails(uint32_t block, uint32_t page);
  bool EraseFails(uint32_t block);
  // Busy time to add to `op`; forever set when it never ends.
  bool StuckBusy(Operation op, uint64_t& extraNs, bool& forever);
  // The answer of one ID read, changed where a wrong_id fault strikes (a
  // position past the end lengthens it, with 0x00 between).
  void IdApply(std::vector<uint8_t>& idBytes);
  // What a read of the page loads into `reg`: stored flips first change the
  // array, then the array is copied, then transient flips and stuck bits
  // change the copy.
  void PageReadApply(uint32_t block, uint32_t page, NandPageStore& store, uint32_t index, uint8_t* reg);

 private:
  struct Entry {
    Fault fault;
    uint32_t dwSeen = 0;
    uint32_t dwStruck = 0;
  };
  // Counts one matching operation; true when the fault strikes it.
  static bool Strikes(Entry& e);

  std::vector<Entry> m_vEntries;
  NandRandom m_rng;
};

}  // namespace simnand
