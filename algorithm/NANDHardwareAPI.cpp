/*
 * Drives NAND devices in up to four sockets through FPGA registers: control pins, direct bus data,
 * page sequencer, mass-storage stream, bit-error records and self-tests. Initialize comes first,
 * because it locates the registers and picks features from the FPGA build and revision. InitPins
 * and SM_InitNandParameters then fill m_switch_mask, which SM_SetSwitchMask copies to the
 * hardware. A sequenced page operation takes its data from a page buffer and its address from a
 * slot, is started by one control bit and is finished by polling for a result. Socket results are
 * bit masks in which bit s stands for socket s.
 */
#include "algorithm/NANDHardwareAPI.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "SW/SRC/include/HostError.h"
#include "algorithm/LM_Phapi.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {

// FPGARegAddrGet ids.
enum : uint32_t {
  // The host turns each id into a bus address. The id does not tell the register's width;
  // Initialize settles that by wrapping the address in a 16-bit or a 32-bit pointer.
  kIdAddr0 = 0,
  kIdAddr1 = 1,
  kIdAddr2 = 2,
  kIdAddr3 = 3,
  kIdCtrl = 4,
  kIdMode = 5,
  kIdAddrMask = 7,
  kIdPinCfg = 8,
  kIdPinCfg2 = 9,
  kIdVersion = 12,
  kIdData0 = 13,
  kIdData1 = 14,
  kIdData2 = 15,
  kIdData3 = 16,
  kIdPinRoute = 21,
  kIdNandMode = 26,
};

// Offsets in the 64 KiB FPGA window.
constexpr uint32_t kWindowMask = 0xFFFF0000u;
// Initialize adds these to the control register's address with its low 16 bits cleared, so a
// change of that base moves them all together.
constexpr uint32_t kOffSmCtrl = 0x80;
constexpr uint32_t kOffSmParam = 0x84;
constexpr uint32_t kOffSmXfer = 0x88;
constexpr uint32_t kOffSmCompQ = 0x8C;
constexpr uint32_t kOffSmSwitch0 = 0x90;
constexpr uint32_t kOffSmPin = 0xA0;
constexpr uint32_t kOffBitErr = 0xA4;
constexpr uint32_t kOffExtPin = 0xA8;
constexpr uint32_t kOffSmBusyWait = 0xAC;
constexpr uint32_t kOffSbOffset = 0xB0;
constexpr uint32_t kOffSbBramAddr = 0x250;
constexpr uint32_t kOffBram = 0x10000;
constexpr uint32_t kOffSmAddr = 0x12000;
constexpr uint32_t kOffBram3 = 0x14000;
constexpr uint32_t kOffBitErrRec = 0x16000;
constexpr uint32_t kOffSbBram = 0x18000;
constexpr uint32_t kOffSbBram3 = 0x1A400;
// Size in bytes of both super-boost halves together. Half of it, 0x2400, must equal the distance
// between the two buffer offsets above (0x1A400 - 0x18000), which Initialize checks.
constexpr uint32_t kSbPageRamSize = 0x4800;

// Mass-storage stream registers, outside the window.
constexpr uint32_t kMsCtrlAddr = 0xFA800218u;
constexpr uint32_t kMsLenAddr = 0xFA800228u;
constexpr uint32_t kMsLen2Addr = 0xFA800240u;

// FPGA builds.
constexpr uint16_t kVersionAtLoad = 0x000C;
// Builds from 8 to 0x0FFF count as standard and are accepted as a range; the special builds below
// are matched by their exact number.
constexpr uint16_t kVersionStandardMin = 8;
constexpr uint16_t kVersionStandardMax = 0x0FFF;
constexpr uint16_t kVersionTsop16 = 0xF019;
constexpr uint16_t kVersionAccel0 = 0xF110;
constexpr uint16_t kVersionAccel1 = 0xF111;
constexpr uint16_t kVersionAccelBitErr = 0xF116;
constexpr uint16_t kVersionSb = 0xF112;
constexpr uint16_t kVersionSbBitErr = 0xF117;
constexpr uint8_t kAccelRevisionMin = 3;
constexpr uint8_t kSbRevisionMin = 2;

// Register bits.
constexpr uint16_t kNandModeLegacy = 0x100;
constexpr uint32_t kCtrlCeBits = 0x0F;
constexpr uint32_t kDataDrive = 0x40;
constexpr uint32_t kLegacyPinCfgSet = 0x3F;
constexpr uint32_t kLegacyPinCfgClear = 0xC0;
constexpr uint16_t kPinCfg2LegacyClear = 0x03;
constexpr uint32_t kLegacyCleBit = 0x10;
constexpr uint32_t kLegacyAleBit = 0x20;
constexpr uint32_t kLegacyPinMask = 0xF0;
constexpr uint16_t kModeExtPinLevels = 0x4000;
constexpr uint16_t kAllMismatch = 0x0F;

// Control pins as the host numbers them.
constexpr uint32_t kPinLegacyCe = 8;
constexpr uint32_t kPinLegacyWe = 166;
constexpr uint32_t kPinLegacyOe = 167;
constexpr uint32_t kPinLegacyAle = 165;
constexpr uint32_t kPinLegacyCle = 164;
constexpr uint32_t kPinOeA = 5;
constexpr uint32_t kPinOeB = 9;
constexpr uint32_t kPinOeStrobe = 187;
constexpr uint32_t kPinWeA = 6;
constexpr uint32_t kPinWeB = 10;
constexpr uint32_t kPinWeStrobe = 186;
constexpr uint32_t kBusWidthPins = 16;

// Job parameters.
constexpr const char kParamErrBits[] = "Error bits allowed per sector";
constexpr const char kParamSectorStructure[] = "sector structure for error bits";
constexpr const char kTextSectorStructure[] = "!Not supported option of 'sector structure for error bits' !\n";
constexpr const char kTextDutCe[] = "assert failed: IsDUTSpecificCESupported()==true";

// The sequencer's routing of ALE and CLE: the control bit and what the
// sequencer pin register gets for it.
struct SeqPin {
  uint32_t pin;
  uint32_t bit;
  uint32_t smPin;
};
// A smPin of 0 means that the pin needs no bit in the sequencer pin register. For example, ALE on
// pin 188 yields control bit 0x10000000 and pin-register bits 0x02000000.
constexpr SeqPin kSeqAle[] = {{178, 0x40000, 0}, {188, 0x10000000, 0x02000000}, {190, 0x40000000, 0x20000000}};
constexpr SeqPin kSeqCle[] = {{177, 0x20000, 0}, {189, 0x20000000, 0x0C000000}};

// The array reference lets the compiler supply the table's length. A null result means that the
// sequencer cannot route the pin, which InitPins reports as unsupported.
template <size_t N>
const SeqPin* SeqPinFind(const SeqPin (&table)[N], uint32_t pin) {
  for (const SeqPin& p : table)
    if (p.pin == pin) return &p;
  return nullptr;
}

// Field of an extra pin in the per-socket level register; -1 for none.
int ExtPinShift(uint32_t pin) {
  // Each field is four bits wide, one bit per socket. Pins 8 and 4 share the field at bit 16, so
  // setting one also sets the other.
  switch (pin) {
    case 225: return 0;
    case 226: return 4;
    case 227: return 8;
    case 228: return 12;
    case 8:
    case 4: return 16;
    case 26: return 20;
    default: return -1;
  }
}

// Mode-register bits saying an extra pin is routed, and its field.
struct ExtPinRoute {
  uint16_t modeBit;
  uint32_t field;
};
// The fields must stay in step with the shifts in ExtPinShift: 0x0F0000 is the field at shift 16,
// 0x00000F the one at shift 0, and so on.
constexpr ExtPinRoute kExtPinRoutes[] = {{0x0004, 0x0F0000}, {0x0008, 0x00000F}, {0x0010, 0x0000F0},
                                         {0x0020, 0x000F00}, {0x0040, 0x00F000}, {0x8000, 0xF00000}};

// Indexed by m_sector_structure. The order must match the cases in GetBitErrStatus, where the same
// number selects the arithmetic.
const char* const kSectorStructureTexts[] = {
    "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n",
    "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n",
    "Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n",
    "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n",
};

// Call this before using theLM_Phapi: until its registers are located, ActiveDUTMaskGet answers 0
// and SetNandLegacyMode does nothing. If a host is registered but an earlier initialisation did
// not complete, it is tried again with that host instead of replacing it.
void PhapiReady(FlashProgAPI* api) {
  if (LM_Phapi::m_initialized) return;
  if (!LM_Phapi::m_flashapi_p)
    theLM_Phapi.LMRegisterAPI(api);
  else
    theLM_Phapi.Initialize();
}

