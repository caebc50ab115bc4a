// The device description tables of this build's device, handed to the
// algorithm object when it is created. Writable: the algorithm rewrites
// id_dev with the selected die's.
#pragma once

#include "SW/SRC/include/DeviceTables.h"

namespace devdef {

constexpr uint32_t kPinCount = 162;
constexpr uint32_t kOtpSectorCount = 30;

extern DEVPARMS _parms;
extern DEVPINS _pins[kPinCount];
extern DEVSECTORGROUPS IntVornSectorGroups[3];
extern StdNandParamsPins alg_params;
extern NAND_OTP_SECTOR OTPSectors[kOtpSectorCount + 1];
extern NAND_OTP_Info nandotp_info;

}  // namespace devdef
