// Enumerations shared by every algorithm class and the host.
//
// Each enumeration has a fixed 32-bit underlying type: on the board they are
// words, and the host may hand over any value of one (a query the algorithm
// does not know must still be a valid value to answer "no" to).
#pragma once

#include <cstdint>

class AlgorithmTypes {
 public:
  // Algorithm families. The StdNand family keeps bit 31 of its stored type
  // word as the mark of an object that lives in the service layer's pool.
  enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_BASIC = 1,  // plain ZyrAlgorithm
    ALGO_TYPE_FLASH = 2,  // FlashAlg
    ALGO_TYPE_FAMILY3 = 3,
    ALGO_TYPE_FAMILY4 = 4,
    ALGO_TYPE_NAND = 5,  // the StdNand family
    ALGO_TYPE_FAMILY6 = 6,
    ALGO_TYPE_FAMILY8 = 8,
    ALGO_TYPE_FAMILY9 = 9,
  };
  static constexpr uint32_t ALGO_TYPE_IN_POOL = 0x80000000u;

  // Operation codes of failure reports and busy waits.
  enum DEV_OP_E : uint32_t {
    ID_CHECK = 0,
    BLANK_CHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    PROTECT = 4,
    VERIFY = 5,
    READ = 6,
    BB_READ = 7,  // bad-block reading
    NO_OP = 23,   // no failure recorded
  };

  // What IsSupported is asked about.
  enum ALG_SUPPORT_QUERY_E : uint32_t {
    IMAGE_PAGING = 0,  // Program, Verify and Read with an image-page descriptor
    SUPER_BOOST = 2,
  };
};

// Kind of host interface the algorithm was handed.
enum PROG_API_TYPE_E : uint32_t {
  PROG_API_BASIC = 1,
  PROG_API_FLASH = 2,  // the host interface is a FlashProgAPI
};