int BitsSet(uint32_t v) { return __builtin_popcount(v); }

// The counting compare of either width: bits is the element's width mask.
// With total4 a socket is counted on past maxBits and its whole count given
// back; first4 still names the element at which maxBits was first exceeded.
template <typename T>
uint16_t CountingCompare(const NANDHardwareAPI& hw, const T* data, uint32_t count, int maxBits, uint32_t* first4,
                         uint32_t bits, int* total4 = nullptr) {
  // Wrong bits counted so far in each socket. The slow part, reading a socket's data register, is
  // done just for sockets that the comparator has flagged.
  int counts[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    T v = data[i];
    *hw.m_gang_cmp_p = v;
    // The expected value has to be in the compare register before this read, whose low four bits
    // then flag the sockets that differ.
    uint16_t m = *hw.m_gang_port_p;
    if (!(m & kAllMismatch)) continue;
    for (int s = 0; s < 4; ++s) {
      if (!(m & (1u << s))) continue;
      // Taken before the new bits are added, so the element that crosses the limit is still
      // counted and recorded, and later ones cannot overwrite the record in first4.
      bool within = counts[s] <= maxBits;
      if (!within && !total4) continue;
      counts[s] += BitsSet((static_cast<uint32_t>(v) ^ *hw.m_data_reg_p[s]) & bits);
      // The low 24 bits hold the element index and the top byte the count reached there. Element
      // 300 taking a socket to 5 wrong bits gives 0x0500012C. Entries of sockets that stay within
      // maxBits are left untouched, so the caller has to preset them.
      if (within && first4 && counts[s] > maxBits) first4[s] = i | (static_cast<uint32_t>(counts[s]) << 24);
    }
  }
  // A socket is reported when its count is above maxBits, not when it equals it: with maxBits 4,
  // four wrong bits pass and five fail.
  uint16_t over = 0;
  for (int s = 0; s < 4; ++s) {
    if (counts[s] > maxBits) over |= static_cast<uint16_t>(1u << s);
    if (total4) total4[s] = counts[s];
  }
  return over;
}

// A buffer's elements as the bus must see them, in memory order. A 4-byte
// aligned buffer of whole 32-bit words is read one load per word, which
// supplies several elements; any other buffer element by element.
template <typename T>
struct WordSplit;
template <>
struct WordSplit<uint8_t> {
  // Bytes 12 34 56 78 load as 0x12345678 and leave as 0x12, 0x34, 0x56, 0x78, whatever the byte
  // order of the processor.
  static constexpr uint32_t kPerWord = 4;
  static void Split(const uint8_t* p, uint16_t out[4]) {
    uint32_t w = LoadBE32(p);  // one load; most significant byte = first in memory
    out[0] = static_cast<uint16_t>(w >> 24);
    out[1] = static_cast<uint16_t>((w >> 16) & 0xFF);
    out[2] = static_cast<uint16_t>((w >> 8) & 0xFF);
    out[3] = static_cast<uint16_t>(w & 0xFF);
  }
};
template <>
struct WordSplit<uint16_t> {
  static constexpr uint32_t kPerWord = 2;
  static void Split(const uint16_t* p, uint16_t out[2]) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);  // one load; the two halves in memory order
    std::memcpy(&out[0], reinterpret_cast<const uint8_t*>(&w), 2);
    std::memcpy(&out[1], reinterpret_cast<const uint8_t*>(&w) + 2, 2);
  }
};

template <typename T, typename Op>
inline void ForEachElement(const T* data, uint32_t count, Op op) {
  constexpr uint32_t n = WordSplit<T>::kPerWord;
  // Both conditions are needed: six bytes leave a remainder of 2 and go one by one, as does a
  // buffer starting at an odd address. A count of 0 passes and does nothing.
  if (count % n == 0 && (reinterpret_cast<uintptr_t>(data) & 3) == 0) {
    uint16_t e[n];
    for (uint32_t i = 0; i < count; i += n) {
      WordSplit<T>::Split(data + i, e);
      for (uint32_t k = 0; k < n; ++k) op(e[k]);
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) op(static_cast<uint16_t>(data[i]));
}

// The destination address stays the same for all elements; each store to the port is a separate
// bus access, so the order of the buffer is the order on the bus.
template <typename T>
void WriteElements(Reg16Ptr port, const T* data, uint32_t count) {
  ForEachElement(data, count, [port](uint16_t v) { *port = v; });
}

// The flags are ORed together, so one mismatch anywhere keeps its bit set to the end. The value is
// returned as read, without the mask that CountingCompare applies, so bits above the four socket
// flags may be set too.
template <typename T>
uint16_t CompareElements(Reg16Ptr port, Reg16Ptr cmp, const T* data, uint32_t count) {
  uint16_t m = 0;
  ForEachElement(data, count, [port, cmp, &m](uint16_t v) {
    *cmp = v;
    m |= *port;
  });
  return m;
}

}  // namespace

// Gives a single bit for an address pin, for example 0x20 for PIN_A0 + 5, and 0 for any other pin.
// InitPins relies on 0 meaning that the pin cannot serve as ALE or CLE.
uint32_t GetAdxRegValue(PIN_NAME_E pin) {
  if (pin >= PIN_A0 && pin <= PIN_A31) return 1u << (pin - PIN_A0);
  return 0;
}

// The null host pointer marks an object that has not been initialised; RestoreHWDefaults tests it,
// so such an object can be destroyed without touching the hardware.
NANDHardwareAPI::NANDHardwareAPI()
    : m_sb_half_words(0),
      m_switch_mask{0, 0, 0},
      m_ale_bit(0),
      m_cle_bit(0),
      m_second_buf_start(0),
      m_flashapi_p(nullptr),
      m_pin_ce(PIN_NONE),
      m_pin_we(PIN_NONE),
      m_pin_oe(PIN_NONE),
      m_pin_ale(PIN_NONE),
      m_pin_cle(PIN_NONE),
      m_fpga_version(kVersionAtLoad),
      m_fpga_revision(0),
      m_sb_revision(0),
      m_data_width(8),
      m_bLegacyMode(false),
      m_bSpeedUp(false),
      m_err_bits_per_sector(0),
      m_sector_structure(0) {}

// A destructor is noexcept by default, so an error leaving it would end the program. Restoring may
// raise, as SM_Clear checks its own results.
NANDHardwareAPI::~NANDHardwareAPI() {
  try {
    RestoreHWDefaults();
  } catch (const HostError&) {
    // The host has recorded it; a destructor must not pass it on.
  }
}

// Builds the object in the service layer's pool. It must be given back through DeleteObj, not with
// delete, and the result is null when the pool could not serve it and the raise returned.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* p = theLM_Phapi.AlignedBufGet(sizeof(NANDHardwareAPI));
  if (!p) return nullptr;
  return new (p) NANDHardwareAPI();
}

// The pool releases its most recently taken buffer whatever pointer it is given, so any buffer
// taken after this object must be freed before this call.
void NANDHardwareAPI::DeleteObj() {
  this->~NANDHardwareAPI();
  theLM_Phapi.AlignedBufFree(this);
}

