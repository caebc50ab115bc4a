#include "algorithm/StdNand_MT29FOTP.h"

#include <new>

#include "algorithm/LM_Phapi.h"

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                   StdNandParamsPins* params, NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo,
                                   DEVPARMS_64* parms64, ALGO_TYPE_E algoType, uint64_t dieAvailStart,
                                   uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
                                   uint64_t dieImgEnd, bool use8BitBadBlockMarking)
    : StdNand(parms, pins, groups, params, otpInfo, dieInfo, parms64, algoType, dieAvailStart, dieImgStart,
              devAvailMax, dieAvailEnd, dieImgEnd, use8BitBadBlockMarking) {}

StdNand_MT29FOTP::~StdNand_MT29FOTP() = default;

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                              StdNandParamsPins* params, NAND_OTP_Info* otpInfo,
                                              NandDieInfo* dieInfo, DEVPARMS_64* parms64, ALGO_TYPE_E algoType,
                                              uint64_t dieAvailStart, uint64_t dieImgStart, uint64_t devAvailMax,
                                              uint64_t dieAvailEnd, uint64_t dieImgEnd,
                                              bool use8BitBadBlockMarking) {
  if (!SePinAccepted(parms, params)) {
    SePinRefusalRaise();
    return nullptr;
  }
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(StdNand_MT29FOTP));
  if (!mem) return nullptr;
  return new (mem) StdNand_MT29FOTP(parms, pins, groups, params, otpInfo, dieInfo, parms64, algoType,
                                    dieAvailStart, dieImgStart, devAvailMax, dieAvailEnd, dieImgEnd,
                                    use8BitBadBlockMarking);
}