// Returns 0 when the object is ready and 1 when there is no host or the FPGA is refused and the
// raise came back. The mode and host are stored before the check, so the legacy flag is valid even
// on failure.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy) {
  m_bLegacyMode = legacy;
  m_flashapi_p = api;
  if (!api) return 1;

  m_single_port_p = Reg16Ptr(api->SingleDataPortGet());
  m_gang_port_p = Reg16Ptr(api->GangDataPortGet());
  m_gang_cmp_p = Reg16Ptr(api->GangCompareRegGet());
  m_ctrl_reg_p = Reg32Ptr(api->FPGARegAddrGet(kIdCtrl));
  m_addr_reg_p[0] = Reg16Ptr(api->FPGARegAddrGet(kIdAddr0));
  m_addr_reg_p[1] = Reg16Ptr(api->FPGARegAddrGet(kIdAddr1));
  m_addr_reg_p[2] = Reg16Ptr(api->FPGARegAddrGet(kIdAddr2));
  m_addr_reg_p[3] = Reg16Ptr(api->FPGARegAddrGet(kIdAddr3));
  m_data_reg_p[0] = Reg16Ptr(api->FPGARegAddrGet(kIdData0));
  m_data_reg_p[1] = Reg16Ptr(api->FPGARegAddrGet(kIdData1));
  m_data_reg_p[2] = Reg16Ptr(api->FPGARegAddrGet(kIdData2));
  m_data_reg_p[3] = Reg16Ptr(api->FPGARegAddrGet(kIdData3));
  m_addr_mask_reg_p = Reg16Ptr(api->FPGARegAddrGet(kIdAddrMask));
  m_nand_mode_reg_p = Reg16Ptr(api->FPGARegAddrGet(kIdNandMode));
  m_pin_route_reg_p = Reg16Ptr(api->FPGARegAddrGet(kIdPinRoute));
  m_pin_cfg_reg_p = Reg32Ptr(api->FPGARegAddrGet(kIdPinCfg));
  m_pin_cfg2_reg_p = Reg16Ptr(api->FPGARegAddrGet(kIdPinCfg2));
  m_mode_reg_p = Reg16Ptr(api->FPGARegAddrGet(kIdMode));

  // Clearing the low 16 bits finds the start of the window from any register in it: a control
  // register at 0xFA400010 would give 0xFA400000 and the sequencer control at 0xFA400080.
  const uint32_t base = m_ctrl_reg_p.Address() & kWindowMask;
  m_ext_pin_reg_p = Reg32Ptr(base + kOffExtPin);
  m_FPGA_BRAM_p = Reg32Ptr(base + kOffBram);
  m_SM_ADDR_p = Reg32Ptr(base + kOffSmAddr);
  m_FPGA_BRAM3_p = Reg32Ptr(base + kOffBram3);
  m_SM_CTRL_REG = Reg32Ptr(base + kOffSmCtrl);
  m_SM_PARAM_REG = Reg32Ptr(base + kOffSmParam);
  m_SM_XFER_REG = Reg32Ptr(base + kOffSmXfer);
  for (int i = 0; i < 3; ++i) m_SM_SWITCH_REG[i] = Reg32Ptr(base + kOffSmSwitch0 + 4u * i);
  m_SM_PIN_REG = Reg32Ptr(base + kOffSmPin);
  m_SM_COMP_Q_REG = Reg32Ptr(base + kOffSmCompQ);
  m_BITERR_REG = Reg32Ptr(base + kOffBitErr);
  // Null means that the build has no bit-error record memory. The error-bit option below and
  // GetBitErrStatus both decide by this pointer, so it has to be cleared before the build is
  // examined.
  m_BITERR_REC_p = Reg32Ptr();
  m_SM_BUSYWAIT_REG = Reg32Ptr(base + kOffSmBusyWait);
  m_MS_CTRL_REG = Reg32Ptr(kMsCtrlAddr);
  m_MS_LEN_REG = Reg32Ptr(kMsLenAddr);
  m_MS_LEN2_REG = Reg32Ptr(kMsLen2Addr);
  m_SB_BRAM_ADDR_REG = Reg32Ptr(base + kOffSbBramAddr);
  m_SB_OFFSET_REG = Reg32Ptr(base + kOffSbOffset);

  // One word carries both numbers: 0x0300F110 is build 0xF110 at revision 3.
  Reg32Ptr version(api->FPGARegAddrGet(kIdVersion));
  m_fpga_version = static_cast<uint16_t>(*version & 0xFFFF);
  m_fpga_revision = static_cast<uint8_t>(*version >> 24);
  m_sb_revision = 0;
  m_bSpeedUp = false;

  char text[128];
  std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_fpga_version, m_fpga_revision);
  dbgprintf("%s", text);
  api->EvtLogPost(text);

  const uint16_t v = m_fpga_version;
  // An accelerated build: posted and sped up, refused below its first
  // revision (its bit-error build excepted), which alone has the bit-error
  // record; false refused (the raise returned: no host to end the job, so
  // the caller fails it).
  auto accelerated = [&](const char* kind, uint8_t revision, uint8_t revisionMin, uint16_t bitErrBuild) {
    std::snprintf(text, sizeof text, "Using %s FPGA (0x%X; revision %d)\n", kind, v, revision);
    api->EvtLogPost(text);
    m_bSpeedUp = true;
    // With a minimum of 3, build 0xF110 at revision 2 is refused, while the bit-error build 0xF116
    // passes at any revision.
    if (revision < revisionMin && v != bitErrBuild) {
      std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", revision);
      dbgprintf("%s", text);
      ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, text);
      return false;
    }
    if (v == bitErrBuild) m_BITERR_REC_p = Reg32Ptr(base + kOffBitErrRec);
    return true;
  };
  if (v < kVersionStandardMin) {
    std::snprintf(text, sizeof text, "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                  v);
    api->EvtLogPost(text);
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "wrong FPGA version");
  } else if (v <= kVersionStandardMax) {
    std::snprintf(text, sizeof text, "Using standard FPGA (0x%X)\n", v);
    api->EvtLogPost(text);
  } else if (v == kVersionTsop16) {
    std::snprintf(text, sizeof text, "Using Nandx16 TSOP FPGA (0x%X)\n", v);
    api->EvtLogPost(text);
  } else if (v == kVersionAccel0 || v == kVersionAccel1 || v == kVersionAccelBitErr) {
    if (!accelerated("Nand accelerated", m_fpga_revision, kAccelRevisionMin, kVersionAccelBitErr)) return 1;
  } else if (v == kVersionSb || v == kVersionSbBitErr) {
    // The revision is moved, not copied. With m_fpga_revision at 0, the tests for revision 4 and
    // later elsewhere do not apply to super-boost builds; code that needs to tell them apart uses
    // IsSbBuild.
    m_sb_revision = m_fpga_revision;
    m_fpga_revision = 0;
    if (!accelerated("Nand-SB", m_sb_revision, kSbRevisionMin, kVersionSbBitErr)) return 1;
    // Replaces the buffer addresses set above, because these builds keep their page memory at
    // other offsets. The self-test further down uses these pointers, so they must be final before
    // it runs.
    m_FPGA_BRAM_p = Reg32Ptr(base + kOffSbBram);
    m_FPGA_BRAM3_p = Reg32Ptr(base + kOffSbBram3);
    // The difference of the two pointers counts 32-bit words, hence the factor 4: 0x900 words are
    // 0x2400 bytes.
    if ((m_FPGA_BRAM3_p - m_FPGA_BRAM_p) * 4 != kSbPageRamSize / 2) {
      ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__,
                  "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == SB_PAGE_RAM_SIZE/2");
      return 1;
    }
  }

  // Has to precede the wait-state call, which raises an error while the board type is unknown. The
  // -1 brings back the cycle length found when the service layer started.
  PhapiReady(api);
  theLM_Phapi.SetFPGAAccessWS(-1);

  // Done before any page is prepared, since the memory part of the test overwrites the page
  // buffers and address slots and leaves them at zero.
  if (m_bSpeedUp) FPGARegisterTest();

  m_err_bits_per_sector = 0;
  uint32_t value = 0;
  // A parameter that the host does not supply leaves the value 0, which switches error-bit
  // counting off.
  if (api->SFValueGet(kParamErrBits, &value)) m_err_bits_per_sector = static_cast<uint8_t>(value);
  // Counting per sector needs the record memory. The limit is cleared before the raise, so the
  // object is left with the feature off.
  if (m_err_bits_per_sector && m_BITERR_REC_p.IsNull()) {
    m_err_bits_per_sector = 0;
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__,
                        "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
  }
  if (m_err_bits_per_sector)
    dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_err_bits_per_sector);
  else
    dbgprintf("Error Bits Checking for Sector Disabled\n");

  m_sector_structure = 0;
  value = 0;
  if (api->SFValueGet(kParamSectorStructure, &value)) m_sector_structure = static_cast<uint8_t>(value);
  // The structure matters just when errors are counted per sector, so an unsupported number is
  // tolerated while that is off. The range test guards the index into the table of texts.
  if (m_err_bits_per_sector) {
    if (m_sector_structure >= sizeof kSectorStructureTexts / sizeof kSectorStructureTexts[0])
      api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kTextSectorStructure);
    dbgprintf("%s", kSectorStructureTexts[m_sector_structure]);
  }
  return 0;
}

// --- pins -------------------------------------------------------------------

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  m_pin_ce = ce;
  m_pin_we = we;
  m_pin_oe = oe;
  m_pin_ale = ale;
  m_pin_cle = cle;
  // The branches below add bits with OR, so these masks must start empty or a second call would
  // keep the old pins. Mask 0 belongs to the data width and is left to SM_InitNandParameters.
  m_switch_mask[1] = 0;
  m_switch_mask[2] = 0;
  *m_SM_PIN_REG = 0;
  m_flashapi_p->NandBusPinsSet(kBusWidthPins, we, oe, ale, cle);

  if (m_bLegacyMode) {
    PhapiReady(m_flashapi_p);
    // Legacy mode takes two bits of FPGA register 26: 0x10, switched by the service layer here,
    // and 0x100, switched further down. RestoreHWDefaults clears both.
    theLM_Phapi.SetNandLegacyMode(true);
    *m_pin_cfg_reg_p = (*m_pin_cfg_reg_p | kLegacyPinCfgSet) & ~kLegacyPinCfgClear;
    *m_pin_cfg2_reg_p &= static_cast<uint16_t>(~kPinCfg2LegacyClear);
    m_cle_bit = kLegacyCleBit;
    m_ale_bit = kLegacyAleBit;
    *m_nand_mode_reg_p |= kNandModeLegacy;
    m_switch_mask[1] = kLegacyPinMask;
    m_switch_mask[2] = 0;
    // This mode works with one fixed set of pins for WE, OE, ALE and CLE, so other numbers are
    // refused. CE is not part of the check.
    if (we != kPinLegacyWe || oe != kPinLegacyOe || ale != kPinLegacyAle || cle != kPinLegacyCle) {
      ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, nullptr);
      return;
    }
  } else {
    // Sets the routing of OE before that of WE, and this order matters: the write for OE clears
    // bits 0 to 11 of the routing register and would wipe the 0x100 that WE puts there.
    if (oe == kPinOeA || oe == kPinOeB) {
      m_switch_mask[2] |= 0x1;
    } else if (oe == kPinOeStrobe) {
      *m_pin_route_reg_p = static_cast<uint16_t>((*m_pin_route_reg_p & 0xF000) | 0x800);
      m_switch_mask[1] |= 0x08000000;
      *m_SM_PIN_REG |= 0x00400000;
    } else {
      ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for OE pin");
      return;
    }

    // Clears bits 0 to 9 and so keeps OE's choice: with OE on pin 187 and WE on pin 186 the low
    // twelve bits go from 0x800 to 0x900.
    if (we == kPinWeA || we == kPinWeB) {
      m_switch_mask[2] |= 0x2;
    } else if (we == kPinWeStrobe) {
      *m_pin_route_reg_p = static_cast<uint16_t>((*m_pin_route_reg_p & 0xFC00) | 0x100);
      m_switch_mask[1] |= 0x04000000;
    } else {
      ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for WE pin");
      return;
    }

    // Standard builds drive ALE and CLE as address lines, so each needs an address pin.
    // Accelerated builds use the pins listed in the sequencer tables and also enter the bits in
    // switch mask 1.
    if (!m_bSpeedUp) {
      m_ale_bit = GetAdxRegValue(ale);
      if (!m_ale_bit) {
        ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for ALE pin");
        return;
      }
      m_cle_bit = GetAdxRegValue(cle);
      if (!m_cle_bit) {
        ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for CLE pin");
        return;
      }
    } else {
      const SeqPin* a = SeqPinFind(kSeqAle, ale);
      if (!a) {
        ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for ALE pin");
        return;
      }
      m_ale_bit = a->bit;
      // The pin register was zeroed at the top and is built up with OR, since ALE, CLE and the OE
      // strobe each may add bits. ALE on pin 190 adds 0x20000000 here and 0x40000000 to mask 1.
      if (a->smPin) *m_SM_PIN_REG |= a->smPin;
      m_switch_mask[1] |= a->bit;
      const SeqPin* c = SeqPinFind(kSeqCle, cle);
      if (!c) {
        ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE__, "unsupported setting for CLE pin");
        return;
      }
      m_cle_bit = c->bit;
      if (c->smPin) *m_SM_PIN_REG |= c->smPin;
      m_switch_mask[1] |= c->bit;
    }

    // These are the idle levels of a NAND bus: ALE and CLE are active high and rest low, while CE,
    // WE and OE are active low and rest high.
    m_flashapi_p->PinModeSet(ale, PIN_MODE_OUTPUT, PIN_LOW);
    m_flashapi_p->PinModeSet(cle, PIN_MODE_OUTPUT, PIN_LOW);
    m_flashapi_p->PinModeSet(ce, PIN_MODE_OUTPUT, PIN_HIGH);
    m_flashapi_p->PinModeSet(we, PIN_MODE_STROBED, PIN_HIGH);
    m_flashapi_p->PinModeSet(oe, PIN_MODE_STROBED, PIN_HIGH);
  }

  // Both latch signals start inactive. This stands at the end because the bits for them are chosen
  // in the branches above.
  SetCLE(false);
  SetALE(false);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  // In legacy mode CE is not a host pin but the low four bits of the control register, one per
  // socket. Low selects just the active sockets, high deselects all four: with active mask 0x5,
  // 0xF becomes 0xA, so sockets 1 and 3 stay deselected.
  if (m_bLegacyMode && pin == kPinLegacyCe) {
    if (level == PIN_LOW) {
      PhapiReady(m_flashapi_p);
      *m_ctrl_reg_p &= ~(static_cast<uint32_t>(theLM_Phapi.ActiveDUTMaskGet()) & kCtrlCeBits);
    } else if (level == PIN_HIGH) {
      *m_ctrl_reg_p |= kCtrlCeBits;
    } else {
      m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, nullptr);
    }
    return;
  }
  m_flashapi_p->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t sockets) {
  if (!IsDUTSpecificCESupported()) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, kTextDutCe);
    return;
  }
  int shift = ExtPinShift(pin);
  if (shift < 0) {
    ExcErrorMsg(ERR_ARGUMENT, __LINE__, __FILE__, nullptr);
    return;
  }
  // For pin 226 and sockets 0x5 the field is 0x50; the bits of other pins and sockets keep their
  // levels. The socket mask must stay within 0x0F, or it reaches into the next pin's field.
  uint32_t field = static_cast<uint32_t>(sockets) << shift;
  if (level == PIN_LOW) {
    *m_ext_pin_reg_p &= ~field;
  } else if (level == PIN_HIGH) {
    *m_ext_pin_reg_p |= field;
  } else {
    ExcErrorMsg(ERR_ARGUMENT, __LINE__, __FILE__, nullptr);
  }
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
  if (!IsDUTSpecificCESupported()) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, kTextDutCe);
    return;
  }
  if (on) {
    // Each routed pin is given a high level in all sockets before the mode bit puts the level
    // register in charge, so that no old level takes effect. A mode of 0x000C loads 0x0F000F.
    uint16_t mode = *m_mode_reg_p;
    uint32_t levels = 0;
    for (const ExtPinRoute& r : kExtPinRoutes)
      if (mode & r.modeBit) levels |= r.field;
    *m_ext_pin_reg_p = levels;
    *m_mode_reg_p |= kModeExtPinLevels;
  } else {
    *m_mode_reg_p &= static_cast<uint16_t>(~kModeExtPinLevels);
  }
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
  // Does nothing outside legacy mode. The drive bit in the pin configuration is set just around
  // the single port access and cleared again, while the one in the control register stays set on
  // return.
  if (!m_bLegacyMode) return;
  *m_ctrl_reg_p |= kDataDrive;
  *m_pin_cfg_reg_p |= kDataDrive;
  // When not driving, the value read is discarded; the read is made for its effect on the bus.
  if (drive)
    *m_gang_port_p = value;
  else
    (void)static_cast<uint16_t>(*m_gang_port_p);
  *m_pin_cfg_reg_p &= ~kDataDrive;
}

// --- data -------------------------------------------------------------------

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* data, uint32_t count) {
  WriteElements(m_gang_port_p, data, count);
}

void NANDHardwareAPI::DataWriteBuff16(const uint16_t* data, uint32_t count) {
  WriteElements(m_gang_port_p, data, count);
}

// One wrong bit is enough to flag a socket, and neither the number of wrong bits nor their place
// is known afterwards. The overload with maxBits gives those, at the price of extra register reads
// for each mismatch.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* data, uint32_t count) {
  return CompareElements(m_gang_port_p, m_gang_cmp_p, data, count);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* data, uint32_t count) {
  return CompareElements(m_gang_port_p, m_gang_cmp_p, data, count);
}

// The mask 0xFF keeps the upper half of the 16-bit data register out of the count on an 8-bit bus.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* data, uint32_t count, int maxBits, uint32_t* first4) {
  return CountingCompare(*this, data, count, maxBits, first4, 0xFF);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* data, uint32_t count, int maxBits, uint32_t* first4) {
  return CountingCompare(*this, data, count, maxBits, first4, 0xFFFF);
}

// Counts each socket to the end of the buffer even past the limit, so counts4 must have room for
// four totals. The returned mask and first4 are the same as without the totals.
uint16_t NANDHardwareAPI::DataCompareCountBuff8(const uint8_t* data, uint32_t count, int maxBits, uint32_t* first4,
                                                int* counts4) {
  return CountingCompare(*this, data, count, maxBits, first4, 0xFF, counts4);
}

uint16_t NANDHardwareAPI::DataCompareCountBuff16(const uint16_t* data, uint32_t count, int maxBits,
                                                 uint32_t* first4, int* counts4) {
  return CountingCompare(*this, data, count, maxBits, first4, 0xFFFF, counts4);
}

// --- restoring and errors ---------------------------------------------------

void NANDHardwareAPI::RestoreHWDefaults() {
  // Before Initialize nothing is located and there is no host to tell.
  if (!m_flashapi_p || m_nand_mode_reg_p.IsNull()) return;
  // The service layer must be ready, or the legacy bit would be left as it is and restoring the
  // wait states would raise an error.
  PhapiReady(m_flashapi_p);
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_flashapi_p->BusTimingSet(0);
  *m_nand_mode_reg_p &= static_cast<uint16_t>(~kNandModeLegacy);
  // Comes last because SM_Clear may raise; by then the bus timing, the wait states and the legacy
  // bits are already restored.
  if (m_bSpeedUp) {
    SM_ResetSwitchMask();
    SM_Clear();
  }
}

void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  // Uses this object's host rather than the registered one. The host's raise does not return, so
  // the print is reached when there is no host.
  if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
  LM_Phapi::ErrorPrint(line, file, text);
}

// --- sequencer, super-boost buffer, stream, bit errors, self-tests ---------

namespace {

// Sequencer control register.
constexpr uint32_t kSmBusy = 0x1;
// The low byte reads 0 once the sequencer has finished cleanly. Bit 0 is busy, and bits 4 to 7
// name sockets 0 to 3 that timed out.
constexpr uint32_t kSmStatusByte = 0xFF;
constexpr uint32_t kSmDutTimeouts = 0xF0;
constexpr uint32_t kSmStartProgram = 0x100;
constexpr uint32_t kSmStartCompare1 = 0x200;
constexpr uint32_t kSmStartCompare2 = 0x400;
constexpr uint32_t kSmReset = 0x10000;
constexpr uint32_t kSmDataInput = 0x20000;
// Parameter and transfer registers.
constexpr uint32_t kParamAddrBytes = 0x7;
constexpr uint32_t kParamTwoByteRead = 0x10;
constexpr uint32_t kParamInterleavedVerify = 0x20;
constexpr uint32_t kParamBus8 = 0x300;
constexpr uint32_t kParamBus16 = 0x400;
constexpr uint32_t kParamWaitStates = 0x7000;
constexpr uint32_t kXferWords = 0xFFFF;
constexpr uint32_t kXferSecond = 0x20000000;
constexpr uint32_t kBusyWaitClocksPerUs = 48;
// Counted in 32-bit words because it is added to a word pointer: 4096 bytes are 0x400 words.
constexpr uint32_t kBuffer1InBuffer0Words = 0x1000 / 4;
// Mass-storage stream control.
constexpr uint32_t kMsBusy = 0x400;
constexpr uint32_t kMsErrors[] = {0x800, 0x1000, 0x2000};
constexpr uint32_t kMsHalf = 0x4000;
constexpr uint32_t kMsStart = 0x20000;
constexpr uint32_t kMsWrap = 0x800000;
// The field holds the number of pages less one in six bits, so it can express 1 to 64 pages; 16
// pages are stored as 0x0F000000.
constexpr uint32_t kMsPagesShift = 24;
constexpr uint32_t kMsPagesMask = 0x3F000000;
constexpr uint32_t kMsMux = 0xC0000000;
constexpr uint32_t kMsMuxStream = 0x80000000;
constexpr int kSbPagesPerLoad = 16;
// The controller's view of the super-boost buffer and its timer 1 counter.
constexpr uint32_t kSbCpuWindow = 0xFA824000u;
constexpr uint32_t kTimerCounter = 0xFA20099Cu;

// Bounded polls.
constexpr uint32_t kProgResultReads = 1000001;
// The poll limits count register reads, not time, so the real time allowed depends on how long a
// bus access takes.
constexpr uint32_t kVerResultReads = 100001;
constexpr uint32_t kMsDoneReads = 750000;
constexpr int kSbAddrBusyChecks = 10;
constexpr int kSbAddrChecks = 10000;
// Enough reads for a 16-bit counter to move even from one count before a wrap.
constexpr uint32_t kTimerReads = 0x20000;

// The bit-error record memory and the caller's per-sector table.
constexpr int kBitErrRecords = 255;
// The table passed to GetBitErrStatus must have at least this many rows of four counters.
constexpr uint32_t kBitErrSectors = 16;

// Self-tests.
constexpr int kRegTestPasses = 1000;
// The windows start at table entries 0 to 3 and span seven entries, so entry 9 is the highest
// used. Raising either number needs a longer table.
constexpr int kRegTestRegs = 7;
constexpr int kRegTestWindows = 4;
constexpr int kBramArithPasses = 1000;
constexpr int kBramCopyPasses = 100;
constexpr uint32_t kBramWords = 2048;
constexpr uint32_t kSbBramWords = kSbPageRamSize / 4;
constexpr uint32_t kSlotWords = 16;
constexpr uint32_t kScratchBytes = 16 * 1024;
constexpr uint32_t kScratchRandWords = 4096;
constexpr uint32_t kScratchPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                         0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// The register test's values, advanced by every run for the module's life.
constexpr uint16_t kRegTestPatternsAtLoad[kRegTestPatternCount] = {
    0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
// Each run of the register test adds 1 to every entry 1000 times, so the first value goes from
// 0x1234 to 0x161C and the next run starts with new patterns. Entries wrap at 16 bits.
uint16_t g_regTestPatterns[kRegTestPatternCount] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                                    0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

bool IsSbBuild(uint16_t version) { return version == kVersionSb || version == kVersionSbBitErr; }

void RaiseText(uint32_t code, uint16_t line, const char* fmt, int value) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, value);
  ExcErrorMsg(code, line, __FILE__, text);
}

// Transfer set-up of a page operation from page buffer 0 or 1 and the
// matching address slot.
void PageOpSetUp(NANDHardwareAPI& hw, uint32_t words, bool buffer1) {
  // Needs SM_InitNandParameters to have set the buffer starts. With 0x840 words and a second start
  // of 0x4000, buffer 1 gives 0x60000840. Super-boost builds also take the start of the buffer
  // from the offset register.
  uint32_t xfer = words & kXferWords;
  if (buffer1) xfer |= kXferSecond | (hw.m_second_buf_start << 16);
  *hw.m_SM_XFER_REG = xfer;
  if (IsSbBuild(hw.m_fpga_version)) *hw.m_SB_OFFSET_REG = buffer1 ? hw.m_sb_half_words : 0;
}

// Polls the control register's status byte to 0. False when the page
// finished cleanly; true with its answer in *v when it did not, which then
// needs the reset pulse. `what` names the operation in the lines.
bool PageFailGet(NANDHardwareAPI& hw, uint32_t reads, const char* what, uint32_t* v) {
  // The verdict rests on the last status read. When the page finished cleanly *v is not written,
  // so callers preset it to 0.
  uint32_t s = 0;
  for (uint32_t i = 0; i < reads; ++i) {
    s = *hw.m_SM_CTRL_REG & kSmStatusByte;
    if (s == 0) return false;
  }
  // Busy is tested first: a status of 0x21 counts as a sequencer timeout and blames all sockets
  // with 0xFF, although it also names socket 1.
  if (s & kSmBusy) {
    *v = 0xFF;
    dbgprintf("%s: SM timeout\n", what);
  } else if (s & kSmDutTimeouts) {
    // The socket mask is repeated in both halves of the byte: a status of 0x20 gives mask 2 and
    // the answer 0x22.
    uint32_t m = s >> 4;
    *v = m | (m << 4);
    dbgprintf("%s: DUT timeout, mask 0x%X\n", what, m);
  } else {
    *v = 0xFF;
    dbgprintf("%s: unexpected failure \n", what);
  }
  return true;
}

// A short reset without waiting or checking. SM_Clear is the thorough form, which holds the reset
// and verifies the registers afterwards.
void ResetPulse(NANDHardwareAPI& hw) {
  *hw.m_SM_CTRL_REG |= kSmReset;
  *hw.m_SM_CTRL_REG &= ~kSmReset;
}

}  // namespace

// Points at the live table, not a copy, so the values seen through it change when the register
// test runs.
const uint16_t* FPGARegisterTestPatternsGet() { return g_regTestPatterns; }

void FPGARegisterTestPatternsReset() {
  std::memcpy(g_regTestPatterns, kRegTestPatternsAtLoad, sizeof g_regTestPatterns);
}

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* parms) {
  m_switch_mask[0] = 0;
  // Builds the parameter word from separate fields. Five address bytes, a two-byte read, an 8-bit
  // bus and 2 wait states give 0x2315. Wait states are cut to three bits, so 9 would be programmed
  // as 1.
  uint32_t p = parms->NumAddrBytes & kParamAddrBytes;
  if (parms->TwoByteReadCmd) p += kParamTwoByteRead;
  m_data_width = static_cast<uint8_t>(parms->DataWidth);
  if (parms->DataWidth == 8) {
    m_switch_mask[0] = 0xFF;
    // Both starts are counted in bus elements, not bytes. Below revision 4, 0x1000 bytes and 0x800
    // half-words both mean 4 KiB, the distance CopyData2BRAM uses; likewise 0x2400 and 0x1200 are
    // the same half of the super-boost buffer.
    m_second_buf_start = m_fpga_revision >= 4 ? 0x4000 : 0x1000;
    m_sb_half_words = 0x2400;
    p |= kParamBus8;
  } else if (parms->DataWidth == 16) {
    m_switch_mask[0] = 0xFFFF;
    m_second_buf_start = m_fpga_revision >= 4 ? 0x1000 : 0x800;
    m_sb_half_words = 0x1200;
    p |= kParamBus16;
  } else {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "unsupported data width");
    return;
  }
  p |= (parms->WaitStates << 12) & kParamWaitStates;

  *m_SM_PARAM_REG = p;
  // This and the similar store below destroy the first word of page buffer 0, so page data must be
  // loaded after this method.
  m_FPGA_BRAM_p[0] = 0;  // another value on the bus before the read-back
  const uint32_t param = *m_SM_PARAM_REG;
  if (param != p) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "SM_COUNT_REG verify fail");
    return;
  }
  const uint32_t words = parms->PageSize & kXferWords;
  *m_SM_XFER_REG = words;
  m_FPGA_BRAM_p[0] = 0;
  const uint32_t xfer = *m_SM_XFER_REG;
  if (xfer != words) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "m_SM_START_ADDR_REG verify fail");
    return;
  }
  dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
            static_cast<int>(xfer & kXferWords), static_cast<int>(param & kParamAddrBytes),
            static_cast<int>((param >> 4) & 1), static_cast<int>((param >> 12) & 7));

  const bool busyWait = ((m_fpga_version == kVersionAccel0 || m_fpga_version == kVersionAccel1) &&
                         m_fpga_revision >= 6) ||
                        m_fpga_version == kVersionAccelBitErr;
  // The delay is programmed in clocks of 48 MHz, so 10 microseconds become 480. Other builds have
  // no such delay here, and a request for one is just reported.
  if (busyWait) {
    *m_SM_BUSYWAIT_REG = parms->BusyPollDelay * kBusyWaitClocksPerUs;
    dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(*m_SM_BUSYWAIT_REG));
  } else if (parms->BusyPollDelay) {
    dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
              static_cast<int>(parms->BusyPollDelay));
  }
}

void NANDHardwareAPI::SetFPGADefaults() {
  *m_SM_PARAM_REG = 0;
  *m_SM_XFER_REG = 0;
  *m_SM_XFER_REG = 0;
  for (Reg32Ptr r : m_SM_SWITCH_REG) *r = 0;
  *m_SM_PIN_REG = 0;
  SM_Clear();
  // Super-boost builds have their m_fpga_revision set to 0 by Initialize and therefore skip this.
  if (m_fpga_revision >= 5) ExtPinEnable(false);
  // Everything read back is ORed together, so a single bit left in any of these registers raises
  // the error. The control register is missing here because SM_Clear has already checked it.
  uint32_t any = *m_SM_PARAM_REG;
  any |= *m_SM_XFER_REG;
  for (Reg32Ptr r : m_SM_SWITCH_REG) any |= *r;
  any |= *m_SM_PIN_REG;
  if (any) ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_Clear() {
  *m_SM_CTRL_REG |= kSmReset;
  // Hold the reset for at least one count of the controller's timer.
  Reg16Ptr timer(kTimerCounter);
  const uint16_t t0 = *timer;
  for (uint32_t i = 0; i < kTimerReads; ++i) {
    const uint16_t t = *timer;
    // Detects one count even across a wrap: from 0x0010 either 0x0011 or a wrapped 0x0003 ends the
    // wait, and from 0xFFFF any other value does. A timer that stands still does not hang the
    // loop, which ends after its fixed number of reads.
    if (t0 == 0xFFFF ? t != 0xFFFF : (t >= t0 + 1 || t < t0)) break;
  }
  *m_SM_CTRL_REG = 0;
  *m_SM_XFER_REG = 0;
  // Checked from the most to the least basic fault, each with its own text, so the first message
  // names the earliest thing that went wrong.
  const uint32_t ctrl = *m_SM_CTRL_REG;
  if (ctrl & kSmBusy) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "Clear: SM busy fail");
    return;
  }
  if (ctrl) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "Clear: SM reset failed");
    return;
  }
  // A result left over here would be ORed into the next SM_VerData_GetResult and blame sockets for
  // an earlier page.
  if (*m_SM_COMP_Q_REG) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "Clear: Compare result reset failed");
    return;
  }
  if (*m_BITERR_REG) ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t addr[5], bool second) {
  // Each address byte takes a whole word. The first slot starts at word 0 and the second at word
  // 8; the second slot goes with operations on buffer 1.
  Reg32Ptr slot = m_SM_ADDR_p + (second ? 8 : 0);
  for (int k = 0; k < 5; ++k) slot[k] = addr[k];
}

// Changes one bit and keeps the other parameters. SM_InitNandParameters rewrites the whole
// register and so switches this off, which means it has to be called first.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  if (on)
    *m_SM_PARAM_REG |= kParamInterleavedVerify;
  else
    *m_SM_PARAM_REG &= ~kParamInterleavedVerify;
}

// Hands the pins to the sequencer. InitPins and SM_InitNandParameters must have filled the masks
// before. Valid selections are 0 or 1 for the input and 0 or 2 for the multiplexer; others raise
// an error.
void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
  for (int i = 0; i < 3; ++i) *m_SM_SWITCH_REG[i] = m_switch_mask[i];
  SB_DataInputSel(input);
  SB_SetBRAM_Mux(mux);
}

// Clears the registers but not m_switch_mask, so SM_SetSwitchMask can hand the pins back without a
// new set-up.
void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (Reg32Ptr r : m_SM_SWITCH_REG) *r = 0;
  SB_DataInputSel(0);
  SB_SetBRAM_Mux(0);
}

void NANDHardwareAPI::SM_Abandon() {
  // A page in flight is cut short; the devices' reset that follows ends it.
  ResetPulse(*this);
  // Input 0 and multiplexer 0 are the selections that never raise.
  SM_ResetSwitchMask();
}

void NANDHardwareAPI::SB_DataInputSel(int input) {
  if (input == 0)
    *m_SM_CTRL_REG &= ~kSmDataInput;
  else if (input == 1)
    *m_SM_CTRL_REG |= kSmDataInput;
  else
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: false");
}

void NANDHardwareAPI::SB_SetBRAM_Mux(int mux) {
  *m_MS_CTRL_REG &= ~kMsMux;
  // Both selection bits are already cleared above, so multiplexer 0 needs no further write, and an
  // unsupported number leaves 0 selected before it raises.
  if (mux == 2)
    *m_MS_CTRL_REG |= kMsMuxStream;
  else if (mux != 0)
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: false");
}

void NANDHardwareAPI::CopyData2BRAM(const uint8_t* src, bool buffer1, uint32_t bytes) {
  // Accelerated builds below revision 4 keep buffer 1 in buffer 0's memory,
  // 4 KiB on, where m_second_buf_start sends the engine.
  const bool inBuffer0 = buffer1 && !IsSbBuild(m_fpga_version) && m_fpga_revision < 4;
  // Below revision 4 both buffers share one memory, so data for buffer 0 must stay within 4096
  // bytes or it overwrites buffer 1.
  Reg32Ptr dst = inBuffer0 ? m_FPGA_BRAM_p + kBuffer1InBuffer0Words : buffer1 ? m_FPGA_BRAM3_p : m_FPGA_BRAM_p;
  const uint32_t whole = bytes / 4;
  for (uint32_t i = 0; i < whole; ++i) dst[i] = LoadBE32(src + 4 * i);
  if (bytes % 4) {
    // The last word takes the bytes that are left; the rest of it is erased
    // data rather than whatever follows the caller's buffer.
    uint8_t tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Six bytes fill one whole word and then a last word made of bytes 4 and 5 followed by FF FF.
    std::memcpy(tail, src + 4 * whole, bytes % 4);
    dst[whole] = LoadBE32(tail);
  }
}

// Starts the page and returns without waiting; SM_ProgData_GetResult delivers the outcome. Buffer,
// address slot and transfer registers must be complete before the start bit is set.
void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t words, bool buffer1) {
  PageOpSetUp(*this, words, buffer1);
  *m_SM_CTRL_REG |= kSmStartProgram;
}

// The 0 returned says nothing about the data; the mismatches come from SM_VerData_GetResult. The
// flag firstMode chooses which of the two start bits is used.
uint16_t NANDHardwareAPI::SM_DataCompareBuff8(uint32_t words, bool buffer1, bool firstMode) {
  PageOpSetUp(*this, words, buffer1);
  *m_SM_CTRL_REG |= firstMode ? kSmStartCompare1 : kSmStartCompare2;
  return 0;
}

// Returns 0 for a clean page, otherwise the failing sockets in both halves of the byte, or 0xFF
// when the fault cannot be tied to a socket.
uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
  uint32_t v = 0;
  if (PageFailGet(*this, kProgResultReads, "ProgData_GetResult", &v)) ResetPulse(*this);
  return static_cast<uint8_t>(v);
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
  uint32_t v = 0;
  if (PageFailGet(*this, kVerResultReads, "VerData_GetResult", &v)) {
    // Read before the reset pulse, because a reset is expected to empty the compare result, as
    // SM_Clear checks.
    v |= *m_SM_COMP_Q_REG;
    ResetPulse(*this);
  }
  v |= *m_SM_COMP_Q_REG;
  // The result has to fit in the returned byte; higher bits are taken as an invalid register value
  // and raised instead of being cut off silently.
  if (v > 0xFF) {
    dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", v);
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return static_cast<uint8_t>(v);
}

void NANDHardwareAPI::SB_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t words, uint32_t offset, bool firstMode,
                                 bool setLength, bool flag29) {
  // The transfer registers are about to be rewritten, so a running page must have finished first.
  if (*m_SM_CTRL_REG & kSmBusy) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "SB_StartOp: SM is busy!");
    return;
  }
  const bool wide = m_data_width == 16;
  if (setLength) {
    // The stream length is in bytes while words counts bus elements, so a 16-bit bus doubles it.
    const uint32_t len = wide ? words * 2 : words;
    *m_MS_LEN_REG = len;
    *m_MS_LEN2_REG = len;
  }
  uint32_t xfer = words & kXferWords;
  if (flag29) xfer |= kXferSecond;
  *m_SM_XFER_REG = xfer;
  // Offsets run round the buffer: 0x4C00 becomes 0x400, and on a 16-bit bus 0x200, since the
  // register then counts half-words.
  uint32_t o = offset % kSbPageRamSize;
  *m_SB_OFFSET_REG = wide ? o / 2 : o;
  switch (op) {
    case AlgorithmTypes::PROGRAM: *m_SM_CTRL_REG |= kSmStartProgram; break;
    case AlgorithmTypes::VERIFY:
    case AlgorithmTypes::BLANK_CHECK: *m_SM_CTRL_REG |= firstMode ? kSmStartCompare1 : kSmStartCompare2; break;
    // Other operations just get their registers set; no start bit is written for them.
    default: break;
  }
}

void NANDHardwareAPI::SB_CopyBRAMBuffer(uint8_t* dst, uint32_t bytes, uint32_t offset, bool setLength) {
  if (bytes % 4) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: (nBytes%4)==0");
    return;
  }
  if (offset % 4) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: (byte_addr%4)==0");
    return;
  }
  if (setLength) {
    *m_MS_LEN_REG = bytes;
    *m_MS_LEN2_REG = bytes;
  }
  // Reads through the controller's own window word by word and wraps at the end of the buffer:
  // after offset 0x47FC the next word comes from offset 0.
  offset %= kSbPageRamSize;
  for (uint32_t i = 0; i < bytes / 4; ++i) {
    StoreBE32(dst + 4 * i, *Reg32Ptr(kSbCpuWindow + offset));
    offset = (offset + 4) % kSbPageRamSize;
  }
}

// --- mass-storage stream ----------------------------------------------------

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
  // The argument's type picks the overload: an int gives a number of pages and refuses to start
  // while a load runs, a bool chooses a buffer half. Pages must be 1 to 64, as the field keeps six
  // bits of the number less one.
  const uint32_t c = *m_MS_CTRL_REG;
  if (c & kMsBusy) {
    m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, nullptr);
    return;
  }
  *m_MS_CTRL_REG = (c & ~kMsPagesMask) | ((static_cast<uint32_t>(pages - 1) << kMsPagesShift) & kMsPagesMask) |
                   kMsStart;
}

// Starts with the page count left in the register by the last call that set it, and changes just
// the half to load.
void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
  const uint32_t c = *m_MS_CTRL_REG;
  *m_MS_CTRL_REG = (half ? c | kMsHalf : c & ~kMsHalf) | kMsStart;
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
  const uint32_t c = *m_MS_CTRL_REG;
  *m_MS_CTRL_REG = (c & ~kMsPagesMask) | ((static_cast<uint32_t>(pages - 1) << kMsPagesShift) & kMsPagesMask);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  // Starting from busy makes sure that the register is read at least once. The error bits are then
  // judged from the same read that showed the end of the transfer.
  uint32_t c = kMsBusy;
  for (uint32_t i = 0; i < kMsDoneReads && (c & kMsBusy); ++i) c = *m_MS_CTRL_REG;
  if (c & kMsBusy) {
    m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, nullptr);
    return;
  }
  for (uint32_t e : kMsErrors) {
    if (c & e) {
      m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, nullptr);
      return;
    }
  }
}

void NANDHardwareAPI::SB_MassStorageSetBRAMAddr(uint32_t position) {
  if (*m_MS_CTRL_REG & kMsBusy) {
    m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "SM_BUSY\n");
    return;
  }
  // The read-back below ignores the lowest three bits, so the position must be a multiple of 4.
  // Position 6 would write 12, read as 8 and raise an error.
  const uint32_t want = position * 2;
  *m_SB_BRAM_ADDR_REG = want;
  char text[32];
  for (int i = 0; i < kSbAddrBusyChecks; ++i) {
    if (*m_MS_CTRL_REG & kMsBusy) {
      std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
      m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, text);
      return;
    }
  }
  // The address must hold steady over all these reads; a single differing one raises an error with
  // the number of the read.
  for (int i = 0; i < kSbAddrChecks; ++i) {
    if ((*m_SB_BRAM_ADDR_REG & ~7u) != want) {
      std::snprintf(text, sizeof text, "i=%03d\n", i);
      m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, text);
      return;
    }
  }
}

void NANDHardwareAPI::SB_MassStorageSetAddrWrapMode(int on) {
  if (on)
    *m_MS_CTRL_REG |= kMsWrap;
  else
    *m_MS_CTRL_REG &= ~kMsWrap;
}

int NANDHardwareAPI::SB_MassStorageGetCurrentBRAMBuffer() { return (*m_MS_CTRL_REG & kMsHalf) ? 1 : 0; }

void NANDHardwareAPI::SB_Reset() {
  SB_MassStorageSetAddrWrapMode(0);
  SM_ResetSwitchMask();
  SD_MassStorageSetNumPages(kSbPagesPerLoad);
}

// --- bit errors ---------------------------------------------------------------

uint32_t NANDHardwareAPI::GetBitErrStatus(uint8_t (*perSector)[4], uint16_t mainBytes, uint16_t spareBytes) {
  const uint32_t main = mainBytes, spare = spareBytes;
  // Whole 512-byte sectors in the main area. With 4096 + 224 bytes there are 8, and sectorLen is
  // 540. Requiring spare > n keeps sectorLen above 512, so the division by sectorLen - 512 in
  // structure 3 cannot be by zero.
  const uint32_t n = (main >> 9) & 0xFF;
  // A main area below one sector has no sectors to share the spare among.
  const uint32_t sectorLen = (n && spare > n) ? (main + spare) / n : 528;
  const uint32_t reg = *m_BITERR_REG;
  // The raw register, with one byte of error count per socket, is returned in every case; the
  // table is an extra for builds with record memory.
  if (m_BITERR_REC_p.IsNull() || !reg || !m_err_bits_per_sector || !perSector) return reg;

  PhapiReady(m_flashapi_p);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  // The number of wrong bits that the records of the active sockets should add up to. Reading
  // stops once they are accounted for, which avoids walking through all 255 records.
  uint32_t sum = 0;
  for (int s = 0; s < 4; ++s)
    if (active & (1u << s)) sum += (reg >> (8 * s)) & 0xFF;
  if (!sum) return reg;
  dbgprintf("dwErrBRegValue = 0x%X\n", reg);

  const uint32_t wordBytes = m_data_width / 8u;
  uint32_t total = 0;
  for (int i = 0; i < kBitErrRecords && total < sum; ++i) {
    const uint32_t rec = m_BITERR_REC_p[i];
    dbgprintf("ErrBRecord = 0x%X\n", rec);
    // The upper half of a record is a position in bus elements and the lower half holds four 4-bit
    // counts. On an 8-bit bus 0x02100020 means position 528 with 2 wrong bits in socket 1;
    // structure 0 charges them to sector 1.
    const uint32_t p = (rec >> 16) * wordBytes;
    for (int s = 0; s < 4; ++s) {
      const uint32_t c = (rec >> (4 * s)) & 0xF;
      if (!(active & (1u << s)) || !c) continue;
      // Added before the sector is known, so an error that has no row in the table still counts
      // towards the end of the loop.
      total += c;
      uint32_t sector;
      switch (m_sector_structure) {
        case 0: sector = p / 528; break;
        // Main and spare bytes are divided separately: with a main area of 2048, position 2070 is
        // spare byte 22 and belongs to sector 1.
        case 1: sector = p < main ? p / 512 : (p - main) / 16; break;
        case 2: sector = p / sectorLen; break;
        case 3: sector = p < main ? p / 512 : (p - main) / (sectorLen - 512); break;
        default:
          m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kTextSectorStructure);
          return reg;
      }
      // A position the caller's table has no sector for is not charged to
      // another's; a count saturates rather than wrapping back to a pass.
      if (sector >= kBitErrSectors) continue;
      // The counts add to what the table already holds, so the caller must clear it before a new
      // page.
      const uint32_t now = perSector[sector][s] + c;
      perSector[sector][s] = static_cast<uint8_t>(now > 0xFF ? 0xFF : now);
    }
  }
  return reg;
}

// --- self-tests ---------------------------------------------------------------

void NANDHardwareAPI::FPGARegisterTest() {
  dbgprintf("FPGARegisterTest\n");
  const Reg16Ptr regs[kRegTestRegs] = {m_gang_cmp_p,    m_addr_reg_p[0],   m_addr_reg_p[1], m_addr_reg_p[2],
                                       m_addr_reg_p[3], m_addr_mask_reg_p, m_pin_cfg2_reg_p};
  uint16_t saved[kRegTestRegs];
  // These registers are in normal use, so their contents are kept and put back after the test.
  for (int k = 0; k < kRegTestRegs; ++k) saved[k] = *regs[k];

  int code = 0;
  uint16_t* table = g_regTestPatterns;
  for (int pass = 0; pass < kRegTestPasses; ++pass) {
    for (int w = 0; w < kRegTestWindows; ++w) {
      // All seven registers are written with different table entries before any is read, so a
      // write that lands in the wrong register also shows up.
      for (int k = 0; k < kRegTestRegs; ++k) *regs[k] = table[w + k];
      for (int k = 0; k < kRegTestRegs; ++k) {
        const uint16_t got = *regs[k];
        // Pin configuration 9 holds eight bits.
        const uint16_t care = k == kRegTestRegs - 1 ? 0x00FF : 0xFFFF;
        // Later failures replace earlier ones, so the code reported is the number, from 1 to 7, of
        // the last register found wrong.
        if ((got ^ table[w + k]) & care) code = k + 1;
      }
    }
    for (int i = 0; i < kRegTestPatternCount; ++i) ++table[i];
  }

  // Restoring comes before the error is raised, because the raise does not return while a host is
  // registered.
  for (int k = 0; k < kRegTestRegs; ++k) *regs[k] = saved[k];
  if (code) {
    RaiseText(ERR_ASSERT, __LINE__, "FPGARegisterTest failed - code %d", code);
    return;
  }
  FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
  dbgprintf("FPGATest_BRAM\n");
  const bool sb = IsSbBuild(m_fpga_version);
  // False for super-boost builds, whose revision is kept elsewhere. They test both halves as one
  // run of 0x1200 words from the first buffer's address.
  const bool second = m_fpga_revision >= 4;
  const uint32_t scratchBytes = sb ? kSbPageRamSize : kScratchBytes;
  uint8_t* scratch = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(scratchBytes));
  if (!scratch) {
    m_flashapi_p->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "No Enough Memory!");
    return;
  }
  const uint32_t scratchWords = scratchBytes / 4;
  auto scratchWord = [scratch](uint32_t j) { return LoadBE32(scratch + 4 * j); };
  for (uint32_t j = 0; j < scratchWords; ++j) StoreBE32(scratch + 4 * j, kScratchPattern[j % 8]);

  int code = 0;
  // The pattern changes with every pass. The second buffer uses k + 1, so the two differ, and a
  // write to one that also reaches the other is noticed.
  for (uint32_t k = 0; k < kBramArithPasses && !code; ++k) {
    if (sb) {
      for (uint32_t j = 0; j < kSbBramWords; ++j) m_FPGA_BRAM_p[j] = j * k;
      for (uint32_t j = 0; j < kSbBramWords && !code; ++j)
        if (m_FPGA_BRAM_p[j] != j * k) code = 2;
      continue;
    }
    for (uint32_t j = 0; j < kBramWords; ++j) m_FPGA_BRAM_p[j] = j * k;
    if (second)
      for (uint32_t j = 0; j < kBramWords; ++j) m_FPGA_BRAM3_p[j] = j * (k + 1);
    for (uint32_t j = 0; j < kBramWords && !code; ++j)
      if (m_FPGA_BRAM_p[j] != j * k) code = 1;
    if (second)
      for (uint32_t j = 0; j < kBramWords && !code; ++j)
        if (m_FPGA_BRAM3_p[j] != j * (k + 1)) code = 2;
  }

  // Here the test data comes from controller memory, as real page data would. The second buffer
  // takes the upper half of the scratch area, again to differ from the first, and the address
  // slots are included.
  for (int pass = 0; pass < kBramCopyPasses && !code; ++pass) {
    if (sb) {
      for (uint32_t j = 0; j < kSbBramWords; ++j) m_FPGA_BRAM_p[j] = scratchWord(j);
      for (uint32_t j = 0; j < kSbBramWords && !code; ++j)
        if (m_FPGA_BRAM_p[j] != scratchWord(j)) code = 3;
    } else {
      for (uint32_t j = 0; j < kBramWords; ++j) m_FPGA_BRAM_p[j] = scratchWord(j);
      for (uint32_t j = 0; j < kSlotWords; ++j) m_SM_ADDR_p[j] = scratchWord(j);
      if (second)
        for (uint32_t j = 0; j < kBramWords; ++j) m_FPGA_BRAM3_p[j] = scratchWord(kBramWords + j);
      for (uint32_t j = 0; j < kBramWords && !code; ++j)
        if (m_FPGA_BRAM_p[j] != scratchWord(j)) code = 50;
      for (uint32_t j = 0; j < kSlotWords && !code; ++j)
        if (m_SM_ADDR_p[j] != scratchWord(j)) code = 51;
      if (second)
        for (uint32_t j = 0; j < kBramWords && !code; ++j)
          if (m_FPGA_BRAM3_p[j] != scratchWord(kBramWords + j)) code = 52;
    }
    // Adds random amounts so that each copy pass carries new data. The first 4096 words are
    // changed, which covers the whole scratch area except on super-boost builds.
    for (uint32_t j = 0; j < kScratchRandWords; ++j)
      StoreBE32(scratch + 4 * j, scratchWord(j) + static_cast<uint32_t>(std::rand()));
  }

  for (uint32_t j = 0; j < (sb ? kSbBramWords : kBramWords); ++j) m_FPGA_BRAM_p[j] = 0;
  for (uint32_t j = 0; j < kSlotWords; ++j) m_SM_ADDR_p[j] = 0;
  if (second)
    for (uint32_t j = 0; j < kBramWords; ++j) m_FPGA_BRAM3_p[j] = 0;
  // Freed before the raise, which may not return and would otherwise leave the scratch memory
  // allocated.
  m_flashapi_p->MemFree(scratch);
  if (code) RaiseText(ERR_ASSERT, __LINE__, "Reset to solve: BRAM failed - code %d", code);
}
